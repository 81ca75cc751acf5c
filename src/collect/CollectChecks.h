#pragma once

// The checks of the collect dialog's input and the small pieces of text
// work around them, without a widget: byte limits in the ANSI code page,
// address schemes, the keyword placeholder, the shown address, the names of
// new groups and the weekday link of the reminder page.

#include "session/SessionTexts.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pintaro {

class TGroupList;

// Bytes of the text in the ANSI code page (GBK): a Chinese character counts 2.
int AnsiLength(const QString &text);

inline constexpr int NameLimit = 512;
inline constexpr int KeywordLimit = 1024;
inline constexpr int AddressLimit = 1024;
inline constexpr int CommentLimit = 2048;
inline constexpr int ReminderLimit = 140;
inline constexpr int GroupNamesLimit = 64;

struct TBookmarkFields
{
    QString Name;
    QString Address;
    QString Keywords; // or the recommendation's comment
};

enum class SchemeRule { Required, Any };

// The first failing check of a bookmark page's fields, in the order the
// page makes them (lengths of the trimmed texts, then emptiness, then the
// scheme); nothing when all pass. keywordLimit is KeywordLimit, or
// CommentLimit on the recommend page.
std::optional<TBiText> CheckBookmarkFields(
    const TBookmarkFields &fields, int keywordLimit, SchemeRule scheme);

// "http://", "https://" or "ftp://" at the start, in any letter case.
bool HasCollectableScheme(const QString &trimmedAddress);

// The keyword text to save: empty while it is either language's placeholder.
QString KeywordsWithoutPlaceholder(const QString &text);

// The address as the dialog shows it: decoded where the decoding gives the
// same address back when encoded again (every "%" of it followed by two
// upper-case hexadecimal digits that stand for a blank or a byte of a
// non-ASCII UTF-8 character), else exactly as it came. A "+" stays a "+".
QString DisplayAddress(const QString &address);

// The new-group dialog's checks of its text, with the group list of the
// kind; nothing when the names may be created. The notice for a name that
// exists already is made here, so it is returned as text. clearField tells
// whether the dialog empties its field (all failures except a duplicate).
struct TGroupNameFailure
{
    QString Notice;
    bool ClearField = true;
};
std::optional<TGroupNameFailure> CheckNewGroupNames(
    const QString &text, const TGroupList &groups, int languageType);
// The names the collect dialog sends, one group add each: the untrimmed
// text cut at "," and ";", empty pieces kept, with one piece after a
// trailing separator.
QStringList GroupNamesToSend(const QString &text);

// The name on the weekday link: the day three days after today.
QString WeekdayLinkText(const QDate &today, int languageType);

// The reminder text fits the SMS limit of 70 Chinese characters.
bool ReminderTextFits(const QString &text);

// The entries of a recipients text that would reach nobody: pieces that are
// no address, and addresses that are no friend's. In the order typed; empty
// when every entry is a friend.
QStringList RecipientsNotFriends(
    const QString &text, const std::function<bool(const QString &jid)> &isFriend);

} // namespace pintaro
