// How the room control table behaves with a full floor: the time the GUI thread spends in
// one load, the time until every row shows its unit's answers, the longest the event loop
// waits while the answers arrive, and the cost of one notification.
//   scripts/netns-run env QT_QPA_PLATFORM=offscreen build/bench/bench_control_table [units]
#include "core/common/timing.h"
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "ui/control/dlgcontrolroom.h"
#include "ui/shell/dlgleftbar.h"
#include "unitsimfleet.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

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
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int nUnits = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    Timing &t = Timing::instance();
    t.onlineFirstRunMs = 24 * 3600 * 1000;
    t.onlineCheckMs = 24 * 3600 * 1000;
    t.searchBurstMs = 300;

    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("config.xml")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write("<hoiprod><product id=\"TXE\" name=\"Encoder\" type=\"tx\"/></hoiprod>\n");
    config.close();

    UnitSimFleet fleet;
    fleet.setDiscoveryPacing(50, 20);
    for (int i = 0; i < nUnits; ++i) {
        UnitSetup spec;
        spec.hostName = QStringLiteral("TXE-%1").arg(1000 + i);
        spec.building = QStringLiteral("North");
        spec.floor = QStringLiteral("1F");
        fleet.addUnit(spec);
    }
    CHOIDevMgr mgr(nullptr, dir.filePath(QStringLiteral("usage.db")));
    mgr.LoadProductConfig(config.fileName());
    int nFound = -1;
    QObject::connect(&mgr, &CHOIDevMgr::OnSearchStop, [&nFound](int n, bool) { nFound = n; });
    mgr.StartSearch(true);
    if (!WaitFor([&] { return nFound >= nUnits; }, 300000)) {
        std::fprintf(stderr, "found %d of %d units\n", nFound, nUnits);
        return 1;
    }
    DlgLeftBar bar(&mgr, nullptr);
    QTreeWidgetItem *floor =
        bar.GetTree()->findItems(QStringLiteral("1F"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    DlgControlRoom page(&mgr, nullptr);
    page.resize(1200, 700);
    page.show();

    const auto allAnswered = [&] {
        for (CHOIDev *dev : mgr.GetDevices()) {
            if (dev->GetQueueLength() != 0 || dev->GetComm()->IsCheckerActive())
                return false;
        }
        return true;
    };
    for (int run = 0; run < 3; ++run) {
        // The longest gap between ticks of a 5 ms timer: how long the GUI stays unanswered.
        qint64 nMaxGapMs = 0;
        QElapsedTimer gap;
        gap.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { nMaxGapMs = qMax(nMaxGapMs, gap.restart()); });
        QElapsedTimer clock;
        clock.start();
        page.SetCurrentItem(floor);
        emit page.sig_onLoadData(QString());
        const qint64 nLoadUs = clock.nsecsElapsed() / 1000;
        gap.restart();
        ticker.start(5);
        WaitFor(allAnswered, 60000);
        const qint64 nFilledMs = clock.elapsed();
        ticker.stop();

        // One notification: the table looks for the sender's rows and rewrites them.
        CHOIDev *dev = mgr.GetDevices().last();
        QElapsedTimer notify;
        notify.start();
        const int nNotifies = 1000;
        for (int i = 0; i < nNotifies; ++i)
            page.slotOnNotifyUIEvent(dev, "dev uartalias", "Projector");
        const double dNotifyUs = notify.nsecsElapsed() / 1000.0 / nNotifies;
        std::printf(
            "units %d run %d: load %lld us, all answered after %lld ms, longest event-loop gap %lld ms, "
            "one notification %.1f us\n",
            nUnits, run + 1, nLoadUs, nFilledMs, nMaxGapMs, dNotifyUs);
    }
    return 0;
}
