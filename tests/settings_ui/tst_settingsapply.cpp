// Settings copied from a simulated unit and applied to others, from the room page and from the
// batch operation window; the simulated units' records of received lines are the judge.
#include "modalwatcher.h"
#include "shelltestsupport.h"

#include "core/common/timing.h"
#include "core/device/hoidev.h"
#include "core/settings/parserrspsyncpfs.h"
#include "core/settings/settingtargetlines.h"
#include "ui/batch/dlgbatchoperation.h"
#include "ui/settings/batchsettingsthread.h"
#include "ui/settings/dlgbatchsettings.h"
#include "ui/settings/dlgsettingroomset.h"
#include "ui/settings/settingdetailsview.h"
#include "ui/settings/settingprofileform.h"
#include "ui/settings/settingtablemodel.h"
#include "ui/shell/dlgleftbar.h"
#include "unitsimfleet.h"

#include <QFileDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
constexpr int kTargets = 50;

// Answers the next file dialog: chooses the path, or cancels when it is empty.
class FileDialogAnswer : public QObject
{
public:
    explicit FileDialogAnswer(const QString &path) : m_path(path)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            ++m_nAnswered;
            if (m_path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(m_path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        m_timer.start(10);
    }
    int answered() const { return m_nAnswered; }

private:
    QString m_path;
    QTimer m_timer;
    int m_nAnswered = 0;
};

// The "set ..." lines a unit received: what a profile sends (the manager's own reads are "get").
QStringList SetLines(const UnitSim *unit)
{
    QStringList lines;
    for (const QString &line : unit->receivedLines()) {
        if (line.startsWith(QLatin1String("set ")))
            lines << line;
    }
    return lines;
}

// The translation as a unit other than the profile's source gets it: without the line that
// would give it the source's host name.
QStringList WithoutRoomLine(QStringList lines)
{
    const int nRoom = CSettingTargetLines::RoomLineIndex(lines);
    if (nRoom >= 0)
        lines.removeAt(nRoom);
    return lines;
}

const QString kCompleted =
    QStringLiteral("After the setup is complete, please operate the device after one minute.");
} // namespace

