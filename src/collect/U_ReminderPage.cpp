/*
 * Builds the reminder form and turns it into a TPending for the actions. Dates and the current
 * hour come from the service clock converted to local time, so the defaults and the check that a
 * time is in the future both follow the service's time. Entered resets the form each time the page
 * opens. chkbx_None switches the date and alarm widgets off and on through NoneToggled. The SMS
 * box is enabled only once StartSmsCheck's query has answered and the session's state is SmsBound.
 * UpdateSmsLink recomputes this, and SetCaptions calls it too.
 */
#include "collect/U_ReminderPage.h"

#include "collect/CollectActions.h"
#include "collect/CollectChecks.h"
#include "collect/CollectTexts.h"
#include "collect/MSGBind.h"
#include "collect/U_Bind.h"
#include "collect/U_CollectWidgets.h"
#include "collect/U_ShareBlock.h"
#include "session/AppContext.h"
#include "session/ServiceClock.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ct = collecttext;

namespace {

    // The page is on the user's own time zone, and on the service's clock,
    // which fires the reminders: not on a computer clock that may be off.
    // The times go to the service as seconds.
    QDate Today()
    {
        // For example, if the service clock reads 23:30 UTC and the local zone is UTC+8, this
        // already returns the next day's date.
        return ServiceClock().NowUtc().toLocalTime().date();
    }

    int CurrentHour()
    {
        // The value 0–23 is used directly as the cmbx_Hour index.
        return ServiceClock().NowUtc().toLocalTime().time().hour();
    }

} // namespace

TReminderPage::TReminderPage(TAppContext &context, TCollectActions &actions, QWidget *parent)
    : TCollectPage(context, actions, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    auto *privacy = new QHBoxLayout;
    rbtn_WaitDeal_Pub = new QRadioButton(this);
    rbtn_WaitDeal_Pri = new QRadioButton(this);
    // New reminders default to private.
    rbtn_WaitDeal_Pri->setChecked(true);
    privacy->addWidget(rbtn_WaitDeal_Pub);
    privacy->addWidget(rbtn_WaitDeal_Pri);
    privacy->addStretch(1);
    column->addLayout(privacy);
    memo_WD_Content = new QPlainTextEdit(this);
    memo_WD_Content->setMaximumHeight(60);
    memo_WD_Content->setTabChangesFocus(true);
    column->addWidget(memo_WD_Content);
    auto *tagRow = new QHBoxLayout;
    auto *tagLabel = Caption(u"reminderTagCaption"_s);
    edt_Keyword = new QLineEdit(this);
    tagRow->addWidget(tagLabel);
    tagRow->addWidget(edt_Keyword, 1);
    column->addLayout(tagRow);
    // BuildDueRow creates chkbx_None, so it must run before the connect to NoneToggled below,
    // which would otherwise get a null sender.
    column->addLayout(BuildDueRow());
    column->addLayout(BuildAlarmRow());
    column->addLayout(BuildChannelRow());
    Share = new TShareBlock(context, false, this);
    column->addWidget(Share, 1);

    auto *buttons = new QHBoxLayout;
    btn_WD_Add = new QPushButton(this);
    btn_WD_Cancel = new QPushButton(this);
    buttons->addStretch(1);
    buttons->addWidget(btn_WD_Add);
    buttons->addWidget(btn_WD_Cancel);
    column->addLayout(buttons);
    connect(btn_WD_Add, &QPushButton::clicked, this, &TReminderPage::ReminderAddClick);
    // Cancel only closes the page; the form is reset the next time Entered runs.
    connect(btn_WD_Cancel, &QPushButton::clicked, this, &TReminderPage::CloseRequested);
    // At start chkbx_None is unchecked and every date widget is enabled, which already matches
    // what NoneToggled would set.
    connect(chkbx_None, &QCheckBox::toggled, this, &TReminderPage::NoneToggled);
}

