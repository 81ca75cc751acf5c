/*
 * Tracks the offset between the service's clock and this computer's clock, using times found in
 * replies, reports a large skew once through OnSkew, and gives the current time on the service's
 * clock.
 */
#include "session/ServiceClock.h"

#include "foundation/StanzaText.h"

namespace pintaro {

void TServiceClock::Observe(qint64 serviceSecs, qint64 localSecs)
{
    // ServiceTimeIn returns 0 when a reply carries no time, so that case leaves the offset alone.
    if (serviceSecs <= 0)
        return;
    m_offset = serviceSecs - localSecs;
    m_known = true;
    // Example: service 1000 and local 700 give an offset of 300, which is beyond 180, so OnSkew
    // fires; later skews stay silent until Reset.
    if (!m_told && qAbs(m_offset) > ToleranceSecs) {
        m_told = true;
        if (OnSkew)
            OnSkew(m_offset);
    }
}

void TServiceClock::Observe(qint64 serviceSecs)
{
    Observe(serviceSecs, QDateTime::currentSecsSinceEpoch());
}

QDateTime TServiceClock::NowUtc() const
{
    return QDateTime::currentDateTimeUtc().addSecs(m_offset);
}

void TServiceClock::Reset()
{
    m_offset = 0;
    m_known = false;
    m_told = false;
}

TServiceClock &ServiceClock()
{
    static TServiceClock clock;
    return clock;
}

qint64 ServiceTimeIn(const QString &reply)
{
    if (AttributeIn(reply, u"iq", u"type") != u"result")
        return 0;
    const QString stamp = AttributeIn(reply, u"iq", u"stamp");
    // A missing or non-numeric value converts to 0, which Observe ignores.
    return (stamp.isEmpty() ? AttributeIn(reply, u"iq", u"timestamp") : stamp).toLongLong();
}

} // namespace pintaro
