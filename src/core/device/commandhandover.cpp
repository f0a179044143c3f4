/*
 * PushCommands either queues the lines directly on this object's thread or posts a lambda there
 * and blocks the calling thread on Core's wait condition. The shared Core (mutex, condition,
 * cancel flag) and a per-call Request carry state between the two threads. bTaking and bAbandoned
 * are each set only under the mutex, so they decide exactly once whether the lines get queued.
 * PushCommand wraps a single line and turns a zero ticket into a refusal.
 */
#include "core/device/commandhandover.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"

#include <QDeadlineTimer>
#include <QThread>

CCommandHandOver::CCommandHandOver(QObject *parent) : QObject(parent), m_core(QSharedPointer<Core>::create())
{
}

CCommandHandOver::~CCommandHandOver()
{
    Cancel();
}

void CCommandHandOver::Cancel()
{
    QMutexLocker lock(&m_core->mutex);
    m_core->bCancelled = true;
    m_core->taken.wakeAll();
}

bool CCommandHandOver::IsCancelled() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->bCancelled;
}

CCommandHandOver::E_HandOver CCommandHandOver::PushHere(CHOIDev *pDev, const QList<QByteArray> &lines,
                                                        bool bAppendCRLF, bool bConnect,
                                                        QList<quint64> *pTickets)
{
    pTickets->clear();
    // An empty QPointer (the device was deleted) yields E_HO_DEVICE_GONE with no tickets.
    if (!pDev)
        return E_HO_DEVICE_GONE;
    for (const QByteArray &line : lines)
        pTickets->append(pDev->PushCommandLine(line, bAppendCRLF, bConnect));
    return E_HO_QUEUED;
}

CCommandHandOver::E_HandOver CCommandHandOver::PushCommand(const QPointer<CHOIDev> &pDev,
                                                           const QByteArray &line, bool bAppendCRLF,
                                                           bool bConnect, quint64 *pnTicket, int nWaitMs)
{
    QList<quint64> tickets;
    E_HandOver eResult =
        PushCommands(pDev, QList<QByteArray>{line}, bAppendCRLF, bConnect, &tickets, nWaitMs);
    // value(0) is 0 when no ticket came back, as for a gone device or a cancellation. A queued
    // result with ticket 0 means the device refused the line.
    const quint64 nTicket = tickets.value(0);
    if (eResult == E_HO_QUEUED && nTicket == 0)
        eResult = E_HO_REFUSED;
    if (pnTicket)
        *pnTicket = nTicket;
    return eResult;
}

CCommandHandOver::E_HandOver CCommandHandOver::PushCommands(const QPointer<CHOIDev> &pDev,
                                                            const QList<QByteArray> &lines, bool bAppendCRLF,
                                                            bool bConnect, QList<quint64> *pTickets,
                                                            int nWaitMs)
{
    if (pTickets)
        pTickets->clear();
    // On this object's own thread nothing has to cross threads, so the lines are pushed directly
    // unless already cancelled.
    if (QThread::currentThread() == thread()) {
        if (IsCancelled())
            return E_HO_CANCELLED;
        QList<quint64> tickets;
        const E_HandOver eResult = PushHere(pDev.data(), lines, bAppendCRLF, bConnect, &tickets);
        if (pTickets)
            *pTickets = tickets;
        return eResult;
    }
    // These copies keep Core and Request alive for the posted lambda after the waiting worker has
    // returned.
    const QSharedPointer<Core> core = m_core;
    const auto request = QSharedPointer<Request>::create();
    {
        QMutexLocker lock(&core->mutex);
        if (core->bCancelled)
            return E_HO_CANCELLED;
    }
    // Posted to this object, which lives on the devices' thread and outlives any one
    // device: a device removed meanwhile cannot swallow the request unanswered.
    QMetaObject::invokeMethod(
        this,
        [core, request, pDev, lines, bAppendCRLF, bConnect]() {
            {
                // Taken or abandoned, decided once under the lock: from here on the worker
                // waits for the outcome instead of reporting a cancellation.
                QMutexLocker lock(&core->mutex);
                // The worker already gave up, or Cancel came first: the lambda marks the request
                // done without pushing, so no line of it is queued.
                if (request->bAbandoned || core->bCancelled) {
                    request->bDone = true;
                    core->taken.wakeAll();
                    return;
                }
                request->bTaking = true;
            }
            QList<quint64> tickets;
            const E_HandOver eResult = PushHere(pDev.data(), lines, bAppendCRLF, bConnect, &tickets);
            QMutexLocker lock(&core->mutex);
            request->eResult = eResult;
            request->tickets = tickets;
            request->bDone = true;
            core->taken.wakeAll();
        },
        Qt::QueuedConnection);

    // A negative nWaitMs waits forever; 2000 gives the device's thread two seconds to start taking
    // the lines.
    QDeadlineTimer deadline(nWaitMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(nWaitMs));
    QMutexLocker lock(&core->mutex);
    bool bWaitRanOut = false;
    // The loop waits while the request is unfinished and either being taken, or neither cancelled
    // nor timed out. Once bTaking is set, neither cancellation nor the deadline ends the wait.
    // Re-checking the flags after every wake also covers spurious wakeups.
    while (!request->bDone && (request->bTaking || (!core->bCancelled && !bWaitRanOut))) {
        if (request->bTaking)
            core->taken.wait(&core->mutex); // being queued now: the device's thread waits for nothing
        else if (!core->taken.wait(&core->mutex, deadline))
            bWaitRanOut = true;
    }
    // The mutex is still held, so the lambda's check under the same lock sees bAbandoned and skips
    // the push.
    if (!request->bDone) {
        // Not taken yet: it never will be.
        request->bAbandoned = true;
        qCWarning(lcDevice) << "CCommandHandOver: the lines were not handed over" << lines.value(0) << "and"
                            << lines.size() - 1 << "more";
        return E_HO_CANCELLED;
    }
    // Reached only when the device's thread finished, so eResult and tickets are those PushHere
    // produced.
    if (pTickets)
        *pTickets = request->tickets;
    return request->eResult;
}
