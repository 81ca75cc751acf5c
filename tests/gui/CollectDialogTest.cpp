// The collect dialog's widgets offscreen: the show sequence, the grids and
// the empty-cell rule, the checks before a save, the friend lists' ticks,
// the group dialog.

#include "../app/TinyHttpServer.h"
#include "CollectDialogFixture.h"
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
#include "session/Manage.h"
#include "session/U_Texts.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextList>
#include <QtNetwork/QTcpServer>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <cstdio>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;
using namespace pintaro::testgui;

TEST_F(CollectDialog, ShowSequenceFillsFieldsAndGrids)
{
    // ShowSequence takes the title and address from the fixture's Detect; "%E8%8C%B6" in the
    // address is shown decoded.
    dialog->ShowSequence();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsShown);
    EXPECT_EQ(dialog->CurrentPage(), 0);
    EXPECT_EQ(dialog->Brief->Name->text(), u"Tea 茶");
    EXPECT_EQ(dialog->Brief->Url->text(), u"http://tea.example/茶?q=c++") << "a + stays a +";
    EXPECT_EQ(dialog->Www->Url->text(), dialog->Brief->Url->text());
    EXPECT_EQ(dialog->Recommend->Edt_Up_Name->text(), u"Tea 茶");
    EXPECT_FALSE(dialog->PageControl->isTabVisible(Tfrm_Collected::PagePic));
    // 377 is the height with the friend panel closed; the friend-list test measures the open
    // height against it.
    EXPECT_EQ(dialog->height(), 377);

    // Six groups, four to a row.
    QTableWidget *grid = dialog->Brief->Grid;
    // The bookmark list has six groups ("-1", 11 to 15), so four to a row gives two rows: the
    // fourth at (0, 3), the fifth and sixth at (1, 0) and (1, 1).
    EXPECT_EQ(grid->rowCount(), 2);
    const struct
    {
        int Row, Column;
        QString Name;
    } cells[] = { { 0, 0, u"未分类"_s }, { 0, 3, u"分类3"_s }, { 1, 0, u"分类4"_s },
        { 1, 1, u"分类5"_s } };
    for (const auto &c : cells)
        EXPECT_EQ(grid->item(c.Row, c.Column)->text(), c.Name);
    // Cells past the last group hold no item at all, not an empty one.
    EXPECT_EQ(grid->item(1, 2), nullptr);
    // The site list's single group 21 fills one row.
    EXPECT_EQ(dialog->Www->Grid->rowCount(), 1);
}

TEST_F(CollectDialog, AnAddressThatCannotBeDecodedIsShownAsItCame)
{
    // "100%/x" has a percent without two hex digits, so decoding fails and every field shows the
    // raw address.
    detectedUrl = u"http://a.example/100%/x"_s;
    dialog->ShowSequence();
    EXPECT_EQ(dialog->Brief->Url->text(), detectedUrl);
    EXPECT_EQ(dialog->Brief->Name->text(), detectedTitle);
    EXPECT_EQ(dialog->Recommend->Edt_Up_Url->text(), detectedUrl);
}

TEST_F(CollectDialog, ClickingAGroupChecksThenSavesAndCloses)
{
    dialog->ShowSequence();
    const int before = Queued().size();

    // Checks first: the dialog stays open with what was typed.
    dialog->Brief->Name->setText(QString(257, QChar(u'中')));
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
    EXPECT_EQ(ui.notices.value(0), u"名称过长！");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Brief->Name->text().size(), 257);
    dialog->Brief->Name->setText(u"Tea"_s);
    // With the name accepted, the file: address is the next thing refused.
    dialog->Brief->Url->setText(u"file:///etc/hosts"_s);
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
    EXPECT_EQ(ui.notices.value(1), u"URL无效！");

    // The cell after the last group: nothing, not even a notice.
    dialog->Brief->Url->setText(u"http://tea.example/"_s);
    dialog->Brief->Tag->setText(u"多个关键词用空格隔开，如：娱乐 学习"_s);
    // Row 1, column 2 lies past the sixth group, so the click does nothing. The keyword field's
    // prompt, set here as text, is cleared all the same.
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 1, 2);
    EXPECT_EQ(ui.notices.size(), 2);
    EXPECT_EQ(Queued().size(), before);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->Brief->Tag->text().isEmpty()) << "the placeholder is cleared all the same";

    // The unclassified group saves with an empty group name.
    dialog->Brief->Pri->setChecked(true);
    // Cell (0, 0) is group "-1": its shown name is not sent, the request has an empty groupName,
    // and the ticked private box gives <private>1</private>.
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 0);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsShown);
    const QStringList queued = Queued();
    ASSERT_EQ(queued.size(), before + 1);
    const QString add = queued.last();
    EXPECT_TRUE(add.contains(u"jabber:iq:briefUser")) << add.toStdString();
    EXPECT_TRUE(add.contains(u"<groupId>-1</groupId>")) << add.toStdString();
    // Both the written-out and the self-closing empty element are accepted.
    EXPECT_TRUE(add.contains(u"<groupName></groupName>") || add.contains(u"<groupName/>"))
        << add.toStdString();
    EXPECT_TRUE(add.contains(u"<private>1</private>")) << add.toStdString();
}

TEST_F(CollectDialog, FriendListTicksFillTheRecipients)
{
    dialog->ShowSequence();
    TShareBlock &share = *dialog->Brief->Share;
    // Two clicks open and close the panel once, so the closed height is taken after a full cycle
    // rather than from the first opening.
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
    // The group reads online/total, 1 of 2 since only carol is online. Online friends come first
    // even though bob was added before carol.
    EXPECT_EQ(group->text(0), u"朋友(1/2)");
    EXPECT_EQ(group->child(0)->text(0), u"carol(在线)");
    EXPECT_EQ(group->child(1)->text(0), u"bob(离线)");

    // Ticking the group ticks each member and writes their addresses in tree order, each ended by
    // ";".
    group->setCheckState(0, Qt::Checked);
    EXPECT_EQ(share.SendTo->text(), u"carol@localhost;bob@localhost;");
    // Unticking one member leaves the group partly ticked and removes only that address.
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
    EXPECT_TRUE(dialog->Www->Share->Panel->isVisible());
    dialog->PageControl->setCurrentIndex(Tfrm_Collected::PageUp);
    EXPECT_TRUE(dialog->FriendPanelHidden);
}

