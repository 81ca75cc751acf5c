/*
 * Turns the collect dialogs' input into add requests sent through the shared TRequestSender, and
 * reports results through Notice. Each save resets CopyFor, fills the stored object with escaped
 * text, loads CopyFor with the copy for recipients when any are named, then sends the request with
 * a layered reply handler: SavedNotice reports the outcome, CopyFor.CopiesOnSaved takes that
 * handler, and Confirming hands the saved item to Confirmed before the rest runs. TellIfWaiting
 * speaks when the sender is offline. The handlers capture this and references, so this object and
 * the captured list or manage must outlive the replies.
 */
#include "collect/CollectActions.h"

#include "collect/CollectChecks.h"
#include "collect/CollectTexts.h"
#include "collect/ItemKind.h"
#include "collect/MSGBind.h"
#include "collect/NewsComment.h"
#include "collect/SaveReply.h"
#include "collect/Url.h"
#include "foundation/StanzaText.h"
#include "link/SelfInfo.h"
#include "session/Group.h"
#include "session/Manage.h"
#include "session/UiServices.h"

namespace pintaro {

using namespace Qt::StringLiterals;

// Notice defaults to the UI's notice; it is a replaceable function, and every use checks that it
// is still set.
TCollectActions::TCollectActions(TRequestSender &sender, const TSelfInfo &self, int languageType)
    : Notice([](const QString &text) { Ui().ShowNotice(text); })
    , CopyFor(self)
    , m_sender(sender)
    , m_self(self)
    , m_language(languageType)
{
}

void TCollectActions::Tell(const TBiText &text) const
{
    if (Notice)
        Notice(Text(text));
}

TReplyHandler TCollectActions::SavedNotice(
    bool anyErrorMeansExists, const QString &what, std::function<void()> alreadyExists) const
{
    // The callback is moved into the handler, which captures this, so Notice is read when the
    // reply arrives.
    return [this, anyErrorMeansExists, what, alreadyExists = std::move(alreadyExists)](
               const TIqReply &reply) {
        // Recommendations pass true as anyErrorMeansExists; items, notes and reminders pass false.
        switch (SaveReplyOutcome(reply, anyErrorMeansExists)) {
        case SaveOutcome::Saved:
            Tell(collecttext::Saved);
            break;
        case SaveOutcome::AlreadyExists:
            Tell(collecttext::AlreadyCollected);
            if (alreadyExists)
                alreadyExists();
            break;
        // Only a failed reply is reported; the reply's error text is added after a colon only when
        // it is not blank.
        case SaveOutcome::Other:
            // The dialog closed on saving: without a word the user would
            // think his text stored.
            if (reply.Failed() && Notice) {
                const QString why = ChildTextIn(reply.Text, u"error").trimmed();
                Notice(Text(collecttext::SaveFailed) + u' ' + what
                    + (why.isEmpty() ? QString() : u": "_s + why));
            }
            break;
        }
    };
}

void TCollectActions::TellIfWaiting(const QString &what) const
{
    // The queued notice is followed directly by the name, with no separator.
    if (!m_sender.Connected() && Notice)
        Notice(Text(collecttext::SaveQueued) + what);
}

TReplyHandler TCollectActions::Confirming(TSavedItem item, TReplyHandler handler) const
{
    return [this, item = std::move(item), handler = std::move(handler)](const TIqReply &reply) {
        // Confirmed runs before the wrapped handler, and only when the item was saved or already
        // existed.
        if (Confirmed && SaveReplyOutcome(reply) != SaveOutcome::Other)
            Confirmed(item);
        handler(reply);
    };
}

void TCollectActions::SaveItem(const TItemSave &save)
{
    // Resetting first keeps a copy prepared by an earlier save from going out with this one.
    CopyFor.ResetShare();
    TUrl item;
    item.Kind = save.Kind;
    item.IsSingle = true;
    // The flag is a string: "0" public, "1" private.
    item.Private = save.Public ? u"0"_s : u"1"_s;
    item.GroupId = save.GroupId;
    item.GroupName = save.GroupName;
    item.Name = EscapeText(save.Name);
    item.SetUrl(EscapeText(save.Address.trimmed()));
    item.Desc = EscapeText(save.Keywords);
    item.SrcJid = SourceJid;
    item.DestJid = m_self.Jid;
    // With no recipients CopyFor stays reset, so no copies are prepared.
    if (!save.Recipients.trimmed().isEmpty()) {
        CopyFor.ShareKind = save.Kind;
        CopyFor.Item.Name = item.Name;
        CopyFor.Item.Url = item.Url;
        CopyFor.SetRecipients(save.Recipients.trimmed());
    }
    TSavedItem saved;
    // Only ItemWww counts as a site; every other kind is recorded as a page.
    saved.Kind = save.Kind == ItemWww ? TSavedItem::Site : TSavedItem::Page;
    // The request carries escaped text, while the item given to Confirmed keeps the trimmed,
    // unescaped name and address.
    saved.Name = save.Name.trimmed();
    saved.Url = save.Address.trimmed();
    saved.Keywords = save.Keywords;
    saved.GroupId = save.GroupId;
    saved.GroupName = save.GroupName;
    saved.SourceJid = SourceJid;
    // Confirming is outermost, so Confirmed runs before the copies' handler and the notice.
    item.SendAdd(m_sender,
        Confirming(std::move(saved),
            CopyFor.CopiesOnSaved(
                m_sender, SavedNotice(false, save.Name.trimmed(), save.AlreadyExists))),
        Owner);
    TellIfWaiting(save.Name.trimmed());
}

void TCollectActions::SaveRecommendation(const TRecommendation &recommendation)
{
    CopyFor.ResetShare();
    TUrl news;
    news.Kind = ItemNews;
    news.IsSingle = true;
    news.Private = u"0"_s;
    news.GroupId = recommendation.GroupId;
    news.GroupName = recommendation.GroupName;
    news.Name = EscapeText(recommendation.Name);
    news.SetUrl(EscapeText(recommendation.Address.trimmed()));
    news.SrcJid = SourceJid;
    news.DestJid = m_self.Jid;
    // A recommendation's reply goes straight to SavedNotice, without Confirmed or copies to
    // recipients.
    news.SendAdd(m_sender,
        SavedNotice(true, recommendation.Name.trimmed(), recommendation.AlreadyExists), Owner);
    TellIfWaiting(recommendation.Name.trimmed());

    const QString comment = recommendation.Comment.trimmed();
    if (!comment.isEmpty()) {
        // The comment reuses the news item's group, name and address as a second, separate request
        // of kind ItemNewsComment.
        TUrl remark = news;
        remark.Kind = ItemNewsComment;
        remark.Content = EscapeText(recommendation.Comment);
        remark.SendAdd(m_sender, SavedNotice(true, comment), Owner);
    }
    if (recommendation.NotifyComments) {
        TNewsComment subscription;
        subscription.DestJid = m_self.Jid;
        subscription.Url = EscapeText(recommendation.Address.trimmed());
        subscription.Name = EscapeText(recommendation.Name);
        // The subscription is sent with an empty reply handler.
        subscription.SendSubscribe(m_sender, {}, Owner);
    }
}

void TCollectActions::CopyItemOnly(
    quint8 kind, const QString &name, const QString &address, const QString &recipients)
{
    CopyFor.ResetShare();
    CopyFor.Item.Name = EscapeText(name);
    CopyFor.Item.SetUrl(EscapeText(address));
    // Only copies are sent; nothing is stored in the user's own collection.
    CopyFor.Item.Timestamp = u"0"_s;
    CopyFor.ShareKind = kind;
    CopyFor.SetRecipients(recipients.trimmed());
    CopyFor.SendCopies(m_sender);
}

namespace {

