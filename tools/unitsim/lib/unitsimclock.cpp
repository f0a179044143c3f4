/*
 * Keeps the simulated "now": when frozen, now() returns the stored instant and advance() moves it;
 * otherwise it is the system time plus an offset that advance() grows.
 */
#include "unitsimclock.h"

QDateTime UnitSimClock::now() const
{
    if (m_frozen)
        return m_frozenAt;
    return QDateTime::currentDateTime().addSecs(m_offsetSecs);
}

void UnitSimClock::setNow(const QDateTime &frozenAt)
{
    m_frozen = true;
    m_frozenAt = frozenAt;
}

void UnitSimClock::advance(qint64 seconds)
{
    if (m_frozen)
        m_frozenAt = m_frozenAt.addSecs(seconds);
    else
        m_offsetSecs += seconds;
}

void UnitSimClock::useRealClock()
{
    // The old frozen instant stays stored but is ignored until setNow() replaces it.
    m_frozen = false;
    m_offsetSecs = 0;
}
