// Pictures of every notification window in both languages into the folder
// PINTARO_SHOTS names (skipped without it).

#include "GuiApp.h"
#include "NotifyStanzas.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "foundation/StanzaText.h"
#include "session/Commands.h"

#include <QtCore/QDir>
#include <gtest/gtest.h>
#include <memory>

using namespace pintaro;
using namespace pintaro::testgui;
using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh program, and SetUp skips the test before building anything when
// PINTARO_SHOTS is empty. ui is declared before program, so members are destroyed in reverse order
// and ui outlives the program.
class NotifyScreenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("PINTARO_SHOTS");
        if (folder.isEmpty())
            GTEST_SKIP() << "set PINTARO_SHOTS to a folder for the pictures";
        QDir().mkpath(folder);
        // GuiApp() runs before TestProgram is created, so an application object is in place before
        // any window can be made.
        GuiApp();
        program = std::make_unique<testsupport::TestProgram>();
        // Gives the program a fixed own address, the same one the second Comment below passes as
        // its last argument.
        program->context.Hub.OwnJid = [] { return u"bob@localhost"_s; };
    }
    void TearDown() override
    {
        // Closes any notification windows still open, for example when the test stopped partway,
        // before the program is destroyed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (IsNotifyWindow(w))
                w->close();
        program.reset();
    }
    void Push(const QString &stanza) { program->Push(stanza); }

    QString folder;
    testsupport::TestUiServices ui;
    std::unique_ptr<testsupport::TestProgram> program;
};

TEST_F(NotifyScreenshots, EveryWindow)
{
    // Runs every stanza twice: language 0 gives pictures with the suffix zh, and 5 gives en.
    for (const int language : { 0, 5 }) {
        program->context.Language.Type = language;
        const QString suffix = language == 0 ? u"zh"_s : u"en"_s;
        // The text goes inside XML, so the ampersand is written as &amp;.
        Push(Share(u"jabber:x:briefUser"_s, u"茶与更多 Tea &amp; more"_s));
        Push(Share(u"jabber:x:wwwUser"_s, u"导航网站 A navigation site"_s));
        Push(
            u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:note\" type=\"send\" "
            "timestamp=\"0\"><content>明天下午三点开会 Meeting at three</content></x></message>"_s);
        // Two of each: the window says how many wait.
        Push(Note(EscapeText(u"带格式的便签 A styled note"_s),
            EscapeStyledText(
                u"<p><b>带格式的便签</b> <i style=\"color:#c00\">A styled note</i></p>"_s)));
        Push(Review(u"carol@localhost"_s, u"你好 hello"_s));
        Push(Review(u"dave@localhost"_s, u"第二条留言 A second message"_s, u"18"_s));
        Push(u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:event\" type=\"send\">"
             "<content>给李老师打电话 Call Li</content><expireTime>4000000000</expireTime>"
             "<srcJid>alice@localhost</srcJid></x></message>"_s);
        Push(Due(u"喝茶时间到了 Tea time"_s));
        // The link differs per pass, for example …&amp;page=zh on the first and …&amp;page=en on
        // the second.
        const QString news = u"http://news.example/read?id=7&amp;page=%1"_s.arg(suffix);
        Push(Comment(news, u"写得好，值得一读。 Well written, worth a read."_s,
            u"今日要闻：春茶上市 Spring tea is here"_s));
        Push(Comment(news,
            u"第二条评论比较长，看看换行是否正常显示。 A second, longer comment to see how the "
            "lines wrap in the row."_s,
            u"今日要闻：春茶上市 Spring tea is here"_s, u"bob@localhost"_s));
        // The condition never holds, so this only waits out its limit, letting the pushed stanzas
        // show their windows before the grab.
        WaitFor([] { return false; }, 300);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Only visible notification windows are saved; other top-level widgets are left alone.
            if (!w->isVisible() || !IsNotifyWindow(w))
                continue;
            // Named from the object name and language, so a window named X gives X_zh.png and then
            // X_en.png.
            w->grab().save(folder + u"/"_s + w->objectName() + u"_"_s + suffix + u".png"_s);
            // Closing after the grab keeps the first pass's windows from being saved again under
            // the en suffix.
            w->close();
        }
        program->context.Hub.Create<Tfrm_Pending>(windows::ReceivedReminders)->close();
    }
}

} // namespace