TEST_F(CollectDialog, CopyOnlyNeedsAFriendAndSendsAtOnce)
{
    dialog->ShowSequence();
    const int before = Queued().size();
    dialog->Brief->Url->setText(u"tea.example"_s);
    dialog->CopyOnlyClick(Tfrm_Collected::PageBrief);
    EXPECT_EQ(ui.notices.value(0), u"请选择抄送好友！");
    dialog->Brief->Share->SendTo->setText(u"bob@localhost;"_s);
    dialog->CopyOnlyClick(Tfrm_Collected::PageBrief);
    // One copy; the ping behind it (the outbox's confirmation of a message)
    // is no second one.
    const QStringList filed = Queued().mid(before);
    // Only <message stanzas are counted, so the outbox ping filed after the copy is left out.
    ASSERT_EQ(filed.filter(u"<message"_s).size(), 1);
    EXPECT_TRUE(filed.filter(u"<message"_s).first().contains(u"http://tea.example"))
        << "no scheme check, http:// added";
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CollectDialog, NotePageRefusesAPictureWithoutText)
{
    dialog->ShowSequence();
    dialog->SelectPage(Tfrm_Collected::PageNote, true);
    // A picture with no text counts as empty, and the dialog stays open.
    dialog->Note->WB->setHtml(u"<p><img src='x.png'></p>"_s);
    dialog->NoteSaveClick();
    EXPECT_EQ(ui.notices.value(0), u"便签内容不能为空！");
    EXPECT_TRUE(dialog->isVisible());
    dialog->Note->WB->setHtml(u"<p><b>Bold</b> &amp; plain</p>"_s);
    dialog->NoteSaveClick();
    EXPECT_FALSE(dialog->isVisible());
    const QString add = Queued().last();
    EXPECT_TRUE(add.contains(u"jabber:iq:note")) << add.toStdString();
    // The ampersand may arrive escaped once or twice.
    EXPECT_TRUE(add.contains(u"Bold &amp;amp; plain") || add.contains(u"Bold &amp; plain"))
        << add.toStdString();
}

