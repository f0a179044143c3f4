/*
 * Main window wired around one device registry: it builds the system menu, the left location tree,
 * the function buttons, the pages and the status bar, then routes events between them. Tree
 * clicks, list clicks, room settings buttons and breadcrumb links all go through ChooseItem.
 * ChooseItem records the item and calls showActivePage, which asks PageSwitcher for the page
 * matching the current function and item. The breadcrumb and the search hint follow each page
 * change. Multicast searches report through the registry's progress signals and address scans
 * through the DDPWorker; both share the status bar's progress bar and log label. Panel width,
 * reporting visibility, discovery choice and the first-run flag live in the application ini file.
 */
#include "ui/shell/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/common/bchelper.h"
#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "core/ipscan/ddpworker.h"
#include "ui/batch/dlgbatchoperation.h"
#include "ui/common/messagebox.h"
#include "ui/common/spreadsheettarget.h"
#include "ui/common/uithrottle.h"
#include "ui/control/dlgcontrolroom.h"
#include "ui/discovery/addressfileimport.h"
#include "ui/discovery/dlgdiscoveryhelper.h"
#include "ui/pages/dlglistbase.h"
#include "ui/pages/locationnode.h"
#include "ui/reporting/dlgreportingdisplayusage.h"
#include "ui/reporting/dlgreportingfloor.h"
#include "ui/reporting/dlgreportinglamphours.h"
#include "ui/reporting/dlgreportingroomset.h"
#include "ui/reporting/dlgreportingsystemusage.h"
#include "ui/shell/about.h"
#include "ui/shell/dlgleftbar.h"
#include "ui/shell/dlglogomodify.h"
#include "ui/shell/dlgpasswordmodify.h"
#include "ui/shell/dlgservicesupport.h"
#include "ui/shell/logohelper.h"
#include "ui/shell/pageswitcher.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidgetItem>

