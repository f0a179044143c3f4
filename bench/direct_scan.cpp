// How a large address-range scan behaves, seen from the manager alone: the simulated units run
// in a separate orvix-unitsim process, so every figure below is this process's own. Two runs:
// a /24 with 200 units and 56 empty addresses, and a /16 (65,536 addresses) with 500 units
// spread over it. Per run: the time until every unit is in the registry, the longest gap of a
// 10 ms timer on the event loop (how long the window would not answer) and the GUI thread's CPU
// time in it, the events that thread delivered by receiver and type (wall and CPU time), the
// open descriptors sampled by a thread of their own, and memory. With --window the scan runs
// in the main window (offscreen), started by its SCAN button, so that the tree, the pages and
// the status bar take their share of the same thread. BENCH_FD_KINDS=1 prints the kinds of
// descriptors open at each new high.
//   scripts/netns-run build/bench/bench_direct_scan [--window] [units24] [units16] [max in flight]
#include "core/common/bchelper.h"
#include "core/common/timing.h"
#include "core/ipscan/ddpworker.h"
#include "core/registry/hoidevmgr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#ifdef ORVIX_BENCH_WINDOW
#include "ui/shell/mainwindow.h"

#include <QApplication>
#include <QPushButton>

#include <memory>
using AppBase = QApplication;
#else
using AppBase = QCoreApplication;
#endif

namespace {

qint64 ThreadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

QString DescriptorKinds()
{
    QHash<QString, int> kinds;
    DIR *dir = opendir("/proc/self/fd");
    while (const dirent *e = readdir(dir)) {
        char link[256] = {};
        const QByteArray path = QByteArray("/proc/self/fd/") + e->d_name;
        const ssize_t n = readlink(path.constData(), link, sizeof link - 1);
        if (n > 0)
            ++kinds
                [QString::fromLatin1(link).section(QLatin1Char(':'), 0, 0).section(QLatin1Char('['), 0, 0)];
    }
    closedir(dir);
    QString out;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        out += QStringLiteral("%1=%2 ").arg(it.key()).arg(it.value());
    return out;
}

int OpenDescriptors()
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent *e = readdir(dir))
        if (e->d_name[0] != '.')
            ++n;
    closedir(dir);
    return n - 1; // the listing's own descriptor
}

long StatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).simplified().split(' ').value(0).toLong();
    return -1;
}

