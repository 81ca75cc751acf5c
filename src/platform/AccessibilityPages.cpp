// GLib's headers use names that Qt defines as macros ("signals"): they come
// before any Qt header.
// clang-format off
#include <atspi/atspi.h>
// clang-format on

#include "platform/AccessibilityPages.h"

#include <QtCore/QFileInfo>
#include <QtCore/QVariant>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <algorithm>
#include <unistd.h>

namespace pintaro {
namespace {

    const QString BusService = QStringLiteral("org.a11y.Bus");
    const QString BusPath = QStringLiteral("/org/a11y/bus");
    const QString StatusInterface = QStringLiteral("org.a11y.Status");
    const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
    // A browser busy loading answers late; the collect dialog must not wait
    // for it much longer than the stores would take.
    constexpr int kCallTimeoutMs = 800;
    // How deep the search for a document goes below a window that does not
    // point at it directly; a browser's document sits about eight levels
    // down.
    constexpr int kSearchDepth = 14;

    // Owns one reference of a GObject.
    template <typename T> struct TRef
    {
        T *Object = nullptr;
        explicit TRef(T *object = nullptr)
            : Object(object)
        {
        }
        TRef(const TRef &) = delete;
        TRef &operator=(const TRef &) = delete;
        ~TRef()
        {
            if (Object)
                g_object_unref(Object);
        }
        T *get() const { return Object; }
        explicit operator bool() const { return Object != nullptr; }
    };

    QString TakeText(gchar *text)
    {
        QString result = text ? QString::fromUtf8(text) : QString();
        g_free(text);
        return result;
    }

    QString NameOf(AtspiAccessible *accessible)
    {
        return TakeText(atspi_accessible_get_name(accessible, nullptr));
    }

    bool HasState(AtspiAccessible *accessible, AtspiStateType state)
    {
        TRef<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
        return states && atspi_state_set_contains(states.get(), state);
    }

    bool IsWebDocument(AtspiAccessible *accessible)
    {
        return atspi_accessible_get_role(accessible, nullptr) == ATSPI_ROLE_DOCUMENT_WEB;
    }

    // Firefox names the address "DocURL", Chromium "URI".
    QString DocumentUrl(AtspiAccessible *document)
    {
        TRef<AtspiDocument> iface(atspi_accessible_get_document_iface(document));
        if (!iface)
            return {};
        for (const char *attribute : { "DocURL", "URI" }) {
            QString url = TakeText(atspi_document_get_document_attribute_value(
                iface.get(), const_cast<gchar *>(attribute), nullptr));
            if (!url.isEmpty())
                return url;
        }
        return {};
    }

    // The document a window says it shows (its "embeds" relation: the
    // selected tab's document), as a new reference; null when it says none.
    AtspiAccessible *EmbeddedDocument(AtspiAccessible *frame)
    {
        GArray *relations = atspi_accessible_get_relation_set(frame, nullptr);
        if (!relations)
            return nullptr;
        AtspiAccessible *found = nullptr;
        for (guint i = 0; i < relations->len; ++i) {
            AtspiRelation *relation = g_array_index(relations, AtspiRelation *, i);
            if (!found && atspi_relation_get_relation_type(relation) == ATSPI_RELATION_EMBEDS) {
                for (gint t = 0; !found && t < atspi_relation_get_n_targets(relation); ++t) {
                    AtspiAccessible *target = atspi_relation_get_target(relation, t);
                    if (target && IsWebDocument(target))
                        found = target;
                    else if (target)
                        g_object_unref(target);
                }
            }
            g_object_unref(relation);
        }
        g_array_free(relations, TRUE);
        return found;
    }

