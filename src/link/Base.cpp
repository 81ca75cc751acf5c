/*
 * Keeps one connection's account, password, resource and id counters, and prepares queued stanzas
 * for writing. The three claim functions share Claim. It gives a queued entry that needs one a
 * fresh stanza id, fills the "%s" placeholder with it, and keeps the old text and id in the
 * TOutgoing. ClaimCurrent stores the claimed text on the entry at the send cursor and marks it
 * sent. ReleaseCurrent puts the kept originals back if the write fails. ClaimEntry claims an entry
 * the caller owns, without the queue lock and without marking it sent.
 */
#include "link/Base.h"

#include "foundation/Scramble.h"
#include "foundation/ServiceConfig.h"
#include "link/PostData.h"
#include "link/TrafficLog.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QRandomGenerator>

namespace pintaro {

QString TBase::NextStanzaId()
{
    // Pre-increment, so a new record's first id is "1".
    return QString::number(++StanzaCounter);
}

QString TBase::NextRequestId()
{
    return QString::number(++RequestCounter);
}

void TBase::SetPassword(const QString &password)
{
    Password = password;
    // Each new password draws a new random key, so the scrambled form changes even when the
    // password is the same.
    RandKey = NewRandKey();
    ScrambledPassword = ScramblePassword(password, RandKey, Service().ScrambleKey);
}

void TBase::NewResource()
{
    // bounded(10000) draws 0 to 9999; with pid 4321 and draw 17 the resource reads
    // "Pintaro_4321_17".
    const quint32 draw = QRandomGenerator::securelySeeded().bounded(10000);
    Resource = QStringLiteral("Pintaro_") + QString::number(QCoreApplication::applicationPid())
        + u'_' + QString::number(draw);
}

QString TBase::ExtractSessionId(const QString &text)
{
    QChar quote = u'"';
    qsizetype at = text.indexOf(QStringLiteral("sid=\""));
    if (at < 0) {
        at = text.indexOf(QStringLiteral("sid='"));
        quote = u'\'';
    }
    if (at < 0)
        return {};
    // 5 is the length of `sid="` or `sid='`. For `sid="ab12"` the start lands on "a" and the
    // result is "ab12". A quote that never closes returns the rest of the text.
    const qsizetype start = at + 5;
    const qsizetype end = text.indexOf(quote, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

void TBase::WriteLog(const QString &text, int channel)
{
    trafficlog::Write(text, channel);
}

QString FillIdPlaceholder(const QString &text, const QString &id)
{
    static const QString placeholder = QStringLiteral("id=\"%s\"");
    // Only the first occurrence is filled. The replacement always writes a lowercase `id="`, even
    // when the placeholder was `ID="%s"`.
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString filled = text;
    filled.replace(at, placeholder.size(), QStringLiteral("id=\"") + id + u'"');
    return filled;
}

namespace {

    TOutgoing Claim(const TPostData &entry, TBase &session)
    {
        TOutgoing claim;
        // Received entries and entries already sent are left untouched, and the claim carries no
        // text.
        if (entry.Incoming || entry.Sent) {
            claim.Skip = true;
            return claim;
        }
        // The originals are kept before any change, so a release can restore the placeholder and a
        // later connection can fill it with its own id.
        claim.OriginalText = entry.RequestText;
        claim.OriginalId = entry.Id;
        claim.Text = entry.RequestText;
        claim.Id = entry.Id;
        if (entry.NeedsId) {
            claim.Id = session.NextStanzaId();
            claim.Text = FillIdPlaceholder(claim.Text, claim.Id);
        }
        return claim;
    }

} // namespace

TOutgoing ClaimCurrent(TPostDataList &queue, TBase &session)
{
    QMutexLocker locker(&queue.Lock());
    TPostData *entry = queue.CurrentToSend();
    if (!entry) {
        TOutgoing none;
        none.Skip = true;
        return none;
    }
    TOutgoing claim = Claim(*entry, session);
    if (!claim.Skip) {
        // Stored before the write and under the lock, so a reply that comes back at once finds the
        // entry under its new id.
        entry->Id = claim.Id;
        entry->RequestText = claim.Text;
        entry->Sent = true;
    }
    return claim;
}

void ReleaseCurrent(TPostDataList &queue, const TOutgoing &claim)
{
    QMutexLocker locker(&queue.Lock());
    // This restores whichever entry is at the send cursor when it runs, so the cursor must not
    // have moved since the claim.
    if (TPostData *entry = queue.CurrentToSend()) {
        entry->Id = claim.OriginalId;
        entry->RequestText = claim.OriginalText;
        entry->Sent = false;
    }
}

TOutgoing ClaimEntry(TPostData &entry, TBase &session)
{
    TOutgoing claim = Claim(entry, session);
    if (!claim.Skip) {
        entry.Id = claim.Id;
        entry.RequestText = claim.Text;
    }
    return claim;
}

QString AuthStanzaText(const QString &userName, const QString &resource,
    const QString &scrambledPassword, const QString &randKey)
{
    // The version is written twice, once as the iq attribute and once as the version element.
    return QStringLiteral("<iq id=\"%s\" type=\"set\" version=\"") + ClientVersion.toString()
        + QStringLiteral("\"><query xmlns=\"jabber:iq:auth\"><username>") + userName
        + QStringLiteral("</username><resource>") + resource
        + QStringLiteral("</resource><password>") + scrambledPassword
        + QStringLiteral("</password><randKey>") + randKey + QStringLiteral("</randKey><version>")
        + ClientVersion.toString() + QStringLiteral("</version></query></iq>");
}

} // namespace pintaro
