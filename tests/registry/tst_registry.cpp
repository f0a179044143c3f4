// The registry without a network: identity, products, display names, locations and the
// rules for replies that arrive during a background check or a user search.
#include "registrytestsupport.h"

#include "core/common/gfunction.h"
#include "core/common/timing.h"

#include <QSignalSpy>
#include <QtTest>

// Each test builds its own CHOIDevMgr over a usage database in the temporary folder and loads the
// test product configuration. It then calls the manager's methods and slots directly and watches
// its signals with QSignalSpy, so the results depend only on the calls made here.
class TestRegistry : public QObject
{
    Q_OBJECT
private:
    // The folder lives as long as the test object, so every test writes into the same place.
    // damagedProductConfigurationIsAFailedLoad expects WriteTestProductConfig(m_dir) to give the
    // same path on every call.
    QTemporaryDir m_dir;

    // Registers a device the way a found unit would be registered: product lookup by host name,
    // then identity and location, then AddDevice. An unknown host name such as "ZZZ-1" falls back
    // to a default-constructed ProductInfo instead of failing.
    CHOIDev *addDevice(CHOIDevMgr &mgr, const QString &host, const QString &mac, const QString &ip,
                       const QString &building, const QString &floor)
    {
        const ProductInfo *product = mgr.FindProduct(host);
        // FindProduct returns null for unknown or empty host names, so the ternary is what keeps
        // this from dereferencing null.
        CHOIDev *dev = mgr.CreateDevice(product ? *product : ProductInfo());
        dev->SetHostName(host);
        dev->SetMac(mac);
        dev->SetIpAddr(ip);
        dev->SetBuilding(building);
        dev->SetFloor(floor);
        // All fields are set before AddDevice, so the manager files the device under its MAC,
        // address and place from the start. Changes made later on a listed device are re-keyed, as
        // indexFollowsEveryChange shows.
        mgr.AddDevice(dev);
        return dev;
    }

private slots:
    // Runs once before every other test in this class; the Timing singleton is shared by all of
    // them.
    void initTestCase()
    {
        // No background check may run by itself while these tests look at the registry.
        Timing::instance().onlineFirstRunMs = 24 * 3600 * 1000;
    }

    // A missing file must be a failed load. The product is picked by the host-name part before the
    // dash, and the display name swaps that part for the product name.
    void productsAndDisplayNames()
    {
        // No parent object; the second argument is the path of the usage database.
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(!mgr.LoadProductConfig(m_dir.filePath("missing.xml")));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QCOMPARE(mgr.GetProducts().size(), 3); // "show" no is left out

        QVERIFY(mgr.FindProduct("TXE-101"));
        // "RXE-7:2" still matches, so everything after the prefix, the colon part included, plays
        // no role in the lookup.
        QCOMPARE(mgr.FindProduct("RXE-7:2")->m_strName, QString("Decoder"));
        QVERIFY(!mgr.FindProduct("txe-101")); // case-sensitive
        QVERIFY(!mgr.FindProduct("ODD-1"));   // type neither tx nor rx
        QVERIFY(!mgr.FindProduct("HID-1"));
        QVERIFY(!mgr.FindProduct(""));

        // Worked example: prefix "TXE" maps to product "Encoder", and the rest "-Room 12" is kept,
        // giving "Encoder-Room 12".
        QCOMPARE(mgr.GetDisplayName("TXE-Room 12"), QString("Encoder-Room 12"));
        // With no dash there is no prefix to swap, and an unknown prefix ("ZZZ") has no product,
        // so both host names come back unchanged.
        QCOMPARE(mgr.GetDisplayName("TXE"), QString("TXE"));
        QCOMPARE(mgr.GetDisplayName("ZZZ-1"), QString("ZZZ-1"));
    }

    // Each row gives how many bytes of the whole configuration to keep and the start of the
    // expected error text. The cut points come from indexOf on the real content, so the rows
    // follow the file's layout.
    void damagedProductConfigurationIsAFailedLoad_data()
    {
        QTest::addColumn<int>("cut"); // bytes kept of the whole configuration
        QTest::addColumn<QString>("error");
        QFile whole(WriteTestProductConfig(m_dir));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray content = whole.readAll();
        // Cut after the first product: the second and its devices would be lost.
        QTest::newRow("cut after the first product")
            << int(content.indexOf("<product id=\"RXE\"")) << "line 4";
        QTest::newRow("cut inside a product") << int(content.indexOf("name=\"Decoder\"")) << "line 4";
        // Cutting just before the closing root tag leaves every product whole, yet the unfinished
        // document must still fail.
        QTest::newRow("closing tag missing") << int(content.indexOf("</hoiprod>")) << "line 7";
    }

