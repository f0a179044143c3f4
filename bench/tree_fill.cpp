// How long the location tree takes to fill from the registry's index at start-up, for
// device lists of N units (7 buildings, 5 floors each), on the offscreen platform: the
// LocationTreeFiller the left panel uses, on a tree widget that is shown; then every unit
// coming online, each node changing its colour.
//   scripts/netns-run build/bench/bench_tree_fill [N ...]   (default 500 2000 5000 10000)
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "ui/pages/locationtreefiller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {
QString WriteProductConfig(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("<?xml version=\"1.0\"?>\n<hoiprod><product id=\"TXE\" name=\"Encoder\" "
                   "type=\"tx\"/></hoiprod>\n");
    return path;
}

void Run(int n)
{
    QTemporaryDir dir;
    CHOIDevMgr mgr(nullptr, dir.filePath(QStringLiteral("usage.db")));
    mgr.LoadProductConfig(WriteProductConfig(dir));
    const ProductInfo *pProduct = mgr.FindProduct(QStringLiteral("TXE-1"));
    for (int i = 0; i < n; ++i) {
        CHOIDev *pDev = mgr.CreateDevice(*pProduct);
        pDev->SetHostName(QStringLiteral("TXE-R%1").arg(i));
        pDev->SetMac(QStringLiteral("02:00:7f:%1:%2:%3")
                         .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
                         .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                         .arg(i & 0xff, 2, 16, QLatin1Char('0')));
        pDev->SetIpAddr(QStringLiteral("127.0.%1.%2").arg(1 + i / 254).arg(1 + i % 254));
        pDev->SetBuilding(QStringLiteral("B%1").arg(i % 7));
        pDev->SetFloor(QStringLiteral("F%1").arg(i % 5));
        mgr.AddDevice(pDev);
    }
    QTreeWidget tree;
    tree.resize(300, 700);
    tree.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    new LocationTreeFiller(&tree, &mgr.GetLocationIndex());
    const qint64 fillMs = clock.elapsed();
    QApplication::processEvents(); // the first layout and paint of the filled tree
    const qint64 shownMs = clock.elapsed();
    // Every unit comes online (the first online check): each node changes colour.
    clock.restart();
    for (CHOIDev *pDev : mgr.GetDevices())
        pDev->slotOnDevConnect();
    QApplication::processEvents();
    const qint64 onlineMs = clock.elapsed();
    std::printf("| %6d | %9lld | %10lld | %11lld |\n", n, fillMs, shownMs, onlineMs);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {500, 2000, 5000, 10000};
    std::printf("| units  | fill (ms) | shown (ms) | online (ms) |\n");
    for (int n : sizes)
        Run(n);
    return 0;
}
