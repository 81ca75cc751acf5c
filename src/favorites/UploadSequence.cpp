/*
 * Drives the favorites upload through a request sender. Start counts the expected replies,
 * optionally files every request ahead, and sends the groups one at a time: the next group goes
 * only after GroupReplied has handled the previous reply. All items are then sent together.
 * GroupReplied either swaps a pending group's local id for the service's id in Groups and Items,
 * or drops a refused group's subtree and lowers the expected count. Every reply passes through
 * Step, which reports progress and calls OnFinished once the count is reached.
 */
#include "favorites/UploadSequence.h"

#include "favorites/FavoritesRequests.h"
#include "session/Outbox.h"

#include <QtCore/QHash>

namespace pintaro {

using namespace Qt::StringLiterals;

TUploadSequence::TUploadSequence(TRequestSender &sender)
    : m_sender(sender)
{
}

void TUploadSequence::Build(const TFavNode &top, int kind, const QString &privateFlag)
{
    Groups.Kind = kind;
    BuildUploadLists(top, kind, privateFlag, AccountGroups, Groups, Items);
    m_expected = Groups.Count() + Items.Count();
}

void TUploadSequence::Start()
{
    // Counted again here, so changes made to the lists after Build are included.
    m_expected = Groups.Count() + Items.Count();
    m_progress.SetTotal(m_expected);
    Groups.GroupCursor = 0;
    if (m_expected == 0)
        return;
    // Created before FileEverything, which hands it to FileAhead as the owner of the filed
    // requests; Abandon destroys it to cut off outstanding replies.
    m_lifetime = std::make_unique<QObject>();
    m_running = true;
    FileEverything();
    if (Groups.Count())
        SendGroup();
    else
        SendItems();
}

void TUploadSequence::Abandon()
{
    m_lifetime.reset();
    m_running = false;
}

void TUploadSequence::FileEverything()
{
    if (!FileAhead)
        return;
    // A place that names a pending group gets that group's id once its
    // request is answered; the account's groups and the top are known now.
    QHash<QString, qint64> keyOfGroup;
    // A decimal id is the service's own and is used as is. Otherwise a group filed earlier in this
    // loop supplies its request key and the placeholder ProvidedId, and anything else becomes "0",
    // the top.
    const auto place = [&keyOfGroup](const QString &groupId, qint64 &provider) {
        if (IsDecimalId(groupId))
            return groupId;
        provider = keyOfGroup.value(groupId);
        return provider != 0 ? TOutbox::ProvidedId : u"0"_s;
    };
    for (int i = 0; i < Groups.Count(); ++i) {
        TGroup group = *Groups.At(i);
        qint64 provider = 0;
        group.ParentId = place(group.ParentId, provider);
        keyOfGroup.insert(
            group.GroupId, FileAhead(GroupAddStanza(group), provider, m_lifetime.get()));
    }
    for (const TUploadItem &item : Items.Items) {
        qint64 provider = 0;
        const QString groupId = place(item.GroupId, provider);
        FileAhead(ItemAddStanza(item, groupId), provider, m_lifetime.get());
    }
}

void TUploadSequence::SendGroup()
{
    const TGroup &group = *Groups.At(Groups.GroupCursor++);
    m_sender.Send(MakeRequest(
        GroupAddStanza(group), [this](const TIqReply &reply) { GroupReplied(reply); },
        m_lifetime.get()));
}

void TUploadSequence::GroupReplied(const TIqReply &reply)
{
    // SendGroup advanced the cursor past the group it sent, so that group sits one index before
    // the cursor.
    const int sent = Groups.GroupCursor - 1;
    if (sent < 0 || sent >= Groups.Count())
        return;
    TGroup &group = *Groups.At(sent);
    const QString localId = group.GroupId;
    QString serviceId = CreatedGroupId(reply);
    if (serviceId.isEmpty() && ReplySaysExists(reply.Text))
        serviceId = ExistingGroupId(AccountGroups, reply.Request);
    if (!serviceId.isEmpty()) {
        // The children and items still name the local id; from now on they
        // name the group as the service knows it.
        Groups.Reparent(localId, serviceId);
        Items.ReplaceGroupId(localId, serviceId);
        group.GroupId = serviceId;
        if (AccountGroups && !AccountGroups->FindById(serviceId.toInt())) {
            auto known = std::make_unique<TGroup>();
            known->Kind = Groups.Kind;
            known->GroupId = serviceId;
            known->ParentId = group.ParentId;
            known->Name = ServiceText(group.Name);
            AccountGroups->Add(std::move(known));
        }
    } else {
        // A refused group (or a result without a usable id) takes its
        // subgroups along; what they held goes ungrouped.
        QStringList removed;
        Groups.DeleteSubtree(localId, removed);
        for (const QString &id : std::as_const(removed))
            Items.ReplaceGroupId(id, u"0"_s);
        // The refused group's own reply still counts as a step; only the other removed groups drop
        // out. A group refused with two subgroups removes 3 and lowers the count by 2. The cursor
        // returns to the refused group's index, so the group that now occupies it is sent next.
        m_expected -= int(removed.size()) - 1;
        Groups.GroupCursor = sent;
    }
    Step();
    // Step may have finished the upload, in which case nothing more is sent.
    if (!m_running)
        return;
    if (Groups.GroupCursor < Groups.Count())
        SendGroup();
    else if (Items.Count())
        SendItems();
}

void TUploadSequence::SendItems()
{
    for (const TUploadItem &item : Items.Items)
        m_sender.Send(MakeRequest(
            ItemAddStanza(item), [this](const TIqReply &) { ItemReplied(); }, m_lifetime.get()));
}

void TUploadSequence::ItemReplied()
{
    Step();
}

void TUploadSequence::Step()
{
    m_progress.Advance();
    if (OnProgress)
        OnProgress(m_progress.Count() >= m_expected ? 100 : m_progress.Percent());
    if (m_progress.Count() < m_expected)
        return;
    m_running = false;
    if (OnFinished)
        OnFinished();
}

} // namespace pintaro
