#include "favorites/ExportWriters.h"
#include "favorites/StoreText.h"
#include "foundation/StanzaText.h"
#include "platform/ProcessNames.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QString CrLf = u"\r\n"_s;

    const QString BookmarkFileHeader
        = u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
          "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
          "<TITLE>Bookmarks</TITLE>\r\n"
          "<H1>Bookmarks</H1>\r\n"
          "\r\n"
          "<DL><p>\r\n"_s;

    // Empty for an address a browser would not open as a page.
    QString LinkLine(const TFavNode &node)
    {
        if (!IsPageAddress(ServiceText(node.Record.Url)))
            return {};
        return u"<DT><A HREF=\""_s + HtmlEscape(ServiceText(node.Record.Url))
            + u"\" LAST_CHARSET=\"Utf-8\">"_s + HtmlEscape(node.Record.Title) + u"</A>"_s;
    }

    bool IsUngroupedNode(const TFavNode &node, const QString &ungroupedName)
    {
        return node.NodeKind == TFavNodeKind::Folder
            && (node.Record.Title == ungroupedName || node.Record.Id == u"-1"_s);
    }

    // The body of the whole tree as HTML lines. Every line ends with CR LF,
    // so an empty folder cannot swallow the next entry.
    QString TreeBody(const TFavNode &top, const QString &ungroupedName, const TAdvance &advance)
    {
        QString body;
        WalkExport(top, ungroupedName, advance,
            { [&body](const TFavNode &node) {
                 if (const QString line = LinkLine(node); !line.isEmpty())
                     body += line + CrLf;
             },
                [&body](const TFavNode &node) {
                    body += u"<DT><H3>"_s + HtmlEscape(node.Record.Title) + u"</H3>"_s + CrLf
                        + u"<DL><p>"_s + CrLf;
                },
                [&body] { body += u"</DL><p>"_s + CrLf; } });
        return body;
    }

    // Writes bytes beside file and renames them over it; the previous file
    // stays as file + ".bak".
    bool ReplaceWithBackup(const QString &file, const QByteArray &bytes)
    {
        QSaveFile out(file);
        // flush() before commit(): commit() renames even when its own final
        // write fails (a full disk), which would leave a truncated file.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            return false;
        if (QFile::exists(file)) {
            const QString backup = file + u".bak"_s;
            QFile::remove(backup);
            if (!QFile::copy(file, backup)) {
                out.cancelWriting();
                return false;
            }
        }
        return out.commit();
    }

} // namespace

void WalkExport(const TFavNode &top, const QString &ungroupedName, const TAdvance &advance,
    const TExportVisitor &visit)
{
    struct TLevel
    {
        const TFavNode *Node;
        int Next;
    };
    // The items of the ungrouped group, which leads the tree, stand
    // directly in the export; other top-level groups are folders.
    std::vector<TLevel> stack { { &top, 0 } };
    while (!stack.empty()) {
        TLevel &level = stack.back();
        if (level.Next >= level.Node->Count()) {
            const bool ungrouped = stack.size() == 2 && level.Node == top.Child(0)
                && IsUngroupedNode(*level.Node, ungroupedName);
            if (stack.size() > 1 && !ungrouped)
                visit.CloseFolder();
            stack.pop_back();
            continue;
        }
        const int index = level.Next++;
        const TFavNode &node = *level.Node->Child(index);
        if (advance)
            advance();
        if (!node.Chosen())
            continue;
        if (node.NodeKind != TFavNodeKind::Folder) {
            // Only what a browser opens as a page reaches its bookmarks.
            if (IsPageAddress(ServiceText(node.Record.Url)))
                visit.Link(node);
        } else {
            if (stack.size() > 1 || index != 0 || !IsUngroupedNode(node, ungroupedName))
                visit.OpenFolder(node);
            stack.push_back({ &node, 0 });
        }
    }
}

QString FirefoxFragment(const TFavNode &top, const QString &ungroupedName, const QDateTime &now,
    const TAdvance &advance)
{
    return u"<DT><H3>"_s + now.toString(u"yyyy-MM-dd HH:mm:ss"_s) + u"</H3>"_s + CrLf + u"<DL><p>"_s
        + CrLf + TreeBody(top, ungroupedName, advance) + u"</DL><p>"_s + CrLf;
}

bool IsFirefoxRunning()
{
    static const QStringList names
        = { u"firefox"_s, u"firefox-esr"_s, u"firefox-bin"_s, u"firefox.exe"_s };
    const QStringList running = RunningProcessNames();
    for (const QString &name : running) {
        if (names.contains(name.trimmed(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

TFirefoxExport WriteFirefoxBookmarkFile(const TFavNode &top, const QString &file,
    const QString &ungroupedName, const QDateTime &now, bool checkRunning, const TAdvance &advance)
{
    if (file.isEmpty())
        return TFirefoxExport::NoProfile;
    if (checkRunning && IsFirefoxRunning())
        return TFirefoxExport::FirefoxRunning;

    // The existing bytes are kept as they are, only the line ends become CR LF.
    QByteArray content = ReadWholeFile(file);
    content.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    const QByteArray trimmed = content.trimmed();
    if (trimmed.isEmpty()) {
        content = BookmarkFileHeader.toUtf8();
        content.chop(2);
    } else if (trimmed.toLower().endsWith("</dl><p>")) {
        content.truncate(content.lastIndexOf(trimmed.right(8)));
        while (content.endsWith("\r\n"))
            content.chop(2);
    }
    const QByteArray bytes = content + "\r\n"
        + FirefoxFragment(top, ungroupedName, now, advance).toUtf8() + "</DL><p>\r\n";
    return ReplaceWithBackup(file, bytes) ? TFirefoxExport::Written : TFirefoxExport::Failed;
}

bool WriteHtmlBookmarkFile(
    const TFavNode &top, const QString &file, const QString &ungroupedName, const TAdvance &advance)
{
    if (file.isEmpty())
        return false;
    const QString text
        = BookmarkFileHeader + TreeBody(top, ungroupedName, advance) + u"</DL><p>"_s + CrLf;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    return out.write(bytes) == bytes.size() && out.flush() && out.commit();
}

} // namespace pintaro
