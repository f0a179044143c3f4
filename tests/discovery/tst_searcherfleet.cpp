// The multicast search against the simulated fleet: every unit answers from its own
// address, faulty units send the broken replies they are known for.
#include "core/common/timing.h"
#include "core/discovery/qdevicesearcher.h"
#include "unitsimfleet.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Holds the six byte-array arguments of one OnFoundDevice emission.
struct Announcement
{
    QByteArray mac, display, building, floor, hostName, ip;
};

// The spy's emissions are keyed by their first argument, the MAC. A repeated MAC overwrites its
// entry, so comparing the map's size with the spy's count exposes duplicates.
QHash<QByteArray, Announcement> byMac(const QSignalSpy &found)
{
    QHash<QByteArray, Announcement> out;
    for (const QList<QVariant> &a : found)
        out.insert(a.at(0).toByteArray(),
                   {a.at(0).toByteArray(), a.at(1).toByteArray(), a.at(2).toByteArray(),
                    a.at(3).toByteArray(), a.at(4).toByteArray(), a.at(5).toByteArray()});
    return out;
}
} // namespace

class TestSearcherFleet : public QObject
{
    Q_OBJECT
private slots:
    // Defaults are restored before each test, so a setting changed by one test does not reach the
    // next. The search burst is then set to 200 ms.
    void init()
    {
        Timing::restoreDefaults();
        Timing::instance().searchBurstMs = 200;
    }

    void cleanupTestCase() { Timing::restoreDefaults(); }

    void fleetIsFoundOnceEachAndBrokenRepliesHarmNothing()
    {
        UnitSimFleet fleet;
        QVERIFY(fleet.discoveryListening());
        QList<UnitSim *> good;
        for (int i = 1; i <= 50; ++i) {
            // Odd i gives TX and even i gives RX. The names run TXE-101 to TXE-150 and the floors
            // cycle 1F to 3F through 1 + i % 3.
            good << fleet.addUnit(i % 2 ? UnitSetup::Type::TX : UnitSetup::Type::RX,
                                  QStringLiteral("TXE-%1").arg(100 + i), QStringLiteral("North"),
                                  QStringLiteral("%1F").arg(1 + i % 3));
        }
        // The same MAC answering from a second address is announced once, with the first.
        UnitSetup twin;
        twin.mac = good.first()->mac();
        twin.hostName = QStringLiteral("TXE-TWIN");
        UnitSim *twinUnit = fleet.addUnit(twin);

        UnitSim *badMac = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-BADMAC"));
        badMac->setDiscoveryFault(UnitFaults::Discovery::BadMac);
        UnitSim *noZero = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-NOZERO"));
        noZero->setDiscoveryFault(UnitFaults::Discovery::NoTerminator);
        UnitSim *silent = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-SILENT"));
        silent->setDiscoveryFault(UnitFaults::Discovery::Silent);
        UnitSim *off = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-OFF"));
        off->setOnline(false);
        UnitSim *shortReply = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-SHORT"));
        shortReply->setDiscoveryFault(UnitFaults::Discovery::Short);

        // The 3 given here matches the three discovery requests the fleet counts below.
        QDeviceSearcher searcher(3);
        searcher.SetMulticastTTL(16);
        QSignalSpy found(&searcher, &QDeviceSearcher::OnFoundDevice);
        QSignalSpy stopped(&searcher, &QDeviceSearcher::OnStop);
        QVERIFY(searcher.Start());
        // The search stops on its own. OnStop is awaited for up to 10 s.
        QVERIFY(stopped.wait(10000));
        QCOMPARE(fleet.discoveryRequests(), 3);
        // No request reached the fleet malformed.
        QCOMPARE(fleet.invalidDiscoveryRequests(), 0);

        const auto announced = byMac(found);
        QCOMPARE(announced.size(), found.count()); // nothing announced twice
        for (UnitSim *unit : qAsConst(good)) {
            const QByteArray mac = unit->mac().toUtf8();
            QVERIFY2(announced.contains(mac), mac.constData());
            const Announcement &a = announced.value(mac);
            QCOMPARE(a.ip, unit->ip().toLatin1());
            QCOMPARE(a.hostName, unit->hostName().toUtf8());
            QCOMPARE(a.display, unit->display().toUtf8());
            QCOMPARE(a.building, unit->building().toUtf8());
            QCOMPARE(a.floor, unit->floor().toUtf8());
        }
        QCOMPARE(announced.value(twinUnit->mac().toUtf8()).ip, good.first()->ip().toLatin1());
        // BadMac and NoTerminator replies are refused by the parser. The silent unit never answers
        // and the offline unit is gone, so none of the four is announced.
        for (UnitSim *unit : {badMac, noZero, silent, off})
            QVERIFY2(!announced.contains(unit->mac().toUtf8()), qPrintable(unit->hostName()));

        // A reply cut after the MAC still names a unit, but with nothing else: no host name,
        // so no product, and the registry leaves it aside.
        QVERIFY(announced.contains(shortReply->mac().toUtf8()));
        const Announcement &cut = announced.value(shortReply->mac().toUtf8());
        QCOMPARE(cut.ip, shortReply->ip().toLatin1());
        QVERIFY(cut.hostName.isEmpty() && cut.display.isEmpty() && cut.building.isEmpty() &&
                cut.floor.isEmpty());
        // Worked count: 50 good units plus the cut reply make 51. The twin adds none because it
        // shares the first unit's MAC.
        QCOMPARE(found.count(), good.size() + 1);
    }
};

QTEST_GUILESS_MAIN(TestSearcherFleet)
#include "tst_searcherfleet.moc"