QHBoxLayout *TReminderPage::BuildDueRow()
{
    auto *dueRow = new QHBoxLayout;
    auto *dueLabel = Caption(u"dueCaption"_s);
    dtp_EndDate = new QDateEdit(this);
    dtp_EndDate->setCalendarPopup(true);
    dtp_EndDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    chkbx_None = new QCheckBox(this);
    lbl_WD_Today = new TLinkLabel(this);
    lbl_WD_Tomorrow = new TLinkLabel(this);
    lbl_WD_AfterTomorrow = new TLinkLabel(this);
    lbl_WD_NextWeekday = new TLinkLabel(this);
    dueRow->addWidget(dueLabel);
    dueRow->addWidget(dtp_EndDate);
    dueRow->addWidget(chkbx_None);
    TLinkLabel *const quick[]
        = { lbl_WD_Today, lbl_WD_Tomorrow, lbl_WD_AfterTomorrow, lbl_WD_NextWeekday };
    // Each link's position is its day offset, so the four links set today, +1, +2 and +3 days. The
    // fourth link's caption comes from WeekdayLinkText.
    for (int days = 0; days < 4; ++days) {
        // days is captured by value, so each link keeps its own offset.
        quick[days]->OnClick = [this, days] { QuickDueDate(days); };
        dueRow->addWidget(quick[days]);
    }
    dueRow->addStretch(1);
    return dueRow;
}

QHBoxLayout *TReminderPage::BuildAlarmRow()
{
    auto *alarmRow = new QHBoxLayout;
    auto *alarmLabel = Caption(u"alarmCaption"_s);
    dtp_Remind = new QDateEdit(this);
    dtp_Remind->setCalendarPopup(true);
    dtp_Remind->setDisplayFormat(u"yyyy-MM-dd"_s);
    cmbx_Hour = new QComboBox(this);
    cmbx_Min = new QComboBox(this);
    // The items are "00" to "23" and "00" to "59", so each index equals its hour or minute.
    // currentIndex is read back as the time.
    for (int h = 0; h < 24; ++h)
        cmbx_Hour->addItem(u"%1"_s.arg(h, 2, 10, QChar(u'0')));
    for (int m = 0; m < 60; ++m)
        cmbx_Min->addItem(u"%1"_s.arg(m, 2, 10, QChar(u'0')));
    // The minute starts at 59. ResetReminderPage does not touch it, so it carries over between
    // openings.
    cmbx_Min->setCurrentIndex(59);
    alarmRow->addWidget(alarmLabel);
    alarmRow->addWidget(dtp_Remind);
    alarmRow->addWidget(cmbx_Hour);
    alarmRow->addWidget(new QLabel(u":"_s, this));
    alarmRow->addWidget(cmbx_Min);
    alarmRow->addStretch(1);
    return alarmRow;
}

QHBoxLayout *TReminderPage::BuildChannelRow()
{
    auto *channelRow = new QHBoxLayout;
    auto *channelLabel = Caption(u"channelCaption"_s);
    chk_WD_Chat = new QCheckBox(this);
    chk_WD_Chat->setChecked(true);
    chk_WD_SortMessage = new QCheckBox(this);
    // The SMS box and the link stay disabled until UpdateSmsLink knows the binding state.
    chk_WD_SortMessage->setEnabled(false);
    lbl_WD_Band = new TLinkLabel(this);
    lbl_WD_Band->setEnabled(false);
    lbl_WD_Band->OnClick = [this] { SmsLinkClick(); };
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(chk_WD_Chat);
    channelRow->addWidget(chk_WD_SortMessage);
    channelRow->addWidget(lbl_WD_Band);
    channelRow->addStretch(1);
    return channelRow;
}

