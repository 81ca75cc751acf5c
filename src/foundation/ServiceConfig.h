#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pintaro {

// Where the client finds the service: addresses to which requests are sent,
// the HTTP endpoints, the password scrambling key shared with the server and
// the two ports. Read from the [Service] section of pintaro.conf.
// The built-in values are those of the shipped file, except the ports, which
// default to the service's standard ones, and the scrambling key and the SMS
// short numbers, which only a configuration file provides (the build puts the shipped file beside
// every program it makes).
struct ServiceConfig
{
    QString ServerDomain = QStringLiteral("localhost");
    QString BriefService = QStringLiteral("brief.localhost");
    QString UrlService = QStringLiteral("www.localhost");
    QString NewsService = QStringLiteral("news.localhost");
    QString NoteService = QStringLiteral("note.localhost");
    QString EventService = QStringLiteral("event.localhost");
    QString SmsService = QStringLiteral("sms.localhost");
    QString SysService = QStringLiteral("sys.localhost");
    QString NewsCommentGateway = QStringLiteral("newscomment.localhost");
    QString HttpBindUrl = QStringLiteral("http://127.0.0.1:5280/JHB/");
    QString WebSiteUrl = QStringLiteral("http://127.0.0.1:5280/");
    QString ImageUploadUrl = QStringLiteral("http://127.0.0.1:5280/tmpImg/uploadTmpImage.php");
    QString ForumLoginUrl
        = QStringLiteral("http://127.0.0.1:5280/forum/preauth.php?username=%s&password=%s");
    QString ScrambleKey; // shared with the server; empty until a file sets it
    // The deployment's SMS short numbers: reminders, mood diary, notes.
    QString SmsShortNumber;
    QString SmsMoodNumber;
    QString SmsNoteNumber;
    // The Ed25519 public key (32 bytes) that every update file must be
    // signed with; written in the file as base64. Empty until a file sets
    // it, and then every update is refused.
    QByteArray UpdatePublicKey;
    int SocketPort = 5222;
    int HttpBindPort = 80;

    // The built-in values overlaid with the file's. A missing or unreadable
    // file leaves the built-in values; a bad key or port is ignored with a
    // warning.
    static ServiceConfig FromFile(const QString &path);
    // Values read over the given ones (for layering several files).
    static ServiceConfig FromFile(const QString &path, const ServiceConfig &base);
    // The file named by PINTARO_CONFIG when set; otherwise every file of
    // SearchPaths() that exists, each read over the ones before it.
    static ServiceConfig Locate();
    // Where pintaro.conf is looked for, the weakest first: the default an
    // installation ships under share/, the file beside the program, then
    // Pintaro/pintaro.conf in each XDG configuration folder
    // ($XDG_CONFIG_DIRS, /etc/xdg by default, then $XDG_CONFIG_HOME).
    static QStringList SearchPaths();

    // A valid scrambling key is 11 lower-case ASCII letters.
    static bool IsValidScrambleKey(const QString &key);
    // The 32 key bytes of standard, padded base64 text; empty when the text
    // is anything else.
    static QByteArray DecodeUpdatePublicKey(const QString &text);
};

// The configuration of this process: Locate()'s result until SetService
// replaces it. Set it up before other threads start; reading is then safe
// from any thread.
const ServiceConfig &Service();
void SetService(const ServiceConfig &config);

} // namespace pintaro
