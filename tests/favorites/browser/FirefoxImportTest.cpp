// The download's bookmark files as the real firefox-esr reads them: a fresh
// profile told to import a file at its first start (the same preference
// the fixtures were made with) takes in the folder the Firefox writer
// appended, and the standalone bookmark file, with their nested folders,
// Chinese titles and addresses that need escaping. Firefox runs headless;
// its places.sqlite is read back with the client's own reader.
//
// The export into places.sqlite is checked by Firefox itself: started
// again on the changed profile it lists the folder, finds every exported
// address by its hash and writes the folder into its own bookmarks.html
// export at shutdown. Firefox is driven through its remote control
// (Marionette), which also ends it cleanly.
//
// Run alone with `ctest -L browser`. Without firefox-esr the test is
// skipped with the reason.

#include "favorites/ExportWriters.h"
#include "favorites/StoreReaders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

const QString Ungrouped = u"未分类"_s;

// 未分类 (loose link), 新闻 > Tech > two links; every node chosen.
void BuildTree(TFavNode &top)
{
    TGroupList groups(GroupKindBrief);
    const auto group = [&groups](const QString &id, const QString &parent, const QString &name) {
        auto g = std::make_unique<TGroup>();
        g->Kind = GroupKindBrief;
        g->GroupId = id;
        g->ParentId = parent;
        g->Name = name;
        groups.Add(std::move(g));
    };
    group(u"-1"_s, u"-1"_s, Ungrouped);
    group(u"5"_s, u"0"_s, u"新闻"_s);
    group(u"7"_s, u"5"_s, u"Tech"_s);
    std::vector<TExportItem> items {
        { u"Loose <one>"_s, u"http://loose.example/"_s, {}, u"0"_s, u"0"_s },
        { u"茶 & more"_s, u"http://tea.example/?a=1&amp;b=%22x%22"_s, {}, u"0"_s, u"7"_s },
        { u"Second"_s, u"https://second.example/"_s, {}, u"1"_s, u"7"_s },
    };
    BuildExportTree(top, groups, items, Ungrouped);
}

QString Text(const TFavNode &node, const QStringList &urls)
{
    QStringList parts;
    for (int i = 0; i < node.Count(); ++i) {
        const TFavNode &child = *node.Child(i);
        parts << (child.NodeKind == TFavNodeKind::Link
                ? child.Caption + u'=' + urls.value(child.Data)
                : child.Caption + u'(' + Text(child, urls) + u')');
    }
    return parts.join(u',');
}

// Starts firefox-esr on a fresh profile that imports file, and returns what
// its bookmarks hold once text shows up in them (empty after a minute).
QString ImportedBy(const QString &file, const QString &expected)
{
    QTemporaryDir home;
    const QString profile = home.filePath(u"profile"_s);
    QDir().mkpath(profile);
    QFile prefs(profile + u"/user.js"_s);
    EXPECT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("user_pref(\"browser.places.importBookmarksHTML\", true);\n"
                "user_pref(\"browser.bookmarks.file\", \""
        + file.toUtf8()
        + "\");\n"
          "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
          "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
          "user_pref(\"browser.aboutwelcome.enabled\", false);\n");
    prefs.close();

    QProcess firefox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"MOZ_HEADLESS"_s, u"1"_s);
    firefox.setProcessEnvironment(environment);
    firefox.setStandardErrorFile(QProcess::nullDevice());
    firefox.setStandardOutputFile(QProcess::nullDevice());
    firefox.start(u"firefox-esr"_s,
        { u"--headless"_s, u"--no-remote"_s, u"--profile"_s, profile, u"about:blank"_s });
    QString seen;
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(500)) {
        TFavNode top;
        QStringList urls { u"Bookmarks"_s };
        if (ReadFirefoxPlaces(profile + u"/places.sqlite"_s, &top, TStoreSink(urls, 0, 1)))
            seen = Text(top, urls);
        if (seen.contains(expected))
            break;
    }
    firefox.kill();
    firefox.waitForFinished(10000);
    return seen;
}

// The application the processes and sockets need, the tree to export,
// and the browser (or the reason the test is skipped).
class Firefox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(u"firefox-esr"_s).isEmpty())
            GTEST_SKIP() << "firefox-esr is not installed";
        BuildTree(top);
    }

    int argc = 1;
    char name[24] = "favorites_browser_tests";
    char *argv[2] = { name, nullptr };
    QCoreApplication app { argc, argv };
    TFavNode top;
};

} // namespace

