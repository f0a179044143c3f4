/*
 * Answers discovery requests for a whole fleet from one UDP socket. onDatagrams() checks each
 * datagram, emits request(), and queues one reply for each unit whose discoveryReply() is
 * non-empty. sendQueuedReplies() hands at most m_batch of those replies to their units per pass,
 * and rearms a single-shot timer while any remain. The unit list is read at each request, so units
 * added later answer too.
 */
#include "unitsimdiscoveryresponder.h"

#include "unitsetup.h"
#include "unitsim.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {
constexpr int kRequestSize = 8;
constexpr int kMaxDatagram = 2048;
} // namespace

UnitSimDiscoveryResponder::UnitSimDiscoveryResponder(const QList<UnitSim *> &units, QObject *parent)
    : QObject(parent), m_units(units)
{
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &UnitSimDiscoveryResponder::sendQueuedReplies);
    start();
}

void UnitSimDiscoveryResponder::setPacing(int batch, int intervalMs)
{
    // A batch below 1 is raised to 1, and a negative interval is raised to 0.
    m_batch = qMax(1, batch);
    m_batchIntervalMs = qMax(0, intervalMs);
}

void UnitSimDiscoveryResponder::start()
{
    m_socket = new QUdpSocket(this);
    m_ok = m_socket->bind(QHostAddress::AnyIPv4, UnitSimDefaults::kDiscoveryPort,
                          QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    if (!m_ok) {
        qWarning("unit simulator: cannot bind the discovery port %d: %s", UnitSimDefaults::kDiscoveryPort,
                 qPrintable(m_socket->errorString()));
        return;
    }
    const QHostAddress group(UnitSimDefaults::discoveryGroup());
    const QNetworkInterface lo = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    // Joins the group on the interface named lo when it exists, otherwise on the default
    // interface. A failed join leaves the socket bound but marks the responder as not listening.
    const bool joined =
        lo.isValid() ? m_socket->joinMulticastGroup(group, lo) : m_socket->joinMulticastGroup(group);
    if (!joined) {
        qWarning("unit simulator: cannot join %s: %s", qPrintable(group.toString()),
                 qPrintable(m_socket->errorString()));
        m_ok = false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &UnitSimDiscoveryResponder::onDatagrams);
}

void UnitSimDiscoveryResponder::onDatagrams()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram(kMaxDatagram);
        const QByteArray payload = d.data();
        // Only an exact request of eight zero bytes counts; anything else is counted as invalid
        // and no unit answers it.
        if (payload.size() != kRequestSize || payload != QByteArray(kRequestSize, '\0')) {
            ++m_invalid;
            continue;
        }
        ++m_requests;
        QHostAddress from = d.senderAddress();
        bool ok = false;
        const quint32 v4 = from.toIPv4Address(&ok);
        // A sender seen as an IPv4-mapped IPv6 address is turned back into a plain IPv4 address.
        if (ok)
            from = QHostAddress(v4);
        emit request(from);
        for (UnitSim *u : qAsConst(m_units)) {
            const QByteArray reply = u->discoveryReply();
            if (!reply.isEmpty())
                m_replies.enqueue({u, from, reply});
        }
    }
    sendQueuedReplies();
}

void UnitSimDiscoveryResponder::sendQueuedReplies()
{
    // Example: 3000 queued replies with batch 1024 go out as 1024 now, 1024 after one interval and
    // 952 after the next. A unit deleted in the meantime leaves a null pointer and its reply is
    // skipped.
    for (int n = 0; n < m_batch && !m_replies.isEmpty(); ++n) {
        const PendingReply r = m_replies.dequeue();
        if (r.unit)
            r.unit->answerDiscovery(r.to, r.payload);
    }
    if (!m_replies.isEmpty() && !m_replyTimer.isActive())
        m_replyTimer.start(m_batchIntervalMs);
}
