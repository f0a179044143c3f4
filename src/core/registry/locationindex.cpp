/*
 * Files each device of the registry by pointer, with a list sequence number and its MAC and IP
 * keys. The one device that stands for its unit also gets a place in the building/floor/ungrouped
 * tree. Insert, Remove and Refresh update the key hashes first and then derive who is shown
 * through WantShown; Show, Hide, Place and Unplace do the filing and emit the signals. Order comes
 * from two counters that only grow: m_nListSeq gives device-list order, and m_nPlaceSeq gives a
 * unit's turn within its place.
 */
#include "core/registry/locationindex.h"

#include "core/device/hoidev.h"

#include <algorithm>

bool T_tagLocation::operator==(const T_tagLocation &other) const
{
    return eKind == other.eKind && strBuilding == other.strBuilding && strFloor == other.strFloor &&
           pDev == other.pDev;
}

CLocationIndex::CLocationIndex(QObject *parent) : QObject(parent)
{
    // Registered so that T_tagLocation can be carried as a signal argument across queued
    // connections.
    qRegisterMetaType<T_tagLocation>("T_tagLocation");
}

CLocationIndex::~CLocationIndex() = default;

// ---------------------------------------------------------------- the rules

bool CLocationIndex::IsLocated(const CHOIDev *pDev)
{
    // A host name is required too: a device with a building and floor but no host name is filed
    // under "Ungrouped".
    return pDev && !pDev->GetBuilding().isEmpty() && !pDev->GetFloor().isEmpty() &&
           !pDev->GetHostName().isEmpty();
}

bool CLocationIndex::IsSameUnit(const CHOIDev *pA, const CHOIDev *pB)
{
    if (pA == pB)
        return true;
    // Two devices that both lack a MAC are never the same unit, even though their empty MACs
    // compare equal.
    return pA && pB && !pA->GetMac().isEmpty() && pA->GetMac() == pB->GetMac();
}

// ---------------------------------------------------------------- kept in step

void CLocationIndex::Insert(CHOIDev *pDev)
{
    if (!pDev || m_entries.contains(pDev))
        return;
    // The entry and its number must exist before AddKey, which sorts the key lists by ListSeqOf.
    // Numbering starts at 1, so a 0 from ListSeqOf means "not indexed".
    T_tagEntry &entry = m_entries[pDev];
    entry.nListSeq = ++m_nListSeq;
    entry.strMac = pDev->GetMac();
    entry.strIpAddr = pDev->GetIpAddr();
    m_devices[entry.nListSeq] = pDev;
    AddKey(m_byMac, entry.strMac, pDev);
    AddKey(m_byIp, entry.strIpAddr, pDev);
    // The newest device sorts last in its MAC list. It is shown only if it has no MAC or is the
    // first device with that MAC; otherwise it stays a shadow and no signal is emitted.
    if (WantShown(pDev))
        Show(pDev);
}

void CLocationIndex::Remove(CHOIDev *pDev)
{
    const auto it = m_entries.constFind(pDev);
    if (it == m_entries.constEnd())
        return;
    // Copied, because the erase on the next line would leave a reference dangling.
    const T_tagEntry entry = *it;
    m_entries.erase(it);
    m_devices.erase(entry.nListSeq);
    // The keys are removed before the FindByMac below, so the leaving device cannot find itself as
    // its own successor.
    RemoveKey(m_byMac, entry.strMac, pDev);
    RemoveKey(m_byIp, entry.strIpAddr, pDev);
    if (!entry.bShown)
        return; // a shadow leaves unseen

    Unplace(entry.location, entry.nPlaceSeq);
    emit OnUnitRemoved(pDev, entry.location);
    // The next device of the same unit, in device-list order, stands for it from now on.
    CHOIDev *pNext = FindByMac(entry.strMac);
    // Example: devices 3 (shown), 7 and 9 share a MAC. Removing 3 shows 7 at the end of its place,
    // and 9 stays a shadow.
    if (pNext && !IsShown(pNext))
        Show(pNext);
}

void CLocationIndex::Refresh(CHOIDev *pDev)
{
    const auto it = m_entries.find(pDev);
    if (it == m_entries.end())
        return;
    const QString ip = pDev->GetIpAddr();
    if (it->strIpAddr != ip) {
        RemoveKey(m_byIp, it->strIpAddr, pDev);
        it->strIpAddr = ip;
        AddKey(m_byIp, ip, pDev);
    }
    // The MAC is handled first because ReKeyMac may hide this device or show it. Only a device
    // still shown afterwards is relocated; one just shown was placed from its current data, so
    // Relocate finds nothing to do.
    if (it->strMac != pDev->GetMac())
        ReKeyMac(pDev, pDev->GetMac());
    if (IsShown(pDev))
        Relocate(pDev);
}

