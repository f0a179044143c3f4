// Shows the main window against a simulated floor and saves a picture of the screen with
// the control table, the device web page, an offline unit's web page and the schedule
// editor, the window at its first size and then filling the screen, the usage reports of
// the floor and the settings, batch, discovery and firmware pages:
//   orvix-pagegrab OUTDIR
// Run by scripts/screenshot-pages (under Xvfb, in the private network namespace).
#include "core/common/bchelper.h"
#include "core/ipscan/ddpworker.h"
#include "core/registry/hoidevmgr.h"
#include "ui/batch/dlgbatchoperation.h"
#include "ui/common/batchtargetsource.h"
#include "ui/common/loadstylesheet.h"
#include "ui/control/displaypowerdelegate.h"
#include "ui/control/dlgcontrolroom.h"
#include "ui/control/dlgcontrolroomset.h"
#include "ui/discovery/dlgdiscoveryhelper.h"
#include "ui/firmware/dlgbatchfirmware.h"
#include "ui/firmware/dlgfirmwareroomset.h"
#include "ui/reporting/dlgreportingfloor.h"
#include "ui/reporting/dlgreportingroomset.h"
#include "ui/reporting/usagesummarypanel.h"
#include "ui/schedule/dlgscheduleroomset.h"
#include "ui/settings/batchsettingsthread.h"
#include "ui/settings/dlgbatchsettings.h"
#include "ui/settings/settingdetailsview.h"
#include "ui/settings/settingprofileform.h"
#include "ui/shell/dlgleftbar.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/pageswitcher.h"
#include "ui/widgets/labelasbutton.h"
#include "unitsimfleet.h"
#include "usagehistory.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

namespace {
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitFor(const std::function<bool()> &done, int ms)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (done())
            return true;
        Wait(50);
    }
    return done();
}

// Answers every message box with its default button, as a user in a hurry would.
void AnswerBoxes()
{
    auto *pTimer = new QTimer(qApp);
    QObject::connect(pTimer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
        else if (auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            files->reject(); // a copied profile is not saved
    });
    pTimer->start(100);
}

// Picks path in the file dialog that the click opens.
void Choose(QAbstractButton *button, const QString &path)
{
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!files)
            return;
        if (files->selectedFiles() != QStringList{path}) {
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            return;
        }
        static_cast<QDialog *>(files)->accept();
    });
    chooser.start(10);
    button->click();
}

QString WritePackage(const QTemporaryDir &dir, const QString &name, int nMB)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    const QByteArray chunk(1024 * 1024, 'F');
    for (int i = 0; i < nMB; ++i)
        file.write(chunk);
    return file.fileName();
}

class AllUnits : public BatchTargetSource
{
public:
    explicit AllUnits(CHOIDevMgr &mgr) : m_mgr(mgr) {}
    int GetCheckedDevices(QList<CHOIDev *> &devices) const override
    {
        devices = m_mgr.GetDevices();
        return devices.size();
    }
    CHOIDev *GetSourceDevice(bool *pbUsable) const override
    {
        *pbUsable = false;
        return nullptr;
    }

private:
    CHOIDevMgr &m_mgr;
};

