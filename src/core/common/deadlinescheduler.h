#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <map>

class CSharedDeadlineTimer;

// The deadlines of every CSharedDeadlineTimer of one thread, kept by one precise timer armed
// for the earliest of them. A thread with thousands of unit channels would otherwise hold
// thousands of timers, and every stop of one walks the thread's whole timer list; here a
// start or a stop is one insertion or removal in an ordered map.
class CDeadlineScheduler : public QObject
{
    Q_OBJECT
public:
    using Deadlines = std::multimap<qint64, CSharedDeadlineTimer *>;

    // The calling thread's scheduler, created on first use and deleted when the thread ends.
    static CDeadlineScheduler &ForCurrentThread();

    // Milliseconds on the scheduler's monotonic clock.
    qint64 Now() const { return m_clock.elapsed(); }
    Deadlines::iterator Add(qint64 nDeadline, CSharedDeadlineTimer *pTimer);
    void Remove(Deadlines::iterator it);
    int Count() const { return int(m_deadlines.size()); }

private:
    CDeadlineScheduler();
    void Arm();
    void slotOnTimeout();

    QElapsedTimer m_clock;
    QTimer m_timer;          // precise, single shot, for the earliest deadline
    qint64 m_nArmedFor = -1; // the deadline m_timer is armed for; -1 when it is not
    Deadlines m_deadlines;   // equal deadlines keep their order of arming
};
