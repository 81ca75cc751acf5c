/*
 * Turns the command line into a ServerConfig and holds the name rules for accounts.
 * parseCommandLine registers the Options on a QCommandLineParser and answers --help and --version
 * at once. It then runs four readers in turn (addresses, accounts, keys, limits); each fills its
 * part of the one shared config and returns a reason at the first bad option. The readers must
 * keep their order, because readKeys derives the default update key path from the data folder that
 * readAddresses sets. The scramble key comes from the command line or from the client's
 * configuration file, and its form is checked either way.
 */
#include "core/Config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // True only for exactly 11 characters a-z. Upper case, digits or a twelfth letter fail, so
    // "abcdefghijk" passes and "abcdefghijkl" does not.
    bool isScrambleKey(const QString &key)
    {
        static const QRegularExpression form(u"^[a-z]{11}$"_s);
        return form.match(key).hasMatch();
    }

    // The key lives in the client's configuration, never in code: both sides
    // read the same file.
    QString scrambleKeyFromFile(const QString &path)
    {
        // A missing file gives an empty key, which readKeys turns into its "no scramble key"
        // refusal naming the path it looked at.
        if (!QFileInfo::exists(path))
            return {};
        QSettings file(path, QSettings::IniFormat);
        // Reads the ScrambleKey entry of the Service section as an INI file, and an absent entry
        // also gives an empty string. Surrounding spaces are cut, so a hand-edited line with a
        // stray blank still passes isScrambleKey.
        return file.value(u"Service/ScrambleKey"_s).toString().trimmed();
    }

    // Given back as the message for --help and after every refusal. The defaults it names mirror
    // the ServerConfig initialisers and the readers here, so a changed default has to change in
    // both places.
    const char *HelpText = R"(pintaro-devserver: the reference service for the Pintaro client.

Serves the XML stream on a TCP port, the same stanzas over HTTP binding
("/JHB/"), the update download and a small admin interface on the HTTP port.
Accounts and lists live in SQLite under --data and survive restarts.

