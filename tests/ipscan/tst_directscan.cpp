// Direct detection of typed addresses against simulated units in the test's own network
// namespace: what the units were asked, what reaches the registry, and the bound on the
// detections running at once.
#include "registrytestsupport.h"

#include "core/common/bchelper.h"
#include "core/common/timing.h"
#include "core/ipscan/ddpworker.h"
#include "core/ipscan/vovdevdetect.h"
#include "unitsimfleet.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QStringList kQuestions = {QStringLiteral("get dev macaddress"), QStringLiteral("get dev pos building"),
                                QStringLiteral("get dev pos floor"), QStringLiteral("get dev pos room")};

// The a.b.c.d address followed by n more, as a range text.
QString rangeFrom(const QString &first, int extra)
{
    const QStringList o = first.split(QLatin1Char('.'));
    return QStringLiteral("%1-%2.%3").arg(first, o.at(2)).arg(o.at(3).toInt() + extra);
}
} // namespace

class TestDirectScan : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    static CHOIDev *addKnown(CHOIDevMgr &mgr, const QString &ip)
    {
        auto *pDev = new CHOIDev(&mgr, CHOIDev::E_DT_TX, QString(), false, CHOIDev::E_CT_TELNET, &mgr);
        pDev->SetIpAddr(ip);
        pDev->SetMac(
            QStringLiteral("00:11:22:33:44:%1").arg(ip.section(QLatin1Char('.'), 3), 2, QLatin1Char('0')));
        pDev->SetHostName(QStringLiteral("TXE-OLD"));
        mgr.AddDevice(pDev);
        return pDev;
    }