// A note a friend sent is collected as it came: its text with every
// bracket, its style without the pictures it names.
TEST_F(CollectDialog, AReceivedNoteIsCollectedAsItCame)
{
    QTemporaryDir pictures;
    const QString picture = WriteBigPicture(pictures.filePath(u"big.png"_s));
    ASSERT_FALSE(picture.isEmpty());
    const QString text = u"a<b and c>d"_s;
    const QString styles[] = {
        QString(),
        u"<p><b>a&lt;b and c&gt;d</b><img src=\"%1\"></p>"_s.arg(picture),
    };
    // The same text is opened without a style and with a style holding the escaped text plus a
    // picture; both must give the same plain text and saved content.
    for (const QString &style : styles) {
        SCOPED_TRACE(style.toStdString());
        dialog->OpenReceived(
            { { u"page"_s, u"note"_s }, { u"noteText"_s, text }, { u"noteStyle"_s, style } });
        ASSERT_EQ(dialog->CurrentPage(), int(Tfrm_Collected::PageNote));
        // The image sits in the document as an object replacement character, which is removed
        // before comparing.
        EXPECT_EQ(dialog->Note->WB->toPlainText().remove(QChar::ObjectReplacementCharacter), text);
        EXPECT_LT(dialog->Note->WB->document()->size().height(), 300); // the picture was not read
        const int before = Queued().size();
        dialog->NoteSaveClick();
        ASSERT_EQ(Queued().size(), before + 1);
        // The saved content is the plain text with each bracket escaped once.
        EXPECT_TRUE(Queued().last().contains(u"<content>a&lt;b and c&gt;d</content>"_s))
            << Queued().last().toStdString();
    }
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
    // Each case sets the content, the chkbx_None tick and a date some days from today, then
    // expects exactly its notice with the dialog still open.
    for (const auto &c : cases) {
        ui.notices.clear();
        dialog->Reminder->memo_WD_Content->setPlainText(c.Content);
        dialog->Reminder->chkbx_None->setChecked(c.None);
        dialog->Reminder->dtp_Remind->setDate(QDate::currentDate().addDays(c.DaysAhead));
        dialog->ReminderAddClick();
        EXPECT_EQ(ui.notices.value(0), c.Notice) << c.Content.toStdString();
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_FALSE(dialog->Reminder->dtp_EndDate->isEnabled());
    // The tomorrow link unticks chkbx_None and enables the end date, which was disabled while
    // chkbx_None was ticked.
    dialog->Reminder->lbl_WD_Tomorrow->Click();
    EXPECT_FALSE(dialog->Reminder->chkbx_None->isChecked());
    EXPECT_TRUE(dialog->Reminder->dtp_EndDate->isEnabled());
}

TEST_F(CollectDialog, OpeningNeedsASignedInSession)
{
    // Without a signed-in session the command still counts as handled, but it only gives the
    // notice and leaves the dialog closed.
    EXPECT_TRUE(program->context.Hub.RunCommand(commands::CollectBookmark));
    EXPECT_EQ(ui.notices.value(0), u"尚未登录！");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CollectDialog, GroupDialogRefusesExistingAndReservedNames)
{
    Tfrm_GroupOper groups(GroupKindBrief, program->context.Session->Brief, 0);
    // The ";"-separated names are checked one by one. One existing name refuses the whole entry
    // and is named in the notice, and the text is kept.
    groups.edt_GroupName->setText(u"新的;分类2"_s);
    groups.btn_OK->click();
    EXPECT_EQ(ui.notices.value(0), u"组名“分类2”已经存在！");
    EXPECT_EQ(groups.result(), QDialog::Rejected);
    EXPECT_EQ(groups.edt_GroupName->text(), u"新的;分类2") << "kept for correcting";
    groups.edt_GroupName->setText(u"未分类"_s);
    // The unclassified group's name is reserved and is refused by clearing the field.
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
    // Pressing at (150, 120) and dragging back to (50, 20) selects the 100×100 rectangle between
    // them, which is the saved image's size.
    capture.Selection.LeftPress({ 150, 120 });
    capture.Selection.MouseMove({ 50, 20 });
    capture.Selection.Release();
    EXPECT_FALSE(capture.CaptureAt({ 300, 200 })) << "outside the rectangle";
    // A click inside the rectangle captures it; (300, 200) lies outside and captures nothing.
    EXPECT_TRUE(capture.CaptureAt({ 100, 70 }));
    const QImage saved(capture.PictureFile);
    EXPECT_EQ(saved.size(), QSize(100, 100));
    // 0x0077 covers the group and other bits of QFile::Permissions, so only the owner may read or
    // write the file.
    EXPECT_EQ(QFile::permissions(capture.PictureFile) & 0x0077, 0) << "mode 0600";

    // A folder that cannot be written: the user hears of it.
    Tfrm_Capture denied(0, screen);
    // /proc takes no new files, so the save fails and CaptureAt returns false with a notice.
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
    // KeepOnTop is registered as a counter so each way of closing can be checked for exactly one
    // raise.
    program->context.Hub.RegisterCommand(commands::KeepOnTop, [&] { ++raised; });
    const struct
    {
        const char *Way;
        std::function<void(Tfrm_Collected &)> Close;
    } ways[] = {
        { "the × label", [](Tfrm_Collected &d) { d.lbl_Close->Click(); } },
        { "Esc",
            [](Tfrm_Collected &d) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&d, &esc);
            } },
        { "the note page's cancel", [](Tfrm_Collected &d) { d.Note->btn_Cancel->click(); } },
        { "the window's close", [](Tfrm_Collected &d) { d.close(); } },
        { "a save",
            [](Tfrm_Collected &d) {
                d.Brief->Url->setText(u"http://tea.example/"_s);
                d.GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
            } },
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.Way);
        dialog->ShowSequence();
        // The counter is reset so only raises from this close count.
        raised = 0;
        w.Close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(raised, 0) << "posted: after the dialog is gone";
        // The raise is posted, so it arrives only once the event loop runs.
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
        // Request hands the fixed answer to the callback at once, before returning.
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
    // Two pixels of four bytes each: 2 × 1 × 4 = 8 bytes.
    fromX11.Pixels = QByteArray(8, '\xff');
    TScreenPicture cancelled;
    cancelled.Result = TScreenPicture::Cancelled;
    TScreenPicture failed;
    // Only the error text is set; Result stays as constructed.
    failed.Error = u"no session bus"_s;
    TScreenPicture unreadable = fromPortal;
    // A copy of the portal answer that names a file never written.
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
        // The tool function records the screen size the tool got and returns Rejected, so nothing
        // is captured.
        CaptureWith(program->context, *dialog, std::make_shared<Answering>(c.Answer),
            [&](Tfrm_Capture &tool) {
                ran = true;
                seen = tool.Screen().size();
                return int(QDialog::Rejected);
            });
        // The answer may be handled from the event loop, so the test waits briefly for a tool run
        // or a notice. For the silent cases the wait simply runs out.
        WaitFor([&] { return ran || !ui.notices.isEmpty(); }, 300);
        EXPECT_EQ(seen, c.ToolScreen);
        // Notice holds only the start of the text, since the reason after it comes from the
        // failure.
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
    // 100,000 characters is far past every limit checked here.
    const QString huge(100000, QChar(u'长'));
    const struct
    {
        const char *Field;
        int Page;
        QString Given;
        // For each field: how to paste into it, how to read it back, and the action that triggers
        // the check.
        std::function<void(Tfrm_Collected &, const QString &)> Fill;
        std::function<QString(Tfrm_Collected &)> Read;
        std::function<void(Tfrm_Collected &)> Act;
        QString Notice;
    } cases[] = {
        { "bookmark name", Tfrm_Collected::PageBrief, huge,
            [](Tfrm_Collected &d, const QString &t) { d.Brief->Name->setText(t); },
            [](Tfrm_Collected &d) { return d.Brief->Name->text(); },
            [](Tfrm_Collected &d) { d.GridCellClicked(Tfrm_Collected::PageBrief, 0, 1); },
            u"名称过长！"_s },
        { "site keywords", Tfrm_Collected::PageWww, huge,
            [](Tfrm_Collected &d, const QString &t) { d.Www->Tag->setText(t); },
            [](Tfrm_Collected &d) { return d.Www->Tag->text(); },
            [](Tfrm_Collected &d) { d.CopyOnlyClick(Tfrm_Collected::PageWww); },
            u"关键词过长！"_s },
        { "recommendation comment", Tfrm_Collected::PageUp, huge,
            [](Tfrm_Collected &d, const QString &t) {
                d.Recommend->Mmo_Up_Comment->setPlainText(t);
            },
            [](Tfrm_Collected &d) { return d.Recommend->Mmo_Up_Comment->toPlainText(); },
            [](Tfrm_Collected &d) { d.GridCellClicked(Tfrm_Collected::PageUp, 0, 0); },
            u"关键词过长！"_s },
        { "address with control characters", Tfrm_Collected::PageBrief,
            u"http://a.example/\x01\x1b[0m"_s,
            [](Tfrm_Collected &d, const QString &t) { d.Brief->Url->setText(t); },
            [](Tfrm_Collected &d) { return d.Brief->Url->text(); },
            [](Tfrm_Collected &d) { d.GridCellClicked(Tfrm_Collected::PageBrief, 0, 1); },
            u"URL无效！"_s },
        { "reminder text", Tfrm_Collected::PageWaitDeal, huge,
            [](Tfrm_Collected &d, const QString &t) {
                d.Reminder->memo_WD_Content->setPlainText(t);
            },
            [](Tfrm_Collected &d) { return d.Reminder->memo_WD_Content->toPlainText(); },
            [](Tfrm_Collected &d) { d.ReminderAddClick(); }, u"短信提醒时文字要小于70个汉字！"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field);
        dialog->ShowSequence();
        dialog->SelectPage(c.Page, true);
        c.Fill(*dialog, c.Given);
        // The field must hold the whole paste, so a refusal cannot come from the widget having cut
        // it short.
        EXPECT_EQ(c.Read(*dialog), c.Given) << "the field took the whole paste";
        ui.notices.clear();
        const int queued = Queued().size();
        QElapsedTimer timer;
        timer.start();
        c.Act(*dialog);
        // Ten seconds is a loose bound; a check that first walked the whole text slowly would
        // exceed it.
        EXPECT_LT(timer.elapsed(), 10000); // refused at once, not after reading it all
        // Comparing lists fails on any second notice, not just a wrong first one.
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
    // /big answers with 50 MB of data followed by ".jpg". The silent server accepts connections
    // and never replies.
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
        bool WaitsForTheLimit;
    } cases[] = {
        { "file deleted", QString::fromLatin1(store.BaseUrl()) + u"/big"_s, true,
            u"图片文件不存在："_s + file, false },
        { "50 MB answer", QString::fromLatin1(store.BaseUrl()) + u"/big"_s, false,
            u"图片上传失败"_s, false },
        { "no answer", u"http://127.0.0.1:%1/x"_s.arg(silent.serverPort()), false,
            u"图片上传失败"_s, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        ServiceConfig config = Service();
        config.ImageUploadUrl = c.UploadUrl;
        SetService(config);
        picture();
        dialog->ShowSequence();
        dialog->Picture->PictureFile = file;
        dialog->PageControl->setTabVisible(Tfrm_Collected::PagePic, true);
        dialog->SelectPage(Tfrm_Collected::PagePic, true);
        dialog->Picture->Share->SendTo->setText(u"bob@localhost;"_s);
        // One second for the silent case, well inside the 20 seconds the wait below allows.
        dialog->Picture->UploadTimeoutMs = 1000;
        // Removing the file after setup requires the send to look for the file when clicked.
        if (c.RemoveFile)
            QFile::remove(file);
        ui.notices.clear();

        // The user-interface thread's ticks while it waits: a window that
        // stopped answering until the upload gave up (a second) has none.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        dialog->Picture->btn_Pic_SendTo->click();
        // Apart from the missing file, the click must return before any outcome, with the upload
        // running while the event loop turns.
        if (!c.RemoveFile)
            EXPECT_TRUE(ui.notices.isEmpty()) << "the click waited for the upload";
        ASSERT_TRUE(WaitFor([&] { return !ui.notices.isEmpty(); }, 20000));
        ticker.stop();
        EXPECT_EQ(ui.notices.value(0), c.Notice);
        // At 20 ms a tick, three or more ticks show the loop kept running through the one-second
        // wait.
        if (c.WaitsForTheLimit)
            EXPECT_GE(ticks, 3) << "the window stopped answering";
        EXPECT_TRUE(dialog->isVisible());
        // Nothing is cleared on failure: the file, the recipients and an enabled send button allow
        // another try.
        EXPECT_EQ(dialog->Picture->PictureFile, file);
        EXPECT_EQ(dialog->Picture->Share->SendTo->text(), u"bob@localhost;");
        EXPECT_TRUE(dialog->Picture->btn_Pic_SendTo->isEnabled());
    }
}

