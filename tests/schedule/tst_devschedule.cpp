// A device running its schedules against a simulated unit: the pieces of a firing
// schedule travel through the device's send queue, and a used-up occurrence reaches the
// device-list file.
#include "devinfofixture.h"

#include "core/common/clock.h"
#include "core/common/gfunction.h"
#include "core/common/timing.h"
#include "core/device/hoidev.h"
#include "unitsimfleet.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace DevInfoFixture;

namespace {

// Falls after the 2026-12-01 start date that daily() sets, so every checkDay below lies inside the
// schedules' active span.
const QDate kFirstDay(2026, 12, 7);

// Builds a daily schedule at hour 8 that starts 2026-12-01 and never ends; fields not set here
// keep their defaults. The command may join several lines with "||".
T_tagSchedule daily(const QString &command, const QString &show)
{
    T_tagSchedule s;
    s.m_nType = E_SP_DAILY;
    s.m_u8ExecHour = 8;
    s.m_u16StartYear = 2026;
    s.m_u16StartMonth = 12;
    s.m_u16StartDay = 1;
    s.m_nEndType = E_SE_NEVER;
    s.m_strCommand = command;
    s.m_strCommandShow = show;
    return s;
}

// Keeps only the progress lines that announce a scheduled execution; the first argument of each
// recorded signal is the log line.
QStringList scheduleLogs(const QSignalSpy &spy)
{
    QStringList logs;
    for (const QList<QVariant> &args : spy) {
        const QString line = args.at(0).toString();
        if (line.contains(QLatin1String("execute by schedule")))
            logs << line;
    }
    return logs;
}

// Counts exact matches only; other lines the unit receives, such as those a connection sends, are
// ignored.
int countOf(const UnitSim *unit, const QString &line)
{
    return unit->receivedLines().count(line);
}

// The window of the day opens (a check inside it) and closes (a check at noon).
void checkDay(CHOIDev *dev, int day)
{
    // day is an offset from kFirstDay, so checkDay(dev, 0) checks 2026-12-07 at 08:00:10 and then
    // at noon.
    Clock::setNow(QDateTime(kFirstDay.addDays(day), QTime(8, 0, 10)));
    dev->slotOnCheckSchedule();
    Clock::setNow(QDateTime(kFirstDay.addDays(day), QTime(12, 0, 0)));
    dev->slotOnCheckSchedule();
}

// Returns end_count of the first schedule item in the device-list file. It returns an empty string
// when the file is missing or holds no item, which toInt() later reports as a failed parse.
QString endCountInFile(const QString &path)
{
    for (const Element &e : elements(readFile(path))) {
        if (e.path == QLatin1String("/vov/devices/schedules/item"))
            return e.value(QStringLiteral("end_count"));
    }
    return QString();
}

} // namespace

