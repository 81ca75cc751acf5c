// The collect dialog's widgets offscreen: the show sequence, the grids and
// the empty-cell rule, the checks before a save, the friend lists' ticks,
// the group dialog; and, with PINTARO_SCREENSHOT_DIR set, pictures of every
// page.

#include "../app/TinyHttpServer.h"
#include "GuiApp.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "collect/SiteInfo.h"
#include "collect/U_Bind.h"
#include "collect/U_Capture.h"
#include "collect/U_CollectFeature.h"
#include "collect/U_CollectWidgets.h"
#include "collect/U_Collected.h"
#include "collect/U_GroupOper.h"
#include "foundation/ServiceConfig.h"
#include "platform/Folders.h"
#include "platform/ScreenGrab.h"
#include "session/Commands.h"
#include "session/U_Texts.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeWidget>
#include <cstdio>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

class CollectDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiApp();
        qputenv("PINTARO_SECRET_BACKEND", "file");
        SetPintaroHome(home.path());
        program = std::make_unique<testsupport::TestProgram>();
        program->context.Language.Type = Language();
        SetWindowLanguageType(Language());
        TSessionCore &session = *program->context.Session;
        AddGroup(session.Brief, u"-1"_s, Language() == 5 ? u"Uncategorized"_s : u"未分类"_s);
        for (int i = 1; i <= 5; ++i)
            AddGroup(session.Brief, QString::number(10 + i), u"分类%1"_s.arg(i));
        AddGroup(session.Www, u"21"_s, u"Sites"_s);
        AddGroup(session.News, u"31"_s, u"科技"_s);
        AddFriends(session);
        dialog = program->context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
        ASSERT_NE(dialog, nullptr);
        dialog->Detect = [this] {
            SiteInfo().Title = detectedTitle;
            SiteInfo().Url = detectedUrl;
        };
    }
    void TearDown() override
    {
        program.reset();
        SetPintaroHome(QString());
    }
    virtual int Language() const { return 0; }

    static void AddGroup(TGroupList &list, const QString &id, const QString &name)
    {
        auto g = std::make_unique<TGroup>();
        g->Kind = list.Kind;
        g->GroupId = id;
        g->Name = name;
        list.Add(std::move(g));
    }
    static void AddFriends(TSessionCore &session)
    {
        for (const QString &jid : { u"bob@localhost"_s, u"carol@localhost"_s }) {
            auto r = std::make_unique<TRoster>();
            r->Jid = jid;
            r->Name = jid.section(u'@', 0, 0);
            session.Roster.Add(std::move(r));
        }
        session.Roster.OnLine.SetOnline(u"carol@localhost"_s, u"r"_s);
        auto g = std::make_unique<TRosterGroup>();
        g->Name = u"朋友"_s;
        g->Members = { u"bob@localhost"_s, u"carol@localhost"_s };
        session.RosterGroups.Add(std::move(g));
    }
    QStringList Queued() const
    {
        QStringList texts;
        for (int i = 0; i < program->context.Queue.Count(); ++i)
            texts << program->context.Queue.At(i).RequestText;
        return texts;
    }

    QTemporaryDir home;
    testsupport::TestUiServices ui;
    std::unique_ptr<testsupport::TestProgram> program;
    Tfrm_Collected *dialog = nullptr;
    QString detectedTitle = u"Tea 茶"_s;
    QString detectedUrl = u"http://tea.example/%E8%8C%B6?q=c++"_s;
};

} // namespace