// The dialog takes the keyboard as it opens: the name when nothing was
// detected, the first group when a page was, and what is typed at once
// lands in the name either way.
TEST_F(CollectDialog, OpensWithTheKeyboardWhereTheUserGoesOn)
{
    const struct
    {
        const char *Case;
        QString Title, Url;
        bool GroupFirst;
    } cases[] = {
        { "nothing detected", {}, {}, false },
        { "a page detected", u"Tea"_s, u"http://tea.example/"_s, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        detectedTitle = c.Title;
        detectedUrl = c.Url;
        // ShowActive waits until the dialog is the active window, so focus is checked as after a
        // real opening.
        ShowActive();
        QWidget *first = QApplication::focusWidget();
        if (c.GroupFirst) {
            EXPECT_EQ(first, dialog->Brief->Grid);
            // With a page detected, the keyboard starts on the first group's cell.
            EXPECT_EQ(dialog->Brief->Grid->currentItem(), dialog->Brief->Grid->item(0, 0));
        } else {
            EXPECT_EQ(first, dialog->Brief->Name);
        }
        ASSERT_NE(first, nullptr);
        // Each key to where the keyboard is at that moment, as typing goes.
        for (const QChar c : u"Oolong 2"_s)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        // Either way the typed text follows the detected title in the name, and its space does not
        // save into a group, as Space on the grid would.
        EXPECT_EQ(dialog->Brief->Name->text(), c.Title + u"Oolong 2"_s);
        EXPECT_EQ(Queued().size(), 0) << "typing saves nothing";
        // Closing ends the round, so the next ShowActive opens afresh.
        dialog->CloseDialog();
    }
}

// Tab walks the whole page and comes round again: one Tab leaves the group
// grid, the header links and the tabs are on the way.
TEST_F(CollectDialog, TabOrderIsCompleteAndLeavesTheGrid)
{
    // With nothing detected the keyboard starts on the name, which gives the walk a known start
    // and end.
    detectedTitle.clear();
    detectedUrl.clear();
    ShowActive();
    ASSERT_EQ(QApplication::focusWidget(), dialog->Brief->Name);
    QList<QWidget *> visited;
    // Forty presses bound the walk in case the cycle never returns to the name.
    do {
        visited << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } while (QApplication::focusWidget() != dialog->Brief->Name && visited.size() < 40);
    ASSERT_EQ(QApplication::focusWidget(), dialog->Brief->Name) << "the cycle comes back";
    TBookmarkPage &p = *dialog->Brief;
    const QList<QWidget *> start { p.Name, p.Url, p.Tag, p.Share->SendTo, p.Share->Toggle,
        p.AddGroup, p.Grid, p.Pub };
    // The first eight stops are the page's controls in this order.
    EXPECT_EQ(visited.mid(0, start.size()), start);
    // The grid is a single stop: Tab leaves it instead of moving to the next cell.
    EXPECT_EQ(visited.count(p.Grid), 1);
    for (QWidget *header : std::initializer_list<QWidget *> {
             dialog->lbl_MyPintaro, dialog->lbl_HotList, dialog->lbl_Minimise, dialog->lbl_Close })
        EXPECT_TRUE(visited.contains(header)) << header->toolTip().toStdString();
    EXPECT_TRUE(visited.contains(dialog->PageControl->tabBar()));

    // A link with the keyboard on it shows it.
    dialog->Brief->AddGroup->clearFocus();
    const QImage without = dialog->Brief->AddGroup->grab().toImage();
    dialog->Brief->AddGroup->setFocus(Qt::TabFocusReason);
    EXPECT_NE(dialog->Brief->AddGroup->grab().toImage(), without);
}

// Window roles and scripts find the controls by their designer names,
// whatever the code calls them; each name stands for one control.
TEST_F(CollectDialog, ControlsKeepTheirDesignerNames)
{
    const struct
    {
        const char *Name;
        QWidget *Control;
    } cases[] = {
        { "Label19", dialog->lbl_Title },
        { "Label14", dialog->lbl_MyPintaro },
        { "Label21", dialog->lbl_HotList },
        { "Label20", dialog->lbl_Minimise },
        { "Label18", dialog->lbl_Close },
        { "Label16", dialog->Recommend->lbl_GridCaption },
        { "Button6", dialog->Picture->btn_Pic_Cancel },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Searching by object name must find exactly one widget, the one the code holds.
        const QList<QWidget *> found = dialog->findChildren<QWidget *>(QString::fromLatin1(c.Name));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first(), c.Control);
    }
    EXPECT_EQ(dialog->objectName(), u"Tfrm_Collected");
}

