/*
 * One background thread owns its own CSqliteOperate and writes replies in batches, while callers
 * only append to m_pending under m_mutex. m_nHandedIn and m_nDone count replies, so Flush can wait
 * for a target count. m_wake wakes the thread; m_written wakes Open and Flush. Record drops
 * replies while the writer is not open, so Open must succeed first.
 */
#include "core/reporting/usagewriter.h"

#include "core/common/clock.h"
#include "core/common/logging.h"

#include <QDeadlineTimer>
#include <QThread>

CUsageWriter::CUsageWriter() = default;

CUsageWriter::~CUsageWriter()
{
    Close();
}

bool CUsageWriter::Open(const QString &strPath)
{
    // Joins any earlier thread before the state is reset for a new one.
    Close();
    {
        QMutexLocker lock(&m_mutex);
        m_bStop = false;
        m_bStarted = false;
        m_bOpen = false;
        m_pending.clear();
        m_nHandedIn = m_nDone = 0;
    }
    m_pThread.reset(QThread::create([this, strPath] { run(strPath); }));
    m_pThread->setObjectName(QStringLiteral("usage writer"));
    m_pThread->start();
    QMutexLocker lock(&m_mutex);
    // Blocks until run has tried to open the database and set m_bOpen.
    while (!m_bStarted)
        m_written.wait(&m_mutex);
    const bool open = m_bOpen;
    lock.unlock();
    // On failure run returns at once, so this join is short and leaves no thread behind.
    if (!open) {
        m_pThread->wait();
        m_pThread.reset();
    }
    return open;
}

void CUsageWriter::Close()
{
    if (!m_pThread)
        return;
    {
        QMutexLocker lock(&m_mutex);
        // waitForBatch still returns the pending replies after the stop, so Close writes what was
        // handed in.
        m_bStop = true;
        m_wake.wakeAll();
    }
    m_pThread->wait();
    m_pThread.reset();
    QMutexLocker lock(&m_mutex);
    m_bOpen = false;
}

bool CUsageWriter::IsOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_bOpen;
}

void CUsageWriter::Record(const QString &mac, const QByteArray &strRuntime)
{
    CSqliteOperate::T_tagRuntimeReply reply;
    reply.mac = mac;
    reply.runtime = strRuntime;
    // The time is taken at hand-in, before the lock.
    reply.now = Clock::now();
    reply.monotonicMs = Clock::monotonicMs();
    QMutexLocker lock(&m_mutex);
    if (!m_bOpen)
        return;
    // When the queue is full, the oldest 20000 of 200000 go. m_nDone advances by the same amount
    // so that Flush targets are still reached. The warning is logged only for the first drop.
    if (m_pending.size() >= kMaxPending) {
        // The oldest tenth goes: the units' next replies recompute their days.
        const int drop = kMaxPending / 10;
        m_pending.remove(0, drop);
        m_nDone += drop;
        if (m_stats.nDropped == 0)
            qCWarning(lcReporting) << "@@@ the usage database falls behind; the oldest run times are dropped";
        m_stats.nDropped += drop;
    }
    m_pending.append(reply);
    ++m_nHandedIn;
    ++m_stats.nHandedIn;
    // The thread needs waking only when the queue leaves empty; during gathering it waits on its
    // deadline anyway.
    if (m_pending.size() == 1)
        m_wake.wakeAll();
}

void CUsageWriter::Flush()
{
    QMutexLocker lock(&m_mutex);
    // Replies recorded after this call are not waited for.
    const qint64 target = m_nHandedIn;
    if (!m_bOpen || m_nDone >= target)
        return;
    // A waiting flush cuts the gather wait short.
    ++m_nFlushWaiters;
    m_wake.wakeAll();
    while (m_nDone < target)
        m_written.wait(&m_mutex);
    --m_nFlushWaiters;
}

CUsageWriter::T_tagStats CUsageWriter::GetStats() const
{
    QMutexLocker lock(&m_mutex);
    return m_stats;
}

void CUsageWriter::run(const QString &strPath)
{
    CSqliteOperate db;
    const bool open = db.OpenDatabase(strPath);
    {
        QMutexLocker lock(&m_mutex);
        m_bStarted = true;
        m_bOpen = open;
        m_written.wakeAll();
    }
    if (!open)
        return;
    QVector<CSqliteOperate::T_tagRuntimeReply> batch;
    while (waitForBatch(&batch)) {
        // Runs outside the lock so Record is not blocked during disk writes.
        const int recorded = db.RecordRuntimes(batch);
        QMutexLocker lock(&m_mutex);
        // Counts the whole batch as done even when fewer rows were recorded, so Flush also returns
        // after a failure.
        m_nDone += batch.size();
        m_stats.nRecorded += recorded;
        ++m_stats.nBatches;
        m_written.wakeAll();
        lock.unlock();
        batch.clear();
    }
}

// The next replies to write, once they have gathered for a moment; false when the writer
// stops and nothing is left.
bool CUsageWriter::waitForBatch(QVector<CSqliteOperate::T_tagRuntimeReply> *batch)
{
    QMutexLocker lock(&m_mutex);
    while (m_pending.isEmpty() && !m_bStop)
        m_wake.wait(&m_mutex);
    if (m_pending.isEmpty())
        return false;
    // The replies of one online check arrive over a second or so: a transaction for each
    // gathering, not for each reply.
    const QDeadlineTimer deadline(kGatherMs);
    while (!m_bStop && m_nFlushWaiters == 0 && !deadline.hasExpired())
        m_wake.wait(&m_mutex, deadline);
    // batch was cleared after the last write, so m_pending is left empty.
    batch->swap(m_pending);
    return true;
}
