// The sign-in stanza as a whole text: each value in its own element, in the
// order the service reads them.

#include "link/Base.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(AuthStanza, WholeTextWithFixedInputs)
{
    EXPECT_EQ(AuthStanzaText(u"alice"_s, u"Pintaro_1_2"_s, u"A1B2C3"_s, u"0123456789ABCDEF"_s),
        u"<iq id=\"%s\" type=\"set\" version=\"v1.1.2.6\"><query xmlns=\"jabber:iq:auth\">"
        "<username>alice</username><resource>Pintaro_1_2</resource>"
        "<password>A1B2C3</password><randKey>0123456789ABCDEF</randKey>"
        "<version>v1.1.2.6</version></query></iq>"_s);
}