TEST_F(CollectDialog, EnterOrSpaceOnAGroupSavesIntoIt)
{
    const struct
    {
        const char *Case;
        Qt::Key Key;
    } keys[] = { { "Enter", Qt::Key_Return }, { "keypad Enter", Qt::Key_Enter },
        { "Space", Qt::Key_Space } };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.Case);
        ShowActive();
        QTableWidget *grid = dialog->Brief->Grid;
        ASSERT_EQ(QApplication::focusWidget(), grid);
        // From the first group, Down then Right lands on row 1, column 1.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Right); // 分类5, id 15
        const int before = Queued().size();
        // Return, keypad Enter and Space each save into the current group and close the dialog.
        QTest::keyClick(grid, k.Key);
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_EQ(Queued().size(), before + 1);
        EXPECT_TRUE(Queued().last().contains(u"<groupId>15</groupId>"))
            << Queued().last().toStdString();
    }
}

TEST_F(CollectDialog, CtrlEnterSavesFromAnyField)
{
    const struct
    {
        const char *Field;
        int Page;
        std::function<QWidget *(Tfrm_Collected &)> Widget;
        QString Expected; // in the request
    } fields[] = {
        { "name", Tfrm_Collected::PageBrief, [](Tfrm_Collected &d) { return d.Brief->Name; },
            u"<groupId>12</groupId>"_s },
        { "keywords", Tfrm_Collected::PageBrief, [](Tfrm_Collected &d) { return d.Brief->Tag; },
            u"<groupId>12</groupId>"_s },
        { "recipients", Tfrm_Collected::PageBrief,
            [](Tfrm_Collected &d) { return d.Brief->Share->SendTo; }, u"<groupId>12</groupId>"_s },
        { "site address", Tfrm_Collected::PageWww, [](Tfrm_Collected &d) { return d.Www->Url; },
            u"<groupId>21</groupId>"_s },
        { "recommendation comment", Tfrm_Collected::PageUp,
            [](Tfrm_Collected &d) { return d.Recommend->Mmo_Up_Comment; },
            u"jabber:iq:newsUser"_s },
        { "note editor", Tfrm_Collected::PageNote, [](Tfrm_Collected &d) { return d.Note->WB; },
            u"jabber:iq:note"_s },
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.Field);
        ShowActive();
        dialog->PageControl->setCurrentIndex(f.Page);
        if (f.Page == Tfrm_Collected::PageBrief)
            dialog->Brief->Grid->setCurrentCell(0, 2); // as the mouse over a group leaves it
        QWidget *field = f.Widget(*dialog);
        field->setFocus();
        // An empty note would be refused, so the note case types some text first.
        if (f.Page == Tfrm_Collected::PageNote)
            QTest::keyClicks(field, u"milk"_s);
        const int before = Queued().size();
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_GT(Queued().size(), before);
        // The save's request is the first one filed after the key; others may follow it.
        EXPECT_TRUE(Queued().at(before).contains(f.Expected)) << Queued().at(before).toStdString();
    }
}

// After a save with keywords the next page does not propose them again.
TEST_F(CollectDialog, KeywordsStartEmptyForTheNextPage)
{
    dialog->ShowSequence();
    for (QLineEdit *tag : { dialog->Brief->Tag, dialog->Www->Tag, dialog->Note->Edt_Note_Tag })
        tag->setText(u"绿茶 乌龙"_s);
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
    ASSERT_TRUE(Queued().last().contains(u"绿茶 乌龙")) << "saved with the keywords";
    detectedUrl = u"http://other.example/"_s;
    // A new address is detected, and all three keyword fields must open empty, including those of
    // pages not saved.
    dialog->ShowSequence();
    for (QLineEdit *tag : { dialog->Brief->Tag, dialog->Www->Tag, dialog->Note->Edt_Note_Tag }) {
        EXPECT_TRUE(tag->text().isEmpty()) << tag->text().toStdString();
        // Typed keywords look typed, not like the grey placeholder.
        EXPECT_EQ(tag->palette().color(QPalette::Text),
            dialog->Brief->Name->palette().color(QPalette::Text));
    }
}

namespace {

// The character format of the last letter of the first occurrence of word.
QTextCharFormat FormatOf(QTextEdit *editor, const QString &word)
{
    // find selects the word, and charFormat reads the format at the selection's end. A missing
    // word gives a default format, so the checks fail instead of crashing.
    const QTextCursor found = editor->document()->find(word);
    return found.isNull() ? QTextCharFormat() : found.charFormat();
}

} // namespace

// The note editor formats with the usual shortcuts and its bar, and the
// saved note carries the formats.
TEST_F(CollectDialog, NoteEditorFormatsByShortcutAndBar)
{
    ShowActive();
    dialog->SelectPage(Tfrm_Collected::PageNote, true);
    QTextEdit *editor = dialog->Note->WB;
    ASSERT_EQ(QApplication::focusWidget(), editor);
    // Each call turns the format on with Ctrl and the key, types the word, turns it off and types
    // a space, so the gaps stay plain.
    const auto typed = [&](Qt::Key key, const QString &word) {
        QTest::keyClick(editor, key, Qt::ControlModifier);
        QTest::keyClicks(editor, word);
        QTest::keyClick(editor, key, Qt::ControlModifier);
        QTest::keyClicks(editor, u" "_s);
    };
    typed(Qt::Key_B, u"strong"_s);
    typed(Qt::Key_I, u"slanted"_s);
    typed(Qt::Key_U, u"lined"_s);
    // Colour-menu action 1 gives the colour expected below as #CC0000; action 0 takes it off
    // again.
    dialog->Note->btn_Colour->menu()->actions().at(1)->trigger(); // red
    QTest::keyClicks(editor, u"red"_s);
    dialog->Note->btn_Colour->menu()->actions().at(0)->trigger();
    QTest::keyClicks(editor, u" plain"_s);
    // Return starts a new block, so the list covers only "item".
    QTest::keyClick(editor, Qt::Key_Return);
    dialog->Note->btn_List->click();
    QTest::keyClicks(editor, u"item"_s);

    EXPECT_EQ(FormatOf(editor, u"strong"_s).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatOf(editor, u"slanted"_s).fontItalic());
    EXPECT_TRUE(FormatOf(editor, u"lined"_s).fontUnderline());
    EXPECT_EQ(FormatOf(editor, u"red"_s).foreground().color(), QColor(0xCC, 0x00, 0x00));
    const QTextCharFormat plain = FormatOf(editor, u"plain"_s);
    EXPECT_FALSE(plain.fontWeight() == QFont::Bold || plain.fontItalic() || plain.fontUnderline());
    EXPECT_NE(editor->document()->find(u"item"_s).currentList(), nullptr);
    EXPECT_EQ(editor->document()->find(u"plain"_s).currentList(), nullptr);
    EXPECT_TRUE(dialog->Note->btn_List->isChecked()) << "the bar shows where the cursor is";

    dialog->NoteSaveClick();
    const QString add = Queued().last();
    ASSERT_TRUE(add.contains(u"jabber:iq:note")) << add.toStdString();
    // The saved note carries the formats as CSS. The list tag is accepted with "<" written as
    // &lt;, &amp;lt; or $lt;.
    for (const char *kept : { "font-weight:700", "font-style:italic", "text-decoration: underline",
             "color:#cc0000", "(&lt;|&amp;lt;|\\$lt;)ul" })
        EXPECT_TRUE(add.contains(QRegularExpression(QString::fromLatin1(kept))))
            << kept << "\n"
            << add.toStdString();
}

