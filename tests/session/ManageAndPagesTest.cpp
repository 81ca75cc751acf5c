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
    manage.SmsBindState = 2;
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
    EXPECT_EQ(manage.Value(u"iq-wwwUserGroup"_s), u"");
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

#include <QTemporaryDir>

namespace {

TEST(OpenUrlTest, UsesTheConfiguredBrowserWithTheAddressAsOneArgument)
{
    QTemporaryDir home;
    SetPintaroHome(home.path());
    QStringList started;
    SetProgramStarterForTests([&](const QString &program, const QStringList &arguments) {
        started << program + u" | "_s + arguments.join(u" | "_s);
        return true;
    });
    TRegEdit().WriteText(u"GenerallyBrowser"_s, u"/opt/browser/run"_s);
    EXPECT_TRUE(OpenUrlWithSetting(u"http://site.test/a?b=1&c=2; rm x"_s));
    EXPECT_EQ(started, QStringList { u"/opt/browser/run | http://site.test/a?b=1&c=2; rm x"_s });
    SetProgramStarterForTests({});
    SetPintaroHome({});
}

} // namespace
