// Pictures of the settings with a hotkey another program holds, and of the
// search window with marked matches. Runs only when PINTARO_SCREENSHOT_DIR
// names a folder (tools/screenshots.sh; QT_SCALE_FACTOR=2 for 2x).

#include "ScreenshotFixture.h"
#include "SearchItems.h"
#include "TakenHotkeys.h"
#include "TestUiServices.h"
#include "search/U_Search.h"
#include "search/U_SearchFeature.h"
#include "session/U_Set.h"

#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace pintaro::testgui;
using namespace Qt::StringLiterals;

namespace {

// For the guide: the settings as the user meets them after the notice.
class HotkeyScreenshots : public ScreenshotFixture
{
};

TEST_F(HotkeyScreenshots, SettingsShowTheTakenKey)
{
    testsupport::TestUiServices ui;
    Launch run({ DefaultCollectHotkey });
    Tfrm_Set dialog(run.main);
    dialog.move(200, 150);
    dialog.show();
    Take(QStringLiteral("settings-hotkey-taken"));
}

class SearchScreenshots : public ScreenshotFixture
{
};

TEST_F(SearchScreenshots, SearchWindowWithMarkedMatches)
{
    testsupport::TestProgram program;
    program.context.Language.Type = chinese ? LanguageChinese : LanguageEnglish;
    SaveItems(program, home.filePath(u"alice"_s));
    ASSERT_TRUE(program.context.Hub.RunCommand(commands::OpenSearch));
    TSearchWindow *window = SearchWindow(program.context);
    ASSERT_NE(window, nullptr);
    window->move(40, 40);
    window->edt_Search->setText(u"书签"_s);
    Take(u"search"_s);
}

} // namespace
