#include "core/discovery/qdevicesearcher.h"

#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/discovery/discoveryreply.h"

#include <QNetworkInterface>
#include <QUdpSocket>

#include <limits>

namespace {
const QHostAddress kMulticastGroup(QStringLiteral("227.1.0.0"));
// Room for a large fleet answering at once while the reader's thread waits for a processor.
constexpr int kReceiveBufferBytes = 8 * 1048576;
constexpr int kNoInterfaceEndMs = 100;
constexpr qint8 kSearchMulticast = 0; // SearchType E_SEARCH_MULTICAST
// Replies read in one go. The socket reports again while more are waiting, so a flood of
// replies is read piece by piece and the timers (the next burst, the end of the search)
// still run in between.
constexpr int kMaxDatagramsPerRead = 256;
} // namespace

QDeviceSearcher::QDeviceSearcher(int nSendCount, QObject *parent)
    : QObject(parent), m_nSendCount(nSendCount), m_reader(DiscoveryDatagram::kMaxReplySize),
      m_pSendSocket(new QUdpSocket(this))
{
    m_repeatTimer.setInterval(Timing::instance().searchBurstMs);
    connect(&m_reader, &CDatagramReader::OnReadyRead, this, &QDeviceSearcher::slotOnUdpReady);
    connect(&m_repeatTimer, &QTimer::timeout, this, [this] { slotDoSearch(false); });
}

QDeviceSearcher::~QDeviceSearcher() = default;

bool QDeviceSearcher::Start()
{
    ++m_u64Generation;
    m_bRunning = true;
    m_setReportedMacs.clear();
    m_repeatTimer.stop();
    m_reader.Abort();

    QString strError;
    if (!bindReplySocket(&strError)) {
        qCWarning(lcDiscovery).noquote() << QStringLiteral("!!!Multicast UDP Socket bind port:%1 error.")
                                                .arg(DiscoveryDatagram::kReplyPort)
                                         << strError;
        const QString reason = QStringLiteral("Multicast search failed: cannot listen on UDP port %1 (%2).")
                                   .arg(DiscoveryDatagram::kReplyPort)
                                   .arg(strError);
        m_bRunning = false;
        // Reported from the event loop, and only if no other search began meanwhile.
        const quint64 generation = m_u64Generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation, reason] {
                if (generation == m_u64Generation && !m_bRunning)
                    emit OnSearchFailed(reason);
            },
            Qt::QueuedConnection);
        return false;
    }
    reportReceiveBuffer();
    slotDoSearch(true);
    return true;
}

void QDeviceSearcher::Reset()
{
    ++m_u64Generation;
    m_repeatTimer.stop();
    m_reader.Abort();
    m_bRunning = false;
}

bool QDeviceSearcher::bindReplySocket(QString *pError)
{
    return m_reader.Bind(DiscoveryDatagram::kReplyPort, kReceiveBufferBytes, pError);
}

void QDeviceSearcher::reportReceiveBuffer()
{
    const int nSize = m_reader.ReceiveBufferBytes();
    qCDebug(lcDiscovery) << "udp receive buffer:" << nSize << "asked:" << kReceiveBufferBytes;
    // The system caps the size (net.core.rmem_max on Linux); with the replies read in a
    // thread of their own that only matters for a very large fleet. Said once per run.
    static bool s_bCapReported = false;
    if (!s_bCapReported && nSize >= 0 && nSize < kReceiveBufferBytes) {
        s_bCapReported = true;
        qCWarning(lcDiscovery) << "@@@ discovery receive buffer limited to" << nSize << "bytes instead of"
                               << kReceiveBufferBytes;
    }
}

void QDeviceSearcher::slotDoSearch(bool bFirstCall)
{
    if (bFirstCall)
        m_nSendsDone = 0;
    if (m_nSendsDone >= m_nSendCount) {
        stopSearch();
        return;
    }

    const QStringList addresses = sendBurst();
    ++m_nSendsDone;

    if (bFirstCall) {
        if (addresses.isEmpty()) {
            const quint64 generation = m_u64Generation;
            QTimer::singleShot(kNoInterfaceEndMs, this, [this, generation] {
                if (generation == m_u64Generation && m_bRunning)
                    slotSearchDone();
            });
        } else {
            m_repeatTimer.start(Timing::instance().searchBurstMs);
        }
    }
    emit OnStartBroadcast(m_nSendCount, m_nSendsDone, addresses.join(QLatin1Char(',')));
}

