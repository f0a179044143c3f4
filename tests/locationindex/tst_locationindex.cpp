// The location index on its own: tree order, one unit per MAC with shadows that take over,
// the hashed lookups, and the signals a tree follows.
#include "registrytestsupport.h"

#include "core/common/timing.h"
#include "core/registry/locationindex.h"

#include <QtTest>

namespace {

// "B/F" for a unit under a floor, "U" for one under "Ungrouped".
QString PlaceText(const T_tagLocation &location)
{
    // Only strBuilding is tested here, so any place with an empty building prints as "U" whatever
    // its floor holds.
    return location.strBuilding.isEmpty() ? QStringLiteral("U")
                                          : location.strBuilding + '/' + location.strFloor;
}

} // namespace

// Drives a CLocationIndex directly through Insert, Remove, Refresh and Clear, then checks the
// resulting tree order, the signals the index sends and its lookups. Each data row starts from a
// fresh manager and index made in init.
class TestLocationIndex : public QObject
{
    Q_OBJECT
private:
    // Created once with the test object, so every row's manager opens usage.db at the same path.
    QTemporaryDir m_dir;
    CHOIDevMgr *m_pMgr = nullptr;       // makes the devices, as the device-list file does
    CLocationIndex *m_pIndex = nullptr; // kept in step by the test, not by the registry
    QHash<QString, CHOIDev *> m_devs;   // label -> device
    // One line per signal the index sent after Build, in the order sent, such as "add a B1/1F",
    // "move a B1/1F>B1/2F" or "remove a U".
    QStringList m_events;

    // Reverse lookup by linear search over the hash. A pointer that is not in it, nullptr
    // included, yields an empty label, which the lookup rows read as "none found". The const_cast
    // only matches the hash's non-const value type.
    QString LabelOf(const CHOIDev *pDev) const { return m_devs.key(const_cast<CHOIDev *>(pDev)); }

    // "label|host|mac|building|floor"
    CHOIDev *Make(const QString &spec)
    {
        // Missing fields come back empty from value(), so "a||02:01||" makes a device with no
        // host, building or floor.
        const QStringList f = spec.split('|');
        // The host name doubles as the product key; a host with no product entry gets a default
        // ProductInfo.
        const ProductInfo *product = m_pMgr->FindProduct(f.value(1));
        CHOIDev *dev = m_pMgr->CreateDevice(product ? *product : ProductInfo());
        dev->SetHostName(f.value(1));
        dev->SetMac(f.value(2));
        dev->SetIpAddr(QStringLiteral("10.0.0.%1").arg(m_devs.size() + 1));
        dev->SetBuilding(f.value(3));
        dev->SetFloor(f.value(4));
        // The label is what Shape, LabelOf and the event strings print.
        m_devs.insert(f.value(0), dev);
        return dev;
    }

    // "+label|host|mac|building|floor" inserts, "-label" removes, "label.field=value" sets
    // host, mac, ip, building or floor and refreshes.
    void Apply(const QString &step)
    {
        if (step.startsWith('+')) {
            // The manager only makes the device; the index learns of it through this Insert.
            m_pIndex->Insert(Make(step.mid(1)));
            return;
        }
        if (step.startsWith('-')) {
            m_pIndex->Remove(m_devs.value(step.mid(1)));
            return;
        }
        const int dot = step.indexOf('.');
        const int eq = step.indexOf('=');
        CHOIDev *dev = m_devs.value(step.left(dot));
        // An unknown label fails the row and ends this call before any field is touched.
        QVERIFY2(dev, qPrintable(step));
        // For "a.floor=2F", dot is 1 and eq is 7, so the field is mid(2, 5) = "floor" and the
        // value is "2F". An empty value such as "a.floor=" clears the field.
        const QString field = step.mid(dot + 1, eq - dot - 1);
        const QString value = step.mid(eq + 1);
        if (field == "host")
            dev->SetHostName(value);
        else if (field == "mac")
            dev->SetMac(value);
        else if (field == "ip")
            dev->SetIpAddr(value);
        else if (field == "building")
            dev->SetBuilding(value);
        else if (field == "floor")
            dev->SetFloor(value);
        else
            QFAIL(qPrintable(step));
        // The setters change only the device. Refresh is what lets the index compare the device
        // with its filed place and keys and emit any signal.
        m_pIndex->Refresh(dev);
    }

