// The registry against a simulated fleet inside the test's own network namespace: user
// searches, background online checks and a unit that moved to another address.
#include "registrytestsupport.h"

#include "core/common/timing.h"
#include "unitsimfleet.h"

#include <QSet>
#include <QSignalSpy>
#include <QtTest>

namespace {
bool hasLogLine(const QSignalSpy &log, const QString &text)
{
    for (const QList<QVariant> &args : log) {
        if (args.first().toString().endsWith(QStringLiteral(" - ") + text))
            return true;
    }
    return false;
}

int lastSearchStopCount(const QSignalSpy &stops)
{
    return stops.isEmpty() ? -1 : stops.last().first().toInt();
}
} // namespace

class TestRegistrySearch : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    void runBackgroundCheck(CHOIDevMgr &mgr)
    {
        QVERIFY(QMetaObject::invokeMethod(&mgr, "slotOnCheckOnLine"));
        // Three bursts, then the end of the multicast phase.
        QTRY_VERIFY_WITH_TIMEOUT(!mgr.IsSearchRoundRunning(), 10000);
    }

    // A registry that found the fleet's units in a user search.
    static void searchFleet(CHOIDevMgr &mgr, int nUnits)
    {
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), nUnits, 30000);
    }

    static int stateChanges(const QSignalSpy &notify)
    {
        int n = 0;
        for (const QList<QVariant> &args : notify)
            n += args.at(1).value<E_DeviceNotify>() == E_DN_STATE_CHANGED;
        return n;
    }

