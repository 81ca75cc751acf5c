/*
 * Fills a TNote from the note editor, builds its add request for the configured note service, and
 * files that request. SetFromEditor escapes the texts once, so AddStanza passes Content,
 * StyleContent and Abstract through unchanged. Reset prepares a blank note between uses.
 */
#include "collect/Note.h"

#include "collect/CollectStanza.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"

namespace pintaro {

using namespace Qt::StringLiterals;

void TNote::Reset()
{
    // The chained assignment sets all four ids to "0", and Private goes back to the private
    // default "1".
    NoteId = GroupId = AlarmDate = AlarmType = u"0"_s;
    Private = u"1"_s;
    Content.clear();
    Music.clear();
}

void TNote::SetFromEditor(
    const QString &plainText, const QString &html, const QString &keywords, bool isPublic)
{
    Private = isPublic ? u"0"_s : u"1"_s;
    Content = EscapeText(plainText);
    StyleContent = EscapeStyledText(html);
    // The abstract is cut from the raw text before escaping. It therefore holds at most 400 typed
    // characters, while its escaped form may be longer.
    Abstract = EscapeText(plainText.left(AbstractLength));
    Keywords = keywords;
}

QString TNote::AddStanza() const
{
    TIqStanza iq = TypeFirstRequest(u"add"_s, Service().NoteService, u"jabber:iq:note"_s);
    const int item = iq.AddItem();
    // The object's NoteId field is not read here, so a note saved earlier is still sent as a new
    // one.
    iq.Add(item, u"noteId"_s, u"0"_s);
    iq.Add(item, u"private"_s, Private);
    iq.Add(item, u"groupId"_s, GroupId);
    iq.Add(item, u"alarmDate"_s, AlarmDate);
    iq.Add(item, u"alarmType"_s, AlarmType);
    iq.Add(item, u"content"_s, Content);
    iq.Add(item, u"styleContent"_s, StyleContent);
    iq.Add(item, u"abstract"_s, Abstract);
    iq.Add(item, u"music"_s, Music);
    // Keywords go as typed, leading blanks included, unless there are none.
    if (!Keywords.trimmed().isEmpty())
        iq.Add(item, u"sDesc"_s, Keywords);
    return iq.Text();
}

QString TNote::SendAdd(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    // The stanza is built at call time, so it reflects the fields as they are when SendAdd runs.
    return FileRequest(sender, AddStanza(), std::move(onReply), owner);
}

} // namespace pintaro