void TReminderPage::SetCaptions()
{
    rbtn_WaitDeal_Pub->setText(Text(ct::Public));
    rbtn_WaitDeal_Pri->setText(Text(ct::Private));
    findChild<QLabel *>(u"reminderTagCaption"_s)->setText(Text(ct::Keywords).trimmed());
    edt_Keyword->setPlaceholderText(Text(ct::KeywordPlaceholder));
    findChild<QLabel *>(u"dueCaption"_s)->setText(Text(ct::Maturity));
    findChild<QLabel *>(u"alarmCaption"_s)->setText(Text(ct::Remind));
    findChild<QLabel *>(u"channelCaption"_s)->setText(Text(ct::RemindWith));
    chkbx_None->setText(Text(ct::NoDue));
    lbl_WD_Today->setText(Text(ct::Today));
    lbl_WD_Tomorrow->setText(Text(ct::Tomorrow));
    lbl_WD_AfterTomorrow->setText(Text(ct::AfterTomorrow));
    // The weekday link depends on today's date, so it is only as current as the last call to
    // SetCaptions.
    lbl_WD_NextWeekday->setText(WeekdayLinkText(Today(), Context.Language.Type));
    chk_WD_Chat->setText(Text(ct::Chat));
    chk_WD_SortMessage->setText(Text(ct::ShortMessage));
    btn_WD_Add->setText(Text(ct::Add));
    btn_WD_Cancel->setText(Text(ct::ReminderCancel));
    // The link is recomputed here so that its bind or unbind text follows the language.
    UpdateSmsLink();
    Share->SetCaptions();
}

void TReminderPage::FocusFirstField()
{
    memo_WD_Content->setFocus(Qt::OtherFocusReason);
}

void TReminderPage::SaveFromKeyboard()
{
    ReminderAddClick();
}

void TReminderPage::Entered(bool friendsShown)
{
    // The form is reset before the base Entered runs.
    ResetReminderPage();
    TCollectPage::Entered(friendsShown);
}

void TReminderPage::ResetReminderPage()
{
    const QDate today = Today();
    dtp_EndDate->setDate(today);
    dtp_Remind->setDate(today);
    // Set from the current service hour. The minute, keywords, privacy and chkbx_None are not
    // reset and keep their previous values.
    cmbx_Hour->setCurrentIndex(CurrentHour());
    memo_WD_Content->clear();
    Share->SendTo->clear();
    chk_WD_Chat->setChecked(true);
    chk_WD_SortMessage->setChecked(false);
}

void TReminderPage::StartUndated()
{
    // The toggled signal, and so NoneToggled, fires only if the box actually changes state.
    chkbx_None->setChecked(true);
    rbtn_WaitDeal_Pri->setChecked(true);
}

void TReminderPage::QuickDueDate(int days)
{
    // Unchecking re-enables the date widgets through the toggled signal. For example, days = 2
    // sets the day after tomorrow by the service clock.
    chkbx_None->setChecked(false);
    dtp_EndDate->setDate(Today().addDays(days));
}

void TReminderPage::NoneToggled()
{
    const bool dated = !chkbx_None->isChecked();
    // The SMS box is left out because UpdateSmsLink controls whether it is enabled.
    for (QWidget *w : std::initializer_list<QWidget *> {
             dtp_EndDate, dtp_Remind, cmbx_Hour, cmbx_Min, chk_WD_Chat })
        w->setEnabled(dated);
}

void TReminderPage::Fill(const QString &content, const QString &keywords, bool noDueDate,
    const QDate &endDate, const QDate &remindDate, int hour, int minute, bool chat, bool sms)
{
    memo_WD_Content->setPlainText(content);
    edt_Keyword->setText(keywords);
    // The box is set first, so its toggle enables or disables the widgets. The end date is written
    // only when the reminder is dated, while the alarm date and time are always written.
    chkbx_None->setChecked(noDueDate);
    if (!noDueDate)
        dtp_EndDate->setDate(endDate);
    dtp_Remind->setDate(remindDate);
    cmbx_Hour->setCurrentIndex(hour);
    cmbx_Min->setCurrentIndex(minute);
    // A reminder without the chat channel leaves the box as the user had it.
    if (chat)
        chk_WD_Chat->setChecked(true);
    // This enables the SMS box whatever the binding state, until the next UpdateSmsLink.
    if (sms) {
        chk_WD_SortMessage->setEnabled(true);
        chk_WD_SortMessage->setChecked(true);
    }
}

