/*
 * Checks the cache format that WriteCacheDocument writes and ReadCacheDocument reads: a four-byte
 * little-endian count of UTF-8 bytes, then one zlib stream of that text. Reading must reject a
 * file whose length, compression or XML is wrong. A failed TGroupList::LoadFromFile must leave the
 * list as it was. A write replaces the whole file, leaves no other file behind and keeps the old
 * file when the new one can't be written in full. The last test checks that SharedText undoes
 * EscapeText.
 */
#include "FileSizeLimit.h"
#include "SessionTestSupport.h"
#include "foundation/StanzaText.h"
#include "session/Group.h"
#include "session/MirvexList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace pintaro;

namespace {

// Open failures are ignored here, so a file that can't be opened reads as an empty array.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void WriteAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(data);
}

class CacheFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(CacheFileTest, FileIsLengthOfUtf8TextThenOneZlibStream)
{
    const QString document = QStringLiteral("<iq><q>未分类 ok</q></iq>");
    ASSERT_TRUE(WriteCacheDocument(Path("a.dat"), document));

    const QByteArray data = ReadAll(Path("a.dat"));
    const QByteArray utf8 = document.toUtf8();
    ASSERT_GT(data.size(), 6);
    // The length counts UTF-8 bytes: each of the three Chinese characters
    // takes three.
    EXPECT_EQ(qFromLittleEndian<qint32>(data.constData()), utf8.size());
    EXPECT_EQ(utf8.size(), document.size() + 6);
    // A zlib header at the default level, then data that inflates back.
    EXPECT_EQ(quint8(data[4]), 0x78);
    EXPECT_EQ(quint8(data[5]), 0x9C);
    // The buffer is sized to the UTF-8 text. uncompress returns Z_OK only when the inflated data
    // fits, and it then sets size to the number of bytes written.
    QByteArray plain(utf8.size(), '\0');
    uLongf size = uLongf(plain.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(plain.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData() + 4), uLong(data.size() - 4)),
        Z_OK);
    EXPECT_EQ(plain, utf8);

    EXPECT_EQ(ReadCacheDocument(Path("a.dat")), document);
}

TEST_F(CacheFileTest, DamagedFilesFailToLoad)
{
    const QString document = QStringLiteral("<iq><query>text</query></iq>");
    ASSERT_TRUE(WriteCacheDocument(Path("good.dat"), document));
    const QByteArray good = ReadAll(Path("good.dat"));

    QByteArray wrongLength = good;
    // The text is all ASCII, so document.size() equals its byte count. One more no longer matches
    // what inflates.
    qToLittleEndian<qint32>(qint32(document.size() + 1), wrongLength.data());
    QByteArray hugeLength = good;
    qToLittleEndian<qint32>(qint32(0x7fffffff), hugeLength.data());
    QByteArray badZlib = good;
    // Byte 8 lies past the two zlib header bytes at offsets 4 and 5, inside the compressed data.
    badZlib[8] = char(badZlib[8] ^ 0x55);

    // Here the length and the zlib stream are both correct, but the text closes query with the
    // wrong tag. Only the XML check can reject it.
    QByteArray notXml(4, '\0');
    const QByteArray text = QByteArrayLiteral("<iq><query>text</iq>");
    qToLittleEndian<qint32>(qint32(text.size()), notXml.data());
    QByteArray packed(int(compressBound(uLong(text.size()))), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
        reinterpret_cast<const Bytef *>(text.constData()), uLong(text.size()),
        Z_DEFAULT_COMPRESSION);
    notXml += packed.left(int(packedSize));

    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        { "empty", QByteArray() },
        { "header only", good.left(4) },
        { "truncated", good.left(good.size() - 3) },
        { "length differs", wrongLength },
        { "absurd length", hugeLength },
        { "bad zlib data", badZlib },
        { "not well-formed", notXml },
    };
    for (const auto &c : cases) {
        WriteAll(Path("bad.dat"), c.data);
        EXPECT_FALSE(ReadCacheDocument(Path("bad.dat")).has_value()) << c.name;
    }
    EXPECT_FALSE(ReadCacheDocument(Path("missing.dat")).has_value());
    // A blank path fails just as a missing file does.
    EXPECT_FALSE(ReadCacheDocument(QStringLiteral("  ")).has_value());
}

TEST_F(CacheFileTest, FailedLoadLeavesListUntouched)
{
    test::UseTestService();
    TGroupList list(GroupKindBrief);
    list.Merge(QStringLiteral("<iq type='result'><query timestamp='5'><item timestamp='5'>"
                              "<groupId>3</groupId><groupName>Work</groupName>"
                              "<groupParentId>0</groupParentId></item></query></iq>"),
        false);
    ASSERT_EQ(list.Count(), 2);
    // A length of 16 followed by bytes that are not a zlib stream.
    WriteAll(Path("bad.dat"), QByteArrayLiteral("\x10\0\0\0garbage"));

    EXPECT_FALSE(list.LoadFromFile(Path("bad.dat")));
    // The count of 2 is the unclassified group plus Work. The timestamp and cached text keep the
    // values the merge gave them.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Timestamp, u"5");
    EXPECT_TRUE(list.CachedText.isEmpty());
}

TEST_F(CacheFileTest, SaveReplacesTheFileWhole)
{
    ASSERT_TRUE(
        WriteCacheDocument(Path("a.dat"), QStringLiteral("<a>a much longer first text</a>")));
    // The shorter second text must not keep any tail of the longer first one.
    ASSERT_TRUE(WriteCacheDocument(Path("a.dat"), QStringLiteral("<b/>")));
    EXPECT_EQ(ReadCacheDocument(Path("a.dat")), QStringLiteral("<b/>"));
    // No temporary or backup file may be left beside the cache.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("a.dat") });
}

TEST_F(CacheFileTest, AFullDiskKeepsTheOldFile)
{
    const QString path = Path("BriefUserGroup.dat");
    ASSERT_TRUE(WriteCacheDocument(path, QStringLiteral("<iq><query timestamp='1'/></iq>")));
    const QByteArray before = ReadAll(path);
    QString bigger = QStringLiteral("<iq><query timestamp='2'>");
    for (int i = 0; i < 2000; ++i)
        bigger += QStringLiteral("<item><groupId>%1</groupId></item>").arg(i * 7919);
    bigger += QStringLiteral("</query></iq>");
    {
        // Caps the size of any file this process writes at the old file's size, so the larger new
        // document can't be written in full.
        testsupport::FileSizeLimit full(rlim_t(before.size()));
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(WriteCacheDocument(path, bigger));
    }
    // The old bytes are still in place, and no partial file remains beside them.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
        QStringList { QStringLiteral("BriefUserGroup.dat") });
}

TEST_F(CacheFileTest, WriteIntoMissingFolderFails)
{
    EXPECT_FALSE(WriteCacheDocument(Path("no/such/folder/a.dat"), QStringLiteral("<a/>")));
}

TEST(CachedTextTest, UnescapingUndoesEveryEscapeRule)
{
    // Each name mixes a percent sign, an ampersand, quotes or text that already looks escaped. The
    // round trip must decode each escape once and no more.
    const QString names[] = { QStringLiteral("50% & more"), QStringLiteral("%25 literal"),
        QStringLiteral("<a href=\"x\">'q'</a>"), QStringLiteral("&amp; stays text") };
    for (const QString &name : names)
        EXPECT_EQ(SharedText(EscapeText(name)), name) << name.toStdString();
}

} // namespace
