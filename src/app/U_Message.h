#pragma once

// The notice window: a small window in the bottom-right corner of the screen
// that shows one short message and closes by itself, or offers a newer
// program version and downloads it.

#include "app/UpdateDownload.h"
#include "session/U_Popup.h"

#include <QtCore/QString>
#include <QtCore/QTimer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QFrame;
class QToolButton;

namespace pintaro {

class Tfrm_Message : public TPopupWindow
{
    Q_OBJECT
public:
    explicit Tfrm_Message(QWidget *parent = nullptr);
    ~Tfrm_Message() override;

    QString Text;
    QString UpdateUrl; // empty for a plain notice
    QString UpdateVersion; // the version the update check offered
    DownloadProxy Proxy; // the connection worker's proxy record, for the download
    QString ProgramPath; // the running program; the update is stored beside it

    void ShowPopup() override;

    // Where the notice sits: bottom-right of the work area, StackIndex
    // window heights above the bottom edge.
    static QPoint StackPosition(const QRect &workArea, const QSize &frameSize, int stackIndex);

    // Close delays (5 s for a notice, 60 s for the update offer); tests
    // shorten them.
    static void SetCloseDelays(int noticeMs, int updateMs);

    // The caption the notice draws itself.
    QLabel *lbl_Title = nullptr;
    QToolButton *btn_Close = nullptr;
    // Controls, by their design names; the caption's panel and the progress
    // bar keep theirs ("Panel1", "PB1") as object names.
    QLabel *img_Icon = nullptr;
    QFrame *pnl_Caption = nullptr;
    QLabel *lbl_Caption = nullptr;
    QPushButton *cmd_Yes = nullptr;
    QPushButton *cmd_No = nullptr;
    QProgressBar *pb_Download = nullptr;
    QLabel *lbl_Update = nullptr;
    QLabel *lbl_Percent = nullptr;
    QTimer Timer_Close;
    QTimer Timer_Mouse;

    void cmd_YesClick();
    void cmd_NoClick();
    void Timer_MouseTimer();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DownloadFinished(bool ok);
    void ShowProgress(qint64 received, qint64 total);
    bool MouseOver() const;
    void PlaceInStack();

    UpdateDownload *download_ = nullptr;
};

// What follows a verified download: end the other running copies, start
// the program again (the start hands over to the new copy) and quit. The
// notice reaches it through the UI services, which tests replace.
void RestartIntoUpdate();

// Creates a notice (or, with an address, the update offer), adds it to the
// list under its lock, gives it its place in the stack and shows it. When it
// closes, it leaves the list on the owner's thread, a turn of the event loop
// later; the list must live as long as the owner.
Tfrm_Message *ShowNoticeIn(TMessageFrmList &list, QObject *owner, const QString &text,
    const QString &updateUrl = QString(), const DownloadProxy &proxy = {},
    const QString &updateVersion = QString());

} // namespace pintaro
