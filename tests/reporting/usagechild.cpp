// The usage writer alone, for a test that kills it: every 5 ms of real time is five seconds
// of the fixed clock, and every unit reports a run time of the same power-on period (started
// at 09:00 of the given day). Arguments: the database, the day (yyyy-MM-dd), the seconds
// after 10:00 at which this run starts, the number of units. Prints "READY" once the first
// replies are written; runs until it is killed.
#include "core/common/clock.h"
#include "core/reporting/usagewriter.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const QDateTime start(QDate::fromString(args.at(2), Qt::ISODate), QTime(10, 0));
    qint64 offset = args.at(3).toLongLong();
    const int units = args.at(4).toInt();
    Clock::setNow(start.addSecs(offset));

    CUsageWriter writer;
    if (!writer.Open(args.at(1)))
        return 3;
    const auto cycle = [&] {
        for (int u = 0; u < units; ++u)
            writer.Record(QStringLiteral("02:00:00:00:%1:01").arg(u, 2, 16, QLatin1Char('0')),
                          QByteArray::number(3600 + offset));
        offset += 5;
        Clock::advance(5);
    };
    cycle();
    writer.Flush();
    std::printf("READY\n");
    std::fflush(stdout);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, cycle);
    timer.start(5);
    return app.exec();
}
