// The store's list stamps against a clock that jumps, read the way the
// client reads them: as text.
#include "devserver/store/Store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using devserver::Store;

namespace {

class ClockForTest
{
public:
    ClockForTest()
    {
        Store::setClock([this] { return now; });
    }
    ~ClockForTest() { Store::setClock({}); }
    qint64 now = 0;
};

TEST(StoreStamps, EveryChangeReachesATextComparingClientWhateverTheClockDoes)
{
    QTemporaryDir dir;
    Store store;
    QString error;
    ASSERT_TRUE(store.open(dir.path(), &error)) << error.toStdString();
    ClockForTest clock;

    struct Step
    {
        const char *what;
        qint64 clock;
    };
    const Step steps[] = {
        { "clock at early 1970", 300002 },
        { "clock corrected", 1797000000 },
        { "set back again", 300010 },
        { "forward again", 1797000100 },
        { "far ahead (2100)", 4102444800 },
        { "back to the present", 1797000200 },
        { "the same second", 1797000200 },
    };
    // What a client synchronised after each change holds: the list's stamp,
    // as the text the module list carries.
    QString clientStamp = u"0"_s;
    int n = 0;
    for (const Step &step : steps) {
        clock.now = step.clock;
        const QString name = u"group %1"_s.arg(++n);
        ASSERT_TRUE(store.addGroup(u"alice"_s, 1, u"0"_s, name)) << step.what;
        const QString serverStamp
            = QString::number(store.listStamp(u"alice"_s, devserver::Lists::Brief));
        // The client asks only when its stamp is lower, as text.
        ASSERT_LT(clientStamp, serverStamp) << step.what;
        QStringList changed;
        for (const auto &row : store.groups(u"alice"_s, 1, clientStamp.toLongLong()))
            changed << row.name;
        EXPECT_EQ(changed, QStringList { name }) << step.what;
        clientStamp = serverStamp;
    }
}

} // namespace
