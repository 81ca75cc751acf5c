/*
 * Drives the notice popup and its update download from end to end. NoticeOwner shows notices
 * through ShowNoticeIn and records the text of each one it showed as that notice closes. UpdateKey
 * puts a fresh libsodium signing key pair into the service configuration for as long as it lives.
 * TinyHttpServer serves the program and its ".sig" file to the offer's download. Closes and list
 * removals arrive through the event loop, so tests click or move the cursor and then poll with
 * WaitFor. The fixture fixes the language and parks the cursor before each test, and it restores
 * the default close delays afterwards.
 */
#include "../app/TinyHttpServer.h"
#include "GuiApp.h"
#include "TestUiServices.h"
#include "app/U_Message.h"
#include "app/UpdateDownload.h"
#include "foundation/ServiceConfig.h"
#include "session/U_Texts.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QCursor>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>
#include <optional>
#include <sodium.h>

using namespace pintaro;

namespace {

// Plays the main window: its list frees a notice when it closes; the
// texts of the closed ones are kept in the order they closed.
struct NoticeOwner
{
    // The list the notices are shown in. Tests poll Count() to see when a closed notice has been
    // dropped from it.
    TMessageFrmList list;
    QStringList closed;
    // The context object of each Closed connection. It is declared last, so it is destroyed first,
    // which drops those connections before closed and list are destroyed.
    QObject target;
    Tfrm_Message *Show(const QString &text, const QString &url = QString(),
        const QString &version = QStringLiteral("v1.1.3.0"))
    {
        Tfrm_Message *notice = ShowNoticeIn(list, &target, text, url, {}, version);
        // Captures text by value, so each notice appends its own text when it closes, in closing
        // order.
        QObject::connect(notice, &TPopupWindow::Closed, &target, [this, text] { closed << text; });
        return notice;
    }
};

// The service's signing key for one test: the configuration trusts its
// public half, and the test signs the files it serves.
class UpdateKey
{
public:
    // m_saved copies the active configuration before anything changes it. The member initializers
    // of m_public and m_secret run before this body, so both buffers already have libsodium's key
    // sizes when crypto_sign_keypair writes into them.
    UpdateKey()
        : m_saved(Service())
    {
        // sodium_init returns 0 on its first successful call, 1 if it has already run and -1 on
        // failure, so >= 0 accepts a repeat call from a later test.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(m_public.data()),
            reinterpret_cast<unsigned char *>(m_secret.data()));
        // Only UpdatePublicKey changes; every other setting of the active configuration is kept.
        ServiceConfig config = m_saved;
        config.UpdatePublicKey = m_public;
        SetService(config);
    }
    // Puts back the configuration saved at construction, so a key is trusted only while this
    // object lives, for example during one iteration of the loop in
    // FailedDownloadShowsWhyAndLeavesNoFile.
    ~UpdateKey() { SetService(m_saved); }
    // The ".sig" file of data signed as the given version.
    QByteArray SignatureFile(
        const QByteArray &data, const QString &version = QStringLiteral("v1.1.3.0")) const
    {
        // The signature covers what SignedUpdateMessage builds from both the version and the data.
        // The "an older release" case signs the right bytes under another version string and
        // expects them to be refused.
        const QByteArray message = SignedUpdateMessage(version, data);
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
            reinterpret_cast<const unsigned char *>(message.constData()),
            static_cast<unsigned long long>(message.size()),
            reinterpret_cast<const unsigned char *>(m_secret.constData()));
        // The file holds a version line, then the 64-byte detached signature as 88 base64
        // characters, and each line ends in a newline.
        return version.toLatin1() + "\n" + signature.toBase64() + "\n";
    }

private:
    ServiceConfig m_saved;
    QByteArray m_public = QByteArray(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray m_secret = QByteArray(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
};

class NoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiApp();
        // Window language 5 gives the English texts the tests compare, such as "Information" and
        // "Yes".
        SetWindowLanguageType(5);
        // Moves the cursor to the top-left corner, away from the bottom-right where notices stack,
        // so that no notice starts out hovered and held open.
        QCursor::setPos(0, 0);
    }
    // Undoes the 300/600 ms delays set by ClosesByItselfUnlessTheMouseIsOverIt. 60000 is also the
    // Timer_Close interval that the update-offer test expects.
    void TearDown() override { Tfrm_Message::SetCloseDelays(5000, 60000); }
    // availableGeometry leaves out the taskbars and docks of the primary screen, which is where
    // the stack is anchored.
    QRect WorkArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

} // namespace

