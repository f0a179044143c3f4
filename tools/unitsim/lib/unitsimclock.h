#pragma once
// "Now" for the simulated units: the real clock, optionally shifted, or frozen at an instant
// that tests move forward by hand. Run-time counters are computed from it.

#include <QDateTime>

class UnitSimClock
{
public:
    QDateTime now() const;
    void setNow(const QDateTime &frozenAt); // freeze at this instant
    void advance(qint64 seconds);           // move forward (frozen or shifted)
    void useRealClock();                    // back to the system clock, no shift

private:
    bool m_frozen = false;
    QDateTime m_frozenAt;
    qint64 m_offsetSecs = 0;
};
