// Reminder times and channels, the SMS binding's checks, and what the
// replies to saves and queries mean.

#include "CollectTestSupport.h"
#include "LocalZone.h"
#include "collect/BriefReview.h"
#include "collect/MSGBind.h"
#include "collect/Note.h"
#include "collect/Pending.h"
#include "collect/SaveReply.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

// Checks the value rules behind the reminder, note and SMS-binding forms, and what the client
// makes of the service's replies. TPending turns local dates and hours into epoch seconds held as
// strings, so every time test first pins the process time zone with LocalZone. AlarmChannels,
// ReminderTimesValid, IsAcceptedMobileNumber and BindingCode depend only on their arguments. The
// reply tests build a TIqReply from a raw stanza text and its type attribute, then check what
// SmsBindStateAfter, SaveReplyOutcome, SavedTimestamp and NicknameFromReply read from it.
TEST(Reminder, TimesAreTheLocalClocksAsServerSeconds)
{
    // A user in China picks the same seconds the service shows him.
    testsupport::LocalZone china("Asia/Shanghai");
    TPending r;
    // The first date is the due day and becomes ExpireTime at 23:59:59; the second date, with the
    // hour and minute, becomes AlarmTime at that minute's second 59. With 7 and 5 and a day
    // earlier, the stanza test gets 1252598459 - 86400 + 25500 = 1252537559.
    r.SetTimes(QDate(2009, 9, 11), QDate(2009, 9, 11), 0, 0);
    EXPECT_EQ(r.ExpireTime, u"1252684799"); // 2009-09-11 23:59:59 in UTC+8
    EXPECT_EQ(r.AlarmTime, u"1252598459"); // 2009-09-11 00:00:59 in UTC+8
    // SetNoDueDate writes a fixed ExpireTime and leaves AlarmTime empty rather than "0".
    r.SetNoDueDate();
    EXPECT_EQ(r.ExpireTime, u"4000000000");
    EXPECT_TRUE(r.AlarmTime.isEmpty());
    // The formatted moment also fixes the seconds at 59.
    EXPECT_EQ(AlarmMomentText(QDate(2024, 1, 2), 9, 5), u"2024-01-02 09:05:59");

    // In Berlin the same days and hours are six hours later in summer.
    testsupport::LocalZone berlin("Europe/Berlin");
    r.SetTimes(QDate(2009, 9, 11), QDate(2009, 9, 11), 0, 0);
    EXPECT_EQ(r.ExpireTime, u"1252706399"); // 2009-09-11 23:59:59 CEST
    EXPECT_EQ(r.AlarmTime, u"1252620059"); // 2009-09-11 00:00:59 CEST
}

