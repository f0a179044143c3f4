// The Reporting function against simulated units and a real usage database: the usage
// pages and their charts, the export read back by an independent reader, the lamp hours,
// the building summary and the switch that shows the function.
#include "modalwatcher.h"
#include "shelltestsupport.h"

#include "core/common/bchelper.h"
#include "core/common/clock.h"
#include "core/common/timing.h"
#include "core/reporting/usetime.h"
#include "registrytestsupport.h"
#include "ui/reporting/dlgreportingdisplayusage.h"
#include "ui/reporting/dlgreportingfloor.h"
#include "ui/reporting/dlgreportinglamphours.h"
#include "ui/reporting/dlgreportingroom.h"
#include "ui/reporting/dlgreportingroomset.h"
#include "ui/reporting/dlgreportingsystemusage.h"
#include "ui/reporting/usagechart.h"
#include "ui/reporting/usagesummarypanel.h"
#include "ui/shell/dlgleftbar.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/pageswitcher.h"
#include "unitsimfleet.h"

#include <QAction>
#include <QDesktopServices>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Date format for turning Clock::now() into the text the room-set page shows as its start date.
const QString kDay = QStringLiteral("yyyy-MM-dd");

// The workbook as openpyxl reads it (cells with formats, widths, heights, merges).
QJsonObject Dump(const QString &path)
{
    // Runs the Python script named at build time on the file and parses its standard output as
    // JSON. A script that takes over 60 s or exits non-zero yields an empty object, with its error
    // text logged, so the export checks fail instead of hanging.
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORVIX_DUMP_WORKBOOK), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardError();
        return QJsonObject();
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Reads only the top-level rows, in display order, so a sort changes the result; child rows are
// not visited.
QStringList Column(const QTreeWidget *tree, int column)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(column);
    return texts;
}

// Records the URLs the desktop is asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL passed to open, in call order, so a test can see whether the export asked the
    // desktop to open anything, and what.
    QList<QUrl> m_urls;
public slots:
    // A slot, because QDesktopServices::setUrlHandler calls it by name.
    void open(const QUrl &url) { m_urls << url; }
};
} // namespace

class tst_ReportPages : public QObject
{
    Q_OBJECT
private:
    // Holds every database, product configuration and exported workbook of the run, and is removed
    // with the test object.
    QTemporaryDir m_dir;

    // A registry with the test products and the units of the fleet found by a search.
    std::unique_ptr<CHOIDevMgr> SearchedRegistry(const QString &db)
    {
        // Each registry gets its own database file. A null result means a step failed, which
        // callers turn into a test failure with QVERIFY.
        auto mgr = std::make_unique<CHOIDevMgr>(nullptr, m_dir.filePath(db));
        if (!mgr->LoadProductConfig(WriteTestProductConfig(m_dir)))
            return nullptr;
        // The spy is created before StartSearch, so a stop signalled at once is still caught.
        QSignalSpy stops(mgr.get(), &CHOIDevMgr::OnSearchStop);
        mgr->StartSearch(true);
        // Polls LastSearchStopCount on the spy for up to 30 s before giving up with a null
        // registry.
        if (!QTest::qWaitFor([&]() { return LastSearchStopCount(stops) >= 0; }, 30000))
            return nullptr;
        return mgr;
    }

