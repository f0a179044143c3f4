// The registry without a network: identity, products, display names, locations and the
// rules for replies that arrive during a background check or a user search.
#include "registrytestsupport.h"

#include "core/common/timing.h"

#include <QSignalSpy>
#include <QtTest>

class TestRegistry : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    CHOIDev *addDevice(CHOIDevMgr &mgr, const QString &host, const QString &mac, const QString &ip,
                       const QString &building, const QString &floor)
    {
        const ProductInfo *product = mgr.FindProduct(host);
        CHOIDev *dev = mgr.CreateDevice(product ? *product : ProductInfo());
        dev->SetHostName(host);
        dev->SetMac(mac);
        dev->SetIpAddr(ip);
        dev->SetBuilding(building);
        dev->SetFloor(floor);
        mgr.AddDevice(dev);
        return dev;
    }

private slots:
    void initTestCase()
    {
        // No background check may run by itself while these tests look at the registry.
        Timing::instance().onlineFirstRunMs = 24 * 3600 * 1000;
    }

    void productsAndDisplayNames()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(!mgr.LoadProductConfig(m_dir.filePath("missing.xml")));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QCOMPARE(mgr.GetProducts().size(), 3);   // "show" no is left out

        QVERIFY(mgr.FindProduct("TXE-101"));
        QCOMPARE(mgr.FindProduct("RXE-7:2")->m_strName, QString("Decoder"));
        QVERIFY(!mgr.FindProduct("txe-101"));     // case-sensitive
        QVERIFY(!mgr.FindProduct("ODD-1"));       // type neither tx nor rx
        QVERIFY(!mgr.FindProduct("HID-1"));
        QVERIFY(!mgr.FindProduct(""));

        QCOMPARE(mgr.GetDisplayName("TXE-Room 12"), QString("Encoder-Room 12"));
        QCOMPARE(mgr.GetDisplayName("TXE"), QString("TXE"));
        QCOMPARE(mgr.GetDisplayName("ZZZ-1"), QString("ZZZ-1"));
    }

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
        QCOMPARE(mgr.FindDeviceByIp("10.0.0.4"), twin);

        QStringList buildings;
        QCOMPARE(mgr.GetBuildings(buildings), 2);
        QCOMPARE(buildings, QStringList({"beta", "Alpha"}));   // device-list order
        QStringList floors;
        QCOMPARE(mgr.GetFloors("beta", floors), 2);
        QCOMPARE(floors, QStringList({"1F", "2F"}));
        QCOMPARE(mgr.GetFloors("Beta", floors), 0);
        QList<CHOIDev *> devices;
        QCOMPARE(mgr.GetRoomDevices("beta", "2F", devices), 1);   // one per MAC
        QCOMPARE(mgr.GetUnlocatedDevices(devices), 1);
        QCOMPARE(devices.first(), loose);

        // Devices without a MAC are not one device.
        CHOIDev *noMac1 = addDevice(mgr, "RXE-201", "", "10.0.1.1", "gamma", "1F");
        CHOIDev *noMac2 = addDevice(mgr, "RXE-202", "", "10.0.1.2", "gamma", "1F");
        QCOMPARE(mgr.GetRoomDevices("gamma", "1F", devices), 2);
        QVERIFY(mgr.RemoveDevice(noMac1));
        QVERIFY(mgr.RemoveDevice(noMac2));

        QVERIFY(mgr.RemoveDevice(a));
        QVERIFY(!mgr.RemoveDevice(a));
        QCOMPARE(mgr.GetDevices().size(), 4);
        QPointer<CHOIDev> gone(a);
        QTRY_VERIFY(gone.isNull());   // deferred deletion
    }

    void repliesDuringBackgroundAndUserCycles()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy added(&mgr, &CHOIDevMgr::OnDeviceNotify);

        // Background cycle: a unit nobody knows is ignored.
        QVERIFY(QMetaObject::invokeMethod(&mgr, "slotOnCheckOnLine"));
        QVERIFY(mgr.IsBackgroundCycle());
        mgr.slotOnFoundDevice("02:00:00:00:00:09", "Room 9", "North", "1F", "TXE-9", "127.0.9.9", 0);
        QCOMPARE(mgr.GetDevices().size(), 0);
        QCOMPARE(added.size(), 0);

        // User search: the same reply creates the device once.
        QVERIFY(mgr.StartSearch(true));
        QVERIFY(!mgr.StartSearch(true));
        mgr.slotOnFoundDevice("02:00:00:00:00:09", "Room 9", "North", "1F", "TXE-9", "127.0.9.9", 0);
        mgr.slotOnFoundDevice("02:00:00:00:00:09", "Room 9", "North", "1F", "TXE-9", "127.0.9.9", 0);
        QCOMPARE(mgr.GetDevices().size(), 1);
        QCOMPARE(added.size(), 1);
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
        QCOMPARE(dev->GetMac(), QString("02:00:00:00:00:09"));   // kept, not wiped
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

    void progressLogLines()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy log(&mgr, &CHOIDevMgr::OnProgressLog);

        // Received lines show host names in their display form and stay short.
        CHOIDev *dev = addDevice(mgr, "TXE-5", "02:00:00:00:00:05", "10.0.0.5", "b", "f");
        emit dev->OnRecvData("rsp get dev pos room TXE-5\r\n");
        QVERIFY2(log.last().first().toString().endsWith("Device('Encoder-5') recv data [rsp get dev pos room Encoder-5]"),
                 qPrintable(log.last().first().toString()));
        emit dev->OnRecvData(QByteArray(1024 * 1024, 'x'));
        QVERIFY(log.last().first().toString().size() < 2000);
        QVERIFY(log.last().first().toString().endsWith("...(1048576 bytes)]"));
        log.clear();

        mgr.EmitProgressLog("Search start...");
        QCOMPARE(log.size(), 1);
        const QString line = log.first().first().toString();
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - Search start\\.\\.\\.$")
                     .match(line).hasMatch(), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
