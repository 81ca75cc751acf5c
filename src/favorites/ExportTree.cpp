/*
 * Turns the fetched groups and items into the checked download tree, then writes its chosen nodes
 * as Internet shortcut files under the Windows favorites folder. BuildExportTree places every
 * group at the top, moves each under its fetched parent, and hangs items below their group.
 * WriteFavoritesFolder walks the tree, making one folder per group path and one ".url" file per
 * page link. WriteShortcutFile updates an existing file in place.
 */
#include "favorites/ExportWriters.h"
#include "favorites/StoreText.h"
#include "foundation/StanzaText.h"
#include "platform/Registry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QStringEncoder>

namespace pintaro {

using namespace Qt::StringLiterals;

void BuildExportTree(TFavNode &top, TGroupList &groups, std::vector<TExportItem> &items,
    const QString &ungroupedName)
{
    top.Clear();
    groups.SortByParent();

    // Items by group, last fetched first.
    QHash<QString, std::vector<const TExportItem *>> itemsOf;
    // Walking backwards makes each group's list start with the item fetched last.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        itemsOf[it->GroupId].push_back(&*it);

    const auto addItems = [&](TFavNode *under, const QString &groupId) {
        const auto found = itemsOf.find(groupId);
        if (found == itemsOf.end())
            return;
        for (const TExportItem *item : *found) {
            TFavNode *node = under->Add(TFavNodeKind::Link, item->Name, 1);
            node->Record.Title = item->Name;
            node->Record.Url = item->Url;
            node->Record.Tags = item->Desc;
            node->Record.Spare = item->Private;
            node->Record.Kind = RrdKindLink;
        }
        // Erasing the entry means a group's items are added only once, and whatever remains
        // afterwards belongs to groups that got no node.
        itemsOf.erase(found);
    };

    // Every group first at the top, in sorted order, then each moved under
    // its parent: a parent that sorts after its child still gets it.
    QHash<QString, TFavNode *> nodeOf;
    std::vector<std::pair<TFavNode *, QString>> withParent;
    TFavNode *ungrouped = nullptr;
    for (int i = 0; i < groups.Count(); ++i) {
        const TGroup *group = groups.At(i);
        TFavNode *node = top.Add(TFavNodeKind::Folder, group->DisplayName(), 0);
        node->Record.Id = group->GroupId;
        node->Record.ParentId = group->ParentId;
        node->Record.Title = group->DisplayName();
        node->Record.Kind = RrdKindFolder;
        nodeOf.insert(group->GroupId, node);
        // A parent id of "-1" or "0" marks a group that stays at the top.
        if (group->ParentId != u"-1"_s && group->ParentId != u"0"_s)
            withParent.emplace_back(node, group->ParentId);
        addItems(node, group->GroupId);
    }
    for (const auto &[node, parentId] : withParent) {
        TFavNode *parent = nodeOf.value(parentId);
        // Skipped: a parent that was not fetched, a group naming itself, and a cycle. With A under
        // B and B under A, A moves under B, then B stays at the top because it is already A's
        // ancestor.
        if (!parent || parent == node || node->IsAncestorOf(parent))
            continue;
        // Each node is listed once and is still a child of top here, so its index is taken in top.
        parent->Insert(parent->Count(), top.TakeChild(node->IndexInParent()));
    }
    // Only top-level groups are searched, after the moves.
    for (int i = 0; i < top.Count(); ++i) {
        if (top.Child(i)->Record.Title == ungroupedName) {
            ungrouped = top.Child(i);
            break;
        }
    }
    if (top.Count()) {
        // Items whose group was not fetched.
        std::vector<QString> leftover;
        for (auto it = itemsOf.begin(); it != itemsOf.end(); ++it)
            leftover.push_back(it.key());
        // Sorting fixes an order that the hash's iteration does not give. When there is no
        // top-level node, these items are dropped by the clear below.
        std::sort(leftover.begin(), leftover.end());
        for (const QString &groupId : leftover)
            addItems(top.Child(0), groupId);
    }
    // The ungrouped group moves to the front only after the leftovers went to whichever node was
    // first at that time.
    if (ungrouped && ungrouped->IndexInParent() > 0)
        top.Insert(0, top.TakeChild(ungrouped->IndexInParent()));
    groups.Clear();
    items.clear();
    top.SetChecked(true);
}

QString DefaultFavoritesFolder()
{
    // An absent value gives an empty string.
    return RegReadText(RegCurrentUser,
        u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"_s, u"Favorites"_s)
        .value_or(QString());
}

namespace {

    // The address as a shortcut file keeps it: in the ANSI code page when it
    // holds it, else with the other characters percent-escaped as UTF-8.
    QByteArray ShortcutUrlBytes(const QString &url)
    {
        QStringEncoder ansi("GBK");
        QByteArray bytes = ansi.encode(url);
        if (!ansi.hasError())
            return bytes;
        QByteArray escaped;
        // Only bytes at or above 0x80 are escaped, and each of those prints as exactly two hex
        // digits, so "é" (C3 A9 in UTF-8) becomes "%C3%A9".
        for (const char byte : url.toUtf8()) {
            if (static_cast<unsigned char>(byte) < 0x80)
                escaped.append(byte);
            else
                escaped.append('%').append(
                    QByteArray::number(static_cast<unsigned char>(byte), 16).toUpper());
        }
        return escaped;
    }

    // Sets URL in the [InternetShortcut] section, keeping the rest of an
    // existing file.
    bool WriteShortcutFile(const QString &path, const QString &url)
    {
        const QByteArray value = "URL=" + ShortcutUrlBytes(url);
        QList<QByteArray> lines;
        if (QFile::exists(path)) {
            // Line ends are unified and trailing blank lines dropped so that repeated rewrites do
            // not pile up empty lines.
            lines = ReadWholeFile(path).replace("\r\n", "\n").split('\n');
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
                lines.removeLast();
        }
        qsizetype section = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().toLower() == "[internetshortcut]") {
                section = i;
                break;
            }
        }
        if (section < 0) {
            lines.append("[InternetShortcut]");
            lines.append(value);
        } else {
            qsizetype at = section + 1;
            bool replaced = false;
            // Only the section's own lines, up to the next "[" header, are searched for an
            // existing URL line; without one the value goes directly under the header.
            for (; at < lines.size() && !lines[at].trimmed().startsWith('['); ++at) {
                if (lines[at].trimmed().toLower().startsWith("url=")) {
                    lines[at] = value;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                lines.insert(section + 1, value);
        }
        // QSaveFile writes to a temporary file; returning before commit discards it, leaving any
        // existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (const QByteArray &line : lines) {
            if (file.write(line + "\r\n") < 0)
                return false;
        }
        // commit() renames even when its own final write fails (a full disk).
        return file.flush() && file.commit();
    }

    // The folder titles above node, outermost first, and whether one of them
    // is the ungrouped group.
    QStringList FolderChain(const TFavNode &node, const QString &ungroupedName, bool &inUngrouped)
    {
        QStringList chain;
        inUngrouped = false;
        for (const TFavNode *up = node.Parent(); up && up->NodeKind == TFavNodeKind::Folder;
             up = up->Parent()) {
            chain.prepend(up->Record.Title);
            inUngrouped = inUngrouped || up->Record.Title == ungroupedName;
        }
        return chain;
    }

    QString SafePath(const QString &base, const QStringList &names)
    {
        QString path = base;
        // Each title passes through SafeFileName, so a title "a/b" stays one level, "a-b".
        for (const QString &name : names)
            path += u'/' + SafeFileName(name);
        return path;
    }

} // namespace

bool IsPageAddress(const QString &url)
{
    // The scheme must stand at the very start: "javascript:...//http://x"
    // merely contains an address. Anything before it (a control character,
    // a blank) is refused rather than guessed at.
    static const QRegularExpression page(
        u"^(https?|ftp)://"_s, QRegularExpression::CaseInsensitiveOption);
    return page.match(url).hasMatch();
}

int WriteFavoritesFolder(const TFavNode &top, const QString &favoritesFolder,
    const QString &ungroupedName, const TAdvance &advance, QStringList *notWritten)
{
    int written = 0;
    ForEachBelow(top, [&](const TFavNode &node) {
        // advance runs for every visited node, chosen or not, so the gauge counts the whole tree.
        if (advance)
            advance();
        if (!node.Chosen())
            return;
        bool inUngrouped = false;
        const QStringList chain = FolderChain(node, ungroupedName, inUngrouped);
        if (node.NodeKind == TFavNodeKind::Folder) {
            // The ungrouped group and any folder inside it get no directory; their links go
            // straight into the favorites folder.
            if (node.Record.Title != ungroupedName && !inUngrouped)
                QDir().mkpath(SafePath(favoritesFolder, chain + QStringList { node.Record.Title }));
            return;
        }
        const QString url = ServiceText(node.Record.Url);
        // Non-page addresses are skipped without being counted or listed in notWritten.
        if (!IsPageAddress(url))
            return;
        const QString folder = inUngrouped ? favoritesFolder : SafePath(favoritesFolder, chain);
        QDir().mkpath(folder);
        // Two links with the same title in one folder map to one file: the second replaces the URL
        // of the first, and both are counted.
        const QString file = folder + u'/' + SafeFileName(node.Record.Title) + u".url"_s;
        if (WriteShortcutFile(file, url))
            ++written;
        else if (notWritten)
            *notWritten << node.Record.Title;
    });
    return written;
}

} // namespace pintaro
