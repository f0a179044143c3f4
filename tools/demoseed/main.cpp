// orvix-demoseed: gets a demo home ready before the manager starts. It searches the units
// that answer on this network (run it inside scripts/netns-run, beside the simulated
// fleet) with the manager's own searcher, writes months of usage history for each of them
// into the manager's usage database, and shows the REPORTING function in the ini file.

#include "core/common/bchelper.h"
#include "core/common/timing.h"
#include "core/discovery/qdevicesearcher.h"
#include "core/reporting/sqliteoperate.h"
#include "usagehistory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSet>
#include <QSqlDatabase>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvix-demoseed"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Usage history and settings for the demo's manager."));
    p.addHelpOption();
    const QCommandLineOption daysOpt(QStringLiteral("days"), QStringLiteral("Days of history (150)."),
                                     QStringLiteral("N"), QStringLiteral("150"));
    p.addOption(daysOpt);
    p.process(app);
    const int days = qBound(1, p.value(daysOpt).toInt(), 3650);

    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("REPORTING"),
                                QStringLiteral("show"), QStringLiteral("1"));
    // The demo's units answer the multicast search: the discovery assistant that the first
    // start offers proposes it, and SCAN repeats it, unless the user has chosen otherwise.
    if (bcHelper::ReadAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"),
                                   QStringLiteral("type"))
            .isEmpty())
        bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"),
                                    QStringLiteral("type"), QStringLiteral("1"));

    QSet<QString> macs;
    QDeviceSearcher searcher(3);
    QObject::connect(&searcher, &QDeviceSearcher::OnFoundDevice,
                     [&macs](QByteArray strMac) { macs.insert(QString::fromUtf8(strMac)); });
    QObject::connect(&searcher, &QDeviceSearcher::OnStop, &app, &QCoreApplication::quit);
    QObject::connect(&searcher, &QDeviceSearcher::OnSearchFailed, &app, [&app](QString strReason) {
        fprintf(stderr, "orvix-demoseed: %s\n", qPrintable(strReason));
        app.exit(1);
    });
    searcher.SetMulticastTTL(16);
    searcher.Start();
    if (app.exec() != 0)
        return 1;

    CSqliteOperate db;
    if (!db.OpenDatabase()) {
        fprintf(stderr, "orvix-demoseed: the usage database cannot be opened\n");
        return 1;
    }
    QSqlDatabase connection = QSqlDatabase::database(db.ConnectionName());
    connection.transaction(); // one write for months of rows
    int rows = 0;
    for (const QString &mac : qAsConst(macs)) {
        const int written = UsageHistory::Seed(db, mac, QDate::currentDate(), days);
        if (written < 0) {
            connection.rollback();
            fprintf(stderr, "orvix-demoseed: writing the usage history failed\n");
            return 1;
        }
        rows += written;
    }
    connection.commit();
    printf("orvix-demoseed: %d units, %d usage rows written to %s\n", int(macs.size()), rows,
           qPrintable(db.DatabasePath()));
    return 0;
}
