#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include <map>

class CScheduleList;

// The one timer that runs the schedule checks of every device of a thread: each
// Timing::scheduleCheckMs every running list with records is checked, in the order the lists
// started. One timer instead of one per device: with thousands of devices every timer start
// and stop would otherwise walk the event loop's list of thousands of timers.
class CScheduleTicker : public QObject
{
    Q_OBJECT
public:
    // The ticker of the calling thread (made on first use, kept for the thread's life).
    static CScheduleTicker &ForCurrentThread();

    // Starts checking the list (again with the current interval, should that have changed).
    void Add(CScheduleList *pList);
    void Remove(const CScheduleList *pList);
    bool Contains(const CScheduleList *pList) const { return m_hashSeq.contains(pList); }
    bool IsTimerActive() const { return m_timer.isActive(); }

private slots:
    void slotOnTick();

private:
    CScheduleTicker();

    std::map<quint64, CScheduleList *> m_lists; // start order
    QHash<const CScheduleList *, quint64> m_hashSeq;
    quint64 m_nNextSeq = 0;
    QTimer m_timer;
};
