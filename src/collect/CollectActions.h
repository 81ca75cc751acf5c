#pragma once

// What the collect dialog does with its input once the checks passed, and
// what it makes of the service's replies, without a widget: saving items,
// recommendations, notes and reminders, sending copies, creating groups and
// asking for the SMS binding. Each request takes its reply rule along, so
// a save made before the previous save's reply arrived keeps both shares.

#include "collect/CopyFor.h"
#include "collect/Note.h"
#include "collect/Pending.h"
#include "session/Request.h"
#include "session/SavedItem.h"
#include "session/SessionTexts.h"

#include <QObject>
#include <QString>
#include <functional>

namespace pintaro {

class TGroupList;
class TManage;
class TSelfInfo;

struct TItemSave
{
    quint8 Kind = 0; // ItemBrief or ItemWww
    QString GroupId;
    QString GroupName; // empty for the unclassified brief group and for www items
    QString Name; // as typed
    QString Address; // as typed
    QString Keywords; // as typed, without the placeholder
    bool Public = true;
    QString Recipients; // the recipients field
    // Runs when the service answers that the item exists already: the
    // dialog comes back with what was typed.
    std::function<void()> AlreadyExists;
};

struct TRecommendation
{
    QString GroupId;
    QString GroupName;
    QString Name;
    QString Address;
    QString Comment;
    bool NotifyComments = true;
    std::function<void()> AlreadyExists; // as for TItemSave
};

class TCollectActions
{
public:
    TCollectActions(TRequestSender &sender, const TSelfInfo &self, int languageType);

    // Where notices go (the UI services' notice window unless replaced).
    std::function<void(const QString &)> Notice;
    // A group of the kind was added to its list.
    std::function<void(int kind)> GroupsChanged;
    // The service took an item or note as the account's own (saved now, or
    // there already): the local copies of the account's items follow.
    std::function<void(const TSavedItem &)> Confirmed;
    // The window whose going away drops the replies; null: always handled.
    QObject *Owner = nullptr;
    // The friend the item being collected came from.
    QString SourceJid;

    TCopyFor CopyFor;

    // The language of the notices.
    void SetLanguage(int languageType) { m_language = languageType; }

    void SaveItem(const TItemSave &save);
    void SaveRecommendation(const TRecommendation &recommendation);
    // Sends the page's item to the recipients without saving it.
    void CopyItemOnly(
        quint8 kind, const QString &name, const QString &address, const QString &recipients);
    // plainText and html as the editor gives them; false: the note is empty
    // (no text, whatever the HTML holds) and nothing was sent.
    bool SaveNote(const QString &plainText, const QString &html, const QString &keywords,
        bool isPublic, const QString &recipients);
    bool CopyNoteOnly(const QString &plainText, const QString &html, const QString &recipients);
    void SaveReminder(const TPending &reminder, const QString &recipients);
    void SendPictureAddress(const QString &address, const QString &recipients);
    // One group add per name of the text (GroupNamesToSend); the group
    // joins list when the service confirms it.
    void AddGroups(int kind, const QString &text, TGroupList &list);
    // Asks for the binding state unless the user data says a number is
    // bound; changed runs with the state once it is known.
    void CheckSmsBinding(
        TManage &manage, const QString &isSms, const std::function<void(int)> &changed);

private:
    QString Text(const TBiText &text) const { return text.For(m_language); }
    void Tell(const TBiText &text) const;
    // The outcome of a save; a failure names what was not saved, and
    // alreadyExists runs when the service already has the item.
    TReplyHandler SavedNotice(bool anyErrorMeansExists, const QString &what,
        std::function<void()> alreadyExists = {}) const;
    // The dialog closes on saving: while the connection is down the user
    // hears that what he saved waits and goes out later.
    void TellIfWaiting(const QString &what) const;
    // handler, after Confirmed for a reply that says the item is stored.
    TReplyHandler Confirming(TSavedItem item, TReplyHandler handler) const;

    TRequestSender &m_sender;
    const TSelfInfo &m_self;
    int m_language;
};

} // namespace pintaro
