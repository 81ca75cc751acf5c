/*
 * Builds the phone-binding dialog as three stacked pages: entering a number, showing the code to
 * send by SMS, and the bound number with a cancel button. The caller sets IsBound before showing
 * the dialog, and showEvent reads it to pick the first or the third page. Bind and cancel build a
 * binding message with the user's id and send it through the context's hub. The reply comes back
 * to Replied, which only posts a notice.
 */
#include "collect/U_Bind.h"

#include "collect/CollectTexts.h"
#include "collect/MSGBind.h"
#include "foundation/ServiceConfig.h"
#include "session/AppContext.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ct = collecttext;

QString Tfrm_Bind::Text(const TBiText &text) const
{
    return m_context.Text(text);
}

Tfrm_Bind::Tfrm_Bind(TAppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setFont(WindowFont());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    setWindowTitle(Text(ct::BindCaption));
    setMinimumSize(560, 213);
    auto *outer = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    outer->addWidget(Pages);
    const auto label = [](QWidget *page, const QString &text, bool wrap = true) {
        auto *l = new QLabel(text, page);
        l->setWordWrap(wrap);
        return l;
    };
    // The English pieces of a sentence stand apart; the Chinese run on.
    const bool english = m_context.Language.Type == LanguageEnglish;
    // In English, gap puts a blank between the translated pieces of one sentence; in Chinese it is
    // empty and the pieces join directly.
    const QString gap = english ? u" "_s : QString();
    const QString &shortNumber = Service().SmsShortNumber;
    const QString &moodNumber = Service().SmsMoodNumber;
    const QString &noteNumber = Service().SmsNoteNumber;

    One = new QWidget(Pages);
    auto *one = new QGridLayout(One);
    one->addWidget(label(One, Text(ct::BindSteps)), 0, 0, 1, 3);
    one->addWidget(label(One, Text(ct::BindStep1)), 1, 0);
    edt_Number = new QLineEdit(One);
    // Digits and "." only, at most 11 of them.
    edt_Number->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9.]{0,11}"_s), edt_Number));
    btn_Bind = new QPushButton(Text(ct::BindCaption), One);
    one->addWidget(edt_Number, 1, 1);
    one->addWidget(btn_Bind, 1, 2);
    one->addWidget(label(One,
                       Text(ct::BindByMobile) + gap + Text(ct::BindFree) + gap
                           + Text(ct::BindSendTo) + gap + Text(ct::BindFee)),
        2, 0, 1, 3);
    one->addWidget(label(One, Text(ct::BindHelp)), 3, 2);
    one->setRowStretch(4, 1);
    Pages->addWidget(One);

    Two = new QWidget(Pages);
    auto *two = new QGridLayout(Two);
    edt_Code = new QLineEdit(Two);
    // Display only: the user reads the code from here to send it by SMS.
    edt_Code->setReadOnly(true);
    edt_Code->setEnabled(false);
    edt_Code->setMaximumWidth(120);
    two->addWidget(label(Two, Text(ct::BindStep2), false), 0, 0);
    two->addWidget(edt_Code, 0, 1);
    two->addWidget(label(Two,
                       Text(ct::BindAnyCase) + u" "_s + Text(ct::BindTo) + shortNumber + u" ("_s
                           + Text(ct::BindFree) + u")"_s,
                       false),
        0, 2);
    two->setColumnStretch(2, 1);
    two->addWidget(label(Two,
                       Text(ct::BindAfter) + gap + Text(ct::BindMood) + moodNumber + u")"_s + gap
                           + Text(ct::BindOrNote) + noteNumber + (english ? u")."_s : u")。"_s)),
        1, 0, 1, 3);
    two->addWidget(label(Two, Text(ct::BindFee)), 2, 0, 1, 3);
    // %1 takes the mood number and %2 the note number; both are filled in below.
    const QString suggestion = m_context.Language.Type == LanguageEnglish
        ? u"Save %1 in your phone's contacts as \"mood diary\" (free)\nSave %2 as \"note\" (free)"_s
        : u"将%1保存到手机通讯薄中并存为“心情日志”(本条免费)\n将%2保存到手机通讯薄中并存为“便签”(本条免费)"_s;
    two->addWidget(label(Two, Text(ct::BindSuggestion)), 3, 0);
    two->addWidget(label(Two, suggestion.arg(moodNumber, noteNumber)), 3, 1, 1, 2);
    two->addWidget(label(Two, Text(ct::BindHelp)), 4, 2);
    Pages->addWidget(Two);

    Three = new QWidget(Pages);
    auto *three = new QGridLayout(Three);
    edt_OldNumber = new QLineEdit(Three);
    // Disabled so the number cannot be edited; btn_CancelClick reads it back as the number to
    // unbind.
    edt_OldNumber->setEnabled(false);
    btn_Cancel = new QPushButton(Text(ct::BindCancel), Three);
    three->addWidget(label(Three, Text(ct::BindStatus), false), 0, 0);
    three->addWidget(edt_OldNumber, 0, 1);
    three->addWidget(btn_Cancel, 0, 2);
    three->addWidget(
        label(Three, Text(ct::BindNumbers).arg(moodNumber, noteNumber, shortNumber)), 1, 0, 1, 3);
    three->setRowStretch(2, 1);
    Pages->addWidget(Three);

    connect(btn_Bind, &QPushButton::clicked, this, &Tfrm_Bind::btn_BindClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Bind::btn_CancelClick);
}