void CLocationIndex::Clear()
{
    while (!m_devices.empty())
        Remove(std::prev(m_devices.end())->second);
}

// ---------------------------------------------------------------- lookups

CHOIDev *CLocationIndex::FindByMac(const QString &strMac) const
{
    if (strMac.isEmpty())
        return nullptr;
    const auto it = m_byMac.constFind(strMac);
    // AddKey keeps each key list sorted, so element 0 is the earliest device with that MAC.
    return it == m_byMac.constEnd() ? nullptr : it->value(0);
}

CHOIDev *CLocationIndex::FindByIp(const QString &strIpAddr) const
{
    if (strIpAddr.isEmpty())
        return nullptr;
    const auto it = m_byIp.constFind(strIpAddr);
    return it == m_byIp.constEnd() ? nullptr : it->value(0);
}

bool CLocationIndex::Contains(const CHOIDev *pDev) const
{
    return m_entries.contains(pDev);
}

bool CLocationIndex::IsShown(const CHOIDev *pDev) const
{
    const auto it = m_entries.constFind(pDev);
    return it != m_entries.constEnd() && it->bShown;
}

T_tagLocation CLocationIndex::LocationOf(const CHOIDev *pDev) const
{
    const auto it = m_entries.constFind(pDev);
    return it != m_entries.constEnd() && it->bShown ? it->location : T_tagLocation();
}

// ---------------------------------------------------------------- queries

QStringList CLocationIndex::Buildings() const
{
    return m_listBuildings;
}

QStringList CLocationIndex::Floors(const QString &strBuilding) const
{
    const auto it = m_buildings.constFind(strBuilding);
    return it == m_buildings.constEnd() ? QStringList() : it->listFloors;
}

QList<CHOIDev *> CLocationIndex::RoomDevices(const QString &strBuilding, const QString &strFloor) const
{
    QList<CHOIDev *> list;
    const auto building = m_buildings.constFind(strBuilding);
    if (building == m_buildings.constEnd())
        return list;
    const auto floor = building->floors.constFind(strFloor);
    if (floor != building->floors.constEnd())
        AppendUnits(*floor, list);
    return list;
}

QList<CHOIDev *> CLocationIndex::UnlocatedDevices() const
{
    QList<CHOIDev *> list;
    AppendUnits(m_ungrouped, list);
    return list;
}

QList<CHOIDev *> CLocationIndex::DevicesUnder(const T_tagLocation &place, bool bWithShadows) const
{
    QList<CHOIDev *> units;
    switch (place.eKind) {
    case T_tagLocation::E_LK_NONE:
        for (const QString &building : m_listBuildings)
            AppendBuilding(building, units);
        AppendUnits(m_ungrouped, units);
        break;
    case T_tagLocation::E_LK_BUILDING:
        AppendBuilding(place.strBuilding, units);
        break;
    case T_tagLocation::E_LK_FLOOR:
        units = RoomDevices(place.strBuilding, place.strFloor);
        break;
    case T_tagLocation::E_LK_UNGROUPED:
        AppendUnits(m_ungrouped, units);
        break;
    case T_tagLocation::E_LK_UNIT:
        // UnitOf maps a shadow to the device shown for it, so asking about a shadow yields its
        // unit.
        if (CHOIDev *pUnit = UnitOf(place.pDev))
            units.append(pUnit);
        break;
    }
    if (!bWithShadows)
        return units;

    QList<CHOIDev *> devices;
    // Each unit is followed by its shadows in device-list order, so unit 3 with shadows 7 and 9
    // gives 3, 7, 9. A unit without a MAC finds no key list and comes alone.
    for (CHOIDev *pUnit : qAsConst(units)) {
        devices.append(pUnit);
        for (CHOIDev *pDev : m_byMac.value(m_entries.value(pUnit).strMac)) {
            if (pDev != pUnit)
                devices.append(pDev);
        }
    }
    return devices;
}

int CLocationIndex::OnlineCount() const
{
    int nOnline = 0;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        // Shadows are skipped, so several online devices of one unit count once.
        if (it->bShown && it.key()->IsOnline())
            ++nOnline;
    }
    return nOnline;
}

