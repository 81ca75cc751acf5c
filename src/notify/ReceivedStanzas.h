#pragma once

// Reading what friends and the service push: shared items, notes, reviews,
// reminders, due-reminder announcements and news comments. Texts are
// returned ready to show (entities of the stanza resolved: SharedText for
// what a friend wrote, ServiceText for what the service wrote).

#include "collect/Pending.h"
#include "foundation/Stanza.h"
#include "foundation/StanzaText.h"

#include <QDate>
#include <QString>
#include <optional>

namespace pintaro {

// The address before the first "/"; an address without one whole.
QString BareJid(const QString &from);

// A shared brief or www item, as its row keeps it.
struct TUrlInfo
{
    QString Sender; // bare JID of the message's from
    QString SourceJid; // srcJid: whose item it was
    QString Title;
    QString Url;
    QString TimeText; // the share's time on the local clock, as shown
    bool Picture = false; // a captured picture: Url is its address
};

// Only a message whose x has type "send" and whose srcJid is not ownJid.
std::optional<TUrlInfo> ReadReceivedItem(const TStanza &stanza, const QString &ownJid);
// 1 for a brief, 0 for anything else: a message that also carries a www
// item is routed as one.
int ReceivedItemKind(const TStanza &stanza);

// A picture a friend captured and sent: only a message whose x has type
// "send" and whose address is on the service's own web or image host (the
// thumbnail is fetched from there). Title is the picture's file name.
std::optional<TUrlInfo> ReadReceivedPicture(const TStanza &stanza);
// Tells the sender of a picture that it arrived: his client shows "...收到了
// 您的发送！".
QString PictureReceiptStanza(const QString &sender);

struct TReceivedNote
{
    QString Sender;
    QString TimeText;
    QString Content;
    QString Style; // the sender's styled rendering (HTML); empty when none came
};
std::optional<TReceivedNote> ReadReceivedNote(const TStanza &stanza);

struct TReceivedReview
{
    QString Author; // text of the from element
    QString ReviewId;
    QString ParentId; // the message it answers; "0" for an answer to a note
    QString Content;
};
// Only a message of type "headline".
std::optional<TReceivedReview> ReadReview(const TStanza &stanza);

// Answers longer than this are refused.
inline constexpr int MaxAnswerLength = 4000;

struct TReceivedReminder
{
    TPending Pending;
    QString SourceJid;
};
// Only a message whose first x has type "send" and whose srcJid is not
// ownJid.
std::optional<TReceivedReminder> ReadReceivedReminder(const TStanza &stanza, const QString &ownJid);

// What accepting a received reminder puts on the collect dialog's reminder
// page.
struct TReminderPageFill
{
    QString Content;
    QString Keywords;
    bool NoDueDate = false;
    QDate EndDate; // when NoDueDate is false
    QDate RemindDate;
    int Hour = 0;
    int Minute = 0;
    bool CheckChat = false; // false: the box keeps its state
    bool CheckSms = false; // true: enable and check the box
};
TReminderPageFill ReminderPageFillFor(const TPending &pending);

struct TDueReminder
{
    QString Body;
    QString EventId;
};
std::optional<TDueReminder> ReadDueReminder(const TStanza &stanza);

struct TPushedComment
{
    QString From;
    QString Content;
    // As the stanza carries it, entities kept: it names the item's window
    // and history line, and the service finds the comment page by it.
    QString NewsUrl;
    QString NewsName;
};
// How much of a received text the windows show, the rest replaced by "…":
// a label that wraps a megabyte takes minutes to lay out, a text box more
// than a second. What the user collects is taken whole from the record.
inline constexpr int MaxLabelShown = 2000;
inline constexpr int MaxBoxShown = 100000;
// At most max characters of text, "…" marking a cut.
QString ShownPart(const QString &text, int max);

// A comment is kept up to this many characters, the rest replaced by "…":
// the service takes at most 2000 from a client, and its rows go into the
// history file.
inline constexpr int MaxCommentKept = 10000;
// The comment's texts; a comment without newsURL names no item and is
// dropped (nullopt).
std::optional<TPushedComment> ReadPushedComment(const TStanza &stanza);

} // namespace pintaro