class TestSettingsApply : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<UnitSimFleet> m_fleet;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    std::unique_ptr<DlgLeftBar> m_bar;
    UnitSim *m_source = nullptr;
    UnitSim *m_offline = nullptr;
    QList<UnitSim *> m_targets;
    QByteArray m_profile; // as the source unit sends it

    CHOIDev *Dev(const UnitSim *unit) const { return m_mgr->FindDeviceByMac(unit->mac()); }
    UnitSim *Sim(const CHOIDev *dev) const { return m_fleet->unitByMac(dev->GetMac()); }

    void ClearRecords()
    {
        for (UnitSim *unit : m_fleet->units())
            unit->clearReceivedLines();
    }

    std::unique_ptr<DlgBatchOperation> OpenBatch()
    {
        std::unique_ptr<DlgBatchOperation> window(new DlgBatchOperation(m_mgr.get()));
        window->show();
        window->GetSettingsButton()->click();
        return window;
    }

    // Every unit of the tree checked; the panel loads the profile file.
    static void CheckAll(DlgBatchOperation &window)
    {
        QTreeWidgetItem *top = window.GetTree()->topLevelItem(0);
        for (int i = 0; i < top->childCount(); ++i)
            top->child(i)->setCheckState(0, Qt::Checked);
    }

    QString WriteProfile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

    // A profile of ten lines that leaves every unit where it is.
    QStringList LoadSmallProfile(DlgBatchSettings *panel) { return LoadSmallProfile(panel->GetForm()); }
    QStringList LoadSmallProfile(SettingProfileForm *form)
    {
        const QString path = WriteProfile(
            "small.json", "{\"Center\":{\"Channel\":2,\"SystemPowerSync\":\"on\",\"AudioChannel\":1},"
                          "\"Input\":[{\"Video\":[{\"Alias\":\"A\"},{\"Alias\":\"B\"},{\"Alias\":\"C\"}],"
                          "\"Audio\":[{\"Alias\":\"Mic\",\"InputEnable\":0,\"Volume\":50}]}],"
                          "\"Output\":[{\"Video\":[{\"Sclaer\":{\"AutoEnable\":1}}]}]}");
        form->LoadProfileFile(path); // what BROWSE does with the chosen file
        return form->Commands();
    }

    // Every unit online but the one kept offline: a test that counts the units reached needs
    // them all back from what the tests before it did to them.
    bool AllOnlineButTheOfflineOne() const
    {
        for (UnitSim *unit : m_fleet->units()) {
            if (unit != m_offline && !(Dev(unit) && Dev(unit)->IsOnline()))
                return false;
        }
        return true;
    }

    bool AllQueuesDrained() const
    {
        for (CHOIDev *dev : m_mgr->GetDevices()) {
            if (dev->IsOnline() && (dev->GetQueueLength() != 0 || dev->GetComm()->GetTicketInFlight() != 0))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QTreeWidgetItem *>();
        Timing &t = Timing::instance();
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;

        m_fleet.reset(new UnitSimFleet);
        UnitSetup source;
        source.type = UnitSetup::Type::TX;
        source.hostName = QString::fromUtf8("TXE-Каб5");
        source.building = QString::fromUtf8("Школа №5");
        source.floor = "2F";
        source.uartAlias = QString::fromUtf8("Проектор");
        source.channel = 3;
        m_source = m_fleet->addUnit(source);
        for (int i = 1; i <= kTargets; ++i)
            m_targets << m_fleet->addUnit(UnitSetup::Type::RX, QString("RXE-T%1").arg(i, 2, 10, QChar('0')),
                                          "North", i <= kTargets / 2 ? "1F" : "2F");
        m_offline = m_fleet->addUnit(UnitSetup::Type::RX, "RXE-T99", "North", "2F");

        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(m_mgr.get(), &CHOIDevMgr::OnSearchStop);
        QVERIFY(m_mgr->StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(LastSearchStopCount(stops), kTargets + 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(m_fleet->units().cbegin(), m_fleet->units().cend(),
                                             [this](UnitSim *u) { return Dev(u) && Dev(u)->IsOnline(); }),
                                 60000);
        m_offline->setOnline(false);
        QTRY_VERIFY_WITH_TIMEOUT(!Dev(m_offline)->IsOnline(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(AllQueuesDrained(), 30000);
        m_profile = QJsonDocument(m_source->profile()).toJson(QJsonDocument::Compact);
        m_bar.reset(new DlgLeftBar(m_mgr.get(), nullptr));
    }

    void cleanupTestCase()
    {
        m_bar.reset();
        m_mgr.reset();
        m_fleet.reset();
    }

    // COPY SETTINGS on the room page: the file holds the unit's document as it sent it, and
    // APPLY gives the room's unit exactly the translation's lines, names outside Latin-1 intact,
    // except the source's host name, which another unit carries: the user is told.
    void roomPageCopiesAndApplies()
    {
        DlgSettingRoomSet page(m_mgr.get(), nullptr);
        page.resize(1000, 600);
        page.show();
        page.SetCurrentItem(m_bar->FindDeviceNode(Dev(m_source)));
        emit page.sig_onLoadData(QString());
        SettingProfileForm *form = page.GetForm();
        QCOMPARE(form->RoomLabel()->text(), m_source->hostName());

        const QString path = m_dir.filePath("copied.json");
        {
            FileDialogAnswer answer(path);
            QTest::mouseClick(form->CopyButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(form->IsCopied(), 20000);
            QCOMPARE(answer.answered(), 1);
        }
        QVERIFY(m_source->receivedLines().contains("sync pfs"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_profile);
        QVERIFY(form->TipsLabel()->isVisible());
        QVERIFY(form->IsTipShowing());
        QStringList expected;
        ParserRspSyncPFS(m_profile, expected);
        QCOMPARE(form->Commands(), expected);
        QVERIFY(expected.contains(QString::fromUtf8("set dev pos building Школа №5")));
        QVERIFY(expected.contains(QString::fromUtf8("set dev uartalias Проектор")));
        form->slt_timeoutTips();
        QVERIFY(!form->TipsLabel()->isVisible());

        UnitSim *target = m_targets.first();
        ClearRecords();
        page.SetCurrentItem(m_bar->FindDeviceNode(Dev(target)));
        emit page.sig_onLoadData(QString());
        ModalWatcher watcher;
        page.on_btnApply_clicked();
        QCOMPARE(watcher.boxes().size(), 2);
        QCOMPARE(watcher.boxes().first().title, QString("Prompt"));
        QCOMPARE(watcher.boxes().first().text,
                 QString::fromUtf8("Room name TXE-Каб5 not applied: another unit (%1) has it. The room keeps "
                                   "its host name RXE-T01.")
                     .arg(m_source->ip()));
        QCOMPARE(watcher.last().title, QString("Propmt"));
        QCOMPARE(watcher.last().text,
                 QString("After the setup is complete, please operate the device after one minute."));
        QTRY_COMPARE_WITH_TIMEOUT(SetLines(target), WithoutRoomLine(expected), 20000);
        QCOMPARE(WithoutRoomLine(expected).size(), expected.size() - 1);
        QCOMPARE(target->uartAlias(), QString::fromUtf8("Проектор"));
        QCOMPARE(target->building(), QString::fromUtf8("Школа №5"));
        QCOMPARE(target->hostName(), QString("RXE-T01"));
    }

    // The same file read back by BROWSE gives the same lines: the bytes are never converted.
    void browsedProfileKeepsItsBytes()
    {
        DlgSettingRoomSet page(m_mgr.get(), nullptr);
        const QString path = WriteProfile("cyrillic.json", m_profile);
        QVERIFY(page.GetForm()->LoadProfileFile(path)); // what BROWSE does with the chosen file
        QStringList expected;
        ParserRspSyncPFS(m_profile, expected);
        QCOMPARE(page.GetForm()->Commands(), expected);
        QCOMPARE(page.GetForm()->ProfilePath(), path);
        QCOMPARE(page.GetForm()->ProfileDir(), m_dir.path() + "/");
    }

    // The batch panel copies from the unit last clicked (the save dialog cancelled: the lines
    // still load) and applies to every checked unit in tree order; the offline unit is told
    // in its row and the run goes on. The source unit (checked too) gets every line; the
    // others get all but its host name, and their rows say so.
    void batchAppliesToEveryCheckedUnit()
    {
        auto window = OpenBatch();
        DlgBatchSettings *panel = window->GetSettingsPanel();
        window->slt_onTreeItemClicked(window->GetDeviceItem(Dev(m_source)), 0);
        {
            FileDialogAnswer cancel{QString()};
            panel->on_btnCopy_clicked();
            QTRY_VERIFY_WITH_TIMEOUT(panel->GetForm()->IsCopied(), 20000);
            QCOMPARE(cancel.answered(), 1);
        }
        QVERIFY(panel->GetForm()->TipsLabel()->isVisible());
        QStringList expected;
        ParserRspSyncPFS(m_profile, expected);
        QCOMPARE(panel->GetForm()->Commands(), expected);

        CheckAll(*window);
        QList<CHOIDev *> checked;
        QCOMPARE(window->GetCheckedDevices(checked), kTargets + 2);
        ClearRecords();
        panel->on_btnApply_clicked();
        QVERIFY(panel->RunStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->IsRunning(), 120000);
        for (CHOIDev *dev : qAsConst(checked)) {
            if (dev == Dev(m_offline))
                continue;
            QTRY_COMPARE_WITH_TIMEOUT(SetLines(Sim(dev)),
                                      dev == Dev(m_source) ? expected : WithoutRoomLine(expected), 60000);
        }
        QVERIFY(m_offline->receivedLines().isEmpty());
        for (UnitSim *unit : m_fleet->units())
            QCOMPARE(unit->hostName() == m_source->hostName(), unit == m_source);

        SettingTableModel *model = panel->GetDetailsView()->TableModel();
        QCOMPARE(model->rowCount(), kTargets + 2);
        const QStringList offlineRow = model->Row(model->RowOfIp(m_offline->ip()));
        QCOMPARE(offlineRow.at(2), QString("0"));
        QCOMPARE(offlineRow.at(3), QString("The device is not online."));
        const QStringList doneRow = model->Row(model->RowOfIp(m_targets.last()->ip()));
        QCOMPARE(doneRow.at(1), m_targets.last()->ip());
        QCOMPARE(doneRow.at(2), QString("100"));
        QCOMPARE(doneRow.at(3),
                 kCompleted +
                     QString::fromUtf8(" Room name TXE-Каб5 not applied: in use by %1.").arg(m_source->ip()));
        QCOMPARE(model->Row(model->RowOfIp(m_source->ip())).at(3), kCompleted);
        auto *message = panel->findChild<QLabel *>("labelMessage");
        QVERIFY(message->isVisible());
        QVERIFY(message->text().endsWith(QString(" / %1 Setting completed.").arg(kTargets + 2)));
        QCOMPARE(message->text(), QString("%1 / %2 Setting completed.").arg(kTargets + 1).arg(kTargets + 2));
        QVERIFY(panel->findChild<QPushButton *>("btnCancel")->isHidden());

        // The details table shows and hides on its label.
        QVERIFY(panel->GetDetailsView()->isHidden());
        panel->slt_onSettingsLabelClicked();
        QVERIFY(panel->GetDetailsView()->isVisible());
        panel->slt_onSettingsLabelClicked();
        QVERIFY(panel->GetDetailsView()->isHidden());

        // A run was started: closing asks, and only Yes closes.
        ModalWatcher watcher(QStringLiteral("No"));
        QVERIFY(!window->close());
        QCOMPARE(watcher.last().title, QString("Confirm"));
        QCOMPARE(
            watcher.last().text,
            QString("Device settings may not be completed yet, do you confirm that the window is closed?"));
        QCOMPARE(watcher.last().defaultButton, QString("No"));
        // With the firmware panel showing, the settings run is not asked about.
        window->GetFirmwareButton()->click();
        const int nBoxes = watcher.boxes().size();
        QVERIFY(window->close());
        QCOMPARE(watcher.boxes().size(), nBoxes);
        QTRY_VERIFY_WITH_TIMEOUT(AllQueuesDrained(), 60000);
    }

    void damagedFilesHaveNoDataToApply_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << m_profile.left(m_profile.size() / 2);
        QTest::newRow("not a profile") << QByteArray("[1, 2, 3]");
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    }

    void damagedFilesHaveNoDataToApply()
    {
        QFETCH(QByteArray, content);
        auto window = OpenBatch();
        DlgBatchSettings *panel = window->GetSettingsPanel();
        const QString path = WriteProfile("damaged.json", content);
        QVERIFY(panel->GetForm()->LoadProfileFile(path)); // what BROWSE does with the chosen file
        QCOMPARE(panel->findChild<QLineEdit *>("lineEditPath")->text(), path);
        CheckAll(*window);
        ModalWatcher watcher;
        panel->on_btnApply_clicked();
        QCOMPARE(watcher.last().text, QString("No data to apply."));
        QVERIFY(!panel->RunStarted());
    }

    // After COPY SETTINGS: a save target that cannot be created keeps the old lines and leaves
    // the copy unhandled; a cancelled dialog and a written file both take the new profile.
    void copiedProfileIsSavedOrKeepsTheOldLines()
    {
        auto window = OpenBatch();
        DlgBatchSettings *panel = window->GetSettingsPanel();
        SettingProfileForm *form = panel->GetForm();
        const QStringList small = LoadSmallProfile(panel);
        QVERIFY(!small.isEmpty());
        ModalWatcher watcher;

        form->BeginCopy();
        form->TakeProfileSavedAs(m_profile, m_dir.filePath("no-such-folder/profile.json"));
        QCOMPARE(watcher.last().text, QString("Create file failt."));
        QCOMPARE(form->Commands(), small);
        QVERIFY(!form->IsCopied());
        QVERIFY(!form->IsTipShowing());

        const QString path = m_dir.filePath("copied.json");
        form->TakeProfileSavedAs(m_profile, path);
        QVERIFY(form->IsCopied());
        QVERIFY(form->IsTipShowing());
        QVERIFY(form->Commands() != small);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), m_profile);

        form->LoadProfileFile(WriteProfile("small2.json", QByteArray())); // no lines
        form->BeginCopy();
        form->TakeProfileSavedAs(m_profile, QString()); // the dialog was cancelled
        QVERIFY(form->IsCopied());
        QVERIFY(!form->Commands().isEmpty());
    }

    // CANCEL ends the run once the unit being served has its lines; the units not reached get
    // nothing.
    void cancelLeavesTheUnreachedUntouched()
    {
        auto window = OpenBatch();
        DlgBatchSettings *panel = window->GetSettingsPanel();
        const QStringList lines = LoadSmallProfile(panel);
        QCOMPARE(lines.size(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(AllOnlineButTheOfflineOne(), 30000);
        CheckAll(*window);
        QList<CHOIDev *> checked;
        window->GetCheckedDevices(checked);
        ClearRecords();
        panel->on_btnApply_clicked();
        panel->on_btnCancel_clicked(); // before the first line is handed over
        QTRY_VERIFY_WITH_TIMEOUT(!panel->IsRunning(), 30000);
        QCOMPARE(panel->findChild<QLabel *>("labelMessage")->text(),
                 QString("1 / %1 Settings are cancelled by the user.").arg(kTargets + 2));
        QTRY_VERIFY_WITH_TIMEOUT(AllQueuesDrained(), 30000);
        bool bFirstReached = false;
        for (CHOIDev *dev : qAsConst(checked)) {
            if (!dev->IsOnline())
                continue;
            QCOMPARE(SetLines(Sim(dev)), bFirstReached ? QStringList() : lines);
            bFirstReached = true;
        }
        QVERIFY(bFirstReached);

        // The next APPLY runs normally.
        ClearRecords();
        ModalWatcher watcher(QStringLiteral("Yes"));
        panel->on_btnApply_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->IsRunning(), 60000);
        for (CHOIDev *dev : qAsConst(checked)) {
            if (dev->IsOnline())
                QTRY_COMPARE_WITH_TIMEOUT(SetLines(Sim(dev)), lines, 30000);
        }
    }

    // One run at a time: APPLY during a run is refused and the run goes on as it was.
    void applyIsRefusedDuringARun()
    {
        auto window = OpenBatch();
        DlgBatchSettings *panel = window->GetSettingsPanel();
        LoadSmallProfile(panel);
        CheckAll(*window);
        panel->on_btnApply_clicked();
        BatchSettingsThread *worker = panel->GetWorker();
        QVERIFY(panel->IsRunning());
        ModalWatcher watcher;
        panel->on_btnApply_clicked();
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text,
                 QString("Settings are still being applied. Wait for the run to end or cancel it."));
        QCOMPARE(panel->GetWorker(), worker);
        panel->on_btnCancel_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->IsRunning(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(AllQueuesDrained(), 30000);
    }

    // Closing the window during a run: the question, then the worker is stopped and waited for
    // before the panel goes; every unit got all the lines, in order, or none, and nothing is
    // left stuck in a queue.
    void closingDuringARunStopsTheWorker()
    {
        auto window = OpenBatch();
        DlgBatchSettings *panel = window->GetSettingsPanel();
        const QStringList lines = LoadSmallProfile(panel);
        CheckAll(*window);
        ClearRecords();
        panel->on_btnApply_clicked();
        QPointer<BatchSettingsThread> worker = panel->GetWorker();
        QVERIFY(worker && panel->IsRunning());
        ModalWatcher watcher(QStringLiteral("Yes"));
        QVERIFY(window->close());
        QCOMPARE(
            watcher.last().text,
            QString("Device settings may not be completed yet, do you confirm that the window is closed?"));
        window.reset();
        QVERIFY(!worker);
        QTRY_VERIFY_WITH_TIMEOUT(AllQueuesDrained(), 30000);
        for (UnitSim *unit : qAsConst(m_targets)) {
            const QStringList got = SetLines(unit);
            QVERIFY2(got.isEmpty() || got == lines, qPrintable(got.join('|')));
        }
    }

    // A unit that takes its lines but never answers: the lines time out after the hand-over,
    // and its row turns from "completed" to how many of its lines failed; the unit beside it
    // that answers keeps the completed row.
    void unansweredLinesTurnTheRowToAFailure()
    {
        UnitSim *stalled = m_targets.at(1);
        UnitSim *answering = m_targets.at(2);
        Timing::instance().responseTimeoutMs = 400;
        stalled->setSilentAfterLogin(true);
        auto window = OpenBatch();
        DlgBatchSettings *panel = window->GetSettingsPanel();
        const QStringList lines = LoadSmallProfile(panel);
        window->GetDeviceItem(Dev(stalled))->setCheckState(0, Qt::Checked);
        window->GetDeviceItem(Dev(answering))->setCheckState(0, Qt::Checked);
        ClearRecords();
        panel->on_btnApply_clicked();
        // The worker's state 2 cannot come before this: the GUI thread takes its lines.
        QSignalSpy states(panel->GetWorker(), &BatchSettingsThread::sig_onSettingResult);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->IsRunning(), 30000);

        SettingTableModel *model = panel->GetDetailsView()->TableModel();
        const QString failed = QString("Setting failed: %1 of %1 lines were not answered.").arg(lines.size());
        QTRY_COMPARE_WITH_TIMEOUT(model->Row(model->RowOfIp(stalled->ip())).at(3), failed, 60000);
        QCOMPARE(model->Row(model->RowOfIp(stalled->ip())).at(2), QString("100"));
        QVERIFY(!stalled->receivedLines().isEmpty()); // they reached the unit, unanswered
        QCOMPARE(model->Row(model->RowOfIp(answering->ip())).at(3), kCompleted);
        QCOMPARE(SetLines(answering), lines);
        // The worker's reports are as they were: both units reached state 2.
        QVERIFY(
            states.contains(QVariantList{stalled->ip(), 100.f, int(BatchSettingsThread::E_SS_COMPLETED)}));
        QVERIFY(
            states.contains(QVariantList{answering->ip(), 100.f, int(BatchSettingsThread::E_SS_COMPLETED)}));
        QCOMPARE(panel->findChild<QLabel *>("labelMessage")->text(), QString("2 / 2 Setting completed."));

        stalled->clearFaults();
        Timing::restoreDefaults();
        Timing::instance().onlineFirstRunMs = Timing::instance().onlineCheckMs = 24 * 3600 * 1000;
        Timing::instance().searchBurstMs = 150;
        Timing::instance().connectRetryMs = 300;
        QTRY_VERIFY_WITH_TIMEOUT(AllQueuesDrained(), 30000);
    }

    // The settings pages follow what they sent: a copy request (room page and batch panel) and
    // applied lines that reach a unit that never answers are told once they have timed out,
    // not only the refused ones.
    void settingsPagesTellOfUnansweredLines()
    {
        UnitSim *stalled = m_targets.at(3);
        Timing::instance().responseTimeoutMs = 400;
        DlgSettingRoomSet page(m_mgr.get(), nullptr);
        page.SetCurrentItem(m_bar->FindDeviceNode(Dev(stalled)));
        const QStringList lines = LoadSmallProfile(page.GetForm());
        stalled->setSilentAfterLogin(true);
        ClearRecords();
        ModalWatcher watcher;
        page.on_btnCopy_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes().size(), 1, 30000);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text,
                 QString("%1 did not answer \"sync pfs\": nothing was copied.").arg(stalled->hostName()));
        QVERIFY(!page.GetForm()->IsCopied());
        {
            // The batch panel's copy from the same unit, last clicked in its tree.
            auto window = OpenBatch();
            DlgBatchSettings *panel = window->GetSettingsPanel();
            window->slt_onTreeItemClicked(window->GetDeviceItem(Dev(stalled)), 0);
            panel->on_btnCopy_clicked();
            QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes().size(), 2, 30000);
            QCOMPARE(watcher.last().text, watcher.boxes().first().text);
            QVERIFY(!panel->GetForm()->IsCopied());
        }

        page.on_btnApply_clicked();
        QCOMPARE(watcher.last().title, QString("Propmt")); // the lines are on their way
        const int nBoxes = watcher.boxes().size();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes().size(), nBoxes + 1, 60000);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text,
                 QString("Setting failed: %1 of %1 lines were not answered.").arg(lines.size()));
        QVERIFY(stalled->receivedLines().contains(lines.first())); // it got them, unanswered

        stalled->clearFaults();
        Timing::restoreDefaults();
        Timing::instance().onlineFirstRunMs = Timing::instance().onlineCheckMs = 24 * 3600 * 1000;
        Timing::instance().searchBurstMs = 150;
        Timing::instance().connectRetryMs = 300;
        QTRY_VERIFY_WITH_TIMEOUT(AllQueuesDrained(), 30000);
    }

    // The window goes while its worker waits for its first hand-over: the worker is freed and
    // waited for, and the lines it had not handed over are never queued.
    void destroyingTheWindowMidRunQueuesNothingMore()
    {
        auto window = OpenBatch();
        DlgBatchSettings *panel = window->GetSettingsPanel();
        LoadSmallProfile(panel);
        CheckAll(*window);
        ClearRecords();
        panel->on_btnApply_clicked();
        QPointer<BatchSettingsThread> worker = panel->GetWorker();
        QVERIFY(worker && worker->isRunning());
        window.reset(); // no event processed since APPLY: nothing was handed over
        QVERIFY(!worker);
        QTRY_VERIFY_WITH_TIMEOUT(AllQueuesDrained(), 30000);
        for (UnitSim *unit : qAsConst(m_targets))
            QCOMPARE(SetLines(unit), QStringList());
    }

    // A profile whose names hold shell text and control characters, browsed and applied from
    // the room page: the unit gets one line per value, the shell text as written and the
    // control characters gone, and never a line of its own. (Last: it moves and renames its unit.)
    void hostileProfileReachesTheUnitOneLineEach()
    {
        UnitSim *target = m_targets.first();
        const QString path = WriteProfile(
            "hostile.json",
            "{\"Center\":{\"Position\":{\"Building\":\"Hall \\\"A\\\" 'B'; $(reboot)\\u0003\\u0015\","
            "\"Floor\":\"`id`\\r\\nreboot\\u001b[2J\\u007f1F\\u0000\","
            "\"Room\":\"RXE-T\\u000301\\u007f\"},"
            "\"UART\":{\"Alias\":\"Proj; `reboot` $(id) \\\"q\\\" "
            "'q'\\r\\nreboot\\u0003\\u0015\\u001b[2J\\u007f\\u0000\"}},"
            "\"Input\":[{\"Video\":[{\"Alias\":\"Cam`id`;\\r\\nreboot\\u0003\"}]}]}");
        QVERIFY(!path.isEmpty());
        const QString building("Hall \"A\" 'B'; $(reboot)");
        const QString floor("`id`reboot[2J1F");
        const QString alias("Proj; `reboot` $(id) \"q\" 'q'reboot[2J");
        const QStringList expected{
            "set dev pos building " + building, "set dev pos floor " + floor,
            "set dev pos room RXE-T01",         "set dev uartalias " + alias,
            "set invdo 1 alias Cam`id`;reboot",
        };

        DlgSettingRoomSet page(m_mgr.get(), nullptr);
        page.show();
        QVERIFY(page.GetForm()->LoadProfileFile(path)); // what BROWSE does with the chosen file
        QCOMPARE(page.GetForm()->Commands(), expected);
        page.SetCurrentItem(m_bar->FindDeviceNode(Dev(target)));
        emit page.sig_onLoadData(QString());
        ClearRecords();
        ModalWatcher watcher;
        page.on_btnApply_clicked();
        QCOMPARE(watcher.last().text,
                 QString("After the setup is complete, please operate the device after one minute."));
        QTRY_COMPARE_WITH_TIMEOUT(SetLines(target), expected, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(AllQueuesDrained(), 20000);
        // Nothing but the profile's lines and the manager's own reads.
        QStringList others;
        for (const QString &line : target->receivedLines()) {
            if (!line.startsWith(QLatin1String("set ")) && !line.startsWith(QLatin1String("get ")))
                others << line;
        }
        QCOMPARE(others, QStringList());
        QCOMPARE(target->rebootCount(), 0);
        QCOMPARE(target->building(), building);
        QCOMPARE(target->floor(), floor);
        QCOMPARE(target->uartAlias(), alias);
        QCOMPARE(target->hostName(), QString("RXE-T01"));
        QVERIFY(Dev(target)->IsOnline());
    }
};

QTEST_MAIN(TestSettingsApply)
#include "tst_settingsapply.moc"
