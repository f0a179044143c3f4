// The device object against simulated units: connecting and giving up, notifications,
// the position fold, maintenance commands, a long answer in network-sized pieces and
// commands handed over from a worker thread.
#include "core/common/timing.h"
#include "core/device/commandhandover.h"
#include "core/device/hoidev.h"
#include "unitsimfleet.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>

// Each slot builds its own simulated fleet and its own device, and parents the device to a local
// QObject so that the device goes when the slot ends. The helpers below are static because they
// share no state with the slots.
class TestHoiDev : public QObject
{
    Q_OBJECT

    static CHOIDev *newDevice(QObject *parent, const UnitSim *unit, CHOIDev::DevType type = CHOIDev::E_DT_TX)
    {
        // The device takes the unit's host name both as host name and as name, so the progress
        // logs checked later read "Device('TXE-101') ..." for the unit added under that host name.
        auto *dev = new CHOIDev(nullptr, type, QString(), false, CHOIDev::E_CT_TELNET, parent);
        dev->SetIpAddr(unit->ip());
        dev->SetHostName(unit->hostName());
        dev->SetName(unit->hostName());
        return dev;
    }

    // Connects and logs in; true once the unit's first line has drained the empty queue.
    static bool bringOnline(CHOIDev *dev, UnitSim *unit)
    {
        // The spy exists before UpdateFromDev is called, so a completion that is emitted during or
        // soon after that call is still recorded.
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        if (!dev->UpdateFromDev())
            return false;
        QElapsedTimer timer;
        timer.start();
        // Polls every 5 ms and runs the event loop through qWait. It stops once the unit counts
        // one login and a completion has arrived, or after 5000 ms. On a time-out it falls
        // through, and the check below fails.
        while ((unit->loggedInCount() < 1 || done.isEmpty()) && timer.elapsed() < 5000)
            QTest::qWait(5);
        // Only the first completion counts, and it must be E_CR_SUCCEED. Its third argument is the
        // result, so an update that failed but ended still returns false.
        return dev->IsOnline() && !done.isEmpty() && done.first().at(2).value<E_CommResult>() == E_CR_SUCCEED;
    }

    // Counts the progress-log entries whose text equals the given string exactly. For example,
    // "[2]Device('TXE-101') connecting..." matches only the second attempt's entry.
    static int countLogs(const QSignalSpy &log, const QString &text)
    {
        int n = 0;
        for (const QList<QVariant> &args : log)
            n += args.at(0).toString() == text ? 1 : 0;
        return n;
    }

    // Looks through every recorded completion, not just the last, so a later completion with
    // another result cannot hide the one being waited for.
    static bool hasResult(const QSignalSpy &done, E_CommResult result)
    {
        for (const QList<QVariant> &args : done)
            if (args.at(2).value<E_CommResult>() == result)
                return true;
        return false;
    }

private slots:
    // QtTest runs this before each test function and each data row. Restoring the defaults first
    // undoes a value that an earlier test set, such as writeWaitMs. The short retry (100 ms),
    // response (400 ms) and fold (200 ms) times keep the retry and time-out stories to seconds.
    void init()
    {
        Timing::restoreDefaults();
        Timing::instance().connectRetryMs = 100;
        Timing::instance().responseTimeoutMs = 400;
        Timing::instance().positionFoldMs = 200;
    }
    // Puts the shared timings back once all tests have run.
    void cleanupTestCase() { Timing::restoreDefaults(); }

    void logsInWithEveryDialogue_data()
    {
        QTest::addColumn<int>("negotiation");
        QTest::addColumn<bool>("ubuntu");
        // Twelve rows: negotiations 1 to 6, each with the standard login and with the ubuntu one.
        for (int n = 1; n <= 6; ++n) {
            QTest::addRow("negotiation %d", n) << n << false;
            QTest::addRow("negotiation %d, ubuntu login", n) << n << true;
        }
    }

    // A login counts as working only if the unit recorded no errors and a later read returns the
    // fresh unit's channel, expected as "1".
    void logsInWithEveryDialogue()
    {
        QFETCH(int, negotiation);
        QFETCH(bool, ubuntu);
        UnitSimFleet fleet;
        UnitSetup spec;
        spec.hostName = QStringLiteral("TXE-100");
        spec.negotiation = negotiation;
        spec.login = ubuntu ? UnitSetup::LoginVariant::Ubuntu : UnitSetup::LoginVariant::Standard;
        UnitSim *unit = fleet.addUnit(spec);
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QCOMPARE(unit->errors(), QStringList());
        QVERIFY(dev->PushCommand("get dev ch", true, false));
        QTRY_COMPARE(dev->GetCh(), QStringLiteral("1"));
    }

    void givingUp_data()
    {
        // The fault is coded as 0 for refused telnet, 1 for a silent connection and 2 for a wrong
        // password. The expected result is stored as int and converted back to E_CommResult when
        // compared.
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("timeOutLogs");
        QTest::addColumn<int>("connections");
        // Nothing listens: three attempts (a time-out log per retry), then the owner hears
        // of it once and the queue goes.
        QTest::newRow("connection refused") << 0 << int(E_CR_CONNECT_TIMEOUT) << 2 << 0;
        // Connected but silent: each connection times out; after the third the line fails
        // and leaves the queue, so it is never carried out later.
        QTest::newRow("silent unit") << 1 << int(E_CR_TIMEOUT) << 2 << 3;
        // Login refused: told once, no retry (the same login gets the same answer).
        QTest::newRow("incorrect password") << 2 << int(E_CR_FAILED) << 0 << 1;
    }

