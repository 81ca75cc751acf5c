// Pictures of every page of the collect dialog and its small dialogs, in the
// language of LANG, written as widget grabs into PINTARO_SCREENSHOT_DIR
// (skipped without it).

#include "CollectDialogFixture.h"
#include "collect/U_Bind.h"
#include "collect/U_Capture.h"
#include "collect/U_CollectWidgets.h"
#include "collect/U_GroupOper.h"

#include <QtCore/QDir>
#include <QtGui/QPixmap>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace pintaro::testgui;
using namespace Qt::StringLiterals;

namespace {

// The fixture's language becomes 0 for a zh_CN LANG and 5 otherwise, and the file-name suffix
// checks for 0.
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
    // For example, LANG=zh_CN.UTF-8 with QT_SCALE_FACTOR set gives "-zh-x2", so the first file is
    // collect-brief-zh-x2.png.
    const QString suffix = (Language() == 0 ? u"-zh"_s : u"-en"_s)
        + (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? u"-x2"_s : u""_s);
    const auto take = [&](QWidget *w, const QString &name) {
        // The condition never holds, so this only runs events for 300 ms, letting layout and
        // painting settle before the grab.
        WaitFor([] { return false; }, 300);
        EXPECT_TRUE(w->grab().save(folder + u"/collect-"_s + name + suffix + u".png"_s));
    };
    dialog->ShowSequence();
    take(dialog, u"brief"_s);
    dialog->Brief->Share->Toggle->click();
    take(dialog, u"brief-friends"_s);
    const char *pages[] = { "brief", "www", "note", "recommend", "reminder", "picture" };
    // Page 0 was already taken above, so the loop starts at 1, and pages[page] names each file by
    // its index.
    for (int page = 1; page < 6; ++page) {
        // The picture tab is shown only once a picture exists, so a 300x150 preview is set and the
        // tab is made visible first.
        if (page == Tfrm_Collected::PagePic) {
            QPixmap picture(300, 150);
            picture.fill(Qt::darkCyan);
            dialog->Picture->Img_Pic_Preview->SetPicture(picture);
            dialog->PageControl->setTabVisible(page, true);
        }
        dialog->PageControl->setCurrentIndex(page);
        // The recommend page has no list and hides it for the pages after it.
        TShareBlock *share = dialog->ShareOf(page);
        // ToggleFriendList flips the list, so it is called only when the panel is hidden; the file
        // gets "-friends" whenever the page has a share block.
        if (share && !share->Panel->isVisible())
            dialog->ToggleFriendList(*share);
        take(dialog, QString::fromLatin1(pages[page]) + (share ? u"-friends"_s : u""_s));
    }
    // Flips the picture page's list, which the loop opened, for a shot named plainly "picture".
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
        // The number comes from the page's index in the stack plus one, not from its place in this
        // loop.
        take(&bind, u"bind-"_s + QString::number(bind.Pages->currentIndex() + 1));
    }
    QPixmap screen(800, 500);
    screen.fill(Qt::lightGray);
    Tfrm_Capture capture(Language(), screen);
    // With no window state set, the resize holds and the grab is 800x500.
    capture.setWindowState(Qt::WindowNoState);
    capture.resize(800, 500);
    // Dragging from (200,150) to (500,350) leaves a 300x200 selection on the grey screen.
    capture.Selection.LeftPress({ 200, 150 });
    capture.Selection.MouseMove({ 500, 350 });
    capture.Selection.Release();
    capture.show();
    take(&capture, u"capture"_s);
}

} // namespace