namespace {
// The discovery method stored by the discovery assistant ("DISCOVERY"/"type").
enum E_DiscoveryType {
    // These integers are compared with the parsed "DISCOVERY"/"type" value in
    // slt_onDiscoveryDevice, so they must match what the discovery assistant writes.
    E_DT_ADDRESS_RANGE = 0,
    E_DT_MULTICAST = 1,
    E_DT_ADDRESS_FILE = 2,
};

const int kBreadcrumbIconSide = 16;
// Longest log text shown in the status bar; longer lines are cut and end in "...".
const int kMaxStatusLineLength = 200;
const int kDisplayUpdateMs = 250; // updates that follow every unit: at most four a second

// Shrinks an icon into the breadcrumb's 16 x 16 area by a whole factor, keeping its shape.
QPixmap BreadcrumbIcon(const QString &path)
{
    const QPixmap image(path);
    if (image.isNull())
        return image;
    // Only whole factors are used. Example: 48 x 40 gives max(3, 2) = 3, which becomes 16 x 13. A
    // 20 x 20 image gives factor 1 and stays 20 x 20.
    const int factor =
        qMax(1, qMax(image.width() / kBreadcrumbIconSide, image.height() / kBreadcrumbIconSide));
    return image.scaled(image.width() / factor, image.height() / factor, Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
}

QString IniValue(const QString &section, const QString &key)
{
    // Every ini read of this window goes through the application's ini path; an empty result is
    // treated by callers as "not set".
    return bcHelper::ReadAppIniConfig(bcHelper::GetAppIniPath(), section, key);
}

// "UI"/"leftbar_width": the width the user gave the left panel.
const QString kUiSection = QStringLiteral("UI");
const QString kLeftBarWidthKey = QStringLiteral("leftbar_width");
// A saved width below this minimum is ignored, and kLeftPanelDefaultWidth is used instead.
const int kLeftPanelMinWidth = 180;
const int kLeftPanelDefaultWidth = 280;

// "REPORTING"/"show": the REPORTING function is hidden unless this is set.
const QString kReportingSection = QStringLiteral("REPORTING");
const QString kReportingShowKey = QStringLiteral("show");
} // namespace

MainWindow::MainWindow(CHOIDevMgr *pDevMgr, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::MainWindow), m_pDevMgr(pDevMgr)
{
    m_ui->setupUi(this);
    // Sets the starting size before SetUpSplitter, which divides width() between the two panels.
    resize(1120, 620);
    m_ui->widgetFunctions->setObjectName(QStringLiteral("functionArea"));
    // Plain QWidgets paint stylesheet backgrounds only with this attribute; the object name lets
    // the stylesheet select the function area.
    m_ui->widgetFunctions->setAttribute(Qt::WA_StyledBackground, true);
    m_ui->headerArea->setAttribute(Qt::WA_StyledBackground, true);

    // The menu must exist before ShowReporting, which runs later in the constructor and checks
    // m_pReportingAction.
    CreateSystemMenu();
    m_pLeftBar = new DlgLeftBar(m_pDevMgr, this);
    m_pLeftBar->setMinimumWidth(kLeftPanelMinWidth);
    m_ui->gridLeftBarView->addWidget(m_pLeftBar, 0, 0);
    SetUpSplitter();
    CreateFunctionButtons();
    // The pages are placed in gridActivePageView, and ConnectPages below needs them created first.
    m_pPages = new PageSwitcher(m_ui->gridActivePageView, m_ui->centralWidget, this);
    m_pPages->CreatePages(m_pDevMgr);
    CreateStatusBar();
    // Shown only while the device total is zero; see slt_onDeviceStateStatistics.
    m_pEmptyHint = new QLabel(tr("No units are known yet. Press SCAN (top right) to search the network for "
                                 "units; they then appear in the tree on the left, by building and floor."),
                              m_ui->widgetPagePanel);
    m_pEmptyHint->setObjectName(QStringLiteral("labEmptyHint"));
    m_pEmptyHint->setWordWrap(true);
    m_pEmptyHint->setStyleSheet(
        QStringLiteral("background: #FFF7C2; border: 1px solid #E0C860; padding: 8px;"));
    m_pEmptyHint->hide();
    // Both hints are inserted at index 1. The search hint, inserted second, ends up above the
    // empty-list hint.
    m_ui->layoutPage->insertWidget(1, m_pEmptyHint);
    m_pSearchHint = new QLabel(m_ui->widgetPagePanel);
    m_pSearchHint->setObjectName(QStringLiteral("labSearchHint"));
    m_pSearchHint->setTextFormat(Qt::PlainText);
    m_pSearchHint->setStyleSheet(QStringLiteral("color: #7A4B00; font-weight: bold;"));
    // The Ignored horizontal policy keeps a long filter text from widening the window.
    m_pSearchHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pSearchHint->hide();
    m_ui->layoutPage->insertWidget(1, m_pSearchHint);
    // The clear button takes the filter away at once, not only the text.
    connect(m_ui->editSearchDevice, &QLineEdit::textChanged, this, [this](const QString &strText) {
        if (strText.isEmpty())
            on_btnSearchDevice_clicked();
    });

    // A search that adds thousands of devices reloads the page a few times a second, not
    // once per device; the status bar follows the progress log at the same pace.
    m_pPageReload = new UiThrottle(
        kDisplayUpdateMs, [this] { showActivePage(m_nCurrentFunc, GetLastTreeItem()); }, this);
    // Shows only the newest line kept in m_strSearchLogLine; lines that arrive between two updates
    // are never displayed.
    m_pSearchLogShow = new UiThrottle(
        kDisplayUpdateMs, [this] { m_pSearchLog->setText(m_strSearchLogLine); }, this);
    connect(m_pLeftBar, &DlgLeftBar::sig_onLeftBarClickEvent, this, &MainWindow::slt_onLeftBarClickEvent);
    connect(m_pLeftBar, &DlgLeftBar::sig_onLeftBarLoadBuildingUIEvent, this,
            &MainWindow::slt_onLeftBarLoadBuildingUIEvent);
    // A breadcrumb link also moves the tree's selection to the chosen building, floor or room.
    connect(this, &MainWindow::sig_onSetPositionIndexClickEvent, m_pLeftBar,
            &DlgLeftBar::slotPositionIndexSetCurrentItem);
    ConnectPages();
    // Each breadcrumb label sends the tree item it was given in UpdateBreadcrumb.
    for (HyperlinkLabel *label : {m_ui->labelBuilding, m_ui->labelFloor, m_ui->labelRoom})
        connect(label, &HyperlinkLabel::clickLabelHyperlink, this, &MainWindow::slt_onPositionIndex);
    // Enter in the search field acts like the search button.
    connect(m_ui->editSearchDevice, &QLineEdit::returnPressed, m_ui->btnSearchDevice, &QPushButton::click);

    connect(m_pDevMgr, &CHOIDevMgr::OnProgressNotify, this, &MainWindow::slotOnProgressNotify);
    connect(m_pDevMgr, &CHOIDevMgr::OnProgressLog, this, &MainWindow::slotOnProgressLog);
    connect(m_pDevMgr, &CHOIDevMgr::OnDeviceStateStatistics, this, &MainWindow::slt_onDeviceStateStatistics);
    // The online check skips its round while a search runs; the totals then follow the search's end.
    connect(m_pDevMgr, &CHOIDevMgr::OnSearchStop, this, &MainWindow::RefreshTotals);

    LoadLogo();
    // When the group has no checked button yet, clicking Devices runs slt_onBtnFuncEvent, which
    // shows that page with no tree item.
    if (!m_pFuncButtons->checkedButton()) {
        m_ui->btnDevices->click();
        m_nCurrentFunc = PageSwitcher::E_FN_DEVICES;
    }
    SetBreadcrumbIcons();
    // A host name is short and says which unit this is: the room keeps more of its name.
    m_ui->labelRoom->SetMinimumChars(20);
    // Runs after Devices is current, so hiding reporting here never has to switch function.
    ShowReporting(IsReportingShown());

    // Until the first online check reports, the totals come from the loaded device list.
    RefreshTotals();

    // Queued, so the first-run check runs from the event loop once the constructor has returned
    // and the window can appear first.
    connect(this, &MainWindow::sig_checkFirstTieRunning, this, &MainWindow::slt_checkFirstTieRunning,
            Qt::QueuedConnection);
    emit sig_checkFirstTieRunning();
}

MainWindow::~MainWindow()
{
    // Saving is skipped when the registry forbids it, for example after a profile import, so an
    // imported file is not overwritten at exit.
    if (m_pDevMgr->IsDevInfoSaveAllowed()) {
        if (!m_pDevMgr->SaveDevInfoFile())
            qCWarning(lcUi) << "@@@ the device list could not be saved at exit";
    } else {
        qCInfo(lcUi) << "+++ the device list is not saved at exit:" << m_pDevMgr->GetDevInfoSaveState();
    }
    // The width is written only after the user dragged the handle, so a width never set by the
    // user is not stored.
    if (m_bLeftPanelMoved)
        bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), kUiSection, kLeftBarWidthKey,
                                    QString::number(m_ui->splitterBody->sizes().value(0)));
    delete m_ui;
}

