#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

class CHOIDev;

// Where a unit is shown: under a building and floor, or, when its location is incomplete,
// under "Ungrouped". A value, so that holders never point into the index.
struct T_tagLocation
{
    enum E_Kind { E_LK_NONE = 0, E_LK_BUILDING = 1, E_LK_FLOOR = 2, E_LK_UNIT = 3, E_LK_UNGROUPED = 255 };
    E_Kind eKind = E_LK_NONE;
    QString strBuilding;     // E_LK_BUILDING, E_LK_FLOOR, E_LK_UNIT under a floor
    QString strFloor;        // E_LK_FLOOR, E_LK_UNIT under a floor
    CHOIDev *pDev = nullptr; // E_LK_UNIT
    bool operator==(const T_tagLocation &other) const;
    bool operator!=(const T_tagLocation &other) const { return !(*this == other); }
};

// The location hierarchy of the registry's devices: buildings, their floors and the units of
// each floor, in tree order, plus the units without a complete location ("Ungrouped").
// It is the only home of the two location rules: when a unit is located (IsLocated) and when
// two devices are the same unit (IsSameUnit). Each unit is listed once: of several devices
// with one MAC, the first in the device list stands for the unit; the others are kept as
// shadows and take its place when it leaves.
//
// Tree order is the order in which places and units appeared: a new building goes after the
// existing ones, a new floor after its building's floors, a unit that arrives or moves goes
// after the units of its floor. A floor without units and a building without floors vanish.
//
// The registry owns the index and keeps it in step (Insert, Remove, Refresh); everybody else
// only asks and listens. GUI thread only.
class CLocationIndex : public QObject
{
    Q_OBJECT
public:
    explicit CLocationIndex(QObject *parent = nullptr);
    ~CLocationIndex() override;

    // ---- the rules ----
    // A unit is located when its building, floor and host name are all non-empty.
    static bool IsLocated(const CHOIDev *pDev);
    // The same object, or the same non-empty MAC: a device whose MAC is not known yet is a
    // unit of its own.
    static bool IsSameUnit(const CHOIDev *pA, const CHOIDev *pB);

    // ---- kept in step by the registry ----
    void Insert(CHOIDev *pDev); // appended: it entered the device list
    void Remove(CHOIDev *pDev); // it left the device list
    // The device's MAC, building, floor or host name may have changed: re-files it.
    void Refresh(CHOIDev *pDev);
    // Every device leaves (in reverse device-list order, so no shadow takes over on the way).
    void Clear();

    // ---- lookups (hashed) ----
    CHOIDev *FindByMac(const QString &strMac) const;   // first in device-list order; none for ""
    CHOIDev *FindByIp(const QString &strIpAddr) const; // first in device-list order; none for ""
    bool Contains(const CHOIDev *pDev) const;
    // Whether the device is the one shown for its unit (false for a shadow or a stranger).
    bool IsShown(const CHOIDev *pDev) const;
    // Where the device is shown; E_LK_NONE for a shadow or a stranger.
    T_tagLocation LocationOf(const CHOIDev *pDev) const;

    // ---- queries, in tree order ----
    QStringList Buildings() const;
    QStringList Floors(const QString &strBuilding) const;
    QList<CHOIDev *> RoomDevices(const QString &strBuilding, const QString &strFloor) const;
    QList<CHOIDev *> UnlocatedDevices() const;
    // The units under a place: every floor of a building, one floor, "Ungrouped", all of it
    // (E_LK_NONE), or the one unit; shadows included when bWithShadows is set (the devices
    // that go when the place is deleted).
    QList<CHOIDev *> DevicesUnder(const T_tagLocation &place, bool bWithShadows = false) const;
    int OnlineCount() const; // units shown whose online flag is set
    int UnitCount() const;   // units shown

signals:
    // A unit appeared at a place (a new device, or a shadow that took over its unit).
    void OnUnitAdded(CHOIDev *pDev, T_tagLocation location);
    // A unit moved from one place to another; also emitted with from == to when only its
    // text (host name, or MAC under "Ungrouped") changed.
    void OnUnitMoved(CHOIDev *pDev, T_tagLocation from, T_tagLocation to);
    // A unit left the hierarchy (the device is still alive while this is delivered).
    void OnUnitRemoved(CHOIDev *pDev, T_tagLocation from);

private:
    // What the index knows of one device of the list. Each signal is emitted right after
    // the change it tells of, so a listener that asks back sees the index agree with it.
    struct T_tagEntry
    {
        quint64 nListSeq = 0; // device-list order
        QString strMac;       // the keys it is filed under
        QString strIpAddr;
        bool bShown = false;    // it stands for its unit (else a shadow)
        T_tagLocation location; // where it is shown
        quint64 nPlaceSeq = 0;  // its turn among the units of that place
        QString strText;        // what it is shown as there
    };
    using T_UnitMap = std::map<quint64, CHOIDev *>; // place order -> unit
    struct T_tagBuilding
    {
        QStringList listFloors; // tree order
        QHash<QString, T_UnitMap> floors;
    };
    using T_KeyHash = QHash<QString, QList<CHOIDev *>>; // each list in device-list order

    static T_tagLocation PlaceOf(CHOIDev *pDev);
    static QString TextOf(const CHOIDev *pDev);
    void AddKey(T_KeyHash &hash, const QString &strKey, CHOIDev *pDev);
    static void RemoveKey(T_KeyHash &hash, const QString &strKey, CHOIDev *pDev);
    quint64 ListSeqOf(const CHOIDev *pDev) const;
    bool WantShown(const CHOIDev *pDev) const;
    CHOIDev *UnitOf(const CHOIDev *pDev) const;
    void Place(CHOIDev *pDev, const T_tagLocation &location);
    void Unplace(const T_tagLocation &location, quint64 nPlaceSeq);
    void Show(CHOIDev *pDev);
    void Hide(CHOIDev *pDev);
    void ReKeyMac(CHOIDev *pDev, const QString &strMac);
    void Relocate(CHOIDev *pDev);
    static void AppendUnits(const T_UnitMap &units, QList<CHOIDev *> &list);
    void AppendBuilding(const QString &strBuilding, QList<CHOIDev *> &list) const;

    QHash<const CHOIDev *, T_tagEntry> m_entries;
    T_UnitMap m_devices;         // device-list order
    T_KeyHash m_byMac;           // non-empty MACs only
    T_KeyHash m_byIp;            // non-empty addresses only
    QStringList m_listBuildings; // tree order
    QHash<QString, T_tagBuilding> m_buildings;
    T_UnitMap m_ungrouped;
    quint64 m_nListSeq = 0;
    quint64 m_nPlaceSeq = 0;
};
Q_DECLARE_METATYPE(T_tagLocation)
