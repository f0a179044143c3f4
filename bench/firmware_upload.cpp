// A whole building upgraded in one go: N simulated units (a separate orvix-unitsim process),
// one package, every upload at once from the batch firmware panel. Measured in the same run:
// the time until every unit has the whole file, the same with N curl processes uploading the
// same file to the same endpoints in parallel (before and after), the manager's peak resident
// memory, and the GUI thread's longest stall (lateness of a 10 ms timer) during the run.
//   scripts/netns-run env QT_QPA_PLATFORM=offscreen build/bench/bench_firmware_upload [units] [MB]
#include "core/common/gfunction.h"
#include "core/common/timing.h"
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "ui/common/batchtargetsource.h"
#include "ui/common/progressdetailsmodel.h"
#include "ui/firmware/armupgradedetailsview.h"
#include "ui/firmware/dlgbatchfirmware.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {
const QByteArray kBoundary = "---dskfhgWisvRpozgyzu0XKb6ZeB9ujSlWzk";

// Hands the batch firmware panel a fixed set of targets: the devices added in main(), and no
// source device.
class Targets : public BatchTargetSource
{
public:
    QList<CHOIDev *> devices;
    // Reports every device in the list as checked, whatever the panel's own selection, and returns
    // how many there are.
    int GetCheckedDevices(QList<CHOIDev *> &out) const override
    {
        out = devices;
        return devices.size();
    }
    // The caller must pass a non-null flag, since it is written without a check; false plus a null
    // device means there is no source unit.
    CHOIDev *GetSourceDevice(bool *pbUsable) const override
    {
        *pbUsable = false;
        return nullptr;
    }
};

// Polls the predicate while running a nested event loop in 5 ms slices, so timers, sockets and
// child processes keep moving. It returns the predicate's final value, so a condition that becomes
// true on the last check still counts.
bool WaitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

long StatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

QString UnitIp(int i)
{
    return QStringLiteral("127.0.%1.%2").arg(1 + i / 254).arg(1 + i % 254);
}

// The GUI thread's lateness: a 10 ms timer's longest delay beyond its interval.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        // restart() returns the time since the previous tick and resets the clock. A tick arriving
        // 35 ms after the last one records 25 ms of lateness; an on-time tick records about 0.
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_maxLateMs = qMax(m_maxLateMs, m_tick.restart() - 10); });
    }
    void start()
    {
        // Clears the previous maximum so that each start() measures only the stretch up to the
        // matching stop().
        m_maxLateMs = 0;
        m_tick.start();
        m_timer.start(10);
    }
    qint64 stop()
    {
        m_timer.stop();
        return m_maxLateMs;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_tick;
    qint64 m_maxLateMs = 0;
};