// ---------------------------------------------------------------- construction

// The left panel and the page area share the window's width; the user drags the handle and
// the next start keeps the width.
void MainWindow::SetUpSplitter()
{
    QSplitter *pSplitter = m_ui->splitterBody;
    // Stretch factors 0 and 1 keep the left panel's width when the window is resized; the page
    // area takes all the change.
    pSplitter->setStretchFactor(0, 0);
    pSplitter->setStretchFactor(1, 1);
    bool bOk = false;
    // Example: a missing key fails toInt and gives 280; "150" is below 180 and also gives 280;
    // "320" gives 320.
    int nWidth = IniValue(kUiSection, kLeftBarWidthKey).toInt(&bOk);
    if (!bOk || nWidth < kLeftPanelMinWidth)
        nWidth = kLeftPanelDefaultWidth;
    // The page area gets the rest of the window width, at least 1 pixel.
    pSplitter->setSizes({nWidth, qMax(1, width() - nWidth)});
    connect(pSplitter, &QSplitter::splitterMoved, this, [this] { m_bLeftPanelMoved = true; });
}

void MainWindow::CreateSystemMenu()
{
    m_pSystemMenu = new QMenu(this);
    // Each action created here is dispatched by slt_onChangeAction, which tells them apart by
    // their translated text.
    const auto add = [this](const QString &icon, const QString &text) {
        QAction *action = m_pSystemMenu->addAction(QIcon(icon), text);
        connect(action, &QAction::triggered, this, &MainWindow::slt_onChangeAction);
    };
    add(QStringLiteral(":/image/import.png"), tr("Import profile"));
    add(QStringLiteral(":/image/export.png"), tr("Export profile"));
    m_pSystemMenu->addSeparator();
    add(QStringLiteral(":/image/search_settings.png"), tr("Search settings"));
    add(QStringLiteral(":/image/change_password.png"), tr("Change password"));
    add(QStringLiteral(":/image/change_logo.png"), tr("Change logo"));
    // The reporting action has no icon and is checkable; slt_onChangeAction matches it by pointer,
    // not by text.
    m_pReportingAction = m_pSystemMenu->addAction(tr("Show reporting"));
    m_pReportingAction->setCheckable(true);
    connect(m_pReportingAction, &QAction::triggered, this, &MainWindow::slt_onChangeAction);
    m_pSystemMenu->addSeparator();
    add(QStringLiteral(":/image/contact.png"), tr("Contact us"));
    add(QStringLiteral(":/image/about.png"), tr("About"));
    m_ui->btnSystemMenu->setMenu(m_pSystemMenu);
}

void MainWindow::CreateFunctionButtons()
{
    m_pFuncButtons = new QButtonGroup(this);
    // Exclusive, so exactly one function button is checked once any is clicked.
    m_pFuncButtons->setExclusive(true);
    const struct
    {
        QPushButton *button;
        int id;
        const char *objectName;
    } buttons[] = {
        {m_ui->btnDevices, PageSwitcher::E_FN_DEVICES, "funcBtnDevices"},
        {m_ui->btnControl, PageSwitcher::E_FN_CONTROL, "funcBtnControl"},
        {m_ui->btnSchedule, PageSwitcher::E_FN_SCHEDULE, "funcBtnSchedule"},
        {m_ui->btnReporting, PageSwitcher::E_FN_REPORTING, "funcBtnReporting"},
        {m_ui->btnFirmware, PageSwitcher::E_FN_FIRMWARE, "funcBtnFirmware"},
        {m_ui->btnSettings, PageSwitcher::E_FN_SETTINGS, "funcBtnSettings"},
    };
    for (const auto &entry : buttons) {
        entry.button->setObjectName(QLatin1String(entry.objectName));
        m_pFuncButtons->addButton(entry.button, entry.id);
    }
    // The batch button stays outside the group: it opens a dialog instead of switching function.
    m_ui->btnBatch->setObjectName(QStringLiteral("funcBtnBatch"));
    connect(m_pFuncButtons, &QButtonGroup::idClicked, this, &MainWindow::slt_onBtnFuncEvent);
}

void MainWindow::CreateStatusBar()
{
    m_pSearchProgress = new QProgressBar(this);
    // The 0–100 range fits the multicast search's percentage. slotOnScanProgress sets its own
    // range, and slotRunResult restores this one.
    m_pSearchProgress->setRange(0, 100);
    m_pSearchProgress->setMaximumWidth(180);
    m_pSearchProgress->setFormat(tr("Search %p%"));
    m_pSearchProgress->hide();
    m_pSearchLog = new QLabel(this);
    m_pSearchLog->setObjectName(QStringLiteral("labelSearchLog"));
    m_pSearchLog->setTextFormat(Qt::PlainText);
    // A log line may carry a whole answer of a unit: it is cut, and never widens the window.
    m_pSearchLog->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pSearchLog->setMinimumWidth(100);
    m_ui->statusBar->addWidget(m_pSearchProgress);
    // Stretch 1 gives the log label all the status bar width the progress bar does not use.
    m_ui->statusBar->addWidget(m_pSearchLog, 1);
    // An address scan runs in the background: its progress and its Stop stay in the status bar,
    // whether SCAN or the discovery assistant started it.
    m_pScanStop = new QPushButton(tr("Stop"), this);
    m_pScanStop->setObjectName(QStringLiteral("btnScanStop"));
    m_pScanStop->hide();
    m_ui->statusBar->addPermanentWidget(m_pScanStop);
    m_pScanWorker = new DDPWorker(m_pDevMgr, this);
    // Queued, so slotRunResult runs from the event loop, after the worker's emitting call has
    // returned.
    connect(m_pScanWorker, &DDPWorker::sigRunResult, this, &MainWindow::slotRunResult, Qt::QueuedConnection);
    connect(m_pScanWorker, &DDPWorker::sigProgress, this, &MainWindow::slotOnScanProgress);
    m_pFileImport = new AddressFileImport(this, this);
    connect(m_pFileImport, &AddressFileImport::sigAddressesRead, this, [this](QList<QString> addresses) {
        // An address file that yields no addresses starts no scan.
        if (!addresses.isEmpty())
            StartAddressScan(addresses);
    });
    // Stop only clears the worker's running flag; the Stop button and the bar are hidden in
    // slotRunResult once the result arrives.
    connect(m_pScanStop, &QPushButton::clicked, m_pScanWorker, [this] { m_pScanWorker->SetRunning(false); });
}