private slots:
    void initTestCase()
    {
        Timing &t = Timing::instance();
        t.detectorStartMs = 50;
        t.detectorResultMs = 1500;
        t.connectRetryMs = 300;
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        t.searchBurstMs = 150;
    }

    void rangeFindsExactlyTheAnsweringUnits()
    {
        UnitSimFleet fleet;
        UnitSim *tx = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-101"), QStringLiteral("North"),
                                    QStringLiteral("1F"));
        UnitSim *rx = fleet.addUnit(UnitSetup::Type::RX, QStringLiteral("RXE-102"), QStringLiteral("North"),
                                    QStringLiteral("2F"));
        UnitSim *known = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-103"));
        UnitSim *silent = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-104"));
        silent->setSilentAfterLogin(true);
        UnitSim *refused = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-105"));
        refused->setRefuseTelnet(true);
        UnitSetup noMacSpec;
        noMacSpec.hostName = QStringLiteral("TXE-106");
        noMacSpec.mac = QStringLiteral(" ");
        UnitSim *noMac = fleet.addUnit(noMacSpec);
        QVERIFY(tx && rx && known && silent && refused && noMac);

        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        CHOIDev *pKnown = addKnown(mgr, known->ip());

        QSignalSpy detected(&mgr, &CHOIDevMgr::OnDetectNewDevice);
        DDPWorker worker(&mgr);
        QSignalSpy results(&worker, &DDPWorker::sigRunResult);
        QList<QString> addresses;
        // Two addresses after the last unit hold nothing at all.
        QCOMPARE(int(bcHelper::ParserIPRange(rangeFrom(tx->ip(), 7), addresses)), 0);
        worker.doWork(addresses);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
        QCOMPARE(results.first().first().value<qint8>(), qint8(3));
        QCOMPARE(worker.GetDone(), 8);

        // The detector's four questions come first; what follows is the new device's own talk.
        QCOMPARE(tx->receivedLines().mid(0, 4), kQuestions);
        QCOMPARE(rx->receivedLines().mid(0, 4), kQuestions);
        QCOMPARE(known->receivedLines(), kQuestions);

        QCOMPARE(mgr.GetDevices().size(), 3);
        for (UnitSim *unit : {tx, rx}) {
            CHOIDev *pDev = mgr.FindDeviceByIp(unit->ip());
            QVERIFY2(pDev, qPrintable(unit->ip()));
            QCOMPARE(pDev->GetMac(), unit->mac());
            QCOMPARE(pDev->GetHostName(), unit->hostName());
            QCOMPARE(pDev->GetBuilding(), unit->building());
            QCOMPARE(pDev->GetFloor(), unit->floor());
            QCOMPARE(pDev->GetSearchType(), CHOIDev::E_SEARCH_DIRECT);
            QVERIFY(pDev->IsOnline());
        }
        QCOMPARE(mgr.FindDeviceByIp(known->ip()), pKnown);
        QCOMPARE(pKnown->GetHostName(), QStringLiteral("TXE-OLD")); // not updated
        QCOMPARE(pKnown->GetSearchType(), CHOIDev::E_SEARCH_MULTICAST);
        for (UnitSim *unit : {silent, refused, noMac})
            QVERIFY2(!mgr.FindDeviceByIp(unit->ip()), qPrintable(unit->ip()));
        QTRY_COMPARE(detected.size(), 2); // handed over through the registry's queue
        QTRY_VERIFY(worker.findChildren<VOVDevDetect *>().isEmpty());

        // Units that never answer multicast stay online through a search.
        for (UnitSim *unit : {tx, rx})
            unit->setDiscoveryFault(UnitFaults::Discovery::Silent);
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QVERIFY(mgr.StartSearch(false));
        QTRY_VERIFY_WITH_TIMEOUT(!stops.isEmpty(), 20000);
        QTest::qWait(200);
        QVERIFY(mgr.FindDeviceByIp(tx->ip())->IsOnline());
        QVERIFY(mgr.FindDeviceByIp(rx->ip())->IsOnline());
    }

    // The registry's background multicast checks take a unit offline when it stops answering;
    // one found by its address stays online through them.
    void directUnitsStayOnlineThroughOnlineChecks()
    {
        Timing &t = Timing::instance();
        const Timing saved = t;
        const auto restore = qScopeGuard([saved] { Timing::instance() = saved; });
        t.onlineFirstRunMs = 300;
        t.onlineCheckMs = 700;

        UnitSimFleet fleet;
        UnitSim *multicast = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-501"));
        UnitSim *direct = fleet.addUnit(UnitSetup::Type::RX, QStringLiteral("RXE-502"));
        QVERIFY(multicast && direct);
        direct->setDiscoveryFault(UnitFaults::Discovery::Silent);
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage5.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QVERIFY(mgr.StartSearch(false));
        QTRY_VERIFY_WITH_TIMEOUT(
            mgr.FindDeviceByIp(multicast->ip()) && mgr.FindDeviceByIp(multicast->ip())->IsOnline(), 20000);

        DDPWorker worker(&mgr);
        QSignalSpy results(&worker, &DDPWorker::sigRunResult);
        QList<QString> addresses{direct->ip()};
        worker.doWork(addresses);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
        CHOIDev *pDirect = mgr.FindDeviceByIp(direct->ip());
        QVERIFY(pDirect);
        QCOMPARE(pDirect->GetSearchType(), CHOIDev::E_SEARCH_DIRECT);
        QTRY_VERIFY(pDirect->IsOnline());
        bool bDirectWentOffline = false;
        connect(pDirect, &CHOIDev::OnNotifyDevState, this,
                [&] { bDirectWentOffline = bDirectWentOffline || !pDirect->IsOnline(); });

        // The multicast unit is switched off: a background check takes it offline, which
        // shows the checks are running. Two more checks pass after that.
        multicast->setOnline(false);
        CHOIDev *pMulticast = mgr.FindDeviceByIp(multicast->ip());
        QTRY_VERIFY_WITH_TIMEOUT(!pMulticast->IsOnline(), 20000);
        QSignalSpy checks(&mgr, &CHOIDevMgr::OnDeviceStateStatistics);
        QTRY_VERIFY_WITH_TIMEOUT(checks.size() >= 3, 20000);
        QVERIFY(pDirect->IsOnline());
        QVERIFY(!bDirectWentOffline);
        QCOMPARE(pDirect->GetSearchType(), CHOIDev::E_SEARCH_DIRECT);
    }

    void sameAddressTwiceIsDetectedOnce_data()
    {
        // "@" stands for the unit's address, "@0" for it written with leading zeros. Texts
        // that are no address are never detected: a stray number such as 12345 would
        // otherwise be read by the socket layer as 0.0.48.57.
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<int>("total");
        QTest::newRow("three times") << QStringList{"@", "@", "@"} << 1;
        QTest::newRow("among texts of an imported sheet")
            << QStringList{"IP", "@", "Room 12", "IP", "@", "Room 12", "12345", "1.2.3", "1.2.3.256"} << 1;
        QTest::newRow("with leading zeros") << QStringList{"@0", "@"} << 1;
    }

    void sameAddressTwiceIsDetectedOnce()
    {
        QFETCH(QStringList, given);
        QFETCH(int, total);
        UnitSimFleet fleet;
        UnitSim *tx = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-201"));
        CHOIDevMgr mgr(nullptr, m_dir.filePath(QStringLiteral("usage2-%1.db").arg(total)));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        // Known by its address, so that only the detector talks to it.
        addKnown(mgr, tx->ip());
        DDPWorker worker(&mgr);
        QSignalSpy results(&worker, &DDPWorker::sigRunResult);
        QList<QString> addresses;
        QStringList padded;
        for (const QString &part : tx->ip().split(QLatin1Char('.')))
            padded << part.rightJustified(3, QLatin1Char('0'));
        for (const QString &text : qAsConst(given))
            addresses << (text == QLatin1String("@")    ? tx->ip()
                          : text == QLatin1String("@0") ? padded.join(QLatin1Char('.'))
                                                        : text);
        worker.doWork(addresses);
        QCOMPARE(worker.GetTotal(), total);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
        QCOMPARE(worker.GetDone(), total);
        QCOMPARE(tx->connectionCount(), 1);
        QCOMPARE(tx->receivedLines(), kQuestions);
        QCOMPARE(mgr.GetDevices().size(), 1);
    }

    void detectionsInFlightStayBounded()
    {
        UnitSimFleet fleet;
        QList<UnitSim *> units;
        for (int i = 0; i < 12; ++i)
            units << fleet.addUnit(UnitSetup::Type::RX,
                                   QStringLiteral("RXE-3%1").arg(i, 2, 10, QLatin1Char('0')));
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage3.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        // Known by address: only detectors connect to these units.
        for (UnitSim *u : qAsConst(units))
            addKnown(mgr, u->ip());
        DDPWorker worker(&mgr);
        worker.SetMaxInFlight(3);
        int nMostSessions = 0;
        for (UnitSim *u : qAsConst(units)) {
            QObject::connect(u, &UnitSim::loggedIn, [&] {
                int sessions = 0;
                for (UnitSim *v : qAsConst(units))
                    sessions += v->sessionCount();
                nMostSessions = qMax(nMostSessions, sessions);
            });
        }
        QSignalSpy results(&worker, &DDPWorker::sigRunResult);
        QList<QString> addresses;
        QCOMPARE(int(bcHelper::ParserIPRange(rangeFrom(units.first()->ip(), 11), addresses)), 0);
        worker.doWork(addresses);
        QCOMPARE(worker.findChildren<VOVDevDetect *>().size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
        QVERIFY(nMostSessions >= 1);
        QVERIFY2(nMostSessions <= 3, qPrintable(QString::number(nMostSessions)));
        for (UnitSim *u : qAsConst(units))
            QCOMPARE(u->receivedLines(), kQuestions);
    }

    // "DISCOVERY"/"max_detect": the detections at once; anything but a positive number gives 256.
    void configuredBoundReadsTheIniKey_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("bound");
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("1000") << "1000" << 1000;
        QTest::newRow("not stored") << QString() << 256;
        QTest::newRow("empty") << "" << 256;
        QTest::newRow("0") << "0" << 256;
        QTest::newRow("negative") << "-5" << 256;
        QTest::newRow("no number") << "x" << 256;
        QTest::newRow("fraction") << "2.5" << 256;
    }
    void configuredBoundReadsTheIniKey()
    {
        QFETCH(QString, stored);
        QFETCH(int, bound);
        QFile::remove(bcHelper::GetAppIniPath());
        if (!stored.isNull())
            QVERIFY(bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"),
                                                QStringLiteral("max_detect"), stored));
        QCOMPARE(DDPWorker::ConfiguredMaxInFlight(), bound);
    }

    void stopLeavesTheRestUnstarted_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("total");
        QTest::newRow("56 x 256 addresses, 4 at once") << "127.0.200.0-255.255" << 4 << 56 * 256;
        QTest::newRow("a /16 at the default bound") << "127.31.0.0-255.255" << 0 << 65536;
    }

    void stopLeavesTheRestUnstarted()
    {
        QFETCH(QString, range);
        QFETCH(int, bound);
        QFETCH(int, total);
        // A unit that keeps its detection running past the stop, early in the range, and one
        // at the end of the range that the stopped scan must never reach.
        const QString prefix = range.section(QLatin1Char('.'), 0, 2);
        UnitSimFleet fleet;
        UnitSetup early;
        early.hostName = QStringLiteral("TXE-401");
        early.address = QHostAddress(prefix + QStringLiteral(".1"));
        UnitSim *pEarly = fleet.addUnit(early);
        UnitSetup late;
        late.hostName = QStringLiteral("TXE-402");
        late.address = QHostAddress(range.section(QLatin1Char('.'), 0, 1) + QStringLiteral(".255.254"));
        UnitSim *pLate = fleet.addUnit(late);
        QVERIFY(pEarly && pLate);
        pEarly->setSilentAfterLogin(true);
        // Long enough that the silent unit's detection is surely still running at the stop.
        const int nResultMs = Timing::instance().detectorResultMs;
        Timing::instance().detectorResultMs = 3000;
        const auto restore = qScopeGuard([nResultMs] { Timing::instance().detectorResultMs = nResultMs; });

        CHOIDevMgr mgr(nullptr, m_dir.filePath(QStringLiteral("usage4-%1.db").arg(bound)));
        DDPWorker worker(&mgr);
        if (bound > 0)
            worker.SetMaxInFlight(bound);
        QSignalSpy results(&worker, &DDPWorker::sigRunResult);
        QSignalSpy progress(&worker, &DDPWorker::sigProgress);
        QList<QString> addresses;
        // Nothing listens at the other addresses: their detections end with a refused connection.
        QCOMPARE(int(bcHelper::ParserIPRange(range, addresses)), 0);
        worker.doWork(addresses);
        QCOMPARE(worker.GetTotal(), total);
        QTRY_VERIFY(progress.size() > 3);
        QTRY_COMPARE(pEarly->loggedInCount(), 1);
        worker.SetRunning(false);
        const int nDoneAtStop = worker.GetDone();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().first().value<qint8>(), qint8(2));
        QVERIFY(worker.GetInFlight() > 0); // the silent unit's detection waits for its answers
        QTRY_COMPARE_WITH_TIMEOUT(worker.GetInFlight(), 0, 10000);
        QTRY_VERIFY(worker.findChildren<VOVDevDetect *>().isEmpty());
        QTRY_COMPARE(pEarly->sessionCount(), 0); // its channel is closed, not left open
        const int nDone = worker.GetDone();
        QCOMPARE(nDone, nDoneAtStop); // what ends after the stop is no longer the scan's
        QVERIFY(nDone < worker.GetTotal());
        QTest::qWait(300);
        QCOMPARE(worker.GetDone(), nDone);
        QVERIFY(worker.findChildren<VOVDevDetect *>().isEmpty());
        QCOMPARE(results.size(), 1);
        QCOMPARE(pEarly->connectionCount(), 1);
        QCOMPARE(pLate->connectionCount(), 0);
        QVERIFY(mgr.GetDevices().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDirectScan)
#include "tst_directscan.moc"
