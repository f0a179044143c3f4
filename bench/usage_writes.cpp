// GUI-thread time of one online check's run-time writes for a whole fleet: every unit's
// reply recorded as the registry did it (a transaction per reply, with the old rollback
// journal and full syncs, then with the write-ahead log), one transaction for all replies
// on the calling thread, and the replies handed to the CUsageWriter thread.
//
//   bench_usage_writes [units] [cycles] [old-sample] [folder]
//       defaults: 10000 units, 3 cycles (the first inserts the day rows, the others update
//       them, 5 s apart), 300 replies timed with the old settings (their cost per reply
//       times the fleet gives the cycle: a full cycle would take minutes), a temporary folder
#include "core/common/clock.h"
#include "core/reporting/sqliteoperate.h"
#include "core/reporting/usagewriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {
QString macOf(int unit)
{
    return QStringLiteral("02:00:7f:00:%1:%2")
        .arg((1 + unit / 254) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(1 + unit % 254, 2, 16, QLatin1Char('0'));
}

QByteArray runtimeOf(int unit, int cycle)
{
    return QByteArray::number(3600 + (unit * 7) % 30000 + cycle * 5);
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void row(const char *mode, int cycle, int replies, double guiMs, double guiCpuMs, double writtenMs,
         double writerCpuMs, const char *note = "")
{
    std::printf("| %-34s | %5d | %7d | %10.1f | %10.1f | %12.1f | %11.1f | %s\n", mode, cycle, replies, guiMs,
                guiCpuMs, writtenMs, writerCpuMs, note);
    std::fflush(stdout);
}

bool exec(const QString &connection, const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(connection));
    return query.exec(sql);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QStringList args = app.arguments();
    const int units = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int cycles = args.size() > 2 ? args.at(2).toInt() : 3;
    const int oldSample = args.size() > 3 ? args.at(3).toInt() : 300;
    QTemporaryDir tmp(args.size() > 4 ? args.at(4) + QStringLiteral("/usage-writes-XXXXXX") : QString());
    if (!tmp.isValid())
        return 1;
    const QDateTime start(QDate::currentDate(), QTime(10, 0));

    std::printf("| %-34s | cycle | replies | GUI ms     | GUI CPU ms | written (ms) | writer CPU  | note\n",
                "mode");
    std::printf("|%s|-------|---------|------------|------------|--------------|-------------|\n",
                QByteArray(36, '-').constData());

    // A transaction per reply, on the calling thread: the old settings and the new.
    for (const bool oldSettings : {true, false}) {
        CSqliteOperate db;
        if (!db.OpenDatabase(tmp.filePath(oldSettings ? QStringLiteral("old.db") : QStringLiteral("wal.db"))))
            return 1;
        if (oldSettings && !(exec(db.ConnectionName(), QStringLiteral("pragma journal_mode=delete")) &&
                             exec(db.ConnectionName(), QStringLiteral("pragma synchronous=full"))))
            return 1;
        Clock::setNow(start);
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            const int timed = oldSettings ? qMin(units, oldSample) : units;
            QElapsedTimer wall;
            const double cpu0 = threadCpuMs();
            wall.start();
            for (int u = 0; u < timed; ++u)
                db.RecordRuntime(macOf(u), runtimeOf(u, cycle));
            const double ms = wall.nsecsElapsed() / 1e6;
            const double cpu = threadCpuMs() - cpu0;
            // The untimed rest of the fleet, so that the next cycle finds every unit's rows.
            if (timed < units && cycle == 1) {
                QSqlDatabase connection = QSqlDatabase::database(db.ConnectionName());
                connection.transaction();
                for (int u = timed; u < units; ++u)
                    db.InsertData(0, macOf(u), start.date().toString(QStringLiteral("yyyy-MM-dd")),
                                  QStringLiteral("01:00"),
                                  start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                connection.commit();
            }
            const double scale = double(units) / timed;
            row(oldSettings ? "per reply, rollback journal, full" : "per reply, write-ahead log", cycle,
                units, ms * scale, cpu * scale, ms * scale, 0, timed < units ? "from a sample" : "");
            Clock::advance(5);
        }
    }

    // One transaction for the cycle, on the calling thread.
    {
        CSqliteOperate db;
        if (!db.OpenDatabase(tmp.filePath(QStringLiteral("batch.db"))))
            return 1;
        Clock::setNow(start);
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            QVector<CSqliteOperate::T_tagRuntimeReply> replies;
            replies.reserve(units);
            QElapsedTimer wall;
            const double cpu0 = threadCpuMs();
            wall.start();
            for (int u = 0; u < units; ++u)
                replies.append({macOf(u), runtimeOf(u, cycle), Clock::now(), Clock::monotonicMs()});
            const int recorded = db.RecordRuntimes(replies);
            const double ms = wall.nsecsElapsed() / 1e6;
            row("one transaction, calling thread", cycle, recorded, ms, threadCpuMs() - cpu0, ms, 0);
            Clock::advance(5);
        }
    }

    // The writer thread: the GUI thread hands the replies over; Flush() waits for the
    // commit (the product never waits, it is here to time the thread).
    {
        CUsageWriter writer;
        if (!writer.Open(tmp.filePath(QStringLiteral("writer.db"))))
            return 1;
        Clock::setNow(start);
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            const CUsageWriter::T_tagStats before = writer.GetStats();
            QElapsedTimer wall;
            const double cpu0 = threadCpuMs();
            const double proc0 = processCpuMs();
            wall.start();
            for (int u = 0; u < units; ++u)
                writer.Record(macOf(u), runtimeOf(u, cycle));
            const double handMs = wall.nsecsElapsed() / 1e6;
            const double handCpu = threadCpuMs() - cpu0;
            writer.Flush();
            const double writtenMs = wall.nsecsElapsed() / 1e6;
            const double writerCpu = (processCpuMs() - proc0) - (threadCpuMs() - cpu0);
            const CUsageWriter::T_tagStats after = writer.GetStats();
            row("writer thread", cycle, int(after.nRecorded - before.nRecorded), handMs, handCpu, writtenMs,
                writerCpu,
                qPrintable(QStringLiteral("%1 transaction(s)").arg(after.nBatches - before.nBatches)));
            Clock::advance(5);
        }
    }

    // What opening costs the caller at start-up, with the fleet's periods to read back.
    {
        QElapsedTimer wall;
        wall.start();
        CSqliteOperate db;
        const bool open = db.OpenDatabase(tmp.filePath(QStringLiteral("writer.db")));
        const double dbMs = wall.nsecsElapsed() / 1e6;
        CUsageWriter writer;
        const bool writerOpen = open && writer.Open(db.DatabasePath());
        const double writerMs = wall.nsecsElapsed() / 1e6 - dbMs;
        std::printf(
            "\nopening at start-up with %d units' periods stored: database %.1f ms, writer %.1f ms%s\n",
            units, dbMs, writerMs, writerOpen ? "" : " (failed)");
    }
    return 0;
}
