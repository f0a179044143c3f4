#pragma once
// The fleet's multicast responder: one socket on UDP 3333 in group 227.1.0.0 takes the
// discovery requests; each online unit answers from its own address (UnitSim::answerDiscovery),
// in paced batches.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>

class QUdpSocket;
class UnitSim;

class UnitSimDiscoveryResponder : public QObject
{
    Q_OBJECT
public:
    // `units` is the fleet's list of units, read at each request.
    UnitSimDiscoveryResponder(const QList<UnitSim *> &units, QObject *parent);

    bool isListening() const { return m_ok; } // false when port 3333 could not be bound
    int requests() const { return m_requests; }
    int invalidRequests() const { return m_invalid; }
    void setPacing(int batch, int intervalMs);

signals:
    void request(const QHostAddress &from);

private:
    struct PendingReply
    {
        QPointer<UnitSim> unit;
        QHostAddress to; // requester
        QByteArray payload;
    };

    void start();
    void onDatagrams();
    void sendQueuedReplies();

    const QList<UnitSim *> &m_units;
    QUdpSocket *m_socket = nullptr;
    bool m_ok = false;
    int m_requests = 0;
    int m_invalid = 0;
    int m_batch = 1024;
    int m_batchIntervalMs = 0;
    QQueue<PendingReply> m_replies;
    QTimer m_replyTimer;
};