    // "B/F: a b; B/G: c; U: d", in tree order.
    QString Shape() const
    {
        // Walks buildings, then each building's floors, then the shown units of each floor. The
        // Ungrouped part is added last and only when it has units, so an empty index yields an
        // empty string.
        QStringList parts;
        const auto labels = [this](const QList<CHOIDev *> &devices) {
            QStringList list;
            for (const CHOIDev *pDev : devices)
                list << LabelOf(pDev);
            return list.join(' ');
        };
        for (const QString &building : m_pIndex->Buildings()) {
            for (const QString &floor : m_pIndex->Floors(building))
                parts << building + '/' + floor + ": " + labels(m_pIndex->RoomDevices(building, floor));
        }
        if (!m_pIndex->UnlocatedDevices().isEmpty())
            parts << "U: " + labels(m_pIndex->UnlocatedDevices());
        return parts.join("; ");
    }

    // Each handler checks that the index already reports the new state when the signal arrives, so
    // a listener may query LocationOf or IsShown from inside it. A failed check returns only from
    // the lambda but still fails the row.
    void Record()
    {
        connect(m_pIndex, &CLocationIndex::OnUnitAdded, this, [this](CHOIDev *pDev, T_tagLocation to) {
            QCOMPARE(to.pDev, pDev);
            QCOMPARE(m_pIndex->LocationOf(pDev), to); // the index already agrees
            m_events << "add " + LabelOf(pDev) + ' ' + PlaceText(to);
        });
        connect(m_pIndex, &CLocationIndex::OnUnitMoved, this,
                [this](CHOIDev *pDev, T_tagLocation from, T_tagLocation to) {
                    QCOMPARE(m_pIndex->LocationOf(pDev), to);
                    m_events << "move " + LabelOf(pDev) + ' ' + PlaceText(from) + '>' + PlaceText(to);
                });
        connect(m_pIndex, &CLocationIndex::OnUnitRemoved, this, [this](CHOIDev *pDev, T_tagLocation from) {
            // A removed unit must no longer be shown by the time its removal is announced.
            QVERIFY(!m_pIndex->IsShown(pDev));
            m_events << "remove " + LabelOf(pDev) + ' ' + PlaceText(from);
        });
    }

    // Inserts every device, then drops the signals that insertion caused, so each row's events
    // list holds only what its own steps produce.
    void Build(const QStringList &devices)
    {
        for (const QString &spec : devices)
            Apply('+' + spec);
        m_events.clear();
    }

private slots:
    void initTestCase()
    {
        // No background check may run by itself: nothing here needs the network.
        Timing::instance().onlineFirstRunMs = 24 * 3600 * 1000;
        // Lets T_tagLocation travel by value as a signal argument through Qt's meta-type system.
        qRegisterMetaType<T_tagLocation>();
    }

