#pragma once

// A bookmark-like item of the account (a collected page, a navigation site,
// a recommendation or a comment on one) and the three requests about items:
// add one, fetch all of a kind, count those of a kind. TUrlList holds the
// items of a fetch-all reply.

#include "collect/ItemKind.h"
#include "session/Request.h"

#include <QString>
#include <memory>
#include <vector>

namespace pintaro {

class TUrl
{
public:
    QString Url; // set through SetUrl
    bool IsSingle = false; // false: the add goes under the batch namespace
    quint8 Kind = ItemNone; // ItemBrief, ItemWww, ItemNews or ItemNewsComment
    QString ItemId;
    QString SrcJid; // the friend who shared the item; empty for one's own finds
    QString GroupId;
    QString GroupName;
    QString Name;
    QString Private; // "0" public, "1" private
    QString Desc; // the collect dialog's keywords
    QString Timestamp; // the server's, once the add succeeded
    QString Content; // text of a news comment
    QString DestJid; // own JID, for a count or a news comment

    // Assigns the address; one that names none of the known schemes gets
    // "http://" in front. The schemes are recognised in any letter case, so
    // "HTTP://host/" stays as it is.
    void SetUrl(const QString &url);
    // Back to a blank item of the same kind and address.
    void Reset();

    // The request texts with their "%s" id, as they go into the queue.
    // Empty for a kind the request is not defined for.
    QString AddStanza() const; // kinds 1, 2, 6, 7
    QString GetAllStanza() const; // kinds 1, 2
    QString SumStanza() const; // kinds 1, 2

    // File the request; onReply runs when its reply arrives (not when the
    // owner window has gone by then). Return the stanza as filed, or an
    // empty text, with nothing filed, for a kind without that request.
    // Values go into the stanza as they stand: callers escape user text
    // (EscapeText) before storing it.
    QString SendAdd(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
    QString SendGetAll(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
    QString SendSum(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
};

// An ordered list that owns its items.
class TUrlList
{
public:
    void Add(std::unique_ptr<TUrl> item);
    void Clear();

    // Replaces the list with the items of a fetch-all reply, in reply order.
    // Names and descriptions are unescaped, addresses go through SetUrl. A
    // reply of another namespace still gives one item per item element,
    // with only its group and privacy read; a missing element reads as an
    // empty text.
    void LoadFromReply(const QString &reply);
    void ReplaceGroupId(const QString &oldId, const QString &newId);
    // Exact comparison: letter case and a trailing "/" count.
    bool ContainsUrl(const QString &url) const;

    int Count() const { return int(m_items.size()); }
    TUrl &At(int index) { return *m_items.at(size_t(index)); }
    const TUrl &At(int index) const { return *m_items.at(size_t(index)); }

private:
    std::vector<std::unique_ptr<TUrl>> m_items;
};

} // namespace pintaro
