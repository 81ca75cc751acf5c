#pragma once

// The user's own reminders that fell due, as the service announces them:
// one row per announcement with a check box; "完成" completes the checked
// ones on the service, "取消" discards every row. Closing only hides.

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pintaro {

class TAppContext;

class TFrame_RaisePending : public QWidget
{
    Q_OBJECT
public:
    TFrame_RaisePending(const QString &name, const QString &body, const QString &eventId,
        QWidget *parent = nullptr);

    bool Selected() const;
    QString EventId;
    QCheckBox *CheckBox;
    QLabel *Memo;
};

class Tfrm_RaisePending : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_RaisePending(TAppContext &context);

    void Receive(const QString &stanza);
    void btn_OKClick();
    void btn_CancelClick();
    QList<TFrame_RaisePending *> Rows() const;
    void RunTick() { TimerDataCountTimer(); }

    QLabel *lbl_Mark;
    QPushButton *btn_OK;
    QPushButton *btn_Cancel;
    QTimer TimerDataCount;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void TimerDataCountTimer();

    TAppContext &m_context;
    QVBoxLayout *m_rowLayout;
    int m_counter = 0;
};

} // namespace pintaro