    void init()
    {
        // A new manager for every row. m_devs is cleared below so that no label from an earlier
        // row reaches this row's index.
        m_pMgr = new CHOIDevMgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(m_pMgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        m_pIndex = new CLocationIndex(m_pMgr);
        m_devs.clear();
        m_events.clear();
        // Connected before Build, so the in-handler checks also run during insertion, although
        // Build then discards the recorded lines.
        Record();
    }

    void cleanup()
    {
        // The index is deleted before the manager it was built from.
        delete m_pIndex;
        m_pIndex = nullptr;
        delete m_pMgr;
        m_pMgr = nullptr;
    }

    // Each row inserts devices in list order, applies steps ("clear" calls Clear), then compares
    // the tree shape and the exact signals sent. Together the rows pin down the order rules: a
    // unit that arrives at a place goes after those already there, and a building or floor that
    // empties goes away and, when it comes back, goes last.
    void treeFollowsUnits_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("events");

        const QStringList campus{"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:02|B1|1F", "c|TXE-3|02:03|B1|2F",
                                 "d|TXE-4|02:04|B2|1F"};
        QTest::newRow("as inserted") << campus << QStringList() << "B1/1F: a b; B1/2F: c; B2/1F: d"
                                     << QStringList();
        QTest::newRow("move to another floor goes last")
            << campus << QStringList{"a.floor=2F"} << "B1/1F: b; B1/2F: c a; B2/1F: d"
            << QStringList{"move a B1/1F>B1/2F"};
        // c leaves 2F for a new 3F, which then empties too, so neither remains. Only the two move
        // events are sent; no separate floor signals.
        QTest::newRow("the last unit of a floor takes the floor with it")
            << campus << QStringList{"c.floor=3F", "c.floor=1F"} << "B1/1F: a b c; B2/1F: d"
            << QStringList{"move c B1/2F>B1/3F", "move c B1/3F>B1/1F"};
        QTest::newRow("the last unit of a building takes the building with it")
            << campus << QStringList{"d.building=B1"} << "B1/1F: a b d; B1/2F: c"
            << QStringList{"move d B2/1F>B1/1F"};
        // Once a, b and c have left, B1 is empty and goes. a's return recreates B1 after B2 and
        // B3.
        QTest::newRow("a building that comes back goes last")
            << campus << QStringList{"a.building=B3", "b.building=B3", "c.building=B3", "a.building=B1"}
            << "B2/1F: d; B3/1F: b; B3/2F: c; B1/1F: a"
            << QStringList{"move a B1/1F>B3/1F", "move b B1/1F>B3/1F", "move c B1/2F>B3/2F",
                           "move a B3/1F>B1/1F"};
        // Moving a from 1F to 2F empties 1F, but B1 still stays ahead of B2. The building is
        // therefore not dropped and recreated inside a single move.
        QTest::newRow("a building keeps its turn when its only unit changes floor")
            << QStringList{"a|TXE-1|02:01|B1|1F", "d|TXE-4|02:04|B2|1F"} << QStringList{"a.floor=2F"}
            << "B1/2F: a; B2/1F: d" << QStringList{"move a B1/1F>B1/2F"};
        // No place changes, yet a move with equal from and to is sent, because the shown text
        // changes.
        QTest::newRow("a host name change keeps the place")
            << campus << QStringList{"a.host=TXE-9"} << "B1/1F: a b; B1/2F: c; B2/1F: d"
            << QStringList{"move a B1/1F>B1/1F"};
        // Setting the same floor and changing only the IP sends nothing.
        QTest::newRow("an unchanged refresh says nothing")
            << campus << QStringList{"a.floor=1F", "a.ip=10.9.9.9"} << "B1/1F: a b; B1/2F: c; B2/1F: d"
            << QStringList();
        // Clearing a's floor, or b's host name, each makes the place incomplete and the unit
        // Ungrouped. When b regains its host, B1/1F, which had emptied, comes back after B1/2F.
        QTest::newRow("incomplete location is ungrouped; a floor that comes back goes last")
            << campus << QStringList{"a.floor=", "b.host=", "b.host=TXE-2"}
            << "B1/2F: c; B1/1F: b; B2/1F: d; U: a"
            << QStringList{"move a B1/1F>U", "move b B1/1F>U", "move b U>B1/1F"};
        // a starts Ungrouped, with a building but no floor; once located it follows b on 1F.
        QTest::newRow("an ungrouped unit that gets its location goes last on its floor")
            << QStringList{"a|TXE-1|02:01|B1|", "b|TXE-2|02:02|B1|1F"} << QStringList{"a.floor=1F"}
            << "B1/1F: b a" << QStringList{"move a U>B1/1F"};
        // a has neither host nor place. The MAC change alters its shown text and gives the single
        // move U>U, while setting a building alone leaves it Ungrouped and silent.
        QTest::newRow("under Ungrouped the MAC is the text of a nameless unit")
            << QStringList{"a||02:01||"} << QStringList{"a.mac=02:09", "a.building=B1"} << "U: a"
            << QStringList{"move a U>U"};
        QTest::newRow("a building named Ungrouped is a building")
            << QStringList{"a|TXE-1|02:01|Ungrouped|1F", "b|TXE-2|02:02|B1|"} << QStringList()
            << "Ungrouped/1F: a; U: b" << QStringList();
        // Empty MACs do not group: a and b both show, and removing a leaves b in place.
        QTest::newRow("units without MAC are units of their own")
            << QStringList{"a|TXE-1||B1|1F", "b|TXE-2||B1|1F", "c|TXE-3||B1|"} << QStringList{"-a"}
            << "B1/1F: b; U: c" << QStringList{"remove a B1/1F"};
        // All three share 02:01. Only a, inserted first, is shown, and c, which has no place, does
        // not appear under U either.
        QTest::newRow("one MAC is shown once: the first in device-list order")
            << QStringList{"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:01|B2|1F", "c|TXE-3|02:01||"} << QStringList()
            << "B1/1F: a" << QStringList();
        // Removing a lets b, the next device with 02:01, take over at its own place after x; c
        // remains a shadow.
        QTest::newRow("a shadow takes over when its unit leaves")
            << QStringList{"x|TXE-0|02:00|B2|1F", "a|TXE-1|02:01|B1|1F", "b|TXE-2|02:01|B2|1F",
                           "c|TXE-3|02:01||"}
            << QStringList{"-a"} << "B2/1F: x b" << QStringList{"remove a B1/1F", "add b B2/1F"};
        // Removing the shadow b first sends nothing; only a's removal is heard.
        QTest::newRow("a shadow leaves unseen")
            << QStringList{"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:01|B2|1F"} << QStringList{"-b", "-a"} << ""
            << QStringList{"remove a B1/1F"};
        // b's floor change while it is a shadow sends nothing, yet b takes over at its new floor.
        QTest::newRow("a shadow that moves is not seen until it takes over")
            << QStringList{"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:01|B2|1F"} << QStringList{"b.floor=2F", "-a"}
            << "B2/2F: b" << QStringList{"remove a B1/1F", "add b B2/2F"};
        // a keeps its place and sends nothing; b, no longer shadowed, is added.
        QTest::newRow("a MAC change leaves the shadow the unit")
            << QStringList{"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:01|B2|1F"} << QStringList{"a.mac=02:05"}
            << "B1/1F: a; B2/1F: b" << QStringList{"add b B2/1F"};
        // b now shares a's MAC and comes after a in device-list order, so b becomes a's shadow and
        // leaves the view.
        QTest::newRow("a MAC change into a unit listed earlier makes a shadow")
            << QStringList{"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:02|B2|1F"} << QStringList{"b.mac=02:01"}
            << "B1/1F: a" << QStringList{"remove b B2/1F"};
        // a comes first in device-list order, so it stays shown and b, the earlier holder of
        // 02:02, becomes its shadow.
        QTest::newRow("a MAC change into a unit listed later takes it over")
            << QStringList{"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:02|B2|1F"} << QStringList{"a.mac=02:02"}
            << "B1/1F: a" << QStringList{"remove b B2/1F"};
        QTest::newRow("losing the MAC makes a shadow a unit of its own")
            << QStringList{"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:01|B2|1F"} << QStringList{"b.mac="}
            << "B1/1F: a; B2/1F: b" << QStringList{"add b B2/1F"};
        // Clear sends removals for shown units only, in the order c then a, the reverse of tree
        // order. The shadow b sends nothing and does not take over.
        QTest::newRow("clear: every unit leaves, no shadow takes over")
            << QStringList{"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:01|B2|1F", "c|TXE-3||B1|"}
            << QStringList{"clear"} << "" << QStringList{"remove c U", "remove a B1/1F"};
    }

