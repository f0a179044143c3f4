// Cost of recording one run-time reply (the work the registry does for every online unit
// every online check) against a usage table of many rows, with and without the
// (mac, date) index.
//
//   bench_runtime_reply [rows] [folder]      defaults: 1000000 rows, a temporary folder
#include "core/common/clock.h"
#include "core/reporting/sqliteoperate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// fillTable divides rows by this count to get the number of days, so the default 1000000 rows
// become 2000 days of 500 rows each.
constexpr int kDevices = 500; // a large school district's fleet
const QString kRaw = QStringLiteral("bench_raw");

// The index's three low bytes become upper-case hex pairs after a fixed prefix, so device 250
// gives 00:1A:2B:00:00:FA.
QString macOf(int device)
{
    return QStringLiteral("00:1A:2B:%1:%2:%3")
        .arg((device >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((device >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(device & 0xff, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Runs the statement on the bench's own kRaw connection, not on the one CSqliteOperate opens. A
// failure prints the statement and the driver's error to stderr and returns false, so main can
// exit with 1.
bool rawExec(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(kRaw));
    if (query.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

// rows spread over kDevices units, one row per unit and day, days going back from `last`.
bool fillTable(qint64 rows, const QDate &last)
{
    // Creates the table itself, so the file must not already hold a report table (main removes the
    // file first).
    QSqlDatabase db = QSqlDatabase::database(kRaw);
    if (!rawExec(QStringLiteral("create table report ( type int,mac varchar(64), date varchar(64), "
                                "usetime varchar(64),starttime varchar(64))")))
        return false;
    // All inserts go into one transaction, and the function's result is the result of the commit.
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into report values (?, ?, ?,?,?)"));
    // Rounded up, and the loop starts at the oldest day. With 1000001 rows there are 2001 days:
    // days 2001 to 2 fill 500 rows each and day 1 gets the single remaining row. There is never a
    // row for `last` itself.
    const qint64 days = (rows + kDevices - 1) / kDevices;
    qint64 written = 0;
    for (qint64 day = days; day >= 1 && written < rows; --day) {
        const QDate date = last.addDays(-day);
        const QString dateText = date.toString(QStringLiteral("yyyy-MM-dd"));
        const QString start = dateText + QStringLiteral(" 07:45:00");
        for (int device = 0; device < kDevices && written < rows; ++device, ++written) {
            insert.bindValue(0, 0);
            insert.bindValue(1, macOf(device));
            insert.bindValue(2, dateText);
            insert.bindValue(3, QStringLiteral("08:15"));
            insert.bindValue(4, start);
            if (!insert.exec()) {
                std::fprintf(stderr, "insert: %s\n", qPrintable(insert.lastError().text()));
                return false;
            }
        }
    }
    return db.commit();
}

// All three figures are in microseconds, taken from the timer around RecordRuntime alone.
struct Measure
{
    double medianUs = 0;
    double meanUs = 0;
    double maxUs = 0;
};

// `replies` run-time replies of one unit five seconds apart (case A, steady state: one
// lookup and one update per reply).
Measure measure(CSqliteOperate &usage, const QString &mac, int replies, QDateTime &now, qint64 &runtime)
{
    std::vector<double> samples;
    samples.reserve(size_t(replies));
    // now and runtime are references, so consecutive calls continue one timeline. Starting at 7200
    // s, the five warm-up replies leave runtime at 7225.
    for (int i = 0; i < replies; ++i) {
        now = now.addSecs(5);
        runtime += 5;
        Clock::setNow(now);
        QElapsedTimer timer;
        timer.start();
        const auto result = usage.RecordRuntime(mac, runtime);
        samples.push_back(double(timer.nsecsElapsed()) / 1000.0);
        // A reply that is not recorded is reported but its time still counts in the samples.
        if (result != CSqliteOperate::E_RR_RECORDED)
            std::fprintf(stderr, "reply %d not recorded (%d)\n", i, int(result));
    }
    Measure m;
    // The median is taken from a sorted copy and the mean from the original samples. With an even
    // count this is the upper middle: 500 samples give index 250.
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    m.medianUs = sorted[sorted.size() / 2];
    m.maxUs = sorted.back();
    for (double s : samples)
        m.meanUs += s;
    m.meanUs /= double(samples.size());
    return m;
}

void print(const char *label, const Measure &m, int replies)
{
    std::printf("| %-16s | %7d | %12.1f | %12.1f | %12.1f |\n", label, replies, m.medianUs, m.meanUs,
                m.maxUs);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The per-statement debug lines would be measured too.
    QLoggingCategory::setFilterRules(QStringLiteral("orvix.*.debug=false"));
    const QStringList args = app.arguments();
    // A non-numeric argument converts to 0 rows, so the table is created empty.
    const qint64 rows = args.size() > 1 ? args.at(1).toLongLong() : 1000000;
    QTemporaryDir tmp;
    const QString folder = args.size() > 2 ? args.at(2) : tmp.path();
    const QString path = folder + QStringLiteral("/reporting-bench.db");
    // Without this, a file left by an earlier run in a given folder would make fillTable's create
    // table fail.
    QFile::remove(path);

    const QDate today(2026, 6, 10);
    {
        // The handle goes out of scope at the end of the block, but the kRaw connection stays
        // registered, which rawExec relies on for the drop index below.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kRaw);
        raw.setDatabaseName(path);
        if (!raw.open())
            return 1;
        QElapsedTimer fill;
        fill.start();
        if (!fillTable(rows, today))
            return 1;
        std::printf("table: %lld rows over %d units, filled in %.1f s\n", rows, kDevices,
                    double(fill.elapsed()) / 1000.0);
    }

    // The middle unit has a row on every filled day, like every other unit.
    const QString mac = macOf(kDevices / 2);
    QDateTime now(today, QTime(10, 0));
    qint64 runtime = 2 * 3600;

    CSqliteOperate usage;
    QElapsedTimer indexTimer;
    indexTimer.start();
    if (!usage.OpenDatabase(path)) // creates the (mac, date) index on the existing table
        return 1;
    std::printf("opening with index creation: %.1f s\n\n", double(indexTimer.elapsed()) / 1000.0);
    std::printf("| %-16s | %7s | %12s | %12s | %12s |\n", "table", "replies", "median (us)", "mean (us)",
                "max (us)");
    std::printf("|------------------|---------|--------------|--------------|--------------|\n");

    measure(usage, mac, 5, now, runtime); // warm-up: today's row is inserted here
    print("with index", measure(usage, mac, 500, now, runtime), 500);

    // Dropping the index by name on the shared file leaves CSqliteOperate's open connection to run
    // the later replies without it.
    if (!rawExec(QStringLiteral("drop index report_mac_date")))
        return 1;
    // Two unmeasured replies after the drop, matching the warm-up done before the indexed run.
    measure(usage, mac, 2, now, runtime);
    print("without index", measure(usage, mac, 30, now, runtime), 30);

    QSqlDatabase::removeDatabase(kRaw);
    return 0;
}
