// The manager's schedule side alone, for a test that kills it: a registry over the device
// list in the (inherited) documents folder, with a clock that starts a new day at 08:00:00
// every few milliseconds, so a counted daily schedule fires as often as its count allows.
// Arguments: the product configuration, the first day (yyyy-MM-dd), the usage database.
// Prints "READY" once the list is loaded; runs until it is killed.
#include "core/common/clock.h"
#include "core/common/timing.h"
#include "core/registry/hoidevmgr.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    Timing &timing = Timing::instance();
    timing.onlineFirstRunMs = 24 * 3600 * 1000; // no search: only the schedule's own connection
    timing.scheduleCheckMs = 2;
    timing.scheduleRecordMs = 40; // a firing waits a while: a kill often comes inside
    Clock::setNow(QDateTime(QDate::fromString(args.at(2), Qt::ISODate), QTime(8, 0, 0)));

    CHOIDevMgr mgr(nullptr, args.at(3));
    if (!mgr.LoadProductConfig(args.at(1)) || !mgr.LoadDevInfoFile())
        return 3;
    QTimer day;
    QObject::connect(&day, &QTimer::timeout, [] { Clock::advance(24 * 3600); });
    day.start(30);
    std::printf("READY\n");
    std::fflush(stdout);
    return app.exec();
}
