/*
 * Tests two small pieces of the session code. The first is TManage, a fixed table of named text
 * fields filled from a manage reply. The second is the set of web page helpers that build service
 * addresses from a sign-in. The last test follows OpenUrlWithSetting from end to end: the browser
 * program named in the settings is handed a local redirect page, written to a private runtime
 * folder, and the page removes itself after a short lifetime. Test hooks replace program starting
 * and the page lifetime, and each hook is reset at the end.
 */
#include "SessionTestSupport.h"
#include "session/Manage.h"
#include "session/WebPages.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

TEST(ManageTest, LoadModulesReadsEachFieldByItsElement)
{
    TManage manage;
    // SmsBindState is set only to show that ClearModules leaves it alone.
    manage.SmsBindState = 2;
    // The reply lists its fields in any order. iq-newsGroup is not a field and is skipped, and an
    // empty element gives an empty value.
    manage.LoadModules(
        u"<iq type=\"result\"><query xmlns=\"jabber:iq:manage\"><iq-roster>15</iq-roster>"
        u"<iq-roster-item>99</iq-roster-item><iq-briefUserGroup>12</iq-briefUserGroup>"
        u"<isSMS>1</isSMS><handset>139</handset><isMember></isMember>"
        u"<iq-newsGroup>7</iq-newsGroup></query></iq>"_s);
    EXPECT_EQ(manage.Value(u"iq-roster"_s), u"15");
    EXPECT_EQ(manage.Value(u"iq-roster-item"_s), u"99");
    EXPECT_EQ(manage.Value(u"iq-briefUserGroup"_s), u"12");
    EXPECT_EQ(manage.Value(u"isSMS"_s), u"1");
    EXPECT_EQ(manage.Value(u"handset"_s), u"139");
    // A field that is missing from the reply reads back as an empty string.
    EXPECT_EQ(manage.Value(u"iq-wwwUserGroup"_s), u"");
    // FieldCount - 1 is the last field, isMember, and IndexOf gives it 100, so the table holds 101
    // fields; index 0 is iq-newsUser.
    EXPECT_EQ(manage.Field(TManage::FieldCount - 1), u""); // isMember
    EXPECT_EQ(TManage::IndexOf(u"iq-newsGroup"_s), -1); // not a field
    EXPECT_EQ(TManage::IndexOf(u"iq-newsUser"_s), 0);
    EXPECT_EQ(TManage::IndexOf(u"isMember"_s), 100);

    manage.ClearModules();
    EXPECT_EQ(manage.Value(u"iq-roster"_s), u"");
    EXPECT_EQ(manage.SmsBindState, 2);
}

TEST(WebPagesTest, AddressesCarryTheSignInAsItIs)
{
    test::UseTestService();
    // The sign-in fields are, in order: the user name, the domain used in page addresses, the
    // account's own JID, the random key and the key. The "%s" in the key checks that no formatting
    // is applied to it.
    const WebSignIn signIn { u"ann"_s, u"other.org"_s, u"ann@pintaro.test"_s, u"RK01"_s,
        u"A1%s"_s };
    const struct
    {
        WebPage page;
        QString address;
    } cases[] = {
        { WebPage::MyBrief,
            u"http://site.test/index.jsp?action=index&jid=ann@other.org&randkey=RK01&key=A1%s"_s },
        { WebPage::MyWWW,
            u"http://site.test/index.jsp?action=BM&jid=ann@other.org&randkey=RK01&key=A1%s"_s },
        { WebPage::MyNote,
            u"http://site.test/index.jsp?action=note&jid=ann@other.org&randkey=RK01&key=A1%s"_s },
        { WebPage::MyPending,
            u"http://site.test/index.jsp?action=event&jid=ann@other.org&randkey=RK01&key=A1%s"_s },
        { WebPage::Chat,
            u"http://site.test/index.jsp?action=isChat&jid=ann@other.org&randkey=RK01&key=A1%s"_s },
        { WebPage::Dig,
            u"http://site.test/index.jsp?action=dig&jid=ann@other.org&randkey=RK01&key=A1%s"_s },
        { WebPage::Friend, u"http://site.test/sendPintaro.jsp?fjid=ann"_s },
        // The forum takes the account's own JID; a "%s" inside a value stays.
        { WebPage::Advice,
            u"http://forum.test/preauth.php?username=ann@pintaro.test&password=A1%s"_s },
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebPageAddress(c.page, signIn), c.address);
}