    // A good configuration and one device come first, then a truncated copy is loaded. The asserts
    // show that a failed load changes nothing already loaded.
    void damagedProductConfigurationIsAFailedLoad()
    {
        QFETCH(int, cut);
        QFETCH(QString, error);
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        addDevice(mgr, "RXE-1", "02:00:00:00:00:01", "10.0.0.1", "North", "1F");
        QFile whole(WriteTestProductConfig(m_dir));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QString truncated = m_dir.filePath("truncated.xml");
        QFile file(truncated);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // left() keeps the first cut bytes. If a marker were not found, indexOf would give -1 and
        // left() would keep the whole file, so the load would succeed and the row would fail.
        file.write(whole.readAll().left(cut));
        file.close();

        QVERIFY(!mgr.LoadProductConfig(truncated));
        // E_PC_DAMAGED tells damaged content apart from a file that cannot be read at all.
        QCOMPARE(mgr.GetProductConfigResult(), ProductConfig::E_PC_DAMAGED);
        // On failure the actual error text is printed, so a wrong line number shows up at once.
        QVERIFY2(mgr.GetProductConfigError().startsWith(error), qPrintable(mgr.GetProductConfigError()));
        // Nothing changed: the products and the devices of the last whole configuration stay.
        QCOMPARE(mgr.GetProducts().size(), 3);
        QCOMPARE(mgr.GetDevices().size(), 1);
        QCOMPARE(mgr.GetProductConfigFile(), WriteTestProductConfig(m_dir));
    }

    // RXE-103 and RXE-104 share one MAC (the twin), and RXE-105 has a building but no floor.
    void identityAndLocations()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        CHOIDev *a = addDevice(mgr, "TXE-101", "02:00:00:00:00:01", "10.0.0.1", "beta", "1F");
        CHOIDev *b = addDevice(mgr, "RXE-102", "02:00:00:00:00:02", "10.0.0.2", "Alpha", "2F");
        addDevice(mgr, "RXE-103", "02:00:00:00:00:03", "10.0.0.3", "beta", "2F");
        CHOIDev *twin = addDevice(mgr, "RXE-104", "02:00:00:00:00:03", "10.0.0.4", "beta", "2F");
        CHOIDev *loose = addDevice(mgr, "RXE-105", "02:00:00:00:00:05", "10.0.0.5", "beta", "");

        QCOMPARE(mgr.FindDeviceByMac("02:00:00:00:00:02"), b);
        QVERIFY(!mgr.FindDeviceByMac(""));
        QVERIFY(!mgr.FindDeviceByMac("02:00:00:00:00:0A"));
        // The twin is found by its own address although its MAC is shared, so addresses are
        // indexed per entry, not per MAC.
        QCOMPARE(mgr.FindDeviceByIp("10.0.0.4"), twin);

        QStringList buildings;
        // The buildings come in the order they are first seen in the device list, unsorted: "beta"
        // from TXE-101 comes before "Alpha". The count returned equals the list size.
        QCOMPARE(mgr.GetBuildings(buildings), 2);
        QCOMPARE(buildings, QStringList({"beta", "Alpha"})); // device-list order
        QStringList floors;
        // For "beta" the empty floor of RXE-105 is not listed, and building names are matched
        // case-sensitively ("Beta" gives 0).
        QCOMPARE(mgr.GetFloors("beta", floors), 2);
        QCOMPARE(floors, QStringList({"1F", "2F"}));
        QCOMPARE(mgr.GetFloors("Beta", floors), 0);
        QList<CHOIDev *> devices;
        QCOMPARE(mgr.GetRoomDevices("beta", "2F", devices), 1); // one per MAC
        // RXE-105 counts as unlocated because its floor is empty, even though it has a building.
        // The list held one entry from the call before and now starts with loose, so it is cleared
        // before it is filled.
        QCOMPARE(mgr.GetUnlocatedDevices(devices), 1);
        QCOMPARE(devices.first(), loose);

