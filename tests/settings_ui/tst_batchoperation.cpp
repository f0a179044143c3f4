// The batch operation window without units on the network: its tree, the check states, the
// colours, the panels and the question before closing.
#include "modalwatcher.h"
#include "shelltestsupport.h"

#include "core/device/hoidev.h"
#include "ui/batch/dlgbatchoperation.h"
#include "ui/firmware/dlgbatchfirmware.h"
#include "ui/settings/dlgbatchsettings.h"
#include "ui/settings/settingprofileform.h"

#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

class TestBatchOperation : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<CHOIDevMgr> m_mgr;

    std::unique_ptr<DlgBatchOperation> Open()
    {
        std::unique_ptr<DlgBatchOperation> window(new DlgBatchOperation(m_mgr.get()));
        window->show();
        return window;
    }
    static QTreeWidgetItem *Item(DlgBatchOperation &window, const QString &text)
    {
        return FindNode(window.GetTree(), text);
    }
    static Qt::CheckState State(DlgBatchOperation &window, const QString &text)
    {
        return Item(window, text)->checkState(0);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QTreeWidgetItem *>();
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        // Names in mixed case: the tree sorts them without regard to case.
        AddTestDevice(*m_mgr, "TXE-b2", "02:00:00:00:00:01", "north", "2F", true);
        AddTestDevice(*m_mgr, "TXE-A1", "02:00:00:00:00:02", "north", "1F", true);
        AddTestDevice(*m_mgr, "RXE-a3", "02:00:00:00:00:03", "north", "1F", false);
        AddTestDevice(*m_mgr, "TXE-S1", "02:00:00:00:00:04", "Annex", "G", true);
        AddTestDevice(*m_mgr, "TXE-loose", "02:00:00:00:00:05", "", "", true); // not located
    }

    void cleanupTestCase() { m_mgr.reset(); }

    void treeShowsTheLocatedUnitsSorted()
    {
        auto window = Open();
        QCOMPARE(window->windowTitle(), QString("Batch Operation"));
        QCOMPARE(TreeShape(window->GetTree()->topLevelItem(0)),
                 (QStringList{"All Devices (0)", "  Annex (1)", "    G (2)", "      TXE-S1 (3)",
                              "  north (1)", "    1F (2)", "      RXE-a3 (3)", "      TXE-A1 (3)",
                              "    2F (2)", "      TXE-b2 (3)"}));
        QTreeWidgetItem *room = Item(*window, "TXE-A1");
        QCOMPARE(room->toolTip(0),
                 QString("MAC:02:00:00:00:00:02 IP: %1").arg(LocationNode::Device(room)->GetIpAddr()));
        QCOMPARE(room->foreground(0).color(), QColor("#35A800"));
        QCOMPARE(Item(*window, "RXE-a3")->foreground(0).color(), QColor("#F08080"));
        QCOMPARE(room->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QVERIFY(!(window->GetTree()->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(window->GetTree()->isHeaderHidden());
    }

    void checksFlowDownAndUp()
    {
        auto window = Open();
        Item(*window, "north")->setCheckState(0, Qt::Checked);
        for (const char *text : {"north", "1F", "2F", "RXE-a3", "TXE-A1", "TXE-b2"})
            QCOMPARE(State(*window, text), Qt::Checked);
        QCOMPARE(State(*window, "TXE-S1"), Qt::Unchecked);

        Item(*window, "TXE-A1")->setCheckState(0, Qt::Unchecked);
        QCOMPARE(State(*window, "1F"), Qt::PartiallyChecked);
        QCOMPARE(State(*window, "north"), Qt::PartiallyChecked);
        QCOMPARE(State(*window, "2F"), Qt::Checked);
        QList<CHOIDev *> devices;
        QCOMPARE(window->GetCheckedDevices(devices), 2);
        QCOMPARE(devices.at(0)->GetHostName(), QString("RXE-a3")); // tree order
        QCOMPARE(devices.at(1)->GetHostName(), QString("TXE-b2"));

        Item(*window, "TXE-A1")->setCheckState(0, Qt::Checked);
        QCOMPARE(State(*window, "1F"), Qt::Checked);
        QCOMPARE(State(*window, "north"), Qt::Checked);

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
        dev->slotOnDevDisconnect();
        QVERIFY(!dev->IsOnline());
        QCOMPARE(Item(*window, "TXE-S1")->foreground(0).color(), QColor("#F08080"));
        dev->slotOnDevConnect();
        QCOMPARE(Item(*window, "TXE-S1")->foreground(0).color(), QColor("#35A800"));
    }

    void unitLeavingTheRegistryLeavesTheTree()
    {
        CHOIDev *dev = AddTestDevice(*m_mgr, "TXE-Z9", "02:00:00:00:00:09", "north", "2F", true);
        auto window = Open();
        Item(*window, "TXE-Z9")->setCheckState(0, Qt::Checked);
        QCOMPARE(State(*window, "2F"), Qt::PartiallyChecked);
        window->slt_onTreeItemClicked(Item(*window, "TXE-Z9"), 0);
        QVERIFY(m_mgr->RemoveDevice(dev));
        QTRY_VERIFY(!Item(*window, "TXE-Z9"));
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
        window->slt_onTreeItemClicked(Item(*window, "north"), 0);
        QVERIFY(!window->GetSourceDevice(&bUsable));
        QCOMPARE(watcher.last().text, QString("Please select a room device."));
        window->slt_onTreeItemClicked(Item(*window, "RXE-a3"), 0);
        QCOMPARE(window->GetSourceDevice(&bUsable)->GetHostName(), QString("RXE-a3"));
        QVERIFY(!bUsable);
        QCOMPARE(watcher.last().text, QString("The device is not online."));
        window->slt_onTreeItemClicked(Item(*window, "TXE-A1"), 0);
        const int nBoxes = watcher.boxes().size();
        QCOMPARE(window->GetSourceDevice(&bUsable)->GetHostName(), QString("TXE-A1"));
        QVERIFY(bUsable);
        QCOMPARE(watcher.boxes().size(), nBoxes);
    }

    void panelsAreMadeOnceAndKept()
    {
        auto window = Open();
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
            window->GetFirmwarePanel()->on_btnARMUpdate_clicked();
            QCOMPARE(watcher.last().text, QString("Please select the uploaded file."));
            QVERIFY(!window->GetFirmwarePanel()->RunStarted());
        }
        window->GetSettingsButton()->click();
        DlgBatchSettings *settings = window->GetSettingsPanel();
        ModalWatcher watcher;
        settings->on_btnApply_clicked();
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, QString("No data to apply."));
        settings->on_btnCopy_clicked();
        QCOMPARE(watcher.last().text, QString("Please select a room device."));
        QVERIFY(!settings->RunStarted());
    }

    void closesWithoutQuestionBeforeAnyRun()
    {
        auto window = Open();
        window->GetSettingsButton()->click();
        ModalWatcher watcher;
        QVERIFY(window->close());
        QVERIFY(watcher.boxes().isEmpty());
    }
};

QTEST_MAIN(TestBatchOperation)
#include "tst_batchoperation.moc"