TEST_F(CollectDialog, ShowSequenceFillsFieldsAndGrids)
{
    dialog->ShowSequence();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsShown);
    EXPECT_EQ(dialog->CurrentPage(), 0);
    EXPECT_EQ(dialog->Brief.Name->text(), u"Tea 茶");
    EXPECT_EQ(dialog->Brief.Url->text(), u"http://tea.example/茶?q=c++") << "a + stays a +";
    EXPECT_EQ(dialog->Www.Url->text(), dialog->Brief.Url->text());
    EXPECT_EQ(dialog->Edt_Up_Name->text(), u"Tea 茶");
    EXPECT_FALSE(dialog->PageControl->isTabVisible(Tfrm_Collected::PagePic));
    EXPECT_EQ(dialog->height(), 377);

    // Six groups, four to a row.
    QTableWidget *grid = dialog->Brief.Grid;
    EXPECT_EQ(grid->rowCount(), 2);
    const struct
    {
        int Row, Column;
        QString Name;
    } cells[] = { { 0, 0, u"未分类"_s }, { 0, 3, u"分类3"_s }, { 1, 0, u"分类4"_s },
        { 1, 1, u"分类5"_s } };
    for (const auto &c : cells)
        EXPECT_EQ(grid->item(c.Row, c.Column)->text(), c.Name);
    EXPECT_EQ(grid->item(1, 2), nullptr);
    EXPECT_EQ(dialog->Www.Grid->rowCount(), 1);
}

TEST_F(CollectDialog, AnAddressThatCannotBeDecodedIsShownAsItCame)
{
    detectedUrl = u"http://a.example/100%/x"_s;
    dialog->ShowSequence();
    EXPECT_EQ(dialog->Brief.Url->text(), detectedUrl);
    EXPECT_EQ(dialog->Brief.Name->text(), detectedTitle);
    EXPECT_EQ(dialog->Edt_Up_Url->text(), detectedUrl);
}

TEST_F(CollectDialog, ClickingAGroupChecksThenSavesAndCloses)
{
    dialog->ShowSequence();
    const int before = Queued().size();

    // Checks first: the dialog stays open with what was typed.
    dialog->Brief.Name->setText(QString(257, QChar(u'中')));
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
    EXPECT_EQ(ui.notices.value(0), u"名称过长！");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Brief.Name->text().size(), 257);
    dialog->Brief.Name->setText(u"Tea"_s);
    dialog->Brief.Url->setText(u"file:///etc/hosts"_s);
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
    EXPECT_EQ(ui.notices.value(1), u"URL无效！");

    // The cell after the last group: nothing, not even a notice.
    dialog->Brief.Url->setText(u"http://tea.example/"_s);
    dialog->Brief.Tag->setText(u"多个关键词用空格隔开，如：娱乐 学习"_s);
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 1, 2);
    EXPECT_EQ(ui.notices.size(), 2);
    EXPECT_EQ(Queued().size(), before);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->Brief.Tag->text().isEmpty()) << "the placeholder is cleared all the same";

    // The unclassified group saves with an empty group name.
    dialog->Brief.Pri->setChecked(true);
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 0);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsShown);
    const QStringList queued = Queued();
    ASSERT_EQ(queued.size(), before + 1);
    const QString add = queued.last();
    EXPECT_TRUE(add.contains(u"jabber:iq:briefUser")) << add.toStdString();
    EXPECT_TRUE(add.contains(u"<groupId>-1</groupId>")) << add.toStdString();
    EXPECT_TRUE(add.contains(u"<groupName></groupName>") || add.contains(u"<groupName/>"))
        << add.toStdString();
    EXPECT_TRUE(add.contains(u"<private>1</private>")) << add.toStdString();
}

