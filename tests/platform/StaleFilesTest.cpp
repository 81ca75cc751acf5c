// Leftovers of saves killed in the middle are swept at start; the files
// they stood beside, and anything recent, stay.

#include "platform/StaleFiles.h"

#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Writes one byte and sets the modification time ageMinutes back; a failed ASSERT only leaves this
// helper, not the test.
void MakeFile(const QString &path, int ageMinutes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a later flush would set the time anew
    file.setFileTime(
        QDateTime::currentDateTime().addSecs(-60 * ageMinutes), QFileDevice::FileModificationTime);
}

TEST(StaleFilesTest, OnlyOldLeftoversOfTheSettingsSavesGo)
{
    QTemporaryDir home;
    SetPintaroHome(home.path());
    // The write creates the config folder and user.ini, which the sweep must leave alone.
    ASSERT_TRUE(RegWriteText(RegCurrentUser, u"Software\\Pintaro"_s, u"A"_s, u"1"_s));
    const QString folder = ConfigFolder();
    struct Case
    {
        QString name;
        int ageMinutes;
        bool removed;
    };
    // Five hour-old leftovers go: the lock, staged copies with their .check and .lock files, and a
    // staged machine.ini. A one-minute-old staging copy, the .bak, a foreign file and a name that
    // only ends in user.ini.lock stay.
    const QList<Case> cases {
        { u"user.ini.lock"_s, 60, true },
        { u"user.ini.3.AbCdEf"_s, 60, true },
        { u"user.ini.3.AbCdEf.check"_s, 60, true },
        { u"user.ini.3.AbCdEf.lock"_s, 60, true },
        { u"machine.ini.Qx81Zz"_s, 60, true },
        { u"user.ini.7.QwErTy"_s, 1, false }, // a save running now
        { u"user.ini.bak"_s, 1, false },
        { u"notes.txt"_s, 60, false }, // not ours
        { u"xuser.ini.lock"_s, 60, false },
    };
    for (const Case &c : cases)
        MakeFile(QDir(folder).filePath(c.name), c.ageMinutes);
    {
        // user.ini is a day old, so age alone must not make the live settings file a leftover.
        QFile settings(QDir(folder).filePath(u"user.ini"_s));
        ASSERT_TRUE(settings.open(QIODevice::ReadWrite));
        settings.setFileTime(
            QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    }

    // Returns the number removed, one for each removed row.
    EXPECT_EQ(SweepRegistryLeftovers(), 5);
    for (const Case &c : cases)
        EXPECT_EQ(QFile::exists(QDir(folder).filePath(c.name)), !c.removed) << qPrintable(c.name);
    EXPECT_EQ(RegReadText(RegCurrentUser, u"Software\\Pintaro"_s, u"A"_s), u"1"_s);
    SetPintaroHome(QString());
}

TEST(StaleFilesTest, HalfWrittenWorkbooksGoTheWorkbooksStay)
{
    QTemporaryDir desktop;
    MakeFile(desktop.filePath(u".ann.xlsx-a1B2c3"_s), 60);
    MakeFile(desktop.filePath(u"ann.xlsx"_s), 60);
    MakeFile(desktop.filePath(u".ann.xlsx-d4E5f6"_s), 0);
    // A dot, a name, .xlsx- and six letters or digits; of the two matching files only the hour-old
    // one is removed.
    const QRegularExpression leftover(uR"(\..+\.xlsx-[0-9A-Za-z]{6})"_s);
    EXPECT_EQ(RemoveStaleFiles(desktop.path(), leftover), 1);
    EXPECT_FALSE(QFile::exists(desktop.filePath(u".ann.xlsx-a1B2c3"_s)));
    EXPECT_TRUE(QFile::exists(desktop.filePath(u"ann.xlsx"_s)));
    EXPECT_TRUE(QFile::exists(desktop.filePath(u".ann.xlsx-d4E5f6"_s)));
}

} // namespace
