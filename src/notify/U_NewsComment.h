#pragma once

// The comments on one recommended news item: the saved ones and those the
// service pushes, a box to write one, a button that cancels the notices and
// a link to the item's comment page. There is one window per news item; it
// lives from the item's first comment until logout and closing only hides
// it. At close the last comments go into the history kept between
// sign-ins.

#include "notify/NewsCommentLog.h"
#include "notify/U_NotifyListWindow.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

class QPlainTextEdit;
class QPushButton;

namespace pintaro {

class TAppContext;
class TFrame_NewsComment;
class TRowLink;

class Tfrm_NewsComment : public TNotifyListWindow
{
    Q_OBJECT
public:
    Tfrm_NewsComment(
        TAppContext &context, TnewsCommentHistroyFile &history, const QString &newsUrl);

    // A pushed comment on this window's item: its rows join the window.
    void Receive(const TPushedComment &comment);

    void btn_SendClick();
    void bnt_CancelClick();
    void lbl_ViewAllCommentClick();
    void lbl_MarkClick();

    QString NewsUrl() const { return m_log.NewsUrl; }
    const TNewsCommentLog &Log() const { return m_log; }
    QList<TFrame_NewsComment *> Rows() const;
    int RowTotal() const override { return int(Rows().size()); }

    // A comment came while the window was not in use: each tick of
    // FlashTimer asks the desktop to draw attention to the window until the
    // mouse comes over it.
    bool Flashing = false;
    int Flashes = 0; // how often attention was asked for
    void Flash();

    // The strip's label, the item's name: a click opens the item.
    TRowLink *NewsLink() const;
    QPlainTextEdit *CommentBox; // what the user writes
    TRowLink *lbl_ViewAllComment;
    QPushButton *bnt_Cancel;
    QPushButton *btn_Send;
    QTimer FlashTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AssignTexts();
    void AddRow(const TCommentRow &comment);
    void ShowNewsName();
    void StopFlashing();
    void RequestReply(const TIqReply &reply, const QString &sentText);
    QWidget *MakeInputPanel();

    TnewsCommentHistroyFile &m_history;
    TNewsCommentLog m_log;
    QWidget *m_buttonBar = nullptr; // the link and the buttons under the box
    bool m_followNewest = false;
};

// The open comment windows, at most one per news address (compared
// exactly). It owns them: logging out destroys them all.
class TNewsCommentFrmList
{
public:
    TNewsCommentFrmList() = default;
    ~TNewsCommentFrmList() { DestroyAll(); }
    TNewsCommentFrmList(const TNewsCommentFrmList &) = delete;
    TNewsCommentFrmList &operator=(const TNewsCommentFrmList &) = delete;

    Tfrm_NewsComment *Find(const QString &newsUrl) const;
    void Add(Tfrm_NewsComment *window);
    // Destroyed without closing: the history keeps what the last close saved.
    void DestroyAll();
    int Count() const { return int(m_windows.size()); }

private:
    QHash<QString, QPointer<Tfrm_NewsComment>> m_windows;
};

} // namespace pintaro