        // Devices without a MAC are not one device.
        CHOIDev *noMac1 = addDevice(mgr, "RXE-201", "", "10.0.1.1", "gamma", "1F");
        CHOIDev *noMac2 = addDevice(mgr, "RXE-202", "", "10.0.1.2", "gamma", "1F");
        // Both MAC-less devices are counted, so the one-per-MAC rule skips empty MACs.
        QCOMPARE(mgr.GetRoomDevices("gamma", "1F", devices), 2);
        QVERIFY(mgr.RemoveDevice(noMac1));
        QVERIFY(mgr.RemoveDevice(noMac2));

        QVERIFY(mgr.RemoveDevice(a));
        // A device already removed is refused, which makes removal idempotent.
        QVERIFY(!mgr.RemoveDevice(a));
        // Seven devices were added and three removed, leaving 4.
        QCOMPARE(mgr.GetDevices().size(), 4);
        QPointer<CHOIDev> gone(a);
        // QPointer clears only when the object is destroyed. QTRY_VERIFY spins the event loop
        // until that happens.
        QTRY_VERIFY(gone.isNull()); // deferred deletion
    }

    // The reply slot takes MAC, room, building, floor, host name and address, followed by a
    // trailing integer.
    void repliesDuringBackgroundAndUserCycles()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy added(&mgr, &CHOIDevMgr::OnDeviceNotify);

        // Background cycle: a unit nobody knows is ignored.
        QVERIFY(QMetaObject::invokeMethod(&mgr, "slotOnCheckOnLine"));
        QVERIFY(mgr.IsBackgroundCycle());
        mgr.slotOnFoundDevice("02:00:00:00:00:09", "Room 9", "North", "1F", "TXE-9", "127.0.9.9", 0);
        // The unknown MAC neither creates a device nor emits a notification, because background
        // rules apply.
        QCOMPARE(mgr.GetDevices().size(), 0);
        QCOMPARE(added.size(), 0);

        // User search: the same reply creates the device once.
        QVERIFY(mgr.StartSearch(true));
        // A second search is refused while the first is running.
        QVERIFY(!mgr.StartSearch(true));
        mgr.slotOnFoundDevice("02:00:00:00:00:09", "Room 9", "North", "1F", "TXE-9", "127.0.9.9", 0);
        // The repeated reply matches the new device by MAC, so it updates it instead of adding
        // one; only one E_DN_ADDED is emitted.
        mgr.slotOnFoundDevice("02:00:00:00:00:09", "Room 9", "North", "1F", "TXE-9", "127.0.9.9", 0);
        QCOMPARE(mgr.GetDevices().size(), 1);
        QCOMPARE(added.size(), 1);
        // The second signal argument is the kind of notification.
        QCOMPARE(added.first().at(1).value<E_DeviceNotify>(), E_DN_ADDED);
        CHOIDev *dev = mgr.GetDevices().first();
        QCOMPARE(dev->GetName(), QString("TXE-9"));
        QCOMPARE(dev->GetDisplayName(), QString("Encoder-9"));
        QCOMPARE(dev->GetBuilding(), QString("North"));

        // Known MAC at a new address: updated in place and the new address announced.
        QSignalSpy ipSpy(dev, &CHOIDev::OnNotifyUIIPAddr);
        mgr.slotOnFoundDevice("02:00:00:00:00:09", "Room 9", "North", "2F", "TXE-9", "127.0.9.10", 0);
        QCOMPARE(mgr.GetDevices().size(), 1);
        QCOMPARE(dev->GetIpAddr(), QString("127.0.9.10"));
        QCOMPARE(dev->GetFloor(), QString("2F"));
        QCOMPARE(ipSpy.size(), 1);

        // Empty MAC, known address: the device with that address; an invalid address is not taken.
        mgr.slotOnFoundDevice("", "Room 9", "South", "2F", "TXE-9", "127.0.9.10", 0);
        QCOMPARE(mgr.GetDevices().size(), 1);
        QCOMPARE(dev->GetBuilding(), QString("South"));
        QCOMPARE(dev->GetMac(), QString("02:00:00:00:00:09")); // kept, not wiped
        // 999 is outside 0..255, so the address is not a valid IPv4 and the stored address stays.
        mgr.slotOnFoundDevice("02:00:00:00:00:09", "Room 9", "South", "2F", "TXE-9", "999.1.1.1", 0);
        QCOMPARE(dev->GetIpAddr(), QString("127.0.9.10"));

        // A unit of no known product is ignored.
        mgr.slotOnFoundDevice("02:00:00:00:00:0B", "x", "North", "1F", "ZZZ-1", "127.0.9.11", 0);
        QCOMPARE(mgr.GetDevices().size(), 1);

        // A directly detected device keeps its search type when multicast finds it too.
        dev->SetSearchType(CHOIDev::E_SEARCH_DIRECT);
        mgr.slotOnFoundDevice("02:00:00:00:00:09", "Room 9", "South", "2F", "TXE-9", "127.0.9.10", 0);
        QCOMPARE(dev->GetSearchType(), CHOIDev::E_SEARCH_DIRECT);
    }

    void indexFollowsEveryChange()
    {
        // positionFoldMs is set for this test but not reset, so later tests in this run use it
        // too. Here it is the short delay after which the two position answers below count as one
        // move.
        Timing::instance().positionFoldMs = 10;
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        // The reference is to the manager's own index and is valid only while mgr exists.
        const CLocationIndex &index = mgr.GetLocationIndex();
        QSignalSpy moved(&index, &CLocationIndex::OnUnitMoved);
        QSignalSpy added(&index, &CLocationIndex::OnUnitAdded);
        CHOIDev *dev = addDevice(mgr, "TXE-1", "02:00:00:00:00:01", "10.0.0.1", "North", "1F");
        QCOMPARE(added.size(), 1);
        QVERIFY(index.IsShown(dev));

        // A setter on a listed device re-keys the hashes at once.
        dev->SetMac("02:00:00:00:00:0A");
        // The old MAC key is dropped at once, with no event loop in between.
        QVERIFY(!mgr.FindDeviceByMac("02:00:00:00:00:01"));
        QCOMPARE(mgr.FindDeviceByMac("02:00:00:00:00:0A"), dev);
        dev->SetIpAddr("10.0.0.9");
        QVERIFY(!mgr.FindDeviceByIp("10.0.0.1"));
        QCOMPARE(mgr.FindDeviceByIp("10.0.0.9"), dev);
        dev->SetFloor("3F");
        // The floor change is reported synchronously: the count is checked without waiting.
        QCOMPARE(moved.size(), 1);
        QCOMPARE(mgr.GetLocationIndex().LocationOf(dev).strFloor, QString("3F"));

        // A search reply that changes building and floor is one move.
        moved.clear();
        QVERIFY(mgr.StartSearch(true));
        mgr.slotOnFoundDevice("02:00:00:00:00:0A", "r", "South", "2F", "TXE-1", "10.0.0.9", 0);
        QCOMPARE(moved.size(), 1);
        // The third signal argument is the new location.
        const auto to = moved.first().at(2).value<T_tagLocation>();
        QCOMPARE(to.strBuilding + '/' + to.strFloor, QString("South/2F"));
        QStringList buildings;
        // North has no devices left, so it drops out: the building list is built from the current
        // devices.
        QCOMPARE(mgr.GetBuildings(buildings), 1);
        QCOMPARE(buildings, QStringList{"South"});

        // The unit's own position answers are re-filed when the device tells its new place.
        moved.clear();
        dev->slotOnReadNotifyParam("dev pos building", "West", E_CR_SUCCEED);
        dev->slotOnReadNotifyParam("dev pos floor", "5F", E_CR_SUCCEED);
        // wait() spins the event loop until the folded move is emitted.
        QVERIFY(moved.wait(2000));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(mgr.GetBuildings(buildings), 1);
        QCOMPARE(buildings, QStringList{"West"});
        QList<CHOIDev *> devices;
        QCOMPARE(mgr.GetRoomDevices("West", "5F", devices), 1);

        // A device that left is not followed any more.
        QVERIFY(mgr.RemoveDevice(dev));
        moved.clear();
        // The device is removed but not yet deleted (no event loop has run), so the setter is
        // still callable.
        dev->SetFloor("6F");
        QCOMPARE(moved.size(), 0);
        QVERIFY(!mgr.FindDeviceByMac("02:00:00:00:00:0A"));
    }

    void removingPlaces_data()
    {
        QTest::addColumn<int>("kind");
        // For floors, where is split at the first '/'. For units it is the host-name number, which
        // also fills strBuilding, but pDev is what picks the unit.
        QTest::addColumn<QString>("where"); // building, "building/floor" or a unit's host name
        QTest::addColumn<QStringList>("gone");

        // North/1F: 101 (+ shadow 111 filed in South), 102; North/2F: 201; South/1F: 301;
        // Ungrouped: 401, "Ungrouped"/1F: 501.
        QTest::newRow("a building: all its floors, shadows included")
            << int(T_tagLocation::E_LK_BUILDING) << "North" << QStringList{"201", "102", "111", "101"};
        // The expected lists are in the order of the delete notifications, which removingPlaces
        // compares exactly.
        QTest::newRow("a floor") << int(T_tagLocation::E_LK_FLOOR) << "North/2F" << QStringList{"201"};
        // A building really named "Ungrouped" loses only 501. 401 has building North but no floor,
        // so it sits under the unassigned node, and removing North leaves it.
        QTest::newRow("a building named Ungrouped")
            << int(T_tagLocation::E_LK_BUILDING) << "Ungrouped" << QStringList{"501"};
        QTest::newRow("the unassigned node")
            << int(T_tagLocation::E_LK_UNGROUPED) << "" << QStringList{"401"};
        // 111 shares 101's MAC, so removing the unit takes its second entry, filed in South, with
        // it.
        QTest::newRow("one unit with its shadow")
            << int(T_tagLocation::E_LK_UNIT) << "101" << QStringList{"111", "101"};
        QTest::newRow("one unit") << int(T_tagLocation::E_LK_UNIT) << "301" << QStringList{"301"};
        QTest::newRow("nothing for no place") << int(T_tagLocation::E_LK_NONE) << "" << QStringList();
        QTest::newRow("an unknown building") << int(T_tagLocation::E_LK_BUILDING) << "East" << QStringList();
    }

    void removingPlaces()
    {
        QFETCH(int, kind);
        QFETCH(QString, where);
        QFETCH(QStringList, gone);

        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QHash<QString, CHOIDev *> devs;
        const auto add = [&](const QString &room, const QString &mac, const QString &building,
                             const QString &floor) {
            devs.insert(room, addDevice(mgr, "TXE-" + room, mac, "10.0.0." + room.right(2), building, floor));
        };
        add("101", "02:00:00:00:01:01", "North", "1F");
        add("102", "02:00:00:00:01:02", "North", "1F");
        add("201", "", "North", "2F");
        add("301", "02:00:00:00:03:01", "South", "1F");
        add("401", "02:00:00:00:04:01", "North", "");
        add("501", "02:00:00:00:05:01", "Ungrouped", "1F");
        add("111", "02:00:00:00:01:01", "South", "1F"); // a second entry of unit 101

        T_tagLocation place;
        place.eKind = static_cast<T_tagLocation::E_Kind>(kind);
        place.strBuilding = where.section('/', 0, 0);
        // Worked example: "North/2F" gives building North and floor 2F, while "North" gives an
        // empty floor because section(1) finds no second part.
        place.strFloor = where.section('/', 1);
        if (kind == T_tagLocation::E_LK_UNIT)
            place.pDev = devs.value(where);

        QStringList told;
        // Inside the notification the device is already out of GetDevices but still alive, so its
        // host name can be read. mid(4) drops "TXE-".
        connect(&mgr, &CHOIDevMgr::OnDeviceNotify, this, [&](CHOIDev *pDev, E_DeviceNotify eNotify) {
            QCOMPARE(eNotify, E_DN_DELETED);
            QVERIFY(!mgr.GetDevices().contains(pDev));
            told << pDev->GetHostName().mid(4); // alive while told
        });
        // A second entry promoted to stand in for a removed unit would show up here as an added
        // unit.
        QSignalSpy takeOver(&mgr.GetLocationIndex(), &CLocationIndex::OnUnitAdded);
        // Guarded pointers are taken before removal, so deletion can be checked afterwards.
        QList<QPointer<CHOIDev>> going;
        for (const QString &room : gone)
            going << devs.value(room);

        QCOMPARE(mgr.RemoveDevicesUnder(place), gone.size());
        QCOMPARE(told, gone);
        QCOMPARE(takeOver.size(), 0); // no shadow stands in for a unit that goes anyway
        QCOMPARE(mgr.GetDevices().size(), devs.size() - gone.size());
        for (const QPointer<CHOIDev> &dev : going)
            QTRY_VERIFY(dev.isNull());
    }

    // Only `on` is marked connected. offShadow shares its MAC but is a separate entry, and it
    // goes.
    void removingOfflineDevices()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        CHOIDev *on = addDevice(mgr, "TXE-1", "02:00:00:00:00:01", "10.0.0.1", "North", "1F");
        CHOIDev *off = addDevice(mgr, "TXE-2", "02:00:00:00:00:02", "10.0.0.2", "North", "1F");
        CHOIDev *offShadow = addDevice(mgr, "TXE-3", "02:00:00:00:00:01", "10.0.0.3", "South", "1F");
        CHOIDev *offLoose = addDevice(mgr, "TXE-4", "", "10.0.0.4", "", "");
        on->slotOnDevConnect(); // as if its channel had connected; nothing is opened
        QList<CHOIDev *> told;
        connect(&mgr, &CHOIDevMgr::OnDeviceNotify, this, [&](CHOIDev *pDev, E_DeviceNotify eNotify) {
            if (eNotify == E_DN_DELETED)
                told << pDev;
        });

        QCOMPARE(mgr.RemoveOfflineDevices(), 3);
        // The expected order is the reverse of the order the devices were added.
        QCOMPARE(told, (QList<CHOIDev *>{offLoose, offShadow, off}));
        QCOMPARE(mgr.GetDevices(), QList<CHOIDev *>{on});
        // A second call finds nothing left and emits nothing.
        QCOMPARE(mgr.RemoveOfflineDevices(), 0);
        QCOMPARE(told.size(), 3);
        uint total = 0, online = 0;
        mgr.GetDeviceStatistics(total, online);
        QCOMPARE(total, 1u);
        QCOMPARE(online, 1u);
    }

    // Worked example: a and twin share a MAC and form one online unit, loose is online, and TXE-4
    // never connected. That makes 3 units, 2 of them online.
    void statisticsCountUnits()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        CHOIDev *a = addDevice(mgr, "TXE-1", "02:00:00:00:00:01", "10.0.0.1", "North", "1F");
        CHOIDev *twin = addDevice(mgr, "TXE-2", "02:00:00:00:00:01", "10.0.0.2", "North", "1F");
        CHOIDev *loose = addDevice(mgr, "TXE-3", "", "10.0.0.3", "", "");
        addDevice(mgr, "TXE-4", "", "10.0.0.4", "North", "2F");
        a->slotOnDevConnect();
        twin->slotOnDevConnect();
        loose->slotOnDevConnect();
        QSignalSpy stats(&mgr, &CHOIDevMgr::OnDeviceStateStatistics);
        QVERIFY(QMetaObject::invokeMethod(&mgr, "slotOnCheckOnLine"));
        // The statistics signal is emitted synchronously, once per check.
        QCOMPARE(stats.size(), 1);
        // The tree shows three units, two of them online: so do the totals.
        QCOMPARE(stats.first().at(0).toUInt(), 3u);
        QCOMPARE(stats.first().at(1).toUInt(), 2u);
        uint total = 0, online = 0;
        mgr.GetDeviceStatistics(total, online);
        QCOMPARE(total, 3u);
        QCOMPARE(online, 2u);
    }

    void saveRefusedWhileForbidden_data()
    {
        QTest::addColumn<int>("reason");
        QTest::newRow("list unreadable") << int(CHOIDevMgr::E_DS_LIST_UNREADABLE);
        QTest::newRow("no product configuration") << int(CHOIDevMgr::E_DS_NO_PRODUCT_CONFIG);
        QTest::newRow("profile imported") << int(CHOIDevMgr::E_DS_PROFILE_IMPORTED);
    }

    void saveRefusedWhileForbidden()
    {
        QFETCH(int, reason);
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        addDevice(mgr, "TXE-1", "02:00:00:00:00:01", "10.0.0.1", "North", "1F");
        const QString path = m_dir.filePath("refused.vov");
        // A new manager allows saving.
        QVERIFY(mgr.IsDevInfoSaveAllowed());
        QCOMPARE(mgr.GetDevInfoSaveState(), CHOIDevMgr::E_DS_ALLOWED);

        mgr.ForbidDevInfoSave(static_cast<CHOIDevMgr::E_DevInfoSave>(reason));
        QVERIFY(!mgr.IsDevInfoSaveAllowed());
        QCOMPARE(int(mgr.GetDevInfoSaveState()), reason);
        QVERIFY(!mgr.SaveDevInfoFile(path));
        // The call without an argument uses the default list path, and neither path gets a file.
        QVERIFY(!mgr.SaveDevInfoFile());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(GetDevListFilePath()));

        // The first reason stays; nothing allows saving again.
        const auto other = reason == CHOIDevMgr::E_DS_PROFILE_IMPORTED ? CHOIDevMgr::E_DS_LIST_UNREADABLE
                                                                       : CHOIDevMgr::E_DS_PROFILE_IMPORTED;
        mgr.ForbidDevInfoSave(other);
        mgr.ForbidDevInfoSave(CHOIDevMgr::E_DS_ALLOWED);
        // Neither another reason, nor E_DS_ALLOWED, nor turning auto-save on lifts the first
        // reason.
        mgr.SetDevInfoAutoSave(true);
        QCOMPARE(int(mgr.GetDevInfoSaveState()), reason);
        QVERIFY(!mgr.SaveDevInfoFile(path));
        QVERIFY(!QFile::exists(path));
    }

    void saveForbiddenByTheOlderSwitchAndByAnUnreadableList()
    {
        {
            CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
            // Saving succeeds with no product configuration loaded, so missing configuration alone
            // does not forbid it. The scope ends this manager before the next one opens the same
            // database.
            QVERIFY(mgr.SaveDevInfoFile(m_dir.filePath("allowed.vov")));
            // Turning auto-save off is recorded as E_DS_PROFILE_IMPORTED.
            mgr.SetDevInfoAutoSave(false);
            QCOMPARE(mgr.GetDevInfoSaveState(), CHOIDevMgr::E_DS_PROFILE_IMPORTED);
        }
        // A folder where the list should be stands for a list that cannot be opened.
        QVERIFY(QDir().mkpath(GetDevListFilePath()));
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QVERIFY(!mgr.LoadDevInfoFile());
        QCOMPARE(mgr.GetDevInfoSaveState(), CHOIDevMgr::E_DS_LIST_UNREADABLE);
        // The refusal outlives its cause: with the folder gone, saving is still refused and
        // nothing is written.
        QVERIFY(QDir().rmdir(GetDevListFilePath()));
        QVERIFY(!mgr.SaveDevInfoFile());
        QVERIFY(!QFile::exists(GetDevListFilePath()));
    }

    void progressLogLines()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy log(&mgr, &CHOIDevMgr::OnProgressLog);

        // Received lines show host names in their display form and stay short.
        CHOIDev *dev = addDevice(mgr, "TXE-5", "02:00:00:00:00:05", "10.0.0.5", "b", "f");
        // The signal is emitted by hand as if data had arrived. The log line shows the display
        // name for the host name and drops the trailing CR LF.
        emit dev->OnRecvData("rsp get dev pos room TXE-5\r\n");
        QVERIFY2(log.last().first().toString().endsWith(
                     "Device('Encoder-5') recv data [rsp get dev pos room Encoder-5]"),
                 qPrintable(log.last().first().toString()));
        emit dev->OnRecvData(QByteArray(1024 * 1024, 'x'));
        QVERIFY(log.last().first().toString().size() < 2000);
        // The 1 MiB payload (1024 * 1024 = 1048576 bytes) is cut, and its full size is given at
        // the end.
        QVERIFY(log.last().first().toString().endsWith("...(1048576 bytes)]"));
        log.clear();

        // Each log line gets a "yyyy-MM-dd hh:mm:ss - " prefix, as the pattern below spells out.
        mgr.EmitProgressLog("Search start...");
        QCOMPARE(log.size(), 1);
        const QString line = log.first().first().toString();
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - Search start\\.\\.\\.$")
                     .match(line)
                     .hasMatch(),
                 qPrintable(line));
    }
};

// Runs with a QCoreApplication and no GUI. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
