// Global hotkeys through the desktop's GlobalShortcuts portal, for Wayland
// sessions, where no program may grab keys itself.
//
// The portal works in sessions: the program creates one, binds its
// shortcuts to it once, and hears the Activated signal whenever the user
// presses one of them. Changing the keys means a new session: the old one is
// closed and every current hotkey is bound again. Each call answers later
// through a Response signal on a request object whose path the program can
// tell in advance from its unique bus name and the token it chose, so the
// signal is subscribed before the call is made.

#include "platform/GlobalHotkeys.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>

namespace pintaro {

QDBusArgument &operator<<(QDBusArgument &argument, const TPortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.Id << shortcut.Properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TPortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.Id >> shortcut.Properties;
    argument.endStructure();
    return argument;
}

namespace {

    const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
    const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");
    constexpr int kProbeTimeoutMs = 2000;

    class PortalHotkeys : public QObject, public GlobalHotkeys
    {
        Q_OBJECT
    public:
        PortalHotkeys()
            : m_bus(QDBusConnection::sessionBus())
        {
            qDBusRegisterMetaType<TPortalShortcut>();
            qDBusRegisterMetaType<QList<TPortalShortcut>>();
            m_bind.setSingleShot(true);
            m_bind.setInterval(0);
            connect(&m_bind, &QTimer::timeout, this, &PortalHotkeys::Rebind);
            m_bus.connect(PortalService, PortalPath, ShortcutsInterface,
                QStringLiteral("Activated"), this,
                SLOT(Activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        }
        ~PortalHotkeys() override { CloseSession(); }

        bool Register(int id, const THotkey &hotkey) override
        {
            if (hotkey.IsEmpty() || !m_bus.isConnected())
                return false;
            m_hotkeys.insert(id, hotkey);
            m_bind.start(); // both hotkeys of a change go in one session
            return true;
        }

        void Unregister(int id) override
        {
            if (m_hotkeys.remove(id) > 0)
                m_bind.start();
        }

        bool IsRegistered(int id) const override { return m_hotkeys.contains(id); }

    private slots:
        void Activated(const QDBusObjectPath &session, const QString &shortcut, qulonglong,
            const QVariantMap &)
        {
            if (session.path() != m_session)
                return;
            const int id = HotkeyIdOfShortcut(shortcut);
            if (id >= 0 && m_hotkeys.contains(id) && Pressed)
                Pressed(id);
        }

        void SessionCreated(uint response, const QVariantMap &results)
        {
            DropRequest();
            if (response != 0) {
                RefuseAllBut({}); // refused or cancelled: the menu stays the way
                return;
            }
            m_session = results.value(QStringLiteral("session_handle")).toString();
            BindShortcuts();
        }

        // The answer lists the shortcuts the desktop bound; one it left out
        // (a key the user gave to something else) is refused.
        void ShortcutsBound(uint response, const QVariantMap &results)
        {
            DropRequest();
            QSet<int> bound;
            const QVariant listed = results.value(QStringLiteral("shortcuts"));
            if (response == 0 && listed.canConvert<QDBusArgument>()) {
                QList<TPortalShortcut> shortcuts;
                listed.value<QDBusArgument>() >> shortcuts;
                for (const TPortalShortcut &shortcut : shortcuts)
                    bound.insert(HotkeyIdOfShortcut(shortcut.Id));
            } else if (response == 0) {
                return; // no list to compare with: take the answer as yes
            }
            RefuseAllBut(bound);
        }

    private:
        void RefuseAllBut(const QSet<int> &bound)
        {
            QList<int> refused;
            for (auto it = m_hotkeys.cbegin(); it != m_hotkeys.cend(); ++it) {
                if (!bound.contains(it.key()))
                    refused.append(it.key());
            }
            for (int id : refused) {
                m_hotkeys.remove(id);
                if (Refused)
                    Refused(id);
            }
        }

        void Rebind()
        {
            CloseSession();
            if (m_hotkeys.isEmpty())
                return;
            const QString token = NextToken();
            const QVariantMap options { { QStringLiteral("handle_token"), token },
                { QStringLiteral("session_handle_token"), NextToken() } };
            Call(QStringLiteral("CreateSession"), { options }, token,
                SLOT(SessionCreated(uint, QVariantMap)));
        }

        void BindShortcuts()
        {
            QHash<int, QString> descriptions;
            for (auto it = m_hotkeys.cbegin(); it != m_hotkeys.cend(); ++it)
                descriptions.insert(it.key(), Description(it.key()));
            const QString token = NextToken();
            const QVariantMap options { { QStringLiteral("handle_token"), token } };
            Call(QStringLiteral("BindShortcuts"),
                { QVariant::fromValue(QDBusObjectPath(m_session)),
                    QVariant::fromValue(PortalShortcuts(m_hotkeys, descriptions)), QString(),
                    options },
                token, SLOT(ShortcutsBound(uint, QVariantMap)));
        }

        // Calls a portal method whose answer comes as the Response of the
        // request named by the token.
        void Call(const QString &method, const QVariantList &arguments, const QString &token,
            const char *answer)
        {
            DropRequest();
            m_request = RequestPath(token);
            m_answer = answer;
            m_bus.connect(PortalService, m_request, RequestInterface, QStringLiteral("Response"),
                this, answer);
            QDBusMessage call = QDBusMessage::createMethodCall(
                PortalService, PortalPath, ShortcutsInterface, method);
            call.setArguments(arguments);
            m_bus.asyncCall(call);
        }

        void DropRequest()
        {
            if (m_request.isEmpty())
                return;
            m_bus.disconnect(PortalService, m_request, RequestInterface, QStringLiteral("Response"),
                this, m_answer);
            m_request.clear();
        }

        void CloseSession()
        {
            DropRequest();
            if (m_session.isEmpty())
                return;
            m_bus.asyncCall(QDBusMessage::createMethodCall(
                PortalService, m_session, SessionInterface, QStringLiteral("Close")));
            m_session.clear();
        }

        // /org/freedesktop/portal/desktop/request/<sender>/<token>, the
        // sender being the unique name without its colon, dots as
        // underscores.
        QString RequestPath(const QString &token) const
        {
            QString sender = m_bus.baseService().mid(1);
            sender.replace(u'.', u'_');
            return PortalPath + QStringLiteral("/request/") + sender + u'/' + token;
        }

        QString NextToken() { return QStringLiteral("pintaro%1").arg(++m_tokens); }

        QDBusConnection m_bus;
        QMap<int, THotkey> m_hotkeys;
        QTimer m_bind;
        QString m_session;
        QString m_request;
        const char *m_answer = nullptr;
        int m_tokens = 0;
    };

} // namespace

bool GlobalShortcutsPortalAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(PortalService, PortalPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({ ShortcutsInterface, QStringLiteral("version") });
    const QDBusMessage reply = bus.call(get, QDBus::Block, kProbeTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

std::unique_ptr<GlobalHotkeys> OpenPortalHotkeys()
{
    return std::make_unique<PortalHotkeys>();
}

} // namespace pintaro

#include "GlobalShortcutsPortal.moc"
