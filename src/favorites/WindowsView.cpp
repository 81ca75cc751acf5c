/*
 * Answers the registry and path questions of the bookmark readers in two ways. The emulation view
 * forwards reads to the platform registry calls, and turns Windows paths into local ones only by
 * changing separators and matching names caselessly. The Wine view parses user.reg and system.reg
 * once, in its constructor, into hashes keyed by normalized key path. It maps drive letters
 * through dosdevices and supplies shell folders the registry lacks. Both compare keys through
 * KeyOf and find files through ResolveCaseless.
 */
#include "favorites/WindowsView.h"

#include "favorites/StoreText.h"
#include "platform/Registry.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QString kShellFolders
        = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"_s;

    // Normalizes a key path for comparison: either separator is accepted, repeated or trailing
    // separators are dropped, and the result is lower case, so "Software/Foo//Bar/" and
    // "software\foo\bar" compare equal.
    QString KeyOf(const QString &key)
    {
        QString normal = QString(key).replace(u'/', u'\\');
        const QStringList parts = normal.split(u'\\', Qt::SkipEmptyParts);
        return parts.join(u'\\').toLower();
    }

    // Turns every backslash into a slash and collapses runs of slashes, so C:\a\\b becomes C:/a/b.
    QString Slashed(const QString &path)
    {
        QString result = QString(path).replace(u'\\', u'/');
        while (result.contains(u"//"_s))
            result.replace(u"//"_s, u"/"_s);
        return result;
    }

    class TEmulationView : public TWindowsView
    {
    public:
        std::optional<QString> ReadText(
            int root, const QString &key, const QString &name) const override
        {
            return RegReadText(root, key, name);
        }
        QStringList SubkeyNames(int root, const QString &key) const override
        {
            return RegSubkeyNames(root, key);
        }
        QString WindowsFolder() const override
        {
            const QString folder = Value(RegLocalMachine,
                u"Software\\Microsoft\\Windows NT\\CurrentVersion"_s, u"SystemRoot"_s);
            return folder.isEmpty() ? QString() : LocalPath(folder);
        }
        QString LocalPath(const QString &windowsPath) const override
        {
            return ResolveCaseless(Slashed(windowsPath));
        }
        QString RootSuffix() const override { return QString(); }
    };

} // namespace

QString TWindowsView::ShellFolder(const QString &name) const
{
    const QString folder = Value(RegCurrentUser, kShellFolders, name);
    return folder.isEmpty() ? QString() : LocalPath(folder);
}

QString TWindowsView::Join(const QString &base, const QString &relative) const
{
    // With no base the relative part stands alone. Otherwise the two are joined with a slash, and
    // any doubled separator is collapsed by Slashed.
    if (base.isEmpty())
        return ResolveCaseless(Slashed(relative));
    return ResolveCaseless(Slashed(base + u'/' + relative));
}

std::unique_ptr<TWindowsView> RegistryEmulationView()
{
    return std::make_unique<TEmulationView>();
}

QString ResolveCaseless(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(u'/');
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString resolved = absolute ? u"/"_s : QString();
    bool missing = false;
    for (const QString &part : parts) {
        const QString exact = resolved.isEmpty() || resolved.endsWith(u'/')
            ? resolved + part
            : resolved + u'/' + part;
        // Once one component could not be found, the remaining ones are appended as written, since
        // there is no folder left to list.
        if (missing || QFileInfo::exists(exact)) {
            resolved = exact;
            continue;
        }
        // A relative path is matched against the current directory, and the first entry equal to
        // the component when case is ignored is taken.
        const QDir folder(resolved.isEmpty() ? u"."_s : resolved);
        const QStringList entries = folder.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString match;
        for (const QString &entry : entries) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                match = entry;
                break;
            }
        }
        if (match.isEmpty()) {
            missing = true;
            resolved = exact;
        } else {
            resolved = resolved.isEmpty() || resolved.endsWith(u'/') ? resolved + match
                                                                     : resolved + u'/' + match;
        }
    }
    return resolved;
}

