/*
 * Runs the periodic schedule checks for all lists of one thread from one repeating timer. Add()
 * gives each new list a rising sequence number. That number keys the ordered map (the order lists
 * are checked in) and the hash (looking a list up). Remove() drops both entries and stops the
 * timer once no list is left.
 */
#include "core/device/scheduleticker.h"

#include "core/common/timing.h"
#include "core/device/hoischedule.h"

#include <QThreadStorage>

CScheduleTicker &CScheduleTicker::ForCurrentThread()
{
    // Each thread gets its own ticker, created in that thread, so its timer fires in that thread's
    // event loop.
    static QThreadStorage<CScheduleTicker *> s_tickers;
    if (!s_tickers.hasLocalData())
        s_tickers.setLocalData(new CScheduleTicker);
    return *s_tickers.localData();
}

CScheduleTicker::CScheduleTicker()
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &CScheduleTicker::slotOnTick);
}

void CScheduleTicker::Add(CScheduleList *pList)
{
    if (!m_hashSeq.contains(pList)) {
        // A list that is added again keeps its first number and so its place in the order.
        const quint64 nSeq = m_nNextSeq++;
        m_hashSeq.insert(pList, nSeq);
        m_lists.emplace(nSeq, pList);
    }
    const int nInterval = Timing::instance().scheduleCheckMs;
    // Restarting only when needed keeps repeated Add calls from pushing the next tick further
    // away.
    if (!m_timer.isActive() || m_timer.interval() != nInterval)
        m_timer.start(nInterval);
}

void CScheduleTicker::Remove(const CScheduleList *pList)
{
    const auto it = m_hashSeq.find(pList);
    if (it == m_hashSeq.end())
        return;
    m_lists.erase(it.value());
    m_hashSeq.erase(it);
    if (m_lists.empty())
        m_timer.stop();
}

void CScheduleTicker::slotOnTick()
{
    // By sequence number, not iterator: a check may start or stop lists (a firing that
    // deletes a device, a new device).
    quint64 nNext = 0;
    // Lists numbered 0 and 2: after checking 0, nNext is 1 and lower_bound finds 2. If 2 was
    // removed meanwhile, the loop ends; a list added meanwhile gets a higher number and is checked
    // in this same tick.
    for (auto it = m_lists.lower_bound(nNext); it != m_lists.end(); it = m_lists.lower_bound(nNext)) {
        nNext = it->first + 1;
        CScheduleList *pList = it->second;
        if (pList->Count() > 0)
            pList->slotOnCheckSchedule();
    }
}