TEST_F(NoticeTest, NoticesStackUpwardsAndKeepTheirPlaces)
{
    NoticeOwner owner;
    Tfrm_Message *first = owner.Show(QStringLiteral("one"));
    Tfrm_Message *second = owner.Show(QStringLiteral("two"));
    Tfrm_Message *third = owner.Show(QStringLiteral("three"));
    // Stack indices count from 1 in the order the notices were shown.
    EXPECT_EQ(first->StackIndex, 1);
    EXPECT_EQ(third->StackIndex, 3);
    const QRect area = WorkArea();
    const int h = first->frameGeometry().height();
    // The first notice sits flush with the bottom-right corner of the work area.
    EXPECT_EQ(first->frameGeometry().right(), area.right());
    EXPECT_EQ(first->frameGeometry().bottom(), area.bottom());
    // Notice n starts n heights above the bottom of the work area. With bottom() 1079 and h 100,
    // the tops are 980, 880 and 780.
    EXPECT_EQ(second->frameGeometry().top(), area.bottom() + 1 - 2 * h);
    EXPECT_EQ(third->frameGeometry().top(), area.bottom() + 1 - 3 * h);
    EXPECT_EQ(first->lbl_Caption->text(), QStringLiteral("one"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Information"));
    EXPECT_FALSE(first->cmd_Yes->isVisible());

    // Positions are taken before the close, so the test can show that the remaining notices do not
    // slide down into the gap.
    const QPoint secondAt = second->pos(), thirdAt = third->pos();
    first->close();
    // Removal from the list arrives later through the event loop, so it is polled.
    ASSERT_TRUE(WaitFor([&] { return owner.list.Count() == 2; }));
    EXPECT_EQ(owner.closed, QStringList { QStringLiteral("one") });
    EXPECT_EQ(second->pos(), secondAt);
    EXPECT_EQ(third->pos(), thirdAt);
}

TEST_F(NoticeTest, ClosesByItselfUnlessTheMouseIsOverIt)
{
    // Shortens both delays to 300 and 600 ms so the timers fire within the waits below. TearDown
    // restores the defaults.
    Tfrm_Message::SetCloseDelays(300, 600);
    NoticeOwner owner;
    Tfrm_Message *hovered = owner.Show(QStringLiteral("held"));
    owner.Show(QStringLiteral("goes"));
    QCursor::setPos(hovered->frameGeometry().center());
    // Checks that the platform really moved the cursor; without this, the hover checks would prove
    // nothing.
    ASSERT_EQ(QCursor::pos(), hovered->frameGeometry().center());

    // "goes" is not under the mouse, so its own timer closes it while "held" stays open.
    ASSERT_TRUE(WaitFor([&] { return owner.closed.contains(QStringLiteral("goes")); }, 3000));
    // Well past its delay while the mouse stays on it.
    WaitFor([] { return false; }, 700);
    EXPECT_FALSE(owner.closed.contains(QStringLiteral("held")));

    // Moving the cursor off the held notice lets its timer close it.
    QCursor::setPos(0, 0);
    EXPECT_TRUE(WaitFor([&] { return owner.closed.contains(QStringLiteral("held")); }, 3000));
    // The list hears of the close by a queued signal.
    EXPECT_TRUE(WaitFor([&] { return owner.list.Count() == 0; }, 3000));
}

TEST_F(NoticeTest, UpdateOfferShowsItsButtonsAndNoClosesIt)
{
    NoticeOwner owner;
    Tfrm_Message *offer = owner.Show(
        QStringLiteral("Have new version, Update?"), QStringLiteral("http://127.0.0.1:1/u"));
    EXPECT_TRUE(offer->cmd_Yes->isVisible());
    EXPECT_TRUE(offer->cmd_No->isVisible());
    EXPECT_EQ(offer->cmd_Yes->text(), QStringLiteral("Yes"));
    EXPECT_EQ(offer->Timer_Close.interval(), 60000);
    // No closes the offer, and the list then drops it.
    offer->cmd_No->click();
    EXPECT_TRUE(WaitFor([&] { return owner.list.Count() == 0; }));
}

TEST_F(NoticeTest, FailedDownloadShowsWhyAndLeavesNoFile)
{
    // Language 0 selects the captions listed in the table below.
    SetWindowLanguageType(0);
    QTemporaryDir dir;
    const QByteArray program(5000, 'x');
    const struct
    {
        const char *name;
        bool keySet;
        QByteArray fileAt; // where the file is served
        const char *signedAs; // the version the file is signed as; null: another file's signature
        const char *caption;
    } cases[] = {
        { "file missing", true, "/elsewhere", "v1.1.3.0", "网络错误，升级失败！" },
        { "signature of another file", true, "/Pintaro_update", nullptr,
            "新版本签名无效，未运行。" },
        { "an older release", true, "/Pintaro_update", "v1.0.12.0",
            "下载的文件不是所提供的新版本，未运行。" },
        { "no key configured", false, "/Pintaro_update", "v1.1.3.0",
            "未设置更新公钥，新版本未运行。" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Left empty, the key gives the "no key configured" case. Once emplaced, the configuration
        // trusts a fresh key until the end of this iteration.
        std::optional<UpdateKey> key;
        if (c.keySet)
            key.emplace();
        // Each case gets its own server and its own key, so nothing carries over from one case to
        // the next.
        TinyHttpServer server;
        server.Serve(c.fileAt, { 200, program });
        // A file of the right shape that no key in this test made: 88 base64 characters is the
        // length of a 64-byte signature. It is served unchanged only when no key exists.
        QByteArray signature = "v1.1.3.0\n" + QByteArray(88, 'A') + "\n";
        // A null signedAs signs the bytes "other" instead of the program, so the signature does
        // not match the download.
        if (key)
            signature = c.signedAs ? key->SignatureFile(program, QString::fromLatin1(c.signedAs))
                                   : key->SignatureFile("other");
        server.Serve("/Pintaro_update.sig", { 200, signature });
        testsupport::TestUiServices ui;

        NoticeOwner owner;
        Tfrm_Message *offer = owner.Show(QStringLiteral("检测到新版本，是否更新？"),
            QString::fromLatin1(server.BaseUrl() + "/Pintaro_update"));
        // The download lands next to ProgramPath under the name Pintaro_update, as the checks
        // below and the verified test read it. A temporary folder keeps it out of any real
        // install.
        offer->ProgramPath = dir.filePath(QStringLiteral("pintaro"));
        offer->cmd_Yes->click();
        // Yes hides as soon as the download starts.
        EXPECT_FALSE(offer->cmd_Yes->isVisible());
        ASSERT_TRUE(WaitFor([&] {
            return offer->lbl_Caption->text() == QString::fromUtf8(c.caption);
        })) << offer->lbl_Caption->text().toStdString();
        // After a failure the progress bar is hidden again.
        EXPECT_FALSE(offer->pb_Download->isVisible());
        EXPECT_EQ(ui.restarts, 0);
        // A failure must leave no downloaded file behind in the folder.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Pintaro_update"))));
        EXPECT_TRUE(offer->isVisible()); // stays until its timer closes it
    }
}

TEST_F(NoticeTest, VerifiedDownloadHandsOverToTheRestart)
{
    const UpdateKey key;
    QTemporaryDir dir;
    const QByteArray program(300000, 'y');
    TinyHttpServer server;
    server.Serve("/Pintaro_update", { 200, program });
    server.Serve("/Pintaro_update.sig", { 200, key.SignatureFile(program) });
    testsupport::TestUiServices ui;
    // The restart is the final step, so waiting for it also waits for the download and the
    // signature check.
    const auto restarted = [&] { return ui.restarts > 0; };

    NoticeOwner owner;
    Tfrm_Message *offer = owner.Show(QStringLiteral("Have new version, Update?"),
        QString::fromLatin1(server.BaseUrl() + "/Pintaro_update"));
    offer->ProgramPath = dir.filePath(QStringLiteral("pintaro"));
    offer->cmd_Yes->click();
    ASSERT_TRUE(WaitFor(restarted));
    // The percent label reaches 100% before the handover.
    EXPECT_EQ(offer->lbl_Percent->text(), QStringLiteral("100%"));
    // The file on disk has exactly the size that was served.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("Pintaro_update"))).size(), program.size());
}

TEST(UpdateCheck, ComparesVersionsAsText)
{
    struct Case
    {
        const char *server;
        bool offered;
    } cases[] = {
        { "v1.1.3.0", true },
        { "v1.1.2.7", true },
        { "v1.1.10.0", false },
        { "v1.1.2.6", false },
        { "v1.0.9.9", false },
        { "v2", true },
        { "", false },
        { "w0", true },
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsNewerVersionText(QString::fromLatin1(c.server)), c.offered) << c.server;
}

// A program the package manager installed is not replaced from the notice:
// the offer only says that the package manager has the new version.
TEST_F(NoticeTest, PackagedProgramIsToldToUpdateThroughThePackageManager)
{
    // A program in this temporary folder stands outside the package manager's folders, so its
    // offer keeps the download.
    QTemporaryDir own;
    const struct
    {
        QString program;
        bool offersDownload;
    } cases[] = {
        { QStringLiteral("/usr/bin/pintaro"), false },
        { QStringLiteral("/usr/lib/pintaro/pintaro"), false },
        { own.filePath(QStringLiteral("pintaro")), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        auto *offer = new Tfrm_Message; // frees itself once closed without an owner
        offer->Text = QStringLiteral("Have new version, Update?");
        offer->UpdateUrl = QStringLiteral("http://127.0.0.1:1/Pintaro_update");
        offer->ProgramPath = c.program;
        // ShowPopup reads ProgramPath to choose between the download offer and the package-manager
        // caption.
        offer->ShowPopup();
        EXPECT_EQ(offer->cmd_Yes->isVisible(), c.offersDownload);
        EXPECT_EQ(offer->cmd_No->isVisible(), c.offersDownload);
        EXPECT_EQ(offer->lbl_Caption->text().contains(QStringLiteral("package manager")),
            !c.offersDownload)
            << offer->lbl_Caption->text().toStdString();
        offer->close();
    }
}
