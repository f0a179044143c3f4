#pragma once

#include "core/reporting/sqliteoperate.h"

#include <QMutex>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <memory>

class QThread;

// Writes the units' run-time replies to the usage database on a thread of its own, with a
// connection of its own, so that the online check's replies for a whole fleet cost the GUI
// thread only the handing over. The thread takes what has gathered and writes it in one
// transaction (CSqliteOperate::RecordRuntimes), every reply's rows together or not at all.
//
// "Now" is read when a reply is handed in, not when it is written. Replies handed in but not
// yet written are lost when the process is killed, like replies that never came: the next
// reply of the unit recomputes its day. Other connections to the file see a batch once it is
// committed; Flush() waits for that.
class CUsageWriter
{
public:
    // How long the thread lets replies gather after the first one before it writes them.
    static constexpr int kGatherMs = 200;
    // Replies waiting beyond this many (the disk stalls for minutes) drop the oldest.
    static constexpr int kMaxPending = 200000;

    CUsageWriter();
    ~CUsageWriter(); // writes what was handed in, then stops
    CUsageWriter(const CUsageWriter &) = delete;
    CUsageWriter &operator=(const CUsageWriter &) = delete;

    // Starts the thread and opens the database at strPath there. False (and no thread) when
    // it cannot be opened.
    bool Open(const QString &strPath);
    // Writes what was handed in and stops the thread.
    void Close();
    bool IsOpen() const;

    // A unit's run-time reply, as CSqliteOperate::RecordRuntime takes it. Cheap; any thread.
    void Record(const QString &mac, const QByteArray &strRuntime);
    // Returns once everything handed in before the call is written (or failed).
    void Flush();

    struct T_tagStats
    {
        qint64 nHandedIn = 0;
        qint64 nRecorded = 0; // rows of replies written
        qint64 nBatches = 0;  // transactions
        qint64 nDropped = 0;  // lost to kMaxPending
    };
    T_tagStats GetStats() const;

private:
    void run(const QString &strPath);
    bool waitForBatch(QVector<CSqliteOperate::T_tagRuntimeReply> *batch);

    mutable QMutex m_mutex;
    QWaitCondition m_wake;    // replies, a flush or the stop for the thread
    QWaitCondition m_written; // a batch done, or the thread's start, for the callers
    QVector<CSqliteOperate::T_tagRuntimeReply> m_pending;
    qint64 m_nHandedIn = 0;
    qint64 m_nDone = 0; // replies handed in and written or given up
    int m_nFlushWaiters = 0;
    bool m_bStop = false;
    bool m_bStarted = false; // the thread has tried to open the database
    bool m_bOpen = false;
    T_tagStats m_stats;
    std::unique_ptr<QThread> m_pThread;
};