void MainWindow::ConnectPages()
{
    // The report chooser lives on the room level of the reporting function.
    if (auto *reports = qobject_cast<DlgReportingRoomSet *>(
            m_pPages->GetPage(PageSwitcher::E_FN_REPORTING, PageSwitcher::E_PL_ROOM_PAGE)))
        connect(reports, &DlgReportingRoomSet::sig_onChooseReportEvent, this,
                &MainWindow::slt_onChooseReportEvent);
    const QVector<DlgBase *> &pages = m_pPages->GetPages();
    for (int index = 0; index < pages.size(); ++index) {
        DlgBase *page = pages.at(index);
        // Room control pages are handled here, and continue skips the list wiring below for them.
        if (auto *table = qobject_cast<DlgControlRoom *>(page)) {
            // The settings button of a room opens its room page and selects it in the tree.
            connect(table, &DlgControlRoom::sig_onBtnSettingClickEvent, this,
                    &MainWindow::slt_onBtnSettingClickEvent);
            connect(table, &DlgControlRoom::sig_onBtnSettingClickEvent, m_pLeftBar,
                    &DlgLeftBar::slotListSetCurrentItem);
            continue;
        }
        auto *list = qobject_cast<DlgListBase *>(page);
        if (!list)
            continue;
        connect(list, &DlgListBase::sig_onListCtrlClickEvent, this, &MainWindow::slt_onListCtrlClickEvent);
        // A building list names the building by text; the tree finds and announces it.
        connect(list, &DlgListBase::sig_onListCtrlClickGetText, m_pLeftBar,
                &DlgLeftBar::slotListClickGetText);
        // Pages are stored per function, with kLevelCount levels each, so the remainder of the
        // index is the level. Building lists are left out because their tree selection goes
        // through slotListClickGetText by text.
        if (index % PageSwitcher::kLevelCount != PageSwitcher::E_PL_BUILDING_LIST)
            connect(list, &DlgListBase::sig_onListCtrlClickEvent, m_pLeftBar,
                    &DlgLeftBar::slotListSetCurrentItem);
    }
}

// ---------------------------------------------------------------- pages

void MainWindow::showActivePage(int func, QTreeWidgetItem *item)
{
    // The search widgets come back on every call, including the early return below, after a report
    // page had hidden them.
    ShowSearchWidgets(true);
    // No item means the function's top page is shown with no breadcrumb.
    if (!item) {
        ShowBreadcrumbParts(0);
        m_pPages->SelectFunctionPage(func);
    } else {
        // Returns when no function is set or the same page is already shown, so repeated clicks do
        // not reload the page.
        if (func == -1 || m_pPages->IsLastShown(func, item))
            return;
        UpdateBreadcrumb(item);
        m_pPages->SelectItemPage(func, item);
    }
    // The page is shown already filtered by the current DEVICE SEARCH text.
    m_pPages->ShowCurrentPage(m_ui->editSearchDevice->text());
    UpdateSearchHint();
}

// Text in DEVICE SEARCH filters the list pages: the hint under the breadcrumb says so, and
// says when nothing matched.
void MainWindow::UpdateSearchHint()
{
    const QString strFilter = m_ui->editSearchDevice->text();
    auto *pList = qobject_cast<DlgListBase *>(m_pPages->GetCurrentPage());
    // The floor report page is a list page, but it does not filter, so it gets no hint; a hidden
    // list gets none either.
    const bool bFilters = pList && !qobject_cast<DlgReportingFloor *>(pList) && pList->isVisible();
    if (strFilter.isEmpty() || !bFilters) {
        m_pSearchHint->hide();
        return;
    }
    QString strText = tr("Filtered by \"%1\" (clear DEVICE SEARCH to see all).").arg(strFilter);
    // An empty list under a filter changes the hint to say that nothing matched.
    if (pList->GetListWidget() && pList->GetListWidget()->count() == 0)
        strText = tr("No match for \"%1\" (clear DEVICE SEARCH to see all).").arg(strFilter);
    m_pSearchHint->setText(strText);
    m_pSearchHint->show();
}

void MainWindow::slt_onBtnFuncEvent(int index)
{
    // Any id outside PageSwitcher's functions is refused with an error, and the current function
    // is kept.
    if (!PageSwitcher::IsValidFunction(index)) {
        ShowCriticalBox(this, tr("Error"), tr("Abnormal operation."));
        return;
    }
    m_nCurrentFunc = index;
    // The last tree item is kept, so switching function shows the same location under the new
    // function.
    showActivePage(index, GetLastTreeItem());
}

