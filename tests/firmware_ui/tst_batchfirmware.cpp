// The batch firmware panel on its own, with a small target source standing in for the batch
// window: twenty simulated units upgraded at once, three of them failing in their own way.
#include "modalwatcher.h"

#include "core/common/timing.h"
#include "core/firmware/httpconnect.h"
#include "core/registry/hoidevmgr.h"
#include "registrytestsupport.h"
#include "ui/common/batchtargetsource.h"
#include "ui/common/progressdetailsmodel.h"
#include "ui/firmware/armupgradedetailsview.h"
#include "ui/firmware/dlgbatchfirmware.h"
#include "ui/firmware/mcuupgradedetailsview.h"
#include "ui/widgets/labelasbutton.h"
#include "unitsimfleet.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Runs DlgBatchFirmware against UnitSimFleet units found by a real CHOIDevMgr search, with
// TargetList supplying the checked devices. initTestCase starts twenty units and waits until each
// is online; all tests share that fleet, so the tests that set faults undo them at the end.
// choose() picks packages from a temporary directory through the panel's own browse buttons.
// Results are read back from the ARM and MCU details tables, the status label, and the message
// boxes ModalWatcher records. kHandedOver is the row text for a unit that took its whole package.
const QString kHandedOver = "Upgrade package file upload is complete, please wait for installation.";

class TargetList : public BatchTargetSource
{
public:
    QList<CHOIDev *> devices;
    // Hands out the whole list as the checked devices and returns its length.
    int GetCheckedDevices(QList<CHOIDev *> &out) const override
    {
        out = devices;
        return devices.size();
    }
    // Always reports no usable source device.
    CHOIDev *GetSourceDevice(bool *pbUsable) const override
    {
        *pbUsable = false;
        return nullptr;
    }
};

// Watches a button's enabled state: every change, with what the table showed at that moment.
class EnableWatch : public QObject
{
public:
    // ended is called on every change, so each entry holds the table's count at that moment.
    EnableWatch(QWidget *button, std::function<int()> ended) : m_ended(std::move(ended))
    {
        button->installEventFilter(this);
    }
    QList<QPair<bool, int>> changes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            changes << qMakePair(static_cast<QWidget *>(watched)->isEnabled(), m_ended());
        // Returns false so the event still reaches the button.
        return false;
    }

private:
    std::function<int()> m_ended;
};
} // namespace

class TestBatchFirmware : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<UnitSimFleet> m_fleet;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    TargetList m_targets;

    template <class T> static T *child(QWidget *panel, const char *name)
    {
        T *found = panel->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning() << "no child" << name;
        return found;
    }
    // Looks the unit up by MAC; the result is null until the search has found it.
    CHOIDev *dev(const UnitSim *unit) const { return m_mgr->FindDeviceByMac(unit->mac()); }

    QString writePackage(const QString &name, int size)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        QByteArray bytes(size, Qt::Uninitialized);
        // Each byte is derived from its index, so packages of equal size have equal content.
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 151 + i / 5) & 0xff);
        f.write(bytes);
        return f.fileName();
    }

    // The package path as BROWSE would set it, through the file dialog.
    static void choose(DlgBatchFirmware *panel, const char *button, const QString &path)
    {
        // click() below opens the dialog modally and runs its event loop, so these 10 ms ticks
        // happen while it is open; the timer ends when choose returns.
        QTimer chooser;
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!files)
                return;
            // One tick types the path into the file name field, and a later tick accepts once the
            // selection matches it.
            if (files->selectedFiles() != QStringList{path}) {
                if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(path);
                return;
            }
            static_cast<QDialog *>(files)->accept();
        });
        chooser.start(10);
        child<QPushButton>(panel, button)->click();
    }

