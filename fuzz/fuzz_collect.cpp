// Runs the collecting readers over arbitrary text: a fetch-all reply read
// into items, and a recipients text cut into JIDs that then address copies.
// Every item and recipient must keep the promises of the readers.

#include "collect/CopyFor.h"
#include "collect/Url.h"
#include "link/SelfInfo.h"

#include <QSet>
#include <cstdint>
#include <cstdlib>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Letters, digits and the marks "%.@_-+", in ASCII only.
bool IsJidChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || QStringView(u"%.@_-+").contains(c);
}

void ReadItems(const QString &text)
{
    TUrlList list;
    list.LoadFromReply(text);
    // Each item the reader keeps must come from its own "<item" in the reply, so there can be no
    // more items than those.
    Check(list.Count() <= text.count(u"<item"_s));
    for (int i = 0; i < list.Count(); ++i) {
        const QString &url = list.At(i).Url;
        Check(url.contains(u"://"_s));
        Check(list.ContainsUrl(url));
    }
    // An empty old group id must still be handled; after Clear the list must be empty.
    list.ReplaceGroupId(QString(), u"1"_s);
    list.Clear();
    Check(list.Count() == 0);
}

void AddressCopies(const QString &text)
{
    const QStringList recipients = ParseRecipients(text);
    // Each recipient is at least one character of the text, which bounds their number by its
    // length.
    Check(recipients.size() <= text.size());
    QSet<QString> seen;
    for (const QString &jid : recipients) {
        Check(!jid.isEmpty());
        Check(std::all_of(jid.begin(), jid.end(), IsJidChar));
        Check(text.contains(jid));
        // Compared in lowercase, so two spellings of one address that differ only in case count as
        // a repeat.
        Check(!seen.contains(jid.toLower()));
        seen.insert(jid.toLower());
    }
    TSelfInfo self;
    self.Jid = u"alice@localhost"_s;
    TShare share;
    // Any first character picks one of nine kinds, 0 to 8; empty text falls back to ItemBrief.
    share.ShareKind = text.isEmpty() ? ItemBrief : quint8(text[0].unicode() % 9);
    share.Item.SetUrl(text.left(64));
    share.Note.Content = text.left(64);
    share.Reminder.ExpireTime = text.left(12);
    share.Reminder.AlarmTime = text.right(12);
    // Only the first eight recipients are addressed, which keeps one run short.
    for (const QString &jid : recipients.mid(0, 8)) {
        const QString message = CopyMessage(share, jid, self);
        // A copy is either not made at all (empty) or carries to="jid" for exactly that recipient.
        Check(message.isEmpty() || message.contains(u"to=\""_s + jid + u'"'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bytes that are not valid UTF-8 are replaced during decoding, so the readers see any text at
    // all.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ReadItems(text);
    AddressCopies(text);
    return 0;
}