void MainWindow::ChooseItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The item is stored as a LocationNodeRef, which GetLastTreeItem reads when the function
    // changes or the page reloads.
    m_lastTreeItem = LocationNodeRef(item);
    showActivePage(m_nCurrentFunc, item);
}

void MainWindow::slt_onLeftBarClickEvent(QTreeWidgetItem *item)
{
    ChooseItem(item);
}

void MainWindow::slt_onListCtrlClickEvent(QTreeWidgetItem *item)
{
    ChooseItem(item);
}

void MainWindow::slt_onBtnSettingClickEvent(QTreeWidgetItem *item)
{
    ChooseItem(item);
}

void MainWindow::slt_onLeftBarLoadBuildingUIEvent()
{
    // Throttled: a burst of requests within 250 ms causes a single page reload.
    m_pPageReload->Request();
}

void MainWindow::slt_onPositionIndex(QTreeWidgetItem *item)
{
    if (!item)
        return;
    ChooseItem(item);
    // After the page is shown, the tree is told to select the same item.
    emit sig_onSetPositionIndexClickEvent(item);
}

void MainWindow::on_btnSearchDevice_clicked()
{
    // Each page filters itself on sig_onSearchData; an empty text removes the filter.
    if (DlgBase *page = m_pPages->GetCurrentPage())
        emit page->sig_onSearchData(m_ui->editSearchDevice->text());
    UpdateSearchHint();
}

void MainWindow::slt_onChooseReportEvent(int nReportType, QString strStart, QString strEnd)
{
    QTreeWidgetItem *item = GetLastTreeItem();
    // Report pages are created on each request, parented to the central widget, and shown through
    // PageSwitcher.
    QWidget *page = nullptr;
    switch (nReportType) {
    case DlgReportingRoomSet::E_RT_SYSTEM_USAGE:
    case DlgReportingRoomSet::E_RT_DISPLAY_USAGE: {
        DlgReportingUsage *usage = nullptr;
        if (nReportType == DlgReportingRoomSet::E_RT_SYSTEM_USAGE)
            usage = new DlgReportingSystemUsage(m_pDevMgr, m_ui->centralWidget);
        else
            usage = new DlgReportingDisplayUsage(m_pDevMgr, m_ui->centralWidget);
        connect(usage, &DlgReportingUsage::sig_onReturnEvent, this, &MainWindow::slt_onReturnEvent);
        // Usage reports are filled before they are shown; the lamp-hours report is filled only
        // after, as noted below.
        usage->ShowReport(item, strStart, strEnd);
        page = usage;
        break;
    }
    case DlgReportingRoomSet::E_RT_LAMP_HOURS: {
        auto *lamp = new DlgReportingLampHours(m_pDevMgr, m_ui->centralWidget);
        connect(lamp, &DlgReportingLampHours::sig_onReturnEvent, this, &MainWindow::slt_onReturnEvent);
        page = lamp;
        break;
    }
    default:
        qCInfo(lcUi) << "+++ unknown report type" << nReportType;
        // An unknown type returns before any widget is changed.
        return;
    }
    // A report page shows neither breadcrumb nor search field; slt_onReturnEvent brings both back.
    ShowBreadcrumbParts(0);
    ShowSearchWidgets(false);
    m_pPages->ShowReportPage(page);
    // The lamp-hours page asks the unit once it is on screen, so that its messages have a page.
    if (auto *lamp = qobject_cast<DlgReportingLampHours *>(page))
        lamp->ShowDevice(item);
}

void MainWindow::slt_onReturnEvent()
{
    // Going back closes the report page and rebuilds the breadcrumb from the last tree item,
    // because ShowBreadcrumbParts(0) hid it.
    m_pPages->CloseReportPage();
    UpdateBreadcrumb(GetLastTreeItem());
    ShowSearchWidgets(true);
    m_pPages->ShowCurrentPage(m_ui->editSearchDevice->text());
}

// ---------------------------------------------------------------- breadcrumb

void MainWindow::UpdateBreadcrumb(QTreeWidgetItem *item)
{
    // All three labels are cleared first, so a floor chosen after a room leaves no stale room link
    // behind.
    for (HyperlinkLabel *label : {m_ui->labelBuilding, m_ui->labelFloor, m_ui->labelRoom})
        label->SetItem(nullptr, QString());
    if (!item) {
        ShowBreadcrumbParts(0);
        return;
    }
    const auto setLabel = [](HyperlinkLabel *label, QTreeWidgetItem *node) {
        if (node)
            label->SetItem(node, node->text(LocationNode::kColText));
    };
    QTreeWidgetItem *parent = item->parent();
    const int level = LocationNode::Level(item);
    switch (level) {
    case E_NL_BUILDING:
        setLabel(m_ui->labelBuilding, item);
        // A part appears only when its text is non-empty. If any needed part is empty, the whole
        // breadcrumb is hidden.
        ShowBreadcrumbParts(m_ui->labelBuilding->FullText().isEmpty() ? 0 : 1);
        break;
    case E_NL_FLOOR:
        setLabel(m_ui->labelBuilding, parent);
        setLabel(m_ui->labelFloor, item);
        ShowBreadcrumbParts(
            m_ui->labelBuilding->FullText().isEmpty() || m_ui->labelFloor->FullText().isEmpty() ? 0 : 2);
        break;
    case E_NL_ROOM:
        // A room with no parent, or inside the ungrouped node, has no building and floor, so it
        // shows no breadcrumb.
        if (!parent || LocationNode::Level(parent) == E_NL_UNGROUPED) {
            ShowBreadcrumbParts(0);
            break;
        }
        // Example: room R on floor F of building B fills B, F and R and shows three parts.
        setLabel(m_ui->labelBuilding, parent->parent());
        setLabel(m_ui->labelFloor, parent);
        setLabel(m_ui->labelRoom, item);
        ShowBreadcrumbParts(m_ui->labelBuilding->FullText().isEmpty() ||
                                    m_ui->labelFloor->FullText().isEmpty() ||
                                    m_ui->labelRoom->FullText().isEmpty()
                                ? 0
                                : 3);
        break;
    default:
        ShowBreadcrumbParts(0);
        break;
    }
}

