// The usage database and the run-time accounting, with "now" set through the clock seam.
#include "core/common/clock.h"
#include "core/reporting/sqliteoperate.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <memory>

namespace {
const QString kMac = QStringLiteral("00:11:22:33:44:55");

QDateTime at(const QString &text)
{
    // Parsed as local time, which initTestCase fixes to UTC. The assert only checks the pattern in
    // debug builds.
    const QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    Q_ASSERT(time.isValid());
    return time;
}

// Every row of a MAC as "date usetime", in date order.
QStringList rowsOf(CSqliteOperate &db, const QString &mac)
{
    QList<T_tagReporting> rows;
    // Type 0 only. The bounds lie outside any real yyyy-MM-dd date, so every stored day of the MAC
    // is returned.
    db.SelectSomeData(0, mac, QStringLiteral("0000-00-00"), QStringLiteral("9999-99-99"), rows);
    QStringList out;
    for (const T_tagReporting &row : qAsConst(rows))
        out << row.date + QLatin1Char(' ') + row.usetime;
    return out;
}

// A second connection to the same file, for looking behind the object's back.
class RawConnection
{
public:
    explicit RawConnection(const QString &path)
    {
        // Opens under the fixed name "raw", so only one such object may exist at a time. A failed
        // open is not reported here; it shows up as empty columns or false from exec.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        db.open();
    }
    ~RawConnection() { QSqlDatabase::removeDatabase(QStringLiteral("raw")); }
    QStringList column(const QString &sql) const
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("raw")));
        QStringList values;
        // A failed statement yields an empty list, so a comparison against it fails instead of the
        // test crashing.
        if (query.exec(sql))
            while (query.next())
                values << query.value(0).toString();
        return values;
    }
    bool exec(const QString &sql) const
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("raw")));
        return query.exec(sql);
    }
};
} // namespace

