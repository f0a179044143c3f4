/*
 * Runs m_fnStep on at most m_nSlice guarded items per RunSlice, then waits m_nGapMs on a
 * single-shot timer before the next slice. m_nGeneration lets a step that calls Replace or Clear
 * end the slice under way.
 */
#include "core/common/slicedrun.h"

CSlicedRun::CSlicedRun(int nSlice, int nGapMs, Step fnStep, QObject *parent)
    : QObject(parent), m_nSlice(qMax(1, nSlice)), m_nGapMs(nGapMs), m_fnStep(std::move(fnStep))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSlicedRun::RunSlice);
}

void CSlicedRun::Replace(const QList<QObject *> &items)
{
    ++m_nGeneration;
    m_items.clear();
    m_nNext = 0;
    Append(items);
}

void CSlicedRun::Append(const QList<QObject *> &items)
{
    for (QObject *pItem : items)
        m_items.append(pItem);
    // If a pause is running, the new items wait for its slice; otherwise they start at once.
    if (!m_timer.isActive())
        RunSlice();
}

void CSlicedRun::Clear()
{
    ++m_nGeneration;
    m_timer.stop();
    m_items.clear();
    m_nNext = 0;
}

void CSlicedRun::RunSlice()
{
    if (!IsRunning())
        return;
    const quint64 nGeneration = m_nGeneration;
    // For example, with slice 50, m_nNext 40 and 75 items, nEnd is 75, so items 40 to 74 run now.
    const int nEnd = qMin(m_nNext + m_nSlice, m_items.size());
    while (m_nNext < nEnd) {
        QObject *pItem = m_items.at(m_nNext++);
        if (pItem)
            m_fnStep(pItem);
        if (m_nGeneration != nGeneration)
            return; // the step gave a new list (its first slice has run) or cleared it
    }
    if (IsRunning()) {
        m_timer.start(m_nGapMs);
        return;
    }
    m_items.clear();
    m_nNext = 0;
    emit OnFinished();
}
