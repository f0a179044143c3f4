// The discovery assistant and its range scan (offscreen), with simulated units in the
// test's own network namespace for the scans.
#include "registrytestsupport.h"

#include "core/common/bchelper.h"
#include "core/common/timing.h"
#include "core/ipscan/importipexcel.h"
#include "core/spreadsheet/sheetreadjob.h"
#include "modalwatcher.h"
#include "ui/discovery/dlgdiscoveryhelper.h"
#include "ui/discovery/dlgipsegmentsearch.h"
#include "unitsimfleet.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Reads a key from the DISCOVERY section of the application's ini file, the one the dialog itself
// writes.
QString Ini(const QString &key)
{
    return bcHelper::ReadAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"), key);
}

// The QVERIFY here returns only from this helper on failure. The calling test still records the
// failure.
void SetIni(const QString &key, const QString &value)
{
    QVERIFY(bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"), key, value));
}

// Finds a child by object name, or null. Callers dereference the result at once, so a renamed
// widget crashes the test.
template <typename T> T *Child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}
} // namespace

class TestDiscoveryDialogs : public QObject
{
    Q_OBJECT
private:
    // One directory serves every test. Each init builds a new database and product config inside
    // it.
    QTemporaryDir m_dir;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    std::unique_ptr<DDPWorker> m_worker; // the program's address scan, as the main window holds it

    QLabel *Tips(DlgDiscoveryHelper &dlg) { return Child<QLabel>(&dlg, "labelTips"); }

private slots:
    // These timings are set once for the whole run. The two online intervals are set to a day, so
    // those checks do not fire during any test.
    void initTestCase()
    {
        Timing &t = Timing::instance();
        t.detectorStartMs = 50;
        t.detectorResultMs = 1500;
        t.connectRetryMs = 300;
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        CSheetReadJob::SetHelperPath(QStringLiteral(ORVIX_SHEETREAD));
    }

    void init()
    {
        // The ini file is removed so each test starts with no stored method, range or file.
        QFile::remove(bcHelper::GetAppIniPath());
        m_mgr = std::make_unique<CHOIDevMgr>(nullptr, m_dir.filePath(QStringLiteral("reporting.db")));
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        // The worker is given the manager's pointer, so it is built after the manager.
        m_worker = std::make_unique<DDPWorker>(m_mgr.get());
    }

    void cleanup()
    {
        // The worker is released before the manager it points to.
        m_worker.reset();
        m_mgr.reset();
    }