Options (repeatable where noted):
  --data DIR             data folder (created when missing; default ./devserver-data)
  --domain D             service domain, the part after "@" (default localhost)
  --bind ADDR            address to listen on (default 127.0.0.1)
  --port N               stream port (default 5222; 0 = any free port)
  --http-port N          HTTP port (default 80; 0 = any free port)
  --user NAME:PASSWORD   create the account, or set its password (repeatable).
                         Names are lower-cased; they are 1-64 letters a-z,
                         digits, ".", "_" and "-", starting with a letter or
                         digit. An account that already exists keeps its
                         password unless it is given here again.
  --friend A:B           make A and B friends of each other (repeatable;
                         repeating an existing friendship changes nothing)
  --latest-version V     version offered to the client's update check (default v1.1.2.6)
  --update-file PATH     file served at <http>/update/<file name>, with its SHA-256
                         (hex) at the same address + ".sha256" and its Ed25519
                         signature (base64) at the same address + ".sig"
  --update-key FILE      the key that signs the update file: base64 of a libsodium
                         Ed25519 secret key (default <data>/update-key; made,
                         readable by its owner only, when missing). Every start
                         writes the public key (base64) to FILE.pub, for the
                         client's UpdatePublicKey.
  --scramble-key K       the 11-letter key shared with the client for the login
                         scramble (default: ScrambleKey of --config)
  --config FILE          the client's service configuration to take the scramble
                         key from (default: pintaro.conf beside this program, else
                         ../share/pintaro/pintaro.conf from its folder)
  --hash-cost C          password hash cost for passwords set from now on:
                         "moderate" (default; Argon2id, 4 passes over 9 MiB),
                         "interactive" (64 MiB, several times slower) or "min"
                         (the lowest cost, for test runs)
  --auth-threads N       threads that check passwords (default 2)
  --http-timeout S       an HTTP-binding session without a request for S seconds
                         ends (default 60)
  --idle-timeout S       a stream connection that sends nothing for S seconds
                         ends (default 90; the client sends a keep-alive after
                         59.6 s of silence); messages for it are kept instead
  --public-url URL       base of the addresses handed out (default http://<bind>:<http-port>/)
  --max-picture-bytes N  largest picture upload taken (default 10485760, 10 MiB)
  --no-admin             disable the admin interface
  -h, --help             this text
  -v, --version          the service's version

Once both ports listen, one line "listening socket=<port> http=<port>" goes to
standard output. Logs go to stderr: one line per stream connection, per
HTTP-binding session, per other HTTP request and per error.

Sign-in: only the "jabber:iq:auth" stanza is served before a session signed in;
any other iq gets an error "not-authorized", messages and presences are dropped.
An unknown account costs the same password check as a known one. Each peer
address may fail a few sign-ins freely and then one more every few seconds;
beyond that its sign-ins are refused with an error "resource-constraint"
that says how long to wait. Password checks of one address run a few at a
time, so one peer cannot hold up another's sign-in. An address may hold at
most 20 HTTP-binding sessions at once; more are refused with HTTP 429.
Stanzas of a connection are handled strictly in order. An iq of a namespace
the service does not know gets an error "feature-not-implemented"; malformed
XML, an element other than iq, message or presence, or a stanza over 1 MiB
ends that connection with a stream error.

Presence: a signed-in user is online for his friends. The presence the client
sends after signing in is accepted and otherwise ignored; the service itself
announces sign-ins and sign-outs. Messages are routed only between friends;
messages to a user who is not signed in are kept and delivered after his next
sign-in, once his session sent its first presence or asked for its module list.
Every message is kept until a connection took it: on the stream port, until
the client's system acknowledged the bytes; over HTTP binding, until the
client sent its next request. A connection that ends first leaves it kept.

HTTP binding: an unknown sid gets 404, a request id outside the session's
window gets 400; both answer with a terminating body. A repeated request id
gets the previous answer again.

Admin interface (HTTP, loopback peers only, refused when the request carries
an Origin header as browsers send it; parameters in the query string or an
application/x-www-form-urlencoded POST body; answers "ok ..." or 4xx, and 500
when the change could not be stored). Every request carries the header
"X-Admin-Token: <token>", the one line of the file <data>/admin-token that
the first start makes, readable by its owner only:
  POST /admin/user?name=N&password=P            create an account or set its password
  POST /admin/friend?a=A&b=B[&group=G]          make friends (roster push to both);
                                                G files B in A's roster group G
  POST /admin/unfriend?a=A&b=B                  end a friendship (roster push to both)
  POST /admin/group?user=U&kind=1|2&name=N[&parent=P]   add a brief/www group; "ok <id>"
  POST /admin/group?kind=6&name=N&enName=E      add a news group; "ok <id>"
  POST /admin/rename-group?user=U&kind=K&id=I&name=N    rename a group
  POST /admin/delete-group?user=U&kind=K&id=I   delete a group
  POST /admin/profile?user=U&nickName=N&name=F  change a user's names (pushed to friends)
  POST /admin/item?user=U&kind=1|2&name=N&url=A[&group=G][&private=0|1][&desc=D]
                                                add a bookmark (1) or site (2); "ok <id>"
  POST /admin/news?user=U&name=N&url=A[&group=G]  recommend an address; "ok <id>"
  POST /admin/subscribe?user=U&url=A[&name=N]   U hears of new comments on A
  POST /admin/comment?user=U&url=A&content=C    comment on a recommended address (pushed)
  POST /admin/message?from=U&to=V&content=C     leave V a message (pushed)
  POST /admin/note?user=U&content=C             add a note
  POST /admin/event?user=U&content=C[&alarm=S][&alarmType=T][&expire=S]
                                                add a reminder (alarm in seconds since 1970)
  POST /admin/sms-in?number=N&code=C            the SMS a phone sends to confirm a binding:
                                                "ok bound <user>" or "ok unmatched"
  POST /admin/sms-outbox                        the reminder SMS sent so far, one per line:
                                                id, number, user, time, text (tab-separated)
  POST /admin/clock?advance=S | ?set=S          move the service's clock (reminders come due)

Content: bookmarks, sites, news, comments, notes, reminders, SMS bindings and
messages are kept per account. Each list has a timestamp from the account's
creation on, raised by every change. Reminders are announced at their alarm
time by the service's clock (a chat message, kept while the owner is away;
an SMS into the outbox when a number is bound), once, across restarts.

