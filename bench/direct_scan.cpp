// How a large address-range scan behaves: the time until every simulated unit is in the
// registry, the longest the event loop waits meanwhile, the open descriptors and the
// memory. Two runs: a /24 with 200 units and 54 empty addresses, and a /16 with 500 units
// spread over it.
//   scripts/netns-run build/bench/bench_direct_scan [units24] [units16]
#include "core/common/bchelper.h"
#include "core/common/timing.h"
#include "core/ipscan/ddpworker.h"
#include "core/registry/hoidevmgr.h"
#include "unitsimfleet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {
int OpenDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString WriteProductConfig(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("<?xml version=\"1.0\"?>\n<hoiprod><product id=\"TXE\" name=\"Encoder\" type=\"tx\"/>"
                   "<product id=\"RXE\" name=\"Decoder\" type=\"rx\" tx=\"TXE\"/></hoiprod>\n");
    return path;
}

void Run(const char *name, const QString &range, const QList<QHostAddress> &unitAddresses)
{
    QTemporaryDir dir;
    UnitSimFleet fleet;
    for (int i = 0; i < unitAddresses.size(); ++i) {
        UnitSetup spec;
        spec.address = unitAddresses.at(i);
        spec.hostName = QStringLiteral("TXE-B%1").arg(i);
        spec.building = QStringLiteral("Bench");
        if (!fleet.addUnit(spec)) {
            std::printf("unit %d could not start\n", i);
            return;
        }
    }
    CHOIDevMgr mgr(nullptr, dir.filePath(QStringLiteral("usage.db")));
    mgr.LoadProductConfig(WriteProductConfig(dir));
    DDPWorker worker(&mgr);
    const int fdBase = OpenDescriptors();
    int fdMost = fdBase;
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, sinceTick.restart());
        fdMost = qMax(fdMost, OpenDescriptors());
    });

    QElapsedTimer clock;
    clock.start();
    QList<QString> addresses;
    bcHelper::ParserIPRange(range, addresses);
    const qint64 parseMs = clock.elapsed();
    qint64 allFoundMs = -1;
    QEventLoop loop;
    QObject::connect(&worker, &DDPWorker::sigRunResult, &loop, &QEventLoop::quit);
    QObject::connect(&worker, &DDPWorker::sigProgress, [&] {
        if (allFoundMs < 0 && mgr.GetDevices().size() >= unitAddresses.size())
            allFoundMs = clock.elapsed();
    });
    QElapsedTimer work;
    work.start();
    worker.doWork(addresses);
    const qint64 doWorkMs = work.elapsed();
    sinceTick.start();
    ticker.start(10);
    loop.exec();
    const qint64 totalMs = clock.elapsed();
    ticker.stop();
    std::printf("%s: %d addresses, %d units; expand %lld ms, doWork %lld ms; all units in the registry after "
                "%lld ms, scan over after %lld ms; found %d; longest event-loop gap %lld ms; descriptors "
                "%d at start, at most %d (+%d, bound %d); max RSS %ld MiB\n",
                name, int(addresses.size()), int(unitAddresses.size()), parseMs, doWorkMs, allFoundMs,
                totalMs, int(mgr.GetDevices().size()), longestGap, fdBase, fdMost, fdMost - fdBase,
                worker.GetMaxInFlight(), MaxRssKb() / 1024);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int units24 = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 200;
    const int units16 = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 500;
    Timing::instance().onlineFirstRunMs = 24 * 3600 * 1000; // no background checks in the way
    Timing::instance().onlineCheckMs = 24 * 3600 * 1000;

    QList<QHostAddress> a;
    for (int i = 0; i < units24; ++i)
        a << QHostAddress(QStringLiteral("127.10.1.%1").arg(1 + i));
    Run("/24", QStringLiteral("127.10.1.0-1.255"), a);

    QList<QHostAddress> b;
    for (int i = 0; i < units16; ++i) {
        const int n = (i * 65536) / units16 + 97; // spread evenly, away from .0
        b << QHostAddress(QStringLiteral("127.20.%1.%2").arg((n >> 8) & 255).arg(qMax(1, n & 255)));
    }
    Run("/16", QStringLiteral("127.20.0.0-255.255"), b);
    return 0;
}