    // The stored type picks the radio button: 0 for range, 1 for multicast, 2 for file. Nothing
    // stored falls back to range.
    void opensOnTheRememberedMethod_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<bool>("rangeShown");
        QTest::addColumn<bool>("multicastShown");
        QTest::addColumn<bool>("fileShown");
        QTest::newRow("nothing stored") << ""
                                        << "radioBtnIPScan" << true << false << false;
        QTest::newRow("range") << "0"
                               << "radioBtnIPScan" << true << false << false;
        QTest::newRow("multicast") << "1"
                                   << "radioBtnMulticast" << false << true << false;
        QTest::newRow("file") << "2"
                              << "radioBtnManual" << false << false << true;
    }
    void opensOnTheRememberedMethod()
    {
        QFETCH(QString, stored);
        QFETCH(QString, radio);
        QFETCH(bool, rangeShown);
        QFETCH(bool, multicastShown);
        QFETCH(bool, fileShown);
        if (!stored.isEmpty())
            SetIni(QStringLiteral("type"), stored);
        // The range and file path are stored for every row. The range field shows its value
        // whatever the method, while the file path shows only for the file method.
        SetIni(QStringLiteral("ip_segment"), QStringLiteral("10.1.1.1-1.9"));
        SetIni(QStringLiteral("file_path"), QStringLiteral("/tmp/list.xlsx"));
        DlgDiscoveryHelper dlg(m_mgr.get(), m_worker.get());
        dlg.show();
        // The visibility checks need the earlier show(), because hidden parents make every child
        // report invisible.
        QVERIFY(dlg.findChild<QRadioButton *>(radio)->isChecked());
        QCOMPARE(Child<QWidget>(&dlg, "gridIPSegmentScanView")->isVisible(), rangeShown);
        QCOMPARE(Child<QWidget>(&dlg, "btnMulticast")->isVisible(), multicastShown);
        QCOMPARE(Child<QWidget>(&dlg, "btnImport")->isVisible(), fileShown);
        QCOMPARE(Child<QLabel>(&dlg, "labelFilePath")->isVisible(), fileShown);
        QCOMPARE(Child<QLabel>(&dlg, "labelFilePath")->text(), QStringLiteral("File:"));
        QCOMPARE(Child<QLineEdit>(&dlg, "lineEditIPSegment")->text(), QStringLiteral("10.1.1.1-1.9"));
        QCOMPARE(Child<QLineEdit>(&dlg, "lineEditFilePath")->text(),
                 fileShown ? QStringLiteral("/tmp/list.xlsx") : QString());
        QVERIFY(!Tips(dlg)->isVisible());
    }

    void texts()
    {
        DlgDiscoveryHelper dlg(m_mgr.get(), m_worker.get());
        QVERIFY(Child<QLabel>(&dlg, "labelQuestion")->text() ==
                QStringLiteral("Which Scanning Method do you want to use?"));
        QCOMPARE(Child<QRadioButton>(&dlg, "radioBtnIPScan")->text(), QStringLiteral("IP Scan"));
        QCOMPARE(Child<QRadioButton>(&dlg, "radioBtnMulticast")->text(), QStringLiteral("Multicast"));
        QCOMPARE(Child<QRadioButton>(&dlg, "radioBtnManual")->text(), QStringLiteral("Manual(from a file)"));
        // StatusText maps the codes 0 to 3 to these four texts in order.
        const QStringList status{"Input format error!", "Scanning...", "Scan is aborted!", "Scan Completed!"};
        for (int i = 0; i < status.size(); ++i)
            QCOMPARE(DlgDiscoveryHelper::StatusText(qint8(i)), status.at(i));
    }

    // ip_segment reads empty unless the range method was chosen before exit.
    void exitStoresTheMethod_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("file");
        QTest::newRow("range") << "radioBtnIPScan"
                               << "0"
                               << "10.2.0.1-0.5"
                               << "";
        QTest::newRow("multicast, nothing started") << "radioBtnMulticast"
                                                    << "1"
                                                    << ""
                                                    << "";
        QTest::newRow("file") << "radioBtnManual"
                              << "2"
                              << ""
                              << "/data/units.xls";
    }
    void exitStoresTheMethod()
    {
        QFETCH(QString, radio);
        QFETCH(QString, type);
        QFETCH(QString, segment);
        QFETCH(QString, file);
        // The file path is stored up front. The file row checks that exiting keeps it.
        SetIni(QStringLiteral("file_path"), QStringLiteral("/data/units.xls"));
        DlgDiscoveryHelper dlg(m_mgr.get(), m_worker.get());
        dlg.show();
        Child<QLineEdit>(&dlg, "lineEditIPSegment")->setText(QStringLiteral("10.2.0.1-0.5"));
        dlg.findChild<QRadioButton *>(radio)->click();
        QSignalSpy saved(&dlg, &DlgDiscoveryHelper::saveSearchCondition);
        Child<QPushButton>(&dlg, "btnExit")->click();
        QCOMPARE(Ini(QStringLiteral("type")), type);
        QCOMPARE(Ini(QStringLiteral("ip_segment")), segment);
        if (!file.isEmpty())
            QCOMPARE(Ini(QStringLiteral("file_path")), file);
        // Exit emits saveSearchCondition exactly once, then hides the dialog.
        QCOMPARE(saved.size(), 1);
        QVERIFY(!dlg.isVisible());
    }

    void badRangeTurnsRed()
    {
        DlgDiscoveryHelper dlg(m_mgr.get(), m_worker.get());
        dlg.show();
        auto *edit = Child<QLineEdit>(&dlg, "lineEditIPSegment");
        auto *scan = Child<QPushButton>(&dlg, "btnSearch");
        QCOMPARE(scan->text(), QStringLiteral("Scan"));
        // This range's end, 1.5, lies below its start, 1.10. It is refused with the field turned
        // red, and nothing is started or stored.
        edit->setText(QStringLiteral("192.168.1.10-1.5"));
        scan->click();
        QVERIFY(edit->styleSheet().contains(QStringLiteral("background-color: red;")));
        QCOMPARE(scan->text(), QStringLiteral("Scan"));
        QVERIFY(Tips(dlg)->isVisible());
        QCOMPARE(Tips(dlg)->text(), QStringLiteral("Input format error!"));
        QVERIFY(Ini(QStringLiteral("type")).isEmpty()); // nothing started, nothing stored
        // The tip hides through a 6 s single-shot timer. The test calls its slot directly instead
        // of waiting.
        auto *timer = dlg.findChild<QTimer *>(QStringLiteral("timerTips"));
        QVERIFY(timer && timer->isActive() && timer->isSingleShot());
        QCOMPARE(timer->interval(), 6000);
        dlg.slot_timeoutTips();
        QVERIFY(!Tips(dlg)->isVisible());
        QVERIFY(Tips(dlg)->text().isEmpty());
        // The next press starts from a white field.
        edit->setText(QStringLiteral("127.0.250.1"));
        scan->click();
        QVERIFY(edit->styleSheet().contains(QStringLiteral("background-color: white;")));
    }

    void validatorKeepsOutOtherCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Digits, dots, dashes and commas are kept. Any other typed character is dropped by the
        // field's validator.
        QTest::newRow("range") << "10.0.0.1-0.9,10.0.1.1"
                               << "10.0.0.1-0.9,10.0.1.1";
        QTest::newRow("letters") << "10.a0.0.1"
                                 << "10.0.0.1";
        QTest::newRow("space") << "10.0. 0.1"
                               << "10.0.0.1";
    }
    void validatorKeepsOutOtherCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        DlgIPSegmentSearch w(m_worker.get());
        w.show();
        auto *edit = Child<QLineEdit>(&w, "lineEditIPSegment");
        // The field is cleared first so that only the typed keys count.
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
    }

    void rangeScanFindsUnitsAndRemembers()
    {
        UnitSimFleet fleet;
        UnitSim *tx = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-501"), QStringLiteral("East"),
                                    QStringLiteral("3F"));
        UnitSim *rx = fleet.addUnit(UnitSetup::Type::RX, QStringLiteral("RXE-502"));
        const QString last = rx->ip().section(QLatin1Char('.'), 2);
        const QString range = QStringLiteral("%1-%2").arg(tx->ip(), last);
        DlgDiscoveryHelper dlg(m_mgr.get(), m_worker.get());
        dlg.show();
        Child<QLineEdit>(&dlg, "lineEditIPSegment")->setText(range);
        auto *scan = Child<QPushButton>(&dlg, "btnSearch");
        scan->click();
        // While scanning, the button reads Stop. The method and range are stored at start, not at
        // exit.
        QCOMPARE(scan->text(), QStringLiteral("Stop"));
        QCOMPARE(Tips(dlg)->text(), QStringLiteral("Scanning..."));
        QCOMPARE(Ini(QStringLiteral("type")), QStringLiteral("0"));
        QCOMPARE(Ini(QStringLiteral("ip_segment")), range);
        QTRY_COMPARE_WITH_TIMEOUT(Tips(dlg)->text(), QStringLiteral("Scan Completed!"), 20000);
        QCOMPARE(scan->text(), QStringLiteral("Scan"));
        for (UnitSim *u : {tx, rx}) {
            CHOIDev *pDev = m_mgr->FindDeviceByIp(u->ip());
            QVERIFY(pDev);
            QCOMPARE(pDev->GetMac(), u->mac());
            // Units found by the range scan are marked as direct search results.
            QCOMPARE(pDev->GetSearchType(), CHOIDev::E_SEARCH_DIRECT);
        }
        QCOMPARE(m_mgr->FindDeviceByIp(tx->ip())->GetBuilding(), QStringLiteral("East"));
    }

    void stopDropsWhatHasNotStarted()
    {
        DlgDiscoveryHelper dlg(m_mgr.get(), m_worker.get());
        dlg.show();
        // Third octets 100 to 199 are 100 values of 256 addresses each, so the total is 25600.
        Child<QLineEdit>(&dlg, "lineEditIPSegment")->setText(QStringLiteral("127.0.100.0-199.255"));
        auto *scan = Child<QPushButton>(&dlg, "btnSearch");
        scan->click();
        DDPWorker *worker = dlg.GetIPSegmentSearch()->GetWorker();
        QVERIFY(worker->IsRunning());
        QCOMPARE(worker->GetTotal(), 100 * 256);
        // Requests in flight never exceed the worker's default cap.
        QVERIFY(worker->GetInFlight() <= DDPWorker::kDefaultMaxInFlight);
        // A second press stops the scan.
        scan->click();
        QCOMPARE(scan->text(), QStringLiteral("Scan"));
        QCOMPARE(Tips(dlg)->text(), QStringLiteral("Scan is aborted!"));
        QVERIFY(!worker->IsRunning());
        // Requests already sent still finish and drain to zero. Fewer done than total shows the
        // rest were dropped unsent.
        QTRY_COMPARE_WITH_TIMEOUT(worker->GetInFlight(), 0, 20000);
        QVERIFY(worker->GetDone() < worker->GetTotal());
    }

    void importScansTheListedUnits_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx by openpyxl") << "units.xlsx";
        QTest::newRow("xls by xlwt") << "units.xls";
    }
    void importScansTheListedUnits()
    {
        QFETCH(QString, file);
        UnitSimFleet fleet;
        UnitSim *listed1 = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-601"));
        UnitSim *unlisted = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-602"));
        UnitSim *listed2 = fleet.addUnit(UnitSetup::Type::RX, QStringLiteral("RXE-603"));
        const QString xlsx = m_dir.filePath(QStringLiteral("units.xlsx"));
        const QString xls = m_dir.filePath(QStringLiteral("units.xls"));
        // The script writes both files listing the two addresses, and must exit with 0.
        QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral(ORVIX_DISCOVERY_SCRIPTS "/make_address_list.py"), xlsx,
                                    xls, listed1->ip(), listed2->ip()}),
                 0);
        const QString path = m_dir.filePath(file);

        QList<QString> read;
        QCOMPARE(bcHelper::ImportIPExcel(path, read), bcHelper::E_IR_OK);
        // ImportIPExcel returns every cell as read, the header and a last value included. That
        // last value differs by file format.
        QCOMPARE(QStringList(read), (QStringList{"IP address", listed1->ip(), listed2->ip(),
                                                 file.endsWith("x") ? "1234" : "42"}));

        DlgDiscoveryHelper dlg(m_mgr.get(), m_worker.get());
        dlg.show();
        QSignalSpy launched(&dlg, &DlgDiscoveryHelper::sig_launchExternalFileSearch);
        // Importing stores method 2 and the path, shows the path, and emits the launch signal once
        // before scanning.
        dlg.ImportFile(path);
        QCOMPARE(launched.size(), 1);
        QCOMPARE(Ini(QStringLiteral("type")), QStringLiteral("2"));
        QCOMPARE(Ini(QStringLiteral("file_path")), path);
        QCOMPARE(Child<QLineEdit>(&dlg, "lineEditFilePath")->text(), path);
        QTRY_COMPARE_WITH_TIMEOUT(Tips(dlg)->text(), QStringLiteral("Scan Completed!"), 20000);
        QVERIFY(m_mgr->FindDeviceByIp(listed1->ip()));
        QVERIFY(m_mgr->FindDeviceByIp(listed2->ip()));
        QVERIFY(!m_mgr->FindDeviceByIp(unlisted->ip()));
        // The unlisted unit was never contacted at all.
        QVERIFY(unlisted->receivedLines().isEmpty());
    }

    void unreadableFileIsTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        // A missing file gets its own message. A file that is not a spreadsheet gets a message
        // that names the file.
        QTest::newRow("missing") << "missing.xlsx" << QByteArray() << "Excel file does not exist!";
        QTest::newRow("no spreadsheet") << "notes.xlsx" << QByteArray("just some text\n") << "notes.xlsx";
    }
    void unreadableFileIsTold()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        const QString path = m_dir.filePath(name);
        // No content means no file is written, which is what the missing row needs.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        DlgIPSegmentSearch w(m_worker.get());
        // ModalWatcher records each message box. The box may come later, so the count is polled.
        ModalWatcher watcher;
        QSignalSpy results(&w, &DlgIPSegmentSearch::showSearchResult);
        w.ImportExternalFileSearch(path);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes().size(), 1, 20000);
        QCOMPARE(watcher.last().title, QStringLiteral("Import"));
        QVERIFY2(watcher.last().text.contains(text), qPrintable(watcher.last().text));
        // A failed import emits no result and leaves the worker stopped.
        QVERIFY(results.isEmpty());
        QVERIFY(!w.GetWorker()->IsRunning());
    }
};

// A full application is needed because the dialogs are widgets.
QTEST_MAIN(TestDiscoveryDialogs)
#include "tst_discoverydialogs.moc"