HTTP: pictures are uploaded to "/tmpImg/uploadTmpImage.php" (a JPEG, up to
--max-picture-bytes, from the address of a signed-in session of the account
named by the "Mirvex-JID" header) and served under "/tmpImg/". The web site
answers "/index.jsp?action=index|BM|note|event|isChat|dig" (signed in with the
client's jid, randkey and key, traded for a session cookie), "/dig",
"/comment/n/news/<address>/1", "/<user>", "/sendPintaro.jsp?fjid=<user>",
"/forum/preauth.php?username=<jid>&password=<key>" and "/register", in
Chinese or English by the browser's language.
)";

    bool parsePair(const QString &text, QPair<QString, QString> &pair)
    {
        // Splits at the first colon only, so "bob:a:b" gives the name "bob" and the password
        // "a:b".
        const qsizetype colon = text.indexOf(u':');
        // Refuses text with no colon (index -1) and text that starts with one (index 0), so the
        // first part is never empty; the second part may be empty, as in "bob:".
        if (colon <= 0)
            return false;
        pair = { text.left(colon), text.mid(colon + 1) };
        return true;
    }

    bool parsePort(const QString &text, quint16 &port)
    {
        bool ok = false;
        // toUInt fails on signs, blanks and non-digits. "0" is taken and means any free port,
        // while "70000" passes toUInt but is refused by the range check.
        const uint value = text.toUInt(&ok);
        if (!ok || value > 65535)
            return false;
        port = static_cast<quint16>(value);
        return true;
    }

} // namespace

QString normalisedUser(const QString &name)
{
    // Only trims and lowers, so " Bob " becomes "bob"; whether the result is allowed is checked
    // separately by isValidUserName.
    return name.trimmed().toLower();
}

bool isValidUserName(const QString &name)
{
    // \A and \z anchor the whole string, so a trailing newline or an inner space fails. One
    // leading letter or digit plus up to 63 more gives the 1-64 range: "a.b-c_1" passes, while
    // ".bob" and "-x" fail.
    static const QRegularExpression form(u"\\A[a-z0-9][a-z0-9._-]{0,63}\\z"_s);
    return form.match(name).hasMatch();
}

QString adminTokenPath(const QString &dataDir)
{
    // The file sits directly in the data folder, so a relative data folder makes this path
    // relative to the working directory as well.
    return QDir(dataDir).filePath(u"admin-token"_s);
}

namespace {

    // The options of the command line.
    struct Options
    {
        QCommandLineOption data { u"data"_s, {}, u"DIR"_s };
        QCommandLineOption domain { u"domain"_s, {}, u"D"_s };
        QCommandLineOption bind { u"bind"_s, {}, u"ADDR"_s };
        QCommandLineOption port { u"port"_s, {}, u"N"_s };
        QCommandLineOption httpPort { u"http-port"_s, {}, u"N"_s };
        QCommandLineOption user { u"user"_s, {}, u"NAME:PASSWORD"_s };
        QCommandLineOption friendOpt { u"friend"_s, {}, u"A:B"_s };
        QCommandLineOption latest { u"latest-version"_s, {}, u"V"_s };
        QCommandLineOption update { u"update-file"_s, {}, u"PATH"_s };
        QCommandLineOption scramble { u"scramble-key"_s, {}, u"K"_s };
        QCommandLineOption configFile { u"config"_s, {}, u"FILE"_s };
        QCommandLineOption cost { u"hash-cost"_s, {}, u"C"_s };
        QCommandLineOption threads { u"auth-threads"_s, {}, u"N"_s };
        QCommandLineOption timeout { u"http-timeout"_s, {}, u"S"_s };
        QCommandLineOption publicUrl { u"public-url"_s, {}, u"URL"_s };
        QCommandLineOption noAdmin { u"no-admin"_s };
        QCommandLineOption help { QStringList { u"h"_s, u"help"_s } };
        QCommandLineOption version { QStringList { u"v"_s, u"version"_s } };
        QCommandLineOption maxPicture { u"max-picture-bytes"_s, {}, u"N"_s };
        QCommandLineOption updateKey { u"update-key"_s, {}, u"FILE"_s };
        QCommandLineOption idleTimeout { u"idle-timeout"_s, {}, u"S"_s };

        // Every option above must also be listed here. One left out is never given to the parser,
        // so parse() rejects it as unknown.
        QList<QCommandLineOption> all() const
        {
            return { data, domain, bind, port, httpPort, user, friendOpt, latest, update, scramble,
                configFile, cost, threads, timeout, publicUrl, noAdmin, help, version, updateKey,
                idleTimeout, maxPicture };
        }
    };

    // Each reader below sets its part of the settings and returns why an
    // option is refused, or nothing.