TEST(WebPagesTest, MyPintaroIndexChoosesThePage)
{
    WebPage page = WebPage::Friend;
    // Index 0 gives MyBrief and 4 gives Chat. Both 5 and -1 fall outside the range and return
    // false.
    EXPECT_TRUE(MyPintaroPage(0, page));
    EXPECT_EQ(page, WebPage::MyBrief);
    EXPECT_TRUE(MyPintaroPage(4, page));
    EXPECT_EQ(page, WebPage::Chat);
    EXPECT_FALSE(MyPintaroPage(5, page));
    EXPECT_FALSE(MyPintaroPage(-1, page));
}

} // namespace

#include "foundation/RegEdit.h"
#include "platform/Browser.h"
#include "platform/Folders.h"
#include "session/UiServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

TEST(OpenUrlTest, TheBrowserGetsAPrivatePageNeverTheSignIn)
{
    testsupport::EnsureCoreApp();
    QTemporaryDir home, runtime;
    // The runtime folder is made owner-only, and XDG_RUNTIME_DIR points at it, so the redirect
    // page is written there.
    QFile::setPermissions(
        runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    SetPintaroHome(home.path());
    // A short lifetime lets the test see the page removed within its five-second wait.
    SetRedirectPageLifetimeForTests(200);
    QStringList programs;
    QList<QStringList> arguments;
    // Records each program and its argument list instead of starting anything; returning true
    // reports a successful start.
    SetProgramStarterForTests([&](const QString &program, const QStringList &args) {
        programs << program;
        arguments << args;
        return true;
    });
    // The browser program comes from the GenerallyBrowser setting.
    TRegEdit().WriteText(u"GenerallyBrowser"_s, u"/opt/browser/run"_s);
    test::UseTestService();
    // The appended tail adds quotes, a semicolon and a shell command, so the test can check that
    // they reach the page only as escaped text.
    const QString address
        = WebPageAddress(WebPage::MyBrief,
              { u"ann"_s, u"pintaro.test"_s, u"ann@pintaro.test"_s, u"RK0123"_s, u"5C3A7F"_s })
        + u"&x='1'; rm x"_s;
    EXPECT_TRUE(OpenUrlWithSetting(address));

    ASSERT_EQ(programs, QStringList { u"/opt/browser/run"_s });
    ASSERT_EQ(arguments.value(0).size(), 1);
    const QString argument = arguments[0][0];
    // Neither the random key nor the key may appear on the command line; the browser gets only the
    // page.
    EXPECT_FALSE(argument.contains(u"RK0123"_s) || argument.contains(u"5C3A7F"_s))
        << argument.toStdString();
    const QUrl page(argument);
    ASSERT_TRUE(page.isLocalFile()) << argument.toStdString();
    const QString path = page.toLocalFile();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(runtime.path()).absoluteFilePath());
    // Masking out user and owner read and write must leave nothing, so the page has no group,
    // other or execute bit set.
    EXPECT_EQ(QFileInfo(path).permissions()
            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadOwner
                | QFileDevice::WriteOwner),
        QFileDevice::Permissions());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The page is read as UTF-8. Inside it, the address must appear after a zero delay,
    // HTML-escaped and with single quotes written as &#39;.
    const QString html = QString::fromUtf8(file.readAll());
    file.close();
    // The page sends the browser on to the address exactly as the service
    // expects it.
    EXPECT_TRUE(html.contains(
        u"content=\"0;url="_s + address.toHtmlEscaped().replace(u"'"_s, u"&#39;"_s) + u'"'))
        << html.toStdString();

    // It does not stay.
    const QDeadlineTimer deadline(5000);
    // Events are processed so that the timer which removes the page can fire.
    while (QFileInfo::exists(path) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(QFileInfo::exists(path));

    // Resets the hooks, the home folder and the environment so later tests start from the
    // defaults.
    SetProgramStarterForTests({});
    SetRedirectPageLifetimeForTests(-1);
    SetPintaroHome({});
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

} // namespace
