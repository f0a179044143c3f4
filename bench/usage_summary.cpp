// How long a building's usage summary takes: 200 rooms over a school year (365 day rows
// each) in the usage database, summed per room by CUsageSummary (the query alone), and
// shown by the summary panel of the Reporting building level (query, table, chart and
// one paint of the panel). Run inside scripts/netns-run with QT_QPA_PLATFORM=offscreen.
//   bench_usage_summary [rooms] [days] [runs]
#include "core/registry/hoidevmgr.h"
#include "core/reporting/sqliteoperate.h"
#include "core/reporting/usagesummary.h"
#include "core/reporting/usetime.h"
#include "ui/reporting/usagesummarypanel.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
struct Stats
{
    // median, mean and max are wall-clock milliseconds; cpuMedian is the median of this thread's
    // processor time per run.
    double median, mean, max, cpuMedian;
};

// CPU time of this thread: on a shared machine the wall time also counts other programs.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Takes the vector by value so that sorting does not reorder the caller's copy. With an even count
// it picks the upper middle: 30 runs give index 15.
double Median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Each run times work() by wall clock and by thread processor time. Mean and max are computed from
// the wall times only.
Stats Measure(int runs, const std::function<void()> &work)
{
    QVector<double> ms;
    QVector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpuStart = CpuMs();
        timer.start();
        work();
        ms << timer.nsecsElapsed() / 1e6;
        cpu << CpuMs() - cpuStart;
    }
    double sum = 0;
    for (double v : ms)
        sum += v;
    return {Median(ms), sum / ms.size(), *std::max_element(ms.cbegin(), ms.cend()), Median(cpu)};
}
} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is built, because the platform plugin is chosen in its constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rooms = argc > 1 ? atoi(argv[1]) : 200;
    const int days = argc > 2 ? atoi(argv[2]) : 365;
    const int runs = argc > 3 ? atoi(argv[3]) : 30;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reporting.db"));
    const QDate first(2025, 9, 1);
    // With the default 365 days, the range runs from 2025-09-01 to 2026-08-31.
    const QDate last = first.addDays(days - 1);
    QList<QPair<QString, QString>> list;
    {
        // db goes out of scope at the end of the block, before the manager opens the same file.
        CSqliteOperate db;
        if (!db.OpenDatabase(path))
            return 1;
        QElapsedTimer fill;
        fill.start();
        // Uses CSqliteOperate's own connection, so every InsertData call falls inside this one
        // transaction.
        QSqlDatabase connection = QSqlDatabase::database(db.ConnectionName());
        connection.transaction();
        for (int r = 0; r < rooms; ++r) {
            // Room r gets r/256 and r%256 as the last two hex bytes, so room 300 ends in 01:2c.
            // Its name is R400.
            const QString mac = QStringLiteral("02:00:7f:00:%1:%2")
                                    .arg(r / 256, 2, 16, QLatin1Char('0'))
                                    .arg(r % 256, 2, 16, QLatin1Char('0'));
            list.append({mac, QStringLiteral("R%1").arg(r + 100)});
            for (int d = 0; d < days; ++d) {
                const QDate day = first.addDays(d);
                // Each day's use stays under 600 minutes and differs by room and day: room 1 on
                // day 2 gets (7+26)%600 = 33 minutes.
                db.InsertData(0, mac, day.toString(QStringLiteral("yyyy-MM-dd")),
                              UseTime::FromMinutes((r * 7 + d * 13) % 600),
                              day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 07:30:00"));
            }
        }
        connection.commit();
        printf("filled %d rows in %.1f s\n", rooms * days, fill.elapsed() / 1000.0);
    }

    CHOIDevMgr mgr(nullptr, path);
    const QString from = first.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = last.toString(QStringLiteral("yyyy-MM-dd"));
    // Builds a fresh CUsageSummary on every run, so its construction is timed together with the
    // query.
    const Stats query = Measure(runs, [&]() { CUsageSummary(mgr.GetSqlite()).Summarize(0, list, from, to); });
    UsageSummaryPanel panel(&mgr);
    panel.resize(1000, 600);
    panel.SetRooms(QStringLiteral("North Hall"), list);
    const Stats shown = Measure(runs, [&]() {
        panel.SetRange(from, to);
        // grab() renders the widget, which adds one paint to the timed work.
        panel.grab();
    });
    printf("%d rooms x %d days, %d runs\n", rooms, days, runs);
    printf("| step | median (ms) | mean (ms) | max (ms) | CPU median (ms) |\n|---|---|---|---|---|\n");
    printf("| summary query | %.1f | %.1f | %.1f | %.1f |\n", query.median, query.mean, query.max,
           query.cpuMedian);
    printf("| panel: query, table, chart, paint | %.1f | %.1f | %.1f | %.1f |\n", shown.median, shown.mean,
           shown.max, shown.cpuMedian);
    // Prints the panel's last result so that the measured summary actually produced a total.
    printf("total of the last summary: %s\n",
           qPrintable(UseTime::FromMinutes(panel.GetSummary().TotalMinutes())));
    return 0;
}
