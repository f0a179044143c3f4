#include "core/common/deadlinescheduler.h"

#include "core/common/shareddeadlinetimer.h"

#include <QThreadStorage>

#include <climits>

#include <vector>

CDeadlineScheduler &CDeadlineScheduler::ForCurrentThread()
{
    static QThreadStorage<CDeadlineScheduler *> s_schedulers;
    if (!s_schedulers.hasLocalData())
        s_schedulers.setLocalData(new CDeadlineScheduler);
    return *s_schedulers.localData();
}

CDeadlineScheduler::CDeadlineScheduler()
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CDeadlineScheduler::slotOnTimeout);
}

CDeadlineScheduler::Deadlines::iterator CDeadlineScheduler::Add(qint64 nDeadline,
                                                                CSharedDeadlineTimer *pTimer)
{
    // Equal deadlines go behind the ones armed before them, as timers of equal expiry fire.
    const auto it = m_deadlines.emplace(nDeadline, pTimer);
    if (m_nArmedFor < 0 || nDeadline < m_nArmedFor)
        Arm();
    return it;
}

void CDeadlineScheduler::Remove(Deadlines::iterator it)
{
    // The timer stays armed: firing early for nothing costs less than re-arming at every stop.
    m_deadlines.erase(it);
}

void CDeadlineScheduler::Arm()
{
    if (m_deadlines.empty()) {
        m_timer.stop();
        m_nArmedFor = -1;
        return;
    }
    m_nArmedFor = m_deadlines.begin()->first;
    m_timer.start(int(qBound<qint64>(0, m_nArmedFor - Now(), INT_MAX)));
}

void CDeadlineScheduler::slotOnTimeout()
{
    m_nArmedFor = -1;
    // What is due leaves the schedule before any of it fires: a timeout() may start, stop or
    // delete other timers, and a timer started by one fires no earlier than its own deadline.
    const qint64 nNow = Now();
    std::vector<QPointer<CSharedDeadlineTimer>> due;
    while (!m_deadlines.empty() && m_deadlines.begin()->first <= nNow) {
        CSharedDeadlineTimer *pTimer = m_deadlines.begin()->second;
        m_deadlines.erase(m_deadlines.begin());
        pTimer->m_bScheduled = false;
        due.emplace_back(pTimer);
    }
    for (const QPointer<CSharedDeadlineTimer> &pTimer : due) {
        // Stopped, restarted or deleted by an earlier one of the batch: not due any more.
        if (pTimer && pTimer->m_bActive && !pTimer->m_bScheduled)
            pTimer->Expire();
    }
    if (m_nArmedFor < 0 || (!m_deadlines.empty() && m_deadlines.begin()->first < m_nArmedFor))
        Arm();
}