private slots:
    void initTestCase()
    {
        Timing &t = Timing::instance();
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;
        t.responseTimeoutMs = 3000;
        // The tests start every background check themselves.
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
    }

    // A fleet larger than one slice of updates (the registry connects a few hundred at a time)
    // ends the same way, with every unit updated.
    void userSearchFindsTheFleet_data()
    {
        QTest::addColumn<int>("units");
        QTest::newRow("50 units") << 50;
        QTest::newRow("450 units") << 450;
    }

    void userSearchFindsTheFleet()
    {
        QFETCH(int, units);
        UnitSimFleet fleet;
        QVERIFY(fleet.discoveryListening());
        for (int i = 0; i < units; ++i) {
            const bool tx = i % 2 == 0;
            fleet.addUnit(tx ? UnitSetup::Type::TX : UnitSetup::Type::RX,
                          QStringLiteral("%1-%2").arg(tx ? "TXE" : "RXE").arg(100 + i),
                          QStringLiteral("B%1").arg(i % 3), QStringLiteral("%1F").arg(i % 4));
        }
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy starts(&mgr, &CHOIDevMgr::OnSearchStart);
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QSignalSpy progress(&mgr, &CHOIDevMgr::OnProgressNotify);
        QSignalSpy log(&mgr, &CHOIDevMgr::OnProgressLog);
        QSignalSpy notify(&mgr, &CHOIDevMgr::OnDeviceNotify);

        QVERIFY(mgr.StartSearch(false));
        QVERIFY(!mgr.StartSearch(true)); // a cycle is running
        QCOMPARE(starts.size(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), units, 60000);
        QCOMPARE(stops.first().at(0).toInt(), 0);     // end of the multicast phase
        QCOMPARE(stops.last().at(1).toBool(), false); // the flag given to StartSearch
        QCOMPARE(mgr.GetState(), int(CHOIDevMgr::E_ST_IDLE));

        QCOMPARE(mgr.GetDevices().size(), units);
        QSet<QString> macs;
        for (CHOIDev *dev : mgr.GetDevices()) {
            macs.insert(dev->GetMac());
            QVERIFY2(dev->IsOnline(), qPrintable(dev->GetHostName()));
            QVERIFY(fleet.unitByHostName(dev->GetHostName()));
        }
        QCOMPARE(macs.size(), units);
        int added = 0;
        for (const QList<QVariant> &args : notify)
            added += args.at(1).value<E_DeviceNotify>() == E_DN_ADDED;
        QCOMPARE(added, units);

        // 0 first, the multicast phase within 0..50, the end at 100.
        QCOMPARE(progress.first().at(1).toInt(), 0);
        int lastRunning = -1;
        for (const QList<QVariant> &args : progress) {
            if (args.at(0).value<E_ProgressNotify>() != E_PN_RUNNING)
                break;
            QVERIFY(args.at(1).toInt() >= lastRunning && args.at(1).toInt() <= 50);
            lastRunning = args.at(1).toInt();
        }
        QCOMPARE(lastRunning, 50);
        QCOMPARE(progress.last().at(0).value<E_ProgressNotify>(), E_PN_FINISHED);
        QCOMPARE(progress.last().at(1).toInt(), 100);

        QVERIFY(hasLogLine(log, "Search start..."));
        QVERIFY(hasLogLine(log, "[1]Start multicast on 127.0.0.2"));
        QVERIFY(hasLogLine(log, "Device('Encoder-100') is updated."));
        QVERIFY(hasLogLine(log, "All devices are updated."));
        QVERIFY(hasLogLine(log, "The search is complete."));

        // A second search finds the same units and creates nothing new.
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(stops.size(), 4, 60000);
        QCOMPARE(mgr.GetDevices().size(), units);
    }

    void backgroundCheckKeepsOnlineFlagsCurrent()
    {
        UnitSimFleet fleet;
        UnitSim *first = fleet.addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        fleet.addUnit(UnitSetup::Type::RX, "RXE-2", "North", "1F");
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QSignalSpy stats(&mgr, &CHOIDevMgr::OnDeviceStateStatistics);
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), 2, 30000);
        CHOIDev *dev = mgr.FindDeviceByMac(first->mac());
        QVERIFY(dev);

        // A unit that appears later is not added by a background check.
        fleet.addUnit(UnitSetup::Type::TX, "TXE-3", "North", "2F");
        first->setOnline(false);
        runBackgroundCheck(mgr);
        QTRY_VERIFY(!dev->IsOnline());
        QCOMPARE(mgr.GetDevices().size(), 2);
        runBackgroundCheck(mgr);
        QCOMPARE(stats.last().at(0).toUInt(), 2u);
        QCOMPARE(stats.last().at(1).toUInt(), 1u);
        QCOMPARE(mgr.GetDevices().size(), 2);
        QCOMPARE(stops.size(), 2); // background checks end no search

        first->setOnline(true);
        runBackgroundCheck(mgr);
        QTRY_VERIFY(dev->IsOnline());
        runBackgroundCheck(mgr);
        QCOMPARE(stats.last().at(1).toUInt(), 2u);
        QCOMPARE(mgr.GetDevices().size(), 2);
    }

    // An online check that finds the last round still running lets it end rather than
    // starting it over.
    void onlineCheckIsNotRestartedWhileItRuns()
    {
        UnitSimFleet fleet;
        fleet.addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        searchFleet(mgr, 1);
        QCOMPARE(mgr.GetDevices().size(), 1);
        QTRY_VERIFY(!mgr.IsSearchRoundRunning());
        const int nBefore = fleet.discoveryRequests();

        QVERIFY(QMetaObject::invokeMethod(&mgr, "slotOnCheckOnLine"));
        QVERIFY(mgr.IsSearchRoundRunning());
        QVERIFY(QMetaObject::invokeMethod(&mgr, "slotOnCheckOnLine")); // the period came round again
        QTRY_VERIFY_WITH_TIMEOUT(!mgr.IsSearchRoundRunning(), 10000);
        QTRY_COMPARE(fleet.discoveryRequests() - nBefore, CHOIDevMgr::kSearchBursts);
    }

    // A connected unit whose search reply is lost in one round stays online, and so does one
    // whose replies are all lost while it answers its commands (the run time asked at every
    // check); one that stops answering both goes offline after kMissedRoundsOffline rounds,
    // and is back with its next answer.
    void missedRounds_data()
    {
        QTest::addColumn<int>("missed");
        QTest::addColumn<bool>("commandsAnswered");
        QTest::addColumn<bool>("online");
        QTest::newRow("one reply lost") << CHOIDevMgr::kMissedRoundsOffline - 1 << true << true;
        QTest::newRow("replies lost, commands answered")
            << CHOIDevMgr::kMissedRoundsOffline + 1 << true << true;
        QTest::newRow("stopped answering") << CHOIDevMgr::kMissedRoundsOffline << false << false;
    }

    void missedRounds()
    {
        QFETCH(int, missed);
        QFETCH(bool, commandsAnswered);
        QFETCH(bool, online);
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        searchFleet(mgr, 1);
        QCOMPARE(mgr.GetDevices().size(), 1);
        CHOIDev *dev = mgr.FindDeviceByMac(unit->mac());
        QVERIFY(dev && dev->IsOnline());
        QTRY_COMPARE(dev->GetQueueLength(), 0);
        QSignalSpy notify(&mgr, &CHOIDevMgr::OnDeviceNotify);

        unit->setDiscoveryFault(UnitFaults::Discovery::Silent);
        unit->setSilentAfterLogin(!commandsAnswered);
        const int nRuntimeAsked = unit->receivedLines().count("get dev runtime");
        for (int i = 0; i < missed; ++i)
            runBackgroundCheck(mgr);
        QCOMPARE(dev->IsOnline(), online);
        QCOMPARE(stateChanges(notify), online ? 0 : 1);
        QTRY_COMPARE(unit->loggedInCount() > 0, online); // the connection of an online unit stays
        if (commandsAnswered)
            QCOMPARE(unit->receivedLines().count("get dev runtime") - nRuntimeAsked, missed);

        unit->setSilentAfterLogin(false);
        unit->setDiscoveryFault(UnitFaults::Discovery::None);
        runBackgroundCheck(mgr);
        QTRY_VERIFY(dev->IsOnline());
        // Missed rounds count in a row: after an answer, one more lost reply changes nothing.
        unit->setDiscoveryFault(UnitFaults::Discovery::Silent);
        runBackgroundCheck(mgr);
        QVERIFY(dev->IsOnline());
    }

    void unitAtANewAddressIsUpdatedNotDuplicated()
    {
        UnitSimFleet fleet;
        UnitSetup spec;
        spec.hostName = "TXE-7";
        spec.building = "North";
        spec.floor = "1F";
        spec.mac = "02:AA:00:00:00:07";
        spec.address = QHostAddress("127.0.7.1");
        UnitSim *unit = fleet.addUnit(spec);
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), 1, 30000);

        fleet.removeUnit(unit);
        spec.address = QHostAddress("127.0.7.2");
        fleet.addUnit(spec);
        stops.clear();
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), 1, 30000);
        QCOMPARE(mgr.GetDevices().size(), 1);
        QCOMPARE(mgr.GetDevices().first()->GetIpAddr(), QString("127.0.7.2"));
    }

    void onlineChecksDuringTheUpdatesKeepTheSearch()
    {
        UnitSimFleet fleet;
        for (int i = 0; i < 10; ++i) {
            UnitSim *unit =
                fleet.addUnit(UnitSetup::Type::RX, QStringLiteral("RXE-%1").arg(i), "North", "1F");
            unit->setAnswerDelay(100 + 60 * i); // updates end one after another
        }
        Timing &t = Timing::instance();
        const Timing saved = t;
        t.onlineFirstRunMs = 50;
        t.onlineCheckMs = 100; // several background rounds while the updates run
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QSignalSpy log(&mgr, &CHOIDevMgr::OnProgressLog);
        QTest::qWait(200);
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), 10, 30000);
        t = saved;
        QVERIFY(hasLogLine(log, "All devices are updated."));
        QCOMPARE(mgr.GetDevices().size(), 10);
    }

    void removingTheLastPendingDeviceEndsTheSearch()
    {
        UnitSimFleet fleet;
        fleet.addUnit(UnitSetup::Type::RX, "RXE-1", "North", "1F");
        UnitSim *slow = fleet.addUnit(UnitSetup::Type::RX, "RXE-2", "North", "1F");
        slow->setAnswerDelay(2000);
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QSignalSpy log(&mgr, &CHOIDevMgr::OnProgressLog);
        QVERIFY(mgr.StartSearch(true));
        QTRY_VERIFY_WITH_TIMEOUT(hasLogLine(log, "Device('Decoder-1') is updated."), 10000);
        QCOMPARE(stops.size(), 1); // only the end of the multicast phase so far
        QVERIFY(mgr.RemoveDevice(mgr.FindDeviceByMac(slow->mac())));
        QCOMPARE(stops.size(), 2);
        QCOMPARE(lastSearchStopCount(stops), 1);
    }

    void searchThatFindsNothingEnds()
    {
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QSignalSpy log(&mgr, &CHOIDevMgr::OnProgressLog);
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(stops.size(), 1, 10000);
        QCOMPARE(stops.first().at(0).toInt(), 0);
        QVERIFY(hasLogLine(log, "The search is complete."));
        QTest::qWait(200);
        QCOMPARE(stops.size(), 1);
        QVERIFY(mgr.StartSearch(true)); // idle again
    }

    void runtimeRepliesReachTheUsageDatabase()
    {
        UnitSimFleet fleet;
        UnitSetup spec;
        spec.hostName = "TXE-8";
        spec.building = "North";
        spec.floor = "1F";
        spec.runTimeSeconds = 2 * 3600;
        UnitSim *unit = fleet.addUnit(spec);
        CHOIDevMgr mgr(nullptr, m_dir.filePath("runtime.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), 1, 30000);

        runBackgroundCheck(mgr); // asks every online device for its run time
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QString usetime, starttime;
        QTRY_VERIFY(mgr.GetSqlite().SelectDataFromMacandDate(unit->mac(), today, usetime, starttime));
        QVERIFY(!usetime.isEmpty());
    }

    // A unit that answers the search but whose command port refuses: not shown online, tried
    // again by the online check with a growing pause, and back (with its usage recorded)
    // within one or two checks once it accepts again.
    void unreachableUnitIsReconnectedByTheOnlineCheck()
    {
        UnitSimFleet fleet;
        UnitSetup spec;
        spec.hostName = "TXE-9";
        spec.building = "North";
        spec.floor = "1F";
        spec.runTimeSeconds = 3600;
        UnitSim *unit = fleet.addUnit(spec);
        CHOIDevMgr mgr(nullptr, m_dir.filePath("reconnect.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), 1, 30000);
        CHOIDev *dev = mgr.FindDeviceByMac(unit->mac());
        QVERIFY(dev && dev->IsOnline());

        unit->setRefuseTelnet(true);
        unit->dropConnections();
        QTRY_VERIFY(!dev->IsOnline());
        bool bShownOnline = false;
        QSignalSpy stats(&mgr, &CHOIDevMgr::OnDeviceStateStatistics);
        const QMetaObject::Connection watch =
            connect(dev, &CHOIDev::OnNotifyDevState, this,
                    [&bShownOnline](CHOIDev *pDev) { bShownOnline = bShownOnline || pDev->IsOnline(); });
        const int nConnections = unit->connectionCount();

        // A round of attempts, given up: the state says the command port is unreachable.
        runBackgroundCheck(mgr);
        QTRY_COMPARE_WITH_TIMEOUT(dev->GetConnection()->GetState(), CDevConnection::State::GivenUp, 10000);
        QCOMPARE(dev->GetConnection()->GetFailedRounds(), 1);
        QVERIFY(dev->IsCommandPortUnreachable() && !dev->IsOnline());
        // The next check tries again at once; after that second failure it waits a check.
        runBackgroundCheck(mgr);
        QTRY_COMPARE_WITH_TIMEOUT(dev->GetConnection()->GetFailedRounds(), 2, 10000);
        QTRY_COMPARE(dev->GetConnection()->GetState(), CDevConnection::State::GivenUp);
        QCOMPARE(unit->connectionCount(), nConnections); // refused, every one

        disconnect(watch);
        QVERIFY(!bShownOnline);
        unit->setRefuseTelnet(false);
        runBackgroundCheck(mgr); // the pause
        QVERIFY(!dev->IsOnline());
        runBackgroundCheck(mgr); // the next round reaches it
        QTRY_VERIFY_WITH_TIMEOUT(dev->IsOnline(), 10000);
        QCOMPARE(unit->connectionCount(), nConnections + 1);
        for (const QList<QVariant> &args : qAsConst(stats))
            QCOMPARE(args.at(1).toUInt(), 0u); // never counted online meanwhile

        runBackgroundCheck(mgr);
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QString usetime, starttime;
        QTRY_VERIFY(mgr.GetSqlite().SelectDataFromMacandDate(unit->mac(), today, usetime, starttime));
        QVERIFY(unit->receivedLines().contains(QStringLiteral("get dev runtime")));
    }

    // What is queued when a search ends stays queued and is carried out: a user's lines to a
    // unit that is busy, and the read the search itself queued for a receiver that came back.
    void searchKeepsWhatIsQueued()
    {
        UnitSimFleet fleet;
        UnitSim *busy = fleet.addUnit(UnitSetup::Type::TX, "TXE-10", "North", "1F");
        UnitSim *back = fleet.addUnit(UnitSetup::Type::RX, "RXE-11", "North", "1F");
        CHOIDevMgr mgr(nullptr, m_dir.filePath("usage.db"));
        QVERIFY(mgr.LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
        QSignalSpy log(&mgr, &CHOIDevMgr::OnProgressLog);
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), 2, 30000);
        CHOIDev *busyDev = mgr.FindDeviceByMac(busy->mac());
        CHOIDev *backDev = mgr.FindDeviceByMac(back->mac());
        QVERIFY(busyDev && backDev);

        back->setOnline(false);
        runBackgroundCheck(mgr);
        QTRY_VERIFY(!backDev->IsOnline());
        back->setOnline(true);
        back->clearReceivedLines();

        busy->setAnswerDelay(1500);
        QSignalSpy results(busyDev, &CHOIDev::OnCommandResult);
        const quint64 first = busyDev->PushCommandLine("set dev ch 3", true, true);
        const quint64 second = busyDev->PushCommandLine("set dev ch 4", true, true);
        stops.clear();
        QVERIFY(mgr.StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(lastSearchStopCount(stops), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, 10000);
        QCOMPARE(results.at(0).at(1).toULongLong(), first);
        QCOMPARE(results.at(1).at(1).toULongLong(), second);
        for (const QList<QVariant> &args : qAsConst(results))
            QCOMPARE(args.at(3).value<E_CommResult>(), E_CR_SUCCEED);
        QCOMPARE(busy->channel(), 4);
        QVERIFY(!hasLogLine(log, "Warning: device cmmmand queue is not empty when update."));
        QCOMPARE(back->receivedLines(), QStringList({"get vi"}));
        QVERIFY(backDev->IsOnline());
    }
};

QTEST_GUILESS_MAIN(TestRegistrySearch)
#include "tst_registrysearch.moc"