// "-" minimises; whoever opens the dialog next shows it normal.
TEST_F(CollectDialog, OpenersShowAMinimisedDialogNormal)
{
    const struct
    {
        const char *Opener;
        std::function<void(Tfrm_Collected &)> Open;
    } openers[] = {
        { "show sequence", [](Tfrm_Collected &d) { d.ShowSequence(); } },
        { "received item",
            [](Tfrm_Collected &d) {
                d.OpenForReceivedItem(u"Tea"_s, u"http://tea.example/"_s, u"bob@localhost"_s, true);
            } },
        { "received note", [](Tfrm_Collected &d) { d.OpenForReceivedNote(u"<p>n</p>"_s); } },
        { "received reminder",
            [](Tfrm_Collected &d) {
                d.OpenReceived({ { u"page"_s, u"reminder"_s }, { u"content"_s, u"call"_s } });
            } },
    };
    for (const auto &o : openers) {
        // Each opener runs twice: straight after minimising, and after the minimised dialog was
        // closed.
        for (const bool closedBetween : { false, true }) {
            SCOPED_TRACE(o.Opener);
            dialog->ShowSequence();
            dialog->lbl_Minimise->Click();
            // The minimise link must really minimise, or the check below proves nothing.
            ASSERT_TRUE(dialog->isMinimized());
            if (closedBetween)
                dialog->CloseDialog();
            o.Open(*dialog);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(dialog->isMinimized()) << "closed between: " << closedBetween;
        }
    }
}

// The service says the item exists: the dialog comes back on its page with
// what was typed, ready to be changed.
TEST_F(CollectDialog, AnExistingItemBringsBackTheTypedText)
{
    const struct
    {
        const char *Case;
        int Page;
        QString Namespace;
        QString Error;
    } cases[] = {
        { "bookmark", Tfrm_Collected::PageBrief, u"jabber:iq:briefUser"_s, u"have exists."_s },
        { "site", Tfrm_Collected::PageWww, u"jabber:iq:wwwUser"_s, u"Have Exists."_s },
        { "recommendation", Tfrm_Collected::PageUp, u"jabber:iq:newsUser"_s, u"duplicate"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        dialog->ShowSequence();
        dialog->SelectPage(c.Page, true);
        QLineEdit *name = c.Page == Tfrm_Collected::PageUp ? dialog->Recommend->Edt_Up_Name
            : c.Page == Tfrm_Collected::PageWww            ? dialog->Www->Name
                                                           : dialog->Brief->Name;
        name->setText(u"My tea 茶"_s);
        if (c.Page == Tfrm_Collected::PageUp) {
            dialog->Recommend->Mmo_Up_Comment->setPlainText(u"worth a look"_s);
        } else {
            TBookmarkPage &p = c.Page == Tfrm_Collected::PageWww ? *dialog->Www : *dialog->Brief;
            p.Tag->setText(u"茶 绿茶"_s);
            p.Share->SendTo->setText(u"bob@localhost;"_s);
            p.Pri->setChecked(true);
        }
        dialog->GridCellClicked(Tfrm_Collected::Page(c.Page), 0, 0);
        ASSERT_FALSE(dialog->isVisible());
        ui.notices.clear();
        // The error texts differ by page and in letter case; each must be read as "exists" and
        // bring the dialog back with the same notice.
        Answer(c.Namespace, u"error"_s, u"<error code='409'>"_s + c.Error + u"</error>"_s);
        EXPECT_EQ(ui.notices.value(0), u"该收藏已经存在！");
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->CurrentPage(), c.Page);
        EXPECT_EQ(name->text(), u"My tea 茶");
        if (c.Page == Tfrm_Collected::PageUp) {
            EXPECT_EQ(dialog->Recommend->Mmo_Up_Comment->toPlainText(), u"worth a look");
        } else {
            TBookmarkPage &p = c.Page == Tfrm_Collected::PageWww ? *dialog->Www : *dialog->Brief;
            EXPECT_EQ(p.Tag->text(), u"茶 绿茶");
            EXPECT_EQ(p.Share->SendTo->text(), u"bob@localhost;");
            EXPECT_TRUE(p.Pri->isChecked());
            // On the bookmark pages the keyboard goes back to the name.
            EXPECT_EQ(dialog->focusWidget(), p.Name);
        }
        dialog->CloseDialog();
    }

    // Saved: it stays closed. Opened again for another page before the
    // answer came: that page stays.
    dialog->ShowSequence();
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
    // A success answer leaves the dialog closed.
    Answer(u"jabber:iq:briefUser"_s, u"result"_s);
    EXPECT_FALSE(dialog->isVisible());
    dialog->ShowSequence();
    dialog->Brief->Name->setText(u"First"_s);
    // First is sent, then the dialog is reopened and Second typed before the answer arrives. The
    // late "exists" for First must not overwrite what the field holds now.
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
    dialog->ShowSequence();
    dialog->Brief->Name->setText(u"Second"_s);
    Answer(u"jabber:iq:briefUser"_s, u"error"_s, u"<error>have exists.</error>"_s);
    EXPECT_EQ(dialog->Brief->Name->text(), u"Second");
}

