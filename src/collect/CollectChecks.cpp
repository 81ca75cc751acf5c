/*
 * Implements the collect dialog's input checks as free functions that take plain text and return
 * the first failing notice, or nothing, so the dialog decides what to show. Every length is a byte
 * count in the ANSI code page taken through AnsiLength, so each limit counts a Chinese character
 * twice. DisplayAddress percent-decodes an address only when encoding the result again with
 * EncodeShown gives back the exact input. Group names are cut one way for checking (blanks,
 * commas, semicolons) and another for sending (commas and semicolons only). Recipients are judged
 * through SplitRecipients of the copy code.
 */
#include "collect/CollectChecks.h"

#include "collect/CollectTexts.h"
#include "collect/CopyFor.h"
#include "foundation/StanzaText.h"
#include "session/Group.h"

#include <QStringDecoder>
#include <algorithm>

namespace pintaro {

using namespace Qt::StringLiterals;

int AnsiLength(const QString &text)
{
    // The limits compare against this byte count: "abc" counts 3, two Chinese characters count 4.
    return int(ToAnsiCodePage(text).size());
}

bool HasCollectableScheme(const QString &trimmedAddress)
{
    const QString lower = trimmedAddress.toLower();
    return lower.startsWith(u"http://") || lower.startsWith(u"https://")
        || lower.startsWith(u"ftp://");
}

namespace {

    // A control character has no place in an address, and the stanza would
    // silently drop it: the saved address would not be the one typed.
    bool HasControlCharacter(const QString &address)
    {
        return std::any_of(address.cbegin(), address.cend(), [](QChar c) {
            // C0 controls below 0x20, DEL at 0x7f and the C1 range up to 0x9f all count, so a tab
            // inside the address makes it invalid.
            return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
        });
    }

} // namespace

std::optional<TBiText> CheckBookmarkFields(
    const TBookmarkFields &fields, int keywordLimit, SchemeRule scheme)
{
    // The trimmed texts are what get measured and tested for emptiness, so an address of blanks
    // only fails as empty, not as invalid.
    const QString name = fields.Name.trimmed();
    const QString address = fields.Address.trimmed();
    if (AnsiLength(name) > NameLimit)
        return collecttext::NameTooLong;
    if (AnsiLength(fields.Keywords.trimmed()) > keywordLimit)
        return collecttext::KeywordsTooLong;
    if (AnsiLength(address) > AddressLimit)
        return collecttext::UrlTooLong;
    if (name.isEmpty() || address.isEmpty())
        return collecttext::NameOrUrlEmpty;
    // With SchemeRule::Any only a control character fails here, so "a.b/c" passes on a page that
    // allows any scheme.
    if ((scheme == SchemeRule::Required && !HasCollectableScheme(address))
        || HasControlCharacter(address))
        return collecttext::UrlInvalid;
    return std::nullopt;
}

QString KeywordsWithoutPlaceholder(const QString &text)
{
    // Both languages are checked, so the placeholder is dropped whichever language it was shown
    // in.
    for (int language : { int(LanguageChinese), int(LanguageEnglish) })
        if (text == collecttext::KeywordPlaceholder.For(language))
            return {};
    return text;
}

namespace {

    int HexValue(QChar c)
    {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        // With lower-case digits refused, "%2f" leaves the whole address undecoded.
        return -1; // lower-case digits are not written back the same way
    }

