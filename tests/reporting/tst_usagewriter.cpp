// The usage writer: replies handed over from one thread are written on another, as the
// direct path writes them, and a writer killed at any moment leaves a whole database that
// the next start continues without counting anything twice.
#include "core/common/clock.h"
#include "core/reporting/sqliteoperate.h"
#include "core/reporting/usagewriter.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {
const QString kMac = QStringLiteral("00:11:22:33:44:55");

QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Every row of a MAC as "date usetime starttime", in date order, read through a connection
// of the test's own.
QStringList rowsOf(const QString &path, const QString &mac)
{
    CSqliteOperate db;
    if (!db.OpenDatabase(path))
        return {QStringLiteral("not open")};
    QSqlQuery query(QSqlDatabase::database(db.ConnectionName()));
    query.prepare(QStringLiteral("select date,usetime,starttime from report where mac = ? order by date"));
    query.addBindValue(mac);
    QStringList rows;
    if (query.exec())
        while (query.next())
            rows << QStringLiteral("%1 %2 %3")
                        .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
    return rows;
}
} // namespace

class TestUsageWriter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
        QVERIFY(m_dir.isValid());
    }

    void cleanup() { Clock::useSystemTime(); }

    // "Now" is the moment a reply is handed in, however late the thread writes it; and
    // the writer's rows are those the direct path writes for the same replies.
    void repliesAreWrittenAsTheyArrived()
    {
        const QString path = m_dir.filePath(QStringLiteral("arrived.db"));
        const QString direct = m_dir.filePath(QStringLiteral("direct.db"));
        const QList<QPair<QString, QByteArray>> replies = {
            {QStringLiteral("2026-06-09 23:50:00"), "3000"},  // on since 23:00 yesterday
            {QStringLiteral("2026-06-10 09:15:00"), "36900"}, // the same period the next morning
            {QStringLiteral("2026-06-10 09:20:00"), "600"},   // restarted at 09:10: 9:10 before, 10 min since
        };
        CUsageWriter writer;
        QVERIFY(writer.Open(path));
        CSqliteOperate reference;
        QVERIFY(reference.OpenDatabase(direct));
        for (const auto &reply : replies) {
            Clock::setNow(at(reply.first));
            writer.Record(kMac, reply.second);
            QCOMPARE(reference.RecordRuntime(kMac, reply.second), CSqliteOperate::E_RR_RECORDED);
        }
        Clock::setNow(at(QStringLiteral("2026-06-12 12:00:00"))); // written later than that
        writer.Flush();
        const QStringList expected = {QStringLiteral("2026-06-09 01:00 2026-06-09 23:00:00"),
                                      QStringLiteral("2026-06-10 09:20 2026-06-10 09:10:00")};
        QCOMPARE(rowsOf(path, kMac), expected);
        QCOMPARE(rowsOf(direct, kMac), expected);
        QCOMPARE(writer.GetStats().nRecorded, qint64(3));
    }

    void batchKeepsEveryReplysOutcome()
    {
        CSqliteOperate db;
        QVERIFY(db.OpenDatabase(m_dir.filePath(QStringLiteral("batch.db"))));
        const QDateTime now = at(QStringLiteral("2026-06-10 10:00:00"));
        const QVector<CSqliteOperate::T_tagRuntimeReply> replies = {
            {kMac, "5400", now, 0},
            {QStringLiteral("00:11:22:33:44:66"), "runtime", now, 0},
            {QString(), "60", now, 0},
            {QStringLiteral("00:11:22:33:44:77"), "-5", now, 0},
            {QStringLiteral("00:11:22:33:44:88"), " 120\r\n", now, 0},
        };
        QVector<CSqliteOperate::E_RuntimeResult> results;
        QCOMPARE(db.RecordRuntimes(replies, &results), 2);
        QCOMPARE(results, (QVector<CSqliteOperate::E_RuntimeResult>{
                              CSqliteOperate::E_RR_RECORDED, CSqliteOperate::E_RR_REJECTED,
                              CSqliteOperate::E_RR_REJECTED, CSqliteOperate::E_RR_REJECTED,
                              CSqliteOperate::E_RR_RECORDED}));
        QList<T_tagReporting> rows;
        QCOMPARE(db.SelectSomeData(0, kMac, QStringLiteral("2026-06-10"), QStringLiteral("2026-06-10"), rows),
                 1);
        QCOMPARE(rows.at(0).usetime, QStringLiteral("01:30"));
        QCOMPARE(db.SelectSomeData(0, QStringLiteral("00:11:22:33:44:66"), QStringLiteral("2026-06-01"),
                                   QStringLiteral("2026-06-30"), rows),
                 1); // nothing added
    }

    void closingWritesWhatWasHandedIn()
    {
        const QString path = m_dir.filePath(QStringLiteral("closing.db"));
        Clock::setNow(at(QStringLiteral("2026-06-10 10:00:00")));
        {
            CUsageWriter writer;
            QVERIFY(writer.Open(path));
            for (int u = 0; u < 50; ++u)
                writer.Record(QStringLiteral("02:00:00:00:%1:01").arg(u, 2, 16, QLatin1Char('0')), "5400");
        }
        QCOMPARE(rowsOf(path, QStringLiteral("02:00:00:00:31:01")),
                 QStringList{QStringLiteral("2026-06-10 01:30 2026-06-10 08:30:00")});
    }

    void databaseThatCannotBeOpenedTakesNothing()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CUsageWriter writer;
        QVERIFY(!writer.Open(blocker.fileName() + QStringLiteral("/reporting.db")));
        QVERIFY(!writer.IsOpen());
        writer.Record(kMac, "60");
        writer.Flush();
        QCOMPARE(writer.GetStats().nHandedIn, qint64(0));
    }

    // A writer killed again and again: the file stays whole, every (unit, day) has one row
    // that agrees with the stored period, nothing committed goes back, and a run started
    // after a kill continues the period instead of adding it a second time.
    void killedWriterLeavesAWholeDatabase()
    {
        const QString path = m_dir.filePath(QStringLiteral("killed.db"));
        constexpr int kUnits = 40;
        constexpr qint64 kRoundSeconds = 3600; // each run starts an hour of the clock later
        QRandomGenerator random(4711);
        QHash<QString, int> lastMinutes;
        for (int round = 0; round < 12; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QStringLiteral(USAGE_CHILD_EXE),
                        {path, QStringLiteral("2026-06-10"), QString::number(round * kRoundSeconds),
                         QString::number(kUnits)});
            QVERIFY(child.waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 20000);
            QCOMPARE(child.readLine(), QByteArray("READY\n"));
            QTest::qWait(random.bounded(5, 400));
            child.kill();
            QVERIFY(child.waitForFinished(10000));

            const QString raw = QStringLiteral("raw%1").arg(round);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), raw);
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery query(db);
                QVERIFY(query.exec(QStringLiteral("pragma integrity_check")) && query.next());
                QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
                QVERIFY(query.exec(
                    QStringLiteral("select r.mac, r.date, r.usetime, r.starttime, p.startdate, p.starttime, "
                                   "(select count(*) from report x where x.mac = r.mac and x.date = r.date) "
                                   "from report r left join report_period p on p.mac = r.mac")));
                int rows = 0;
                while (query.next()) {
                    ++rows;
                    const QString mac = query.value(0).toString();
                    QCOMPARE(query.value(6).toInt(), 1);
                    QCOMPARE(query.value(1).toString(), QStringLiteral("2026-06-10"));
                    QCOMPARE(query.value(3).toString(), QStringLiteral("2026-06-10 09:00:00"));
                    QCOMPARE(query.value(4).toString(), query.value(1).toString());
                    QCOMPARE(query.value(5).toString(), query.value(3).toString());
                    const QStringList hm = query.value(2).toString().split(QLatin1Char(':'));
                    const int minutes = hm.value(0).toInt() * 60 + hm.value(1).toInt();
                    QVERIFY2(minutes >= lastMinutes.value(mac), qPrintable(mac));
                    // One period, never added twice: at most the run time of this run's
                    // latest possible reply.
                    QVERIFY2(minutes <= (3600 + (round + 1) * kRoundSeconds) / 60,
                             qPrintable(query.value(2).toString()));
                    lastMinutes.insert(mac, minutes);
                }
                QCOMPARE(rows, kUnits);
            }
            QSqlDatabase::removeDatabase(raw);
        }
        QVERIFY(lastMinutes.value(QStringLiteral("02:00:00:00:00:01")) >= 60 + 11 * 60);
    }
};

QTEST_GUILESS_MAIN(TestUsageWriter)
#include "tst_usagewriter.moc"