    // The first web document that is showing, depth first through the
    // showing children only (the other tabs' documents are not showing).
    AtspiAccessible *ShowingDocument(AtspiAccessible *node, int depth)
    {
        const gint count = atspi_accessible_get_child_count(node, nullptr);
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr);
            if (!child)
                continue;
            if (HasState(child, ATSPI_STATE_SHOWING)) {
                if (IsWebDocument(child))
                    return child;
                if (depth < kSearchDepth) {
                    if (AtspiAccessible *found = ShowingDocument(child, depth + 1)) {
                        g_object_unref(child);
                        return found;
                    }
                }
            }
            g_object_unref(child);
        }
        return nullptr;
    }

    class AtspiPages : public AccessibilityPages
    {
    public:
        QList<TAccessiblePage> BrowserPages() override
        {
            QList<TAccessiblePage> pages;
            const qint64 own = ::getpid();
            for (gint d = 0; d < atspi_get_desktop_count(); ++d) {
                TRef<AtspiAccessible> desktop(atspi_get_desktop(d));
                if (!desktop)
                    continue;
                const gint apps = atspi_accessible_get_child_count(desktop.get(), nullptr);
                for (gint a = 0; a < apps; ++a) {
                    TRef<AtspiAccessible> app(
                        atspi_accessible_get_child_at_index(desktop.get(), a, nullptr));
                    if (!app)
                        continue;
                    const qint64 pid = atspi_accessible_get_process_id(app.get(), nullptr);
                    if (pid == own)
                        continue;
                    AddPagesOf(app.get(), pid, pages);
                }
            }
            std::stable_sort(
                pages.begin(), pages.end(), [](const TAccessiblePage &a, const TAccessiblePage &b) {
                    return a.Active && !b.Active;
                });
            return pages;
        }

    private:
        void AddPagesOf(AtspiAccessible *app, qint64 pid, QList<TAccessiblePage> &pages)
        {
            const QString application = NameOf(app);
            const gint frames = atspi_accessible_get_child_count(app, nullptr);
            for (gint f = 0; f < frames; ++f) {
                TRef<AtspiAccessible> frame(atspi_accessible_get_child_at_index(app, f, nullptr));
                if (!frame || atspi_accessible_get_role(frame.get(), nullptr) != ATSPI_ROLE_FRAME)
                    continue;
                TRef<AtspiAccessible> document(EmbeddedDocument(frame.get()));
                if (!document)
                    document.Object = ShowingDocument(frame.get(), 0);
                if (!document)
                    continue;
                TAccessiblePage page;
                page.Application = application;
                page.Pid = pid;
                page.WindowTitle = NameOf(frame.get());
                page.Title = NameOf(document.get());
                page.Url = DocumentUrl(document.get());
                page.Active = HasState(frame.get(), ATSPI_STATE_ACTIVE);
                // Chromium keeps empty documents in its popup windows.
                if (!page.Title.isEmpty() || !page.Url.isEmpty())
                    pages.append(page);
            }
        }
    };

    // A session bus to ask, without starting one: with neither an address
    // nor the usual socket, the D-Bus library would launch a daemon of its
    // own on the X11 display for this one question.
    bool HasSessionBus()
    {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return true;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
    }

} // namespace

bool AccessibilityBusEnabled()
{
    if (!HasSessionBus())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        BusService, BusPath, PropertiesInterface, QStringLiteral("Get"));
    get.setArguments({ StatusInterface, QStringLiteral("IsEnabled") });
    const QDBusMessage reply = bus.call(get, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool SetAccessibilityBusEnabled(bool enabled)
{
    if (!HasSessionBus())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage set = QDBusMessage::createMethodCall(
        BusService, BusPath, PropertiesInterface, QStringLiteral("Set"));
    set.setArguments({ StatusInterface, QStringLiteral("IsEnabled"),
        QVariant::fromValue(QDBusVariant(enabled)) });
    return bus.call(set, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

std::unique_ptr<AccessibilityPages> OpenAccessibilityPages()
{
    if (!AccessibilityBusEnabled())
        return nullptr;
    // Once per process: the library keeps its connection to the bus.
    static const bool ready = [] {
        if (atspi_init() < 0)
            return false;
        atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
        return true;
    }();
    if (!ready)
        return nullptr;
    return std::make_unique<AtspiPages>();
}

} // namespace pintaro