TEST_F(Firefox, TheAppendedFolderAndTheStandaloneFileAreImported)
{
    QTemporaryDir dir;
    // Items come out last fetched first.
    const QString expected = u"新闻(Tech(Second=https://second.example/,"
                             "茶 & more=http://tea.example/?a=1&b=%22x%22))"_s;

    const QString firefoxFile = dir.filePath(u"bookmarks.html"_s);
    const QDateTime when(QDate(2026, 12, 13), QTime(8, 30, 5));
    ASSERT_EQ(WriteFirefoxBookmarkFile(top, firefoxFile, Ungrouped, when, false),
        TFirefoxExport::Written);
    const QString appended = ImportedBy(firefoxFile, expected);
    EXPECT_TRUE(appended.contains(
        u"2026-12-13 08:30:05(Loose <one>=http://loose.example/,"_s + expected + u')'))
        << appended.toStdString();

    const QString htmlFile = dir.filePath(u"export.html"_s);
    ASSERT_TRUE(WriteHtmlBookmarkFile(top, htmlFile, Ungrouped));
    const QString standalone = ImportedBy(htmlFile, expected);
    EXPECT_TRUE(standalone.contains(expected)) << standalone.toStdString();
    EXPECT_TRUE(standalone.contains(u"Loose <one>=http://loose.example/"_s))
        << standalone.toStdString();
}

namespace {

// firefox-esr on a profile, driven through Marionette: messages are
// "length:json", a command [0, id, name, parameters], its answer
// [1, id, error, result].
class TFirefoxRun
{
public:
    TFirefoxRun(const QString &home, const QString &profile, quint16 port)
        : m_port(port)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home);
        environment.insert(u"MOZ_HEADLESS"_s, u"1"_s);
        m_firefox.setProcessEnvironment(environment);
        m_firefox.setStandardErrorFile(QProcess::nullDevice());
        m_firefox.setStandardOutputFile(QProcess::nullDevice());
        m_firefox.start(u"firefox-esr"_s,
            { u"--headless"_s, u"--marionette"_s, u"-remote-allow-system-access"_s,
                u"--no-remote"_s, u"--profile"_s, profile, u"about:blank"_s });
    }
    ~TFirefoxRun()
    {
        if (m_firefox.state() != QProcess::NotRunning) {
            m_firefox.kill();
            m_firefox.waitForFinished(10000);
        }
    }

    // Connected, a session open and scripts running with the browser's
    // own rights.
    bool Open()
    {
        for (QDeadlineTimer deadline(90000); !deadline.hasExpired(); QThread::msleep(500)) {
            m_socket.connectToHost(u"127.0.0.1"_s, m_port);
            if (m_socket.waitForConnected(1000))
                break;
            m_socket.abort();
        }
        return m_socket.state() == QTcpSocket::ConnectedState && Read().isObject()
            && Command(
                u"WebDriver:NewSession"_s, QJsonObject { { u"capabilities"_s, QJsonObject() } })
            && Command(u"Marionette:SetContext"_s, QJsonObject { { u"value"_s, u"chrome"_s } });
    }

    // The value the script returns (a promise is waited for).
    QJsonValue Script(const QString &script, const QJsonArray &arguments)
    {
        QJsonValue result;
        Command(u"WebDriver:ExecuteScript"_s,
            QJsonObject { { u"script"_s, script }, { u"args"_s, arguments } }, &result);
        return result.toObject().value(u"value"_s);
    }

    // Quits as the user would, so Firefox runs its shutdown work.
    bool Quit()
    {
        Command(u"Marionette:Quit"_s, QJsonObject());
        return m_firefox.waitForFinished(60000);
    }