TEST_F(CollectDialog, FriendListTicksFillTheRecipients)
{
    dialog->ShowSequence();
    TShareBlock &share = dialog->Brief.Share;
    share.Toggle->click();
    share.Toggle->click();
    const int without = dialog->height();
    EXPECT_GE(without, 377);
    share.Toggle->click();
    EXPECT_FALSE(dialog->FriendPanelHidden);
    EXPECT_TRUE(share.Panel->isVisible());
    EXPECT_GE(dialog->height(), 550);
    EXPECT_GT(dialog->height(), without);
    ASSERT_EQ(share.Tree->topLevelItemCount(), 1);
    QTreeWidgetItem *group = share.Tree->topLevelItem(0);
    EXPECT_EQ(group->text(0), u"朋友(1/2)");
    EXPECT_EQ(group->child(0)->text(0), u"carol(在线)");
    EXPECT_EQ(group->child(1)->text(0), u"bob(离线)");

    group->setCheckState(0, Qt::Checked);
    EXPECT_EQ(share.SendTo->text(), u"carol@localhost;bob@localhost;");
    group->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(group->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(share.SendTo->text(), u"bob@localhost;");

    // Hidden and shown again: ticks are gone, the text stays until the next tick.
    share.Toggle->click();
    EXPECT_EQ(dialog->height(), without);
    share.Toggle->click();
    EXPECT_EQ(share.Tree->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(share.SendTo->text(), u"bob@localhost;");

    // The next page takes the shown list along.
    dialog->PageControl->setCurrentIndex(Tfrm_Collected::PageWww);
    EXPECT_TRUE(dialog->Www.Share.Panel->isVisible());
    dialog->PageControl->setCurrentIndex(Tfrm_Collected::PageUp);
    EXPECT_TRUE(dialog->FriendPanelHidden);
}

TEST_F(CollectDialog, CopyOnlyNeedsAFriendAndSendsAtOnce)
{
    dialog->ShowSequence();
    const int before = Queued().size();
    dialog->Brief.Url->setText(u"tea.example"_s);
    dialog->CopyOnlyClick(Tfrm_Collected::PageBrief);
    EXPECT_EQ(ui.notices.value(0), u"请选择抄送好友！");
    dialog->Brief.Share.SendTo->setText(u"bob@localhost;"_s);
    dialog->CopyOnlyClick(Tfrm_Collected::PageBrief);
    ASSERT_EQ(Queued().size(), before + 1);
    EXPECT_TRUE(Queued().last().contains(u"http://tea.example"))
        << "no scheme check, http:// added";
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CollectDialog, NotePageRefusesAPictureWithoutText)
{
    dialog->ShowSequence();
    dialog->SelectPage(Tfrm_Collected::PageNote, true);
    dialog->WB->setHtml(u"<p><img src='x.png'></p>"_s);
    dialog->NoteSaveClick();
    EXPECT_EQ(ui.notices.value(0), u"便签内容不能为空！");
    EXPECT_TRUE(dialog->isVisible());
    dialog->WB->setHtml(u"<p><b>Bold</b> &amp; plain</p>"_s);
    dialog->NoteSaveClick();
    EXPECT_FALSE(dialog->isVisible());
    const QString add = Queued().last();
    EXPECT_TRUE(add.contains(u"jabber:iq:note")) << add.toStdString();
    EXPECT_TRUE(add.contains(u"Bold &amp;amp; plain") || add.contains(u"Bold &amp; plain"))
        << add.toStdString();
}

TEST_F(CollectDialog, ReminderChecks)
{
    dialog->ShowSequence();
    dialog->SelectPage(Tfrm_Collected::PageWaitDeal, true);
    const struct
    {
        QString Content;
        bool None;
        int DaysAhead;
        QString Notice;
    } cases[] = {
        { QString(71, QChar(u'中')), true, 0, u"短信提醒时文字要小于70个汉字！"_s },
        { u"call"_s, false, -1, u"应大于当前时间"_s },
        { u"   "_s, true, 0, u"请填写提醒内容！"_s },
    };
    for (const auto &c : cases) {
        ui.notices.clear();
        dialog->memo_WD_Content->setPlainText(c.Content);
        dialog->chkbx_None->setChecked(c.None);
        dialog->dtp_Remind->setDate(QDate::currentDate().addDays(c.DaysAhead));
        dialog->ReminderAddClick();
        EXPECT_EQ(ui.notices.value(0), c.Notice) << c.Content.toStdString();
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_FALSE(dialog->dtp_EndDate->isEnabled());
    dialog->lbl_WD_Tomorrow->Click();
    EXPECT_FALSE(dialog->chkbx_None->isChecked());
    EXPECT_TRUE(dialog->dtp_EndDate->isEnabled());
}

TEST_F(CollectDialog, OpeningNeedsASignedInSession)
{
    EXPECT_TRUE(program->context.Hub.RunCommand(commands::CollectBookmark));
    EXPECT_EQ(ui.notices.value(0), u"尚未登录！");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CollectDialog, GroupDialogRefusesExistingAndReservedNames)
{
    Tfrm_GroupOper groups(GroupKindBrief, program->context.Session->Brief, 0);
    groups.edt_GroupName->setText(u"新的;分类2"_s);
    groups.btn_OK->click();
    EXPECT_EQ(ui.notices.value(0), u"组名“分类2”已经存在！");
    EXPECT_EQ(groups.result(), QDialog::Rejected);
    EXPECT_EQ(groups.edt_GroupName->text(), u"新的;分类2") << "kept for correcting";
    groups.edt_GroupName->setText(u"未分类"_s);
    groups.btn_OK->click();
    EXPECT_TRUE(groups.edt_GroupName->text().isEmpty());
    groups.edt_GroupName->setText(u"新的"_s);
    groups.btn_OK->click();
    EXPECT_EQ(groups.result(), QDialog::Accepted);
}

TEST_F(CollectDialog, CaptureWritesThePrivateJpegOfTheSelection)
{
    QPixmap screen(400, 300);
    screen.fill(Qt::red);
    Tfrm_Capture capture(0, screen);
    capture.TargetFile = home.filePath(u"cap/PintaroUserImg.jpg"_s);
    QDir().mkpath(home.filePath(u"cap"_s));
    capture.Selection.LeftPress({ 150, 120 });
    capture.Selection.MouseMove({ 50, 20 });
    capture.Selection.Release();
    EXPECT_FALSE(capture.CaptureAt({ 300, 200 })) << "outside the rectangle";
    EXPECT_TRUE(capture.CaptureAt({ 100, 70 }));
    const QImage saved(capture.PictureFile);
    EXPECT_EQ(saved.size(), QSize(100, 100));
    EXPECT_EQ(QFile::permissions(capture.PictureFile) & 0x0077, 0) << "mode 0600";

    // A folder that cannot be written: the user hears of it.
    Tfrm_Capture denied(0, screen);
    denied.TargetFile = u"/proc/PintaroUserImg.jpg"_s;
    denied.Selection.LeftPress({ 10, 10 });
    denied.Selection.MouseMove({ 50, 50 });
    denied.Selection.Release();
    EXPECT_FALSE(denied.CaptureAt({ 20, 20 }));
    EXPECT_TRUE(ui.notices.value(0).startsWith(u"截图文件无法保存："));
}

// Closing the dialog, whichever way, puts the floating window back on top,
// once, after the dialog went.
TEST_F(CollectDialog, ClosingPutsTheFloatingWindowBackOnTop)
{
    int raised = 0;
    program->context.Hub.RegisterCommand(commands::KeepOnTop, [&] { ++raised; });
    const struct
    {
        const char *Way;
        std::function<void(Tfrm_Collected &)> Close;
    } ways[] = {
        { "the × label", [](Tfrm_Collected &d) { d.Label18->Click(); } },
        { "Esc",
            [](Tfrm_Collected &d) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&d, &esc);
            } },
        { "the note page's cancel", [](Tfrm_Collected &d) { d.btn_Cancel->click(); } },
        { "the window's close", [](Tfrm_Collected &d) { d.close(); } },
        { "a save",
            [](Tfrm_Collected &d) {
                d.Brief.Url->setText(u"http://tea.example/"_s);
                d.GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
            } },
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.Way);
        dialog->ShowSequence();
        raised = 0;
        w.Close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(raised, 0) << "posted: after the dialog is gone";
        WaitFor([&] { return raised > 0; }, 1000);
        EXPECT_EQ(raised, 1);
    }
}

