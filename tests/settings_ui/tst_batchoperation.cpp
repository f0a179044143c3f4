// The batch operation window without units on the network: its tree, the check states, the
// colours, the panels and the question before closing; the settings pages' messages for
// refused lines, and how they tell units apart.
#include "modalwatcher.h"
#include "shelltestsupport.h"

#include "core/device/hoidev.h"
#include "ui/batch/dlgbatchoperation.h"
#include "ui/firmware/dlgbatchfirmware.h"
#include "ui/settings/batchsettingsthread.h"
#include "ui/settings/dlgbatchsettings.h"
#include "ui/settings/dlgsettingroomset.h"
#include "ui/settings/settingdetailsview.h"
#include "ui/settings/settingprofileform.h"
#include "ui/settings/settingtablemodel.h"
#include "ui/shell/dlgleftbar.h"

#include <QFileDialog>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Cancels every file dialog that opens while it lives (the save dialog after a copy).
class FileDialogCanceller : public QObject
{
public:
    // Every 10 ms the timer looks at the active modal widget and rejects it if it is a visible
    // file dialog. Dialogs of any other type are left alone.
    FileDialogCanceller()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};
} // namespace

class TestBatchOperation : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<CHOIDevMgr> m_mgr;

    // Each test gets a fresh window over the shared manager. It is shown so that visibility checks
    // on its panels mean something.
    std::unique_ptr<DlgBatchOperation> Open()
    {
        std::unique_ptr<DlgBatchOperation> window(new DlgBatchOperation(m_mgr.get()));
        window->show();
        return window;
    }
    // Looks a node up by its text, giving null when no node has that text. The removal test waits
    // on exactly that.
    static QTreeWidgetItem *Item(DlgBatchOperation &window, const QString &text)
    {
        return FindNode(window.GetTree(), text);
    }
    static Qt::CheckState State(DlgBatchOperation &window, const QString &text)
    {
        return Item(window, text)->checkState(0);
    }
    // A profile of one line, "set dev ch 2".
    QString OneLineProfile()
    {
        // Returns an empty path when the file cannot be written.
        const QString path = m_dir.filePath("one.json");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("{\"Center\":{\"Channel\":2}}");
        return path;
    }
    void Remove(CHOIDev *dev)
    {
        // The guard lets the test wait until the device object is actually destroyed, which can
        // happen after RemoveDevice returns.
        QPointer<CHOIDev> guard(dev);
        QVERIFY(m_mgr->RemoveDevice(dev));
        QTRY_VERIFY(!guard);
    }