    // A registry filled by hand, with day rows written straight into its database.
    std::unique_ptr<CHOIDevMgr> FilledRegistry(const QString &db)
    {
        // No search runs here; the button test relies on unit 01:01 being offline.
        auto mgr = std::make_unique<CHOIDevMgr>(nullptr, m_dir.filePath(db));
        if (!mgr->LoadProductConfig(WriteTestProductConfig(m_dir)))
            return nullptr;
        // Three units in North (two on 1F, one on 2F) and one in South, so the summaries can tell
        // building and floor apart.
        AddTestDevice(*mgr, "TXE-101", "02:00:00:00:01:01", "North", "1F");
        AddTestDevice(*mgr, "TXE-102", "02:00:00:00:01:02", "North", "1F");
        AddTestDevice(*mgr, "TXE-201", "02:00:00:00:02:01", "North", "2F");
        AddTestDevice(*mgr, "TXE-901", "02:00:00:00:09:01", "South", "1F");
        CSqliteOperate &sql = mgr->GetSqlite();
        // Unit 01:01 has three days, one of them a full 24:00 day whose start lies on the previous
        // day, the only such row. Unit 01:02 has 100:00 on one day, past two-digit hours.
        const struct
        {
            const char *mac, *date, *use, *start;
        } rows[] = {
            {"02:00:00:00:01:01", "2026-03-01", "02:30", "2026-03-01 08:00:00"},
            {"02:00:00:00:01:01", "2026-03-02", "24:00", "2026-03-01 20:00:00"},
            {"02:00:00:00:01:01", "2026-03-03", "07:05", "2026-03-03 08:00:00"},
            {"02:00:00:00:01:02", "2026-03-02", "100:00", "2026-03-02 08:00:00"},
            {"02:00:00:00:02:01", "2026-03-03", "00:45", "2026-03-03 08:00:00"},
            {"02:00:00:00:09:01", "2026-03-03", "05:00", "2026-03-03 08:00:00"},
        };
        // A failed insert gives a null registry, so the test stops instead of reading partial
        // data.
        for (const auto &row : rows)
            if (!sql.InsertData(0, row.mac, row.date, row.use, row.start))
                return nullptr;
        return mgr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Not a first start: the discovery assistant would sit over the message boxes.
        QVERIFY(bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), "BOOT", "first", "1"));
        // The online checks are set a day apart so they do not fire on their own within a test;
        // systemUsageOfSimulatedDays runs one round by hand. Searches and reconnects are shortened
        // to keep the waits brief.
        Timing &t = Timing::instance();
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;
    }

    // Several tests fix "now", so the clock returns to system time after each one.
    void cleanup() { Clock::useSystemTime(); }

    void systemUsageOfSimulatedDays()
    {
        // A unit on since 08:00 three days ago; the online check reads its counter.
        const QDateTime now(QDate(2026, 3, 5), QTime(10, 0));
        // The program's clock and the fleet's clock are set to the same moment, so the unit's
        // counter and the stored days agree.
        Clock::setNow(now);
        UnitSimFleet fleet;
        fleet.clock().setNow(now);
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        // 3 days 2 hours before 10:00 on the 5th puts power-on at 08:00 on the 2nd.
        unit->setRunTime(3 * 86400 + 2 * 3600);
        std::unique_ptr<CHOIDevMgr> mgr = SearchedRegistry("simulated.db");
        QVERIFY(mgr);
        CHOIDev *dev = mgr->FindDeviceByMac(unit->mac());
        QVERIFY(dev);
        QTRY_VERIFY_WITH_TIMEOUT(dev->IsOnline(), 10000);
        // One round of the online check, which asks every online unit for its run time.
        QVERIFY(QMetaObject::invokeMethod(mgr.get(), "slotOnCheckOnLine"));
        const auto rowCount = [&]() {
            QList<T_tagReporting> rows;
            return mgr->SelectSomeData(0, unit->mac(), "2026-03-01", "2026-03-31", rows);
        };
        // Four rows, one per day from the 2nd to the 5th, appear once the run-time reply is
        // written. The March-wide range cuts none of them off.
        QTRY_COMPARE_WITH_TIMEOUT(rowCount(), 4, 20000);
        QVERIFY(unit->receivedLines().contains("get dev runtime"));

        DlgLeftBar bar(mgr.get(), nullptr);
        QTreeWidgetItem *node = bar.FindDeviceNode(dev);
        QVERIFY(node);
        DlgReportingSystemUsage page(mgr.get(), nullptr);
        page.ShowReport(node, "2026-03-02", "2026-03-05");
        QTreeWidget *table = page.GetTable();
        QCOMPARE(Column(table, 0), QStringList({"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05"}));
        // Power-on at 08:00 on the 2nd splits into 16:00 that day, two full days, and 10:00 up to
        // now on the 5th.
        QCOMPARE(Column(table, 1), QStringList({"16:00", "24:00", "24:00", "10:00"}));
        QCOMPARE(table->headerItem()->text(1), QString("SYSTEM USAGE(HOURS:MINUTES)"));
        QCOMPARE(page.GetSheetTitle(), QString("SYSTEM USAGE REPORT: TXE-1 \r\n 2026-03-02-2026-03-05"));
        // The chart draws the table's numbers, one bar per day.
        QCOMPARE(page.GetChart()->GetCategories(), Column(table, 0));
        QList<double> hours;
        for (const QString &use : Column(table, 1))
            hours << UseTime::ToMinutes(use) / 60.0;
        // The chart holds hours as fractions: 16:00 gives 16.0 and 10:00 gives 10.0.
        QCOMPARE(page.GetChart()->GetValues(), hours);

        // Both ends of the range are included; a start after the end shows nothing.
        page.ShowReport(node, "2026-03-03", "2026-03-04");
        QCOMPARE(Column(table, 0), QStringList({"2026-03-03", "2026-03-04"}));
        page.ShowReport(node, "2026-03-05", "2026-03-02");
        QCOMPARE(table->topLevelItemCount(), 0);
        QVERIFY(page.GetChart()->GetValues().isEmpty());

        // This program writes system usage only: the display page has no rows.
        DlgReportingDisplayUsage display(mgr.get(), nullptr);
        display.ShowReport(node, "2026-03-01", "2026-03-31");
        QCOMPARE(display.GetTable()->topLevelItemCount(), 0);
        QCOMPARE(display.GetTable()->headerItem()->text(1), QString("DISPLAY USAGE(HOURS:MINUTES)"));
        // With no rows at all, the display chart still has one zero bar for each of March's 31
        // days, unlike the system chart's empty list above.
        QCOMPARE(display.GetChart()->GetValues(), QVector<double>(31, 0.0).toList());

        // A node that is not a room shows nothing.
        page.ShowReport(node->parent(), "2026-03-01", "2026-03-31");
        QCOMPARE(table->topLevelItemCount(), 0);
    }

    void lampHoursFromTheUnit()
    {
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, "TXE-7", "North", "1F");
        unit->setLampHours(1234);
        std::unique_ptr<CHOIDevMgr> mgr = SearchedRegistry("lamp.db");
        QVERIFY(mgr);
        CHOIDev *dev = mgr->FindDeviceByMac(unit->mac());
        QVERIFY(dev);
        QTRY_VERIFY_WITH_TIMEOUT(dev->IsOnline(), 10000);
        DlgLeftBar bar(mgr.get(), nullptr);
        ModalWatcher watcher;
        DlgReportingLampHours page(mgr.get(), nullptr);
        page.ShowDevice(bar.FindDeviceNode(dev));
        // The page asks the unit through a pass-through command and shows the number from its
        // reply. The watcher then confirms that no message box appeared on success.
        QTRY_COMPARE_WITH_TIMEOUT(page.GetLampHours(), QString("1234"), 10000);
        QVERIFY(unit->receivedLines().contains("set dev cuartdataexe lamphours"));
        QVERIFY(watcher.boxes().isEmpty());

        // Another unit's pass-through text, or another notification, does not reach the page.
        CHOIDev *offline =
            AddTestDevice(*mgr, "TXE-8", "02:00:00:00:00:08", "North", "1F", false, "127.0.0.9");
        // First the right topic from the wrong device, then the right device with another topic;
        // the shown value must stay 1234 after both.
        page.slotOnNotifyUIEvent(offline, "dev uartpasthu", "9");
        page.slotOnNotifyUIEvent(dev, "dev uartalias", "9");
        QCOMPARE(page.GetLampHours(), QString("1234"));

        // An offline unit: the message, and nothing sent.
        QTreeWidgetItem *offlineNode = bar.FindDeviceNode(offline);
        QVERIFY(offlineNode);
        // The count of lines the online unit has received so far, used to prove the offline
        // request sends it nothing.
        const int sent = unit->receivedLines().size();
        page.ShowDevice(offlineNode);
        QTRY_COMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, QString("The device is not online."));
        QCOMPARE(watcher.last().icon, QMessageBox::Critical);
        QCOMPARE(unit->receivedLines().size(), sent);

        // A unit that takes the question but never answers: told once it has timed out.
        Timing::instance().responseTimeoutMs = 400;
        unit->setSilentAfterLogin(true);
        page.ShowDevice(bar.FindDeviceNode(dev));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes().size(), 2, 30000);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, QString("TXE-7 did not answer: its lamp hours are not known."));
        // The question did go out; only the answer is missing.
        QVERIFY(unit->receivedLines().size() > sent);
        unit->clearFaults();
        Timing::instance().responseTimeoutMs = Timing().responseTimeoutMs;
    }

    void exportReadBack_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("uses");
        QTest::newRow("rows") << "2026-03-01" << QStringList{"2026-03-01", "2026-03-02", "2026-03-03"}
                              << QStringList{"02:30", "24:00", "07:05"};
        // No row of this unit is stored from the 4th on, so the export has only the title and
        // header rows.
        QTest::newRow("empty") << "2026-03-04" << QStringList() << QStringList();
    }

    void exportReadBack()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, uses);
        // Each data row gets its own database, named by its tag, so the rows share no stored data.
        std::unique_ptr<CHOIDevMgr> mgr =
            FilledRegistry(QStringLiteral("export-%1.db").arg(QTest::currentDataTag()));
        QVERIFY(mgr);
        DlgLeftBar bar(mgr.get(), nullptr);
        DlgReportingSystemUsage page(mgr.get(), nullptr);
        // Shown at a fixed size, so the column widths are real values to compare the workbook
        // widths against.
        page.resize(900, 500);
        page.show();
        page.ShowReport(bar.FindDeviceNode(mgr->FindDeviceByMac("02:00:00:00:01:01")), from, "2026-03-31");
        QCOMPARE(Column(page.GetTable(), 0), dates);

        // The watcher answers No to the open-now question, so nothing is launched.
        ModalWatcher watcher(QStringLiteral("No"));
        const QString chosen = m_dir.filePath(QStringLiteral("usage-%1.xls").arg(QTest::currentDataTag()));
        // The export writes .xlsx: the chosen name with an x appended is the file that is read
        // back.
        const QString saved = chosen + QLatin1Char('x');
        QVERIFY(page.ExportTo(chosen));
        QCOMPARE(watcher.last().title, QString("Complete"));
        QCOMPARE(watcher.last().text, QString("The file has been exported, is it open now?"));
        QCOMPARE(watcher.last().defaultButton, QString("No"));

        const QJsonObject book = Dump(saved);
        QVERIFY(!book.isEmpty());
        const QJsonObject cells = book.value("cells").toObject();
        QCOMPARE(book.value("merges").toArray(), QJsonArray{QStringLiteral("A1:B1")});
        const QJsonObject a1 = cells.value("A1").toObject();
        // Carriage returns come back escaped as _x000D_ in the cell text, so the title is compared
        // in that form.
        QCOMPARE(a1.value("value").toString(), page.GetSheetTitle().replace("\r", "_x000D_"));
        QCOMPARE(a1.value("size").toDouble(), 18.0);
        QCOMPARE(a1.value("h").toString(), QString("center"));
        QVERIFY(a1.value("wrap").toBool());
        const QJsonObject heights = book.value("heights").toObject();
        QCOMPARE(heights.value("1").toDouble(), 50.0);
        const QJsonObject widths = book.value("widths").toObject();
        // Each width is the table column's pixel width divided by 6 in integer arithmetic, plus a
        // fixed padding.
        QCOMPARE(widths.value("A").toDouble(), page.GetTable()->columnWidth(0) / 6 + 0.7109375);
        QCOMPARE(widths.value("B").toDouble(), page.GetTable()->columnWidth(1) / 6 + 0.7109375);
        const QStringList headers{"DATE", "SYSTEM USAGE(HOURS:MINUTES)"};
        for (int col = 0; col < 2; ++col) {
            // QString("AB").at(col) picks A and then B, giving the header cells A2 and B2.
            const QJsonObject h = cells.value(QString("AB").at(col) + QStringLiteral("2")).toObject();
            QCOMPARE(h.value("value").toString(), headers.at(col));
            QVERIFY(h.value("bold").toBool());
            QCOMPARE(h.value("fill").toString(), QString("BFBFBF"));
            QCOMPARE(h.value("border").toArray(), (QJsonArray{"thin", "thin", "thin", "thin"}));
        }
        // Data starts at row 3, below the title in row 1 and the headers in row 2.
        for (int row = 0; row < dates.size(); ++row) {
            const QString r = QString::number(row + 3);
            QCOMPARE(cells.value("A" + r).toObject().value("value").toString(), dates.at(row));
            QCOMPARE(cells.value("B" + r).toObject().value("value").toString(), uses.at(row));
            QCOMPARE(cells.value("B" + r).toObject().value("border").toArray(),
                     (QJsonArray{"thin", "thin", "thin", "thin"}));
            QCOMPARE(cells.value("A" + r).toObject().value("borderColor").toArray(),
                     (QJsonArray{"000000", "000000", "000000", "000000"}));
            QCOMPARE(heights.value(r).toDouble(), 20.0);
        }
        // No cell lies past the last data row, and heights are set only for the title, header and
        // data rows.
        QVERIFY(!cells.contains(QStringLiteral("A%1").arg(dates.size() + 3)));
        QCOMPARE(heights.keys().size(), dates.size() + 2);
    }

    void exportAsksBeforeReplacingAndOpens()
    {
        std::unique_ptr<CHOIDevMgr> mgr = FilledRegistry(QStringLiteral("open.db"));
        QVERIFY(mgr);
        DlgLeftBar bar(mgr.get(), nullptr);
        DlgReportingSystemUsage page(mgr.get(), nullptr);
        page.ShowReport(bar.FindDeviceNode(mgr->FindDeviceByMac("02:00:00:00:01:01")), "2026-03-01",
                        "2026-03-31");
        UrlCatcher catcher;
        // File URLs go to the catcher instead of the desktop, so the test sees what would be
        // opened. The handler is removed at the end so later tests get the default.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const QString chosen = m_dir.filePath(QStringLiteral("open.xls"));
        const QString saved = m_dir.filePath(QStringLiteral("open.xlsx"));

        ModalWatcher watcher(QStringLiteral("Yes"));
        QVERIFY(page.ExportTo(chosen));
        QCOMPARE(watcher.boxes().size(), 1);
        // Answering Yes opens the saved .xlsx, not the chosen .xls name.
        QCOMPARE(catcher.m_urls, QList<QUrl>{QUrl::fromLocalFile(saved)});

        // "open.xls" again: the ".xlsx" it becomes exists, so the user is asked first.
        watcher.setAnswer(QStringLiteral("No"));
        // Emptied, so a replacement would show up as a non-zero size.
        QFile::resize(saved, 0);
        // Answering No to replacing makes the export return false, open nothing and leave the file
        // at size 0.
        QVERIFY(!page.ExportTo(chosen));
        QCOMPARE(watcher.boxes().size(), 2);
        QCOMPARE(watcher.last().title, QString("Confirm"));
        QCOMPARE(catcher.m_urls.size(), 1);
        QCOMPARE(QFileInfo(saved).size(), 0);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void buildingAndFloorSummaries()
    {
        std::unique_ptr<CHOIDevMgr> mgr = FilledRegistry(QStringLiteral("summary.db"));
        QVERIFY(mgr);
        DlgLeftBar bar(mgr.get(), nullptr);
        // The unit's node has its floor as parent, and the floor has its building as parent.
        QTreeWidgetItem *floor1 = bar.FindDeviceNode(mgr->FindDeviceByMac("02:00:00:00:01:01"))->parent();
        QTreeWidgetItem *north = floor1->parent();

        DlgReportingFloor building(mgr.get(), nullptr);
        building.resize(1000, 600);
        building.show();
        building.SetCurrentItem(north);
        // The load signal is emitted with an empty string before a range is set on the panel.
        emit building.sig_onLoadData(QString());
        UsageSummaryPanel *panel = building.GetSummaryPanel();
        panel->SetRange("2026-03-01", "2026-03-03");
        QTreeWidget *table = panel->GetTable();
        // Only North's three rooms are listed; the South unit is left out.
        QCOMPARE(Column(table, UsageSummaryPanel::E_COL_ROOM),
                 QStringList({"TXE-101", "TXE-102", "TXE-201"}));
        // TXE-101 sums 02:30 + 24:00 + 07:05 = 33:35. TXE-102's single day keeps all of its
        // 100:00.
        QCOMPARE(Column(table, UsageSummaryPanel::E_COL_TOTAL), QStringList({"33:35", "100:00", "00:45"}));
        // Days on counts the days with a row out of the 3 in range. Share shows that ratio as a
        // percentage, so 1/3 reads 33%.
        QCOMPARE(Column(table, UsageSummaryPanel::E_COL_DAYS_ON), QStringList({"3/3", "1/3", "1/3"}));
        QCOMPARE(Column(table, UsageSummaryPanel::E_COL_SHARE), QStringList({"100%", "33%", "33%"}));
        QCOMPARE(Column(table, UsageSummaryPanel::E_COL_NIGHTS), QStringList({"1", "0", "0"}));
        // The total is the sum of the rows, and the chart draws the rows' totals.
        qint64 sum = 0;
        QList<double> hours;
        for (const QString &use : Column(table, UsageSummaryPanel::E_COL_TOTAL)) {
            sum += UseTime::ToMinutes(use);
            hours << UseTime::ToMinutes(use) / 60.0;
        }
        QCOMPARE(panel->GetSummary().TotalMinutes(), sum);
        QCOMPARE(panel->GetTotalText(),
                 QString("Total: %1 in 3 rooms, 2026-03-01 to 2026-03-03").arg(UseTime::FromMinutes(sum)));
        QCOMPARE(panel->GetChart()->GetCategories(), Column(table, UsageSummaryPanel::E_COL_ROOM));
        QCOMPARE(panel->GetChart()->GetValues(), hours);
        // The bars are named by the rooms' parts after the model, which fit under them.
        QCOMPARE(panel->GetChart()->GetAxisLabels(), QStringList({"101", "102", "201"}));

        // Sorted by the numbers, not the texts.
        table->sortByColumn(UsageSummaryPanel::E_COL_TOTAL, Qt::DescendingOrder);
        // By minutes, 100:00 (6000) ranks above 33:35 (2015), although as text "33:35" would sort
        // first.
        QCOMPARE(Column(table, UsageSummaryPanel::E_COL_ROOM),
                 QStringList({"TXE-102", "TXE-101", "TXE-201"}));

        // The same export as the usage pages, five columns wide.
        ModalWatcher watcher(QStringLiteral("No"));
        const QString path = m_dir.filePath(QStringLiteral("summary.xlsx"));
        QVERIFY(panel->ExportTo(path));
        const QJsonObject book = Dump(path);
        const QJsonObject cells = book.value("cells").toObject();
        // The title merges across all five columns, A to E.
        QCOMPARE(book.value("merges").toArray(), QJsonArray{QStringLiteral("A1:E1")});
        QCOMPARE(cells.value("E2").toObject().value("value").toString(), QString("NIGHTS ON"));
        // The export follows the table's current descending sort, so TXE-102 is the first data
        // row.
        QCOMPARE(cells.value("A3").toObject().value("value").toString(), QString("TXE-102"));
        QCOMPARE(cells.value("B3").toObject().value("value").toString(), QString("100:00"));
        // The three data rows fill rows 3 to 5, so there is no A6.
        QVERIFY(!cells.contains("A6"));

        // The floor level sums the floor's rooms only.
        DlgReportingRoom floorPage(mgr.get(), nullptr);
        floorPage.SetCurrentItem(floor1);
        emit floorPage.sig_onLoadData(QString());
        floorPage.GetSummaryPanel()->SetRange("2026-03-01", "2026-03-03");
        QCOMPARE(Column(floorPage.GetSummaryPanel()->GetTable(), UsageSummaryPanel::E_COL_ROOM),
                 QStringList({"TXE-101", "TXE-102"}));
        // 2015 minutes of TXE-101 (33:35) plus 6000 of TXE-102 (100:00); TXE-201 is on 2F and not
        // counted.
        QCOMPARE(floorPage.GetSummaryPanel()->GetSummary().TotalMinutes(), qint64(2015 + 6000));
    }

    void eachReportButtonOpensItsPage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("page");
        // The type is the number the room set's choose signal carries as its first argument.
        QTest::newRow("system") << "btnSystemUsage" << 0 << "DlgReportingSystemUsage";
        QTest::newRow("display") << "btnDisplayUsage" << 1 << "DlgReportingDisplayUsage";
        QTest::newRow("lamp") << "btnLampHours" << 2 << "DlgReportingLampHours";
    }

    void eachReportButtonOpensItsPage()
    {
        QFETCH(QString, button);
        QFETCH(int, type);
        QFETCH(QString, page);
        std::unique_ptr<CHOIDevMgr> mgr = FilledRegistry(QStringLiteral("buttons-%1.db").arg(type));
        QVERIFY(mgr);
        // A fixed "now", so both dates of the room set default to the 5th.
        const QDateTime now(QDate(2026, 3, 5), QTime(9, 0));
        Clock::setNow(now);
        MainWindow window(mgr.get());
        window.SetReportingShown(true);
        // The Reporting function is opened first, so a click on the unit's node shows the room set
        // instead of a device page.
        window.findChild<QPushButton *>("funcBtnReporting")->click();
        CHOIDev *dev = mgr->FindDeviceByMac("02:00:00:00:01:01");
        window.slt_onLeftBarClickEvent(window.GetLeftBar()->FindDeviceNode(dev));
        auto *roomSet = qobject_cast<DlgReportingRoomSet *>(window.GetPageSwitcher()->GetCurrentPage());
        QVERIFY(roomSet);
        QCOMPARE(roomSet->GetStartDate(), QString("2026-03-05"));
        QCOMPARE(roomSet->GetEndDate(), QString("2026-03-05"));
        QSignalSpy chosen(roomSet, &DlgReportingRoomSet::sig_onChooseReportEvent);
        ModalWatcher watcher;
        roomSet->findChild<QPushButton *>(button)->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toInt(), type);
        // The third argument carries the end date, which defaulted to the 5th.
        QCOMPARE(chosen.first().at(2).toString(), QString("2026-03-05"));
        QWidget *report = window.GetPageSwitcher()->GetReportPage();
        QVERIFY(report);
        QCOMPARE(QString(report->metaObject()->className()), page);
        // The unit of this room is offline: only the lamp hours, which ask it, say so.
        if (type == DlgReportingRoomSet::E_RT_LAMP_HOURS) {
            QTRY_COMPARE(watcher.boxes().size(), 1);
            QCOMPARE(watcher.last().text, QString("The device is not online."));
        } else {
            QVERIFY(watcher.boxes().isEmpty());
        }
    }

    void reportingSwitchAndReportFlow()
    {
        std::unique_ptr<CHOIDevMgr> mgr = FilledRegistry(QStringLiteral("window.db"));
        QVERIFY(mgr);
        const QString ini = bcHelper::GetAppIniPath();
        QFile::remove(ini); // a fresh installation
        // With the file gone the show key is empty, which is the state in which the button starts
        // hidden.
        QVERIFY(bcHelper::ReadAppIniConfig(ini, "REPORTING", "show").isEmpty());
        // Whose discovery assistant has already been offered (it would sit over the boxes).
        QVERIFY(bcHelper::WriteAppIniConfig(ini, "BOOT", "first", "1"));
        {
            // Scoped so this window is destroyed before the second one is built; the second must
            // read the setting back from the file.
            MainWindow window(mgr.get());
            auto *button = window.findChild<QPushButton *>("funcBtnReporting");
            QVERIFY(button);
            QVERIFY(button->isHidden()); // hidden by default
            QAction *action = nullptr;
            // The action is found by its text, so a changed label leaves it null and fails the
            // check.
            for (QAction *a : window.GetSystemMenu()->actions())
                if (a->text() == QStringLiteral("Show reporting"))
                    action = a;
            QVERIFY(action && action->isCheckable() && !action->isChecked());
            action->trigger();
            QVERIFY(!button->isHidden());
            QCOMPARE(bcHelper::ReadAppIniConfig(ini, "REPORTING", "show"), QString("1"));
        }
        MainWindow window(mgr.get());
        auto *button = window.findChild<QPushButton *>("funcBtnReporting");
        QVERIFY(!button->isHidden()); // read back at the next start

        // A room of the Reporting function: choose a report, see it, return.
        window.resize(1280, 720);
        window.show();
        button->click();
        CHOIDev *dev = mgr->FindDeviceByMac("02:00:00:00:01:01");
        window.slt_onLeftBarClickEvent(window.GetLeftBar()->FindDeviceNode(dev));
        auto *roomSet = qobject_cast<DlgReportingRoomSet *>(window.GetPageSwitcher()->GetCurrentPage());
        QVERIFY(roomSet);
        // No fixed time is set here, so the start date is compared with the system clock's day.
        QCOMPARE(roomSet->GetStartDate(), Clock::now().date().toString(kDay));
        QSignalSpy chosen(roomSet, &DlgReportingRoomSet::sig_onChooseReportEvent);
        roomSet->findChild<QPushButton *>("btnSystemUsage")->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toInt(), int(DlgReportingRoomSet::E_RT_SYSTEM_USAGE));
        // The second argument carries the start date shown on the room set.
        QCOMPARE(chosen.first().at(1).toString(), roomSet->GetStartDate());
        auto *report = qobject_cast<DlgReportingSystemUsage *>(window.GetPageSwitcher()->GetReportPage());
        QVERIFY(report);
        QVERIFY(report->isVisible());
        QVERIFY(!roomSet->isVisible());
        // Return drops the report page and shows the room set again.
        report->findChild<QPushButton *>("btnReturn")->click();
        QVERIFY(!window.GetPageSwitcher()->GetReportPage());
        QVERIFY(roomSet->isVisible());

        // Hidden again: the Devices function takes over.
        window.SetReportingShown(false);
        QVERIFY(button->isHidden());
        QCOMPARE(window.GetCurrentFunction(), int(PageSwitcher::E_FN_DEVICES));
        QCOMPARE(bcHelper::ReadAppIniConfig(ini, "REPORTING", "show"), QString("0"));
    }
};

// A full application object is needed here, because the pages and the main window are widgets.
QTEST_MAIN(tst_ReportPages)
#include "tst_reportpages.moc"
