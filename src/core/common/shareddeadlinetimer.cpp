/*
 * Gives a QTimer-like interface while the deadline lives in the thread's CDeadlineScheduler. start
 * adds an entry and keeps its iterator, stop removes it, and the scheduler calls Expire when it is
 * due.
 */
#include "core/common/shareddeadlinetimer.h"

CSharedDeadlineTimer::CSharedDeadlineTimer(QObject *parent) : QObject(parent)
{
}

CSharedDeadlineTimer::~CSharedDeadlineTimer()
{
    stop();
}

void CSharedDeadlineTimer::start(int ms)
{
    m_nInterval = ms;
    start();
}

void CSharedDeadlineTimer::start()
{
    // Removing any earlier entry first keeps one deadline per timer.
    stop();
    CDeadlineScheduler &scheduler = CDeadlineScheduler::ForCurrentThread();
    m_pScheduler = &scheduler;
    // A negative interval counts as 0.
    m_itDeadline = scheduler.Add(scheduler.Now() + qMax(0, m_nInterval), this);
    m_bScheduled = true;
    m_bActive = true;
}

void CSharedDeadlineTimer::stop()
{
    if (m_bScheduled && m_pScheduler)
        m_pScheduler->Remove(m_itDeadline);
    m_bScheduled = false;
    m_bActive = false;
}

void CSharedDeadlineTimer::Expire()
{
    if (m_bSingleShot)
        m_bActive = false;
    else
        start(); // the next period counts from now, as a repeating timer's does after a stall
    emit timeout();
}