    // Compares three views of the same state: the Shape walk, the recorded signals, and
    // DevicesUnder with a default location.
    void treeFollowsUnits()
    {
        QFETCH(QStringList, devices);
        QFETCH(QStringList, steps);
        QFETCH(QString, shape);
        QFETCH(QStringList, events);

        Build(devices);
        for (const QString &step : qAsConst(steps)) {
            if (step == "clear")
                m_pIndex->Clear();
            else
                Apply(step);
        }
        QCOMPARE(Shape(), shape);
        QCOMPARE(m_events, events);
        // All of it, in tree order.
        QStringList all;
        // A default T_tagLocation, standing for the whole tree, with DevicesUnder's default shadow
        // setting, must list the shown units in the same order as Shape.
        for (const CHOIDev *pDev : m_pIndex->DevicesUnder(T_tagLocation()))
            all << LabelOf(pDev);
        QString flat = shape;
        // Strips every "place: " prefix and joins the parts. For example, "B1/1F: a b; B1/2F: c;
        // B2/1F: d" becomes "a b; c; d" and then "a b c d"; an empty shape stays empty.
        flat.remove(QRegularExpression("[^ ;]*: "));
        QCOMPARE(all.join(' '), flat.replace("; ", " "));
    }
    void hashedLookups_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("key");   // "mac=..." or "ip=..."
        QTest::addColumn<QString>("found"); // label, or empty for none

