// Binding a mobile number to the account: the client asks with a code it
// made up, the phone sends that code by SMS (simulated through the admin
// interface), and the binding holds from then on.
#include "core/Config.h"
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Delivery.h"
#include "handlers/Dispatcher.h"
#include "handlers/ItemFields.h"
#include "store/ContentStore.h"
#include "stream/ClientSession.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    bool isMobileText(const QString &text)
    {
        // Digits with the dots the client lets through; the number plan is the carrier's.
        static const QRegularExpression form(u"^[0-9][0-9.]{4,19}$"_s);
        // The whole text must match: a digit, then 4 to 19 digits or dots, so 5 to 20 characters.
        // "0123.456" passes, and ".12345" fails.
        return form.match(text).hasMatch();
    }

    bool isCodeText(const QString &text)
    {
        // Exactly four ASCII letters: "abcd" passes, and "abc1" or "abcde" fail.
        static const QRegularExpression form(u"^[A-Za-z]{4}$"_s);
        return form.match(text).hasMatch();
    }

    QString bindingItem(const Services &services, const QString &user, const SmsBinding &binding)
    {
        return u"<item>"_s + textElement(u"destJid"_s, user + u'@' + services.config.domain)
            + textElement(u"mobile"_s, binding.mobile) + textElement(u"status"_s, binding.status)
            + u"</item>"_s;
    }

    void handleSms(IqRequest &request)
    {
        const QString type = request.type();
        const bool ask = type == u"add"_s || type == u"set"_s;
        // Any other type ends here with no answer at all.
        if (!ask && type != u"get"_s && type != u"remove"_s)
            return;
        // destJid is always required. serviceId is read only for "add" and is optional, mobile is
        // required for all but "get", and code only for "add" and "set".
        QList<FieldSpec> specs { { u"destJid"_s, 256, true } };
        if (type == u"add"_s)
            specs.append({ u"serviceId"_s, 20 });
        if (type != u"get"_s)
            specs.append({ u"mobile"_s, 20, true });
        if (ask)
            specs.append({ u"code"_s, 8, true });
        QString why;
        const auto fields = ItemFields::read(request.query, specs, &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        // A binding may only be asked for, read or removed for the requester's own address.
        if (!isOwnJid(request.services, request.user(), fields->text(u"destJid"_s)))
            return request.error(u"forbidden"_s, u"a binding is asked for one's own account"_s);
        ContentStore &content = request.services.content;
        const QString user = request.user();

        if (type == u"get"_s) {
            const auto binding = content.binding(user);
            // With no binding, the answer carries the error code "705" through errorText.
            if (!binding)
                return request.errorText(u"705"_s, u"no binding was asked for"_s);
            return request.result(bindingItem(request.services, user, *binding));
        }
        // The number is trimmed before the form check, and the trimmed form is what is stored and
        // echoed.
        const QString mobile = fields->text(u"mobile"_s).trimmed();
        if (!isMobileText(mobile))
            return request.error(u"bad-request"_s, u"not a mobile number"_s);
        if (type == u"remove"_s) {
            const WriteResult removed = content.removeBinding(user, mobile);
            // A number that is not bound is told apart from a write that failed.
            if (removed.outcome == WriteResult::NotFound)
                return request.error(u"item-not-found"_s, u"this number is not bound"_s);
            if (!removed.stored())
                return request.error(u"internal-server-error"_s, u"the binding was not removed"_s);
            return request.result(u"<item>"_s + textElement(u"mobile"_s, mobile) + u"</item>"_s);
        }
        const QString code = fields->text(u"code"_s).trimmed();
        if (!isCodeText(code))
            return request.error(u"bad-request"_s, u"the code is four letters"_s);
        // A renewed code ("set") is told apart from a first request, both pending.
        const QString status = type == u"add"_s ? u"0"_s : u"9"_s;
        // Status "0" marks a first request and "9" a renewed code. Exists means a number is bound
        // already, and the request is refused.
        const WriteResult asked = content.askBinding(user, mobile, code, status);
        if (asked.outcome == WriteResult::Exists)
            return request.error(u"conflict"_s, u"a number is bound already: remove it first"_s);
        if (!asked.stored())
            return request.error(u"internal-server-error"_s, u"the binding was not stored"_s);
        // The answer is built from the values just stored, not read back from the store.
        request.result(bindingItem(request.services, user, { user, mobile, code, status }));
    }

} // namespace

void registerSmsHandler(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(u"jabber:iq:smsRegister"_s, handleSms);
}

} // namespace devserver