QString DefaultWinePrefix()
{
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (!prefix.isEmpty())
        return prefix;
    return QDir::homePath() + u"/.wine"_s;
}

// ---------------------------------------------------------------------------
// Wine prefix

QString UnescapeWineRegText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end is kept as a plain character.
        if (c != u'\\' || i + 1 >= text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text.at(++i);
        if (next == u'n') {
            out.append(u'\n');
        } else if (next == u'r') {
            out.append(u'\r');
        } else if (next == u't') {
            out.append(u'\t');
        } else if (next == u'0') {
            out.append(QChar(0));
        } else if (next == u'x') {
            int value = 0;
            for (int digits = 0; digits < 4 && i + 1 < text.size(); ++digits) {
                const int digit = QStringView(text.mid(i + 1, 1)).toString().toInt(nullptr, 16);
                const QChar h = text.at(i + 1).toLower();
                if (!h.isDigit() && !(h >= u'a' && h <= u'f'))
                    break;
                value = value * 16 + digit;
                ++i;
            }
            out.append(QChar(char16_t(value)));
        } else {
            out.append(next);
        }
    }
    return out;
}

namespace {

    // The end of a quoted text that starts after the quote at from; -1 when
    // the line ends first.
    qsizetype QuotedEnd(QStringView line, qsizetype from)
    {
        // The character after a backslash is skipped, so an escaped quote does not end the text.
        for (qsizetype i = from; i < line.size(); ++i) {
            if (line.at(i) == u'\\')
                ++i;
            else if (line.at(i) == u'"')
                return i;
        }
        return -1;
    }

} // namespace

TWinePrefixView::Hive TWinePrefixView::LoadHive(const QString &file)
{
    Hive hive;
    const QString text = QString::fromUtf8(ReadWholeFile(file));
    Values *current = nullptr;
    const QStringList lines = text.split(u'\n');
    for (const QString &rawLine : lines) {
        const QStringView line = QStringView(rawLine).trimmed();
        // A key line is [path] followed by other text, and the path runs to the last ]. A bracket
        // line without one ends the current key, so its values are ignored until the next valid
        // key line.
        if (line.startsWith(u'[')) {
            const qsizetype end = line.lastIndexOf(u']');
            if (end <= 0) {
                current = nullptr;
                continue;
            }
            // The written path is unescaped, turning its doubled backslashes into single ones.
            // Repeated sections of the same key fill one entry, found through KeyOf.
            const QString path = UnescapeWineRegText(line.mid(1, end - 1));
            TKey &key = hive[KeyOf(path)];
            key.Path = path;
            current = &key.Entries;
            continue;
        }
        // Only lines that start with a quoted value name count; other lines, such as those
        // starting with @, are skipped.
        if (!current || !line.startsWith(u'"'))
            continue;
        const qsizetype nameEnd = QuotedEnd(line, 1);
        // The name needs an = straight after its closing quote and at least one more character
        // after that.
        if (nameEnd < 0 || nameEnd + 2 >= line.size() || line.at(nameEnd + 1) != u'=')
            continue;
        QStringView value = line.mid(nameEnd + 2);
        // A str(2): type prefix is dropped, so these values read like plain strings.
        if (value.startsWith(u"str(2):"))
            value = value.mid(7);
        if (!value.startsWith(u'"'))
            continue; // numbers and binary values are of no use here
        const qsizetype valueEnd = QuotedEnd(value, 1);
        if (valueEnd < 0)
            continue;
        current->insert(UnescapeWineRegText(line.mid(1, nameEnd - 1)).toLower(),
            UnescapeWineRegText(value.mid(1, valueEnd - 1)));
    }
    return hive;
}

