/*
 * Builds the SMS service's four iq requests from a TMSGBind's fields, files them through
 * FileRequest, and reads a query reply into the binding state. Every stanza starts from
 * SmsRequest, so all share the type-first layout, the configured SMS service as target and the
 * jabber:iq:smsRegister namespace. Each request then adds one item, and the four differ only in
 * which fields go into it. The free functions below check a typed number and make the four-letter
 * binding code.
 */
#include "collect/MSGBind.h"

#include "collect/CollectStanza.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"

#include <QRandomGenerator>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // Service() is consulted each time a stanza is built; the target is not cached in this file.
    TIqStanza SmsRequest(const QString &type)
    {
        return TypeFirstRequest(type, Service().SmsService, u"jabber:iq:smsRegister"_s);
    }

} // namespace

QString TMSGBind::BindStanza() const
{
    TIqStanza iq = SmsRequest(u"add"_s);
    const int item = iq.AddItem();
    // Only the add request carries serviceId, always as the fixed "0"; the other three requests
    // send none.
    iq.Add(item, u"serviceId"_s, u"0"_s);
    iq.Add(item, u"destJid"_s, DestJid);
    iq.Add(item, u"mobile"_s, Mobile);
    iq.Add(item, u"code"_s, Code);
    return iq.Text();
}

QString TMSGBind::QueryStanza() const
{
    TIqStanza iq = SmsRequest(u"get"_s);
    iq.Add(iq.AddItem(), u"destJid"_s, DestJid);
    return iq.Text();
}

QString TMSGBind::UnbindStanza() const
{
    TIqStanza iq = SmsRequest(u"remove"_s);
    const int item = iq.AddItem();
    iq.Add(item, u"destJid"_s, DestJid);
    iq.Add(item, u"mobile"_s, Mobile);
    return iq.Text();
}

QString TMSGBind::ConfirmStanza() const
{
    TIqStanza iq = SmsRequest(u"set"_s);
    const int item = iq.AddItem();
    iq.Add(item, u"destJid"_s, DestJid);
    iq.Add(item, u"mobile"_s, Mobile);
    iq.Add(item, u"code"_s, Code);
    return iq.Text();
}

QString TMSGBind::SendBind(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    // Each Send method builds a fresh stanza at call time, so fields changed after an earlier send
    // go into the next one. The returned string is whatever FileRequest gives back.
    return FileRequest(sender, BindStanza(), std::move(onReply), owner);
}

QString TMSGBind::SendQuery(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileRequest(sender, QueryStanza(), std::move(onReply), owner);
}

QString TMSGBind::SendUnbind(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileRequest(sender, UnbindStanza(), std::move(onReply), owner);
}

QString TMSGBind::SendConfirm(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileRequest(sender, ConfirmStanza(), std::move(onReply), owner);
}

int SmsBindStateAfter(const TIqReply &reply, int current)
{
    // Failed() is tested before Ok(), so an error reply never reaches the status reading. A reply
    // that is neither failed nor ok also keeps the current state.
    if (reply.Failed())
        return AttributeIn(reply.Text, u"error", u"code") == u"705" ? SmsNotBound : current;
    if (!reply.Ok())
        return current;
    // Trimming means a status such as " 1\n" still reads as SmsBound.
    const QString status = ChildTextIn(reply.Text, u"status").trimmed();
    if (status == u"0" || status == u"9")
        return SmsCodePending;
    if (status == u"1")
        return SmsBound;
    return current;
}

bool IsAcceptedMobileNumber(const QString &number)
{
    const QString trimmed = number.trimmed();
    // The length is counted after trimming. Example: " 13912345678 " trims to 11 characters with
    // prefix "139" and passes, while "12912345678" fails at its second character.
    if (trimmed.size() != 11)
        return false;
    const QStringView prefix = QStringView(trimmed).left(3);
    // The third character must be an ASCII digit; characters after the prefix are not examined.
    return prefix[0] == u'1' && (prefix[1] == u'3' || prefix[1] == u'5') && prefix[2] >= u'0'
        && prefix[2] <= u'9';
}

QString BindingCode(const quint32 random[4])
{
    QString code;
    for (int i = 0; i < 4; ++i)
        code += QChar(u'A' + int(random[i] % 25));
    return code;
}

QString NewBindingCode()
{
    quint32 random[4];
    // fillRange fills all four elements of the array from the system-wide generator.
    QRandomGenerator::system()->fillRange(random);
    return BindingCode(random);
}

} // namespace pintaro
