#include "unitsimfleet.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSet>
#include <QUdpSocket>

namespace {
constexpr int kRequestSize = 8;
constexpr int kMaxDatagram = 2048;

// Addresses taken by the units of every fleet of this process: two fleets alive at once
// (one per test object, say) never hand out the same address.
QSet<quint32> &addressesInUse()
{
    static QSet<quint32> inUse;
    return inUse;
}
} // namespace

UnitSimFleet::UnitSimFleet(QObject *parent) : QObject(parent)
{
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &UnitSimFleet::sendQueuedReplies);
    startDiscovery();
}

UnitSimFleet::~UnitSimFleet()
{
    for (UnitSim *u : qAsConst(m_units))
        addressesInUse().remove(u->address().toIPv4Address());
    qDeleteAll(m_units);
    m_units.clear();
}

QHostAddress UnitSimFleet::addressForIndex(int index)
{
    if (index < 0 || index >= kMaxUnits)
        return QHostAddress();
    const int third = 1 + index / 254;
    const int fourth = 1 + index % 254;
    return QHostAddress(QStringLiteral("127.0.%1.%2").arg(third).arg(fourth));
}

UnitSim *UnitSimFleet::addUnit(UnitSetup spec)
{
    if (spec.address.isNull()) {
        do {
            spec.address = addressForIndex(m_nextIndex++);
        } while (!spec.address.isNull() && addressesInUse().contains(spec.address.toIPv4Address()));
        if (spec.address.isNull()) {
            qWarning("unit simulator: no free address left for another unit");
            return nullptr;
        }
    }
    addressesInUse().insert(spec.address.toIPv4Address());
    auto *unit = new UnitSim(spec, &m_clock, this);
    m_units << unit;
    emit unitAdded(unit);
    return unit;
}

UnitSim *UnitSimFleet::addUnit(UnitSetup::Type type, const QString &hostName, const QString &building,
                               const QString &floor)
{
    UnitSetup spec;
    spec.type = type;
    spec.hostName = hostName;
    spec.building = building;
    spec.floor = floor;
    return addUnit(spec);
}

void UnitSimFleet::removeUnit(UnitSim *unit)
{
    if (m_units.removeAll(unit) > 0) {
        addressesInUse().remove(unit->address().toIPv4Address());
        delete unit;
    }
}

UnitSim *UnitSimFleet::unitByAddress(const QString &ip) const
{
    for (UnitSim *u : m_units)
        if (u->ip() == ip)
            return u;
    return nullptr;
}

UnitSim *UnitSimFleet::unitByMac(const QString &mac) const
{
    for (UnitSim *u : m_units)
        if (u->mac().compare(mac, Qt::CaseInsensitive) == 0)
            return u;
    return nullptr;
}

UnitSim *UnitSimFleet::unitByHostName(const QString &hostName) const
{
    for (UnitSim *u : m_units)
        if (u->hostName() == hostName)
            return u;
    return nullptr;
}

void UnitSimFleet::setDiscoveryPacing(int batch, int intervalMs)
{
    m_batch = qMax(1, batch);
    m_batchIntervalMs = qMax(0, intervalMs);
}

void UnitSimFleet::startDiscovery()
{
    m_discovery = new QUdpSocket(this);
    m_discoveryOk = m_discovery->bind(QHostAddress::AnyIPv4, UnitSimDefaults::kDiscoveryPort,
                                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    if (!m_discoveryOk) {
        qWarning("unit simulator: cannot bind the discovery port %d: %s", UnitSimDefaults::kDiscoveryPort,
                 qPrintable(m_discovery->errorString()));
        return;
    }
    const QHostAddress group(UnitSimDefaults::discoveryGroup());
    const QNetworkInterface lo = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    const bool joined =
        lo.isValid() ? m_discovery->joinMulticastGroup(group, lo) : m_discovery->joinMulticastGroup(group);
    if (!joined) {
        qWarning("unit simulator: cannot join %s: %s", qPrintable(group.toString()),
                 qPrintable(m_discovery->errorString()));
        m_discoveryOk = false;
    }
    connect(m_discovery, &QUdpSocket::readyRead, this, &UnitSimFleet::onDiscoveryDatagrams);
}

void UnitSimFleet::onDiscoveryDatagrams()
{
    while (m_discovery->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_discovery->receiveDatagram(kMaxDatagram);
        const QByteArray payload = d.data();
        if (payload.size() != kRequestSize || payload != QByteArray(kRequestSize, '\0')) {
            ++m_invalidRequests;
            continue;
        }
        ++m_discoveryRequests;
        QHostAddress from = d.senderAddress();
        bool ok = false;
        const quint32 v4 = from.toIPv4Address(&ok);
        if (ok)
            from = QHostAddress(v4);
        emit discoveryRequest(from);
        for (UnitSim *u : qAsConst(m_units)) {
            const QByteArray reply = u->discoveryReply();
            if (!reply.isEmpty())
                m_replies.enqueue({u, from, reply});
        }
    }
    sendQueuedReplies();
}

void UnitSimFleet::sendQueuedReplies()
{
    for (int n = 0; n < m_batch && !m_replies.isEmpty(); ++n) {
        const PendingReply r = m_replies.dequeue();
        if (r.unit)
            r.unit->answerDiscovery(r.to, r.payload);
    }
    if (!m_replies.isEmpty() && !m_replyTimer.isActive())
        m_replyTimer.start(m_batchIntervalMs);
}