    QString readAddresses(const QCommandLineParser &parser, const Options &o, ServerConfig &config)
    {
        // The default folder name is relative, so it lands in the working directory. readKeys
        // relies on this value already being set.
        config.dataDir = parser.isSet(o.data) ? parser.value(o.data) : u"devserver-data"_s;
        // Trimmed and lowered like account names, so "Host.LOCAL " becomes "host.local".
        if (parser.isSet(o.domain))
            config.domain = parser.value(o.domain).trimmed().toLower();
        // bind is touched only when --bind was given; otherwise the LocalHost default stays.
        if (parser.isSet(o.bind) && !config.bind.setAddress(parser.value(o.bind)))
            return u"not an address: "_s + parser.value(o.bind);
        // Ports that are not given keep 5222 and 80 from ServerConfig. A bad --port stops here,
        // before --http-port is read.
        if (parser.isSet(o.port) && !parsePort(parser.value(o.port), config.port))
            return u"bad --port"_s;
        if (parser.isSet(o.httpPort) && !parsePort(parser.value(o.httpPort), config.httpPort))
            return u"bad --http-port"_s;
        return {};
    }

    QString readAccounts(const QCommandLineParser &parser, const Options &o, ServerConfig &config)
    {
        // Each repeat of --user adds one pair. Repeated names are all kept in order, and nothing
        // here merges them.
        for (const QString &value : parser.values(o.user)) {
            QPair<QString, QString> pair;
            if (!parsePair(value, pair))
                return u"bad --user, expected NAME:PASSWORD"_s;
            // The name is checked after normalising, so "Alice:pw" is accepted and stored as
            // "alice". The password is kept exactly as given, spaces included.
            if (!isValidUserName(normalisedUser(pair.first)))
                return u"bad account name in --user: "_s + pair.first;
            config.users.append({ normalisedUser(pair.first), pair.second });
        }
        for (const QString &value : parser.values(o.friendOpt)) {
            QPair<QString, QString> pair;
            if (!parsePair(value, pair))
                return u"bad --friend, expected A:B"_s;
            // Both sides must be valid names; a pair that names the same account twice still
            // passes here.
            if (!isValidUserName(normalisedUser(pair.first))
                || !isValidUserName(normalisedUser(pair.second)))
                return u"bad account name in --friend: "_s + value;
            // Both names are stored normalised, the same way --user names are kept.
            config.friends.append({ normalisedUser(pair.first), normalisedUser(pair.second) });
        }
        return {};
    }

    // The update file with its key, and the scramble key.
    QString readKeys(const QCommandLineParser &parser, const Options &o, ServerConfig &config)
    {
        if (parser.isSet(o.latest))
            config.latestVersion = parser.value(o.latest);
        if (parser.isSet(o.update))
            config.updateFile = parser.value(o.update);
        // Without --update-key the key file lives in the data folder, which is why readAddresses
        // must run before this reader.
        config.updateKeyFile = parser.isSet(o.updateKey)
            ? parser.value(o.updateKey)
            : QDir(config.dataDir).filePath(u"update-key"_s);
        // A key given on the command line skips the file lookup entirely but still goes through
        // the form check at the end.
        if (parser.isSet(o.scramble)) {
            config.scrambleKey = parser.value(o.scramble);
        } else {
            // Beside the program in a build tree; an installed one (bin/) finds
            // the client's shipped file under share/pintaro/.
            const QDir programFolder(QCoreApplication::applicationDirPath());
            // An explicit --config is used exactly as given, even when the file is missing; only
            // the default path has a fallback.
            QString path = parser.isSet(o.configFile) ? parser.value(o.configFile)
                                                      : programFolder.filePath(u"pintaro.conf"_s);
            const QString installed
                = QDir::cleanPath(programFolder.filePath(u"../share/pintaro/pintaro.conf"_s));
            // The installed path is used only when --config was not given, the file beside the
            // program is missing and the installed file exists. Otherwise the path beside the
            // program is kept, so any error message names that one.
            if (!parser.isSet(o.configFile) && !QFileInfo::exists(path)
                && QFileInfo::exists(installed))
                path = installed;
            config.scrambleKey = scrambleKeyFromFile(path);
            // An empty key means a missing file, a missing entry or a blank value. The message
            // includes the path that was looked at.
            if (config.scrambleKey.isEmpty())
                return u"no scramble key: give --scramble-key or a pintaro.conf with ScrambleKey ("_s
                    + path + u")"_s;
        }
        // Checked for both sources, so a key of the wrong form is refused whether it came from the
        // file or from the command line.
        if (!isScrambleKey(config.scrambleKey))
            return u"bad scramble key: it must be 11 lower-case letters"_s;
        return {};
    }

