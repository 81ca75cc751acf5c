#pragma once

// Pictures of whole screens for a human to look at: skipped unless
// PINTARO_SCREENSHOT_DIR names a folder (tools/screenshots.sh sets it and
// provides an X display); the language follows LANG.

#include "GuiApp.h"
#include "platform/Folders.h"
#include "session/U_Texts.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

class ScreenshotFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("PINTARO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            GTEST_SKIP() << "PINTARO_SCREENSHOT_DIR not set";
        GuiApp();
        QDir().mkpath(folder);
        qputenv("PINTARO_SECRET_BACKEND", "file");
        pintaro::SetPintaroHome(home.path());
        chinese = qEnvironmentVariable("LANG").startsWith(QStringLiteral("zh_CN"));
        pintaro::SetWindowLanguageType(
            chinese ? pintaro::LanguageChinese : pintaro::LanguageEnglish);
        suffix = chinese ? QStringLiteral("zh") : QStringLiteral("en");
        QApplication::setFont(pintaro::WindowFont());
    }
    void TearDown() override { pintaro::SetPintaroHome(QString()); }

    // Lets the window manager map and paint, then takes the whole screen.
    void Take(const QString &name)
    {
        WaitFor([] { return false; }, 800);
        const QString file = folder + u'/' + name + u'-' + suffix + QStringLiteral(".png");
        EXPECT_EQ(QProcess::execute(QStringLiteral("import"),
                      { QStringLiteral("-window"), QStringLiteral("root"), file }),
            0)
            << file.toStdString();
    }

    QString folder, suffix;
    bool chinese = true;
    QTemporaryDir home;
};
