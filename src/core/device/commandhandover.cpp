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

CCommandHandOver::E_HandOver CCommandHandOver::PushHere(CHOIDev *pDev, const QByteArray &line,
                                                        bool bAppendCRLF, bool bConnect, quint64 *pnTicket)
{
    if (!pDev)
        return E_HO_DEVICE_GONE;
    const quint64 nTicket = pDev->PushCommandLine(line, bAppendCRLF, bConnect);
    if (pnTicket)
        *pnTicket = nTicket;
    return nTicket != 0 ? E_HO_QUEUED : E_HO_REFUSED;
}

CCommandHandOver::E_HandOver CCommandHandOver::PushCommand(const QPointer<CHOIDev> &pDev,
                                                           const QByteArray &line, bool bAppendCRLF,
                                                           bool bConnect, quint64 *pnTicket, int nWaitMs)
{
    if (pnTicket)
        *pnTicket = 0;
    if (QThread::currentThread() == thread()) {
        if (IsCancelled())
            return E_HO_CANCELLED;
        return PushHere(pDev.data(), line, bAppendCRLF, bConnect, pnTicket);
    }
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
        [core, request, pDev, line, bAppendCRLF, bConnect]() {
            {
                QMutexLocker lock(&core->mutex);
                if (request->bAbandoned || core->bCancelled) {
                    request->bDone = true;
                    core->taken.wakeAll();
                    return;
                }
            }
            quint64 nTicket = 0;
            const E_HandOver eResult = PushHere(pDev.data(), line, bAppendCRLF, bConnect, &nTicket);
            QMutexLocker lock(&core->mutex);
            request->eResult = eResult;
            request->nTicket = nTicket;
            request->bDone = true;
            core->taken.wakeAll();
        },
        Qt::QueuedConnection);

    QDeadlineTimer deadline(nWaitMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(nWaitMs));
    QMutexLocker lock(&core->mutex);
    while (!request->bDone && !core->bCancelled) {
        if (!core->taken.wait(&core->mutex, deadline))
            break;
    }
    if (!request->bDone) {
        // Not taken yet: it never will be.
        request->bAbandoned = true;
        qCWarning(lcDevice) << "CCommandHandOver: the line was not handed over" << line;
        return E_HO_CANCELLED;
    }
    if (pnTicket)
        *pnTicket = request->nTicket;
    return request->eResult;
}
