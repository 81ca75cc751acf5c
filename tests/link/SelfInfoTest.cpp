/*
 * Checks TSelfInfo's display-name fallback, from full name to nickname to the jid's user part, and
 * that Reset empties every field set here.
 */
#include "link/SelfInfo.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(SelfInfo, DisplayNamePrefersFullNameThenNicknameThenUserPart)
{
    struct Case
    {
        QString jid, nickname, fullName, expected;
    };
    // A jid without '@' is returned whole, and all-empty fields give an empty name.
    const Case cases[] = {
        { u"alice@pintaro.local"_s, u"Ally"_s, u"Alice Li"_s, u"Alice Li"_s },
        { u"alice@pintaro.local"_s, u"Ally"_s, QString(), u"Ally"_s },
        { u"alice@pintaro.local"_s, QString(), QString(), u"alice"_s },
        { u"alice"_s, QString(), QString(), u"alice"_s },
        { QString(), QString(), QString(), QString() },
    };
    for (const Case &c : cases) {
        TSelfInfo self;
        self.Jid = c.jid;
        self.Nickname = c.nickname;
        self.FullName = c.fullName;
        EXPECT_EQ(self.GetDisplayName(), c.expected) << c.jid.toStdString();
    }
}

TEST(SelfInfo, ResetEmptiesEverySlot)
{
    TSelfInfo self;
    self.Jid = u"bob@d"_s;
    self.FullName = u"bob"_s;
    self.Password = u"pw"_s;
    self.Spare1 = u"/tmp/bob"_s;
    // Reset must also clear the password and Spare1, not just the name fields.
    self.Reset();
    EXPECT_TRUE(self.GetDisplayName().isEmpty());
    EXPECT_TRUE(self.Password.isEmpty());
    EXPECT_TRUE(self.Spare1.isEmpty());
}