// Shows the first nParts parts (building, floor, room) of the breadcrumb and hides the rest.
void MainWindow::ShowBreadcrumbParts(int nParts)
{
    // Example: nParts 2 shows the building icon and label, then the floor separator, icon and
    // label; the room parts are hidden.
    m_ui->labelBuildingIcon->setVisible(nParts >= 1);
    m_ui->labelBuilding->setVisible(nParts >= 1);
    m_ui->labelFloorExt->setVisible(nParts >= 2);
    m_ui->labelFloorIcon->setVisible(nParts >= 2);
    m_ui->labelFloor->setVisible(nParts >= 2);
    m_ui->labelRoomExt->setVisible(nParts >= 3);
    m_ui->labelRoomIcon->setVisible(nParts >= 3);
    m_ui->labelRoom->setVisible(nParts >= 3);
}

void MainWindow::SetBreadcrumbIcons()
{
    m_ui->labelBuildingIcon->setPixmap(BreadcrumbIcon(QStringLiteral(":/image/building.png")));
    m_ui->labelFloorIcon->setPixmap(BreadcrumbIcon(QStringLiteral(":/image/floor.png")));
    m_ui->labelRoomIcon->setPixmap(BreadcrumbIcon(QStringLiteral(":/image/room.png")));
}

void MainWindow::ShowSearchWidgets(bool bShow)
{
    m_ui->labSearchDevice->setVisible(bShow);
    m_ui->editSearchDevice->setVisible(bShow);
    m_ui->btnSearchDevice->setVisible(bShow);
}

// ---------------------------------------------------------------- discovery and totals

void MainWindow::on_btnDiscoveryDevice_clicked()
{
    slt_onDiscoveryDevice();
}

void MainWindow::slt_onDiscoveryDevice()
{
    const QString strType = IniValue(QStringLiteral("DISCOVERY"), QStringLiteral("type"));
    // No choice stored yet (the discovery assistant has not run): search by multicast.
    const int type = strType.isEmpty() ? E_DT_MULTICAST : strType.toInt();
    QList<QString> addresses;
    switch (type) {
    case E_DT_MULTICAST:
        // A false return is logged as a search already running; nothing else happens.
        if (!m_pDevMgr->StartSearch(true))
            qCInfo(lcUi) << "+++ a search is already running";
        break;
    case E_DT_ADDRESS_RANGE: {
        const QString range = IniValue(QStringLiteral("DISCOVERY"), QStringLiteral("ip_segment"));
        // A negative result from ParserIPRange means the range could not be parsed, and no scan
        // starts.
        if (!range.isEmpty() && bcHelper::ParserIPRange(range, addresses) >= 0)
            StartAddressScan(addresses);
        break;
    }
    case E_DT_ADDRESS_FILE: {
        // Nothing is read while a scan is running; a false return from Start is logged as a read
        // still in progress.
        const QString path = IniValue(QStringLiteral("DISCOVERY"), QStringLiteral("file_path"));
        // Read by a child process; the scan starts when the addresses arrive.
        if (!path.isEmpty() && !m_pScanWorker->IsRunning() && !m_pFileImport->Start(path))
            qCInfo(lcUi) << "+++ an address file is still being read";
        break;
    }
    default:
        qCInfo(lcUi) << "+++ unknown discovery type" << strType;
        break;
    }
}

bool MainWindow::IsAddressScanRunning() const
{
    return m_pScanWorker->IsRunning();
}

void MainWindow::StopAddressScan()
{
    m_pScanWorker->SetRunning(false);
}

// The window stays usable: the scan runs on the event loop, a bounded number of detections
// at a time, with its progress and a Stop in the status bar.
void MainWindow::StartAddressScan(QList<QString> &addresses)
{
    // Only one scan at a time: a second request is logged and dropped, and its addresses are
    // discarded.
    if (m_pScanWorker->IsRunning()) {
        qCInfo(lcUi) << "+++ an address scan is already running";
        return;
    }
    qCInfo(lcUi) << "addresses to scan:" << addresses.size();
    // The concurrency limit is read from the configuration again for each scan.
    m_pScanWorker->SetMaxInFlight(DDPWorker::ConfiguredMaxInFlight());
    m_pScanWorker->doWork(addresses); // shown through slotOnScanProgress
}

void MainWindow::slotOnScanProgress(int nDone, int nTotal)
{
    // The bar is shared with the multicast search, whose end may have hidden it meanwhile.
    if (m_pScanWorker->IsRunning()) {
        m_pSearchProgress->setFormat(tr("Scan %p%"));
        m_pSearchProgress->show();
        m_pScanStop->show();
    }
    // A total of 0 would give a 0..0 range, which the bar draws as busy. Example: 0 of 0 becomes
    // range 0..1 with value 0.
    m_pSearchProgress->setRange(0, qMax(1, nTotal));
    m_pSearchProgress->setValue(nDone);
    m_pSearchLog->setText(tr("Scanning addresses: %1 of %2 done").arg(nDone).arg(nTotal));
}

