/*
 * Owns a set of simulated units, gives each one a loopback address that is unique across all
 * fleets in the process, and finds units by address, host name or MAC. The discovery responder is
 * built with a reference to the unit list, so it sees every unit added or removed later. Its
 * pacing setting and request counters are passed through.
 */
#include "unitsimfleet.h"

#include "unitsimdiscoveryresponder.h"

#include <QSet>

namespace {
// Addresses taken by the units of every fleet of this process: two fleets alive at once
// (one per test object, say) never hand out the same address.
QSet<quint32> &addressesInUse()
{
    static QSet<quint32> inUse;
    return inUse;
}
} // namespace

UnitSimFleet::UnitSimFleet(QObject *parent)
    : QObject(parent), m_discovery(new UnitSimDiscoveryResponder(m_units, this))
{
    connect(m_discovery, &UnitSimDiscoveryResponder::request, this, &UnitSimFleet::discoveryRequest);
}

UnitSimFleet::~UnitSimFleet()
{
    // Addresses are released before the units are deleted so another fleet in the process can hand
    // them out again.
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
        // Tries indexes in order and skips addresses that any fleet holds. m_nextIndex only grows,
        // so this fleet does not hand out an address freed by removeUnit again.
        do {
            spec.address = addressForIndex(m_nextIndex++);
        } while (!spec.address.isNull() && addressesInUse().contains(spec.address.toIPv4Address()));
        if (spec.address.isNull()) {
            qWarning("unit simulator: no free address left for another unit");
            return nullptr;
        }
    }
    // An address given in the spec is recorded as in use, the same way as a generated one.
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
    // A pointer that is not in this fleet is ignored; otherwise the address is freed and the unit
    // deleted.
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
    m_discovery->setPacing(batch, intervalMs);
}

bool UnitSimFleet::discoveryListening() const
{
    return m_discovery->isListening();
}

int UnitSimFleet::discoveryRequests() const
{
    return m_discovery->requests();
}

int UnitSimFleet::invalidDiscoveryRequests() const
{
    return m_discovery->invalidRequests();
}
