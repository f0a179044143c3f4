// APPLY of a simulated unit's full settings profile to every unit of a large fleet from the
// batch operation window: the time until every unit's record holds every line, the longest
// the GUI thread stays late (a 10 ms timer's lateness), and the process's peak memory.
// The simulated units run in the same process but on a thread of their own, so their work
// does not count as the manager's stall.
//   scripts/netns-run env QT_QPA_PLATFORM=offscreen build/bench/bench_settings_apply [units] 2>/dev/null
#include "core/common/timing.h"
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "core/settings/parserrspsyncpfs.h"
#include "core/settings/settingtargetlines.h"
#include "ui/batch/dlgbatchoperation.h"
#include "ui/settings/dlgbatchsettings.h"
#include "ui/settings/settingdetailsview.h"
#include "ui/settings/settingprofileform.h"
#include "unitsim.h"
#include "unitsimfleet.h"
#include "unitsimfleetfile.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>

namespace {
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

long CurrentRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

qint64 ThreadCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QStringList SetLines(const UnitSim *unit)
{
    QStringList lines;
    for (const QString &line : unit->receivedLines()) {
        if (line.startsWith(QLatin1String("set ")))
            lines << line;
    }
    return lines;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int nUnits = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    Timing &t = Timing::instance();
    t.onlineFirstRunMs = 24 * 3600 * 1000;
    t.onlineCheckMs = 24 * 3600 * 1000;
    t.searchBurstMs = 300;

    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("config.xml")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write("<hoiprod>\n"
                 "<product id=\"OVT400\" name=\"OVT400\" type=\"tx\" old_api=\"false\" param_prefix=\"\"/>\n"
                 "<product id=\"OVR400\" name=\"OVR400\" type=\"rx\" tx=\"OVT400\" old_api=\"false\" "
                 "param_prefix=\"\"/>\n"
                 "</hoiprod>\n");
    config.close();

    // The fleet on its own thread; what it records is read there.
    QThread simThread;
    simThread.start();
    QObject simContext;
    simContext.moveToThread(&simThread);
    const auto inSim = [&simContext](const std::function<void()> &work) {
        QMetaObject::invokeMethod(&simContext, work, Qt::BlockingQueuedConnection);
    };
    UnitSimFleet *fleet = nullptr;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> nStartNs{0};
    std::atomic<qint64> nAllLinesNs{0};
    std::atomic<int> nUnitsDone{0};
    QHash<UnitSim *, int> received; // sim thread only
    int nLines = 0;
    QByteArray profile;
    inSim([&] {
        fleet = new UnitSimFleet;
        fleet->setDiscoveryPacing(50, 20);
        UnitSimFleetFile::generate(*fleet, nUnits, 5, 4);
        profile = QJsonDocument(fleet->unit(0)->profile()).toJson(QJsonDocument::Compact);
    });
    QStringList expected;
    ParserRspSyncPFS(profile, expected);
    nLines = expected.size();
    // The profile's source unit gets every line; the others all but its host name.
    QStringList expectedOther = expected;
    if (CSettingTargetLines::RoomLineIndex(expected) >= 0)
        expectedOther.removeAt(CSettingTargetLines::RoomLineIndex(expected));
    UnitSim *source = nullptr;
    inSim([&] {
        source = fleet->unit(0);
        for (UnitSim *unit : fleet->units()) {
            QObject::connect(
                unit, &UnitSim::lineReceived, &simContext,
                [&, unit](const QString &line) {
                    const int nMine = unit == source ? expected.size() : expectedOther.size();
                    if (!line.startsWith(QLatin1String("set ")) || ++received[unit] != nMine)
                        return;
                    if (++nUnitsDone == nUnits)
                        nAllLinesNs = clock.nsecsElapsed();
                },
                Qt::DirectConnection);
        }
    });

    CHOIDevMgr mgr(nullptr, dir.filePath(QStringLiteral("usage.db")));
    mgr.LoadProductConfig(config.fileName());
    int nFound = -1;
    QObject::connect(&mgr, &CHOIDevMgr::OnSearchStop, [&nFound](int n, bool) { nFound = n; });
    mgr.StartSearch(true);
    const auto allOnline = [&] {
        int n = 0;
        for (CHOIDev *dev : mgr.GetDevices())
            n += dev->IsOnline() && dev->GetQueueLength() == 0;
        return n >= nUnits;
    };
    if (!WaitFor([&] { return nFound >= nUnits; }, 300000) || !WaitFor(allOnline, 300000)) {
        std::fprintf(stderr, "found %d of %d units\n", nFound, nUnits);
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("profile.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(profile) != profile.size())
        return 1;
    file.close();

    DlgBatchOperation window(&mgr);
    window.resize(1280, 720);
    window.show();
    window.GetSettingsButton()->click();
    DlgBatchSettings *panel = window.GetSettingsPanel();
    panel->GetForm()->LoadProfileFile(path);
    QTreeWidgetItem *top = window.GetTree()->topLevelItem(0);
    for (int i = 0; i < top->childCount(); ++i)
        top->child(i)->setCheckState(0, Qt::Checked);
    panel->slt_onSettingsLabelClicked(); // the details table shows
    QList<CHOIDev *> targets;
    window.GetCheckedDevices(targets);
    const long nRssBeforeKb = CurrentRssKb();

    // The longest lateness of a 10 ms timer while the run goes; the details table is
    // scrolled meanwhile, as a user watching it would.
    qint64 nMaxLateMs = 0;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    qint64 nMaxLateAtMs = 0;
    int nLateOver20 = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 nLate = gap.restart() - 10;
        nLateOver20 += nLate > 20;
        if (nLate > nMaxLateMs) {
            nMaxLateMs = nLate;
            nMaxLateAtMs = (clock.nsecsElapsed() - nStartNs) / 1000000;
        }
    });
    QTimer scroller;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        QScrollBar *bar = panel->GetDetailsView()->verticalScrollBar();
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + 5);
    });
    // The GUI thread's own work per pass of its event loop (processor time, so that waiting
    // for a core on a busy machine does not count).
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    qint64 nAwakeCpuUs = 0;
    qint64 nMaxPassCpuUs = 0;
    const qint64 nCpuBeforeUs = ThreadCpuUs();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { nAwakeCpuUs = ThreadCpuUs(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (nAwakeCpuUs)
            nMaxPassCpuUs = qMax(nMaxPassCpuUs, ThreadCpuUs() - nAwakeCpuUs);
    });
    gap.start();
    ticker.start(10);
    scroller.start(100);

    // Baseline: the same timer for 3 s with nothing going on, to tell the machine's own delays
    // (a shared machine: other processes take the cores) from the run's.
    WaitFor([] { return false; }, 3000);
    const qint64 nIdleLateMs = nMaxLateMs;
    const int nIdleLateOver20 = nLateOver20;
    nMaxLateMs = 0;
    nLateOver20 = 0;
    nMaxPassCpuUs = 0;

    nStartNs = clock.nsecsElapsed();
    panel->on_btnApply_clicked();
    qint64 nWorkerNs = 0;
    WaitFor(
        [&] {
            if (!nWorkerNs && !panel->IsRunning())
                nWorkerNs = clock.nsecsElapsed();
            return nUnitsDone == nUnits && nWorkerNs;
        },
        600000);
    ticker.stop();
    scroller.stop();
    const qint64 nRunCpuUs = ThreadCpuUs() - nCpuBeforeUs;
    QObject::disconnect(dispatcher, nullptr, nullptr, nullptr);

    int nExact = 0;
    inSim([&] {
        for (UnitSim *unit : fleet->units())
            nExact += SetLines(unit) == (unit == source ? expected : expectedOther);
    });
    std::printf("idle: longest lateness %lld ms, %d ticks over 20 ms late\n", nIdleLateMs, nIdleLateOver20);
    std::printf(
        "units %d (%d checked), %d lines each: every line received after %.2f s (worker done after %.2f s), "
        "%d units hold exactly the lines in order; longest GUI lateness %lld ms (at %lld ms; %d ticks over "
        "20 ms late); "
        "longest event-loop pass %.1f ms processor time, GUI thread processor time in all %.2f s; "
        "RSS before the run %ld KiB, peak %ld KiB\n",
        nUnits, int(targets.size()), nLines, (nAllLinesNs - nStartNs) / 1e9, (nWorkerNs - nStartNs) / 1e9,
        nExact, nMaxLateMs, nMaxLateAtMs, nLateOver20, nMaxPassCpuUs / 1000.0, nRunCpuUs / 1e6, nRssBeforeKb,
        PeakRssKb());
    std::fflush(stdout);
    inSim([&] { delete fleet; });
    simThread.quit();
    simThread.wait();
    return nExact == nUnits ? 0 : 2;
}