    void givingUp()
    {
        QFETCH(int, fault);
        QFETCH(int, result);
        QFETCH(int, timeOutLogs);
        QFETCH(int, connections);
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-101"));
        // Exactly one fault is applied to the unit before the device exists, so the very first
        // attempt meets it.
        if (fault == 0)
            unit->setRefuseTelnet(true);
        else if (fault == 1)
            unit->setSilentOnConnect(true);
        else
            unit->setIncorrectPassword(true);
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        QSignalSpy log(dev, &CHOIDev::OnProgressLog);

        // The fault only shows once the device tries to connect, and pushing a line is what starts
        // that attempt. Fifteen seconds leaves room for three attempts with their time-outs.
        QVERIFY(dev->PushCommand("get dev ch", true, true));
        QTRY_VERIFY_WITH_TIMEOUT(hasResult(done, E_CommResult(result)), 15000);

        // The last completion names the communication layer (E_CO_COMM) as the object that failed,
        // along with the row's result.
        QCOMPARE(done.last().at(2).value<E_CommResult>(), E_CommResult(result));
        QCOMPARE(done.last().at(1).value<E_ControlObject>(), E_CO_COMM);
        QCOMPARE(countLogs(log, QStringLiteral("Device('TXE-101') operation time out.")), timeOutLogs);
        // A refused login logs one connecting attempt, while the other faults log three. With
        // fault 2, the loop expects the entries "[1]" once, "[2]" zero times and "[3]" zero times.
        const int nAttempts = fault == 2 ? 1 : 3;
        for (int attempt = 1; attempt <= 3; ++attempt)
            QCOMPARE(countLogs(log, QStringLiteral("[%1]Device('TXE-101') connecting...").arg(attempt)),
                     attempt <= nAttempts ? 1 : 0);
        // The attempt counter reads 3 in every row, including the wrong-password row that logged
        // only one attempt.
        QCOMPARE(dev->GetConnectAttempts(), 3);
        QCOMPARE(dev->GetQueueLength(), 0);
        // The line ended once, with the failure its owner was told of.
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(3).value<E_CommResult>(), E_CommResult(result));
        QVERIFY(!dev->IsConnectTimerActive());
        QVERIFY(!dev->IsOnline());
        // The connection count is checked only when the unit accepts connections, that is for
        // faults 1 and 2. The rows expect 3 and 1.
        if (fault != 0)
            QCOMPARE(unit->connectionCount(), connections);
        // Three retry periods (300 ms with the values set in init) pass with nothing new. The
        // attempt counter, the single completion and the single result must all be unchanged.
        QTest::qWait(3 * Timing::instance().connectRetryMs);
        QCOMPARE(dev->GetConnectAttempts(), 3); // and nothing more is tried
        QCOMPARE(done.size(), 1);               // the owner hears of it once
        QCOMPARE(results.count(), 1);
        if (fault != 0)
            QCOMPARE(unit->connectionCount(), connections);
    }

    void notificationUpdatesField_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        // The change index chooses which unit-side setter the test calls. The name and value
        // columns are the bytes that the one OnNotifyUIEvent must carry.
        QTest::newRow("system power") << 0 << QByteArray("dev syspwr") << QByteArray("off");
        QTest::newRow("input") << 1 << QByteArray("dev ch") << QByteArray("3");
        QTest::newRow("input alias") << 2 << QByteArray("invdo 2 alias") << QByteArray("Lectern PC");
        QTest::newRow("display-control mode") << 3 << QByteArray("dev sinkswmode") << QByteArray("uart");
    }

    void notificationUpdatesField()
    {
        QFETCH(int, change);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-102"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        // The spy is created after the device is online, so only the notification caused by the
        // change below is recorded.
        QSignalSpy ui(dev, &CHOIDev::OnNotifyUIEvent);
        switch (change) {
        case 0:
            unit->setSystemPower(false);
            break;
        case 1:
            unit->setChannel(3);
            break;
        case 2:
            unit->setInputAlias(2, QStringLiteral("Lectern PC"));
            break;
        case 3:
            unit->setSinkMode(QStringLiteral("uart"));
            break;
        }
        // The test waits for the first event, then insists there is exactly one, addressed with
        // this device's pointer.
        QVERIFY(ui.wait(5000));
        QCOMPARE(ui.count(), 1);
        QCOMPARE(ui.at(0).at(0).value<CHOIDev *>(), dev);
        QCOMPARE(ui.at(0).at(1).toByteArray(), name);
        QCOMPARE(ui.at(0).at(2).toByteArray(), value);
        // The same change index picks the getter that must now hold the value. The expected value
        // is decoded from UTF-8, so "Lectern PC" is compared as a QString.
        const QString stored = change == 0   ? dev->GetSysPwr()
                               : change == 1 ? dev->GetCh()
                               : change == 2 ? dev->GetInputAlias(2)
                                             : dev->GetSinkSwMode();
        QCOMPARE(stored, QString::fromUtf8(value));
    }

    void positionChangesGiveOneMove()
    {
        // This 600 ms fold overrides the 200 ms set in init. The building and floor changes are
        // made back to back, so both fall inside one fold.
        Timing::instance().positionFoldMs = 600; // both notifications surely inside one fold
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::RX, QStringLiteral("RXE-201"), QStringLiteral("North"),
                                      QStringLiteral("1F"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit, CHOIDev::E_DT_RX);
        // The device starts with the unit's own building and floor, so the changes below are a
        // real move.
        dev->SetBuilding(QStringLiteral("North"));
        dev->SetFloor(QStringLiteral("1F"));
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy pos(dev, &CHOIDev::OnNotifyDevPos);
        QSignalSpy ui(dev, &CHOIDev::OnNotifyUIEvent);
        unit->setBuilding(QStringLiteral("South"));
        unit->setFloor(QStringLiteral("2F"));
        QVERIFY(pos.wait(5000));
        QCOMPARE(dev->GetBuilding(), QStringLiteral("South"));
        QCOMPARE(dev->GetFloor(), QStringLiteral("2F"));
        // Neither position change reaches the UI-event signal.
        QCOMPARE(ui.count(), 0); // moves are told once, by the position signal
        // Waiting twice the fold (1200 ms) shows that the second change did not produce a second
        // move signal.
        QTest::qWait(2 * Timing::instance().positionFoldMs);
        QCOMPARE(pos.count(), 1);
    }

    void devPosAllReadsThePosition()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-103"), QStringLiteral("North"),
                                      QStringLiteral("1F"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        // Clearing the unit's record leaves only the reads that the position change caused.
        unit->clearReceivedLines();
        QSignalSpy pos(dev, &CHOIDev::OnNotifyDevPos);
        unit->setPosition(QStringLiteral("West"), QStringLiteral("3F"), QStringLiteral("TXE-303"));
        QVERIFY(pos.wait(5000));
        // One position change brings three reads, in this order. The third value, "TXE-303", comes
        // back as the host name, and only one move signal follows.
        QCOMPARE(unit->receivedLines(),
                 (QStringList{"get dev pos building", "get dev pos floor", "get dev pos room"}));
        QCOMPARE(dev->GetBuilding(), QStringLiteral("West"));
        QCOMPARE(dev->GetFloor(), QStringLiteral("3F"));
        QCOMPARE(dev->GetHostName(), QStringLiteral("TXE-303"));
        QCOMPARE(pos.count(), 1);
    }

    void applyToDev()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-104"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        // A mode cast from 3 is refused before anything is sent. After 50 ms the unit has still
        // seen no connection.
        QVERIFY(!dev->ApplyToDev(static_cast<CHOIDev::IPMode>(3), unit->ip(), QStringLiteral("255.0.0.0")));
        QTest::qWait(50);
        QCOMPARE(unit->connectionCount(), 0);

        QVERIFY(bringOnline(dev, unit));
        // The name contains a space, which goes out as "%20" in the first of the five lines. The
        // settings end with "param save 1".
        dev->SetName(QStringLiteral("Room 104"));
        QVERIFY(dev->ApplyToDev(CHOIDev::E_IM_STATIC, unit->ip(), QStringLiteral("255.0.0.0")));
        QTRY_COMPARE(unit->receivedLines().size(), 5);
        QCOMPARE(unit->receivedLines(), (QStringList{"param s 1 name Room%20104", "param s 1 ip_mode static",
                                                     "param s 1 ipaddr " + unit->ip(),
                                                     "param s 1 netmask 255.0.0.0", "param save 1"}));
        // The device keeps the mode and the netmask it applied, without reading them back.
        QCOMPARE(dev->GetIPMode(), CHOIDev::E_IM_STATIC);
        QCOMPARE(dev->GetNetmask(), QStringLiteral("255.0.0.0"));
    }

    void rebootCompletesWithoutWaiting()
    {
        // With a 20 s response time-out, a reboot that waited for an answer could not complete
        // within the 5000 ms allowed below.
        Timing::instance().responseTimeoutMs = 20000; // an unanswered reboot would stand out
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-105"));
        // The unit stays away for 60 s after the reboot, so it does not come back during the test.
        unit->setRebootDelay(60000);
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        QVERIFY(dev->Reboot());
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 5000);
        QCOMPARE(done.at(0).at(2).value<E_CommResult>(), E_CR_SUCCEED);
        QTRY_COMPARE(unit->rebootCount(), 1);
        QTRY_VERIFY(!dev->IsOnline());
        // The link loss that follows the reboot adds no second completion, failed or otherwise.
        QCOMPARE(done.count(), 1); // going down is not a failure
    }

    void resetDefaultQueuesResetThenReboot()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::RX, QStringLiteral("RXE-106"));
        unit->setRebootDelay(60000);
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit, CHOIDev::E_DT_RX);
        QVERIFY(bringOnline(dev, unit));
        // The two calls are made back to back. The unit must then see the EDID copy, the
        // factory-reset script and the reboot in that order, after the receiver's "get vi" from
        // the update, which mid(1) skips.
        QVERIFY(dev->ResetEdid());
        QVERIFY(dev->ResetDefault());
        QTRY_COMPARE(unit->rebootCount(), 1);
        QCOMPARE(unit->edidResetCount(), 1);
        QCOMPARE(unit->factoryResetCount(), 1);
        QCOMPARE(unit->receivedLines().mid(1),
                 (QStringList{"cat /sys/devices/platform/display/default_edid_hdmi > "
                              "/sys/devices/platform/videoip/eeprom_content",
                              "reset_to_default.sh", "reboot"}));
        QCOMPARE(unit->receivedLines().first(), QStringLiteral("get vi")); // a receiver's update
    }

    void settingsProfileInNetworkPieces()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-107"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        // A 20000-character field makes the answer to "sync pfs" long. setRealNetwork lets it
        // arrive split across many reads.
        unit->setProfileExtra(QJsonObject{{QStringLiteral("Notes"), QString(20000, QLatin1Char('n'))}});
        unit->setRealNetwork(true);
        QSignalSpy ui(dev, &CHOIDev::OnNotifyUIEvent);
        QSignalSpy recv(dev, &CHOIDev::OnRecvData);
        QVERIFY(dev->PushCommand("sync pfs", true, false));
        QTRY_VERIFY_WITH_TIMEOUT(!ui.isEmpty(), 10000);
        QCOMPARE(ui.count(), 1);
        QCOMPARE(ui.at(0).at(1).toByteArray(), QByteArray("sync pfs"));
        const QJsonDocument doc = QJsonDocument::fromJson(ui.at(0).at(2).toByteArray());
        QVERIFY(doc.isObject());
        // The one UI event carries the whole JSON object, reassembled with all 20000 characters.
        QCOMPARE(doc.object().value(QStringLiteral("Notes")).toString().size(), 20000);
        QVERIFY(recv.count() > 10); // it came in pieces
    }

    void runtimeIsReported()
    {
        UnitSimFleet fleet;
        UnitSetup spec;
        spec.hostName = QStringLiteral("TXE-108");
        // The unit reports at least 7200 seconds of run time. The answer is parsed as a number and
        // compared with that.
        spec.runTimeSeconds = 7200;
        UnitSim *unit = fleet.addUnit(spec);
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy runtime(dev, &CHOIDev::OnRecvRuntime);
        dev->RequestRuntime();
        // The second request is made while the first is unanswered. The unit receives "get dev
        // runtime" once.
        dev->RequestRuntime(); // the first is still waiting: not asked twice
        QVERIFY(runtime.wait(5000));
        QVERIFY(runtime.at(0).at(0).toByteArray().toLongLong() >= 7200);
        QCOMPARE(unit->receivedLines().count(QStringLiteral("get dev runtime")), 1);
    }

    void pushFromWorkerThread()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-109"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        // The counter is atomic because the worker increments it while this thread reads it.
        std::atomic<int> accepted{0};
        QScopedPointer<QThread> worker(QThread::create([dev, &accepted] {
            // Twenty lines cycle through channels 1 + i % 4. For i = 1, 2, 3, 4, 5 that gives 2,
            // 3, 4, 1, 2.
            for (int i = 1; i <= 20; ++i)
                accepted +=
                    dev->PushCommand(QByteArray("set dev ch " + QByteArray::number(1 + i % 4)).constData(),
                                     true, false)
                        ? 1
                        : 0;
        }));
        worker->start();
        // QTRY_VERIFY runs this thread's event loop while it waits for the worker to finish. All
        // 20 pushes must have been accepted.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
        QCOMPARE(accepted.load(), 20);
        QTRY_COMPARE(unit->receivedLines().size(), 20);
        // Each line arrives in the order the worker pushed it. For example, the fourth received
        // line is "set dev ch 1".
        for (int i = 1; i <= 20; ++i) // in the order they were handed over
            QCOMPARE(unit->receivedLines().at(i - 1), QStringLiteral("set dev ch %1").arg(1 + i % 4));
    }

    void directDeviceKeepsTrying()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-111"));
        unit->setRefuseTelnet(true);
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        dev->SetSearchType(CHOIDev::E_SEARCH_DIRECT);
        QSignalSpy log(dev, &CHOIDev::OnProgressLog);
        QSignalSpy state(dev, &CHOIDev::OnNotifyDevState);
        dev->RestartDirectConnect();
        // A second call while the watch runs does not start a second one. More than four attempts
        // show that a directly detected device goes past the three a found device gets.
        dev->RestartDirectConnect();                                    // only the first call counts
        QTRY_VERIFY_WITH_TIMEOUT(dev->GetConnectAttempts() > 4, 10000); // beyond the three of a found device
        unit->setRefuseTelnet(false);
        QTRY_VERIFY_WITH_TIMEOUT(dev->IsOnline(), 10000);
        // However many attempts failed, the state is announced once, when the unit is reached.
        QCOMPARE(state.count(), 1);
        QVERIFY(dev->IsConnectTimerActive()); // it keeps watching ...
        const int logs = log.count();
        // Over 400 ms with the unit present, the watch logs nothing and opens no further
        // connection.
        QTest::qWait(4 * Timing::instance().connectRetryMs);
        QCOMPARE(log.count(), logs); // ... quietly while the unit is there
        QCOMPARE(unit->connectionCount(), 1);
    }

    void disconnectIsSilent()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-112"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy state(dev, &CHOIDev::OnNotifyDevState);
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        // Disconnect closes the link before it returns, and it emits neither a state change nor a
        // completion.
        dev->Disconnect();
        QVERIFY(!dev->GetComm()->IsConnected());
        QTRY_COMPARE(unit->sessionCount(), 0);
        QCOMPARE(state.count(), 0);
        QCOMPARE(done.count(), 0);
    }

    void blockedDeviceThreadDoesNotHoldTheWorker()
    {
        // With a 200 ms write wait, a worker whose line is not taken in time gives up quickly.
        Timing::instance().writeWaitMs = 200;
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-113"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        std::atomic<int> result{-1};
        // This thread blocks in worker->wait() without running its event loop. The worker's push
        // therefore cannot be taken and must return false.
        QScopedPointer<QThread> worker(QThread::create(
            [dev, &result] { result = dev->PushCommand("get dev ch", true, false) ? 1 : 0; }));
        worker->start();
        // The device's thread waits for the worker without running its event loop, as a
        // panel closing while its worker still runs would.
        QVERIFY(worker->wait(10000));
        QCOMPARE(result.load(), 0);
        // Events posted meanwhile run during these 50 ms. The line must not be queued afterwards,
        // and it must not reach the unit.
        QTest::qWait(50);
        QCOMPARE(dev->GetQueueLength(), 0); // given up on, never carried out later
        QVERIFY(!unit->receivedLines().contains(QStringLiteral("get dev ch")));
    }

    void goingOfflineDropsTheConnection()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-110"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        dev->SetOnline(false);
        QVERIFY(!dev->IsOnline());
        QTRY_COMPARE(unit->sessionCount(), 0);
        QCOMPARE(done.count(), 0); // dropped on purpose: nothing to retry
        QVERIFY(!dev->IsConnectTimerActive());
    }

    void goingOfflineFailsWhatWaits()
    {
        // The unit stops answering the search while one line is in flight and two wait:
        // each fails now, the owner hears of it once, and none goes out when the unit is back.
        Timing::instance().responseTimeoutMs = 10000;
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-114"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        // Answers are held for 60 s and the response time-out is 10 s. The line in flight
        // therefore neither succeeds nor times out before the device goes offline.
        unit->setAnswerDelay(60000);
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        // PushCommandLine returns the line's ticket, which is used below to match each result to
        // its line.
        const quint64 inFlight = dev->PushCommandLine("get dev ch", true, false);
        const quint64 second = dev->PushCommandLine("set dev syspwr off", true, false);
        const quint64 third = dev->PushCommandLine("set dev ch 3", true, false);
        QTRY_VERIFY(unit->receivedLines().contains(QStringLiteral("get dev ch")));
        // The first line is the one being written, and the other two still wait in the queue.
        QCOMPARE(dev->GetComm()->GetTicketInFlight(), inFlight);

        // Going offline ends all three lines before it returns: in-flight first, then the queued
        // two in push order, each E_CR_FAILED. Only one completion is emitted for them.
        dev->SetOnline(false);
        QCOMPARE(results.count(), 3);
        QList<quint64> ended;
        for (const QList<QVariant> &args : qAsConst(results)) {
            ended << args.at(1).toULongLong();
            QCOMPARE(args.at(3).value<E_CommResult>(), E_CR_FAILED);
        }
        QCOMPARE(ended, (QList<quint64>{inFlight, second, third}));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(2).value<E_CommResult>(), E_CR_FAILED);
        QCOMPARE(dev->GetQueueLength(), 0);

        unit->setAnswerDelay(0);
        // Going online again opens a second connection with a single login. The unit's record then
        // holds only the old "get dev ch" and the new read. Power still on shows that "set dev
        // syspwr off" was never carried out.
        dev->SetOnline(true);
        QTRY_VERIFY(unit->connectionCount() == 2 && unit->loggedInCount() == 1);
        QVERIFY(dev->PushCommand("get dev syspwr", true, true));
        QTRY_VERIFY(unit->receivedLines().contains(QStringLiteral("get dev syspwr")));
        QCOMPARE(unit->receivedLines(), QStringList({"get dev ch", "get dev syspwr"}));
        QVERIFY(unit->systemPower());
        QCOMPARE(results.count(), 4); // the new line, answered
    }

    void finalFailureIsNeverCarriedOutLater()
    {
        // Three connections time out without a login; the lines queued meanwhile end with
        // the failure, and the unit's return does not bring them back.
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-115"));
        // Each connection stays silent, so no login happens. Both queued lines end with
        // E_CR_TIMEOUT once the third connection has timed out.
        unit->setSilentOnConnect(true);
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        QVERIFY(dev->PushCommand("get dev ch", true, true));
        QVERIFY(dev->PushCommand("set dev syspwr off", true, true));
        QTRY_VERIFY_WITH_TIMEOUT(hasResult(done, E_CR_TIMEOUT), 15000);
        QCOMPARE(results.count(), 2);
        for (const QList<QVariant> &args : qAsConst(results))
            QCOMPARE(args.at(3).value<E_CommResult>(), E_CR_TIMEOUT);

        // Once the unit answers, a new push goes through. It is the only line the unit ever
        // received.
        unit->setSilentOnConnect(false);
        QVERIFY(dev->PushCommand("get dev syspwr", true, true));
        QTRY_VERIFY(unit->receivedLines().contains(QStringLiteral("get dev syspwr")));
        QCOMPARE(unit->receivedLines(), QStringList({"get dev syspwr"}));
        QVERIFY(unit->systemPower());
    }

    void reconnectOpensOneConnection()
    {
        // A line times out; its sender sends again at once, which reconnects. The retry that
        // follows the time-out finds that connection under way and leaves it alone.
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-116"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        unit->setAnswerDelay(60000);
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        // The handler runs with the device as its context. It acts only on a time-out, so the
        // retry's own success does not trigger another push. It trims the line because results
        // carry it with "\r\n" at the end, as checked in completionsWakeOnlyTheirOwners.
        connect(dev, &CHOIDev::OnCommandResult, dev,
                [dev, unit](CHOIDev *, quint64, QByteArray line, E_CommResult eResult) {
                    if (eResult != E_CR_TIMEOUT)
                        return;
                    unit->setAnswerDelay(0);
                    dev->PushCommand(line.trimmed().constData(), true, true);
                });
        dev->PushCommand("get dev ch", true, false);
        // Two results arrive in order: the original line's time-out, then the resent line's
        // success.
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, 10000);
        QCOMPARE(results.at(0).at(3).value<E_CommResult>(), E_CR_TIMEOUT);
        QCOMPARE(results.at(1).at(3).value<E_CommResult>(), E_CR_SUCCEED);
        // After three retry periods there are still only two connections and two logins, and one
        // session is logged in. The retry after the time-out opened nothing of its own.
        QTest::qWait(3 * Timing::instance().connectRetryMs);
        QCOMPARE(unit->connectionCount(), 2);
        QCOMPARE(unit->loginInputs().count(CBaseComm::LoginUser()), 2);
        QCOMPARE(unit->loggedInCount(), 1);
        QVERIFY(dev->IsOnline());
    }

    void handOverSurvivesARemovedDevice()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-117"));
        CCommandHandOver handOver;
        // The device has no parent, so deleting it by hand below is the only cleanup. The QPointer
        // handed to the worker becomes null once it is deleted.
        auto *dev = newDevice(nullptr, unit);
        QVERIFY(bringOnline(dev, unit));
        const QPointer<CHOIDev> guarded(dev);
        std::atomic<int> result{-1};
        QScopedPointer<QThread> worker(QThread::create([&handOver, guarded, &result] {
            result = handOver.PushCommand(guarded, "get dev ch", true, false);
        }));
        worker->start();
        // This thread sleeps without running events, so the hand-over is still pending when the
        // device is deleted. The worker must then report E_HO_DEVICE_GONE.
        QThread::msleep(50); // the line is on its way to this thread, which does not take it yet
        delete dev;
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 5000);
        QCOMPARE(result.load(), int(CCommandHandOver::E_HO_DEVICE_GONE));
    }

    void handOverIsCancelledWithoutWaiting()
    {
        // The GUI thread is busy (a panel closing waits for its worker): cancelling frees the
        // worker at once, and the line it was handing over is never queued.
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-118"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        CCommandHandOver handOver;
        std::atomic<int> first{-1};
        std::atomic<int> second{-1};
        QScopedPointer<QThread> worker(QThread::create([&handOver, dev, &first, &second] {
            first = handOver.PushCommand(dev, "set dev syspwr off", true, false);
            second = handOver.PushCommand(dev, "set dev ch 2", true, false);
        }));
        worker->start();
        // Cancel is called while this thread is not serving the hand-over. The first call is
        // freed, and the second call, made after cancelling, is refused too. Both report
        // E_HO_CANCELLED.
        QThread::msleep(50);
        handOver.Cancel();
        QVERIFY(worker->wait(5000)); // not the write wait of 30 s
        QCOMPARE(first.load(), int(CCommandHandOver::E_HO_CANCELLED));
        QCOMPARE(second.load(), int(CCommandHandOver::E_HO_CANCELLED));
        // The posted hand-over gets to run here, and it queues nothing. The unit receives no line
        // and its power stays on.
        QTest::qWait(50); // the posted hand-over runs now and does nothing
        QCOMPARE(dev->GetQueueLength(), 0);
        QVERIFY(unit->receivedLines().isEmpty());
        QVERIFY(unit->systemPower());
    }

    void handOverBeingTakenIsReportedTruly_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("waitMs");
        // A waitMs of -1 goes with the row that cancels. The other row uses a 1000 ms wait and no
        // cancel.
        QTest::newRow("cancelled while the lines are taken") << true << -1;
        QTest::newRow("the wait runs out while the lines are taken") << false << 1000;
    }

    void handOverBeingTakenIsReportedTruly()
    {
        // The device's thread has begun to queue the lines when the hand-over is cancelled or
        // the worker's wait runs out: the lines go to the unit, so the worker reports them
        // queued, with their tickets, and not before they are.
        QFETCH(bool, cancel);
        QFETCH(int, waitMs);
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-121"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        CCommandHandOver handOver;
        std::atomic<int> result{-1};
        QList<quint64> tickets;
        QScopedPointer<QThread> worker(QThread::create([&handOver, dev, &result, &tickets, waitMs] {
            result =
                handOver.PushCommands(dev, {"set dev ch 2", "set dev ch 3"}, true, false, &tickets, waitMs);
        }));
        // The first line is written while the device's thread takes the batch: the moment to
        // cancel or to let the wait run out, giving the worker every chance to report early.
        bool bReportedEarly = false;
        // bSeen makes the handler act only on the first OnSendData. The direct connection runs it
        // on the thread that emits the signal, while the batch is being taken.
        bool bSeen = false;
        QObject context;
        connect(
            dev, &CHOIDev::OnSendData, &context,
            [&] {
                if (bSeen)
                    return;
                bSeen = true;
                if (cancel)
                    handOver.Cancel();
                // Waits up to 500 ms after cancelling, or 2 × 1000 = 2000 ms when the wait is
                // meant to run out. If the worker finished inside that window, it reported before
                // the lines were queued, and the test fails.
                bReportedEarly = worker->wait(cancel ? 500 : 2 * waitMs);
            },
            Qt::DirectConnection);
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
        QVERIFY(bSeen);
        QVERIFY(!bReportedEarly);
        // Both rows must report E_HO_QUEUED with two non-zero tickets. The tickets match the two
        // results in order, and both lines reach the unit.
        QCOMPARE(result.load(), int(CCommandHandOver::E_HO_QUEUED));
        QCOMPARE(tickets.size(), 2);
        QTRY_COMPARE(results.count(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(tickets.at(i) != 0);
            QCOMPARE(results.at(i).at(1).toULongLong(), tickets.at(i));
            QCOMPARE(results.at(i).at(3).value<E_CommResult>(), E_CR_SUCCEED);
        }
        QCOMPARE(unit->receivedLines(), QStringList({"set dev ch 2", "set dev ch 3"}));
        // The cancelled state is still visible after the hand-over, and only in the row that
        // cancelled.
        QCOMPARE(handOver.IsCancelled(), cancel);
    }

    void handOverKeepsTheOrderAndNamesTheLines()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-119"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        CCommandHandOver handOver;
        QList<quint64> tickets;
        QScopedPointer<QThread> worker(QThread::create([&handOver, dev, &tickets] {
            // Each line is handed over on its own. A ticket is kept only when the call reports
            // E_HO_QUEUED, so four tickets mean four queued lines.
            for (int i = 1; i <= 4; ++i) {
                quint64 ticket = 0;
                if (handOver.PushCommand(dev, "set dev ch " + QByteArray::number(i), true, false, &ticket) ==
                    CCommandHandOver::E_HO_QUEUED)
                    tickets << ticket;
            }
        }));
        worker->start();
        QTRY_VERIFY(worker->isFinished());
        QCOMPARE(tickets.size(), 4);
        QTRY_COMPARE(results.count(), 4);
        for (int i = 0; i < 4; ++i) {
            // The results come back in the order of the tickets, and the unit received the lines
            // in the same order.
            QCOMPARE(results.at(i).at(1).toULongLong(), tickets.at(i));
            QCOMPARE(results.at(i).at(3).value<E_CommResult>(), E_CR_SUCCEED);
            QCOMPARE(unit->receivedLines().at(i), QStringLiteral("set dev ch %1").arg(i + 1));
        }
    }

    void completionsWakeOnlyTheirOwners()
    {
        // Notifications and the device's own run-time polling end nobody's work: a page
        // waiting for its command hears of that command, by its ticket, and of nothing else.
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-120"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        QSignalSpy events(dev, &CHOIDev::OnNotifyUIEvent);
        QSignalSpy runtime(dev, &CHOIDev::OnRecvRuntime);
        // The two unit-side changes bring two UI events, and the run-time poll brings one result.
        // None of them emits a completion.
        unit->setChannel(2);
        unit->setUartAlias(QStringLiteral("proj"));
        dev->RequestRuntime();
        QVERIFY(runtime.wait(5000));
        QTRY_COMPARE(events.count(), 2);
        QCOMPARE(done.count(), 0);
        QCOMPARE(results.count(), 1); // the poll's own line, which nobody waits for
        // A command pushed now brings exactly one completion. Its result carries the same ticket
        // and the line as sent, with "\r\n".
        const quint64 ticket = dev->PushCommandLine("set dev ch 3", true, false);
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(2).value<E_CommResult>(), E_CR_SUCCEED);
        QCOMPARE(results.count(), 2);
        QCOMPARE(results.at(1).at(1).toULongLong(), ticket);
        QCOMPARE(results.at(1).at(2).toByteArray(), QByteArray("set dev ch 3\r\n"));
    }

    void updateEndsAfterPolling_data()
    {
        // The poll is either answered before the update starts, or still in flight when it starts.
        QTest::addColumn<bool>("pollInFlight");
        QTest::newRow("poll answered before") << false;
        QTest::newRow("poll in flight") << true;
    }

    void updateEndsAfterPolling()
    {
        // The registry's update waits for OnCmdCompleted: polling around it must not
        // swallow it.
        QFETCH(bool, pollInFlight);
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-121"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy runtime(dev, &CHOIDev::OnRecvRuntime);
        dev->RequestRuntime();
        if (!pollInFlight)
            QVERIFY(runtime.wait(5000));
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        // In both cases the update ends with exactly one successful completion.
        QVERIFY(dev->UpdateFromDev());
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(2).value<E_CommResult>(), E_CR_SUCCEED);
    }

    void disconnectFailsWhatWaits()
    {
        // Dropped on purpose (the device is removed, or rejected): no loss is reported, but
        // each line that waited ends, failed.
        Timing::instance().responseTimeoutMs = 10000;
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-122"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        // The held answer keeps "get dev ch" in flight when Disconnect is called.
        unit->setAnswerDelay(60000);
        QSignalSpy state(dev, &CHOIDev::OnNotifyDevState);
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        const quint64 inFlight = dev->PushCommandLine("get dev ch", true, false);
        const quint64 queued = dev->PushCommandLine("set dev syspwr off", true, false);
        QTRY_VERIFY(unit->receivedLines().contains(QStringLiteral("get dev ch")));
        // Both lines end E_CR_FAILED, in push order, with no state signal and no completion, and
        // the queue is left empty.
        dev->Disconnect();
        QTRY_COMPARE(unit->sessionCount(), 0);
        QCOMPARE(results.count(), 2);
        QCOMPARE(results.at(0).at(1).toULongLong(), inFlight);
        QCOMPARE(results.at(1).at(1).toULongLong(), queued);
        for (const QList<QVariant> &args : qAsConst(results))
            QCOMPARE(args.at(3).value<E_CommResult>(), E_CR_FAILED);
        QCOMPARE(state.count(), 0);
        QCOMPARE(done.count(), 0);
        QCOMPARE(dev->GetQueueLength(), 0);
    }

    // Simulated units with the habits of real telnet services: the login, the queue and the
    // answers come out the same, on one connection.
    void realUnitHabits_data()
    {
        QTest::addColumn<int>("negotiation");
        QTest::addColumn<bool>("ubuntu");
        QTest::addColumn<bool>("echo");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("second");
        // In each of these six rows, negotiation n comes byte by byte and is followed by
        // negotiation 2, with echo and prompts on. For example, row 3 sends the third dialogue one
        // byte at a time, then the second.
        for (int n = 1; n <= 6; ++n)
            QTest::addRow("negotiation %d byte by byte, then 2; echo, prompts", n)
                << n << false << true << true << 1 << 2;
        // The ubuntu login arrives in 3-byte pieces with no second negotiation. The next row sends
        // negotiation 1 followed by 6, with neither echo nor prompts.
        QTest::newRow("ubuntu login, echo, prompts, in pieces of 3") << 4 << true << true << true << 3 << 0;
        QTest::newRow("negotiation 1 then 6, no echo, no prompts") << 1 << false << false << false << 0 << 6;
        QTest::newRow("echo without prompts") << 2 << false << true << false << 0 << 0;
    }

    void realUnitHabits()
    {
        QFETCH(int, negotiation);
        QFETCH(bool, ubuntu);
        QFETCH(bool, echo);
        QFETCH(bool, prompt);
        QFETCH(int, pieces);
        QFETCH(int, second);
        UnitSimFleet fleet;
        UnitSetup spec;
        spec.hostName = QStringLiteral("TXE-130");
        spec.negotiation = negotiation;
        spec.login = ubuntu ? UnitSetup::LoginVariant::Ubuntu : UnitSetup::LoginVariant::Standard;
        spec.habits.echo = echo;
        spec.habits.promptAfterAnswer = prompt;
        spec.habits.negotiationPieceBytes = pieces;
        spec.habits.secondNegotiation = second;
        // Strict framing and quiet redirects are on in every row.
        spec.habits.strictFraming = true;
        spec.habits.quietRedirects = true;
        UnitSim *unit = fleet.addUnit(spec);
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        // Queued before the connection: nothing of it may be typed during the login.
        QVERIFY(dev->PushCommandLine("get dev ch", true, true) != 0);
        QVERIFY(dev->PushCommandLine("set dev ch 3", true, true) != 0);
        QVERIFY(dev->PushCommandLine("get dev syspwr", true, true) != 0);
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 3, 10000);
        for (const QList<QVariant> &args : qAsConst(results))
            QCOMPARE(args.at(3).value<E_CommResult>(), E_CR_SUCCEED);
        QCOMPARE(unit->receivedLines(), QStringList({"get dev ch", "set dev ch 3", "get dev syspwr"}));
        // The standard login types "root" and an empty password. The ubuntu login adds "sudo su"
        // and another empty line. No queued command may appear among these inputs.
        QCOMPARE(unit->loginInputs(),
                 ubuntu ? QStringList({"root", "", "sudo su", ""}) : QStringList({"root", ""}));
        QCOMPARE(unit->errors(), QStringList());
        QVERIFY(unit->malformedLines().isEmpty());
        QCOMPARE(unit->channel(), 3);
        QCOMPARE(unit->connectionCount(), 1);
        // Only with prompts does a command that prints nothing end with success. It must end on
        // the same single connection.
        if (prompt) {
            // A command that prints nothing ends with the unit's next prompt.
            QVERIFY(dev->ResetEdid());
            QTRY_COMPARE(results.count(), 4);
            QCOMPARE(results.at(3).at(3).value<E_CommResult>(), E_CR_SUCCEED);
            QCOMPARE(unit->edidResetCount(), 1);
            QCOMPARE(unit->connectionCount(), 1);
        }
    }

    void loginIncorrectIsToldOnce()
    {
        // The unit takes another user: it answers "Login incorrect" and asks again; the device
        // hears of it once and tries no second login.
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-131"));
        // The unit answers "Login incorrect" to a user other than "admin", and echoes what it is
        // sent.
        unit->setLoginIncorrect(true);
        unit->setEcho(true);
        unit->setLoginUser(QStringLiteral("admin"));
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        QVERIFY(dev->PushCommand("set dev syspwr off", true, true));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QCOMPARE(done.at(0).at(2).value<E_CommResult>(), E_CR_FAILED);
        // After 400 ms the device still has one completion and one result, has typed no second
        // login, and has opened no second connection.
        QTest::qWait(4 * Timing::instance().connectRetryMs);
        QCOMPARE(done.count(), 1);
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(3).value<E_CommResult>(), E_CR_FAILED);
        QCOMPARE(unit->loginInputs(), QStringList({"root", ""}));
        QCOMPARE(unit->connectionCount(), 1);
        QVERIFY(unit->receivedLines().isEmpty());
        QVERIFY(unit->systemPower());
        // The connection ends in LoginRefused, and the device reports its command port as
        // unreachable.
        QCOMPARE(dev->GetConnection()->GetState(), CDevConnection::State::LoginRefused);
        QVERIFY(dev->IsCommandPortUnreachable());
    }

    void quietCommandTimesOutAndTheQueueGoesOn()
    {
        // A redirected command prints nothing and the unit shows no prompt: the line ends
        // with its time-out, is not written again, and the line behind it goes out on the
        // one new connection. The work drains there, and the one report of it carries the
        // time-out: never a success for a queue that lost a line on the way.
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-132"));
        // The EDID copy prints nothing and no prompt follows it, so that line can end only by
        // timing out.
        unit->setQuietRedirects(true);
        unit->setStrictFraming(true);
        QObject owner;
        CHOIDev *dev = newDevice(&owner, unit);
        QVERIFY(bringOnline(dev, unit));
        QSignalSpy results(dev, &CHOIDev::OnCommandResult);
        QSignalSpy done(dev, &CHOIDev::OnCmdCompleted);
        const QByteArray edid = "cat /sys/devices/platform/display/default_edid_hdmi > "
                                "/sys/devices/platform/videoip/eeprom_content";
        // The quiet line times out, and "get dev ch" then succeeds on a second connection. Each
        // line reached the unit once.
        const quint64 quiet = dev->PushCommandLine(edid, true, false);
        const quint64 next = dev->PushCommandLine("get dev ch", true, false);
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, 10000);
        QCOMPARE(results.at(0).at(1).toULongLong(), quiet);
        QCOMPARE(results.at(0).at(3).value<E_CommResult>(), E_CR_TIMEOUT);
        QCOMPARE(results.at(1).at(1).toULongLong(), next);
        QCOMPARE(results.at(1).at(3).value<E_CommResult>(), E_CR_SUCCEED);
        QCOMPARE(unit->receivedLines(), QStringList({QString::fromLatin1(edid), "get dev ch"}));
        QCOMPARE(unit->edidResetCount(), 1);
        QCOMPARE(unit->connectionCount(), 2);
        QVERIFY(unit->malformedLines().isEmpty());
        // The single completion carries the time-out, even though the last line succeeded. The 400
        // ms wait shows that no second completion follows.
        QTRY_VERIFY(!done.isEmpty());
        QTest::qWait(4 * Timing::instance().connectRetryMs); // nothing more is reported
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(2).value<E_CommResult>(), E_CR_TIMEOUT);
    }
};

// Builds main with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestHoiDev)
#include "tst_hoidev.moc"