// Samples the process's descriptors every 2 ms and its resident size every 50 ms from a
// thread of its own, so that the sampling neither waits for nor holds up the event loop.
class Sampler
{
public:
    void Start()
    {
        m_fdScanMost = m_fdMost = m_fdBase = OpenDescriptors();
        m_rssMostKb = m_rssBaseKb = StatusKb("VmRSS:");
        m_stop = false;
        m_thread = std::thread([this] {
            for (int i = 0; !m_stop; ++i) {
                const int n = OpenDescriptors();
                m_fdMost = std::max(m_fdMost.load(), n);
                if (n - m_devices.load() > m_fdScanMost) {
                    m_fdScanMost = n - m_devices.load();
                    if (qEnvironmentVariableIsSet("BENCH_FD_KINDS"))
                        std::printf("    fd %d, devices %d: %s\n", n, m_devices.load(),
                                    qPrintable(DescriptorKinds()));
                }
                if (i % 25 == 0)
                    m_rssMostKb = std::max(m_rssMostKb.load(), StatusKb("VmRSS:"));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int m_fdBase = 0;
    std::atomic<int> m_fdMost{0};
    // Each unit found gets its own lasting channel from the registry; the scan's own
    // descriptors are what is open beyond those.
    std::atomic<int> m_devices{0};
    std::atomic<int> m_fdScanMost{0};
    long m_rssBaseKb = 0;
    std::atomic<long> m_rssMostKb{0};

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Times every event the GUI thread delivers (outermost only), so a long gap can be traced to
// the receiver and event type that held the loop.
class ProbeApp : public AppBase
{
public:
    using AppBase::AppBase;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_nDepth > 0 || !m_bTiming) {
            ++m_nDepth;
            const bool r = AppBase::notify(receiver, event);
            --m_nDepth;
            return r;
        }
        const QEvent::Type type = event->type();
        const char *className = receiver->metaObject()->className();
        const qint64 cpu0 = ThreadCpuUs();
        QElapsedTimer t;
        t.start();
        ++m_nDepth;
        const bool r = AppBase::notify(receiver, event);
        --m_nDepth;
        const qint64 us = t.nsecsElapsed() / 1000;
        const qint64 cpuUs = ThreadCpuUs() - cpu0;
        const QString key = QStringLiteral("%1/%2").arg(QLatin1String(className)).arg(int(type));
        Stat &i = m_interval[key];
        ++i.count;
        i.cpuUs += cpuUs;
        Stat &s = m_stats[key];
        ++s.count;
        s.totalUs += us;
        s.cpuUs += cpuUs;
        s.maxUs = std::max(s.maxUs, us);
        s.maxCpuUs = std::max(s.maxCpuUs, cpuUs);
        return r;
    }

    struct Stat
    {
        qint64 count = 0;
        qint64 totalUs = 0;
        qint64 maxUs = 0;
        qint64 cpuUs = 0;
        qint64 maxCpuUs = 0;
    };
    QHash<QString, Stat> m_stats;
    QHash<QString, Stat> m_interval; // since the last tick of the probe timer
    QHash<QString, Stat> m_worst;    // the interval with the most CPU
    bool m_bTiming = false;

private:
    int m_nDepth = 0;
};

QString WriteProductConfig(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("<?xml version=\"1.0\"?>\n<hoiprod><product id=\"TXE\" name=\"Encoder\" type=\"tx\"/>"
                   "<product id=\"RXE\" name=\"Decoder\" type=\"rx\" tx=\"TXE\"/></hoiprod>\n");
    return path;
}

QString WriteFleet(const QTemporaryDir &dir, const QList<QHostAddress> &addresses)
{
    QJsonArray units;
    for (int i = 0; i < addresses.size(); ++i)
        units.append(QJsonObject{{"model", "TXE"},
                                 {"hostName", QStringLiteral("TXE-B%1").arg(i)},
                                 {"building", "Bench"},
                                 {"floor", "1F"},
                                 {"address", addresses.at(i).toString()}});
    const QJsonObject root{{"models", QJsonObject{{"TXE", QJsonObject{{"type", "TX"}}}}}, {"units", units}};
    const QString path = dir.filePath(QStringLiteral("fleet.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    return path;
}

// Starts the simulator on the fleet and waits for its ready line.
bool StartSimulator(QProcess &sim, const QString &fleetPath)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(ORVIX_UNITSIM_PROGRAM),
              {QStringLiteral("--fleet"), fleetPath, QStringLiteral("--control-port"), QStringLiteral("0")});
    if (!sim.waitForStarted(10000))
        return false;
    QByteArray out;
    while (!out.contains('\n')) {
        if (!sim.waitForReadyRead(60000))
            return false;
        out += sim.readAllStandardOutput();
    }
    std::printf("  %s", out.constData());
    return out.startsWith("orvix-unitsim ready") && out.contains(" 0 units failed");
}

void Run(ProbeApp &app, const char *name, const QString &range, const QList<QHostAddress> &unitAddresses,
         int nMaxInFlight, bool bWindow)
{
    QTemporaryDir dir;
    QProcess sim;
    if (!StartSimulator(sim, WriteFleet(dir, unitAddresses))) {
        std::printf("%s: the simulator did not start\n", name);
        return;
    }
    {
        CHOIDevMgr mgr(nullptr, dir.filePath(QStringLiteral("usage.db")));
        mgr.LoadProductConfig(WriteProductConfig(dir));
#ifdef ORVIX_BENCH_WINDOW
        // The whole window: SCAN repeats the remembered range; the tree, the pages, the totals
        // and the status bar follow the scan on the same thread.
        std::unique_ptr<MainWindow> window;
        if (bWindow) {
            const QString ini = bcHelper::GetAppIniPath();
            QFile::remove(ini);
            bcHelper::WriteAppIniConfig(ini, QStringLiteral("BOOT"), QStringLiteral("first"),
                                        QStringLiteral("1"));
            bcHelper::WriteAppIniConfig(ini, QStringLiteral("DISCOVERY"), QStringLiteral("type"),
                                        QStringLiteral("0"));
            bcHelper::WriteAppIniConfig(ini, QStringLiteral("DISCOVERY"), QStringLiteral("ip_segment"),
                                        range);
            if (nMaxInFlight > 0)
                bcHelper::WriteAppIniConfig(ini, QStringLiteral("DISCOVERY"), QStringLiteral("max_detect"),
                                            QString::number(nMaxInFlight));
            window = std::make_unique<MainWindow>(&mgr);
            window->show();
            QElapsedTimer shown;
            shown.start();
            while (shown.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        DDPWorker ownWorker(&mgr);
        DDPWorker &worker = window ? *window->findChild<DDPWorker *>() : ownWorker;
#else
        Q_UNUSED(bWindow)
        DDPWorker worker(&mgr);
#endif
        if (nMaxInFlight > 0)
            worker.SetMaxInFlight(nMaxInFlight);

        qint64 longestGap = 0;
        qint64 longestGapAt = 0;
        qint64 longestGapCpuUs = 0;
        qint64 mostCpuBetweenTicksUs = 0;
        int gapsOver50 = 0;
        qint64 ticks = 0;
        int inFlightMost = 0;
        qint64 cpuAtTick = ThreadCpuUs();
        Sampler sampler;
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 gap = sinceTick.restart();
            const qint64 cpuNow = ThreadCpuUs();
            const qint64 cpuUs = cpuNow - cpuAtTick;
            cpuAtTick = cpuNow;
            ++ticks;
            if (gap > 50)
                ++gapsOver50;
            if (gap > longestGap) {
                longestGap = gap;
                longestGapAt = clock.elapsed();
                longestGapCpuUs = cpuUs;
            }
            if (cpuUs > mostCpuBetweenTicksUs) {
                mostCpuBetweenTicksUs = cpuUs;
                app.m_worst = app.m_interval;
            }
            app.m_interval.clear();
            inFlightMost = std::max(inFlightMost, worker.GetInFlight());
            sampler.m_devices = int(mgr.GetDevices().size());
        });

        sampler.Start();
        app.m_stats.clear();
        app.m_interval.clear();
        app.m_worst.clear();
        app.m_bTiming = true;
        // The probe runs from before the range is expanded: the first gap holds what SCAN
        // does at once (expanding the text and creating the work).
        QList<QString> addresses;
        const bool bOwnExpand = !bWindow; // SCAN in the window expands the range itself
        if (!bOwnExpand)
            bcHelper::ParserIPRange(range, addresses); // only to count the addresses
        clock.start();
        sinceTick.start();
        cpuAtTick = ThreadCpuUs();
        const qint64 cpuStart = cpuAtTick;
        ticker.start(10);
        if (bOwnExpand)
            bcHelper::ParserIPRange(range, addresses);
        const qint64 parseMs = clock.elapsed();
        const qint64 parseCpuUs = ThreadCpuUs() - cpuStart;
        qint64 allFoundMs = -1;
        QEventLoop loop;
        QObject::connect(&worker, &DDPWorker::sigRunResult, &loop, &QEventLoop::quit);
        QObject::connect(&mgr, &CHOIDevMgr::OnDetectNewDevice, [&] {
            sampler.m_devices = int(mgr.GetDevices().size());
            if (allFoundMs < 0 && mgr.GetDevices().size() >= unitAddresses.size())
                allFoundMs = clock.elapsed();
        });
        QElapsedTimer work;
        work.start();
        const qint64 workCpu0 = ThreadCpuUs();
#ifdef ORVIX_BENCH_WINDOW
        if (window)
            window->findChild<QPushButton *>(QStringLiteral("btnDiscoveryDevice"))->click();
        else
#endif
            worker.doWork(addresses);
        const qint64 doWorkMs = work.elapsed();
        const qint64 doWorkCpuUs = ThreadCpuUs() - workCpu0;
        loop.exec();
        const qint64 totalMs = clock.elapsed();
        const qint64 scanCpuMs = (ThreadCpuUs() - cpuStart) / 1000;
        ticker.stop();
        // What is left once the last detection reported: channels still on their way out.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        app.m_bTiming = false;
        sampler.Stop();
        const int fdAfter = OpenDescriptors();

        int found = 0;
        QSet<QString> wanted;
        for (const QHostAddress &a : unitAddresses)
            wanted.insert(a.toString());
        for (CHOIDev *pDev : mgr.GetDevices())
            if (wanted.contains(pDev->GetIpAddr()) && pDev->GetSearchType() == CHOIDev::E_SEARCH_DIRECT)
                ++found;

        std::printf("%s: %d addresses, %d units, bound %d\n"
                    "  expand %lld ms (CPU %.1f ms), %s %lld ms (CPU %.1f ms); all units in the registry "
                    "after %lld ms, scan over "
                    "after %lld ms; found %d\n"
                    "  GUI thread CPU %lld ms; longest gap of the 10 ms timer %lld ms (at %.1f s, %.1f ms of "
                    "it on the CPU), gaps over 50 ms: %d of %lld; most CPU between two ticks %.1f ms\n"
                    "  detections at once at most %d; descriptors %d before, at most %d (+%d), beyond the "
                    "found units' own channels at most +%d; %d after\n"
                    "  resident memory %ld MiB before, at most %ld MiB, %ld MiB after\n",
                    name, int(addresses.size()), int(unitAddresses.size()), worker.GetMaxInFlight(), parseMs,
                    parseCpuUs / 1000.0, bOwnExpand ? "doWork" : "SCAN (expand and doWork)", doWorkMs,
                    doWorkCpuUs / 1000.0, allFoundMs, totalMs, found, scanCpuMs, longestGap,
                    longestGapAt / 1000.0, longestGapCpuUs / 1000.0, gapsOver50, ticks,
                    mostCpuBetweenTicksUs / 1000.0, inFlightMost, sampler.m_fdBase, sampler.m_fdMost.load(),
                    sampler.m_fdMost.load() - sampler.m_fdBase,
                    sampler.m_fdScanMost.load() - sampler.m_fdBase, fdAfter, sampler.m_rssBaseKb / 1024,
                    sampler.m_rssMostKb.load() / 1024, StatusKb("VmRSS:") / 1024);
        QList<QPair<QString, ProbeApp::Stat>> stats;
        for (auto it = app.m_stats.cbegin(); it != app.m_stats.cend(); ++it)
            stats.append({it.key(), it.value()});
        std::sort(stats.begin(), stats.end(),
                  [](const auto &a, const auto &b) { return a.second.maxCpuUs > b.second.maxCpuUs; });
        std::printf("  events (receiver/event type: count, total ms, CPU ms, longest ms, longest CPU ms):\n");
        for (int i = 0; i < std::min(8, int(stats.size())); ++i) {
            const ProbeApp::Stat &st = stats.at(i).second;
            std::printf("    %s: %lld, %.1f, %.1f, %.1f, %.1f\n", qPrintable(stats.at(i).first), st.count,
                        st.totalUs / 1000.0, st.cpuUs / 1000.0, st.maxUs / 1000.0, st.maxCpuUs / 1000.0);
        }
        std::printf("  the interval with the most CPU (receiver/event type: count, CPU ms):\n");
        for (auto it = app.m_worst.cbegin(); it != app.m_worst.cend(); ++it)
            if (it.value().cpuUs >= 100)
                std::printf("    %s: %lld, %.1f\n", qPrintable(it.key()), it.value().count,
                            it.value().cpuUs / 1000.0);
    }
    sim.terminate();
    if (!sim.waitForFinished(10000))
        sim.kill();
}
} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    bool bWindow = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--window") == 0)
            bWindow = true;
        else
            args << QString::fromLocal8Bit(argv[i]);
    }
    // Everything the program writes (ini file, device list) goes to a folder of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProbeApp app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#ifndef ORVIX_BENCH_WINDOW
    if (bWindow) {
        std::printf("built without the window\n");
        return 2;
    }
#endif
    const int units24 = args.size() > 0 ? args.at(0).toInt() : 200;
    const int units16 = args.size() > 1 ? args.at(1).toInt() : 500;
    const int nMaxInFlight = args.size() > 2 ? args.at(2).toInt() : 0;
    Timing::instance().onlineFirstRunMs = 24 * 3600 * 1000; // no background checks in the way
    Timing::instance().onlineCheckMs = 24 * 3600 * 1000;

    if (units24 > 0) {
        QList<QHostAddress> a;
        for (int i = 0; i < units24; ++i)
            a << QHostAddress(QStringLiteral("127.10.1.%1").arg(1 + i));
        Run(app, "/24", QStringLiteral("127.10.1.0-1.255"), a, nMaxInFlight, bWindow);
    }
    if (units16 > 0) {
        QList<QHostAddress> b;
        for (int i = 0; i < units16; ++i) {
            const int n = (i * 65536) / units16 + 97; // spread evenly, away from .0
            b << QHostAddress(QStringLiteral("127.20.%1.%2").arg((n >> 8) & 255).arg(qMax(1, n & 255)));
        }
        // BENCH_REPEAT=n runs the /16 n times in the same process: the resident size after each
        // run shows whether anything of a scan stays behind.
        const int nRepeat = qMax(1, qEnvironmentVariableIntValue("BENCH_REPEAT"));
        for (int i = 0; i < nRepeat; ++i)
            Run(app, "/16", QStringLiteral("127.20.0.0-255.255"), b, nMaxInFlight, bWindow);
    }
    return 0;
}