QStringList QDeviceSearcher::sendBurst()
{
    static const QByteArray request(DiscoveryDatagram::kRequestSize, '\0');
    QStringList addresses;
    QList<QHostAddress> broadcastsUsed;

    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!iface.flags().testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            bool isIPv4 = false;
            const quint32 ipv4 = ip.toIPv4Address(&isIPv4);
            if (ip == QHostAddress(QHostAddress::LocalHost) || !isIPv4 || ipv4 == 0)
                continue;
            // One request per network: interfaces sharing a broadcast address share a network.
            const QHostAddress broadcast = entry.broadcast();
            if (broadcastsUsed.contains(broadcast))
                continue;
            broadcastsUsed.append(broadcast);

            m_pSendSocket->abort();
            if (!m_pSendSocket->bind(ip, 0)) {
                qCWarning(lcDiscovery) << "@@@cannot bind the request socket to" << ip.toString()
                                       << m_pSendSocket->errorString();
                continue;
            }
            m_pSendSocket->setSocketOption(QAbstractSocket::MulticastTtlOption, m_nTTL);
            // Binding does not choose the outgoing interface for multicast on every
            // system; name it so the request leaves through the interface of this address.
            m_pSendSocket->setMulticastInterface(iface);
            m_bRunning = true;
            const qint64 written =
                m_pSendSocket->writeDatagram(request, kMulticastGroup, DiscoveryDatagram::kRequestPort);
            if (written != request.size()) {
                qCWarning(lcDiscovery) << "@@@multicast request from" << ip.toString()
                                       << "failed:" << m_pSendSocket->errorString();
                continue;
            }
            addresses.append(ip.toString());
        }
    }
    return addresses;
}

void QDeviceSearcher::slotSearchDone()
{
    stopSearch();
}

void QDeviceSearcher::stopSearch()
{
    m_repeatTimer.stop();
    // Replies that arrived in time but were not read yet (the event loop was busy, or the
    // flood was read in portions) still count: the socket is drained before it closes.
    m_reader.Close();
    readReplies(std::numeric_limits<int>::max());
    m_bRunning = false;
    emit OnStop();
}

void QDeviceSearcher::slotOnUdpReady()
{
    if (!m_bRunning)
        return; // a search that ended took everything it was owed
    qCDebug(lcDiscovery) << "+++UDP Multicase Recv message.";
    readReplies(kMaxDatagramsPerRead);
}

void QDeviceSearcher::readReplies(int nMaxDatagrams)
{
    const QList<CDatagramReader::Datagram> datagrams = m_reader.Take(nMaxDatagrams);
    for (const CDatagramReader::Datagram &datagram : datagrams) {
        DiscoveryReply reply;
        // A bad datagram is dropped on its own; the ones queued behind it are still read.
        if (!DiscoveryDatagram::ParseReply(datagram.data, datagram.sender, &reply)) {
            qCDebug(lcDiscovery) << "@@@Recv Error IP or MAC";
            continue;
        }
        qCDebug(lcDiscovery).noquote() << "@@@Message from IP: " + QString::fromLatin1(reply.strIpAddr) +
                                              " MAC: " + QString::fromUtf8(reply.strMac);
        if (m_setReportedMacs.contains(reply.strMac))
            continue;
        m_setReportedMacs.insert(reply.strMac);
        emit OnFoundDevice(reply.strMac, reply.strDisplay, reply.strBuilding, reply.strFloor,
                           reply.strHostName, reply.strIpAddr, kSearchMulticast);
    }
    // The rest is read in the next turn of the event loop, so the timers (the next burst,
    // the end of the search) still run in between.
    if (m_bRunning && m_reader.HasPending())
        QMetaObject::invokeMethod(this, &QDeviceSearcher::slotOnUdpReady, Qt::QueuedConnection);
}
