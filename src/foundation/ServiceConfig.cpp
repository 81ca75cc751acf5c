/*
 * Builds the process's service configuration from pintaro.conf files and hands it out. A small INI
 * reader collects the [Service] section. FromFile lays those values over a base configuration,
 * checking the scrambling key, the update key and the ports. Locate either reads the file named by
 * PINTARO_CONFIG or layers every existing file of SearchPaths. Service creates the configuration
 * on first use, and SetService replaces it while keeping every earlier one alive, so references
 * already handed out never dangle.
 */
#include "foundation/ServiceConfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QString ConfigFileName = u"pintaro.conf"_s;

    // The [Service] section as key/value pairs. INI lines: "[Section]",
    // "key=value", and comments starting with ";" or "#".
    std::map<QString, QString> ReadServiceSection(const QString &path, bool *readable)
    {
        std::map<QString, QString> values;
        QFile file(path);
        *readable = file.open(QIODevice::ReadOnly | QIODevice::Text);
        if (!*readable)
            return values;
        const QString content = QString::fromUtf8(file.readAll());
        bool inService = false;
        // Splitting on '\n' and then trimming each line also drops a trailing '\r', so CRLF files
        // read the same.
        for (const QString &rawLine : content.split(u'\n')) {
            const QString line = rawLine.trimmed();
            if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
                continue;
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                // The section name is trimmed and compared without case, so "[ service ]" also
                // opens the section. Any other header closes it, and lines before the first header
                // are ignored.
                inService = line.mid(1, line.size() - 2)
                                .trimmed()
                                .compare(u"Service", Qt::CaseInsensitive)
                    == 0;
                continue;
            }
            const qsizetype eq = line.indexOf(u'=');
            // A line without '=' or starting with it has no key and is skipped; a repeated key
            // keeps its last value.
            if (!inService || eq <= 0)
                continue;
            values[line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
        }
        return values;
    }

    bool ReadPort(const QString &path, const QString &key, const QString &text, int *port)
    {
        bool ok = false;
        const int value = text.toInt(&ok);
        // A rejected port leaves the field as it was, so the base or built-in port stays.
        if (!ok || value < 1 || value > 65535) {
            qWarning().noquote() << "pintaro.conf:" << path << "ignores" << key << "=" << text
                                 << "(not a port number)";
            return false;
        }
        *port = value;
        return true;
    }

    QString ProgramFolder()
    {
        if (QCoreApplication::instance())
            return QCoreApplication::applicationDirPath();
        // Without a QCoreApplication, the folder of the running executable comes from the Linux
        // /proc link.
        return QFileInfo(u"/proc/self/exe"_s).canonicalPath();
    }

    QMutex &ServiceMutex()
    {
        static QMutex mutex;
        return mutex;
    }

    // Kept alive for the whole process: references handed out by Service() stay
    // valid when SetService installs a new configuration.
    std::vector<std::unique_ptr<ServiceConfig>> &AllConfigs()
    {
        // Entries are never removed, and each unique_ptr keeps its object at a fixed address even
        // when the vector reallocates.
        static std::vector<std::unique_ptr<ServiceConfig>> configs;
        return configs;
    }

    std::atomic<const ServiceConfig *> &CurrentConfig()
    {
        static std::atomic<const ServiceConfig *> current { nullptr };
        return current;
    }

} // namespace

