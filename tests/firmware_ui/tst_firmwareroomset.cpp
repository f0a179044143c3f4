// The firmware room page against simulated units: the versions it shows, an upgrade from
// BROWSE to the unit's last "dev update" report as the unit's web server received it, and
// how an upgrade that cannot go on ends.
#include "modalwatcher.h"
#include "shelltestsupport.h"

#include "core/common/timing.h"
#include "core/firmware/httpconnect.h"
#include "registrytestsupport.h"
#include "ui/firmware/dlgfirmwareroomset.h"
#include "ui/shell/dlgleftbar.h"
#include "unitsimfleet.h"

#include <QCryptographicHash>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Drives the firmware room page against a simulated fleet of one TX and one RX unit, all built
// once in initTestCase and shared by every test. A test opens a unit's room with openRoom, picks a
// package through the real file dialog with browse, then clicks update and follows the status
// label through HttpConnect's signals and the device's "dev update" notifications. Tests run in
// order and leave the units fault-free. anUpgradeThatCannotGoOnEnds replaces m_page, so any test
// after it sees a fresh page. cleanupTestCase destroys the page and left bar before the manager
// they were given, and the fleet last.
class TestFirmwareRoomSet : public QObject
{
    Q_OBJECT
private:
    // Holds usage.db, the product config and every package file written by writePackage.
    QTemporaryDir m_dir;
    std::unique_ptr<UnitSimFleet> m_fleet;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    std::unique_ptr<DlgLeftBar> m_bar;
    std::unique_ptr<DlgFirmwareRoomSet> m_page;
    // Owned by m_fleet and set in initTestCase; both pointers dangle once cleanupTestCase resets
    // the fleet.
    UnitSim *m_tx = nullptr;
    UnitSim *m_rx = nullptr;

    // Looks the widget up by object name anywhere under m_page; on a miss it logs the name and
    // returns nullptr.
    template <class T> T *child(const char *name) const
    {
        T *found = m_page->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning() << "no child" << name;
        return found;
    }
    QString text(const char *label) const { return child<QLabel>(label)->text(); }
    // Null until the search has put the unit in the registry, which is why initTestCase waits on
    // it.
    CHOIDev *dev(const UnitSim *unit) const { return m_mgr->FindDeviceByMac(unit->mac()); }
    // True only when all four buttons are enabled, i.e. no upgrade holds the page.
    bool buttonsEnabled() const
    {
        return child<QPushButton>("btnARMBrowse")->isEnabled() &&
               child<QPushButton>("btnARMUpdate")->isEnabled() &&
               child<QPushButton>("btnMCUBrowse")->isEnabled() &&
               child<QPushButton>("btnMCUUpdate")->isEnabled();
    }

    void openRoom(const UnitSim *unit)
    {
        // The item must be current before the load signal, so the page loads this unit's room.
        m_page->SetCurrentItem(m_bar->FindDeviceNode(dev(unit)));
        emit m_page->sig_onLoadData(QString());
    }

