#include "notify/U_NotifyFeature.h"

#include "notify/U_NotifyCommon.h"
#include "notify/U_Pending.h"
#include "notify/U_RaisePending.h"
#include "notify/U_ReceiveMsg.h"
#include "notify/U_ReceiveNote.h"
#include "notify/U_Review.h"
#include "session/AppContext.h"
#include "session/Commands.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // The long-lived windows of the feature, created hidden on first use and
    // freed with the hub.
    class TNotifyFeature : public QObject
    {
    public:
        explicit TNotifyFeature(TAppContext &context)
            : QObject(&context.Hub)
            , m_context(context)
        {
        }
        ~TNotifyFeature() override
        {
            delete m_received;
            delete m_pending;
            delete m_due;
        }

        Tfrm_Pending *ReceivedReminders()
        {
            if (!m_pending)
                m_pending = new Tfrm_Pending(m_context);
            return m_pending;
        }

        Tfrm_RaisePending *DueReminders()
        {
            if (!m_due)
                m_due = new Tfrm_RaisePending(m_context);
            return m_due;
        }

        Tfrm_ReceiveMsg *ReceivedItems()
        {
            if (!m_received)
                m_received = new Tfrm_ReceiveMsg(m_context);
            return m_received;
        }

        void Install()
        {
            TSessionHub &hub = m_context.Hub;
            hub.RegisterWindow(
                windows::ReceivedItems, [this]() -> QObject * { return ReceivedItems(); });
            for (const QString &ns : { u"jabber:x:wwwUser"_s, u"jabber:x:briefUser"_s })
                hub.Subscribe({ PushKind::Message, ns, {}, [this](const QString &message) {
                                   Tfrm_ReceiveMsg *window = ReceivedItems();
                                   window->Receive(message);
                                   window->LastKind = ReceivedItemKind(message);
                                   if (window->Rows().Count() > 0)
                                       ShowPopup(window);
                               } });
            hub.RegisterWindow(
                windows::ReceivedReminders, [this]() -> QObject * { return ReceivedReminders(); });
            hub.RegisterWindow(
                windows::DueReminders, [this]() -> QObject * { return DueReminders(); });
            hub.Subscribe(
                { PushKind::Message, u"jabber:x:event"_s, {}, [this](const QString &message) {
                     Tfrm_Pending *window = ReceivedReminders();
                     ShowPopup(window);
                     window->Receive(message);
                 } });
            hub.Subscribe(
                { PushKind::Message, u"jabber:x:eventNotify"_s, {}, [this](const QString &message) {
                     Tfrm_RaisePending *window = DueReminders();
                     window->Receive(message);
                     QTimer::singleShot(100, window, [window] { ShowPopup(window); });
                 } });
            hub.Subscribe(
                { PushKind::Message, u"jabber:x:note"_s, {}, [this](const QString &message) {
                     auto *window = new Tfrm_ReceiveNote(m_context);
                     ShowPopup(window);
                     window->Receive(message);
                 } });
            hub.Subscribe(
                { PushKind::Message, u"jabber:x:briefReview"_s, {}, [this](const QString &message) {
                     auto *window = new Tfrm_Review(m_context);
                     ShowPopup(window);
                     window->Receive(message);
                 } });
        }

    private:
        TAppContext &m_context;
        QPointer<Tfrm_ReceiveMsg> m_received;
        QPointer<Tfrm_Pending> m_pending;
        QPointer<Tfrm_RaisePending> m_due;
    };

} // namespace

void InstallNotify(TAppContext &context)
{
    auto *feature = new TNotifyFeature(context);
    feature->Install();
}

} // namespace pintaro
