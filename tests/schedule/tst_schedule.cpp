/*
 * Checks when CScheduleList fires its schedules and what it sends when it does. Each test sets
 * Clock to chosen instants and calls slotOnCheckSchedule, and QSignalSpy counts the
 * OnScheduleFired and OnScheduleCommand signals. In the data-driven rows, a schedule record comes
 * with a list of check instants and one expected fire flag per instant. Other tests cover
 * daylight-saving days under a POSIX TZ rule, command splitting, add/update/remove, reading and
 * writing time and date texts, and the check timer that all lists share. Tests change the global
 * Clock and Timing, and cleanup puts both back after every test function.
 */
#include "core/common/clock.h"
#include "core/common/timing.h"
#include "core/device/hoischedule.h"

#include <QSignalSpy>
#include <QtTest>

#include <ctime>

// Lets T_tagSchedule be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(T_tagSchedule)

namespace {

// Builds an active, never-ending record with start date `start` and execution time `at` (08:00:00
// unless given) that sends one system-power-on line; every other field keeps the defaults checked
// in newRecordDefaults.
T_tagSchedule record(qint32 pattern, QList<qint32> values, const QDate &start, QTime at = QTime(8, 0, 0))
{
    T_tagSchedule s;
    s.m_nType = pattern;
    s.m_listTypeTime = values;
    s.m_u8ExecHour = quint8(at.hour());
    s.m_u8ExecMinute = quint8(at.minute());
    s.m_u8ExecSecond = quint8(at.second());
    s.m_u16StartYear = quint16(start.year());
    s.m_u16StartMonth = quint16(start.month());
    s.m_u16StartDay = quint16(start.day());
    s.m_nEndType = E_SE_NEVER;
    s.m_strCommand = QStringLiteral("set dev syspwr on");
    s.m_strCommandShow = QStringLiteral("SYSTEM POWER ON");
    return s;
}

// Takes the record by value and returns the copy, so the same base record can feed several rows
// unchanged.
T_tagSchedule endingBy(T_tagSchedule s, const QDate &end)
{
    s.m_nEndType = E_SE_BY_DATE;
    s.m_u16EndYear = quint16(end.year());
    s.m_u16EndMonth = quint16(end.month());
    s.m_u16EndDay = quint16(end.day());
    return s;
}

// The count becomes the remaining number of fires, which checker expects to drop by one per fire.
T_tagSchedule endingAfter(T_tagSchedule s, int count)
{
    s.m_nEndType = E_SE_AFTER_COUNT;
    s.m_nEndCount = count;
    return s;
}

// 2026-12-07 is a Monday.
const QDate kMonday(2026, 12, 7);

// The result is in local time; only summerTimeChanges uses UTC instants.
QDateTime at(const QDate &day, int h, int m, int s)
{
    return QDateTime(day, QTime(h, m, s));
}

// A check inside each day's 08:00 window and one at noon (which closes the window), for
// `days` days from `first`.
QList<QDateTime> twiceDaily(const QDate &first, int days)
{
    QList<QDateTime> checks;
    for (int i = 0; i < days; ++i) {
        // With the 08:00 records below, 08:00:10 falls inside that day's window.
        checks << at(first.addDays(i), 8, 0, 10) << at(first.addDays(i), 12, 0, 0);
    }
    return checks;
}

// The noon checks never fire: expand "one flag per day" into the twice-daily pattern.
QList<bool> dailyFlags(std::initializer_list<int> perDay)
{
    QList<bool> flags;
    for (int fired : perDay)
        flags << (fired != 0) << false;
    return flags;
}

} // namespace