    // Encoded the way DisplayAddress decodes: blanks and non-ASCII bytes.
    QString EncodeShown(const QString &shown)
    {
        QString out;
        for (const char byte : shown.toUtf8()) {
            const auto b = static_cast<unsigned char>(byte);
            if (b == ' ' || b >= 0x80)
                out += u'%' + QString::number(b, 16).toUpper().rightJustified(2, u'0');
            else
                out += QLatin1Char(char(b));
        }
        return out;
    }

} // namespace

QString DisplayAddress(const QString &address)
{
    if (!address.contains(u'%'))
        return address;
    QByteArray bytes;
    for (qsizetype i = 0; i < address.size(); ++i) {
        if (address[i] != u'%') {
            // Characters other than "%" go in as their UTF-8 bytes, so the whole byte array can be
            // decoded as UTF-8 in one pass.
            bytes += address.mid(i, 1).toUtf8();
            continue;
        }
        // A "%" needs two more characters: in "ab%2" the "%" is at 2 and 2 + 2 equals the size, so
        // the address comes back unchanged.
        if (i + 2 >= address.size())
            return address;
        const int high = HexValue(address[i + 1]);
        const int low = HexValue(address[i + 2]);
        if (high < 0 || low < 0)
            return address;
        bytes += char(high * 16 + low);
        // Together with the loop's ++i this steps past both digits.
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString shown = utf8.decode(bytes);
    // The round trip refuses decodings that change the address: "%41" decodes to "A", EncodeShown
    // leaves "A" as it is, the texts differ, and "%41" is shown as typed.
    if (utf8.hasError() || EncodeShown(shown) != address)
        return address;
    return shown;
}

std::optional<TGroupNameFailure> CheckNewGroupNames(
    const QString &text, const TGroupList &groups, int languageType)
{
    const QString trimmed = text.trimmed();
    // Only the whole trimmed text is compared with the reserved name, and only in the current
    // language.
    if (trimmed == UnclassifiedGroupName.For(languageType))
        return TGroupNameFailure { collecttext::GroupReserved.For(languageType) };
    // The limit applies to the whole text, all names and separators together.
    if (AnsiLength(trimmed) > GroupNamesLimit)
        return TGroupNameFailure { collecttext::GroupTooLong.For(languageType) };
    if (trimmed.isEmpty())
        return TGroupNameFailure { collecttext::GroupEmpty.For(languageType) };
    QString pieces = trimmed;
    // Blanks part names here, although GroupNamesToSend does not cut at them.
    pieces.replace(u' ', u',').replace(u';', u',');
    pieces += u',';
    QStringList names = pieces.split(u',');
    // "a,b" plus "," splits into "a", "b" and an empty piece; dropping that leaves "a" and "b",
    // while "a,,b" still gives HasName an empty piece to check.
    names.removeLast(); // nothing stands after the appended separator
    for (const QString &piece : std::as_const(names))
        if (groups.HasName(piece, 0))
            return TGroupNameFailure { u"组名“"_s + piece + u"”已经存在！"_s, false };
    return std::nullopt;
}

QStringList GroupNamesToSend(const QString &text)
{
    QString pieces = text;
    // Neither trimmed nor cut at blanks: " a; b" gives " a" and " b".
    pieces.replace(u';', u',');
    pieces += u',';
    QStringList names = pieces.split(u',');
    // "a;" becomes "a,," and splits into "a" and two empty pieces; dropping one leaves "a" and one
    // empty piece.
    names.removeLast(); // the piece after the appended separator
    return names;
}

QString WeekdayLinkText(const QDate &today, int languageType)
{
    static const char16_t *const chinese[]
        = { u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日" };
    static const char16_t *const english[]
        = { u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday" };
    // A Friday plus three days is a Monday, dayOfWeek 1, index 0.
    const int day = today.addDays(3).dayOfWeek() - 1; // Monday is 1
    return QString::fromUtf16(languageType == LanguageEnglish ? english[day] : chinese[day]);
}

bool ReminderTextFits(const QString &text)
{
    // 140 bytes hold 70 Chinese characters at two bytes each.
    return AnsiLength(text) <= ReminderLimit;
}

QStringList RecipientsNotFriends(
    const QString &text, const std::function<bool(const QString &jid)> &isFriend)
{
    const TRecipientSplit split = SplitRecipients(text);
    QStringList strangers;
    for (const QString &piece : split.Pieces)
        if ((split.Refused.contains(piece) || !isFriend(piece)) && !strangers.contains(piece))
            strangers << piece;
    return strangers;
}

} // namespace pintaro
