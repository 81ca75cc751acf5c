#pragma once

// Binding a mobile phone number to the account, for reminders by SMS: the
// four requests of the SMS service and what their replies mean.

#include "session/Request.h"

#include <QString>

namespace pintaro {

// Values of the SMS-binding state kept with the user data (TManage).
enum : int {
    SmsNotBound = 0,
    SmsCodePending = 1, // a number was entered, its code not confirmed yet
    SmsBound = 2,
};

class TMSGBind
{
public:
    QString DestJid; // own bare JID
    QString Mobile;
    QString Code; // the four-letter binding code

    QString BindStanza() const; // "add": serviceId "0", destJid, mobile, code
    QString QueryStanza() const; // "get": destJid
    QString UnbindStanza() const; // "remove": destJid, mobile
    QString ConfirmStanza() const; // "set": destJid, mobile, code

    QString SendBind(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
    QString SendQuery(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
    QString SendUnbind(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
    QString SendConfirm(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
};

// The state after the reply to SendQuery: an error with code "705" means
// not bound; a result's status "0" or "9" means a code is pending, "1"
// bound; anything else leaves the state as it was.
int SmsBindStateAfter(const TIqReply &reply, int current);

// An 11-character number (after trimming) beginning with 130-139 or
// 150-159. Only the prefix and the length are checked.
bool IsAcceptedMobileNumber(const QString &number);

// Four upper-case letters from "A" to "Y", from the given random values
// (each taken modulo 25).
QString BindingCode(const quint32 random[4]);
// The same from the system's generator.
QString NewBindingCode();

} // namespace pintaro