void MainWindow::slotOnProgressNotify(E_ProgressNotify eNotify, int nProgress)
{
    // Any notification other than finished counts as a running search.
    const bool running = eNotify != E_PN_FINISHED;
    if (!running)
        m_pSearchLogShow->Flush(); // the search's last line stays
    // m_bSearching decides whether slotOnProgressLog shows the registry's log lines.
    m_bSearching = running;
    SetWindowBusy(running);
    m_pSearchProgress->setValue(qBound(0, nProgress, 100));
    m_pSearchProgress->setVisible(running);
    // Repaints at once, so the disabled state and the bar appear before the next event round.
    repaint();
}

void MainWindow::slotOnProgressLog(QString strLog)
{
    // The registry also logs the traffic of its background checks; the status bar follows
    // the user's searches only.
    if (!m_bSearching)
        return;
    // Example: a 250-character line keeps its first 200 characters, gets CR and LF replaced by
    // spaces, and then "..." appended, giving 203 characters.
    QString line = strLog.left(kMaxStatusLineLength);
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (strLog.size() > kMaxStatusLineLength)
        line += QStringLiteral("...");
    m_strSearchLogLine = line;
    m_pSearchLogShow->Request();
}

void MainWindow::slt_onDeviceStateStatistics(quint32 u32Total, quint32 u32OnlineCount)
{
    m_ui->labelAll->setText(QString::number(u32Total));
    m_ui->labelAlive->setText(QString::number(u32OnlineCount));
    // An empty list says what to do first.
    m_pEmptyHint->setVisible(u32Total == 0);
}

void MainWindow::RefreshTotals()
{
    uint u32Total = 0;
    uint u32Online = 0;
    // The registry fills both totals through its reference parameters.
    m_pDevMgr->GetDeviceStatistics(u32Total, u32Online);
    slt_onDeviceStateStatistics(u32Total, u32Online);
}

void MainWindow::slotRunResult(signed char nResult)
{
    qCInfo(lcUi) << "run result: " << nResult;
    // The window is enabled again even when a new scan began meanwhile.
    SetWindowBusy(false);
    if (m_pScanWorker->IsRunning())
        return; // a new scan began meanwhile
    m_pScanStop->hide();
    m_pSearchProgress->hide();
    // The bar gets back the range and format used by the multicast search.
    m_pSearchProgress->setRange(0, 100);
    m_pSearchProgress->setFormat(tr("Search %p%"));
    // Result 2 selects the assistant's status text 2; any other result selects text 3.
    m_pSearchLog->setText(nResult == 2 ? DlgDiscoveryHelper::StatusText(2)
                                       : DlgDiscoveryHelper::StatusText(3));
    // The totals are refreshed because the scan may have added units.
    RefreshTotals();
}

// Everything but the status bar, which shows the search while it runs.
void MainWindow::SetWindowBusy(bool bBusy)
{
    // Disabling the central widget also disables all its children; the status bar and its Stop
    // button stay active.
    m_ui->centralWidget->setEnabled(!bBusy);
}

void MainWindow::slt_runDiscoveryHelper()
{
    // Modal, but without a nested event loop: the caller returns at once. "BOOT"/"first" is
    // written once the assistant has been offered.
    auto *dialog = new DlgDiscoveryHelper(m_pDevMgr, m_pScanWorker, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // The flag is written as soon as the assistant is opened, so slt_checkFirstTieRunning does not
    // offer it again even if the user cancels.
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), QStringLiteral("BOOT"), QStringLiteral("first"),
                                QStringLiteral("1"));
}

void MainWindow::slt_checkFirstTieRunning()
{
    // A missing key reads as empty, which gives 0, so the assistant is offered; any non-zero value
    // skips it.
    if (IniValue(QStringLiteral("BOOT"), QStringLiteral("first")).toInt() != 0)
        return;
    // UniqueConnection keeps a repeated call from connecting the slot twice; queued, so the
    // assistant opens from the event loop.
    connect(this, &MainWindow::sig_runDiscoveryHelper, this, &MainWindow::slt_runDiscoveryHelper,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    emit sig_runDiscoveryHelper();
}

// ---------------------------------------------------------------- buttons and menu

void MainWindow::on_btnBatch_clicked()
{
    // Made at each opening (its tree shows the units of now) and gone when it closes.
    DlgBatchOperation dialog(m_pDevMgr, this);
    // exec() runs a nested event loop, and the dialog is destroyed when this function returns.
    dialog.exec();
}

void MainWindow::on_btnSaveDevice_clicked()
{
    const QString chosen =
        QFileDialog::getSaveFileName(this, tr("Save excel"), QString(), tr("Excel file(*.xls *.xlsx)"));
    // An empty name means the user cancelled the file dialog.
    if (chosen.isEmpty())
        return;
    ExportLocations(chosen);
}

bool MainWindow::ExportLocations(const QString &strChosen)
{
    // Returns false when ConfirmSpreadsheetTarget does not approve the chosen path.
    if (!ConfirmSpreadsheetTarget(this, strChosen))
        return false;
    QString saved;
    // The message names saved, which the registry fills and which may differ from the chosen path.
    if (m_pDevMgr->ExportLocationsToExcel(strChosen, &saved) == CSpreadsheetWriter::E_SR_OK) {
        ShowInformationBox(this, tr("Prompt"), tr("The location list was saved to %1.").arg(saved));
        return true;
    }
    ShowCriticalBox(this, tr("Error"), tr("The location list could not be saved to %1.").arg(strChosen));
    return false;
}

void MainWindow::slt_onChangeAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString text = action->text();
    // The text is compared with the same tr() strings used when the actions were created, so the
    // match holds in every language.
    if (text == tr("Import profile")) {
        ImportProfileAsk();
    } else if (text == tr("Export profile")) {
        ExportProfileAsk();
    } else if (action == m_pReportingAction) {
        SetReportingShown(action->isChecked());
    } else if (text == tr("Search settings")) {
        slt_runDiscoveryHelper();
    } else if (text == tr("Change password")) {
        // Each of these dialogs lives on the stack and is gone when exec() returns.
        DlgPasswordModify dialog(this);
        dialog.exec();
    } else if (text == tr("Change logo")) {
        DlgLogoModify dialog(this);
        // The logo dialog's update signal reloads the header logo while the dialog is still open.
        connect(&dialog, &DlgLogoModify::sig_onUpdateLogo, this, &MainWindow::slt_onUpdateLogo);
        dialog.exec();
    } else if (text == tr("Contact us")) {
        DlgServiceSupport dialog(this);
        dialog.exec();
    } else if (text == tr("About")) {
        About dialog(this);
        dialog.exec();
    }
}