    // A note can be long: the notice quotes its start.
    constexpr int NoteAbstractInNotice = 200;

    bool NoteIsEmpty(const QString &plainText)
    {
        // The editor's HTML always has a body; only the text tells.
        return plainText.trimmed().isEmpty();
    }

} // namespace

bool TCollectActions::SaveNote(const QString &plainText, const QString &html,
    const QString &keywords, bool isPublic, const QString &recipients)
{
    if (NoteIsEmpty(plainText)) {
        Tell(collecttext::NoteEmpty);
        return false;
    }
    CopyFor.ResetShare();
    TNote note;
    // The same keywords, with the placeholder removed, go into both the note and the confirmed
    // item.
    note.SetFromEditor(plainText, html, KeywordsWithoutPlaceholder(keywords), isPublic);
    if (!recipients.trimmed().isEmpty()) {
        CopyFor.Note.Content = note.Content;
        CopyFor.Note.StyleContent = note.StyleContent;
        CopyFor.Note.Abstract = note.Abstract;
        CopyFor.ShareKind = ItemNote;
        CopyFor.SetRecipients(recipients.trimmed());
    }
    TSavedItem saved;
    saved.Kind = TSavedItem::Note;
    saved.Name = plainText.trimmed();
    saved.Keywords = KeywordsWithoutPlaceholder(keywords);
    saved.SourceJid = SourceJid;
    // The notice quotes at most 200 characters: a 500-character note is named by its first 200,
    // while Confirmed still gets the whole trimmed text.
    const QString what = plainText.trimmed().left(NoteAbstractInNotice);
    note.SendAdd(m_sender,
        Confirming(std::move(saved), CopyFor.CopiesOnSaved(m_sender, SavedNotice(false, what))),
        Owner);
    TellIfWaiting(what);
    return true;
}

bool TCollectActions::CopyNoteOnly(
    const QString &plainText, const QString &html, const QString &recipients)
{
    if (NoteIsEmpty(plainText)) {
        Tell(collecttext::NoteEmpty);
        return false;
    }
    // Returns false, and sends nothing, when either the note text or the recipients are blank.
    if (recipients.trimmed().isEmpty()) {
        Tell(collecttext::NoRecipient);
        return false;
    }
    CopyFor.ResetShare();
    // A copy carries no keywords and is never marked public.
    CopyFor.Note.SetFromEditor(plainText, html, QString(), false);
    CopyFor.Note.Timestamp = u"0"_s;
    CopyFor.ShareKind = ItemNote;
    CopyFor.SetRecipients(recipients.trimmed());
    CopyFor.SendCopies(m_sender);
    return true;
}

void TCollectActions::SaveReminder(const TPending &reminder, const QString &recipients)
{
    CopyFor.ResetShare();
    if (!recipients.trimmed().isEmpty()) {
        CopyFor.Reminder = reminder;
        CopyFor.ShareKind = ItemReminder;
        CopyFor.SetRecipients(recipients.trimmed());
    }
    // Like recommendations, reminders skip Confirming; only copies and the notice follow the
    // reply.
    reminder.SendAdd(
        m_sender, CopyFor.CopiesOnSaved(m_sender, SavedNotice(false, reminder.Content)), Owner);
    TellIfWaiting(reminder.Content);
}

void TCollectActions::SendPictureAddress(const QString &address, const QString &recipients)
{
    CopyFor.ResetShare();
    // The picture's address travels as note content under the ItemPicture kind.
    CopyFor.Note.Content = EscapeText(address);
    CopyFor.Item.Timestamp = u"0"_s;
    CopyFor.ShareKind = ItemPicture;
    CopyFor.SetRecipients(recipients.trimmed());
    CopyFor.SendCopies(m_sender);
}

void TCollectActions::AddGroups(int kind, const QString &text, TGroupList &list)
{
    // One request per group name; each reply adds its group on its own, so some may be added while
    // others fail.
    for (const QString &name : GroupNamesToSend(text)) {
        TGroup group;
        group.Kind = kind;
        group.GroupId = u"0"_s;
        group.ParentId = u"-1"_s;
        group.Name = EscapeText(name);
        group.SendAdd(m_sender, [this, kind, &list](const TIqReply &reply) {
            // A failed reply is dropped without a notice.
            if (!reply.Ok())
                return;
            auto added = std::make_unique<TGroup>();
            added->Kind = kind;
            added->GroupId = ChildTextIn(reply.Text, u"groupId");
            // The id and timestamp come from the reply, but the name is read back from the request
            // that was sent.
            added->Name = ServiceText(ChildTextIn(reply.Request, u"groupName"));
            added->Timestamp = AttributeIn(reply.Text, u"item", u"timestamp");
            list.Add(std::move(added));
            if (GroupsChanged)
                GroupsChanged(kind);
            Tell(collecttext::Saved);
        });
    }
}

void TCollectActions::CheckSmsBinding(
    TManage &manage, const QString &isSms, const std::function<void(int)> &changed)
{
    // "1" means already bound, so no query is sent and changed is called at once.
    if (isSms == u"1") {
        manage.SmsBindState = SmsBound;
        changed(manage.SmsBindState);
        return;
    }
    TMSGBind query;
    query.DestJid = m_self.Jid;
    query.SendQuery(
        m_sender,
        [&manage, changed](const TIqReply &reply) {
            // The new state is derived from the reply and the previous state, and changed is
            // called whatever the reply says.
            manage.SmsBindState = SmsBindStateAfter(reply, manage.SmsBindState);
            changed(manage.SmsBindState);
        },
        Owner);
}

} // namespace pintaro