// With no user name given, $USER names the user for the fallback shell folders. The hives stay
// empty unless the prefix holds a drive_c folder.
TWinePrefixView::TWinePrefixView(const QString &prefix, const QString &userName)
    : m_prefix(prefix)
    , m_userName(userName.isEmpty() ? qEnvironmentVariable("USER") : userName)
{
    if (!Exists())
        return;
    m_user = LoadHive(prefix + u"/user.reg"_s);
    m_machine = LoadHive(prefix + u"/system.reg"_s);
}

bool TWinePrefixView::Exists() const
{
    return !m_prefix.isEmpty() && QFileInfo(m_prefix + u"/drive_c"_s).isDir();
}

const TWinePrefixView::Hive *TWinePrefixView::HiveOf(int root) const
{
    if (root == RegCurrentUser)
        return &m_user;
    if (root == RegLocalMachine)
        return &m_machine;
    return nullptr;
}

std::optional<QString> TWinePrefixView::ReadText(
    int root, const QString &key, const QString &name) const
{
    const Hive *hive = HiveOf(root);
    if (!hive)
        return std::nullopt;
    const auto values = hive->constFind(KeyOf(key));
    if (values != hive->constEnd()) {
        const auto value = values->Entries.constFind(name.toLower());
        if (value != values->Entries.constEnd())
            return *value;
    }
    // Only the current user's Shell Folders key gets the fallback, and only when the name is
    // missing from user.reg.
    if (root == RegCurrentUser && KeyOf(key) == KeyOf(kShellFolders)) {
        const QString fallback = FallbackShellFolder(name);
        if (!fallback.isEmpty())
            return fallback;
    }
    return std::nullopt;
}

QString TWinePrefixView::FallbackShellFolder(const QString &name) const
{
    // As Windows paths, so they go through LocalPath like the real values.
    const QString user = u"C:\\users\\"_s + m_userName;
    QStringList candidates;
    if (name.compare(u"AppData"_s, Qt::CaseInsensitive) == 0)
        candidates = { user + u"\\AppData\\Roaming"_s, user + u"\\Application Data"_s };
    else if (name.compare(u"Favorites"_s, Qt::CaseInsensitive) == 0)
        candidates = { user + u"\\Favorites"_s };
    // Candidates are Windows paths and are returned as such; the first whose local path is an
    // existing directory wins. Names other than AppData and Favorites have no candidates and give
    // an empty result.
    for (const QString &candidate : candidates) {
        if (QFileInfo(LocalPath(candidate)).isDir())
            return candidate;
    }
    return QString();
}

QStringList TWinePrefixView::SubkeyNames(int root, const QString &key) const
{
    const Hive *hive = HiveOf(root);
    if (!hive)
        return {};
    const QString prefix = KeyOf(key) + u'\\';
    const qsizetype depth = prefix.count(u'\\');
    QStringList names;
    for (auto it = hive->constBegin(); it != hive->constEnd(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        const QStringList parts = QString(it->Path).split(u'\\', Qt::SkipEmptyParts);
        const QString name = parts.value(depth);
        // Deeper keys repeat the same child name; it is kept once, in the letter case of the first
        // key met.
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString TWinePrefixView::WindowsFolder() const
{
    return Exists() ? LocalPath(u"C:\\windows"_s) : QString();
}

QString TWinePrefixView::LocalPath(const QString &windowsPath) const
{
    QString path = Slashed(windowsPath);
    // A drive letter is mapped through its dosdevices link, with C: falling back to drive_c when
    // that link is missing, and any other unmapped letter gives an empty path. Paths without a
    // letter are only resolved.
    if (path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter()) {
        const QString letter = path.left(1).toLower();
        QString drive = QFileInfo(m_prefix + u"/dosdevices/"_s + letter + u':').canonicalFilePath();
        if (drive.isEmpty() && letter == u"c"_s)
            drive = m_prefix + u"/drive_c"_s;
        if (drive.isEmpty())
            return QString();
        path = drive + u'/' + path.mid(2);
    }
    return ResolveCaseless(Slashed(path));
}

} // namespace pintaro