    // Costs, threads, time limits and sizes.
    QString readLimits(const QCommandLineParser &parser, const Options &o, ServerConfig &config)
    {
        // parseCost writes config.hashCost itself; an unknown word makes the option refused.
        if (parser.isSet(o.cost) && !PasswordHash::parseCost(parser.value(o.cost), config.hashCost))
            return u"bad --hash-cost, expected moderate, interactive or min"_s;
        if (parser.isSet(o.threads)) {
            // toInt gives 0 for a non-number such as "two" or "1.5", and the range check then
            // refuses it. Accepted values run from 1 to 64.
            config.authThreads = parser.value(o.threads).toInt();
            if (config.authThreads < 1 || config.authThreads > 64)
                return u"bad --auth-threads"_s;
        }
        if (parser.isSet(o.timeout)) {
            // As with the thread count, a non-number reads as 0 and fails the check for at least 1
            // second.
            config.httpTimeoutSeconds = parser.value(o.timeout).toInt();
            if (config.httpTimeoutSeconds < 1)
                return u"bad --http-timeout"_s;
        }
        if (parser.isSet(o.idleTimeout)) {
            // The same rule as --http-timeout applies: "abc" and "0" are refused, and "1" is the
            // smallest value accepted.
            config.idleTimeoutSeconds = parser.value(o.idleTimeout).toInt();
            if (config.idleTimeoutSeconds < 1)
                return u"bad --idle-timeout"_s;
        }
        if (parser.isSet(o.publicUrl)) {
            config.publicUrl = parser.value(o.publicUrl);
            if (!config.publicUrl.endsWith(u'/'))
                config.publicUrl += u'/';
        }
        if (parser.isSet(o.maxPicture)) {
            bool ok = false;
            config.maxPictureBytes = parser.value(o.maxPicture).toLongLong(&ok);
            // Accepted from 1 KiB up to 256 MiB; 256*1024*1024 is 268435456, the upper bound
            // quoted in the message.
            if (!ok || config.maxPictureBytes < 1024
                || config.maxPictureBytes > 256LL * 1024 * 1024)
                return u"bad --max-picture-bytes (1024 to 268435456)"_s;
        }
        return {};
    }

} // namespace

bool parseCommandLine(
    const QStringList &arguments, ServerConfig &config, QString &message, bool &isError)
{
    QCommandLineParser parser;
    // In this mode "-port 5222" reads as --port rather than as the short options p, o, r and t. -h
    // and -v still work, because "h" and "v" are option names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const Options o;
    parser.addOptions(o.all());

    // Every false return below counts as an error carrying the help text unless a branch says
    // otherwise, so both outputs are set before anything can fail.
    isError = true;
    message = QString::fromUtf8(HelpText);
    if (!parser.parse(arguments)) {
        // The parser's own reason, such as an unknown option or a missing value, goes above the
        // help text.
        message = parser.errorText() + u"\n\n"_s + message;
        return false;
    }
    // Help and version return before any reader runs, so config stays untouched. isError false
    // tells the caller that the text was asked for.
    if (parser.isSet(o.help)) {
        isError = false;
        return false;
    }
    if (parser.isSet(o.version)) {
        isError = false;
        // The version text is a macro joined into the string literal at compile time.
        message = u"pintaro-devserver " PINTARO_VERSION_TEXT "\n"_s;
        return false;
    }
    QString why;
    // Any stray word, such as "5222" without --port, is refused; only the first such word is
    // named.
    if (!parser.positionalArguments().isEmpty())
        why = u"unexpected argument: "_s + parser.positionalArguments().first();
    // The readers run in this order and stop at the first reason. Readers that ran before it have
    // already written into config, so a false return can leave config partly changed.
    for (const auto read : { readAddresses, readAccounts, readKeys, readLimits })
        if (why.isEmpty())
            why = read(parser, o, config);
    if (!why.isEmpty()) {
        message = why + u"\n\n"_s + QString::fromUtf8(HelpText);
        return false;
    }
    // Set only on success, once every reader has passed; --no-admin turns the admin routes off.
    config.admin = !parser.isSet(o.noAdmin);
    return true;
}

} // namespace devserver