private:
    QJsonValue Read()
    {
        for (QDeadlineTimer deadline(120000); !deadline.hasExpired();) {
            const qsizetype colon = m_buffer.indexOf(':');
            if (colon > 0) {
                const qsizetype length = m_buffer.left(colon).toLongLong();
                if (m_buffer.size() >= colon + 1 + length) {
                    const QByteArray message = m_buffer.mid(colon + 1, length);
                    m_buffer.remove(0, colon + 1 + length);
                    const QJsonDocument document = QJsonDocument::fromJson(message);
                    return document.isArray() ? QJsonValue(document.array())
                                              : QJsonValue(document.object());
                }
            }
            if (!m_socket.waitForReadyRead(1000) && m_socket.state() != QTcpSocket::ConnectedState)
                break;
            m_buffer += m_socket.readAll();
        }
        return {};
    }

    bool Command(const QString &name, const QJsonObject &parameters, QJsonValue *result = nullptr)
    {
        const int id = ++m_id;
        const QByteArray message
            = QJsonDocument(QJsonArray { 0, id, name, parameters }).toJson(QJsonDocument::Compact);
        m_socket.write(QByteArray::number(message.size()) + ':' + message);
        m_socket.flush();
        const QJsonArray answer = Read().toArray();
        if (answer.size() != 4 || answer.at(1).toInt() != id) {
            ADD_FAILURE() << name.toStdString() << ": no answer";
            return false;
        }
        if (!answer.at(2).isNull()) {
            ADD_FAILURE() << name.toStdString() << ": "
                          << QJsonDocument(answer.at(2).toObject()).toJson().toStdString();
            return false;
        }
        if (result)
            *result = answer.at(3);
        return true;
    }

    quint16 m_port;
    QProcess m_firefox;
    QTcpSocket m_socket;
    QByteArray m_buffer;
    int m_id = 0;
};

quint16 FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

TEST_F(Firefox, ThePlacesExportIsListedAndFoundByFirefox)
{
    QTemporaryDir home;
    const QString profile = home.filePath(u"profile"_s);
    QDir().mkpath(profile);
    const quint16 port = FreePort();
    {
        QFile prefs(profile + u"/user.js"_s);
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write("user_pref(\"marionette.port\", " + QByteArray::number(port)
            + ");\n"
              "user_pref(\"browser.bookmarks.autoExportHTML\", true);\n"
              "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
              "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
              "user_pref(\"browser.aboutwelcome.enabled\", false);\n");
    }
    // A first start makes the profile's database; then Firefox is closed.
    {
        TFirefoxRun first(home.path(), profile, port);
        ASSERT_TRUE(first.Open());
        ASSERT_TRUE(first.Quit());
    }
    ASSERT_TRUE(QFileInfo::exists(profile + u"/places.sqlite"_s));

    const QDateTime when(QDate(2026, 12, 13), QTime(8, 30, 5));
    ASSERT_EQ(WriteFirefoxPlaces(top, profile, Ungrouped, when, false), TFirefoxExport::Written);

    TFirefoxRun second(home.path(), profile, port);
    ASSERT_TRUE(second.Open());
    const QJsonArray seen
        = second
              .Script(uR"(return (async () => {
        const menu = await PlacesUtils.promiseBookmarksTree(PlacesUtils.bookmarks.menuGuid);
        const folder = (menu.children || []).find(c => c.title == arguments[0]);
        const text = n => n.children !== undefined || n.typeCode == 2
            ? n.title + '(' + (n.children || []).map(text).join(',') + ')'
            : n.title + '=' + n.uri;
        const found = [];
        for (const url of arguments[1]) {
            const titles = [];
            await PlacesUtils.bookmarks.fetch({ url }, b => titles.push(b.title));
            found.push(titles.join('+'));
        }
        return [folder ? text(folder) : '', found];
    })();)"_s,
                  QJsonArray { u"2026-12-13 08:30:05"_s,
                      QJsonArray { u"http://loose.example/"_s, u"https://second.example/"_s,
                          u"http://tea.example/?a=1&b=%22x%22"_s } })
              .toArray();
    EXPECT_EQ(seen.at(0).toString(),
        u"2026-12-13 08:30:05(Loose <one>=http://loose.example/,新闻(Tech(Second=https://"
        "second.example/,茶 & more=http://tea.example/?a=1&b=%22x%22)))"_s);
    EXPECT_EQ(seen.at(1).toArray(), (QJsonArray { u"Loose <one>"_s, u"Second"_s, u"茶 & more"_s }));
    ASSERT_TRUE(second.Quit());

    // Firefox's own export at shutdown holds the folder.
    QFile exported(profile + u"/bookmarks.html"_s);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(exported.readAll());
    EXPECT_TRUE(html.contains(u">2026-12-13 08:30:05</H3>"_s)) << html.toStdString();
    EXPECT_TRUE(html.contains(u"HREF=\"https://second.example/\""_s));
}
