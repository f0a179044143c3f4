// The report summaries over the usage database: per-room totals, days on and nights left
// on for a range of days, and the per-day series the charts draw.
#include "core/reporting/sqliteoperate.h"
#include "core/reporting/usagesummary.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Three room addresses; kC has no rows at all, so the summary must still list its room with zeros
// in every range.
const QString kA = QStringLiteral("02:00:7f:00:01:01");
const QString kB = QStringLiteral("02:00:7f:00:01:02");
const QString kC = QStringLiteral("02:00:7f:00:01:03");
} // namespace

class tst_UsageSummary : public QObject
{
    Q_OBJECT
private:
    // Holds the database file for the whole test run; m_db is opened once in initTestCase and
    // shared by every test below.
    QTemporaryDir m_dir;
    CSqliteOperate m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.OpenDatabase(m_dir.filePath(QStringLiteral("reporting.db"))));
        // Room A: on during the day of the 2nd, overnight into the 3rd and the 4th.
        QVERIFY(m_db.InsertData(0, kA, "2026-03-02", "08:30", "2026-03-02 08:00:00"));
        // Both later rows carry a timestamp from the evening of the 2nd. The data table expects
        // exactly these two rows to count as A's nights left on, and "24:00" to count as 1440
        // minutes.
        QVERIFY(m_db.InsertData(0, kA, "2026-03-03", "24:00", "2026-03-02 20:00:00"));
        QVERIFY(m_db.InsertData(0, kA, "2026-03-04", "01:15", "2026-03-02 20:00:00"));
        // Room B: one day, a zero day and a display row (type 1) that system usage ignores.
        QVERIFY(m_db.InsertData(0, kB, "2026-03-03", "99:45", "2026-03-03 07:00:00"));
        // A zero-minute day adds nothing to minutes and, per the table, does not count as a day on
        // for B.
        QVERIFY(m_db.InsertData(0, kB, "2026-03-04", "00:00", "2026-03-04 07:00:00"));
        // Five hours of type 1 (300 minutes); the type 0 summaries never see it.
        QVERIFY(m_db.InsertData(1, kB, "2026-03-04", "05:00", "2026-03-04 07:00:00"));
        // Outside every range asked below.
        QVERIFY(m_db.InsertData(0, kA, "2026-02-28", "10:00", "2026-02-28 08:00:00"));
    }

    void summarizes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("days");
        // Each list holds one value per room, in the order A, B, C.
        QTest::addColumn<QList<qint64>>("minutes"); // A, B, C
        QTest::addColumn<QList<int>>("daysOn");
        QTest::addColumn<QList<int>>("nights");
        // All of March, 31 days. A: 510 + 1440 + 75 = 2025 minutes; the February row is left out.
        // B: "99:45" is 99*60 + 45 = 5985, so an hour field above 24 is taken as it stands.
        QTest::newRow("whole range") << "2026-03-01"
                                     << "2026-03-31" << 31 << QList<qint64>{2025, 5985, 0}
                                     << QList<int>{3, 1, 0} << QList<int>{2, 0, 0};
        // Both end dates count: A gets 1440 + 75 = 1515 from the 3rd and 4th, but not the 510 from
        // the 2nd.
        QTest::newRow("inclusive ends") << "2026-03-03"
                                        << "2026-03-04" << 2 << QList<qint64>{1515, 5985, 0}
                                        << QList<int>{2, 1, 0} << QList<int>{2, 0, 0};
        QTest::newRow("one day") << "2026-03-02"
                                 << "2026-03-02" << 1 << QList<qint64>{510, 0, 0} << QList<int>{1, 0, 0}
                                 << QList<int>{0, 0, 0};
        // A reversed range gives 0 days and all zeros, yet the three rooms are still listed
        // (checked below).
        QTest::newRow("start after end")
            << "2026-03-04"
            << "2026-03-02" << 0 << QList<qint64>{0, 0, 0} << QList<int>{0, 0, 0} << QList<int>{0, 0, 0};
    }

    void summarizes()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, days);
        QFETCH(QList<qint64>, minutes);
        QFETCH(QList<int>, daysOn);
        QFETCH(QList<int>, nights);
        const T_tagUsageSummary summary =
            CUsageSummary(m_db).Summarize(0, {{kA, "N101"}, {kB, "N102"}, {kC, "N103"}}, from, to);
        QCOMPARE(summary.daysInRange, days);
        QCOMPARE(summary.rooms.size(), 3);
        qint64 sum = 0;
        for (int i = 0; i < 3; ++i) {
            const T_tagRoomUsage &room = summary.rooms.at(i);
            QCOMPARE(room.room, QStringList({"N101", "N102", "N103"}).at(i));
            QCOMPARE(room.totalMinutes, minutes.at(i));
            QCOMPARE(room.daysOn, daysOn.at(i));
            QCOMPARE(room.nightsOn, nights.at(i));
            sum += room.totalMinutes;
        }
        // TotalMinutes must equal the sum of the per-room totals.
        QCOMPARE(summary.TotalMinutes(), sum);
        // The share is days on over days in range, e.g. 3 / 31 for A over March; it is skipped
        // when days is 0, where the expected value would divide by zero.
        if (days > 0)
            QCOMPARE(summary.ShareOfDaysOn(summary.rooms.at(0)), double(daysOn.at(0)) / days);
    }

    void displayUsageIsItsOwnType()
    {
        const T_tagUsageSummary summary =
            CUsageSummary(m_db).Summarize(1, {{kB, "N102"}}, "2026-03-01", "2026-03-31");
        // Only the type 1 row counts here: 5 h = 300 minutes; B's type 0 rows are left out.
        QCOMPARE(summary.rooms.at(0).totalMinutes, qint64(300));
    }

    void closedDatabaseListsTheRoomsEmpty()
    {
        // Never opened: the summary still lists every room asked for, each with 0 minutes.
        CSqliteOperate closed;
        const T_tagUsageSummary summary =
            CUsageSummary(closed).Summarize(0, {{kA, "N101"}}, "2026-03-01", "2026-03-31");
        QCOMPARE(summary.rooms.size(), 1);
        QCOMPARE(summary.rooms.at(0).totalMinutes, qint64(0));
    }

    void dailyHoursCoverEveryDay()
    {
        QList<T_tagReporting> rows;
        m_db.SelectSomeData(0, kA, "2026-03-01", "2026-03-04", rows);
        // One entry per calendar day from start to end, including days without a row (the 1st
        // gives 0.0). Minutes become hours: 08:30 gives 8.5 and 01:15 gives 1.25.
        const QList<T_tagDailyHours> days = CUsageSummary::DailyHours(rows, "2026-03-01", "2026-03-04");
        QStringList dates;
        QList<double> hours;
        for (const T_tagDailyHours &day : days) {
            dates << day.date;
            hours << day.hours;
        }
        QCOMPARE(dates, QStringList({"2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04"}));
        QCOMPARE(hours, QList<double>({0.0, 8.5, 24.0, 1.25}));
        QVERIFY(CUsageSummary::DailyHours(rows, "2026-03-04", "2026-03-01").isEmpty());
        // A date without zero padding yields an empty series, as a reversed range does.
        QVERIFY(CUsageSummary::DailyHours(rows, "2026-3-1", "2026-03-04").isEmpty());
    }
};

QTEST_MAIN(tst_UsageSummary)
#include "tst_usagesummary.moc"