TEST(Reminder, ChannelsAsTheReminderPageBuildsThem)
{
    // Chat adds "1". SMS adds "2" only when it is both available and chosen. A comma always comes
    // before "2", so chat off with SMS on gives ",2", and an SMS that was chosen but is not
    // available is dropped.
    const struct
    {
        bool chat, smsAvailable, sms;
        const char16_t *expected;
    } cases[] = {
        { false, false, false, u"" },
        { true, false, true, u"1" },
        { true, true, true, u"1,2" },
        { false, true, true, u",2" },
        { true, true, false, u"1" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(AlarmChannels(c.chat, c.smsAvailable, c.sms), QStringView(c.expected));
}

TEST(Reminder, TimesMustLieAheadAndTheDueDayNotBehind)
{
    // 2024-05-10 14:30:59 in Berlin (summer time), given in UTC.
    testsupport::LocalZone berlin("Europe/Berlin");
    // 12:30:59 UTC is 14:30:59 in Berlin summer time. The arguments after it are now, the due day,
    // the alarm day, and the alarm's hour and minute.
    const QDateTime now(QDate(2024, 5, 10), QTime(12, 30, 59), Qt::UTC);
    const QDate today(2024, 5, 10);
    // An alarm at 14:30 means 14:30:59, which is not later than now, so it is refused; 14:31 is
    // accepted.
    EXPECT_FALSE(ReminderTimesValid(now, today, today, 14, 30)); // the current minute at :59
    EXPECT_TRUE(ReminderTimesValid(now, today, today, 14, 31));
    EXPECT_FALSE(ReminderTimesValid(now, today.addDays(-1), today, 23, 0)); // due yesterday
    EXPECT_TRUE(ReminderTimesValid(now, today, today.addDays(3), 8, 0)); // alarm after due day
    EXPECT_FALSE(ReminderTimesValid(now, today.addDays(5), today.addDays(-1), 8, 0));
}

TEST(Reminder, ResetMakesANewReminder)
{
    // Reset puts AlarmTime back to "0" and not to empty, and AlarmType back to chat only.
    TPending r;
    r.EventId = u"5"_s;
    r.Content = u"x"_s;
    r.AlarmType = u",2"_s;
    r.Reset();
    EXPECT_EQ(r.EventId, u"0");
    EXPECT_TRUE(r.Content.isEmpty());
    EXPECT_EQ(r.AlarmTime, u"0");
    EXPECT_EQ(r.AlarmType, u"1");
}

TEST(Note, EditorFieldsAndReset)
{
    TNote n;
    // The text is 450 characters plus "&". Abstract keeps only the first 400 characters and no
    // escaping, while Content keeps the whole text with "&" escaped. Private is "1" when the last
    // argument is false; the stanza tests show true gives "0".
    const QString text = QString(450, u'字') + u"&"_s;
    n.SetFromEditor(text, u"<p>x</p>"_s, u" k"_s, false);
    EXPECT_EQ(n.Abstract, QString(400, u'字'));
    EXPECT_EQ(n.Content, QString(450, u'字') + u"&amp;"_s);
    EXPECT_EQ(n.Private, u"1");
    EXPECT_EQ(n.Keywords, u" k");
    n.NoteId = n.GroupId = u"3"_s;
    n.Private = u"0"_s;
    n.Music = u"m"_s;
    n.Timestamp = u"99"_s;
    // Reset sets ids back to "0" and Private back to "1", but keeps Timestamp and Abstract as they
    // were.
    n.Reset();
    EXPECT_EQ(n.NoteId, u"0");
    EXPECT_EQ(n.GroupId, u"0");
    EXPECT_EQ(n.Private, u"1");
    EXPECT_TRUE(n.Content.isEmpty());
    EXPECT_TRUE(n.Music.isEmpty());
    EXPECT_EQ(n.Timestamp, u"99");
    EXPECT_EQ(n.Abstract, QString(400, u'字'));
}

TEST(SmsBinding, NumbersCodesAndQueryReplies)
{
    // Numbers are trimmed first and must then be exactly 11 characters with an accepted prefix;
    // the rows show 10 and 12 characters refused.
    EXPECT_TRUE(IsAcceptedMobileNumber(u"15912345678"_s));
    EXPECT_TRUE(IsAcceptedMobileNumber(u" 13012345678 "_s));
    EXPECT_TRUE(IsAcceptedMobileNumber(u"139123.5678"_s)); // only prefix and length count
    for (const QString &refused :
        { u"14012345678"_s, u"18612345678"_s, u"1391234567"_s, u"139123456789"_s, QString() })
        EXPECT_FALSE(IsAcceptedMobileNumber(refused)) << refused.toStdString();

    // Each value maps to a letter from 'A' to 'Y' as value modulo 25: 0 and 25 give 'A', 24 and 49
    // give 'Y'.
    const quint32 values[4] = { 0, 24, 25, 49 };
    EXPECT_EQ(BindingCode(values), u"AYAY"); // never "Z"
    const QString code = NewBindingCode();
    ASSERT_EQ(code.size(), 4);
    for (QChar c : code)
        EXPECT_TRUE(c >= u'A' && c <= u'Y');

    // The rows show: an error with code 705 gives SmsNotBound, and any other error keeps the
    // state. A result's trimmed status of 1 gives SmsBound, and every other status in the rows
    // gives 1. A result without a status, or a reply of another type, keeps the state.
    const struct
    {
        const char16_t *type, *reply;
        int before, after;
    } cases[] = {
        { u"error", u"<iq type='error'><error code='705'>none</error></iq>", 2, SmsNotBound },
        { u"error", u"<iq type='error'><error code='500'/></iq>", 2, 2 },
        { u"result", u"<iq type='result'><query><status> 0 </status></query></iq>", 0, 1 },
        { u"result", u"<iq type='result'><query><status>9</status></query></iq>", 2, 1 },
        { u"result", u"<iq type='result'><query><status>1</status></query></iq>", 0, SmsBound },
        { u"result", u"<iq type='result'><query><status>7</status></query></iq>", 1, 1 },
        { u"result", u"<iq type='result'/>", 2, 2 },
        { u"get", u"<iq type='get'/>", 1, 1 },
    };
    for (const auto &c : cases) {
        const TIqReply reply { QString(), QString::fromUtf16(c.reply), QString::fromUtf16(c.type) };
        EXPECT_EQ(SmsBindStateAfter(reply, c.before), c.after) << reply.Text.toStdString();
    }
}

TEST(SaveReplies, OutcomesAndTimestamps)
{
    // A result means Saved. A 409 error gives AlreadyExists. The same text with no code is Other
    // unless anyError is set, and with anyError any error, even an empty one, counts as
    // AlreadyExists. Replies of any type other than result or error stay Other.
    const struct
    {
        const char16_t *type, *reply;
        bool anyError;
        SaveOutcome expected;
    } cases[] = {
        { u"result", u"<iq type='result' timestamp='5'/>", false, SaveOutcome::Saved },
        { u"error", u"<iq type='error'><error code='409'>Have Exists.</error></iq>", false,
            SaveOutcome::AlreadyExists },
        { u"error", u"<iq type='error'><error>have exists</error></iq>", false,
            SaveOutcome::Other },
        { u"error", u"<iq type='error'><error>have exists</error></iq>", true,
            SaveOutcome::AlreadyExists },
        { u"error", u"<iq type='error'/>", true, SaveOutcome::AlreadyExists },
        { u"set", u"<iq type='set'/>", true, SaveOutcome::Other },
    };
    for (const auto &c : cases) {
        const TIqReply reply { QString(), QString::fromUtf16(c.reply), QString::fromUtf16(c.type) };
        EXPECT_EQ(SaveReplyOutcome(reply, c.anyError), c.expected) << reply.Text.toStdString();
    }
    // The timestamp attribute is read off the iq itself; without that attribute the result is
    // empty.
    EXPECT_EQ(
        SavedTimestamp({ QString(), u"<iq type='result' timestamp='5'/>"_s, u"result"_s }), u"5");
    EXPECT_TRUE(SavedTimestamp({ QString(), u"<iq type='result'/>"_s, u"result"_s }).isEmpty());
}

TEST(Nickname, ReadFromAResultOnly)
{
    // The entity inside the nickName element is decoded.
    EXPECT_EQ(NicknameFromReply({ QString(),
                  u"<iq type='result'><query><nickName>Li &amp; Co</nickName>"
                  "</query></iq>"_s,
                  u"result"_s }),
        u"Li & Co");
    // Only a result reply is read, so a nickName element inside an error is ignored.
    EXPECT_TRUE(NicknameFromReply(
        { QString(), u"<iq type='error'><nickName>x</nickName></iq>"_s, u"error"_s })
                    .isEmpty());
}
