#pragma once

#include "core/common/deadlinescheduler.h"

#include <QObject>
#include <QPointer>

// A precise timer (single shot or repeating) whose deadline is kept by its thread's
// CDeadlineScheduler instead of by a timer of its own: cheap to start and stop in the
// thousands. It behaves like a QTimer of type Qt::PreciseTimer: timeout() never comes early,
// a stop before it comes cancels it (also when its deadline has already passed but its
// turn has not come), a start while it runs restarts it. Used in the thread it was created in.
class CSharedDeadlineTimer : public QObject
{
    Q_OBJECT
public:
    explicit CSharedDeadlineTimer(QObject *parent = nullptr);
    ~CSharedDeadlineTimer() override;

    void start(int ms);
    void start(); // with the interval set last
    void stop();
    bool isActive() const { return m_bActive; }
    int interval() const { return m_nInterval; }
    void setInterval(int ms) { m_nInterval = ms; }
    bool isSingleShot() const { return m_bSingleShot; }
    void setSingleShot(bool bSingleShot) { m_bSingleShot = bSingleShot; }
    static Qt::TimerType timerType() { return Qt::PreciseTimer; }

signals:
    void timeout();

private:
    friend class CDeadlineScheduler;
    // Called by the scheduler: the deadline has come and left the schedule.
    void Expire();

    QPointer<CDeadlineScheduler> m_pScheduler;
    CDeadlineScheduler::Deadlines::iterator m_itDeadline;
    bool m_bScheduled = false; // m_itDeadline is in the schedule
    bool m_bActive = false;
    bool m_bSingleShot = true;
    int m_nInterval = 0;
};
