#pragma once

// The user's own reminders that fell due, as the service announces them:
// one row per announcement with a check box; "完成" completes the checked
// ones on the service, "取消" discards every row. Closing only hides.

#include "foundation/Stanza.h"
#include "notify/U_NotifyListWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;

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
    QCheckBox *chk_Done; // checked: complete it
    QLabel *lbl_Body; // what the reminder says
};

class Tfrm_RaisePending : public TNotifyListWindow
{
    Q_OBJECT
public:
    explicit Tfrm_RaisePending(TAppContext &context);

    void Receive(const TStanza &stanza);
    void btn_OKClick();
    void btn_CancelClick();
    QList<TFrame_RaisePending *> Rows() const;
    int RowTotal() const override { return int(Rows().size()); }

    QPushButton *btn_OK;
    QPushButton *btn_Cancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_counter = 0;
};

} // namespace pintaro