        const QStringList fleet{"+a|TXE-1|02:01|B1|1F", "+b|TXE-2|02:01|B2|1F", "+c|TXE-3||B1|1F"};
        QTest::newRow("MAC: first in device-list order") << fleet << "mac=02:01"
                                                         << "a";
        QTest::newRow("MAC: then the shadow") << fleet + QStringList{"-a"} << "mac=02:01"
                                              << "b";
        QTest::newRow("MAC: gone with the last device") << fleet + QStringList{"-a", "-b"} << "mac=02:01"
                                                        << "";
        QTest::newRow("MAC: empty finds none") << fleet << "mac="
                                               << "";
        QTest::newRow("MAC: unknown finds none") << fleet << "mac=02:0A"
                                                 << "";
        QTest::newRow("MAC: a change drops the old key")
            << fleet + QStringList{"a.mac=02:07", "b.mac=02:08"} << "mac=02:01"
            << "";
        QTest::newRow("MAC: a change files the new key") << fleet + QStringList{"a.mac=02:07"} << "mac=02:07"
                                                         << "a";
        // a moves to 02:07 and back, and is found ahead of b again. The winner for a key follows
        // device-list order, not the time of the key change.
        QTest::newRow("MAC: a re-keyed device keeps its list turn")
            << fleet + QStringList{"a.mac=02:07", "a.mac=02:01"} << "mac=02:01"
            << "a";
        QTest::newRow("MAC: a device that gets one is found")
            << fleet + QStringList{"c.mac=02:03"} << "mac=02:03"
            << "c";
        QTest::newRow("IP: each device") << fleet << "ip=10.0.0.2"
                                         << "b";
        QTest::newRow("IP: a change files the new address")
            << fleet + QStringList{"b.ip=10.0.0.9"} << "ip=10.0.0.9"
            << "b";
        QTest::newRow("IP: a change drops the old address")
            << fleet + QStringList{"b.ip=10.0.0.9"} << "ip=10.0.0.2"
            << "";
        // c takes b's address; b, listed earlier, is still the one found.
        QTest::newRow("IP: shared, the first in device-list order")
            << fleet + QStringList{"c.ip=10.0.0.2"} << "ip=10.0.0.2"
            << "b";
        QTest::newRow("IP: empty finds none") << fleet << "ip="
                                              << "";
    }

    // There is no Build here: the fleet is inserted by the '+' steps themselves, and recorded
    // signals are ignored.
    void hashedLookups()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, key);
        QFETCH(QString, found);
        for (const QString &step : qAsConst(steps))
            Apply(step);
        const QString value = key.section('=', 1);
        // Any key not starting with "mac=" is looked up as an IP.
        CHOIDev *pDev = key.startsWith("mac=") ? m_pIndex->FindByMac(value) : m_pIndex->FindByIp(value);
        // A null result prints as an empty label, matching the "none" rows.
        QCOMPARE(LabelOf(pDev), found);
    }

    // In this fleet, b is a's shadow in another building, f is d's shadow without a place, and c
    // has no MAC. The expected lists show that shadows come right after their unit and count at
    // the unit's place, not their own: B1 includes b, B2/1F includes f but not b, and Ungrouped
    // omits f.
    void devicesUnder_data()
    {
        QTest::addColumn<QString>("place"); // "all", "U", "B", "B/F" or "=label" for the unit
        QTest::addColumn<bool>("withShadows");
        QTest::addColumn<QString>("devices");

        QTest::newRow("all") << "all" << false << "a c d e";
        QTest::newRow("all with shadows") << "all" << true << "a b c d f e";
        QTest::newRow("building") << "B1" << false << "a c";
        QTest::newRow("building with shadows") << "B1" << true << "a b c";
        QTest::newRow("floor") << "B2/1F" << false << "d";
        QTest::newRow("floor with shadows") << "B2/1F" << true << "d f";
        QTest::newRow("Ungrouped") << "U" << false << "e";
        QTest::newRow("Ungrouped with shadows") << "U" << true << "e";
        QTest::newRow("a unit") << "=a" << false << "a";
        QTest::newRow("a unit with shadows") << "=a" << true << "a b";
        QTest::newRow("a shadow stands for its unit") << "=b" << true << "a b";
        QTest::newRow("an unknown building") << "B9" << true << "";
    }

    void devicesUnder()
    {
        QFETCH(QString, place);
        QFETCH(bool, withShadows);
        QFETCH(QString, devices);
        Build({"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:01|B2|1F", "c|TXE-3||B1|2F", "d|TXE-4|02:04|B2|1F",
               "e|TXE-5|02:05||", "f|TXE-6|02:04||"});

        // A default location stands for the whole tree and is used for "all".
        T_tagLocation location;
        if (place == "U") {
            location.eKind = T_tagLocation::E_LK_UNGROUPED;
        } else if (place.startsWith('=')) {
            location.eKind = T_tagLocation::E_LK_UNIT;
            // An unknown label leaves pDev null.
            location.pDev = m_devs.value(place.mid(1));
        } else if (place.contains('/')) {
            location.eKind = T_tagLocation::E_LK_FLOOR;
            location.strBuilding = place.section('/', 0, 0);
            location.strFloor = place.section('/', 1);
        } else if (place != "all") {
            location.eKind = T_tagLocation::E_LK_BUILDING;
            location.strBuilding = place;
        }
        QStringList labels;
        for (const CHOIDev *pDev : m_pIndex->DevicesUnder(location, withShadows))
            labels << LabelOf(pDev);
        QCOMPARE(labels.join(' '), devices);
    }

    // Checks the static rules on device pairs, shown versus shadow status, and the counts.
    // OnlineCount counts only shown units that are online.
    void rulesAndOnlineCount()
    {
        Build({"a|TXE-1|02:01|B1|1F", "b|TXE-2|02:01|B2|1F", "c|TXE-3||B1|", "d|TXE-4||B1|1F"});
        CHOIDev *a = m_devs["a"], *b = m_devs["b"], *c = m_devs["c"], *d = m_devs["d"];
        QVERIFY(CLocationIndex::IsLocated(a));
        QVERIFY(!CLocationIndex::IsLocated(c));
        QVERIFY(CLocationIndex::IsSameUnit(a, b));
        QVERIFY(!CLocationIndex::IsSameUnit(c, d)); // no MAC: units of their own
        QVERIFY(CLocationIndex::IsSameUnit(c, c));
        QVERIFY(m_pIndex->IsShown(a) && !m_pIndex->IsShown(b));
        QCOMPARE(m_pIndex->LocationOf(b), T_tagLocation()); // a shadow is nowhere
        QVERIFY(m_pIndex->Contains(b));

        QCOMPARE(m_pIndex->OnlineCount(), 0);
        b->slotOnDevConnect();                // as if its channel had connected; nothing is opened
        QCOMPARE(m_pIndex->OnlineCount(), 0); // a shadow is not a unit of its own
        a->slotOnDevConnect();
        c->slotOnDevConnect();
        // a and c are online, d stays offline and the online shadow b adds nothing, giving 2.
        QCOMPARE(m_pIndex->OnlineCount(), 2);
        QCOMPARE(m_pIndex->UnitCount(), 3); // a, c, d
    }
};

// Runs on a QCoreApplication, as nothing here makes widgets.
QTEST_GUILESS_MAIN(TestLocationIndex)
#include "tst_locationindex.moc"