void MainWindow::ImportProfileAsk()
{
    // The last import folder is kept only in memory; the first import of a run starts in the
    // executable's folder.
    const QString startDir =
        m_strLastImportDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_strLastImportDir;
    const QString file = QFileDialog::getOpenFileName(this, tr("Open File"), startDir, tr("(*.vov)"));
    if (!file.isEmpty())
        ImportProfile(file);
}

bool MainWindow::ImportProfile(const QString &strFile)
{
    // Example: "C:/data/site.vov" keeps "C:/data/". A name without '/' gives left(0), an empty
    // string, so the next import starts in the executable's folder.
    m_strLastImportDir = strFile.left(strFile.lastIndexOf(QLatin1Char('/')) + 1);
    QDir().mkpath(GetDocumentsPath());
    // The profile is copied into the Documents folder under a fixed name, and the folder is
    // created first if needed.
    if (!CopyFileTo(strFile, GetDocumentsPath() + QStringLiteral("durezizedavi.vov"), true)) {
        ShowCriticalBox(this, tr("Critical"), tr("Import config file failt."));
        return false;
    }
    // The imported list takes effect at the next start; nothing of this run may overwrite it.
    m_pDevMgr->ForbidDevInfoSave(CHOIDevMgr::E_DS_PROFILE_IMPORTED);
    ShowInformationBox(this, tr("Propmt"), tr("Need to reopen the software to take effect."));
    return true;
}

void MainWindow::ExportProfileAsk()
{
    const QString file =
        QFileDialog::getSaveFileName(this, tr("Save Config"), QString(), tr("Config Files (*.vov)"));
    if (!file.isEmpty())
        ExportProfile(file);
}

bool MainWindow::ExportProfile(const QString &strFile)
{
    // The device list is saved first, so the export is the list as it is now, also in the
    // first session (before any file exists). A run that may not save exports the file as it is.
    if (m_pDevMgr->IsDevInfoSaveAllowed() && !m_pDevMgr->SaveDevInfoFile())
        qCWarning(lcUi) << "@@@ the device list could not be saved before the export";
    // The save dialog has already asked before an existing file is replaced, so the export
    // replaces it (atomically) instead of failing after the user said yes.
    if (!CopyFileTo(GetDevListFilePath(), strFile, true)) {
        ShowCriticalBox(this, tr("Critical"), tr("Import config file failt."));
        return false;
    }
    // No success message is shown for an export.
    return true;
}

bool MainWindow::IsReportingShown()
{
    // A missing or unreadable value counts as false, so reporting stays hidden.
    return StringToBool(IniValue(kReportingSection, kReportingShowKey), false);
}

void MainWindow::SetReportingShown(bool bShow)
{
    // The choice is stored first, so it holds at the next start, and then applied.
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), kReportingSection, kReportingShowKey,
                                bShow ? QStringLiteral("1") : QStringLiteral("0"));
    ShowReporting(bShow);
}

void MainWindow::ShowReporting(bool bShow)
{
    m_ui->btnReporting->setVisible(bShow);
    // setChecked does not emit triggered, so syncing the menu does not call slt_onChangeAction
    // again.
    m_pReportingAction->setChecked(bShow);
    // Hiding the function shown leaves the Devices function on screen.
    if (!bShow && m_nCurrentFunc == PageSwitcher::E_FN_REPORTING)
        m_ui->btnDevices->click();
}

void MainWindow::slt_onUpdateLogo()
{
    LoadLogo();
}

void MainWindow::LoadLogo()
{
    // The label's minimum size is the area the logo is shrunk into; a smaller logo keeps its own
    // size.
    m_ui->labLogo->setPixmap(LogoHelper::LoadCurrentLogo(m_ui->labLogo->minimumSize()));
}

// ---------------------------------------------------------------- closing

void MainWindow::slt_onClose()
{
    // Goes through closeEvent, so the exit question is asked here too.
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // No is the default button, and only an answer of No keeps the window open; any other answer
    // lets it close.
    const QMessageBox::StandardButton answer =
        ShowQuestionBox(this, tr("Confirm"), tr("Confirm exit procedure?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::No)
        event->ignore();
    else
        event->accept();
}