bool ServiceConfig::IsValidScrambleKey(const QString &key)
{
    // The key must be exactly 11 characters, each from a to z; upper case, digits or a 12-letter
    // key all fail.
    return key.size() == 11
        && std::all_of(key.begin(), key.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

QByteArray ServiceConfig::DecodeUpdatePublicKey(const QString &text)
{
    const QByteArray encoded = text.trimmed().toLatin1();
    // 32 bytes encode as 44 characters ending in one '=', so re-encoding the decoded bytes must
    // give back exactly this trimmed text.
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Only the one canonical spelling of 32 bytes: no stray characters, no
    // missing padding.
    if (!decoded || decoded.decoded.size() != 32 || decoded.decoded.toBase64() != encoded)
        return {};
    return decoded.decoded;
}

ServiceConfig ServiceConfig::FromFile(const QString &path)
{
    return FromFile(path, ServiceConfig());
}

ServiceConfig ServiceConfig::FromFile(const QString &path, const ServiceConfig &base)
{
    // The copy starts from base, so keys the file lacks keep whatever earlier files or the
    // built-ins gave.
    ServiceConfig config = base;
    bool readable = false;
    const auto values = ReadServiceSection(path, &readable);
    if (!readable) {
        qWarning().noquote() << "pintaro.conf: cannot read" << path << "- keeping the defaults";
        return config;
    }
    // Plain text keys are copied as they stand, empty values included, through pointers to
    // members. Names are matched with case, and unknown keys are ignored silently.
    const std::map<QString, QString ServiceConfig::*> texts = {
        { u"ServerDomain"_s, &ServiceConfig::ServerDomain },
        { u"BriefService"_s, &ServiceConfig::BriefService },
        { u"UrlService"_s, &ServiceConfig::UrlService },
        { u"NewsService"_s, &ServiceConfig::NewsService },
        { u"NoteService"_s, &ServiceConfig::NoteService },
        { u"EventService"_s, &ServiceConfig::EventService },
        { u"SmsService"_s, &ServiceConfig::SmsService },
        { u"SysService"_s, &ServiceConfig::SysService },
        { u"NewsCommentGateway"_s, &ServiceConfig::NewsCommentGateway },
        { u"HttpBindUrl"_s, &ServiceConfig::HttpBindUrl },
        { u"WebSiteUrl"_s, &ServiceConfig::WebSiteUrl },
        { u"ImageUploadUrl"_s, &ServiceConfig::ImageUploadUrl },
        { u"ForumLoginUrl"_s, &ServiceConfig::ForumLoginUrl },
        { u"SmsShortNumber"_s, &ServiceConfig::SmsShortNumber },
        { u"SmsMoodNumber"_s, &ServiceConfig::SmsMoodNumber },
        { u"SmsNoteNumber"_s, &ServiceConfig::SmsNoteNumber },
    };
    for (const auto &[key, value] : values) {
        if (auto field = texts.find(key); field != texts.end()) {
            config.*(field->second) = value;
        } else if (key == u"ScrambleKey") {
            // An invalid key keeps the earlier one, which may still be empty.
            if (IsValidScrambleKey(value))
                config.ScrambleKey = value;
            else
                qWarning().noquote() << "pintaro.conf:" << path
                                     << "ignores ScrambleKey: it must be 11 lower-case letters";
        } else if (key == u"UpdatePublicKey") {
            // An empty value keeps whatever key the base already had rather than clearing it.
            if (value.isEmpty())
                continue; // left unset on purpose: updates are refused
            const QByteArray publicKey = DecodeUpdatePublicKey(value);
            if (!publicKey.isEmpty())
                config.UpdatePublicKey = publicKey;
            else
                qWarning().noquote() << "pintaro.conf:" << path
                                     << "ignores UpdatePublicKey: it must be the base64 text of "
                                        "32 bytes";
        } else if (key == u"SocketPort") {
            ReadPort(path, key, value, &config.SocketPort);
        } else if (key == u"HttpBindPort") {
            ReadPort(path, key, value, &config.HttpBindPort);
        }
    }
    return config;
}

QStringList ServiceConfig::SearchPaths()
{
    QStringList paths;
#ifdef PINTARO_SHARE_FROM_BIN
    // The default an installation ships (/usr/share/pintaro/pintaro.conf).
    paths.append(QDir::cleanPath(
        QDir(ProgramFolder()).filePath(u"" PINTARO_SHARE_FROM_BIN "/"_s + ConfigFileName)));
#endif
    // A program run from a build tree or an unpacked folder of its own.
    paths.append(QDir(ProgramFolder()).filePath(ConfigFileName));
    // The user's folder comes first in the list, the system's (/etc/xdg)
    // after it, the most important system folder first: read in reverse.
    const QStringList folders
        = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // Reversed, the list ends with the user's folder, so its file is read last and wins.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        if (!folder->isEmpty())
            paths.append(QDir(*folder).filePath(u"Pintaro/"_s + ConfigFileName));
    }
    // removeDuplicates keeps the first occurrence, so a path listed twice is read once, at its
    // weaker place.
    paths.removeDuplicates();
    return paths;
}

ServiceConfig ServiceConfig::Locate()
{
    const QString named = qEnvironmentVariable("PINTARO_CONFIG");
    // A named file is read over the built-in values alone, without the search paths and without
    // the ScrambleKey warning.
    if (!named.isEmpty())
        return FromFile(named);

    ServiceConfig config;
    const QStringList paths = SearchPaths();
    for (const QString &path : paths) {
        // Each existing file is read over the result so far, so a key set both beside the program
        // and in the user's folder takes the user's value.
        if (QFileInfo::exists(path))
            config = FromFile(path, config);
    }
    if (config.ScrambleKey.isEmpty())
        qWarning().noquote() << "pintaro.conf: no ScrambleKey found in any of"
                             << paths.join(u", "_s) << "- signing in will fail";
    return config;
}

const ServiceConfig &Service()
{
    // Once a configuration is published, this acquire load sees its completed contents without
    // taking the mutex.
    if (const ServiceConfig *current = CurrentConfig().load(std::memory_order_acquire))
        return *current;
    QMutexLocker lock(&ServiceMutex());
    // The pointer is checked again under the lock, so two threads arriving together run Locate
    // only once.
    if (const ServiceConfig *current = CurrentConfig().load(std::memory_order_acquire))
        return *current;
    AllConfigs().push_back(std::make_unique<ServiceConfig>(ServiceConfig::Locate()));
    CurrentConfig().store(AllConfigs().back().get(), std::memory_order_release);
    // The reference points into the owned object, which outlives any later SetService.
    return *AllConfigs().back();
}

void SetService(const ServiceConfig &config)
{
    QMutexLocker lock(&ServiceMutex());
    // Older configurations stay in the list, so references taken before this call remain valid but
    // keep showing the old values.
    AllConfigs().push_back(std::make_unique<ServiceConfig>(config));
    // The release store pairs with the acquire loads in Service, so the copied values are visible
    // before the pointer is.
    CurrentConfig().store(AllConfigs().back().get(), std::memory_order_release);
}

} // namespace pintaro