    // Returns an empty path if the file cannot be created; the QFile closes when it goes out of
    // scope.
    QString writePackage(const QString &name, int size)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        QByteArray bytes(size, Qt::Uninitialized);
        // The bytes depend only on the index, e.g. i = 7 gives (917 + 1) & 0xff = 150, so a given
        // size always yields the same content.
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + i / 7) & 0xff);
        f.write(bytes);
        return f.fileName();
    }

    // BROWSE through the file dialog, typed as a user would.
    QStringList browse(const char *button, const QString &path)
    {
        QStringList filters;
        // click() below blocks in the dialog's own event loop, so this timer, polled every 10 ms,
        // is what answers the dialog from inside it.
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Ticks before the dialog is modal do nothing.
            if (!files)
                return;
            filters = files->nameFilters();
            // The first tick types the path; a later tick, once the dialog reports it as selected,
            // accepts.
            if (files->selectedFiles() != QStringList{path}) {
                if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(path);
                return;
            }
            static_cast<QDialog *>(files)->accept();
        });
        chooser.start(10);
        // Returns only after the dialog closes; the timer stops when it leaves scope.
        child<QPushButton>(button)->click();
        return filters;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QTreeWidgetItem *>();
        Timing &t = Timing::instance();
        // A day's delay keeps background online checks from running during these tests.
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;
        m_fleet.reset(new UnitSimFleet);
        m_tx = m_fleet->addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        m_rx = m_fleet->addUnit(UnitSetup::Type::RX, "RXE-1", "North", "1F");
        // Order matches the labels below: TX-Core, TX-In-Video, TX-WallBroard.
        m_tx->setVersions("1.4.2", "2.0.7", "0.9.1");
        m_rx->setVersions("3.1.0", "3.2.0", "3.3.0");
        // Paces the simulated install reports, 20% to 100%.
        m_tx->setFirmwareStepMs(30);
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        // Created before StartSearch so no stop signal can be missed.
        QSignalSpy stops(m_mgr.get(), &CHOIDevMgr::OnSearchStop);
        QVERIFY(m_mgr->StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(LastSearchStopCount(stops), 2, 30000);
        m_bar.reset(new DlgLeftBar(m_mgr.get(), nullptr));
        m_page.reset(new DlgFirmwareRoomSet(m_mgr.get(), nullptr));
        m_page->resize(1000, 560);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        // Every test assumes both units are found and online.
        QTRY_VERIFY_WITH_TIMEOUT(dev(m_tx) && dev(m_tx)->IsOnline() && dev(m_rx) && dev(m_rx)->IsOnline(),
                                 20000);
    }

    void cleanupTestCase()
    {
        m_page.reset();
        m_bar.reset();
        m_mgr.reset();
        m_fleet.reset();
    }

    // Runs before each test; the fault test lowers it to one second.
    void init() { Timing::instance().uploadStallMs = 60000; }

    void showsAddressAndTheUnitsVersions_data()
    {
        QTest::addColumn<bool>("tx");
        QTest::addColumn<QStringList>(
            "labels"); // TX-Core, TX-In-Video, TX-WallBroard, RX-Core, RX-In-Video, RX-Scaler
        // A TX room fills only the TX labels; the RX labels stay empty, and the reverse.
        QTest::newRow("TX") << true << QStringList{"1.4.2", "2.0.7", "0.9.1", "", "", ""};
        QTest::newRow("RX") << false << QStringList{"", "", "", "3.1.0", "3.2.0", "3.3.0"};
    }
    void showsAddressAndTheUnitsVersions()
    {
        QFETCH(bool, tx);
        QFETCH(QStringList, labels);
        UnitSim *unit = tx ? m_tx : m_rx;
        // Cleared so the check at the end proves this opening asked for the versions.
        unit->clearReceivedLines();
        openRoom(unit);
        QCOMPARE(text("labIpAddr"), unit->ip());
        QCOMPARE(text("labMacAddr"), dev(unit)->GetMac());
        // Waits for the answer on the unit's own core label; the rest are then compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(text(tx ? "labTxCore" : "labRxCore"), labels.at(tx ? 0 : 3), 10000);
        QCOMPARE((QStringList{text("labTxCore"), text("labTxInVideo"), text("labTxWallBoard"),
                              text("labRxCore"), text("labRxInVideo"), text("labRxScaler")}),
                 labels);
        // The caption keeps the "WallBroard" spelling.
        QCOMPARE(text("labTxWallBoardName"), QString("TX-WallBroard:"));
        QVERIFY(unit->receivedLines().contains("get dev verall"));
    }

    // A unit that takes the versions question but never answers: told once it has timed out,
    // instead of a page that waits without a word.
    void anUnansweredVersionQuestionIsTold()
    {
        // Shortened so the timeout box appears quickly; restored below from a default-constructed
        // Timing.
        Timing::instance().responseTimeoutMs = 400;
        m_rx->setSilentAfterLogin(true);
        m_rx->clearReceivedLines();
        // Records message boxes shown from here on.
        ModalWatcher boxes;
        openRoom(m_rx);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, 30000);
        QCOMPARE(boxes.last().title, QString("Critical"));
        QCOMPARE(boxes.last().text, QString("RXE-1 did not answer: its firmware versions are not known."));
        QVERIFY(m_rx->receivedLines().contains("get dev verall"));
        m_rx->clearFaults();
        Timing::instance().responseTimeoutMs = Timing().responseTimeoutMs;
        // Waits for the unit to recover with an empty queue, so later tests start idle.
        QTRY_VERIFY_WITH_TIMEOUT(dev(m_rx)->IsOnline() && dev(m_rx)->GetQueueLength() == 0, 30000);
    }

    void versionAnswers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("txCore");
        QTest::addColumn<QString>("txWallBoard");
        QTest::newRow("both") << QByteArray(
                                     R"({"VersionInfo":[{"Type":"ARM","Name":"TX-Core","Number":"9.9"},)"
                                     R"({"Type":"MCU","Name":"TX-WallBoard","Number":"7.7"}]})")
                              << "9.9"
                              << "7.7";
        // Names are matched exactly: the caption's spelling "TX-WallBroard" fills no label.
        QTest::newRow("caption's spelling is not a name")
            << QByteArray(R"({"VersionInfo":[{"Name":"TX-WallBroard","Number":"7.7"}]})") << ""
            << "";
        QTest::newRow("no VersionInfo")
            << QByteArray(R"({"Versions":[{"Name":"TX-Core","Number":"1"}]})") << ""
            << "";
        QTest::newRow("VersionInfo not an array")
            << QByteArray(R"({"VersionInfo":{"Name":"TX-Core","Number":"1"}})") << ""
            << "";
        // One malformed entry leaves both labels empty, TX-Core included.
        QTest::newRow("number not a string")
            << QByteArray(R"({"VersionInfo":[{"Name":"TX-Core","Number":5},5]})") << ""
            << "";
        QTest::newRow("not JSON") << QByteArray("TX-Core 1.0") << ""
                                  << "";
    }
    void versionAnswers()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, txCore);
        QFETCH(QString, txWallBoard);
        openRoom(m_tx);
        QTRY_COMPARE_WITH_TIMEOUT(text("labTxCore"), QString("1.4.2"), 10000);
        // Reloading blanks the labels; no events run before the injected answer, so it lands
        // before the unit's own reply.
        emit m_page->sig_onLoadData(QString()); // blanks, then asks again
        QCOMPARE(text("labTxCore"), QString());
        m_page->slotOnNotifyUIEvent(dev(m_tx), "get dev verall", value);
        QCOMPARE(text("labTxCore"), txCore);
        QCOMPARE(text("labTxWallBoard"), txWallBoard);
        // Another unit's answer changes nothing here.
        m_page->slotOnNotifyUIEvent(dev(m_rx), "get dev verall",
                                    R"({"VersionInfo":[{"Name":"TX-Core","Number":"0.0.1"}]})");
        // The room shows m_tx, so an answer from m_rx's device is ignored.
        QCOMPARE(text("labTxCore"), txCore);
        // The real reply, arriving later, overwrites the injected values.
        QTRY_COMPARE_WITH_TIMEOUT(text("labTxCore"), QString("1.4.2"), 10000); // the unit's own answer
    }

    void upgradeGoesThroughEveryStage_data()
    {
        QTest::addColumn<bool>("arm");
        QTest::newRow("ARM") << true;
        QTest::newRow("MCU") << false;
    }
    void upgradeGoesThroughEveryStage()
    {
        QFETCH(bool, arm);
        const char *status = arm ? "labARMStatus" : "labMCUStatus";
        // The unit takes the new version from the file name, e.g. "TX_ARM_v2.4.0.bin" makes its
        // core version "2.4.0".
        const QString path =
            writePackage(arm ? "TX_ARM_v2.4.0.bin" : "TX_MCU_v5.1.zip", 3 * 1024 * 1024 + 11);
        openRoom(m_tx);
        // Versions shown means the room has finished loading.
        QTRY_COMPARE_WITH_TIMEOUT(text("labTxCore").isEmpty(), false, 10000);
        const QStringList filters = browse(arm ? "btnARMBrowse" : "btnMCUBrowse", path);
        // Each browse button offers only its own package type.
        QCOMPARE(filters, QStringList{arm ? "(*.bin)" : "(*.zip)"});
        QCOMPARE(child<QLineEdit>(arm ? "lineEditARM" : "lineEditMCU")->text(), path);

        const int uploadsBefore = m_tx->uploadRecords().size();
        child<QPushButton>(arm ? "btnARMUpdate" : "btnMCUUpdate")->click();
        // The click sets 0% synchronously, before any event runs.
        QCOMPARE(text(status), QString("Uploaded completed: 0%"));
        QVERIFY(!child<QPushButton>("btnARMBrowse")->isEnabled());
        QVERIFY(!child<QPushButton>("btnMCUUpdate")->isEnabled());

        // What the label says after each step the page handled (these run after its own slots).
        auto *http = m_page->findChild<HttpConnect *>();
        QVERIFY(http);
        QStringList seen;
        // Destroying this object at the end of the test disconnects lambdas that capture locals.
        QObject scope; // the connections below end with this test
        connect(http, &HttpConnect::signalSendBytes, &scope, [&] {
            // Many chunks can leave the label unchanged; only changes are recorded.
            if (seen.isEmpty() || seen.last() != text(status))
                seen << text(status);
        });
        connect(http, QOverload<QString, uchar, QVariant>::of(&HttpConnect::OnGetMapUploadStatus), &scope,
                [&] { seen << text(status); });
        connect(dev(m_tx), &CHOIDev::OnNotifyUIEvent, &scope, [&](CHOIDev *, QByteArray name) {
            if (name == "dev update")
                seen << text(status);
        });
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains("100% complete"), 20000);
        QVERIFY(buttonsEnabled());

        // Greater than 0 proves at least one upload step came before the install.
        QVERIFY(seen.indexOf("During upgrade...") > 0);
        QCOMPARE(seen.at(seen.indexOf("During upgrade...") - 1), QString("Uploaded completed: 100.00%"));
        const QStringList tail = seen.mid(seen.indexOf("During upgrade..."));
        QCOMPARE(tail, (QStringList{"During upgrade...",
                                    "Upgrade package file upload is complete, please wait for installation.",
                                    "20% complete", "40% complete", "60% complete", "80% complete",
                                    "100% complete"}));
        // Each upload step shows two decimals, e.g. "Uploaded completed: 37.50%"; the 0% set at
        // the click is not recorded, since it came before the connections.
        for (const QString &step : seen.mid(0, seen.indexOf("During upgrade...")))
            QVERIFY2(QRegularExpression("^Uploaded completed: \\d+\\.\\d\\d%$").match(step).hasMatch(),
                     qPrintable(step));

        // What the unit received.
        QCOMPARE(m_tx->uploadRecords().size(), uploadsBefore + 1);
        const UnitSimUpload got = m_tx->uploadRecords().last();
        QFile package(path);
        QVERIFY(package.open(QIODevice::ReadOnly));
        // The unit's MD5, as hex, must equal that of the whole package file.
        QCOMPARE(got.md5, QCryptographicHash::hash(package.readAll(), QCryptographicHash::Md5).toHex());
        // The upload field is upper case, while the install command's parameter below is lower
        // case.
        QCOMPARE(got.field, QString(arm ? "ARM" : "MCU_CORE"));
        QCOMPARE(got.fileName, QFileInfo(path).fileName());
        QVERIFY(got.complete);
        QCOMPARE(m_tx->actionRecords().last().body,
                 QByteArray("cmdtype=systemconfig&cmdstr=update&cmdparameter=") + (arm ? "arm" : "mcu_core"));
        QCOMPARE(arm ? m_tx->coreVersion() : m_tx->inVideoVersion(), QString(arm ? "2.4.0" : "5.1"));
    }

    void installReportsWithoutDigitsShowAsTheyAre()
    {
        openRoom(m_tx);
        m_page->slotOnNotifyUIEvent(dev(m_tx), "dev update", "45%");
        // It goes to the label of the upgrade last started.
        const QString shown = text("labARMStatus") == "45% complete" ? "labARMStatus" : "labMCUStatus";
        // A "dev update" value such as "45%" is shown as "45% complete".
        QCOMPARE(text(qPrintable(shown)), QString("45% complete"));
        m_page->slotOnNotifyUIEvent(dev(m_tx), "dev update", "verifying image");
        // A report without digits is shown as it is.
        QCOMPARE(text(qPrintable(shown)), QString("verifying image"));
    }

    void anUpgradeThatCannotGoOnEnds_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("boxTitle");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("no file chosen") << "nofile"
                                        << ""
                                        << "Propmt"
                                        << "Please select the uploaded file.";
        QTest::newRow("package gone") << "gone"
                                      << "Upload failed"
                                      << "Error"
                                      << "Upload failed";
        QTest::newRow("connection refused") << "refuse"
                                            << "Returns an error,Upload failed"
                                            << "Error"
                                            << "Returns an error,Upload failed";
        QTest::newRow("HTTP 500") << "500"
                                  << "Returns an error,Upload failed"
                                  << "Error"
                                  << "Returns an error,Upload failed";
        QTest::newRow("install refused") << "install"
                                         << "Returns an error,Upload failed"
                                         << "Error"
                                         << "Returns an error,Upload failed";
        QTest::newRow("stalls") << "stall"
                                << "No progress for 1 seconds, upload failed"
                                << "Error"
                                << "Returns an error,Upload failed";
    }
    void anUpgradeThatCannotGoOnEnds()
    {
        QFETCH(QString, fault);
        QFETCH(QString, status);
        QFETCH(QString, boxTitle);
        QFETCH(QString, boxText);
        // Restored to 60000 by init before the next test.
        Timing::instance().uploadStallMs = 1000;
        // A fresh page: no package chosen yet.
        m_page.reset(new DlgFirmwareRoomSet(m_mgr.get(), nullptr));
        m_page->show();
        openRoom(m_rx);
        // 8 MiB, so a stall after 128 KiB leaves the upload far from done.
        const QString path = writePackage("RX_ARM.bin", 8 * 1024 * 1024);
        // Skipping browse leaves the line edit empty for the "nofile" row.
        if (fault != "nofile")
            browse("btnARMBrowse", path);
        if (fault == "gone")
            QVERIFY(QFile::remove(path));
        m_rx->setRefuseHttp(fault == "refuse");
        // The first status applies to the upload ("500" row), the second to the install ("install"
        // row).
        m_rx->setHttpStatus(fault == "500" ? 500 : 200, fault == "install" ? 503 : 200);
        // -1 turns the stall off for every other row.
        m_rx->setStallUploadAfter(fault == "stall" ? 128 * 1024 : -1);

        ModalWatcher boxes;
        child<QPushButton>("btnARMUpdate")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.boxes().isEmpty(), 20000);
        QCOMPARE(boxes.last().title, boxTitle);
        QCOMPARE(boxes.last().text, boxText);
        QCOMPARE(text("labARMStatus"), status);
        QVERIFY(buttonsEnabled());                        // usable again
        // Waits until the page has deleted its HttpConnect.
        QTRY_VERIFY(!m_page->findChild<HttpConnect *>()); // nothing is left running
        m_rx->clearFaults();
        // Clears the stall so the next row, or test, starts without faults.
        m_rx->setStallUploadAfter(-1);
    }
};

// QTEST_MAIN makes a widget application, which the dialogs and page need.
QTEST_MAIN(TestFirmwareRoomSet)
#include "tst_firmwareroomset.moc"