private slots:
    void initTestCase()
    {
        Timing &t = Timing::instance();
        // A day, so the periodic online checks do not run during the tests.
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        // Short search bursts and reconnect retries keep discovery quick.
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;
        m_fleet.reset(new UnitSimFleet);
        // Odd i gives TX units named TXE-101, TXE-103 and so on; even i gives RX units named
        // RXE-102 up to RXE-120.
        for (int i = 1; i <= 20; ++i) {
            UnitSim *unit =
                m_fleet->addUnit(i % 2 ? UnitSetup::Type::TX : UnitSetup::Type::RX,
                                 QString(i % 2 ? "TXE-%1" : "RXE-%1").arg(100 + i), "North", "1F");
            unit->setFirmwareStepMs(30);
        }
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(m_mgr.get(), &CHOIDevMgr::OnSearchStop);
        QVERIFY(m_mgr->StartSearch(true));
        // Waits until a search reports all twenty units; each unit must then come online before it
        // becomes a target.
        QTRY_COMPARE_WITH_TIMEOUT(LastSearchStopCount(stops), 20, 30000);
        for (UnitSim *unit : m_fleet->units()) {
            QTRY_VERIFY_WITH_TIMEOUT(dev(unit) && dev(unit)->IsOnline(), 20000);
            m_targets.devices << dev(unit);
        }
    }

    void cleanupTestCase()
    {
        m_mgr.reset();
        m_fleet.reset();
    }

    void nothingToDoWithoutFileOrTargets()
    {
        TargetList none;
        DlgBatchFirmware panel(&none);
        ModalWatcher boxes;
        child<QPushButton>(&panel, "btnMCUUpdate")->click(); // no file, no target: the file is asked first
        QCOMPARE(boxes.last().title, QString("Propmt"));
        QCOMPARE(boxes.last().text, QString("Please select the uploaded file."));
        choose(&panel, "btnMCUBrowse", writePackage("m.zip", 100));
        child<QPushButton>(&panel, "btnMCUUpdate")->click();
        QCOMPARE(boxes.last().title, QString("Prompt"));
        QCOMPARE(boxes.last().text, QString("Please select the device you need to upgrade."));
        // Neither refusal starts a run or disables the ARM button.
        QVERIFY(!panel.RunStarted());
        QVERIFY(child<QPushButton>(&panel, "btnARMUpdate")->isEnabled());
    }

    void twentyUnitsThreeFailing()
    {
        // Two seconds, which the stalled row's failure text names.
        Timing::instance().uploadStallMs = 2000;
        UnitSim *refusing = m_fleet->unit(4);
        UnitSim *erring = m_fleet->unit(9);
        UnitSim *stalling = m_fleet->unit(15);
        refusing->setRefuseHttp(true);
        erring->setHttpStatus(500, 200);
        // The stalling unit stops reading after 200 KiB of the upload.
        stalling->setStallUploadAfter(200 * 1024);
        // 6 MiB plus 3 bytes, far past the point where the stalling unit stops.
        const QString path = writePackage("TX_ARM_v3.0.1.bin", 6 * 1024 * 1024 + 3);

        DlgBatchFirmware panel(&m_targets);
        panel.resize(1000, 700);
        panel.show();
        choose(&panel, "btnARMBrowse", path);
        auto *arm = child<ARMUpgradeDetailsView>(&panel, "tableARMDetails");
        auto *mcu = child<MCUUpgradeDetailsView>(&panel, "tableMCUDetails");
        QVERIFY(arm->isHidden());
        // The ARM table starts hidden and shows once its label is clicked.
        child<LabelAsButton>(&panel, "labARMDetails")->clicked();
        QVERIFY(arm->isVisible());

        const QStringList failures = {"Returns an error,Upload failed",
                                      "No progress for 2 seconds, upload failed"};
        // Counts the rows in a final state: handed over, or one of the two failure texts.
        auto ended = [&] {
            int n = 0;
            for (int row = 0; row < arm->DetailsModel()->rowCount(); ++row) {
                const QString state = arm->DetailsModel()->Row(row).at(3);
                n += state.endsWith("(" + kHandedOver + ")") || failures.contains(state) ? 1 : 0;
            }
            return n;
        };
        // The MCU browse button is disabled by an ARM run as well; each change is paired with the
        // count of ended rows.
        EnableWatch watch(child<QPushButton>(&panel, "btnMCUBrowse"), ended);
        ModalWatcher boxes;
        child<QPushButton>(&panel, "btnARMUpdate")->click();
        QVERIFY(panel.RunStarted());
        QVERIFY(!child<QPushButton>(&panel, "btnARMUpdate")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(panel.RunningCount(), 0, 60000);

        // The buttons came back once, when every target had ended.
        QCOMPARE(watch.changes, (QList<QPair<bool, int>>{{false, 0}, {true, 20}}));
        QCOMPARE(arm->DetailsModel()->rowCount(), 20);
        for (UnitSim *unit : m_fleet->units()) {
            const QStringList row = arm->DetailsModel()->Row(arm->DetailsModel()->RowOfIp(unit->ip()));
            // Column 0 shows the device's name, or its host name when it has none.
            QCOMPARE(row.value(0),
                     dev(unit)->GetName().isEmpty() ? dev(unit)->GetHostName() : dev(unit)->GetName());
            if (unit == refusing || unit == erring) {
                QCOMPARE(row.value(3), failures.at(0));
            } else if (unit == stalling) {
                QCOMPARE(row.value(3), failures.at(1));
            } else {
                // A success's state ends with a count out of 20 and the handed-over text, and
                // column 2 reads 100.
                QVERIFY2(row.value(3).endsWith("/20(" + kHandedOver + ")"), qPrintable(row.join('|')));
                QCOMPARE(row.value(2), QString("100"));
                QCOMPARE(unit->uploadRecords().size(), 1); // once, not twice
                QCOMPARE(unit->uploadRecords().last().size, qint64(6 * 1024 * 1024 + 3));
                QVERIFY(unit->uploadRecords().last().complete);
            }
        }
        // The label tells the last target's news, counted.
        QVERIFY(child<QLabel>(&panel, "labARMStatus")->text().startsWith("17/20("));
        // At least one box appeared, and every box shown during the run carries the error text.
        QVERIFY(!boxes.boxes().isEmpty());
        for (const ModalWatcher::Box &box : boxes.boxes()) {
            QCOMPARE(box.title, QString("Prompt"));
            QCOMPARE(box.text, QString("Returns an error,Upload failed"));
        }
        // Neither the refusing nor the erring unit recorded an upload.
        QVERIFY(refusing->uploads().isEmpty());
        QVERIFY(erring->uploads().isEmpty());

        // The units' installation reports fill the MCU table, whichever package started them.
        QTRY_COMPARE_WITH_TIMEOUT(mcu->DetailsModel()->rowCount(), 17, 20000);
        // Units 0, 1 and 19 are checked for a finished installation.
        for (int i : {0, 1, 19}) {
            const UnitSim *unit = m_fleet->unit(i);
            QTRY_COMPARE_WITH_TIMEOUT(
                mcu->DetailsModel()->Row(mcu->DetailsModel()->RowOfIp(unit->ip())).mid(2),
                (QStringList{"100", "100%"}), 20000);
        }
        // The fleet is shared across tests, so the faults are undone here.
        refusing->clearFaults();
        erring->clearFaults();
        stalling->setStallUploadAfter(-1);
    }

    void aRefusedUploadEndsItsTarget()
    {
        TargetList two;
        two.devices << dev(m_fleet->unit(0)) << dev(m_fleet->unit(1));
        DlgBatchFirmware panel(&two);
        const QString path = writePackage("gone.zip", 1000);
        choose(&panel, "btnMCUBrowse", path);
        QVERIFY(QFile::remove(path)); // the package cannot be read any more
        ModalWatcher boxes;
        child<QPushButton>(&panel, "btnMCUUpdate")->click();
        // The run ends for both targets even though the file is gone.
        QTRY_COMPARE(panel.RunningCount(), 0);
        auto *mcu = child<MCUUpgradeDetailsView>(&panel, "tableMCUDetails");
        for (int i : {0, 1})
            QCOMPARE(mcu->DetailsModel()->Row(mcu->DetailsModel()->RowOfIp(m_fleet->unit(i)->ip())).value(3),
                     QString("Upload failed"));
        // The panel is ready for another run.
        QVERIFY(child<QPushButton>(&panel, "btnMCUUpdate")->isEnabled());
        QVERIFY(boxes.boxes().isEmpty()); // the rows tell it; no box per unit
    }

    void closingDuringARunLeavesNothingRunning()
    {
        UnitSim *unit = m_fleet->unit(3);
        unit->setStallUploadAfter(64 * 1024); // the run cannot end by itself
        const int uploadsBefore = unit->uploadRecords().size();
        TargetList one;
        one.devices << dev(unit);
        // On the heap so it can be deleted while the run is going.
        auto *panel = new DlgBatchFirmware(&one);
        choose(panel, "btnMCUBrowse", writePackage("pack.zip", 8 * 1024 * 1024));
        child<QPushButton>(panel, "btnMCUUpdate")->click();
        // Waits until the unit has the upload connection open.
        QTRY_COMPARE_WITH_TIMEOUT(unit->httpConnectionCount(), 1, 10000);
        QVERIFY(panel->RunStarted());
        QCOMPARE(panel->RunningCount(), 1);
        delete panel; // as the window does once the user confirmed
        // The unit reads on: a sender still there would complete its upload now.
        unit->setStallUploadAfter(-1);
        // The connection closes without a new upload record, so nothing kept sending after the
        // panel was deleted.
        QTRY_COMPARE_WITH_TIMEOUT(unit->httpConnectionCount(), 0, 10000);
        QCOMPARE(unit->uploadRecords().size(), uploadsBefore);
    }
};

QTEST_MAIN(TestBatchFirmware)
#include "tst_batchfirmware.moc"