private slots:
    void initTestCase()
    {
        // Lets QTreeWidgetItem pointers be carried in queued signals and signal spies.
        qRegisterMetaType<QTreeWidgetItem *>();
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        // The product configuration has to load before devices are added. Each device's last
        // argument sets whether it is online.
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        // Names in mixed case: the tree sorts them without regard to case.
        AddTestDevice(*m_mgr, "TXE-b2", "02:00:00:00:00:01", "north", "2F", true);
        AddTestDevice(*m_mgr, "TXE-A1", "02:00:00:00:00:02", "north", "1F", true);
        AddTestDevice(*m_mgr, "RXE-a3", "02:00:00:00:00:03", "north", "1F", false);
        AddTestDevice(*m_mgr, "TXE-S1", "02:00:00:00:00:04", "Annex", "G", true);
        // A unit with no building or floor is left out of the tree altogether.
        AddTestDevice(*m_mgr, "TXE-loose", "02:00:00:00:00:05", "", "", true); // not located
    }

    void cleanupTestCase() { m_mgr.reset(); }

    void treeShowsTheLocatedUnitsSorted()
    {
        auto window = Open();
        QCOMPARE(window->windowTitle(), QString("Batch Operation"));
        // Each line is indented by depth and ends with its level. Annex sorts before north and
        // RXE-a3 before TXE-A1, so sorting ignores case.
        QCOMPARE(TreeShape(window->GetTree()->topLevelItem(0)),
                 (QStringList{"All Devices (0)", "  Annex (1)", "    G (2)", "      TXE-S1 (3)",
                              "  north (1)", "    1F (2)", "      RXE-a3 (3)", "      TXE-A1 (3)",
                              "    2F (2)", "      TXE-b2 (3)"}));
        QTreeWidgetItem *room = Item(*window, "TXE-A1");
        QCOMPARE(room->toolTip(0),
                 QString("MAC:02:00:00:00:00:02 IP: %1").arg(LocationNode::Device(room)->GetIpAddr()));
        // Online units are drawn green and offline units light red.
        QCOMPARE(room->foreground(0).color(), QColor("#35A800"));
        QCOMPARE(Item(*window, "RXE-a3")->foreground(0).color(), QColor("#F08080"));
        QCOMPARE(room->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // The root cannot be checked, but rooms can.
        QVERIFY(!(window->GetTree()->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(window->GetTree()->isHeaderHidden());
    }

    void checksFlowDownAndUp()
    {
        auto window = Open();
        // Checking a building checks every floor and room below it and leaves other buildings
        // untouched.
        Item(*window, "north")->setCheckState(0, Qt::Checked);
        for (const char *text : {"north", "1F", "2F", "RXE-a3", "TXE-A1", "TXE-b2"})
            QCOMPARE(State(*window, text), Qt::Checked);
        QCOMPARE(State(*window, "TXE-S1"), Qt::Unchecked);

        // Unchecking one room makes its floor and building partly checked, while the sibling floor
        // stays fully checked.
        Item(*window, "TXE-A1")->setCheckState(0, Qt::Unchecked);
        QCOMPARE(State(*window, "1F"), Qt::PartiallyChecked);
        QCOMPARE(State(*window, "north"), Qt::PartiallyChecked);
        QCOMPARE(State(*window, "2F"), Qt::Checked);
        QList<CHOIDev *> devices;
        // Returns the count of checked rooms and fills the list in tree order.
        QCOMPARE(window->GetCheckedDevices(devices), 2);
        QCOMPARE(devices.at(0)->GetHostName(), QString("RXE-a3")); // tree order
        QCOMPARE(devices.at(1)->GetHostName(), QString("TXE-b2"));

        Item(*window, "TXE-A1")->setCheckState(0, Qt::Checked);
        QCOMPARE(State(*window, "1F"), Qt::Checked);
        QCOMPARE(State(*window, "north"), Qt::Checked);

        // Unchecking a floor clears its rooms. The building becomes unchecked only once all of its
        // floors are.
        Item(*window, "1F")->setCheckState(0, Qt::Unchecked);
        QCOMPARE(State(*window, "RXE-a3"), Qt::Unchecked);
        QCOMPARE(State(*window, "north"), Qt::PartiallyChecked);
        Item(*window, "2F")->setCheckState(0, Qt::Unchecked);
        QCOMPARE(State(*window, "north"), Qt::Unchecked);
        QCOMPARE(window->GetCheckedDevices(devices), 0);
    }

    void unitGoingOfflineChangesColour()
    {
        auto window = Open();
        CHOIDev *dev = m_mgr->FindDeviceByMac("02:00:00:00:00:04");
        // The open window recolours the unit when its connection state changes, without being
        // rebuilt.
        dev->slotOnDevDisconnect();
        QVERIFY(!dev->IsOnline());
        QCOMPARE(Item(*window, "TXE-S1")->foreground(0).color(), QColor("#F08080"));
        dev->slotOnDevConnect();
        QCOMPARE(Item(*window, "TXE-S1")->foreground(0).color(), QColor("#35A800"));
    }

    void unitLeavingTheRegistryLeavesTheTree()
    {
        // The unit joins TXE-b2 on floor 2F, so checking only this one makes 2F partly checked.
        CHOIDev *dev = AddTestDevice(*m_mgr, "TXE-Z9", "02:00:00:00:00:09", "north", "2F", true);
        auto window = Open();
        Item(*window, "TXE-Z9")->setCheckState(0, Qt::Checked);
        QCOMPARE(State(*window, "2F"), Qt::PartiallyChecked);
        // Clicking the unit makes it the source. Removing the unit must clear that source too.
        window->slt_onTreeItemClicked(Item(*window, "TXE-Z9"), 0);
        QVERIFY(m_mgr->RemoveDevice(dev));
        // The removal reaches the tree later, so the test polls for it.
        QTRY_VERIFY(!Item(*window, "TXE-Z9"));
        // The floor recomputes its state from its remaining unchecked room.
        QCOMPARE(State(*window, "2F"), Qt::Unchecked);
        QList<CHOIDev *> devices;
        QCOMPARE(window->GetCheckedDevices(devices), 0);
        ModalWatcher watcher;
        bool bUsable = true;
        QCOMPARE(window->GetSourceDevice(&bUsable), static_cast<CHOIDev *>(nullptr));
        QCOMPARE(watcher.last().text, QString("Please select a room device."));
    }

    void sourceDeviceIsTheLastClickedUnit()
    {
        auto window = Open();
        ModalWatcher watcher;
        bool bUsable = true;
        // A building node is no room, so there is no source and the user gets a prompt.
        window->slt_onTreeItemClicked(Item(*window, "north"), 0);
        QVERIFY(!window->GetSourceDevice(&bUsable));
        QCOMPARE(watcher.last().text, QString("Please select a room device."));
        // An offline unit is still returned, but with bUsable false and a message to the user.
        window->slt_onTreeItemClicked(Item(*window, "RXE-a3"), 0);
        QCOMPARE(window->GetSourceDevice(&bUsable)->GetHostName(), QString("RXE-a3"));
        QVERIFY(!bUsable);
        QCOMPARE(watcher.last().text, QString("The device is not online."));
        window->slt_onTreeItemClicked(Item(*window, "TXE-A1"), 0);
        // An online source must raise no new message box, so the test compares box counts.
        const int nBoxes = watcher.boxes().size();
        QCOMPARE(window->GetSourceDevice(&bUsable)->GetHostName(), QString("TXE-A1"));
        QVERIFY(bUsable);
        QCOMPARE(watcher.boxes().size(), nBoxes);
    }

    void panelsAreMadeOnceAndKept()
    {
        auto window = Open();
        // The firmware panel is shown first. The settings panel is made only on the first click of
        // its button.
        QCOMPARE(window->GetCurrentFuncIndex(), int(DlgBatchOperation::E_FV_FIRMWARE));
        QWidget *firmware = window->GetFirmwarePanel();
        QVERIFY(firmware && firmware->isVisible());
        QVERIFY(window->GetFirmwareButton()->isChecked());
        QCOMPARE(window->GetSettingsPanel(), static_cast<DlgBatchSettings *>(nullptr));

        window->GetSettingsButton()->click();
        DlgBatchSettings *settings = window->GetSettingsPanel();
        QVERIFY(settings && settings->isVisible());
        QVERIFY(!firmware->isVisible());
        QVERIFY(!window->GetFirmwareButton()->isChecked());
        // A mark on the Apply button shows, after switching panels back and forth, that the very
        // same widget was kept.
        settings->GetForm()->ApplyButton()->setProperty("seen", true);
        window->GetSettingsButton()->click();
        QCOMPARE(window->GetSettingsPanel(), settings);
        window->GetFirmwareButton()->click();
        QCOMPARE(window->GetFirmwarePanel(), firmware);
        QVERIFY(firmware->isVisible() && !settings->isVisible());
        window->GetSettingsButton()->click();
        QCOMPARE(window->GetSettingsPanel(), settings);
        QVERIFY(settings->GetForm()->ApplyButton()->property("seen").toBool());
    }

    void panelsTellWhatIsMissing()
    {
        auto window = Open();
        {
            ModalWatcher watcher;
            // Starting an update with no file chosen is refused before any run begins.
            window->GetFirmwarePanel()->on_btnARMUpdate_clicked();
            QCOMPARE(watcher.last().text, QString("Please select the uploaded file."));
            QVERIFY(!window->GetFirmwarePanel()->RunStarted());
        }
        window->GetSettingsButton()->click();
        DlgBatchSettings *settings = window->GetSettingsPanel();
        ModalWatcher watcher;
        // Apply with no lines and Copy with no source are each refused with a message.
        settings->on_btnApply_clicked();
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, QString("No data to apply."));
        settings->on_btnCopy_clicked();
        QCOMPARE(watcher.last().text, QString("Please select a room device."));
        QVERIFY(settings->GetForm()->LoadProfileFile(OneLineProfile()));
        const int nBoxes = watcher.boxes().size();
        // Lines are now loaded, but no room is checked, so exactly one new Critical box appears.
        settings->on_btnApply_clicked(); // lines, but nothing checked
        QCOMPARE(watcher.boxes().size(), nBoxes + 1);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, QString("Please select a room device."));
        QVERIFY(!settings->RunStarted());
    }

    // A unit without a command channel (these units never connect) refuses every line: the
    // batch panel says so in one message for the one line and the unit still reaches state 2
    // (its row then tells that the line did not go); the room page shows "Send command fault".
    void refusedLinesAreTold()
    {
        CHOIDev *dev = AddTestDevice(*m_mgr, "TXE-Q1", "02:00:00:00:00:11", "Quay", "1F", true);
        auto window = Open();
        window->GetSettingsButton()->click();
        DlgBatchSettings *panel = window->GetSettingsPanel();
        QVERIFY(panel->GetForm()->LoadProfileFile(OneLineProfile()));
        Item(*window, "TXE-Q1")->setCheckState(0, Qt::Checked);
        panel->on_btnApply_clicked();
        // Nothing reaches the worker's signals before the GUI thread takes the lines.
        QSignalSpy messages(panel->GetWorker(), &BatchSettingsThread::sig_onMessage);
        QSignalSpy states(panel->GetWorker(), &BatchSettingsThread::sig_onSettingResult);
        // Waits until the worker is done before counting its messages.
        QTRY_VERIFY(!panel->IsRunning());
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).at(0).toString(), QString("DeviceName:TXE-Q1 send set dev ch 2 fault"));
        QCOMPARE(messages.at(1).at(0).toString(), QString("1 / 1 Setting completed."));
        // A state signal carries the IP, the progress and the state. The unit reaches 100 and
        // completed even though its line was refused.
        QVERIFY(
            states.contains(QVariantList{dev->GetIpAddr(), 100.f, int(BatchSettingsThread::E_SS_COMPLETED)}));
        SettingTableModel *model = panel->GetDetailsView()->TableModel();
        // The table row holds name, IP, progress and a status text giving the refused line count.
        QCOMPARE(model->Row(model->RowOfIp(dev->GetIpAddr())),
                 (QStringList{"TXE-Q1", dev->GetIpAddr(), "100",
                              "Setting failed: 1 of 1 lines were not answered."}));
        window.reset();

        // The left bar builds the device tree. Its node for the unit is what the room page works
        // on.
        DlgLeftBar bar(m_mgr.get(), nullptr);
        DlgSettingRoomSet page(m_mgr.get(), nullptr);
        page.SetCurrentItem(bar.FindDeviceNode(dev));
        QVERIFY(page.GetForm()->LoadProfileFile(OneLineProfile()));
        ModalWatcher watcher;
        page.on_btnApply_clicked();
        // Two boxes appear: the Critical fault first, then a final box titled "Propmt".
        QCOMPARE(watcher.boxes().size(), 2);
        QCOMPARE(watcher.boxes().first().title, QString("Critical"));
        QCOMPARE(watcher.boxes().first().text, QString("Send command fault"));
        QCOMPARE(watcher.last().title, QString("Propmt"));
        // The unit is removed so later tests see the registry as it was set up.
        Remove(dev);
    }

    // Two devices whose MACs are not known are two units: an answer of the one is never taken
    // for the other's, on the room page and in the batch panel alike.
    void unitsWithoutMacAreTwoUnits_data()
    {
        QTest::addColumn<QString>("answering");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the unit asked") << "TXE-M1" << true;
        QTest::newRow("another unit without MAC") << "TXE-M2" << false;
    }

    void unitsWithoutMacAreTwoUnits()
    {
        QFETCH(QString, answering);
        QFETCH(bool, taken);
        // Both devices have empty MACs and share one room, so only their objects tell them apart.
        CHOIDev *asked = AddTestDevice(*m_mgr, "TXE-M1", "", "Quay", "1F", true);
        CHOIDev *other = AddTestDevice(*m_mgr, "TXE-M2", "", "Quay", "1F", true);
        CHOIDev *answer = answering == "TXE-M1" ? asked : other;
        const QByteArray profile("{\"Center\":{\"Channel\":2}}");
        // A taken answer opens a save dialog, and this cancels it so the test does not block.
        FileDialogCanceller cancel;
        ModalWatcher watcher; // these units refuse the copy request ("Send command fault")
        {
            DlgLeftBar bar(m_mgr.get(), nullptr);
            DlgSettingRoomSet page(m_mgr.get(), nullptr);
            page.SetCurrentItem(bar.FindDeviceNode(asked));
            page.on_btnCopy_clicked();
            // The answer is delivered as if it came from the network. The form counts as copied
            // only when the answering object is the unit that was asked.
            page.slotOnNotifyUIEvent(answer, "sync pfs", profile);
            QCOMPARE(page.GetForm()->IsCopied(), taken);
        }
        {
            auto window = Open();
            window->GetSettingsButton()->click();
            DlgBatchSettings *panel = window->GetSettingsPanel();
            // Clicking the node makes TXE-M1 the source for the batch copy.
            window->slt_onTreeItemClicked(Item(*window, "TXE-M1"), 0);
            panel->on_btnCopy_clicked();
            panel->slotOnNotifyUIEvent(answer, "sync pfs", profile);
            QCOMPARE(panel->GetForm()->IsCopied(), taken);

            // A state change of a third device without MAC, not in the tree, colours nothing.
            CHOIDev *stranger = AddTestDevice(*m_mgr, "TXE-M3", "", "", "", false);
            // The stranger has no building, so it is not in the tree. Its empty MAC must not
            // recolour either room node with an empty MAC.
            window->slt_onNotifyDevState(stranger);
            QCOMPARE(Item(*window, "TXE-M1")->foreground(0).color(), QColor("#35A800"));
            QCOMPARE(Item(*window, "TXE-M2")->foreground(0).color(), QColor("#35A800"));
            Remove(stranger);
        }
        // Removes both units so every data row starts from the same registry.
        Remove(asked);
        Remove(other);
    }

    void closesWithoutQuestionBeforeAnyRun()
    {
        auto window = Open();
        window->GetSettingsButton()->click();
        ModalWatcher watcher;
        // Before any run, close succeeds at once and no message box is shown.
        QVERIFY(window->close());
        QVERIFY(watcher.boxes().isEmpty());
    }
};

QTEST_MAIN(TestBatchOperation)
#include "tst_batchoperation.moc"