// Recipients typed with a Chinese input method reach them; entries that
// reach no friend are named and nothing is sent or saved.
TEST_F(CollectDialog, RecipientsAtFullWidthSeparatorsAndStrangersNamed)
{
    dialog->ShowSequence();
    // The full-width comma separates addresses like a plain one.
    dialog->Brief->Share->SendTo->setText(u"bob@localhost，carol@localhost"_s);
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
    ASSERT_FALSE(dialog->isVisible());
    Answer(u"jabber:iq:briefUser"_s, u"result"_s);
    // One headline copy per recipient, in the order typed.
    const QStringList copies = Queued().filter(u"headline"_s);
    ASSERT_EQ(copies.size(), 2) << copies.join(u'\n').toStdString();
    EXPECT_TRUE(copies[0].contains(u"bob@localhost"));
    EXPECT_TRUE(copies[1].contains(u"carol@localhost"));
    // (The fixture has no live connection: the save is first told to wait.)
    EXPECT_TRUE(ui.notices.contains(u"添加成功！"_s)) << ui.notices.join(u'|').toStdString();

    const struct
    {
        const char *Way;
        std::function<void(Tfrm_Collected &)> Act;
        QLineEdit *(*Field)(Tfrm_Collected &);
    } ways[] = {
        { "save into a group",
            [](Tfrm_Collected &d) { d.GridCellClicked(Tfrm_Collected::PageBrief, 0, 1); },
            [](Tfrm_Collected &d) { return d.Brief->Share->SendTo; } },
        { "copy only", [](Tfrm_Collected &d) { d.CopyOnlyClick(Tfrm_Collected::PageBrief); },
            [](Tfrm_Collected &d) { return d.Brief->Share->SendTo; } },
        { "note",
            [](Tfrm_Collected &d) {
                d.SelectPage(Tfrm_Collected::PageNote, true);
                d.Note->WB->setPlainText(u"hi"_s);
                d.NoteSaveClick();
            },
            [](Tfrm_Collected &d) { return d.Note->Share->SendTo; } },
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.Way);
        dialog->ShowSequence();
        // The full-width semicolon also separates. mallory is not in the roster and 李明 is no
        // address, so both are named in one notice, joined with "、".
        w.Field(*dialog)->setText(u"bob@localhost，mallory@localhost；李明"_s);
        ui.notices.clear();
        const int queued = Queued().size();
        w.Act(*dialog);
        EXPECT_EQ(
            ui.notices, QStringList { u"以下不是好友的地址，未发送：mallory@localhost、李明"_s });
        EXPECT_TRUE(dialog->isVisible());
        // Nothing is filed, not even the copy to bob, who is a friend.
        EXPECT_EQ(Queued().size(), queued);
    }
}

TEST_F(CollectDialog, EnterInTheGroupDialogChecksOnce)
{
    Tfrm_GroupOper groups(GroupKindBrief, program->context.Session->Brief, 0);
    groups.show();
    groups.edt_GroupName->setText(u"分类2"_s);
    // Return in the name field runs the check once: one notice, not two.
    QTest::keyClick(groups.edt_GroupName, Qt::Key_Return);
    EXPECT_EQ(ui.notices, QStringList { u"组名“分类2”已经存在！"_s });
    groups.edt_GroupName->setText(u"新的"_s);
    QTest::keyClick(groups.edt_GroupName, Qt::Key_Return);
    EXPECT_EQ(groups.result(), QDialog::Accepted);
    // Accepting adds no further notice.
    EXPECT_EQ(ui.notices.size(), 1);
}

// At 2x a 1080-pixel screen is 540 high, less its panel: the dialog with
// its friend list fits it, and it opens where the user left it, also in
// the next run, brought back onto the screen when that place is gone.
TEST_F(CollectDialog, FitsTheScreenAndKeepsItsPlace)
{
    // ScreenArea fixes the usable area at 960×520 for whatever point the dialog asks about.
    const QRect area(0, 0, 960, 520);
    const auto onArea = [area](const QPoint &) { return area; };
    dialog->ScreenArea = onArea;
    dialog->ShowSequence();
    const QSize opened = dialog->size();
    dialog->Brief->Share->Toggle->click();
    EXPECT_TRUE(dialog->Brief->Share->Panel->isVisible());
    // With the friend panel open, the whole window lies inside the area.
    EXPECT_TRUE(area.contains(dialog->geometry())) << dialog->height();
    dialog->Brief->Share->Toggle->click();

    dialog->move(300, 90);
    dialog->CloseDialog();
    dialog->ShowSequence();
    EXPECT_EQ(dialog->pos(), QPoint(300, 90));
    // Reopened after a close, the dialog is where it was moved and has its closed-panel size.
    EXPECT_EQ(dialog->size(), opened);
    dialog->CloseDialog();

    // A new dialog object plays the next run and must open where the last one closed.
    Tfrm_Collected nextRun(program->context);
    nextRun.ScreenArea = onArea;
    // Detect is emptied so the new object needs none of the fixture's detection.
    nextRun.Detect = [] {};
    nextRun.ShowSequence();
    EXPECT_EQ(nextRun.pos(), QPoint(300, 90));
    nextRun.move(2500, 900); // on a monitor since unplugged
    nextRun.CloseDialog();
    dialog->ShowSequence();
    // The place saved at 2500,900 is outside the area, so the next opening brings the window back
    // inside.
    EXPECT_TRUE(area.contains(dialog->geometry()))
        << dialog->x() << "," << dialog->y() << " " << dialog->width() << "x" << dialog->height();
}

// Signing in as somebody else: the SMS box and link forget the last
// account's binding until this account's answer, and the numbers shown
// are those of the service configuration.
TEST_F(CollectDialog, SmsStateIsNewAtEachSignInAndNumbersAreConfigured)
{
    // StartSmsCheck sends the smsRegister query; status 1 is taken as bound and enables the SMS
    // box.
    dialog->StartSmsCheck();
    Answer(u"jabber:iq:smsRegister"_s, u"result"_s,
        u"<query xmlns='jabber:iq:smsRegister'><status>1</status></query>"_s);
    ASSERT_TRUE(dialog->Reminder->chk_WD_SortMessage->isEnabled()) << "bound";
    dialog->Reminder->chk_WD_SortMessage->setChecked(true);

    dialog->StartSmsCheck(); // the next sign-in, its query not answered yet
    dialog->ShowSequence();
    dialog->SelectPage(Tfrm_Collected::PageWaitDeal, true);
    // Until the new answer comes, the box is off and unticked, the link disabled and the bind
    // state 0, whatever the last account had.
    EXPECT_FALSE(dialog->Reminder->chk_WD_SortMessage->isEnabled());
    EXPECT_FALSE(dialog->Reminder->chk_WD_SortMessage->isChecked());
    EXPECT_FALSE(dialog->Reminder->lbl_WD_Band->isEnabled());
    EXPECT_EQ(program->context.Session->Manage.SmsBindState, 0);
    // Status 0 enables the bind link with its click-to-bind text but keeps the SMS box off.
    Answer(u"jabber:iq:smsRegister"_s, u"result"_s,
        u"<query xmlns='jabber:iq:smsRegister'><status>0</status></query>"_s);
    EXPECT_TRUE(dialog->Reminder->lbl_WD_Band->isEnabled());
    EXPECT_EQ(dialog->Reminder->lbl_WD_Band->text(), u"[点击绑定]");
    EXPECT_FALSE(dialog->Reminder->chk_WD_SortMessage->isEnabled());

    ServiceConfig config = Service();
    config.SmsShortNumber = u"5550100"_s;
    config.SmsMoodNumber = u"5550101"_s;
    config.SmsNoteNumber = u"5550102"_s;
    SetService(config);
    // A Tfrm_Bind built after SetService must show the three configured numbers, and not a number
    // absent from the configuration.
    Tfrm_Bind bind(program->context);
    QString shown;
    for (const QLabel *label : bind.findChildren<QLabel *>())
        shown += label->text() + u'\n';
    for (const char *number : { "5550100", "5550101", "5550102" })
        EXPECT_TRUE(shown.contains(QString::fromLatin1(number))) << number;
    EXPECT_FALSE(shown.contains(u"10669588")) << shown.toStdString();
}

