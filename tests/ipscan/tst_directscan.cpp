// Direct detection of typed addresses against simulated units in the test's own network
// namespace: what the units were asked, what reaches the registry, and the bound on the
// detections running at once.
#include "registrytestsupport.h"

#include "core/common/bchelper.h"
#include "core/common/timing.h"
#include "core/ipscan/ddpworker.h"
#include "core/ipscan/vovdevdetect.h"
#include "unitsimfleet.h"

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

    void sameAddressTwiceIsDetectedOnce()
    {
        UnitSimFleet fleet;
        UnitSim *tx = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-201"));
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage2.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        // Known by its address, so that only the detector talks to it.
        addKnown(mgr, tx->ip());
        DDPWorker worker(&mgr);
        QSignalSpy results(&worker, &DDPWorker::sigRunResult);
        QList<QString> addresses{tx->ip(), tx->ip(), tx->ip()};
        worker.doWork(addresses);
        QCOMPARE(worker.GetTotal(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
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

    void stopLeavesTheRestUnstarted()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage4.db"));
        DDPWorker worker(&mgr);
        worker.SetMaxInFlight(4);
        QSignalSpy results(&worker, &DDPWorker::sigRunResult);
        QSignalSpy progress(&worker, &DDPWorker::sigProgress);
        QList<QString> addresses;
        // Nothing listens there: every detection ends with a refused connection.
        QCOMPARE(int(bcHelper::ParserIPRange(QStringLiteral("127.0.200.0-255.255"), addresses)), 0);
        worker.doWork(addresses);
        QCOMPARE(worker.GetTotal(), 56 * 256);
        QTRY_VERIFY(progress.size() > 3);
        worker.SetRunning(false);
        const int nDoneAtStop = worker.GetDone();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().first().value<qint8>(), qint8(2));
        QTRY_COMPARE(worker.GetInFlight(), 0);
        QTRY_VERIFY(worker.findChildren<VOVDevDetect *>().isEmpty());
        const int nDone = worker.GetDone();
        QCOMPARE(nDone, nDoneAtStop); // what ends after the stop is no longer the scan's
        QVERIFY(nDone < worker.GetTotal());
        QTest::qWait(300);
        QCOMPARE(worker.GetDone(), nDone);
        QVERIFY(worker.findChildren<VOVDevDetect *>().isEmpty());
        QCOMPARE(results.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDirectScan)
#include "tst_directscan.moc"
