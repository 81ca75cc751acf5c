/*
 * Sets up the notification feature on the hub. One object, parented to the hub, creates each
 * notification window when it is first needed and registers factories for them under their window
 * names. It subscribes routes for pushed stanzas, each of which hands the message to its window
 * and shows that window as a popup. Notes, replies and reminders also go into the received
 * history, and the news comment history file is hooked into the session cache. Comment windows are
 * kept one per news address and are destroyed at logoff.
 */
#include "notify/U_NotifyFeature.h"

#include "collect/CollectStanza.h"
#include "foundation/LocalTime.h"
#include "foundation/StanzaText.h"
#include "notify/NewsCommentHistory.h"
#include "notify/PushRoutes.h"
#include "notify/ReceivedHistory.h"
#include "notify/ReceivedStanzas.h"
#include "notify/U_NewsComment.h"
#include "notify/U_NotifyCommon.h"
#include "notify/U_Pending.h"
#include "notify/U_RaisePending.h"
#include "notify/U_ReceiveMsg.h"
#include "notify/U_ReceiveNote.h"
#include "notify/U_ReceivedHistory.h"
#include "notify/U_Review.h"
#include "session/AppContext.h"
#include "session/Commands.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // The two-language caption of the menu entry that opens the received history.
    constexpr TBiText ReceivedHistoryCaption { u"好友发来的", u"Received from Friends" };

    // The long-lived windows of the feature, created hidden on first use and
    // freed with the hub.
    class TNotifyFeature : public QObject
    {
    public:
        // The hub is the parent, so the feature and its destructor go when the hub does.
        explicit TNotifyFeature(TAppContext &context)
            : QObject(&context.Hub)
            , m_context(context)
        {
        }
        ~TNotifyFeature() override
        {
            // The windows are deleted here by hand. Each QPointer is null for a window never
            // created or already deleted, and delete on null does nothing. The received history is
            // not deleted here because it is a child of the hub.
            m_comments.DestroyAll();
            delete m_received;
            delete m_pending;
            delete m_due;
            delete m_notes;
            delete m_reviews;
            delete m_historyWindow;
        }

        // One window for every note, one for every message left: a burst
        // from anyone adds rows, not windows.
        Tfrm_ReceiveNote *ReceivedNotes()
        {
            // Created on first use. Because the member is a QPointer, a window deleted elsewhere
            // is created again on the next call.
            if (!m_notes)
                m_notes = new Tfrm_ReceiveNote(m_context);
            return m_notes;
        }

        Tfrm_Review *LeftMessages()
        {
            if (!m_reviews)
                m_reviews = new Tfrm_Review(m_context);
            return m_reviews;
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

        Tfrm_ReceivedHistory *HistoryWindow()
        {
            if (!m_historyWindow)
                m_historyWindow = new Tfrm_ReceivedHistory(m_context, *m_receivedHistory);
            return m_historyWindow;
        }

        void Install()
        {
            TSessionHub &hub = m_context.Hub;
            // Runs first, because HistoryWindow dereferences m_receivedHistory.
            InstallHistory();
            hub.RegisterWindow(
                windows::ReceivedItems, [this]() -> QObject * { return ReceivedItems(); });
            // The routing gives a message that carries both item namespaces
            // to the www subscription: the last kind is that of the route.
            for (const QStringView ns : { push::WwwItem, push::BriefItem })
                hub.Subscribe(MessageRoute(ns, [this, ns](const TStanza &message) {
                    Tfrm_ReceiveMsg *window = ReceivedItems();
                    window->Receive(message);
                    window->LastKind = ns == push::BriefItem ? 1 : 0;
                    // Counts all rows, not new ones: a message that gives no row still pops up a
                    // window that already had rows.
                    if (window->Rows().Count() > 0)
                        ShowPopup(window);
                }));
            hub.Subscribe(MessageRoute(push::Picture, [this](const TStanza &message) {
                Tfrm_ReceiveMsg *window = ReceivedItems();
                // A picture that gives no row sends no receipt and shows nothing. Otherwise the
                // receipt goes to the sender of the window's last row.
                if (!window->ReceivePicture(message))
                    return;
                // The sender learns that the picture arrived.
                FileMessage(
                    m_context.Hub, PictureReceiptStanza(window->Rows().Rows().back().Info.Sender));
                ShowPopup(window);
            }));
            hub.RegisterWindow(
                windows::ReceivedReminders, [this]() -> QObject * { return ReceivedReminders(); });
            hub.RegisterWindow(
                windows::DueReminders, [this]() -> QObject * { return DueReminders(); });
            hub.Subscribe(MessageRoute(push::Reminder, [this](const TStanza &message) {
                Tfrm_Pending *window = ReceivedReminders();
                // Unlike the other routes, the window is shown before the message reaches it. The
                // reminder is recorded whatever the window made of it.
                ShowPopup(window);
                window->Receive(message);
                RecordReminder(message);
            }));
            hub.Subscribe(MessageRoute(push::DueReminder, [this](const TStanza &message) {
                Tfrm_RaisePending *window = DueReminders();
                window->Receive(message);
                // Shown 100 ms after the row is added. With the window as the timer's context, the
                // call is dropped if the window is deleted before then.
                QTimer::singleShot(100, window, [window] { ShowPopup(window); });
            }));
            hub.RegisterWindow(
                windows::ReceivedNotes, [this]() -> QObject * { return ReceivedNotes(); });
            hub.RegisterWindow(
                windows::LeftMessages, [this]() -> QObject * { return LeftMessages(); });
            hub.Subscribe(MessageRoute(
                push::Note,
                [this](const TStanza &message) {
                    Tfrm_ReceiveNote *window = ReceivedNotes();
                    window->Receive(message);
                    RecordNote(message);
                    if (!window->Notes().IsEmpty())
                        ShowPopup(window);
                },
                [](const TStanza &message) { return ReadReceivedNote(message).has_value(); }));
            hub.Subscribe(MessageRoute(
                push::LeftMessage,
                [this](const TStanza &message) {
                    Tfrm_Review *window = LeftMessages();
                    window->Receive(message);
                    RecordReply(message);
                    if (!window->Reviews().IsEmpty())
                        ShowPopup(window);
                },
                [](const TStanza &message) { return ReadReview(message).has_value(); }));
            InstallNewsComments();
        }

    private:
        void InstallHistory()
        {
            // Session must already exist when Install runs, as it must for InstallNewsComments.
            m_receivedHistory = new TReceivedHistory(m_context.Session->Store);
            m_receivedHistory->InstallOn(m_context.Hub);
            // Opened by a user command, so unlike the popups this window is activated and takes
            // focus.
            const auto show = [this] {
                Tfrm_ReceivedHistory *window = HistoryWindow();
                window->Reload();
                window->show();
                window->raise();
                window->activateWindow();
            };
            TMenuEntry entry;
            entry.ObjectName = QStringLiteral("N_ReceivedHistory");
            entry.Caption = ReceivedHistoryCaption;
            entry.Section = menusection::Pages;
            entry.Order = 80;
            m_context.Hub.RegisterCommand(commands::ReceivedHistory, show, std::move(entry));
        }

        // Notes, replies and reminders go into the history as they arrive,
        // whatever their windows do with them.
        void RecordNote(const TStanza &message)
        {
            const std::optional<TReceivedNote> note = ReadReceivedNote(message);
            if (!note)
                return;
            // A note's time comes from the timestamp attribute of its x element, and a reply's
            // from a timestamp child. Both are converted to local time, while a reminder is
            // stamped with the time it arrived.
            RecordReceived(m_context.Hub, received::Note, note->Sender,
                ServerTimeToLocal(message.AttributeOf(u"x", u"timestamp")),
                { { u"content"_s, note->Content }, { u"styleContent"_s, note->Style } });
        }

        void RecordReply(const TStanza &message)
        {
            const std::optional<TReceivedReview> review = ReadReview(message);
            if (!review)
                return;
            RecordReceived(m_context.Hub, received::Reply, BareJid(review->Author),
                ServerTimeToLocal(message.ChildText(u"timestamp")),
                { { u"content"_s, review->Content }, { u"reviewId"_s, review->ReviewId } });
        }

        void RecordReminder(const TStanza &message)
        {
            // Reading a reminder needs the user's own JID, from the hub callback or the link.
            const std::optional<TReceivedReminder> reminder
                = ReadReceivedReminder(message, OwnJid(m_context));
            if (!reminder)
                return;
            const TPending &p = reminder->Pending;
            RecordReceived(m_context.Hub, received::Reminder,
                BareJid(message.AttributeOf(u"message", u"from")), QDateTime::currentDateTime(),
                { { u"content"_s, p.Content }, { u"keywords"_s, p.SDesc },
                    { u"alarmTime"_s, p.AlarmTime }, { u"expireTime"_s, p.ExpireTime },
                    { u"alarmType"_s, p.AlarmType }, { u"sourceJid"_s, reminder->SourceJid } });
        }

        void InstallNewsComments()
        {
            // The history is the session's: loaded at sign-in beside the cache.
            NewsCommentHistoryHook &hook = m_context.Session->Cache.NewsHistory;
            // All three hooks work on the one history file that every comment window shares.
            hook.Load = [this](const QString &path) { return m_history.Load(path); };
            hook.StartEmpty = [this](const QString &path) { m_history.New(path); };
            hook.Clear = [this] { m_history.Clear(); };
            TSessionHub &hub = m_context.Hub;
            hub.Subscribe(MessageRoute(
                push::NewsComment, [this](const TStanza &message) { DeliverComment(message); }));
            // Destroyed without closing them, so nothing more is written to the history at logoff.
            connect(&hub, &TSessionHub::LoggingOff, this, [this] { m_comments.DestroyAll(); });
        }

        void DeliverComment(const TStanza &message)
        {
            const std::optional<TPushedComment> comment = ReadPushedComment(message);
            // A comment that cannot be read is dropped without a window.
            if (!comment)
                return;
            Tfrm_NewsComment *window = m_comments.Find(comment->NewsUrl);
            // A visible window just takes the new rows. A hidden window, or a new one, is marked
            // flashing and popped up.
            if (window) {
                window->Receive(*comment);
                if (window->isVisible())
                    return;
            } else {
                // Added to the list before the comment arrives, so Find returns it for the next
                // comment on the same address.
                window = new Tfrm_NewsComment(m_context, m_history, comment->NewsUrl);
                m_comments.Add(window);
                window->Receive(*comment);
            }
            window->Flashing = true;
            ShowPopup(window);
        }

        TAppContext &m_context;
        // Declared before m_comments, so the windows that refer to it are gone before it is
        // destroyed.
        TnewsCommentHistroyFile m_history;
        TNewsCommentFrmList m_comments;
        QPointer<Tfrm_ReceiveMsg> m_received;
        QPointer<Tfrm_Pending> m_pending;
        QPointer<Tfrm_RaisePending> m_due;
        QPointer<Tfrm_ReceiveNote> m_notes;
        QPointer<Tfrm_Review> m_reviews;
        TReceivedHistory *m_receivedHistory = nullptr; // a child of the hub
        QPointer<Tfrm_ReceivedHistory> m_historyWindow;
    };

} // namespace

void InstallNotify(TAppContext &context)
{
    auto *feature = new TNotifyFeature(context);
    feature->Install();
}

} // namespace pintaro