namespace {

// The captions, hints and placeholders of a window that hold a Chinese
// character; the user's own data (group and friend names) is not looked at.
QStringList ChineseCaptions(const QWidget *root)
{
    // Compiled once for all calls; \p{Han} matches any Chinese character.
    static const QRegularExpression han(u"\\p{Han}"_s);
    QStringList found;
    const auto look = [&](const QObject *owner, const QString &text) {
        if (text.contains(han))
            found << QString::fromLatin1(owner->metaObject()->className()) + u": "_s + text;
    };
    // For each widget: its tooltip, then by type its label, button text, placeholder or tab texts,
    // then its own actions and any tool-button menu.
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        look(w, w->toolTip());
        if (const auto *label = qobject_cast<const QLabel *>(w))
            look(w, label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            look(w, button->text());
        if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            look(w, edit->placeholderText());
        if (const auto *tabs = qobject_cast<const QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                look(w, tabs->tabText(i));
        for (const QAction *action : w->actions())
            look(action, action->text());
        if (const auto *button = qobject_cast<const QToolButton *>(w); button && button->menu())
            for (const QAction *action : button->menu()->actions())
                look(action, action->text());
    }
    // Finally, the root's own window title.
    look(root, root->windowTitle());
    return found;
}

} // namespace

class CollectDialogInEnglish : public CollectDialog
{
protected:
    // The fixture's SetUp reads Language() before creating the dialog, so this override builds the
    // whole fixture in English.
    int Language() const override { return LanguageEnglish; }
};

// An English window speaks English throughout: header links, friend list
// marks, the small dialogs.
TEST_F(CollectDialogInEnglish, SpeaksOneLanguage)
{
    dialog->ShowSequence();
    // The SMS check is started first so its captions exist when scanned.
    dialog->StartSmsCheck();
    EXPECT_EQ(ChineseCaptions(dialog), QStringList());
    dialog->Brief->Share->Toggle->click();
    const QTreeWidgetItem *friends = dialog->Brief->Share->Tree->topLevelItem(0);
    ASSERT_NE(friends, nullptr);
    // The English marks put a space before the bracket.
    EXPECT_EQ(friends->child(0)->text(0), u"carol (online)");
    EXPECT_EQ(friends->child(1)->text(0), u"bob (offline)");
    EXPECT_EQ(dialog->PageControl->tabText(Tfrm_Collected::PageUp).trimmed(), u"Recommend");

    Tfrm_GroupOper groups(GroupKindBrief, program->context.Session->Brief, LanguageEnglish);
    EXPECT_EQ(ChineseCaptions(&groups), QStringList());
    Tfrm_Bind bind(program->context);
    EXPECT_EQ(ChineseCaptions(&bind), QStringList());

    // The words a user reported, in the notices too.
    ui.notices.clear();
    dialog->Brief->Name->clear();
    // With the name cleared, the save is refused with the English notice.
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 1);
    EXPECT_EQ(ui.notices.value(0), u"Name and address must not be empty!");
}

// The file dialogs speak the window's language, not the toolkit's English.
TEST_F(CollectDialog, FileDialogsSpeakTheProgramsLanguage)
{
    // Desktop services, so real file dialogs open.
    TDesktopUiServices desktop(program->context);
    const struct
    {
        int Language;
        bool Save;
        QStringList Words; // look in, file name, file type, accept, reject
    } cases[] = {
        { LanguageChinese, true,
            { u"查找范围："_s, u"文件名："_s, u"文件类型："_s, u"保存"_s, u"取消"_s } },
        { LanguageChinese, false,
            { u"查找范围："_s, u"文件名："_s, u"文件类型："_s, u"打开"_s, u"取消"_s } },
        { LanguageEnglish, true,
            { u"Look in:"_s, u"File name:"_s, u"Files of type:"_s, u"Save"_s, u"Cancel"_s } },
    };
    for (const auto &c : cases) {
        program->context.Language.Type = c.Language;
        QStringList seen;
        // The single shot runs inside the file dialog's modal loop: it waits for the dialog, reads
        // its five labels and rejects it. With no dialog within 3 s it returns, and seen stays
        // empty.
        QTimer::singleShot(0, [&] {
            WaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); },
                3000);
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (const auto label : { QFileDialog::LookIn, QFileDialog::FileName,
                     QFileDialog::FileType, QFileDialog::Accept, QFileDialog::Reject })
                seen << dialog->labelText(label);
            dialog->reject();
        });
        const QString chosen = c.Save ? desktop.SaveFileName(u"x"_s, home.path(), u"*.jpg"_s)
                                      : desktop.OpenFileName(u"x"_s, home.path(), u"*.jpg"_s);
        // A rejected dialog gives no file name.
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_EQ(seen, c.Words);
    }
}

// How long the show sequence takes with 2,000 groups and 1,000 friends in
// the shown list; a figure for people, printed, not a timed test.
TEST_F(CollectDialog, OpeningWithManyGroupsAndFriends)
{
    // Skipped unless PINTARO_MEASURE is set, so ordinary runs don't pay for it.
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
    // A first opening and close come before the timer, so the timed opening is the second.
    dialog->ShowSequence();
    dialog->CloseDialog();
    QElapsedTimer timer;
    timer.start();
    dialog->ShowSequence();
    dialog->Brief->Share->Toggle->click();
    const qint64 ms = timer.elapsed();
    std::printf("show sequence with 2000 groups and the list of 1000 friends: %lld ms\n",
        static_cast<long long>(ms));
    // 2006 groups at four to a row need 502 rows (501.5 rounded up).
    EXPECT_EQ(dialog->Brief->Grid->rowCount(), 502);
}
