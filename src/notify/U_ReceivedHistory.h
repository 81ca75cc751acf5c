#pragma once

// The history of what friends sent: newest first, unread rows in bold, the
// whole text of the selected row below. A row is read once selected; Enter
// or "打开" opens its address, "收藏" collects it as its popup would.

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

namespace pintaro {

class TAppContext;
class TReceivedHistory;
struct TReceivedRecord;

class Tfrm_ReceivedHistory : public QWidget
{
    Q_OBJECT
public:
    Tfrm_ReceivedHistory(TAppContext &context, TReceivedHistory &history);

    QLabel *lbl_Mark;
    QTreeWidget *tv_Rows;
    QTextBrowser *mmo_Detail;
    QPushButton *btn_Open;
    QPushButton *btn_Collect;
    QPushButton *btn_AllRead;
    QPushButton *btn_Close;

    // Lists the history anew, keeping the selected record.
    void Reload();
    qint64 SelectedId() const;
    void Select(qint64 id);
    void OpenSelected();
    void CollectSelected();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void AssignTexts();
    void SelectionChanged();
    QString KindText(const QString &kind) const;
    QString Summary(const TReceivedRecord &record) const;
    QString Detail(const TReceivedRecord &record) const;

    TAppContext &m_context;
    TReceivedHistory &m_history;
    bool m_reloading = false;
};

} // namespace pintaro
