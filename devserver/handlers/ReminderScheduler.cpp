/*
 * Announces reminders on a one-second timer. start arms the timer and checks at once, and each
 * tick or direct call to check asks the content store for reminders due now. For each one it
 * builds a headline message to the owner and reads the channels from the digits in alarmType: '1'
 * for chat, '2' for SMS. The store then marks the reminder announced together with the kept
 * message and the SMS. The kept message goes to the router only after that marking succeeds.
 */
#include "handlers/ReminderScheduler.h"

#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Delivery.h"
#include "handlers/Router.h"
#include "store/ContentStore.h"
#include "store/Store.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    QString announcement(Services &services, const EventRow &event)
    {
        return startTag(u"message"_s,
                   { u"type"_s, u"headline"_s, u"from"_s, eventServiceAddress(services), u"to"_s,
                       services.router.bareJid(event.owner) })
            + textElement(u"body"_s, event.content)
            + startTag(u"x"_s, { u"xmlns"_s, u"jabber:x:eventNotify"_s })
            + textElement(u"eventId"_s, QString::number(event.id))
            + textElement(u"expireTime"_s, event.expireTime)
            + textElement(u"alarmTime"_s, QString::number(event.alarmTime))
            + textElement(u"alarmType"_s, event.alarmType) + u"</x></message>"_s;
    }

} // namespace

ReminderScheduler::ReminderScheduler(Services &services, QObject *parent)
    : QObject(parent)
    , services_(services)
{
    timer_.setInterval(IntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ReminderScheduler::check);
}

void ReminderScheduler::start()
{
    timer_.start();
    // Checks at once so that reminders that fell due while the service was stopped are announced
    // without waiting for the first tick.
    check();
}

void ReminderScheduler::check()
{
    // If check is entered while a pass is running, the inner call returns at once, so no reminder
    // is handled by two passes.
    if (checking_)
        return;
    checking_ = true;
    ContentStore &content = services_.content;
    for (const EventRow &event : content.dueEvents(Store::nowSeconds())) {
        const bool byChat = event.alarmType.contains(u'1');
        const bool bySms = event.alarmType.contains(u'2');
        const QString stanza = announcement(services_, event);
        QString mobile;
        if (bySms) {
            const auto binding = content.binding(event.owner);
            // The SMS number is taken only from a binding whose status is "1"; otherwise mobile
            // stays empty.
            if (binding && binding->status == u"1"_s)
                mobile = binding->mobile;
        }
        qint64 keptId = 0;
        // The stanza is passed only when chat was asked for, and keptId is filled only when a
        // message was kept.
        if (!content.markAnnounced(event.id, event.owner, byChat ? stanza : QString(), mobile,
                event.content, &keptId)) {
            // Nothing was marked: the next tick tries again.
            QTextStream(stderr) << "reminder " << event.id << " of " << event.owner
                                << " could not be announced now\n";
            continue;
        }
        // A zero keptId means no chat message was stored, so nothing is delivered.
        if (keptId)
            services_.router.deliverKeptMessage(event.owner, keptId, stanza);
    }
    checking_ = false;
}

} // namespace devserver
