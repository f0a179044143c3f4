#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QWaitCondition>

class CHOIDev;

// Hands command lines from a worker thread to devices that live on the GUI thread. The GUI
// thread never waits for the worker: the worker waits, and only until the device's thread
// has taken the line (or refused it), the device is gone, or someone cancelled. Created on
// the devices' thread (the page creates it at APPLY and gives it to the worker); Cancel()
// from any thread ends every waiting and later hand-over at once, and a line not yet taken
// when it comes is never queued. Lines the device's thread has begun to take are queued
// whatever comes: the worker then waits the few moments that takes and reports what
// happened, never a cancellation of lines the unit gets. Closing a panel cancels, then waits
// for its worker: that wait is short, since the worker waits for nothing the GUI thread has
// to do.
class CCommandHandOver : public QObject
{
    Q_OBJECT
public:
    enum E_HandOver {
        E_HO_QUEUED = 0,      // the line is in the device's queue; its ticket names its outcome
        E_HO_REFUSED = 1,     // the device would not queue it (no connection possible, queue full)
        E_HO_DEVICE_GONE = 2, // the device was removed meanwhile
        E_HO_CANCELLED = 3,   // cancelled (or the wait ran out) before the device took it
    };
    Q_ENUM(E_HandOver)

    explicit CCommandHandOver(QObject *parent = nullptr);
    ~CCommandHandOver() override; // cancels

    // Any thread but the devices' own (there it queues at once). pDev is guarded: a device
    // removed before its line is taken gives E_HO_DEVICE_GONE. nWaitMs < 0 waits until the
    // line is taken or the hand-over is cancelled; otherwise the wait gives up (as a
    // cancellation of this one line) after nWaitMs.
    E_HandOver PushCommand(const QPointer<CHOIDev> &pDev, const QByteArray &line, bool bAppendCRLF,
                           bool bConnect, quint64 *pnTicket = nullptr, int nWaitMs = -1);

    // Several lines of one device in one hand-over: the device's thread queues them one after
    // the other, in order, without anything of its own between them. E_HO_QUEUED when the
    // device took the batch; *pTickets then holds each line's ticket (0: that line refused).
    // The other results as for one line; then no line of the batch was queued.
    E_HandOver PushCommands(const QPointer<CHOIDev> &pDev, const QList<QByteArray> &lines, bool bAppendCRLF,
                            bool bConnect, QList<quint64> *pTickets = nullptr, int nWaitMs = -1);

    void Cancel();
    bool IsCancelled() const;

private:
    // Shared with the lines under way, so neither side outlives what it touches.
    struct Core
    {
        mutable QMutex mutex;
        QWaitCondition taken;
        bool bCancelled = false;
    };
    struct Request
    {
        bool bDone = false;
        bool bAbandoned = false; // the worker stopped waiting: never carry it out
        bool bTaking = false;    // the device's thread is queuing the lines: they will be queued
        E_HandOver eResult = E_HO_CANCELLED;
        QList<quint64> tickets;
    };

    static E_HandOver PushHere(CHOIDev *pDev, const QList<QByteArray> &lines, bool bAppendCRLF, bool bConnect,
                               QList<quint64> *pTickets);

    QSharedPointer<Core> m_core;
};