// Processor time of the calling thread so far, in seconds (user and system).
double ThreadCpuSeconds()
{
    QFile f(QStringLiteral("/proc/thread-self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may contain spaces, so fields are split after the last ')'
    // plus the following space. Index 0 is then the state field.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Indexes 11 and 12 are the utime and stime fields, counted in clock ticks; dividing by the
    // tick rate gives seconds.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Processor time (user and system) of a process and all its threads, in seconds; the
// calling process for pid 0.
double ProcessCpuSeconds(qint64 pid)
{
    QFile f(pid ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Processor time of the children this process has waited for (the curl processes), in seconds.
double ChildrenCpuSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    // Seconds and microseconds are added separately for user and system time, then the
    // microseconds are converted once.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// N curl processes at once; seconds until the last one has its answer. The event loop runs
// meanwhile, so the heartbeat shows how late this thread gets on this machine with nothing
// of its own to do.
double RunCurl(int nUnits, const QString &path, int *pOk, qint64 *pIdleStallMs)
{
    Heartbeat heartbeat;
    std::vector<std::unique_ptr<QProcess>> curls;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < nUnits; ++i) {
        auto p = std::make_unique<QProcess>();
        // With -o /dev/null and -w %{http_code}, curl's standard output holds only the status
        // code. An empty Expect header stops curl from waiting for a 100-continue before sending
        // the large body.
        p->start(QStringLiteral("curl"),
                 {"-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Expect:", "-F",
                  QStringLiteral("ARM=@%1;type=application/octet-stream").arg(path),
                  QStringLiteral("http://%1/upload/upgradesoftware?lang=en").arg(UnitIp(i))});
        curls.push_back(std::move(p));
    }
    heartbeat.start(); // from here on only waiting
    *pOk = 0;
    // Finishes when no curl process is still running, or after 600 s. The elapsed time is taken
    // either way.
    WaitFor(
        [&] {
            for (auto &p : curls) {
                if (p->state() != QProcess::NotRunning)
                    return false;
            }
            return true;
        },
        600000);
    const double seconds = clock.elapsed() / 1000.0;
    *pIdleStallMs = heartbeat.stop();
    for (auto &p : curls)
        *pOk += p->readAllStandardOutput() == "200" ? 1 : 0;
    return seconds;
}
} // namespace

int main(int argc, char *argv[])
{
    // The event loop the program runs on (see its main()).
    PreferQtEventLoop();
    QApplication app(argc, argv);
    // Defaults are 100 units and 64 MB; a non-numeric argument converts to 0.
    const int nUnits = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100;
    const int nMB = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 64;
    Timing &t = Timing::instance();
    // Pushing both online-check intervals out to a day keeps background checks from running during
    // the measurement.
    t.onlineFirstRunMs = 24 * 3600 * 1000;
    t.onlineCheckMs = 24 * 3600 * 1000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TXE_ARM_v9.0.0.bin"));
    {
        QFile package(path);
        if (!package.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        // The pattern depends on both the offset and the megabyte index, so successive megabytes
        // of the package differ.
        for (int mb = 0; mb < nMB; ++mb) {
            for (int i = 0; i < chunk.size(); ++i)
                chunk[i] = char((i * 131 + mb * 7 + i / 251) & 0xff);
            package.write(chunk);
        }
    }
    // The total volume moved per run; for example, 100 units times 64 MB is 6400 MB, and dividing
    // by seconds gives the printed MB/s.
    const double totalMB = double(nUnits) * nMB;

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(ORVIX_UNITSIM_PROGRAM),
              {"--generate", QString::number(nUnits), "--no-upload-digest", "--control-port", "0"});
    // The simulator's first output is taken as its ready signal and echoed.
    if (!sim.waitForReadyRead(30000)) {
        fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    printf("%s", sim.readAllStandardOutput().constData());

    const qint64 simPid = sim.processId();
    int curlOk1 = 0;
    qint64 idleStall1 = 0;
    // CPU deltas for the simulator and for reaped children are taken around each curl run, so each
    // figure covers that run alone.
    double simCpu = ProcessCpuSeconds(simPid);
    double curlCpu = ChildrenCpuSeconds();
    const double curl1 = RunCurl(nUnits, path, &curlOk1, &idleStall1);
    const double simCpuCurl1 = ProcessCpuSeconds(simPid) - simCpu;
    const double curlCpu1 = ChildrenCpuSeconds() - curlCpu;
    printf("curl (before): %d/%d uploads answered 200 in %.2f s, %.0f MB/s; idle GUI thread's longest stall "
           "%lld ms\n",
           curlOk1, nUnits, curl1, totalMB / curl1, idleStall1);
    fflush(stdout);

    QFile config(dir.filePath(QStringLiteral("config.xml")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write("<hoiprod><product id=\"TXE\" name=\"Encoder\" type=\"tx\"/></hoiprod>\n");
    config.close();
    CHOIDevMgr mgr(nullptr, dir.filePath(QStringLiteral("usage.db")));
    mgr.LoadProductConfig(config.fileName());
    Targets targets;
    for (int i = 0; i < nUnits; ++i) {
        const ProductInfo *product = mgr.FindProduct(QStringLiteral("TXE-%1").arg(i));
        // If no product matches the name, a default ProductInfo is used.
        CHOIDev *dev = mgr.CreateDevice(product ? *product : ProductInfo());
        dev->SetHostName(QStringLiteral("TXE-%1").arg(1000 + i));
        // The MAC's last two bytes are the IP's last two octets in two-digit hex: i=0 gives
        // 02:00:7f:00:01:01, and i=254 gives 02:00:7f:00:02:01.
        dev->SetMac(QStringLiteral("02:00:7f:00:%1:%2")
                        .arg(1 + i / 254, 2, 16, QLatin1Char('0'))
                        .arg(1 + i % 254, 2, 16, QLatin1Char('0')));
        dev->SetIpAddr(UnitIp(i));
        mgr.AddDevice(dev);
        targets.devices << dev;
    }

    DlgBatchFirmware panel(&targets);
    panel.resize(1280, 720);
    panel.show();
    {
        QTimer chooser;
        // Polls every 10 ms for the modal file dialog. It types the package path into the name
        // field until the dialog's selection is exactly that path, then accepts.
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!files)
                return;
            if (files->selectedFiles() != QStringList{path}) {
                if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(path);
                return;
            }
            static_cast<QDialog *>(files)->accept();
        });
        // The timer is started before the click, so it is already running when the browse button
        // opens the dialog.
        chooser.start(10);
        panel.findChild<QPushButton *>(QStringLiteral("btnARMBrowse"))->click();
    }
    // A predicate that is never true just runs the event loop for 300 ms, letting the panel settle
    // before the memory baseline is read.
    WaitFor([] { return false; }, 300); // settle
    const long rssBeforeKb = StatusKb("VmRSS:");

    Heartbeat heartbeat;

    // A row says the unit took the whole package (and its install request) or that it failed.
    ProgressDetailsModel *rows =
        panel.findChild<ARMUpgradeDetailsView *>(QStringLiteral("tableARMDetails"))->DetailsModel();
    int nUploaded = 0, nFailed = 0;
    // A row whose state ends with the install-wait phrase counts as uploaded; one containing
    // "failed" counts as failed. Rows in any other state count as neither, so the wait lasts until
    // every unit has one of the two outcomes.
    auto count = [&] {
        nUploaded = nFailed = 0;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QString state = rows->Row(row).value(ProgressDetailsModel::ColState);
            if (state.endsWith(QLatin1String("please wait for installation.)")))
                ++nUploaded;
            else if (state.contains(QLatin1String("failed")))
                ++nFailed;
        }
        return nUploaded + nFailed >= nUnits;
    };
    QElapsedTimer clock;
    const double cpuBefore = ThreadCpuSeconds();
    const double processCpuBefore = ProcessCpuSeconds(0);
    simCpu = ProcessCpuSeconds(simPid);
    heartbeat.start();
    clock.start();
    panel.findChild<QPushButton *>(QStringLiteral("btnARMUpdate"))->click();
    // How long the UPDATE click's handler held the GUI thread before returning.
    const qint64 clickMs = clock.elapsed();
    WaitFor(count, 600000);
    const double manager = clock.elapsed() / 1000.0;
    // Whole-process CPU, so the upload work on every thread of the manager counts, not only the
    // GUI thread.
    const double managerCpu = ProcessCpuSeconds(0) - processCpuBefore;
    const double simCpuManager = ProcessCpuSeconds(simPid) - simCpu;
    // The heartbeat keeps running until the panel reports nothing running, so stalls in the tail
    // of the run are included too.
    WaitFor([&] { return panel.RunningCount() == 0; }, 60000);
    const qint64 maxLateMs = heartbeat.stop();
    const double guiCpu = ThreadCpuSeconds() - cpuBefore;
    // VmHWM is the highest resident size since the process started, which also covers the first
    // curl run and the setup.
    const long peakKb = StatusKb("VmHWM:");

    int curlOk2 = 0;
    qint64 idleStall2 = 0;
    simCpu = ProcessCpuSeconds(simPid);
    curlCpu = ChildrenCpuSeconds();
    const double curl2 = RunCurl(nUnits, path, &curlOk2, &idleStall2);
    const double simCpuCurl2 = ProcessCpuSeconds(simPid) - simCpu;
    const double curlCpu2 = ChildrenCpuSeconds() - curlCpu;
    sim.kill();
    sim.waitForFinished();

    // The faster curl run is the reference. For example, curl at 10 s against the manager at 12.5
    // s prints 80 %.
    const double curlBest = qMin(curl1, curl2);
    printf("manager: %d/%d units took the package and its install request (%d failed) in %.2f s, %.0f MB/s "
           "(UPDATE handler %lld ms)\n",
           nUploaded, nUnits, nFailed, manager, totalMB / manager, clickMs);
    printf("curl (after): %d/%d uploads answered 200 in %.2f s, %.0f MB/s; idle GUI thread's longest stall "
           "%lld ms\n",
           curlOk2, nUnits, curl2, totalMB / curl2, idleStall2);
    printf("manager throughput / curl's (faster run): %.0f %%\n", 100.0 * curlBest / manager);
    printf("manager resident memory: %.1f MB before the run, peak %.1f MB\n", rssBeforeKb / 1024.0,
           peakKb / 1024.0);
    printf("GUI thread during the run: longest stall (10 ms timer lateness) %lld ms, processor time %.2f s\n",
           maxLateMs, guiCpu);
    printf(
        "processor time: manager %.2f s (simulator meanwhile %.2f s); curl before %.2f s (simulator %.2f s), "
        "curl after %.2f s (simulator %.2f s)\n",
        managerCpu, simCpuManager, curlCpu1, simCpuCurl1, curlCpu2, simCpuCurl2);
    return 0;
}
