#pragma once

// The page that sets a reminder: what, when it is due, when and how
// (chat, SMS) the service reminds of it, and to whom else it goes.

#include "collect/U_CollectPage.h"

#include <QtCore/QDate>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace pintaro {

class TLinkLabel;
class Tfrm_Bind;

class TReminderPage : public TCollectPage
{
    Q_OBJECT
public:
    TReminderPage(TAppContext &context, TCollectActions &actions, QWidget *parent);

    QRadioButton *rbtn_WaitDeal_Pub = nullptr, *rbtn_WaitDeal_Pri = nullptr;
    QPlainTextEdit *memo_WD_Content = nullptr;
    QLineEdit *edt_Keyword = nullptr;
    QDateEdit *dtp_EndDate = nullptr, *dtp_Remind = nullptr;
    QCheckBox *chkbx_None = nullptr, *chk_WD_Chat = nullptr, *chk_WD_SortMessage = nullptr;
    TLinkLabel *lbl_WD_Today = nullptr, *lbl_WD_Tomorrow = nullptr, *lbl_WD_AfterTomorrow = nullptr,
               *lbl_WD_NextWeekday = nullptr, *lbl_WD_Band = nullptr;
    QComboBox *cmbx_Hour = nullptr, *cmbx_Min = nullptr;
    QPushButton *btn_WD_Add = nullptr, *btn_WD_Cancel = nullptr;

    void SetCaptions() override;
    void FocusFirstField() override;
    void SaveFromKeyboard() override;
    // Starts again from today, at this hour.
    void Entered(bool friendsShown) override;
    void ReminderAddClick();
    void ResetReminderPage();
    // A new private reminder without a due date.
    void StartUndated();
    // The due date that many days from today.
    void QuickDueDate(int days);
    void NoneToggled();
    // A reminder as it came: content, keywords, due date, alarm, channels.
    void Fill(const QString &content, const QString &keywords, bool noDueDate, const QDate &endDate,
        const QDate &remindDate, int hour, int minute, bool chat, bool sms);
    // After each sign-in: the SMS box waits for the binding state.
    void StartSmsCheck();
    void UpdateSmsLink();
    void SmsLinkClick();

private:
    QHBoxLayout *BuildDueRow();
    QHBoxLayout *BuildAlarmRow();
    QHBoxLayout *BuildChannelRow();

    // The SMS binding of this sign-in is known (the query answered).
    bool m_smsStateKnown = false;
    Tfrm_Bind *m_bind = nullptr;
};

} // namespace pintaro