int CLocationIndex::UnitCount() const
{
    // Each shown device sits in exactly one place map, so summing the map sizes counts the units.
    int nUnits = static_cast<int>(m_ungrouped.size());
    for (const T_tagBuilding &building : m_buildings) {
        for (const T_UnitMap &units : building.floors)
            nUnits += static_cast<int>(units.size());
    }
    return nUnits;
}

// ---------------------------------------------------------------- filing

T_tagLocation CLocationIndex::PlaceOf(CHOIDev *pDev)
{
    T_tagLocation location;
    location.eKind = T_tagLocation::E_LK_UNIT;
    location.pDev = pDev;
    // Building and floor are copied only for a located device. Otherwise both stay empty and Place
    // files the device under "Ungrouped".
    if (IsLocated(pDev)) {
        location.strBuilding = pDev->GetBuilding();
        location.strFloor = pDev->GetFloor();
    }
    return location;
}

QString CLocationIndex::TextOf(const CHOIDev *pDev)
{
    // Under "Ungrouped" a unit without host name is known by its MAC.
    return pDev->GetHostName().isEmpty() ? pDev->GetMac() : pDev->GetHostName();
}

void CLocationIndex::AddKey(T_KeyHash &hash, const QString &strKey, CHOIDev *pDev)
{
    if (strKey.isEmpty())
        return;
    QList<CHOIDev *> &list = hash[strKey];
    // upper_bound puts the device after every device with a lower or equal list number, keeping
    // the list sorted: [3, 7] plus 5 gives [3, 5, 7]. pDev's entry must already exist, or the
    // device would sort as 0 and come first.
    const auto pos =
        std::upper_bound(list.begin(), list.end(), ListSeqOf(pDev),
                         [this](quint64 nSeq, const CHOIDev *pOther) { return nSeq < ListSeqOf(pOther); });
    list.insert(pos, pDev);
}

void CLocationIndex::RemoveKey(T_KeyHash &hash, const QString &strKey, CHOIDev *pDev)
{
    const auto it = hash.find(strKey);
    if (it == hash.end())
        return;
    it->removeOne(pDev);
    // An emptied list is erased, so a key exists only while some device carries it.
    if (it->isEmpty())
        hash.erase(it);
}

quint64 CLocationIndex::ListSeqOf(const CHOIDev *pDev) const
{
    const auto it = m_entries.constFind(pDev);
    return it == m_entries.constEnd() ? 0 : it->nListSeq;
}

bool CLocationIndex::WantShown(const CHOIDev *pDev) const
{
    const QString mac = m_entries.value(pDev).strMac;
    // A device without a MAC is always its own unit; otherwise only the first device in its MAC
    // list is shown.
    return mac.isEmpty() || FindByMac(mac) == pDev;
}

CHOIDev *CLocationIndex::UnitOf(const CHOIDev *pDev) const
{
    const auto it = m_entries.constFind(pDev);
    if (it == m_entries.constEnd())
        return nullptr;
    // A shown device is its own unit, and m_devices yields the non-const pointer. A shadow is
    // represented by the first device with its MAC.
    return it->bShown ? m_devices.at(it->nListSeq) : FindByMac(it->strMac);
}

void CLocationIndex::Place(CHOIDev *pDev, const T_tagLocation &location)
{
    T_tagEntry &entry = m_entries[pDev];
    entry.location = location;
    // A fresh place number on every placing puts the unit after all units already at that place,
    // because the maps are ordered by this number.
    entry.nPlaceSeq = ++m_nPlaceSeq;
    entry.strText = TextOf(pDev);
    if (location.strBuilding.isEmpty()) {
        m_ungrouped[entry.nPlaceSeq] = pDev;
        return;
    }
    if (!m_buildings.contains(location.strBuilding))
        m_listBuildings.append(location.strBuilding);
    T_tagBuilding &building = m_buildings[location.strBuilding];
    if (!building.floors.contains(location.strFloor))
        building.listFloors.append(location.strFloor);
    building.floors[location.strFloor][entry.nPlaceSeq] = pDev;
}

