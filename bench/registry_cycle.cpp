// What one online check costs the GUI thread in the registry alone, for fleets of N units,
// without sockets: N devices in the device list, then per "cycle" every device sends its
// run-time request and receives the answer (the two progress-log lines the registry writes
// for them), and every unit's search reply goes through slotOnFoundDevice. Also: the time to
// put N devices into the registry (the start-up load), and the processor time the idle
// event loop uses per second with N devices (their schedule checks).
//   scripts/netns-run build/bench/bench_registry_cycle [N ...]   (default 500 2000 10000)
// The usage database is not touched (no run-time answer is parsed).
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
QString WriteProductConfig(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("<?xml version=\"1.0\"?>\n<hoiprod><product id=\"TXE\" name=\"Encoder\" type=\"tx\"/>"
                   "<product id=\"RXE\" name=\"Decoder\" type=\"rx\" tx=\"TXE\"/></hoiprod>\n");
    return path;
}

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

QString Mac(int i)
{
    return QStringLiteral("02:00:7f:%1:%2:%3")
        .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(i & 0xff, 2, 16, QLatin1Char('0'));
}

QString Ip(int i)
{
    return QStringLiteral("127.0.%1.%2").arg(1 + i / 254).arg(1 + i % 254);
}

void Run(int n)
{
    QTemporaryDir dir;
    CHOIDevMgr mgr(nullptr, dir.filePath(QStringLiteral("usage.db")));
    mgr.LoadProductConfig(WriteProductConfig(dir));
    const ProductInfo *pProduct = mgr.FindProduct(QStringLiteral("TXE-1"));

    QElapsedTimer clock;
    clock.start();
    std::vector<CHOIDev *> devices;
    devices.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        CHOIDev *pDev = mgr.CreateDevice(*pProduct);
        pDev->SetHostName(QStringLiteral("TXE-R%1").arg(i));
        pDev->SetName(pDev->GetHostName());
        pDev->SetMac(Mac(i));
        pDev->SetIpAddr(Ip(i));
        pDev->SetBuilding(QStringLiteral("B%1").arg(i % 7));
        pDev->SetFloor(QStringLiteral("F%1").arg(i % 5));
        mgr.AddDevice(pDev);
        devices.push_back(pDev);
    }
    const qint64 loadMs = clock.elapsed();

    // Traffic of one cycle: request out, answer in, for every unit.
    const QByteArray request("get dev runtime\r\n");
    const QByteArray answer("rsp get dev runtime 5400");
    std::vector<double> trafficMs;
    for (int round = 0; round < 3; ++round) {
        clock.restart();
        for (CHOIDev *pDev : devices) {
            emit pDev->OnSendData(request, true);
            emit pDev->OnRecvData(answer);
        }
        trafficMs.push_back(clock.nsecsElapsed() / 1e6);
    }

    // The search replies of one cycle.
    std::vector<QByteArray> macs, ips, hosts;
    for (int i = 0; i < n; ++i) {
        macs.push_back(Mac(i).toLatin1());
        ips.push_back(Ip(i).toLatin1());
        hosts.push_back(QStringLiteral("TXE-R%1").arg(i).toLatin1());
    }
    std::vector<double> repliesMs;
    for (int round = 0; round < 3; ++round) {
        clock.restart();
        for (int i = 0; i < n; ++i)
            mgr.slotOnFoundDevice(
                macs[size_t(i)], hosts[size_t(i)], QByteArray("B") + QByteArray::number(i % 7),
                QByteArray("F") + QByteArray::number(i % 5), hosts[size_t(i)], ips[size_t(i)], 0);
        repliesMs.push_back(clock.nsecsElapsed() / 1e6);
    }

    // The idle event loop for three seconds.
    const double cpuBefore = CpuMs();
    QTimer::singleShot(3000, qApp, &QCoreApplication::quit);
    qApp->exec();
    const double idleCpuPerSecond = (CpuMs() - cpuBefore) / 3.0;

    std::sort(trafficMs.begin(), trafficMs.end());
    std::sort(repliesMs.begin(), repliesMs.end());
    std::printf("| %6d | %8lld | %10.1f | %10.1f | %8.1f |\n", n, loadMs, trafficMs[1], repliesMs[1],
                idleCpuPerSecond);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {500, 2000, 10000};
    std::printf("| units  | load (ms) | traffic (ms) | replies (ms) | idle CPU (ms/s) |\n");
    for (int n : sizes)
        Run(n);
    return 0;
}
