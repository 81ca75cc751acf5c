#pragma once

// The service's clock as the client knows it. Reminders and their defaults
// are times on the service, which fires them by its own clock: a computer
// whose clock is a day or two hours off would propose times in the
// service's past. The service's time comes with what it sends (the answer
// to a ping, the stamp of a saved item); the difference to the computer's
// clock is kept and applied.

#include <QDateTime>
#include <functional>

namespace pintaro {

class TServiceClock
{
public:
    // A difference this large is worth telling the user (once).
    static constexpr qint64 ToleranceSecs = 180;

    // The service said its time is serviceSecs (seconds since 1970) at the
    // moment the computer's clock read localSecs.
    void Observe(qint64 serviceSecs, qint64 localSecs);
    void Observe(qint64 serviceSecs);
    // Service time minus computer time, in seconds; 0 until observed.
    qint64 OffsetSecs() const { return m_offset; }
    bool Known() const { return m_known; }
    // Now on the service's clock.
    QDateTime NowUtc() const;
    // Called the first time the difference is beyond the tolerance.
    std::function<void(qint64 offsetSecs)> OnSkew;
    void Reset();

private:
    qint64 m_offset = 0;
    bool m_known = false;
    bool m_told = false;
};

// The one clock of the program.
TServiceClock &ServiceClock();

// The service's time in a reply: its "stamp" (a ping's answer) or, for the
// result of an add, its "timestamp" attribute; 0 when it has none.
qint64 ServiceTimeIn(const QString &reply);

} // namespace pintaro