void TReminderPage::ReminderAddClick()
{
    const QString content = memo_WD_Content->toPlainText();
    // The length is checked on the untrimmed text, before any other check.
    if (!ReminderTextFits(content)) {
        Notice(ct::ReminderTooLong);
        return;
    }
    // The keyword field is rewritten in place, so the cleaned text stays visible even when a later
    // check fails.
    edt_Keyword->setText(KeywordsWithoutPlaceholder(edt_Keyword->text()));
    const bool none = chkbx_None->isChecked();
    const int hour = cmbx_Hour->currentIndex();
    const int minute = cmbx_Min->currentIndex();
    // Undated reminders skip the time check, which compares against the service clock's current
    // time.
    if (!none
        && !ReminderTimesValid(
            ServiceClock().NowUtc(), dtp_EndDate->date(), dtp_Remind->date(), hour, minute)) {
        Notice(ct::ReminderNotInFuture);
        return;
    }
    if (content.trimmed().isEmpty()) {
        Notice(ct::ReminderEmpty);
        return;
    }
    if (!RecipientsAccepted(Share->SendTo->text()))
        return;
    TPending reminder;
    reminder.Content = content.trimmed();
    // Public gives "0"; anything else, including neither button checked, gives "1".
    reminder.Private = rbtn_WaitDeal_Pub->isChecked() ? u"0"_s : u"1"_s;
    reminder.SDesc = edt_Keyword->text().trimmed();
    if (none)
        reminder.SetNoDueDate();
    else
        reminder.SetTimes(dtp_EndDate->date(), dtp_Remind->date(), hour, minute);
    // AlarmChannels also receives whether the SMS box is enabled, not only whether it is ticked.
    reminder.AlarmType = AlarmChannels(
        chk_WD_Chat->isChecked(), chk_WD_SortMessage->isEnabled(), chk_WD_SortMessage->isChecked());
    Actions.SaveReminder(reminder, Share->SendTo->text());
    emit CloseRequested();
}

void TReminderPage::StartSmsCheck()
{
    // Whatever the last account had: nothing until this sign-in's answer.
    m_smsStateKnown = false;
    // The box is unticked, and UpdateSmsLink then disables it and the link while the state is
    // unknown.
    chk_WD_SortMessage->setChecked(false);
    UpdateSmsLink();
    // Without a session the state stays unknown and the SMS controls stay disabled.
    if (!Context.Session)
        return;
    TManage &manage = Context.Session->Manage;
    // The stored state is reset to not bound before the query, so a bound value from earlier
    // cannot show.
    manage.SmsBindState = SmsNotBound;
    // The callback ignores its int argument; UpdateSmsLink reads the state from the session's
    // Manage.
    Actions.CheckSmsBinding(manage, manage.Value(u"isSMS"_s), [this](int) {
        m_smsStateKnown = true;
        UpdateSmsLink();
    });
}

void TReminderPage::UpdateSmsLink()
{
    // While the state is unknown, both controls are disabled and the link offers binding.
    if (!Context.Session || !m_smsStateKnown) {
        chk_WD_SortMessage->setEnabled(false);
        lbl_WD_Band->setEnabled(false);
        lbl_WD_Band->setText(Text(ct::BindLink));
        return;
    }
    // If bound, the box is enabled and the link offers unbinding. If not bound, the box stays
    // disabled while the link is enabled and offers binding.
    const bool bound = Context.Session->Manage.SmsBindState == SmsBound;
    chk_WD_SortMessage->setEnabled(bound);
    lbl_WD_Band->setEnabled(true);
    lbl_WD_Band->setText(Text(bound ? ct::UnbindLink : ct::BindLink));
}

void TReminderPage::SmsLinkClick()
{
    if (!Context.Session)
        return;
    // The dialog is created once, parented to the window, and reused. IsBound is refreshed on
    // every open.
    if (!m_bind)
        m_bind = new Tfrm_Bind(Context, window());
    m_bind->IsBound = Context.Session->Manage.SmsBindState == SmsBound;
    m_bind->exec();
}

} // namespace pintaro