void CLocationIndex::Unplace(const T_tagLocation &location, quint64 nPlaceSeq)
{
    if (location.strBuilding.isEmpty()) {
        m_ungrouped.erase(nPlaceSeq);
        return;
    }
    const auto building = m_buildings.find(location.strBuilding);
    if (building == m_buildings.end())
        return;
    const auto floor = building->floors.find(location.strFloor);
    if (floor == building->floors.end())
        return;
    floor->erase(nPlaceSeq);
    // Empty places vanish.
    if (!floor->empty())
        return;
    building->floors.erase(floor);
    building->listFloors.removeOne(location.strFloor);
    if (!building->floors.isEmpty())
        return;
    m_buildings.erase(building);
    // A pruned building loses its turn: if the building is used again, it is appended after the
    // others.
    m_listBuildings.removeOne(location.strBuilding);
}

void CLocationIndex::Show(CHOIDev *pDev)
{
    const T_tagLocation location = PlaceOf(pDev);
    Place(pDev, location);
    m_entries[pDev].bShown = true;
    emit OnUnitAdded(pDev, location);
}

void CLocationIndex::Hide(CHOIDev *pDev)
{
    T_tagEntry &entry = m_entries[pDev];
    const T_tagLocation from = entry.location;
    Unplace(from, entry.nPlaceSeq);
    entry.bShown = false;
    // Reset to E_LK_NONE, which is what LocationOf reports for a shadow.
    entry.location = T_tagLocation();
    emit OnUnitRemoved(pDev, from);
}

void CLocationIndex::ReKeyMac(CHOIDev *pDev, const QString &strMac)
{
    const QString oldMac = m_entries.value(pDev).strMac;
    QList<CHOIDev *> affected{pDev};
    RemoveKey(m_byMac, oldMac, pDev);
    // affected collects pDev, the devices left under the old MAC (the first of which may now take
    // over) and every device under the new MAC. Repeats are harmless, because each step checks
    // IsShown.
    affected += m_byMac.value(oldMac);
    m_entries[pDev].strMac = strMac;
    AddKey(m_byMac, strMac, pDev);
    affected += m_byMac.value(strMac);

    // Who gives up the unit leaves first, so that no unit is ever shown twice; who takes
    // one over arrives in device-list order.
    for (CHOIDev *pDev2 : qAsConst(affected)) {
        // Example: pDev is device 5, shown alone under MAC A, and changes to MAC B, held by
        // devices 2 (shown) and 9. B's list becomes [2, 5, 9], so pDev is hidden here. Had pDev
        // been device 1, device 2 would be hidden instead and pDev would stay shown.
        if (IsShown(pDev2) && !WantShown(pDev2))
            Hide(pDev2);
    }
    // Showing in device-list order also hands out place numbers in that order.
    std::sort(affected.begin(), affected.end(),
              [this](const CHOIDev *pA, const CHOIDev *pB) { return ListSeqOf(pA) < ListSeqOf(pB); });
    for (CHOIDev *pDev2 : qAsConst(affected)) {
        if (Contains(pDev2) && !IsShown(pDev2) && WantShown(pDev2))
            Show(pDev2);
    }
}

void CLocationIndex::Relocate(CHOIDev *pDev)
{
    T_tagEntry &entry = m_entries[pDev];
    const T_tagLocation from = entry.location;
    const T_tagLocation to = PlaceOf(pDev);
    // PlaceOf always yields E_LK_UNIT for pDev itself, so the two locations are equal exactly when
    // the building and floor are unchanged.
    if (from == to) {
        const QString text = TextOf(pDev);
        if (text == entry.strText)
            return;
        entry.strText = text;
        emit OnUnitMoved(pDev, from, to);
        return;
    }
    // Placed before the old place is pruned, so a building keeps its turn when the unit
    // only changes floors.
    const quint64 nOldSeq = entry.nPlaceSeq;
    Place(pDev, to);
    Unplace(from, nOldSeq);
    emit OnUnitMoved(pDev, from, to);
}

// ---------------------------------------------------------------- helpers

void CLocationIndex::AppendUnits(const T_UnitMap &units, QList<CHOIDev *> &list)
{
    // std::map iterates by place number, so units come in the order they arrived at or moved to
    // this place.
    for (const auto &unit : units)
        list.append(unit.second);
}

void CLocationIndex::AppendBuilding(const QString &strBuilding, QList<CHOIDev *> &list) const
{
    const auto building = m_buildings.constFind(strBuilding);
    if (building == m_buildings.constEnd())
        return;
    // Floors come in the building's tree order, and each floor's units in place order.
    for (const QString &floor : building->listFloors)
        AppendUnits(building->floors.value(floor), list);
}