// What the capture command does with the desktop's answer: the tool on the
// picture, a notice with the reason when there is none, silence when the
// user said no on the desktop.
TEST_F(CollectDialog, CaptureFromTheDesktopsAnswer)
{
    class Answering : public ScreenGrabber
    {
    public:
        explicit Answering(TScreenPicture answer)
            : m_answer(std::move(answer))
        {
        }
        void Request(std::function<void(const TScreenPicture &)> done) override { done(m_answer); }

    private:
        TScreenPicture m_answer;
    };
    QImage shot(320, 200, QImage::Format_RGB32);
    shot.fill(QColor(0, 128, 255));
    const QString portalFile = home.filePath(u"portal-shot.png"_s);
    ASSERT_TRUE(shot.save(portalFile));
    TScreenPicture fromPortal;
    fromPortal.Result = TScreenPicture::Picture;
    fromPortal.File = portalFile;
    TScreenPicture fromX11;
    fromX11.Result = TScreenPicture::Picture;
    fromX11.Width = 2;
    fromX11.Height = 1;
    fromX11.Pixels = QByteArray(8, '\xff');
    TScreenPicture cancelled;
    cancelled.Result = TScreenPicture::Cancelled;
    TScreenPicture failed;
    failed.Error = u"no session bus"_s;
    TScreenPicture unreadable = fromPortal;
    unreadable.File = home.filePath(u"not-a-picture.png"_s);

    const struct
    {
        const char *Case;
        TScreenPicture Answer;
        QSize ToolScreen; // empty: the tool does not open
        QString Notice; // the start of it; empty: none
    } cases[] = {
        { "portal file", fromPortal, { 320, 200 }, {} },
        { "X11 pixels", fromX11, { 2, 1 }, {} },
        { "cancelled on the desktop", cancelled, {}, {} },
        { "no portal", failed, {}, u"无法读取屏幕图像。 (no session bus)"_s },
        { "unreadable file", unreadable, {}, u"无法读取屏幕图像。 (the picture file"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        ui.notices.clear();
        QSize seen;
        bool ran = false;
        CaptureWith(program->context, *dialog, std::make_shared<Answering>(c.Answer),
            [&](Tfrm_Capture &tool) {
                ran = true;
                seen = tool.Screen().size();
                return int(QDialog::Rejected);
            });
        WaitFor([&] { return ran || !ui.notices.isEmpty(); }, 300);
        EXPECT_EQ(seen, c.ToolScreen);
        if (c.Notice.isEmpty())
            EXPECT_TRUE(ui.notices.isEmpty()) << ui.notices.join(u'|').toStdString();
        else
            EXPECT_TRUE(ui.notices.value(0).startsWith(c.Notice))
                << ui.notices.join(u'|').toStdString();
    }
}

// Input far beyond any limit, or that no address may hold: one notice, at
// once, the dialog open and the field as it was.
TEST_F(CollectDialog, HugeInputIsRefusedAtOnceAndKept)
{
    const QString huge(100000, QChar(u'长'));
    const struct
    {
        const char *Field;
        int Page;
        QString Given;
        std::function<void(Tfrm_Collected &, const QString &)> Fill;
        std::function<QString(Tfrm_Collected &)> Read;
        std::function<void(Tfrm_Collected &)> Act;
        QString Notice;
    } cases[] = {
        { "bookmark name", Tfrm_Collected::PageBrief, huge,
            [](Tfrm_Collected &d, const QString &t) { d.Brief.Name->setText(t); },
            [](Tfrm_Collected &d) { return d.Brief.Name->text(); },
            [](Tfrm_Collected &d) { d.GridCellClicked(Tfrm_Collected::PageBrief, 0, 1); },
            u"名称过长！"_s },
        { "site keywords", Tfrm_Collected::PageWww, huge,
            [](Tfrm_Collected &d, const QString &t) { d.Www.Tag->setText(t); },
            [](Tfrm_Collected &d) { return d.Www.Tag->text(); },
            [](Tfrm_Collected &d) { d.CopyOnlyClick(Tfrm_Collected::PageWww); },
            u"关键词过长！"_s },
        { "recommendation comment", Tfrm_Collected::PageUp, huge,
            [](Tfrm_Collected &d, const QString &t) { d.Mmo_Up_Comment->setPlainText(t); },
            [](Tfrm_Collected &d) { return d.Mmo_Up_Comment->toPlainText(); },
            [](Tfrm_Collected &d) { d.GridCellClicked(Tfrm_Collected::PageUp, 0, 0); },
            u"关键词过长！"_s },
        { "address with control characters", Tfrm_Collected::PageBrief,
            u"http://a.example/\x01\x1b[0m"_s,
            [](Tfrm_Collected &d, const QString &t) { d.Brief.Url->setText(t); },
            [](Tfrm_Collected &d) { return d.Brief.Url->text(); },
            [](Tfrm_Collected &d) { d.GridCellClicked(Tfrm_Collected::PageBrief, 0, 1); },
            u"URL无效！"_s },
        { "reminder text", Tfrm_Collected::PageWaitDeal, huge,
            [](Tfrm_Collected &d, const QString &t) { d.memo_WD_Content->setPlainText(t); },
            [](Tfrm_Collected &d) { return d.memo_WD_Content->toPlainText(); },
            [](Tfrm_Collected &d) { d.ReminderAddClick(); }, u"短信提醒时文字要小于70个汉字！"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field);
        dialog->ShowSequence();
        dialog->SelectPage(c.Page, true);
        c.Fill(*dialog, c.Given);
        EXPECT_EQ(c.Read(*dialog), c.Given) << "the field took the whole paste";
        ui.notices.clear();
        const int queued = Queued().size();
        QElapsedTimer timer;
        timer.start();
        c.Act(*dialog);
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(ui.notices, QStringList { c.Notice });
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(c.Read(*dialog), c.Given);
        EXPECT_EQ(Queued().size(), queued);
    }
}

// Sending the picture when the file went, when the image store answers with
// 50 MB, and when it never answers: a notice, the window keeps answering
// meanwhile, and the picture and the recipients stay for another try.
TEST_F(CollectDialog, APictureThatCannotBeSentKeepsEverything)
{
    TinyHttpServer store;
    store.Serve("/big", { 200, QByteArray(50 * 1024 * 1024, 'j') + ".jpg" });
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString file = home.filePath(u"PintaroUserImg.jpg"_s);
    const auto picture = [&] {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.save(file, "JPG");
    };
    const struct
    {
        const char *Case;
        QString UploadUrl;
        bool RemoveFile;
        QString Notice;
    } cases[] = {
        { "file deleted", QString::fromLatin1(store.BaseUrl()) + u"/big"_s, true,
            u"图片文件不存在："_s + file },
        { "50 MB answer", QString::fromLatin1(store.BaseUrl()) + u"/big"_s, false,
            u"图片上传失败"_s },
        { "no answer", u"http://127.0.0.1:%1/x"_s.arg(silent.serverPort()), false,
            u"图片上传失败"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        ServiceConfig config = Service();
        config.ImageUploadUrl = c.UploadUrl;
        SetService(config);
        picture();
        dialog->ShowSequence();
        dialog->PictureFile = file;
        dialog->PageControl->setTabVisible(Tfrm_Collected::PagePic, true);
        dialog->SelectPage(Tfrm_Collected::PagePic, true);
        dialog->PicShare.SendTo->setText(u"bob@localhost;"_s);
        dialog->UploadTimeoutMs = 1000;
        if (c.RemoveFile)
            QFile::remove(file);
        ui.notices.clear();

        // The longest pause of the user-interface thread while it waits.
        QElapsedTimer beat;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(
            &ticker, &QTimer::timeout, [&] { longest = std::max(longest, beat.restart()); });
        beat.start();
        ticker.start();
        dialog->btn_Pic_SendTo->click();
        ASSERT_TRUE(WaitFor([&] { return !ui.notices.isEmpty(); }, 20000));
        ticker.stop();
        EXPECT_EQ(ui.notices.value(0), c.Notice);
        EXPECT_LT(longest, 1000) << "the window stopped answering";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->PictureFile, file);
        EXPECT_EQ(dialog->PicShare.SendTo->text(), u"bob@localhost;");
        EXPECT_TRUE(dialog->btn_Pic_SendTo->isEnabled());
    }
}

// Pictures for a human: every page and the small dialogs, in the language
// of LANG, written as widget grabs into PINTARO_SCREENSHOT_DIR.
class CollectScreens : public CollectDialog
{
protected:
    int Language() const override
    {
        return qEnvironmentVariable("LANG").startsWith(u"zh_CN"_s) ? 0 : 5;
    }
};

TEST_F(CollectScreens, EveryPage)
{
    const QString folder = qEnvironmentVariable("PINTARO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "PINTARO_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    const QString suffix = (Language() == 0 ? u"-zh"_s : u"-en"_s)
        + (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? u"-x2"_s : u""_s);
    const auto take = [&](QWidget *w, const QString &name) {
        WaitFor([] { return false; }, 300);
        EXPECT_TRUE(w->grab().save(folder + u"/collect-"_s + name + suffix + u".png"_s));
    };
    dialog->ShowSequence();
    take(dialog, u"brief"_s);
    dialog->Brief.Share.Toggle->click();
    take(dialog, u"brief-friends"_s);
    const char *pages[] = { "brief", "www", "note", "recommend", "reminder", "picture" };
    for (int page = 1; page < 6; ++page) {
        if (page == Tfrm_Collected::PagePic) {
            QPixmap picture(300, 150);
            picture.fill(Qt::darkCyan);
            dialog->Img_Pic_Preview->SetPicture(picture);
            dialog->PageControl->setTabVisible(page, true);
        }
        dialog->PageControl->setCurrentIndex(page);
        // The recommend page has no list and hides it for the pages after it.
        TShareBlock *share = dialog->ShareOf(page);
        if (share && !share->Panel->isVisible())
            dialog->ToggleFriendList(*share);
        take(dialog, QString::fromLatin1(pages[page]) + (share ? u"-friends"_s : u""_s));
    }
    dialog->ToggleFriendList(*dialog->ShareOf(Tfrm_Collected::PagePic));
    take(dialog, u"picture"_s);
    dialog->PageControl->setCurrentIndex(Tfrm_Collected::PageWaitDeal);
    take(dialog, u"reminder"_s);

    Tfrm_GroupOper groups(GroupKindBrief, program->context.Session->Brief, Language());
    groups.show();
    take(&groups, u"group"_s);
    Tfrm_Bind bind(program->context);
    for (QWidget *page : { bind.One, bind.Two, bind.Three }) {
        bind.show();
        bind.Pages->setCurrentWidget(page);
        take(&bind, u"bind-"_s + QString::number(bind.Pages->currentIndex() + 1));
    }
    QPixmap screen(800, 500);
    screen.fill(Qt::lightGray);
    Tfrm_Capture capture(Language(), screen);
    capture.setWindowState(Qt::WindowNoState);
    capture.resize(800, 500);
    capture.Selection.LeftPress({ 200, 150 });
    capture.Selection.MouseMove({ 500, 350 });
    capture.Selection.Release();
    capture.show();
    take(&capture, u"capture"_s);
}

// How long the show sequence takes with 2,000 groups and 1,000 friends in
// the shown list; a figure for people, printed, not a timed test.
TEST_F(CollectDialog, OpeningWithManyGroupsAndFriends)
{
    if (!qEnvironmentVariableIsSet("PINTARO_MEASURE"))
        GTEST_SKIP() << "PINTARO_MEASURE not set";
    TSessionCore &session = *program->context.Session;
    for (int i = 0; i < 2000; ++i)
        AddGroup(session.Brief, QString::number(100 + i), u"分类%1"_s.arg(i));
    auto group = std::make_unique<TRosterGroup>();
    group->Name = u"Many"_s;
    for (int i = 0; i < 1000; ++i) {
        auto r = std::make_unique<TRoster>();
        r->Jid = u"f%1@localhost"_s.arg(i);
        r->Name = u"好友%1"_s.arg(i);
        group->Members << r->Jid;
        session.Roster.Add(std::move(r));
    }
    session.RosterGroups.Add(std::move(group));
    dialog->ShowSequence();
    dialog->CloseDialog();
    QElapsedTimer timer;
    timer.start();
    dialog->ShowSequence();
    dialog->Brief.Share.Toggle->click();
    const qint64 ms = timer.elapsed();
    std::printf("show sequence with 2000 groups and the list of 1000 friends: %lld ms\n",
        static_cast<long long>(ms));
    EXPECT_EQ(dialog->Brief.Grid->rowCount(), 502);
}