QTreeWidgetItem *Node(MainWindow &window, const QString &text)
{
    const QList<QTreeWidgetItem *> found =
        window.GetLeftBar()->GetTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

bool Save(MainWindow &window, const QString &path)
{
    Wait(500);
    // The whole screen, as the user sees it.
    const QPixmap picture = window.screen()->grabWindow(0);
    const bool bSaved = picture.save(path);
    std::printf("pagegrab: %s %s\n", bSaved ? "saved" : "could not save", qPrintable(path));
    return bSaved;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvix-pagegrab OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    LoadStyleSheet(QStringLiteral(":/qss/default.qss"));
    // Not a first start: no discovery assistant.
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("BOOT"), QStringLiteral("first"),
                                QStringLiteral("1"));
    AnswerBoxes();

    // One floor of rooms, each unit switching its display its own way.
    UnitSimFleet fleet;
    const QStringList modes = {"cec", "uart", "ir"};
    for (int i = 0; i < 8; ++i) {
        UnitSetup spec;
        spec.hostName = QStringLiteral("OVT400-N1%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        spec.building = QStringLiteral("North Hall");
        spec.floor = QStringLiteral("1F");
        spec.sinkMode = modes.at(i % 3);
        spec.channel = 1 + i % 4;
        spec.systemPower = i % 3 != 2;
        spec.lampHours = 850 + 137 * i;
        spec.uartAlias = QStringList({"Epson EB-X41", "BenQ MW560", "Sony VPL-EX435"}).at(i % 3);
        spec.inputAliases = QStringList({"Lectern PC", "Laptop", "Document camera", "Wireless"});
        fleet.addUnit(spec);
    }
    UnitSetup away;
    away.hostName = QStringLiteral("OVT400-N199");
    away.building = QStringLiteral("North Hall");
    away.floor = QStringLiteral("1F");
    UnitSim *pAway = fleet.addUnit(away);

    CHOIDevMgr mgr;
    if (!mgr.LoadProductConfig(QStringLiteral(ORVIX_PRODUCT_CONFIG))) {
        std::fprintf(stderr, "pagegrab: no product configuration\n");
        return 1;
    }
    int nFound = -1;
    QObject::connect(&mgr, &CHOIDevMgr::OnSearchStop, [&nFound](int n, bool) { nFound = n; });
    mgr.StartSearch(true);
    if (!WaitFor([&] { return nFound >= fleet.size(); }, 30000)) {
        std::fprintf(stderr, "pagegrab: the search found %d units\n", nFound);
        return 1;
    }
    // One unit goes away after it was found: its web page is the offline page.
    pAway->setOnline(false);
    CHOIDev *pAwayDev = mgr.FindDeviceByMac(pAway->mac());
    pAwayDev->SetOnline(false);

    MainWindow window(&mgr);
    window.move(0, 0); // at its own first size: what a user sees first
    window.show();
    Wait(500);
    bool bOk = true;

    // The control table of the floor.
    window.findChild<QPushButton *>(QStringLiteral("funcBtnControl"))->click();
    window.slt_onLeftBarClickEvent(Node(window, QStringLiteral("1F")));
    auto *pTable = qobject_cast<DlgControlRoom *>(
        window.GetPageSwitcher()->GetPage(PageSwitcher::E_FN_CONTROL, PageSwitcher::E_PL_ROOM_LIST));
    WaitFor(
        [&] {
            const QAbstractItemModel *model = pTable->GetTableView()->model();
            return model && !model->index(0, DlgControlRoom::E_COL_LAMP_HOURS).data().toString().isEmpty() &&
                   !model->index(7, DlgControlRoom::E_COL_LAMP_HOURS).data().toString().isEmpty();
        },
        10000);
    bOk = Save(window, out.filePath(QStringLiteral("control-table.png"))) && bOk;

    // The settings button of the first room opens the unit's web page.
    emit pTable->sig_onBtnSettingClickEvent(Node(window, QStringLiteral("OVT400-N101")));
    auto *pWeb = qobject_cast<DlgControlRoomSet *>(
        window.GetPageSwitcher()->GetPage(PageSwitcher::E_FN_CONTROL, PageSwitcher::E_PL_ROOM_PAGE));
    bool bLoaded = false;
    QObject::connect(pWeb->GetWebView(), &QWebEngineView::loadFinished, [&bLoaded](bool) { bLoaded = true; });
    WaitFor([&] { return bLoaded; }, 20000);
    bOk = Save(window, out.filePath(QStringLiteral("control-web.png"))) && bOk;

    bLoaded = false;
    window.slt_onLeftBarClickEvent(window.GetLeftBar()->FindDeviceNode(pAwayDev));
    WaitFor([&] { return bLoaded; }, 20000);
    bOk = Save(window, out.filePath(QStringLiteral("control-web-offline.png"))) && bOk;

    // The schedule editor of a room with two schedules, the next one half filled in.
    window.slt_onLeftBarClickEvent(Node(window, QStringLiteral("OVT400-N102")));
    window.findChild<QPushButton *>(QStringLiteral("funcBtnSchedule"))->click();
    auto *pSchedule = qobject_cast<DlgScheduleRoomSet *>(
        window.GetPageSwitcher()->GetPage(PageSwitcher::E_FN_SCHEDULE, PageSwitcher::E_PL_ROOM_PAGE));
    const auto child = [pSchedule](const char *name) {
        return pSchedule->findChild<QAbstractButton *>(QLatin1String(name));
    };
    child("funcBtnDisplayPowerOn")->click();
    pSchedule->findChild<QTimeEdit *>(QStringLiteral("timeEdit_Start"))->setTime(QTime(7, 30));
    for (const char *day : {"cBMonday", "cBTuesday", "cBWednesday", "cBThusday", "cBFriday"})
        child(day)->click();
    child("pBOK")->click();
    child("funcBtnDisplayPowerOff")->click();
    pSchedule->findChild<QTimeEdit *>(QStringLiteral("timeEdit_Start"))->setTime(QTime(17, 45));
    child("rBDaily")->click();
    child("rBEndAfter")->click();
    child("pBOK")->click();
    child("funcBtnInputSelectHDMI2")->click();
    child("rBWeekly")->click();
    child("cBMonday")->click();
    WaitFor([&] { return child("funcBtnInputSelectHDMI2")->text() == QLatin1String("Laptop"); }, 5000);
    bOk = Save(window, out.filePath(QStringLiteral("schedule.png"))) && bOk;
    child("rBMoothly")->click();
    bOk = Save(window, out.filePath(QStringLiteral("schedule-monthly.png"))) && bOk;

    // The window filling the screen, as a user with a small screen has it.
    window.setGeometry(0, 0, 1280, 720);
    child("rBWeekly")->click();
    bOk = Save(window, out.filePath(QStringLiteral("schedule-full-screen.png"))) && bOk;
    window.findChild<QPushButton *>(QStringLiteral("funcBtnControl"))->click();
    window.slt_onLeftBarClickEvent(Node(window, QStringLiteral("1F")));
    bOk = Save(window, out.filePath(QStringLiteral("control-table-full-screen.png"))) && bOk;

    // Reporting: two months of usage history for the floor, the building's summary with its
    // chart, and one room's system usage with its chart of hours per day.
    const QDate today = QDate::currentDate();
    for (UnitSim *pUnit : fleet.units())
        UsageHistory::Seed(mgr.GetSqlite(), pUnit->mac(), today, 60);
    window.SetReportingShown(true);
    window.findChild<QPushButton *>(QStringLiteral("funcBtnReporting"))->click();
    window.slt_onLeftBarClickEvent(Node(window, QStringLiteral("North Hall")));
    if (auto *pFloors = qobject_cast<DlgReportingFloor *>(window.GetPageSwitcher()->GetCurrentPage()))
        pFloors->GetSummaryPanel()->SetRange(today.addDays(-30).toString(Qt::ISODate),
                                             today.toString(Qt::ISODate));
    bOk = Save(window, out.filePath(QStringLiteral("reporting-building.png"))) && bOk;
    window.slt_onLeftBarClickEvent(Node(window, QStringLiteral("OVT400-N102")));
    if (auto *pRoomSet = qobject_cast<DlgReportingRoomSet *>(window.GetPageSwitcher()->GetCurrentPage())) {
        pRoomSet->findChild<QDateEdit *>(QStringLiteral("dateEditStart"))->setDate(today.addDays(-21));
        pRoomSet->findChild<QDateEdit *>(QStringLiteral("dateEditEnd"))->setDate(today);
        pRoomSet->findChild<QPushButton *>(QStringLiteral("btnSystemUsage"))->click();
    }
    bOk = Save(window, out.filePath(QStringLiteral("reporting-system-usage.png"))) && bOk;
    window.SetReportingShown(false);

    // The settings page of a room, a profile just copied from its unit.
    window.findChild<QPushButton *>(QStringLiteral("funcBtnSettings"))->click();
    window.slt_onLeftBarClickEvent(Node(window, QStringLiteral("OVT400-N103")));
    window.findChild<QPushButton *>(QStringLiteral("btnCopy"))->click();
    WaitFor([&] { return window.findChild<QLabel *>(QStringLiteral("labelTips"))->isVisible(); }, 10000);
    bOk = Save(window, out.filePath(QStringLiteral("settings-room.png"))) && bOk;

    // The batch operation window while a profile goes to the floor, and after. The worker hands
    // a unit its lines in a moment; here it is held a while before each unit, so the picture
    // shows the run going: units done, one being reached, CANCEL showing.
    for (UnitSim *pUnit : fleet.units())
        pUnit->setAnswerDelay(150);
    {
        DlgBatchOperation batch(&mgr, &window);
        batch.setGeometry(0, 0, 1280, 720);
        batch.show();
        batch.GetSettingsButton()->click();
        DlgBatchSettings *pPanel = batch.GetSettingsPanel();
        const QString strProfile = out.filePath(QStringLiteral("profile.json"));
        QFile profile(strProfile);
        if (profile.open(QIODevice::WriteOnly)) {
            // Without its position: the picture's units keep their own rooms for the pages after it.
            QJsonObject document = fleet.unit(0)->profile();
            QJsonObject center = document.value(QStringLiteral("Center")).toObject();
            center.remove(QStringLiteral("Position"));
            document.insert(QStringLiteral("Center"), center);
            profile.write(QJsonDocument(document).toJson(QJsonDocument::Compact));
            profile.close();
        }
        pPanel->GetForm()->LoadProfileFile(strProfile);
        QFile::remove(strProfile);
        batch.GetTree()->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
        pPanel->slt_onSettingsLabelClicked();
        pPanel->on_btnApply_clicked();
        QObject::connect(
            pPanel->GetWorker(), &BatchSettingsThread::sig_onSettingResult, pPanel->GetWorker(),
            [](QString, float, int nState) {
                if (nState == BatchSettingsThread::E_SS_STARTED)
                    QThread::msleep(400); // in the worker's thread
            },
            Qt::DirectConnection);
        const auto nDone = [pPanel] {
            const QAbstractItemModel *model = pPanel->GetDetailsView()->model();
            int n = 0;
            for (int i = 0; i < model->rowCount(); ++i)
                n += model->index(i, 2).data().toString() == QLatin1String("100");
            return n;
        };
        WaitFor([&] { return nDone() >= 2; }, 10000);
        bOk = Save(window, out.filePath(QStringLiteral("batch-settings-run.png"))) && bOk;
        std::printf("pagegrab: batch-settings-run.png %s\n",
                    pPanel->IsRunning() ? "taken during the run" : "taken after the run");
        WaitFor([&] { return !pPanel->IsRunning(); }, 20000);
        bOk = Save(window, out.filePath(QStringLiteral("batch-settings-done.png"))) && bOk;
        batch.GetFirmwareButton()->click();
        bOk = Save(window, out.filePath(QStringLiteral("batch-firmware.png"))) && bOk;
    }
    for (UnitSim *pUnit : fleet.units())
        pUnit->setAnswerDelay(0);

    // The discovery assistant on each of its methods.
    window.setGeometry(0, 0, 1120, 620);
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"),
                                QStringLiteral("ip_segment"), QStringLiteral("127.0.2.1-40.255"));
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"),
                                QStringLiteral("file_path"),
                                QStringLiteral("/home/teacher/Documents/units.xlsx"));
    // The screen has no window manager: the assistant is shown over the devices page in a
    // frame that stands in for its window's border and title bar.
    window.findChild<QPushButton *>(QStringLiteral("funcBtnDevices"))->click();
    for (const char *method : {"radioBtnIPScan", "radioBtnMulticast", "radioBtnManual"}) {
        QFrame frame(&window);
        frame.setObjectName(QStringLiteral("assistantFrame"));
        frame.setStyleSheet(QStringLiteral("QFrame#assistantFrame { border: 1px solid #5B6B78; "
                                           "background-color: #F5F7FA; }"));
        auto *title = new QLabel(QStringLiteral(" Search settings"), &frame);
        title->setStyleSheet(QStringLiteral("color: white; background-color: #33414D; padding: 4px;"));
        DlgDiscoveryHelper assistant(&mgr, window.GetScanWorker(), &frame); // goes before the frame
        assistant.setWindowFlags(Qt::Widget);
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(0);
        layout->addWidget(title);
        layout->addWidget(&assistant);
        assistant.findChild<QRadioButton *>(QLatin1String(method))->click();
        frame.adjustSize();
        frame.move((window.width() - frame.width()) / 2, (window.height() - frame.height()) / 2);
        frame.show();
        frame.raise();
        bOk =
            Save(window, out.filePath(QStringLiteral("discovery-%1.png").arg(QLatin1String(method)))) && bOk;
    }
    // The main window while SCAN repeats a range scan: three units that multicast does not reach.
    for (int i = 0; i < 3; ++i) {
        UnitSetup spec;
        spec.address = QHostAddress(QStringLiteral("127.0.%1.20").arg(3 + i * 7));
        spec.hostName = QStringLiteral("OVT400-S2%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        spec.building = QStringLiteral("South Wing");
        spec.floor = QStringLiteral("2F");
        spec.faults.discovery = UnitFaults::Discovery::Silent;
        fleet.addUnit(spec);
    }
    // A few detections at once, and as many units a quarter into the range that take the
    // connection and never answer: every place is held there for the detection's result time
    // (5 s), so the picture surely shows the scan part-way.
    constexpr int kScanPlaces = 8;
    QList<UnitSim *> holders;
    for (int i = 0; i < kScanPlaces; ++i) {
        UnitSetup spec;
        spec.address = QHostAddress(QStringLiteral("127.0.12.%1").arg(1 + i));
        spec.hostName = QStringLiteral("OVT400-S3%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        spec.faults.discovery = UnitFaults::Discovery::Silent;
        if (UnitSim *pUnit = fleet.addUnit(spec)) {
            pUnit->setSilentOnConnect(true);
            holders << pUnit;
        }
    }
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"),
                                QStringLiteral("max_detect"), QString::number(kScanPlaces));
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"),
                                QStringLiteral("type"), QStringLiteral("0"));
    window.findChild<QPushButton *>(QStringLiteral("funcBtnDevices"))->click();
    window.findChild<QPushButton *>(QStringLiteral("btnDiscoveryDevice"))->click();
    DDPWorker *pScan = window.GetScanWorker();
    auto *pScanBar = window.statusBar()->findChild<QProgressBar *>();
    const auto held = [&] {
        int nHolding = 0;
        for (UnitSim *pUnit : qAsConst(holders))
            nHolding += pUnit->sessionCount() > 0 ? 1 : 0;
        return nHolding == kScanPlaces;
    };
    const auto partWay = [&] {
        return pScan->IsRunning() && pScan->GetDone() > 0 && pScan->GetDone() < pScan->GetTotal() &&
               pScanBar && pScanBar->isVisible();
    };
    if (WaitFor([&] { return held() && partWay(); }, 60000)) {
        bOk = Save(window, out.filePath(QStringLiteral("scan-running.png"))) && bOk;
    } else {
        std::fprintf(stderr, "pagegrab: the scan is not part-way: %d of %d addresses\n", pScan->GetDone(),
                     pScan->GetTotal());
        bOk = false;
    }
    if (!partWay()) {
        std::fprintf(stderr, "pagegrab: the scan ended before its picture\n");
        bOk = false;
    }
    window.StopAddressScan();
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("DISCOVERY"),
                                QStringLiteral("max_detect"), QString());

    // The firmware room page during an upgrade: the unit stops reading half-way, so the
    // upload shows its progress for as long as the picture needs.
    window.setGeometry(0, 0, 1280, 720);
    QTemporaryDir packages;
    const QString armPackage = WritePackage(packages, QStringLiteral("OVT400_ARM_v2.4.0.bin"), 64);
    UnitSim *pSlow = fleet.unitByHostName(QStringLiteral("OVT400-N103"));
    pSlow->setStallUploadAfter(qint64(27) * 1024 * 1024);
    window.findChild<QPushButton *>(QStringLiteral("funcBtnFirmware"))->click();
    window.slt_onLeftBarClickEvent(Node(window, QStringLiteral("OVT400-N103")));
    auto *pFirmware = qobject_cast<DlgFirmwareRoomSet *>(
        window.GetPageSwitcher()->GetPage(PageSwitcher::E_FN_FIRMWARE, PageSwitcher::E_PL_ROOM_PAGE));
    WaitFor([&] { return !pFirmware->findChild<QLabel *>(QStringLiteral("labTxCore"))->text().isEmpty(); },
            5000);
    Choose(pFirmware->findChild<QPushButton *>(QStringLiteral("btnARMBrowse")), armPackage);
    pFirmware->findChild<QPushButton *>(QStringLiteral("btnARMUpdate"))->click();
    Wait(1500);
    bOk = Save(window, out.filePath(QStringLiteral("firmware-room.png"))) && bOk;

    // The batch panel upgrading every unit: most hand over, the offline one fails, the slow one
    // is still uploading; both details tables shown.
    AllUnits targets(mgr);
    DlgBatchFirmware batch(&targets);
    batch.setWindowFlags(Qt::Window);
    batch.setGeometry(0, 0, 1280, 720);
    batch.show();
    Choose(batch.findChild<QPushButton *>(QStringLiteral("btnARMBrowse")), armPackage);
    for (const char *label : {"labARMDetails", "labMCUDetails"})
        emit batch.findChild<LabelAsButton *>(QLatin1String(label))->clicked();
    batch.findChild<QPushButton *>(QStringLiteral("btnARMUpdate"))->click();
    WaitFor([&] { return batch.RunningCount() <= 1; }, 30000);
    Wait(2500); // the units' installation reports
    Wait(500);
    const QPixmap panel = batch.grab();
    const bool bSaved = panel.save(out.filePath(QStringLiteral("firmware-batch.png")));
    std::printf("pagegrab: %s firmware-batch.png\n", bSaved ? "saved" : "could not save");
    bOk = bSaved && bOk;

    window.hide();
    return bOk ? 0 : 1;
}