class tst_DevSchedule : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        // Tests below shorten scheduleCheckMs and scheduleRecordMs, so each test starts from the
        // defaults again.
        Timing::restoreDefaults();
        // Before every schedule's start: only the checks a test makes itself can fire.
        Clock::setNow(QDateTime(QDate(2000, 1, 1), QTime(8, 0, 0)));
        // Each test starts without a device list; several tests check that the file is absent or
        // read its count.
        QFile::remove(GetDocumentsPath() + QStringLiteral("durezizedavi.vov"));
    }

    void cleanupTestCase()
    {
        // Gives later code the real clock back after the tests have set it by hand.
        Clock::useSystemTime();
        Timing::restoreDefaults();
    }

    void deviceOwnsItsSchedules()
    {
        CHOIDev dev(nullptr, CHOIDev::E_DT_TX, QString(), false, CHOIDev::E_CT_TELNET);
        // The schedule timer runs from construction, before any schedule is added.
        QVERIFY(dev.IsScheduleTimerActive());
        // AddSchedule returns the new schedule's index; the unknown type 6 is refused with -1.
        QCOMPARE(dev.AddSchedule(daily("set dev syspwr on", "SYSTEM POWER ON")), 0);
        QCOMPARE(dev.AddSchedule(daily("set dev syspwr off", "SYSTEM POWER OFF")), 1);
        T_tagSchedule bad = daily("x", "BAD");
        bad.m_nType = 6;
        QCOMPARE(dev.AddSchedule(bad), -1);
        T_tagSchedule later = daily("set dev syspwr off", "SYSTEM POWER OFF");
        later.m_u8ExecHour = 18;
        // The test expects the new hour to land on the second schedule, the one with the same
        // command.
        QCOMPARE(dev.UpdateSchedule(later), 0);
        QCOMPARE(int(dev.GetSchedules().at(1)->m_u8ExecHour), 18);
        QVERIFY(dev.RemoveSchedule(dev.GetSchedules().at(0)));
        QCOMPARE(dev.GetSchedules().size(), 1);
        // Removal goes by pointer, and later is a local copy that is not held by the device, so
        // nothing is removed.
        QVERIFY(!dev.RemoveSchedule(&later));
        dev.ClearSchedules();
        QVERIFY(dev.GetSchedules().isEmpty());
    }

    void displayPowerGivesThreeLinesAtTheUnit()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-101"));
        CHOIDev dev(nullptr, CHOIDev::E_DT_TX, QString(), false, CHOIDev::E_CT_TELNET);
        dev.SetHostName(QStringLiteral("TXE-101"));
        dev.SetIpAddr(unit->ip());
        QSignalSpy logs(&dev, &CHOIDev::OnProgressLog);
        QSignalSpy changed(&dev, &CHOIDev::OnSchedulesChanged);
        // Three lines joined by "||"; each is queued and logged on its own.
        QCOMPARE(dev.AddSchedule(
                     daily("set outvdo 1 cecimme on||set dev uartpwren on||set dev irexe on", "DISPLAY ON")),
                 0);

        Clock::setNow(QDateTime(kFirstDay, QTime(8, 0, 5)));
        dev.slotOnCheckSchedule();
        // The check opened a connection, and the three lines wait in the queue until it is up.
        QCOMPARE(dev.GetQueueLength(), 3); // waiting for the connection the check started
        const QString log = QStringLiteral("Command('DISPLAY ON') execute by schedule...");
        QCOMPARE(scheduleLogs(logs), (QStringList{log, log, log}));

        const QStringList expected{"set outvdo 1 cecimme on", "set dev uartpwren on", "set dev irexe on"};
        // Waits for the last line, then filters the unit's lines down to these three to prove they
        // arrived in command order.
        QTRY_VERIFY(unit->receivedLines().contains(expected.last()));
        QStringList received;
        for (const QString &line : unit->receivedLines()) {
            if (expected.contains(line))
                received << line;
        }
        QCOMPARE(received, expected);

        // A second check in the same window sends nothing more.
        Clock::setNow(QDateTime(kFirstDay, QTime(8, 0, 30)));
        dev.slotOnCheckSchedule();
        QCOMPARE(scheduleLogs(logs).size(), 3);
        QCOMPARE(dev.GetQueueLength(), 0);
        // OnSchedulesChanged stays silent: with E_SE_NEVER there is no count to use up.
        QCOMPARE(changed.count(), 0); // no count to keep
    }

    void scheduleTimerChecksOnItsOwn()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-102"));
        // Checks every 20 ms on the device's own timer; the test never calls the slot here.
        Timing::instance().scheduleCheckMs = 20;
        CHOIDev dev(nullptr, CHOIDev::E_DT_TX, QString(), false, CHOIDev::E_CT_TELNET);
        dev.SetIpAddr(unit->ip());
        dev.AddSchedule(daily("set dev syspwr off", "SYSTEM POWER OFF"));
        Clock::setNow(QDateTime(kFirstDay, QTime(8, 0, 0)));
        // Many timer checks land in the 08:00 window, but the line goes out exactly once.
        QTRY_COMPARE(countOf(unit, QStringLiteral("set dev syspwr off")), 1);
    }

    void countedScheduleFiresNTimesAndTheCountIsSaved()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-103"));
        const QString listPath = GetDocumentsPath() + QStringLiteral("durezizedavi.vov");
        const QString line = QStringLiteral("set dev syspwr on");
        // A short record delay lets the held line and the saved count come through within the QTRY
        // timeouts.
        Timing::instance().scheduleRecordMs = 20;
        {
            auto mgr = makeRegistry(m_dir);
            QVERIFY(mgr);
            CHOIDev *dev = mgr->CreateDevice(*mgr->FindProduct(QStringLiteral("TXE-103")));
            dev->SetHostName(QStringLiteral("TXE-103"));
            dev->SetIpAddr(unit->ip());
            mgr->AddDevice(dev);
            T_tagSchedule counted = daily(line, QStringLiteral("SYSTEM POWER ON"));
            counted.m_nEndType = E_SE_AFTER_COUNT;
            counted.m_nEndCount = 3;
            QCOMPARE(dev->AddSchedule(counted), 0);
            QSignalSpy changed(dev, &CHOIDev::OnSchedulesChanged);
            // The count each line found in the file as it left for the unit.
            QStringList countAtSend;
            // Reads end_count from the file at the moment each matching line is handed on for
            // sending. "2", "1", "0" at 371 shows every line left only after its own occurrence
            // was written.
            connect(dev, &CHOIDev::OnSendData, this, [&](const QByteArray &data) {
                if (data.startsWith(line.toLatin1()))
                    countAtSend << endCountInFile(listPath);
            });

            // The first occurrence: its line waits until the used-up count is on disk.
            checkDay(dev, 0);
            // One change per used occurrence. The line is held rather than queued while the save
            // is pending, and the file is not written yet; then 3 - 1 = 2 reaches the file.
            QCOMPARE(changed.count(), 1);
            QVERIFY(mgr->IsDevInfoSavePending());
            QCOMPARE(dev->GetHeldScheduleLineCount(), 1);
            QCOMPARE(dev->GetQueueLength(), 0);
            QVERIFY(!QFile::exists(listPath));
            QTRY_COMPARE(endCountInFile(listPath), QStringLiteral("2"));

            // Each day's line is answered before the next day comes (the channel sends an
            // identical line queued right behind the one in flight only once).
            QTRY_COMPARE(countOf(unit, line), 1);
            for (int day = 1; day < 6; ++day) {
                checkDay(dev, day);
                QTRY_COMPARE(dev->GetQueueLength(), 0);
                // The count grows to at most 3: day 1 gives 2, day 2 gives 3, and days 3 to 5 stay
                // at 3 because the count is used up.
                QTRY_COMPARE(countOf(unit, line), qMin(day + 1, 3));
            }
            // Three changes for three occurrences; the days after the count ran out change
            // nothing.
            QCOMPARE(changed.count(), 3);
            QCOMPARE(dev->GetSchedules().at(0)->m_nEndCount, 0);
            QTRY_COMPARE(endCountInFile(listPath), QStringLiteral("0"));
            QCOMPARE(countAtSend, (QStringList{"2", "1", "0"}));
        }

        // After a restart the used-up schedule stays silent.
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->LoadDevInfoFile());
        QCOMPARE(mgr->GetDevices().size(), 1);
        CHOIDev *dev = mgr->GetDevices().at(0);
        QCOMPARE(dev->GetSchedules().at(0)->m_nEndCount, 0);
        QSignalSpy logs(dev, &CHOIDev::OnProgressLog);
        checkDay(dev, 7);
        QVERIFY(scheduleLogs(logs).isEmpty());
        QCOMPARE(countOf(unit, line), 3);
    }

    void countIsKeptAcrossAnExitInsideTheSaveDelay()
    {
        const QString listPath = GetDocumentsPath() + QStringLiteral("durezizedavi.vov");
        {
            auto mgr = makeRegistry(m_dir);
            QVERIFY(mgr);
            CHOIDev *dev = mgr->CreateDevice(*mgr->FindProduct(QStringLiteral("TXE-104")));
            dev->SetHostName(QStringLiteral("TXE-104"));
            mgr->AddDevice(dev);
            // An empty command sends nothing, yet the occurrence still uses up one of the count.
            T_tagSchedule counted = daily(QString(), QStringLiteral("SYSTEM POWER ON")); // nothing to send
            counted.m_nEndType = E_SE_AFTER_COUNT;
            counted.m_nEndCount = 2;
            dev->AddSchedule(counted);
            checkDay(dev, 0);
            QVERIFY(mgr->IsDevInfoSavePending());
        } // the registry goes before the delay is over
        // 2 - 1 = 1 reaches the file even though the save was still pending when the registry was
        // destroyed.
        QCOMPARE(endCountInFile(listPath), QStringLiteral("1"));
    }

    void restartInsideTheWindowDoesNotFireAgain_data()
    {
        QTest::addColumn<int>("endType");
        QTest::addColumn<QTime>("exec");
        QTest::addColumn<QDateTime>("firedAt");
        QTest::addColumn<QDateTime>("restartAt");
        const QDate day = kFirstDay;
        // Fired 5 s into the 08:00:00 window, restarted 25 s later, still inside it.
        QTest::newRow("no end, restart 25 s into the window")
            << int(E_SE_NEVER) << QTime(8, 0, 0) << QDateTime(day, QTime(8, 0, 5))
            << QDateTime(day, QTime(8, 0, 30));
        QTest::newRow("counted, restart 25 s into the window")
            << int(E_SE_AFTER_COUNT) << QTime(8, 0, 0) << QDateTime(day, QTime(8, 0, 5))
            << QDateTime(day, QTime(8, 0, 30));
        // The window of 23:59:30 runs on past midnight.
        QTest::newRow("no end, restart after midnight inside the window")
            << int(E_SE_NEVER) << QTime(23, 59, 30) << QDateTime(day, QTime(23, 59, 40))
            << QDateTime(day.addDays(1), QTime(0, 0, 20));
    }

    void restartInsideTheWindowDoesNotFireAgain()
    {
        QFETCH(int, endType);
        QFETCH(QTime, exec);
        QFETCH(QDateTime, firedAt);
        QFETCH(QDateTime, restartAt);
        // Keeps the held line's wait short, so the first line reaches the unit quickly.
        Timing::instance().scheduleRecordMs = 10;
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-106"));
        const QString line = QStringLiteral("set dev syspwr off");
        const QString listPath = GetDocumentsPath() + QStringLiteral("durezizedavi.vov");
        {
            auto mgr = makeRegistry(m_dir);
            QVERIFY(mgr);
            CHOIDev *dev = mgr->CreateDevice(*mgr->FindProduct(QStringLiteral("TXE-106")));
            dev->SetHostName(QStringLiteral("TXE-106"));
            dev->SetMac(QStringLiteral("02:00:00:00:01:06"));
            dev->SetIpAddr(unit->ip());
            mgr->AddDevice(dev);
            T_tagSchedule s = daily(line, QStringLiteral("SYSTEM POWER OFF"));
            s.m_u8ExecHour = quint8(exec.hour());
            s.m_u8ExecMinute = quint8(exec.minute());
            s.m_u8ExecSecond = quint8(exec.second());
            s.m_nEndType = endType;
            // The count is set on both end types; only E_SE_AFTER_COUNT uses it up (see 472).
            s.m_nEndCount = 5;
            QCOMPARE(dev->AddSchedule(s), 0);
            // The file exists before the firing, so the reload below finds the device and its
            // schedule.
            QVERIFY(mgr->SaveDevInfoFile()); // as the editor leaves it
            Clock::setNow(firedAt);
            dev->slotOnCheckSchedule();
            QTRY_COMPARE(countOf(unit, line), 1);
        } // the manager goes (closed, or killed once the line has left)

        // Started again inside the same window, up to its last second: that window has fired.
        const QDateTime lastSecond = QDateTime(firedAt.date(), exec).addSecs(59);
        for (const QDateTime &at : {restartAt, lastSecond}) {
            auto mgr = makeRegistry(m_dir);
            QVERIFY(mgr);
            QVERIFY(mgr->LoadDevInfoFile());
            QCOMPARE(mgr->GetDevices().size(), 1);
            CHOIDev *dev = mgr->GetDevices().first();
            // IsDue still holds at this moment, so the silence that follows comes from the window
            // being known as fired, not from the time.
            QVERIFY(CScheduleList::IsDue(*dev->GetSchedules().first(), at));
            QSignalSpy logs(dev, &CHOIDev::OnProgressLog);
            Clock::setNow(at);
            dev->slotOnCheckSchedule();
            QCOMPARE(dev->GetHeldScheduleLineCount(), 0);
            QCOMPARE(dev->GetQueueLength(), 0);
            QVERIFY(scheduleLogs(logs).isEmpty());
            // The count is unchanged since the firing before the restart: 4 for the counted row, 5
            // for the row without an end.
            QCOMPARE(dev->GetSchedules().first()->m_nEndCount, 5 - (endType == E_SE_AFTER_COUNT ? 1 : 0));
        }

        // The next day's window is a new one.
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        QVERIFY(mgr->LoadDevInfoFile());
        CHOIDev *dev = mgr->GetDevices().first();
        // Five seconds into the next day's window: it fires, and the counted row goes from 4 to 3
        // in the file.
        Clock::setNow(QDateTime(firedAt.date().addDays(1), exec).addSecs(5));
        dev->slotOnCheckSchedule();
        QTRY_COMPARE(countOf(unit, line), 2);
        if (endType == E_SE_AFTER_COUNT)
            QCOMPARE(endCountInFile(listPath), QStringLiteral("3"));
    }

    void killedDuringACountedScheduleNeverRunsItMoreThanItsCount()
    {
        // The manager's schedule side in a child process, killed at random moments while a
        // fast clock makes a counted daily schedule fire; each start goes on from the files
        // the killed one left. Every line the unit received was counted in the file first.
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-107"));
        const QString line = QStringLiteral("set dev syspwr on");
        const QString listPath = GetDocumentsPath() + QStringLiteral("durezizedavi.vov");
        constexpr int kCount = 30;
        {
            auto mgr = makeRegistry(m_dir);
            QVERIFY(mgr);
            CHOIDev *dev = mgr->CreateDevice(*mgr->FindProduct(QStringLiteral("TXE-107")));
            dev->SetHostName(QStringLiteral("TXE-107"));
            dev->SetMac(QStringLiteral("02:00:00:00:01:07"));
            dev->SetIpAddr(unit->ip());
            mgr->AddDevice(dev);
            T_tagSchedule counted = daily(line, QStringLiteral("SYSTEM POWER ON"));
            counted.m_nEndType = E_SE_AFTER_COUNT;
            counted.m_nEndCount = kCount;
            QCOMPARE(dev->AddSchedule(counted), 0);
            QVERIFY(mgr->SaveDevInfoFile());
        }

        // Every line received must already have been taken off the count in the file: received +
        // remaining ≤ 30. For example, 7 received with 23 left passes, while 8 with 23 left fails.
        // An unreadable count fails too.
        const auto checkCount = [&]() -> bool {
            bool ok = false;
            const int remaining = endCountInFile(listPath).toInt(&ok);
            const int received = countOf(unit, line);
            if (!ok || received + remaining > kCount) {
                qWarning() << "received" << received << "with" << endCountInFile(listPath) << "left";
                return false;
            }
            return true;
        };
        // A fixed seed makes the kill times the same on every run.
        QRandomGenerator random(4711);
        int round = 0;
        // Stops once the file's count reaches "0", or after 40 starts.
        for (; round < 40 && endCountInFile(listPath) != QLatin1String("0"); ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Each child's first day is 100 days after the previous child's, and it reuses the
            // config and database in m_dir.
            child.start(QStringLiteral(SCHEDULE_CHILD_EXE),
                        {m_dir.filePath(QStringLiteral("config.xml")),
                         kFirstDay.addDays(100 * round).toString(Qt::ISODate),
                         m_dir.filePath(QStringLiteral("child.db"))});
            QVERIFY(child.waitForStarted(10000));
            // Waits up to 20 s for the child's first line, or for it to exit early, which then
            // fails the READY check.
            QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 20000);
            QCOMPARE(child.readLine(), QByteArray("READY\n"));
            // Kills 20 to 199 ms after READY; the upper bound is exclusive.
            QTest::qWait(random.bounded(20, 200)); // the unit keeps answering meanwhile
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            QVERIFY(checkCount());
        }
        qInfo() << round << "start(s) used the count down to" << endCountInFile(listPath)
                << "; the unit received" << countOf(unit, line) << "line(s)";
        // Lines still on their way when the last child was killed have arrived by now.
        QTest::qWait(200);
        QVERIFY(checkCount());
        QVERIFY(countOf(unit, line) > 0); // the schedule did run, killed or not
    }

    void countThatCannotBeSavedKeepsItsLinesBack()
    {
        // A folder where the list should be: the used-up count cannot reach the disk.
        Timing::instance().scheduleRecordMs = 10;
        const QString listPath = GetDocumentsPath() + QStringLiteral("durezizedavi.vov");
        // Mkpath makes a folder at the list's path, so the file cannot be written there.
        QVERIFY(QDir().mkpath(listPath));
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        CHOIDev *dev = mgr->CreateDevice(*mgr->FindProduct(QStringLiteral("TXE-108")));
        dev->SetHostName(QStringLiteral("TXE-108"));
        // No simulated unit is added in this test.
        dev->SetIpAddr(QStringLiteral("127.0.1.1"));
        mgr->AddDevice(dev);
        T_tagSchedule counted = daily(QStringLiteral("set dev syspwr on"), QStringLiteral("SYSTEM POWER ON"));
        counted.m_nEndType = E_SE_AFTER_COUNT;
        counted.m_nEndCount = 2;
        dev->AddSchedule(counted);
        T_tagSchedule uncounted =
            daily(QStringLiteral("set dev syspwr off"), QStringLiteral("SYSTEM POWER OFF"));
        dev->AddSchedule(uncounted);
        QSignalSpy logs(dev, &CHOIDev::OnProgressLog);
        checkDay(dev, 0);
        // Both lines are held while the save is pending, including the one from the schedule
        // without a count.
        QCOMPARE(dev->GetHeldScheduleLineCount(), 2);
        QTRY_COMPARE(dev->GetHeldScheduleLineCount(), 0);
        // Only the line of the schedule without a count goes out; the other is told, once.
        QCOMPARE(scheduleLogs(logs), QStringList{"Command('SYSTEM POWER OFF') execute by schedule..."});
        QStringList dropped;
        for (const QList<QVariant> &args : logs) {
            if (args.at(0).toString().contains(QLatin1String("could not be saved")))
                dropped << args.at(0).toString();
        }
        QCOMPARE(dropped.size(), 1);
        QVERIFY(dropped.first().endsWith(QLatin1String("[set dev syspwr on]")));
        // The count drops to 1 in memory even though it never reached the disk.
        QCOMPARE(dev->GetSchedules().first()->m_nEndCount, 1); // used up all the same: never more than 2
        mgr.reset();
        // The registry goes first so nothing holds or writes into the folder; rmdir succeeds only
        // on an empty folder.
        QVERIFY(QDir().rmdir(listPath));
    }

    void noSaveOnceTurnedOff()
    {
        // A run that imported a profile to take effect at the next start must not write
        // over it.
        const QString listPath = GetDocumentsPath() + QStringLiteral("durezizedavi.vov");
        auto mgr = makeRegistry(m_dir);
        QVERIFY(mgr);
        CHOIDev *dev = mgr->CreateDevice(*mgr->FindProduct(QStringLiteral("TXE-105")));
        dev->SetHostName(QStringLiteral("TXE-105"));
        mgr->AddDevice(dev);
        T_tagSchedule counted = daily(QString(), QStringLiteral("SYSTEM POWER ON"));
        counted.m_nEndType = E_SE_AFTER_COUNT;
        counted.m_nEndCount = 2;
        dev->AddSchedule(counted);
        mgr->SetDevInfoAutoSave(false);
        checkDay(dev, 0);
        // The occurrence is still used up in memory, but no save is scheduled, and no file exists
        // after the registry goes.
        QCOMPARE(dev->GetSchedules().at(0)->m_nEndCount, 1);
        QVERIFY(!mgr->IsDevInfoSavePending());
        mgr.reset();
        QVERIFY(!QFile::exists(listPath));
    }
};

// A test main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_DevSchedule)
#include "tst_devschedule.moc"