// m_dir holds every database of the run; m_path is the file for the current test function or data
// row.
class TestSqliteOperate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void initTestCase()
    {
        // A zone without summer time makes each "yyyy-MM-dd hh:mm:ss" step name exactly one
        // instant, so run-time subtraction matches clock arithmetic.
        qputenv("TZ", "UTC");
        tzset();
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        // Each test function, and each data row by a hash of its tag, gets its own database file
        // in the shared temporary folder, so rows never carry over between cases. The file is
        // removed first because the folder lives for the whole run.
        m_path = m_dir.filePath(QStringLiteral("%1.db").arg(
            QTest::currentDataTag() ? QString::fromLatin1(QTest::currentTestFunction()) +
                                          QString::number(qHash(QString::fromUtf8(QTest::currentDataTag())))
                                    : QString::fromLatin1(QTest::currentTestFunction())));
        QFile::remove(m_path);
    }

    // Resets the clock seam so a faked "now" from one test does not leak into the next.
    void cleanup() { Clock::useSystemTime(); }

    // Runs steps as the accounting tests describe them against the database at m_path.
    void runSteps(const QStringList &seeds, const QStringList &steps)
    {
        // Seeds are written as type 0 rows before any reply, with the start time joined back from
        // its date and time fields.
        auto db = std::make_unique<CSqliteOperate>();
        QVERIFY(db->OpenDatabase(m_path));
        for (const QString &seed : seeds) {
            const QStringList f = seed.split(QLatin1Char(' '));
            QVERIFY(db->InsertData(0, kMac, f.at(0), f.at(1), f.at(2) + QLatin1Char(' ') + f.at(3)));
        }
        for (const QString &step : steps) {
            const QStringList f = step.split(QLatin1Char(' '));
            if (f.at(0) == QLatin1String("restart")) {
                // make_unique builds the new object before the old one is released, so both are
                // briefly open on the same file. twoObjectsCanBeOpenAtOnce covers two open
                // objects.
                db = std::make_unique<CSqliteOperate>();
                QVERIFY(db->OpenDatabase(m_path));
            } else if (f.at(0) == QLatin1String("correct")) {
                // Shifts the seam by that many seconds, as a system clock change would, without
                // sending a reply.
                Clock::correct(f.at(1).toLongLong());
            } else {
                Clock::setNow(at(f.at(0) + QLatin1Char(' ') + f.at(1)));
                // The third field goes through the byte-array overload, the same form as a device
                // reply. Every time step must be accepted.
                QCOMPARE(db->RecordRuntime(kMac, f.at(2).toLatin1()), CSqliteOperate::E_RR_RECORDED);
            }
        }
    }

    void defaultPlaceIsTheDocumentsSubfolder()
    {
        // This test uses the user's real home folder, not the temporary one, and leaves the file
        // there.
        const QString expected = QDir::homePath() + QStringLiteral("/Documents/DurezIzedavi/reporting.db");
        QCOMPARE(CSqliteOperate::DefaultDatabasePath(), expected);
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase());
        QCOMPARE(db.DatabasePath(), expected);
        QVERIFY(QFile::exists(expected));
    }

    void schemaIsTheGivenTablePlusTheLookupIndexAndPeriods()
    {
        {
            CSqliteOperate db;
            QVERIFY(db.OpenDatabase(m_path));
            QVERIFY(db.IsTableExist(QStringLiteral("report")));
        }
        RawConnection raw(m_path);
        QCOMPARE(
            raw.column(QStringLiteral("select sql from sqlite_master where type='table' and name='report'")),
            QStringList{QStringLiteral("CREATE TABLE report ( type int,mac varchar(64), date varchar(64), "
                                       "usetime varchar(64),starttime varchar(64))")});
        // Beside it only the table that carries the current power-on periods over restarts.
        QCOMPARE(
            raw.column(QStringLiteral("select name from sqlite_master where type='table' order by name")),
            (QStringList{QStringLiteral("report"), CSqliteOperate::PeriodTableName()}));
        QCOMPARE(raw.column(QStringLiteral(
                     "select name from sqlite_master where type='index' and tbl_name='report'")),
                 QStringList{QStringLiteral("report_mac_date")});
    }

    // Each step is "yyyy-MM-dd hh:mm:ss runtime" (the clock set to that time, time passing
    // on to it, and a reply), "restart" (the manager closed and started again) or
    // "correct SECONDS" (the system clock set forward or back); seeds are rows present
    // before the first step as "date usetime starttime-date starttime-time".
    void accounting_data()
    {
        QTest::addColumn<QStringList>("seeds");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("rows");

        // 5400 s before 10:00 is a start at 08:30, so the day holds 01:30.
        QTest::newRow("5400 s at 10:00, then 5700 s five minutes later")
            << QStringList{} << QStringList{"2026-06-10 10:00:00 5400"} << QStringList{"2026-06-10 01:30"};
        // At 10:05 the counter reads 5700 with the same start, so the day becomes 01:35 and is not
        // added to.
        QTest::newRow("same period updates")
            << QStringList{} << QStringList{"2026-06-10 10:00:00 5400", "2026-06-10 10:05:00 5700"}
            << QStringList{"2026-06-10 01:35"};
        // The first reply starts the period at 07:00 (03:00). A counter of 600 at 10:10 means a
        // new period began at 10:00, adding 00:10 for 03:10.
        QTest::newRow("restart adds the new period")
            << QStringList{} << QStringList{"2026-06-10 10:00:00 10800", "2026-06-10 10:10:00 600"}
            << QStringList{"2026-06-10 03:10"};
        // 605 and 900 continue the 10:00 period, so only its growth to 00:15 counts: 03:00 +
        // 00:15.
        QTest::newRow("replies after a restart do not add again")
            << QStringList{}
            << QStringList{"2026-06-10 10:00:00 10800", "2026-06-10 10:10:00 600", "2026-06-10 10:10:05 605",
                           "2026-06-10 10:15:00 900"}
            << QStringList{"2026-06-10 03:15"};
        // The 2 h morning period plus the 14:00 period, which reaches 2 h at 16:00, gives 04:00.
        QTest::newRow("second period of a day keeps the first")
            << QStringList{}
            << QStringList{"2026-06-10 10:00:00 7200", "2026-06-10 14:05:00 300", "2026-06-10 14:10:00 600",
                           "2026-06-10 16:00:00 7200"}
            << QStringList{"2026-06-10 04:00"};
        // 40500 s is 11:15, so the start is 22:00 the day before. That day gets 02:00, and today
        // gets the 09:15 since midnight.
        QTest::newRow("on since yesterday 22:00, seen at 09:15")
            << QStringList{} << QStringList{"2026-06-10 09:15:00 40500"}
            << QStringList{"2026-06-09 02:00", "2026-06-10 09:15"};
        // 220500 s is 61:15, a start at 06-07 20:00. This gives 04:00, two full days, and then
        // today growing from 09:15 to 11:40.
        QTest::newRow("three-day run")
            << QStringList{}
            << QStringList{"2026-06-10 09:15:00 220500", "2026-06-10 09:15:05 220505",
                           "2026-06-10 11:40:00 229200"}
            << QStringList{"2026-06-07 04:00", "2026-06-08 24:00", "2026-06-09 24:00", "2026-06-10 11:40"};
        // Start 23:00. The 06-09 row stays at 01:00 once midnight passes, and only the new day
        // grows.
        QTest::newRow("a period crossing midnight")
            << QStringList{}
            << QStringList{"2026-06-09 23:59:00 3540", "2026-06-10 00:05:00 3900", "2026-06-10 00:10:00 4200"}
            << QStringList{"2026-06-09 01:00", "2026-06-10 00:10"};
        // 06-09 has 02:00 from the morning. The 22:00 period adds its two hours to midnight for
        // 04:00, and the remaining 00:30 goes to 06-10.
        QTest::newRow("midnight keeps the start day's earlier period")
            << QStringList{}
            << QStringList{"2026-06-09 10:00:00 7200", "2026-06-09 23:00:00 3600", "2026-06-10 00:30:00 9000"}
            << QStringList{"2026-06-09 04:00", "2026-06-10 00:30"};
        // A day never holds more than 24:00: earlier periods of a day lie before the start of
        // the next one (sums of days, with hours beyond 99, are the use-time rules' matter).
        QTest::newRow("a stored day beyond 24:00 is not added to")
            << QStringList{"2026-06-10 99:30 2026-06-06 00:00:00"} << QStringList{"2026-06-10 12:00:00 3600"}
            << QStringList{"2026-06-10 12:00"};
        // 2 h in the morning, then the 13:00 period. After the restart, 3605 continues it, and at
        // 17:00 it is 4 h long, giving 06:00.
        QTest::newRow("restart inside a second period of the day")
            << QStringList{}
            << QStringList{"2026-06-10 08:00:00 7200", "2026-06-10 14:00:00 3600", "restart",
                           "2026-06-10 14:00:05 3605", "2026-06-10 17:00:00 14400"}
            << QStringList{"2026-06-10 06:00"};
        // The period from 22:00 survives the restart. At 01:00 06-09 is completed to 04:00 (2 h +
        // 2 h), and 06-10 grows to 01:30.
        QTest::newRow("restart inside a second period, across midnight")
            << QStringList{}
            << QStringList{"2026-06-09 10:00:00 7200", "2026-06-09 23:00:00 3600", "restart",
                           "2026-06-10 01:00:00 10800", "2026-06-10 01:30:00 12600"}
            << QStringList{"2026-06-09 04:00", "2026-06-10 01:30"};
        QTest::newRow("restart inside the first period")
            << QStringList{} << QStringList{"2026-06-10 10:00:00 5400", "restart", "2026-06-10 10:05:00 5700"}
            << QStringList{"2026-06-10 01:35"};
        // 7200 s at 01:00 is a start at 23:00 on 06-09. Its last hour is added to the seeded
        // 01:00, giving 02:00.
        QTest::newRow("start day of another period, stored earlier")
            << QStringList{"2026-06-09 01:00 2026-06-09 08:00:00"} << QStringList{"2026-06-10 01:00:00 7200"}
            << QStringList{"2026-06-09 02:00", "2026-06-10 01:00"};
        // 48 h back from 06-10 00:30 is 06-08 00:30. The seeded 06-10 row of 00:20 is overwritten
        // with 00:30, and no second row is added.
        QTest::newRow("existing days are completed, not duplicated")
            << QStringList{"2026-06-10 00:20 2026-06-08 01:00:00"}
            << QStringList{"2026-06-10 00:30:00 172800"}
            << QStringList{"2026-06-08 23:30", "2026-06-09 24:00", "2026-06-10 00:30"};
    }

    void accounting()
    {
        QFETCH(QStringList, seeds);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, rows);

        // The check reopens the file with a fresh object, so the expected rows must come from the
        // file, not from the object's memory.
        runSteps(seeds, steps);
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        QCOMPARE(rowsOf(db, kMac), rows);
    }

    void clockCorrections_data()
    {
        QTest::addColumn<QStringList>("seeds");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("rows");

        // On since 08:00, seen at 20:00; the clock is set back ten hours and later forward again.
        QTest::newRow("back by hours and forward again")
            << QStringList{}
            << QStringList{"2026-06-10 20:00:00 43200", "correct -36000", "2026-06-10 10:00:05 43205",
                           "correct 36000", "2026-06-10 20:01:00 43260"}
            << QStringList{"2026-06-10 12:01"};
        // The period began 06-10 08:00. Replies read on 06-09 after the correction still extend
        // 06-10 to 01:30, and the seeded 06-09 row stays at 05:00.
        QTest::newRow("back by hours into the day before")
            << QStringList{"2026-06-09 05:00 2026-06-09 10:00:00"}
            << QStringList{"2026-06-10 09:00:00 3600", "correct -36000", "2026-06-09 23:00:05 3605",
                           "2026-06-09 23:30:00 5400"}
            << QStringList{"2026-06-09 05:00", "2026-06-10 01:30"};
        // Start 02:00, 21:00 at 23:00. After going back and forward by three hours, 77400 s is
        // 21:30.
        QTest::newRow("back by hours, late in a long day")
            << QStringList{}
            << QStringList{"2026-06-10 23:00:00 75600", "correct -10800", "2026-06-10 20:00:05 75605",
                           "correct 10800", "2026-06-10 23:30:00 77400"}
            << QStringList{"2026-06-10 21:30"};
        // The three hours the clock jumped are not counted: 7500 s is 02:05.
        QTest::newRow("forward by hours")
            << QStringList{}
            << QStringList{"2026-06-10 10:00:00 7200", "correct 10800", "2026-06-10 13:00:05 7205",
                           "2026-06-10 13:05:00 7500"}
            << QStringList{"2026-06-10 02:05"};
        // Replies dated 06-09 after the correction extend the 06-10 row to 02:30 (9000 s), and the
        // seeded 06-09 row keeps 03:00.
        QTest::newRow("back by a day") << QStringList{"2026-06-09 03:00 2026-06-09 07:00:00"}
                                       << QStringList{"2026-06-10 10:00:00 7200", "correct -86400",
                                                      "2026-06-09 10:00:05 7205", "2026-06-09 10:30:00 9000"}
                                       << QStringList{"2026-06-09 03:00", "2026-06-10 02:30"};
        // No 06-11 row appears; the period stays on 06-10 with 02:30.
        QTest::newRow("forward by a day")
            << QStringList{}
            << QStringList{"2026-06-10 10:00:00 7200", "correct 86400", "2026-06-11 10:00:05 7205",
                           "2026-06-11 10:30:00 9000"}
            << QStringList{"2026-06-10 02:30"};
        // The period start is kept across a restart too, so 45000 s after 08:00 gives 12:30.
        QTest::newRow("back by hours while the manager was closed")
            << QStringList{}
            << QStringList{"2026-06-10 20:00:00 43200", "restart", "correct -36000",
                           "2026-06-10 10:00:05 43205", "2026-06-10 10:30:00 45000"}
            << QStringList{"2026-06-10 12:30"};
        // A counter of 60 marks a new period started at 10:04. The earlier 12:00 is held to that
        // start, and 10:04 plus 13:55 (50100 s) gives 23:59.
        QTest::newRow("a second period after the clock went back")
            << QStringList{}
            << QStringList{"2026-06-10 20:00:00 43200", "correct -36000", "2026-06-10 10:05:00 60",
                           "2026-06-10 23:59:00 50100"}
            << QStringList{"2026-06-10 23:59"};
    }

    // The unit's run-time counter does not jump with the system clock: a period already
    // seen keeps its start, no day gets more than a full day and no day before the period
    // is written.
    void clockCorrections()
    {
        QFETCH(QStringList, seeds);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, rows);
        runSteps(seeds, steps);
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        QCOMPARE(rowsOf(db, kMac), rows);
    }

    // In America/Santiago summer time began at midnight on 2026-09-06: that day has no
    // 00:00 and starts at 01:00.
    void summerTimeStartingAtMidnight()
    {
        qputenv("TZ", "America/Santiago");
        tzset();
        const auto restore = qScopeGuard([] {
            qputenv("TZ", "UTC");
            tzset();
        });
        // Guards that the zone data really skips 00:30 on that day, either as an invalid time or
        // by moving it.
        QVERIFY(!QDateTime(QDate(2026, 9, 6), QTime(0, 30)).isValid() ||
                QDateTime(QDate(2026, 9, 6), QTime(0, 30)).time() != QTime(0, 30));
        // On since Saturday 22:00, first seen on Sunday 09:15 (two hours before midnight,
        // eight hours fifteen after it).
        runSteps({}, {QStringLiteral("2026-09-06 09:15:00 36900")});
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        // Saturday gets its two hours to midnight. Sunday is recorded as the clock reading 09:15.
        QCOMPARE(rowsOf(db, kMac), (QStringList{"2026-09-05 02:00", "2026-09-06 09:15"}));
        // The start day of a period seen on the start day itself is counted to its end too.
        Clock::setNow(at(QStringLiteral("2026-09-05 23:30:00")));
        QCOMPARE(db.RecordRuntime(QStringLiteral("aa"), 1800), CSqliteOperate::E_RR_RECORDED);
        Clock::setNow(at(QStringLiteral("2026-09-06 01:10:00")));
        // 4200 s back from Sunday 01:10 is Saturday 23:00, so Saturday gets its hour to midnight.
        // Sunday reads 01:10, though only ten minutes passed after midnight.
        QCOMPARE(db.RecordRuntime(QStringLiteral("aa"), 1800 + 1800 + 600), CSqliteOperate::E_RR_RECORDED);
        QCOMPARE(rowsOf(db, QStringLiteral("aa")), (QStringList{"2026-09-05 01:00", "2026-09-06 01:10"}));
    }

    void periodTableInAnotherLayoutIsMadeAnew()
    {
        {
            RawConnection raw(m_path);
            // Pre-creates a report_period table with unrelated columns and a row, before the
            // object ever opens the file.
            QVERIFY(raw.exec(QStringLiteral("create table report_period (mac text, something text)")));
            QVERIFY(raw.exec(QStringLiteral("insert into report_period values ('x', 'y')")));
        }
        runSteps({}, {QStringLiteral("2026-06-10 10:00:00 5400"), QStringLiteral("restart"),
                      QStringLiteral("2026-06-10 10:05:00 5700")});
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        // The same 01:35 is expected as without the stale table.
        QCOMPARE(rowsOf(db, kMac), QStringList{QStringLiteral("2026-06-10 01:35")});
    }

    void startTimeIsTheStartOfThePeriod()
    {
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        Clock::setNow(at(QStringLiteral("2026-06-10 10:00:00")));
        QCOMPARE(db.RecordRuntime(kMac, 5400), CSqliteOperate::E_RR_RECORDED);
        QString usetime, starttime;
        QVERIFY(db.SelectDataFromMacandDate(kMac, QStringLiteral("2026-06-10"), usetime, starttime));
        QCOMPARE(usetime, QStringLiteral("01:30"));
        // 10:00 minus 5400 s. Because the period lies wholly inside 06-10, no 06-09 row exists.
        QCOMPARE(starttime, QStringLiteral("2026-06-10 08:30:00"));
        QVERIFY(!db.SelectDataFromMacandDate(kMac, QStringLiteral("2026-06-09"), usetime, starttime));
    }

    void startAfterNowIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::newRow("negative") << QByteArray("-5") << int(CSqliteOperate::E_RR_REJECTED);
        // Values that cannot be a run time, whether they fail to parse, overflow or imply an
        // impossible start, are rejected without writing. Zero is a period that has just begun.
        QTest::newRow("absurd") << QByteArray("999999999999") << int(CSqliteOperate::E_RR_REJECTED);
        QTest::newRow("beyond 64 bits")
            << QByteArray("99999999999999999999999") << int(CSqliteOperate::E_RR_REJECTED);
        QTest::newRow("not a number") << QByteArray("soon") << int(CSqliteOperate::E_RR_REJECTED);
        QTest::newRow("empty") << QByteArray("") << int(CSqliteOperate::E_RR_REJECTED);
        QTest::newRow("zero") << QByteArray("0") << int(CSqliteOperate::E_RR_RECORDED);
    }

    void startAfterNowIsIgnored()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        Clock::setNow(at(QStringLiteral("2026-06-10 10:00:00")));
        QCOMPARE(int(db.RecordRuntime(kMac, reply)), result);
        // A rejected reply writes no row. Zero writes the day with 00:00.
        QCOMPARE(rowsOf(db, kMac), result == CSqliteOperate::E_RR_REJECTED
                                       ? QStringList{}
                                       : QStringList{QStringLiteral("2026-06-10 00:00")});
    }

    void replyWithoutNumberLeavesTheDayAlone()
    {
        // One garbled answer in the middle of a power-on period: the period is counted once.
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        Clock::setNow(at(QStringLiteral("2026-06-10 10:00:00")));
        QCOMPARE(db.RecordRuntime(kMac, QByteArray("5400")), CSqliteOperate::E_RR_RECORDED);
        Clock::setNow(at(QStringLiteral("2026-06-10 10:01:00")));
        // The rejected reply does not end the period, so 5700 still continues it: 01:35, not 01:35
        // plus another five minutes.
        QCOMPARE(db.RecordRuntime(kMac, QByteArray("")), CSqliteOperate::E_RR_REJECTED);
        Clock::setNow(at(QStringLiteral("2026-06-10 10:05:00")));
        QCOMPARE(db.RecordRuntime(kMac, QByteArray("5700")), CSqliteOperate::E_RR_RECORDED);
        QCOMPARE(rowsOf(db, kMac), QStringList{QStringLiteral("2026-06-10 01:35")});
    }

    void deviceWithoutMacIsNotRecorded()
    {
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        Clock::setNow(at(QStringLiteral("2026-06-10 10:00:00")));
        // An empty MAC is rejected, and nothing is stored under it.
        QCOMPARE(db.RecordRuntime(QString(), 600), CSqliteOperate::E_RR_REJECTED);
        QCOMPARE(rowsOf(db, QString()), QStringList{});
    }

    void untrustedMacIsStoredIntact_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::newRow("quote") << QStringLiteral("00:11:22:33:44:5'");
        QTest::newRow("statement") << QStringLiteral("x' or '1'='1");
        QTest::newRow("drop") << QStringLiteral("a'); drop table report; --");
    }

    void untrustedMacIsStoredIntact()
    {
        QFETCH(QString, mac);
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        Clock::setNow(at(QStringLiteral("2026-06-10 10:00:00")));
        // A row for another MAC is written first, so the check at the end shows it untouched by
        // the quoted text.
        QCOMPARE(db.RecordRuntime(kMac, 600), CSqliteOperate::E_RR_RECORDED);
        QCOMPARE(db.RecordRuntime(mac, 5400), CSqliteOperate::E_RR_RECORDED);
        // Moves the faked now five minutes on, to 10:05.
        Clock::advance(300);
        QCOMPARE(db.RecordRuntime(mac, 5700), CSqliteOperate::E_RR_RECORDED);

        QList<T_tagReporting> rows;
        QCOMPARE(db.SelectSomeData(0, mac, QStringLiteral("2026-06-01"), QStringLiteral("2026-06-30"), rows),
                 1);
        QCOMPARE(rows.at(0).mac, mac);
        QCOMPARE(rows.at(0).usetime, QStringLiteral("01:35"));
        // kMac still holds its own 00:10, so the table survived the hostile MAC.
        QCOMPARE(rowsOf(db, kMac), QStringList{QStringLiteral("2026-06-10 00:10")});
    }

    void selectSomeDataAppendsTheRange()
    {
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        for (int day = 1; day <= 5; ++day)
            QVERIFY(db.InsertData(0, kMac, QStringLiteral("2026-06-0%1").arg(day), QStringLiteral("01:00"),
                                  QStringLiteral("2026-06-0%1 08:00:00").arg(day)));
        // A type 1 row on a day inside the range must not appear in the type 0 query.
        QVERIFY(db.InsertData(1, kMac, QStringLiteral("2026-06-03"), QStringLiteral("02:00"), QString()));
        QList<T_tagReporting> rows{T_tagReporting{}};
        // The list is prefilled with one entry. Three days match, and the return value 4 is the
        // list's size after appending.
        QCOMPARE(db.SelectSomeData(0, kMac, QStringLiteral("2026-06-02"), QStringLiteral("2026-06-04"), rows),
                 4);
        QCOMPARE(rows.at(1).date, QStringLiteral("2026-06-02"));
        QCOMPARE(rows.at(3).date, QStringLiteral("2026-06-04"));
        QList<T_tagReporting> display;
        QCOMPARE(
            db.SelectSomeData(1, kMac, QStringLiteral("2026-06-01"), QStringLiteral("2026-06-30"), display),
            1);
        QCOMPARE(display.at(0).usetime, QStringLiteral("02:00"));
        QList<T_tagReporting> none;
        // A reversed range matches nothing.
        QCOMPARE(db.SelectSomeData(0, kMac, QStringLiteral("2026-06-04"), QStringLiteral("2026-06-02"), none),
                 0);
    }

    void failedStatementIsRetriedByTheNextReply()
    {
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_path));
        RawConnection raw(m_path);
        Clock::setNow(at(QStringLiteral("2026-06-10 10:00:00")));
        QCOMPARE(db.RecordRuntime(kMac, 5400), CSqliteOperate::E_RR_RECORDED);

        // Renaming the table behind the object makes its next statement fail.
        QVERIFY(raw.exec(QStringLiteral("alter table report rename to report_away")));
        Clock::advance(300);
        QCOMPARE(db.RecordRuntime(kMac, 5700), CSqliteOperate::E_RR_FAILED);
        QVERIFY(raw.exec(QStringLiteral("alter table report_away rename to report")));

        Clock::advance(300);
        // 6000 s at 10:10 is still the 08:30 start, so the day becomes 01:40 and the failed update
        // is made up by this one.
        QCOMPARE(db.RecordRuntime(kMac, 6000), CSqliteOperate::E_RR_RECORDED);
        QCOMPARE(rowsOf(db, kMac), QStringList{QStringLiteral("2026-06-10 01:40")});
    }

    void databaseThatCannotBeOpenedRecordsNothing()
    {
        // A plain file where a folder is expected makes the path below it impossible to create.
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        CSqliteOperate db;
        QVERIFY(!db.OpenDatabase(blocker.fileName() + QStringLiteral("/reporting.db")));
        QVERIFY(!db.IsOpen());
        Clock::setNow(at(QStringLiteral("2026-06-10 10:00:00")));
        // Every later call refuses while no file is open, with its own result for no database.
        QCOMPARE(db.RecordRuntime(kMac, 5400), CSqliteOperate::E_RR_NO_DATABASE);
        QVERIFY(!db.InsertData(0, kMac, QStringLiteral("2026-06-10"), QStringLiteral("01:00"), QString()));
        QString usetime, starttime;
        QVERIFY(!db.SelectDataFromMacandDate(kMac, QStringLiteral("2026-06-10"), usetime, starttime));
        QList<T_tagReporting> rows;
        QCOMPARE(db.SelectSomeData(0, kMac, QStringLiteral("2026-06-01"), QStringLiteral("2026-06-30"), rows),
                 0);

        // A later open at a usable place works normally.
        QVERIFY(db.OpenDatabase(m_path));
        QCOMPARE(db.RecordRuntime(kMac, 5400), CSqliteOperate::E_RR_RECORDED);
    }

    void twoObjectsCanBeOpenAtOnce()
    {
        CSqliteOperate first;
        CSqliteOperate second;
        QVERIFY(first.OpenDatabase(m_path));
        // Each object keeps its own connection, so a reply recorded through the first leaves the
        // second file empty.
        QVERIFY(second.OpenDatabase(m_dir.filePath(QStringLiteral("other.db"))));
        Clock::setNow(at(QStringLiteral("2026-06-10 10:00:00")));
        QCOMPARE(first.RecordRuntime(kMac, 60), CSqliteOperate::E_RR_RECORDED);
        QCOMPARE(rowsOf(first, kMac).size(), 1);
        QCOMPARE(rowsOf(second, kMac).size(), 0);
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestSqliteOperate)
#include "tst_sqliteoperate.moc"