class tst_Schedule : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Runs after every test function, so a test's setNow or scheduleCheckMs does not leak into
        // the next one.
        Clock::useSystemTime();
        Timing::restoreDefaults();
    }

    void checker_data()
    {
        QTest::addColumn<T_tagSchedule>("schedule");
        QTest::addColumn<QList<QDateTime>>("checks");
        QTest::addColumn<QList<bool>>("fires");

        // Starting 30 days earlier keeps the start date from deciding any of the checks below.
        const T_tagSchedule daily = record(E_SP_DAILY, {}, kMonday.addDays(-30));
        // Trace: 07:59:59 is before the window; 08:00:00 fires; 08:00:30 and 08:00:59 are the
        // same, already served window; 08:01:00 is past it. Day 1 is checked only at 08:01:00, so
        // it misses entirely. Day 2 fires on the window's last second, 08:00:59. Day 3 fires at
        // 08:00:00.
        QTest::newRow("08:00 window once a day")
            << daily
            << QList<QDateTime>{at(kMonday, 7, 59, 59),
                                at(kMonday, 8, 0, 0),
                                at(kMonday, 8, 0, 30),
                                at(kMonday, 8, 0, 59),
                                at(kMonday, 8, 1, 0),
                                at(kMonday, 23, 59, 59),
                                at(kMonday.addDays(1), 8, 1, 0),
                                at(kMonday.addDays(2), 8, 0, 59),
                                at(kMonday.addDays(3), 7, 59, 59),
                                at(kMonday.addDays(3), 8, 0, 0)}
            << QList<bool>{false, true, false, false, false, false, false, true, false, true};
        // kMonday is day 0, so {1, 3} fires on day 0 (Monday), day 2 (Wednesday) and day 7 (the
        // next Monday).
        QTest::newRow("weekly Monday and Wednesday")
            << record(E_SP_WEEKLY, {1, 3}, kMonday.addDays(-30)) << twiceDaily(kMonday, 8)
            << dailyFlags({1, 0, 1, 0, 0, 0, 0, 1});
        // An empty weekday list matches no day.
        QTest::newRow("weekly without days never")
            << record(E_SP_WEEKLY, {}, kMonday.addDays(-30)) << twiceDaily(kMonday, 7)
            << dailyFlags({0, 0, 0, 0, 0, 0, 0});
        // kMonday plus 23 days is Dec 30; the value 12 picks the month, so Jan 1 is left out.
        QTest::newRow("monthly in December only")
            << record(E_SP_MONTHLY, {12}, kMonday.addDays(-60)) << twiceDaily(kMonday.addDays(23), 3)
            << dailyFlags({1, 1, 0}); // Dec 30, Dec 31, Jan 1
        // kMonday plus 24 days is Dec 31, so only the Jan 1 check falls in the listed year.
        QTest::newRow("yearly in 2027 only")
            << record(E_SP_YEARLY, {2027}, kMonday.addDays(-60)) << twiceDaily(kMonday.addDays(24), 2)
            << dailyFlags({0, 1}); // Dec 31 2026, Jan 1 2027
        // The start is Tuesday, so Monday's window does not fire, even though the record is daily.
        QTest::newRow("daily not before its start date")
            << record(E_SP_DAILY, {}, kMonday.addDays(1)) << twiceDaily(kMonday, 3) << dailyFlags({0, 1, 1});
        // A once record fires on its start date, and the day after does not fire again.
        QTest::newRow("once on the start date only")
            << record(E_SP_ONCE, {}, kMonday.addDays(1)) << twiceDaily(kMonday, 3) << dailyFlags({0, 1, 0});
        // The end date is inclusive: Tuesday is the end date and still fires; Wednesday does not.
        QTest::newRow("end by date still fires on the end date")
            << endingBy(daily, kMonday.addDays(1)) << twiceDaily(kMonday, 3) << dailyFlags({1, 1, 0});
        QTest::newRow("once ending on its own date") << endingBy(record(E_SP_ONCE, {}, kMonday), kMonday)
                                                     << twiceDaily(kMonday, 2) << dailyFlags({1, 0});
        // Three fires use up the count, and checker then expects a remaining count of 0.
        QTest::newRow("end after 3 fires 3 times")
            << endingAfter(daily, 3) << twiceDaily(kMonday, 5) << dailyFlags({1, 1, 1, 0, 0});
        // A count of 0 is already used up.
        QTest::newRow("end after 0 never fires")
            << endingAfter(daily, 0) << twiceDaily(kMonday, 2) << dailyFlags({0, 0});
        // A window runs on past midnight: it belongs to the day of its execution time.
        const T_tagSchedule lastSecond = record(E_SP_DAILY, {}, kMonday.addDays(-30), QTime(23, 59, 59));
        // The execution time is 23:59:59, so Monday's window runs into Tuesday. Tuesday 00:00:00
        // fires for Monday, and the later checks that night do not. Tuesday 23:59:59 opens
        // Tuesday's own window and fires.
        QTest::newRow("window across midnight")
            << lastSecond
            << QList<QDateTime>{at(kMonday, 23, 59, 58),          at(kMonday.addDays(1), 0, 0, 0),
                                at(kMonday.addDays(1), 0, 0, 30), at(kMonday.addDays(1), 0, 0, 58),
                                at(kMonday.addDays(1), 0, 0, 59), at(kMonday.addDays(1), 23, 59, 59)}
            << QList<bool>{false, true, false, false, false, true};
        // 00:00:10 on Tuesday lies in the window that opened Monday at 23:59:30, which is the
        // start date's window, so it fires once.
        QTest::newRow("once: the window after midnight is the start date's")
            << record(E_SP_ONCE, {}, kMonday, QTime(23, 59, 30))
            << QList<QDateTime>{at(kMonday, 12, 0, 0), at(kMonday.addDays(1), 0, 0, 10),
                                at(kMonday.addDays(1), 12, 0, 0)}
            << QList<bool>{false, true, false};
        // The start is Tuesday, but Tuesday 00:00:10 lies in Monday's window, which is before the
        // start, so nothing fires.
        QTest::newRow("once: a window starting the day before is not the start date's")
            << record(E_SP_ONCE, {}, kMonday.addDays(1), QTime(23, 59, 30))
            << QList<QDateTime>{at(kMonday.addDays(1), 0, 0, 10), at(kMonday.addDays(1), 12, 0, 0)}
            << QList<bool>{false, false};
        // Tuesday 00:00:05 counts as Monday's window, so it fires. Wednesday 00:00:05 belongs to
        // Tuesday, which is not in the list.
        QTest::newRow("weekly: Monday's window after midnight")
            << record(E_SP_WEEKLY, {1}, kMonday.addDays(-30), QTime(23, 59, 40))
            << QList<QDateTime>{at(kMonday.addDays(1), 0, 0, 5), at(kMonday.addDays(1), 12, 0, 0),
                                at(kMonday.addDays(2), 0, 0, 5)}
            << QList<bool>{true, false, false};
        // The clock going back over the window (the end of summer time, a corrected clock)
        // brings the same day's window round again: it has been served.
        QTest::newRow("clock set back into a served window")
            << daily
            << QList<QDateTime>{at(kMonday, 8, 0, 5), at(kMonday, 9, 0, 5), at(kMonday, 8, 0, 5),
                                at(kMonday, 8, 0, 30), at(kMonday.addDays(1), 8, 0, 5)}
            << QList<bool>{true, false, false, false, true};
        // The repeated 08:00:05 on Monday neither fires nor uses up the count, so Tuesday takes
        // the second fire and Wednesday finds the count at 0.
        QTest::newRow("end after 2 with the clock set back")
            << endingAfter(daily, 2)
            << QList<QDateTime>{at(kMonday, 8, 0, 5), at(kMonday, 9, 0, 5), at(kMonday, 8, 0, 5),
                                at(kMonday.addDays(1), 8, 0, 5), at(kMonday.addDays(2), 8, 0, 5)}
            << QList<bool>{true, false, false, true, false};
        // The record is complete and due, but its active flag is cleared.
        T_tagSchedule inactive = daily;
        inactive.m_bActivited = false;
        QTest::newRow("inactive never fires") << inactive << twiceDaily(kMonday, 2) << dailyFlags({0, 0});
    }

    void checker()
    {
        QFETCH(T_tagSchedule, schedule);
        QFETCH(QList<QDateTime>, checks);
        QFETCH(QList<bool>, fires);
        // Guards against a row whose check and flag lists differ in length, which would make the
        // final comparison meaningless.
        QCOMPARE(checks.size(), fires.size());

        CScheduleList list;
        // AddSchedule returns the new record's index (the addSchedule test gets 1 for a second
        // record) and -1 when it refuses one.
        QCOMPARE(list.AddSchedule(schedule), 0);
        // The spy is made after the add, so it counts only fires from the checks below.
        QSignalSpy fired(&list, &CScheduleList::OnScheduleFired);
        QList<bool> actual;
        for (const QDateTime &now : checks) {
            Clock::setNow(now);
            const int before = fired.count();
            // One check per instant; the flag records whether this single call raised the signal
            // count.
            list.slotOnCheckSchedule();
            actual << (fired.count() > before);
        }
        QCOMPARE(actual, fires);
        // Only end-after rows keep a count that changes as the record fires.
        if (schedule.m_nEndType == E_SE_AFTER_COUNT) {
            // The remaining count is what the device-list file keeps.
            const int firedTimes = int(std::count(fires.cbegin(), fires.cend(), true));
            // Example: "end after 3" fires 3 times, leaving 0; qMax keeps "end after 0", with no
            // fires, at 0 rather than checking a negative count.
            QCOMPARE(list.GetSchedules().first()->m_nEndCount, qMax(0, schedule.m_nEndCount - firedTimes));
        }
    }

    void summerTimeChanges_data()
    {
        // Exec times are local wall-clock times under the TZ rule set in summerTimeChanges.
        QTest::addColumn<QTime>("execTime");
        // Spring skip traced: 00:59:59 UTC is 01:59:59 CET, so no fire; 01:00:00 UTC is 03:00
        // CEST, and the skipped 02:30 window fires at the jump; the next two checks fall in the
        // served window; 03-30 00:30:05 UTC is 02:30:05 CEST and fires normally.
        QTest::addColumn<QList<QDateTime>>("checks");
        // Autumn repeat traced: 00:30 UTC is 02:30 CEST and fires; 01:30 UTC is 02:30 CET, the
        // same local time again, and does not fire; 10-26 01:30 UTC is 02:30 CET on the next day
        // and fires.
        QTest::addColumn<QList<bool>>("fires");
        // Central Europe: 2026-03-29 02:00 CET becomes 03:00 CEST; 2026-10-25 03:00 CEST becomes
        // 02:00 CET. Checks are given in UTC, one second apart where it matters.
        const auto utc = [](int month, int day, int h, int m, int s) {
            // A Qt::UTC time, so each check names one exact instant, whatever the local zone.
            return QDateTime(QDate(2026, month, day), QTime(h, m, s), Qt::UTC);
        };
        // 02:30 does not exist on the spring day: the window opens when the clock jumps.
        QTest::newRow("spring: a time the clock skips")
            << QTime(2, 30, 0)
            << QList<QDateTime>{utc(3, 29, 0, 59, 59), utc(3, 29, 1, 0, 0), utc(3, 29, 1, 0, 59),
                                utc(3, 29, 1, 1, 0), utc(3, 30, 0, 30, 5)}
            << QList<bool>{false, true, false, false, true};
        // 08:00 CEST is 06:00 UTC: 05:59:59 is one second early, 06:00 fires, and 07:00 UTC (09:00
        // local) is long past the window.
        QTest::newRow("spring: a time after the jump")
            << QTime(8, 0, 0)
            << QList<QDateTime>{utc(3, 29, 5, 59, 59), utc(3, 29, 6, 0, 0), utc(3, 29, 7, 0, 0)}
            << QList<bool>{false, true, false};
        // 02:30 comes twice on the autumn day: it fires the first time only.
        QTest::newRow("autumn: a time the clock repeats")
            << QTime(2, 30, 0)
            << QList<QDateTime>{utc(10, 25, 0, 30, 0), utc(10, 25, 0, 31, 0), utc(10, 25, 1, 30, 0),
                                utc(10, 25, 1, 31, 0), utc(10, 26, 1, 30, 0)}
            << QList<bool>{true, false, false, false, true};
    }

    void summerTimeChanges()
    {
        QFETCH(QTime, execTime);
        QFETCH(QList<QDateTime>, checks);
        QFETCH(QList<bool>, fires);
        // TZ's old value and whether it was set at all are both kept, so an unset TZ is unset
        // again rather than left empty.
        const QByteArray oldTz = qgetenv("TZ");
        const bool hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3"); // no time-zone database needed
        // tzset makes the C library read the new TZ value before any local time is worked out.
        tzset();
        CScheduleList list;
        list.AddSchedule(record(E_SP_DAILY, {}, QDate(2026, 1, 1), execTime));
        QSignalSpy fired(&list, &CScheduleList::OnScheduleFired);
        QList<bool> actual;
        for (const QDateTime &check : checks) {
            // Clock receives local wall time, the same way the schedule reads it.
            Clock::setNow(check.toLocalTime());
            const int before = fired.count();
            list.slotOnCheckSchedule();
            actual << (fired.count() > before);
        }
        // TZ is restored before QCOMPARE, because a failed comparison returns from the test at
        // once and would leave the CET rule in place for later tests.
        if (hadTz)
            qputenv("TZ", oldTz);
        else
            qunsetenv("TZ");
        tzset();
        QCOMPARE(actual, fires);
    }

    // Hour 25 matches no hour of the day, so none of the 24 checks (one at hh:00:05 each hour) may
    // fire.
    void invalidExecutionTimeNeverFires()
    {
        T_tagSchedule s = record(E_SP_DAILY, {}, kMonday.addDays(-1));
        s.m_u8ExecHour = 25; // from a damaged file
        CScheduleList list;
        list.AddSchedule(s);
        QSignalSpy fired(&list, &CScheduleList::OnScheduleFired);
        for (int h = 0; h < 24; ++h) {
            Clock::setNow(at(kMonday, h, 0, 5));
            list.slotOnCheckSchedule();
        }
        QCOMPARE(fired.count(), 0);
    }

    void displayPowerGivesThreeCommandsAndThreeLogs()
    {
        T_tagSchedule s = record(E_SP_DAILY, {}, kMonday);
        // Three commands joined by "||", each given "on" through %1 to %3.
        s.m_strCommand = QStringLiteral("set outvdo 1 cecimme %1||set dev uartpwren %2||set dev irexe %3")
                             .arg(QStringLiteral("on"), QStringLiteral("on"), QStringLiteral("on"));
        s.m_strCommandShow = QStringLiteral("DISPLAY ON");
        CScheduleList list;
        list.AddSchedule(s);
        QSignalSpy commands(&list, &CScheduleList::OnScheduleCommand);
        Clock::setNow(at(kMonday, 8, 0, 0));
        list.slotOnCheckSchedule();
        // One second on is still the 08:00 window, so the second check must add no commands.
        Clock::advance(1);
        list.slotOnCheckSchedule(); // same window: nothing more

        QCOMPARE(commands.count(), 3);
        const QList<QByteArray> expected{"set outvdo 1 cecimme on", "set dev uartpwren on",
                                         "set dev irexe on"};
        for (int i = 0; i < 3; ++i) {
            // Argument 0 is one line of the command as bytes; argument 1 is the log text built
            // from m_strCommandShow, which is the same for all three lines.
            QCOMPARE(commands.at(i).at(0).toByteArray(), expected.at(i));
            QCOMPARE(commands.at(i).at(1).toString(),
                     QStringLiteral("Command('DISPLAY ON') execute by schedule..."));
        }
    }

    // The rows show that the command is cut at bars, each piece is trimmed and its inner runs of
    // spaces reduced to one, and empty pieces are dropped, so "|\t| |" separates like "||" and
    // "||" alone yields nothing.
    void splitCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::newRow("one") << QStringLiteral("set dev syspwr on") << QList<QByteArray>{"set dev syspwr on"};
        QTest::newRow("double bar") << QStringLiteral("a 1||b 2") << QList<QByteArray>{"a 1", "b 2"};
        QTest::newRow("white space and empty pieces")
            << QStringLiteral("  set  dev ch 2 |\t| |set dev ch 3\n")
            << QList<QByteArray>{"set dev ch 2", "set dev ch 3"};
        QTest::newRow("empty") << QString() << QList<QByteArray>{};
        QTest::newRow("bars only") << QStringLiteral("||") << QList<QByteArray>{};
    }

    void splitCommand()
    {
        QFETCH(QString, command);
        QFETCH(QList<QByteArray>, pieces);
        QCOMPARE(CScheduleList::SplitCommand(command), pieces);
    }

    // With no command text there are no lines to send, but the record is still marked fired and
    // its count drops from 2 to 1.
    void emptyCommandFiresWithoutLines()
    {
        T_tagSchedule s = endingAfter(record(E_SP_DAILY, {}, kMonday), 2);
        s.m_strCommand.clear();
        CScheduleList list;
        list.AddSchedule(s);
        QSignalSpy commands(&list, &CScheduleList::OnScheduleCommand);
        Clock::setNow(at(kMonday, 8, 0, 1));
        list.slotOnCheckSchedule();
        QCOMPARE(commands.count(), 0);
        QVERIFY(list.GetSchedules().first()->m_bFired);
        QCOMPARE(list.GetSchedules().first()->m_nEndCount, 1);
    }

    void addSchedule_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<bool>("accepted");
        // Types -1 to 7 are tried; only 1 to 5 are accepted.
        for (int p = -1; p <= 7; ++p)
            QTest::addRow("pattern %d", p) << p << (p >= 1 && p <= 5);
    }

    void addSchedule()
    {
        QFETCH(int, pattern);
        QFETCH(bool, accepted);
        CScheduleList list;
        // One record is added first, so an accepted add returns index 1 and makes the count 2,
        // while a refused one returns -1 and leaves the count at 1.
        list.AddSchedule(record(E_SP_DAILY, {}, kMonday));
        T_tagSchedule s = record(E_SP_DAILY, {}, kMonday);
        s.m_nType = pattern;
        QCOMPARE(list.AddSchedule(s), accepted ? 1 : -1);
        QCOMPARE(list.Count(), accepted ? 2 : 1);
    }

    void newRecordDefaults()
    {
        // A default-made record must be active, unfired, unlimited by date and have every weekday
        // bit set (255).
        const T_tagSchedule s;
        QCOMPARE(s.m_nType, 0);
        QVERIFY(s.m_listTypeTime.isEmpty());
        QVERIFY(s.m_bActivited);
        QVERIFY(!s.m_bLimitDate);
        QVERIFY(!s.m_bFired);
        QCOMPARE(s.m_nWeekdays, 255);
        QCOMPARE(s.m_nEndCount, 0);
        // The three fields are added up, so all of them must be 0.
        QCOMPARE(int(s.m_u8ExecHour) + s.m_u16StartYear + s.m_u16EndYear, 0);
        QVERIFY(s.m_strCommandShow.isEmpty());
    }

    void updateInsideTheWindowDoesNotFireAgain()
    {
        // The editor saves a schedule as a new record over the old one; saving it again
        // inside the window it has just fired in must not send its commands twice, while
        // a new execution time gets its own window.
        CScheduleList list;
        const T_tagSchedule daily = record(E_SP_DAILY, {}, kMonday);
        list.AddSchedule(daily);
        QSignalSpy fired(&list, &CScheduleList::OnScheduleFired);
        Clock::setNow(at(kMonday, 8, 0, 0));
        list.slotOnCheckSchedule();
        QCOMPARE(fired.count(), 1);

        // Same execution time: the served window is kept, although the new record's m_bFired is
        // false, so 08:00:20 does not fire.
        QCOMPARE(list.UpdateSchedule(daily), 0);
        Clock::setNow(at(kMonday, 8, 0, 20));
        list.slotOnCheckSchedule();
        QCOMPARE(fired.count(), 1);

        T_tagSchedule later = daily;
        later.m_u8ExecMinute = 1;
        // Moving the time to 08:01 gives a new window, and 08:01:05 fires inside it.
        QCOMPARE(list.UpdateSchedule(later), 0);
        Clock::setNow(at(kMonday, 8, 1, 5));
        list.slotOnCheckSchedule();
        QCOMPARE(fired.count(), 2);
    }

    void updateRemoveClear()
    {
        CScheduleList list;
        T_tagSchedule on = record(E_SP_DAILY, {}, kMonday);
        T_tagSchedule off = record(E_SP_WEEKLY, {1}, kMonday);
        off.m_strCommandShow = QStringLiteral("SYSTEM POWER OFF");
        list.AddSchedule(on);
        list.AddSchedule(off);

        // Records are matched by m_strCommandShow: this one replaces "SYSTEM POWER OFF" at index 1
        // and carries its m_bFired over, while index 0 is untouched.
        T_tagSchedule changed = off;
        changed.m_u8ExecHour = 17;
        changed.m_bFired = true;
        QCOMPARE(list.UpdateSchedule(changed), 0);
        QCOMPARE(int(list.GetSchedules().at(1)->m_u8ExecHour), 17);
        QVERIFY(list.GetSchedules().at(1)->m_bFired);
        QCOMPARE(int(list.GetSchedules().at(0)->m_u8ExecHour), 8);

        // "INPUT SELECT(2)" matches no stored record, so the update returns -1.
        T_tagSchedule unknown = on;
        unknown.m_strCommandShow = QStringLiteral("INPUT SELECT(2)");
        QCOMPARE(list.UpdateSchedule(unknown), -1);

        T_tagSchedule *first = list.GetSchedules().at(0);
        // RemoveSchedule returns true when it removes the record and false the second time, once
        // the record is no longer in the list.
        QVERIFY(list.RemoveSchedule(first));
        QVERIFY(!list.RemoveSchedule(first));
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.GetSchedules().at(0)->m_strCommandShow, QStringLiteral("SYSTEM POWER OFF"));
        list.ClearSchedules();
        QCOMPARE(list.Count(), 0);
    }

    void timeAndDateTexts_data()
    {
        // The same text read as a time ("a:b:c") and as a date ("a-b-c").
        QTest::addColumn<QString>("text");
        // Expected hour, minute, second; a field that does not fit in quint8 comes out as 0.
        QTest::addColumn<QList<int>>("time");
        // Expected year, month, day; these are quint16, so 300 fits here but 70000 does not.
        QTest::addColumn<QList<int>>("date");
        QTest::newRow("unpadded") << "7:5:0" << QList<int>{7, 5, 0} << QList<int>{7, 5, 0};
        QTest::newRow("padded") << "07:05:09" << QList<int>{7, 5, 9} << QList<int>{7, 5, 9};
        QTest::newRow("stops at letters") << "7:x:3" << QList<int>{7, 0, 0} << QList<int>{7, 0, 0};
        QTest::newRow("empty") << "" << QList<int>{0, 0, 0} << QList<int>{0, 0, 0};
        // 300 does not fit an hour, and "-1" is read as 0 in both forms.
        QTest::newRow("out of the field") << "300:5:-1" << QList<int>{0, 5, 0} << QList<int>{300, 5, 0};
        QTest::newRow("beyond 16 bits") << "70000:1:2" << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
        QTest::newRow("endless digits")
            << "99999999999999999999999:1:2" << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
    }

    void timeAndDateTexts()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, time);
        QFETCH(QList<int>, date);
        // Starting at 1 shows that each field is written, even when the text gives it nothing.
        quint8 h = 1, m = 1, s = 1;
        ScanScheduleTime(text, h, m, s);
        QCOMPARE((QList<int>{h, m, s}), time);
        quint16 y = 1, mo = 1, d = 1;
        ScanScheduleDate(QString(text).replace(QLatin1Char(':'), QLatin1Char('-')), y, mo, d);
        QCOMPARE((QList<int>{y, mo, d}), date);
        // With "-" separators the time reader takes only the first number; only m and s are
        // checked.
        ScanScheduleTime(QString(text).replace(QLatin1Char(':'), QLatin1Char('-')), h, m, s);
        QCOMPARE(int(m) + int(s), 0); // the wrong separator stops after the first part
    }

    void timeAndDateWrittenUnpadded()
    {
        quint8 h, m, s;
        ScanScheduleTime(QStringLiteral("7:5:0"), h, m, s);
        // Fields are written without leading zeros, so "7:5:0" reads back and writes out
        // unchanged.
        QCOMPARE(ScheduleTimeText(h, m, s), QStringLiteral("7:5:0"));
        QCOMPARE(ScheduleDateText(2026, 1, 5), QStringLiteral("2026-1-5"));
        quint16 y, mo, d;
        ScanScheduleDate(QStringLiteral("2026-1-5"), y, mo, d);
        QCOMPARE((QList<int>{y, mo, d}), (QList<int>{2026, 1, 5}));
    }

    void timerChecksOnTheClock()
    {
        // A 5 ms check period; the clock is already in the 08:00 window, so the first timed check
        // should send the command.
        Timing::instance().scheduleCheckMs = 5;
        Clock::setNow(at(kMonday, 8, 0, 3));
        CScheduleList list;
        list.AddSchedule(record(E_SP_DAILY, {}, kMonday));
        QSignalSpy commands(&list, &CScheduleList::OnScheduleCommand);
        list.StartTimer();
        QVERIFY(list.IsTimerActive());
        // Waits up to 5 s for the timer to run a check without any direct call to
        // slotOnCheckSchedule.
        QVERIFY(commands.wait(5000));
        QCOMPARE(commands.first().at(0).toByteArray(), QByteArray("set dev syspwr on"));
        list.StopTimer();
        QVERIFY(!list.IsTimerActive());
    }

    // The lists of all devices share one timer: a stopped list is no longer checked, the
    // others go on, and a list that goes while the timer runs the checks is not touched.
    void listsShareOneTimer()
    {
        Timing::instance().scheduleCheckMs = 5;
        Clock::setNow(at(kMonday, 8, 0, 3));
        CScheduleList first;
        CScheduleList stopped;
        // Made on the heap so the lambda can delete it while the shared timer is running the
        // checks.
        auto *pGoing = new CScheduleList;
        CScheduleList last;
        for (CScheduleList *pList : {&first, &stopped, pGoing, &last}) {
            pList->AddSchedule(record(E_SP_DAILY, {}, kMonday));
            pList->StartTimer();
        }
        // Stopping one list leaves the others on the timer, as IsTimerActive on `last` shows.
        stopped.StopTimer();
        QVERIFY(!stopped.IsTimerActive());
        QVERIFY(last.IsTimerActive());
        QSignalSpy firstCommands(&first, &CScheduleList::OnScheduleCommand);
        QSignalSpy stoppedCommands(&stopped, &CScheduleList::OnScheduleCommand);
        QSignalSpy lastCommands(&last, &CScheduleList::OnScheduleCommand);
        // pGoing is captured by reference, so the delete is seen here; a later emission would
        // delete nullptr, which does nothing.
        connect(&first, &CScheduleList::OnScheduleCommand, this, [&pGoing] {
            delete pGoing;
            pGoing = nullptr;
        });
        // `last` still gets its command after pGoing was deleted during the same check pass.
        QVERIFY(lastCommands.wait(5000));
        QCOMPARE(firstCommands.count(), 1);
        // Proves the deletion happened inside the checks and was not skipped.
        QVERIFY(!pGoing);
        QCOMPARE(stoppedCommands.count(), 0);
    }
};

// The schedule code needs only an event loop for its timer, not a GUI application.
QTEST_GUILESS_MAIN(tst_Schedule)
#include "tst_schedule.moc"