void Tfrm_Bind::showEvent(QShowEvent *event)
{
    if (IsBound) {
        Pages->setCurrentWidget(Three);
        // The bound number comes from the session's "handset" value; without a session the field
        // is left empty.
        edt_OldNumber->setText(
            m_context.Session ? m_context.Session->Manage.Value(u"handset"_s) : QString());
    } else {
        Pages->setCurrentWidget(One);
        // Each opening of the unbound dialog starts from an empty number.
        edt_Number->clear();
    }
    QDialog::showEvent(event);
}

void Tfrm_Bind::btn_BindClick()
{
    const QString number = edt_Number->text().trimmed();
    // An invalid number stops here with a notice, and the dialog stays on page one.
    if (!IsAcceptedMobileNumber(number)) {
        Ui().ShowNotice(Text(ct::BindInvalidNumber));
        return;
    }
    Pages->setCurrentWidget(Two);
    // A new code is made on each click, and page two shows it before any reply arrives.
    TMSGBind bind { m_context.Self.Jid, number, NewBindingCode() };
    edt_Code->setText(bind.Code);
    const int state = m_context.Session ? m_context.Session->Manage.SmsBindState : SmsNotBound;
    const auto replied = [this](const TIqReply &reply) { Replied(reply); };
    // The session's bind state picks the request: a fresh bind when nothing is bound, a
    // confirmation while a code is pending; any other state sends nothing.
    if (state == SmsNotBound)
        bind.SendBind(m_context.Hub, replied, this);
    else if (state == SmsCodePending)
        bind.SendConfirm(m_context.Hub, replied, this);
}

void Tfrm_Bind::btn_CancelClick()
{
    TMSGBind bind { m_context.Self.Jid, edt_OldNumber->text(), QString() };
    bind.SendUnbind(
        m_context.Hub, [this](const TIqReply &reply) { Replied(reply); }, this);
    // The dialog closes at once; the unbind reply arrives later and is reported only as a notice.
    accept();
}

void Tfrm_Bind::Replied(const TIqReply &reply)
{
    // A reply that is neither Ok nor Failed shows nothing.
    if (reply.Ok())
        Ui().ShowNotice(Text(ct::BindDone));
    else if (reply.Failed())
        Ui().ShowNotice(Text(ct::BindFailed));
}

} // namespace pintaro
