#pragma once

#include "core/registry/hoidevmgr.h"
#include "ui/pages/locationnoderef.h"

#include <QMainWindow>

namespace Ui {
class MainWindow;
}

class DlgLeftBar;
class UiThrottle;
class PageSwitcher;
class QAction;
class QButtonGroup;
class QCloseEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class AddressFileImport;
class DDPWorker;
class QTreeWidgetItem;

// The application's only top-level window: the location tree on the left, the function
// buttons, the breadcrumb and the device search above the page area, the device totals,
// the system menu, and the search that SCAN starts. When it goes, the registry saves the
// device list, unless this run may not write it (a profile was imported, the list could
// not be read).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the page that function func calls for at the tree node item (none: the
    // function's building list). A repeated choice of the same function and node does nothing.
    void showActivePage(int func, QTreeWidgetItem *item);

    // The system menu's two file commands, with the file already chosen.
    bool ImportProfile(const QString &strFile);
    bool ExportProfile(const QString &strFile);
    // The location export to the path chosen in the save dialog; asks before replacing the
    // ".xlsx" that a chosen ".xls" name is saved as.
    bool ExportLocations(const QString &strChosen);

    int GetCurrentFunction() const { return m_nCurrentFunc; }
    QTreeWidgetItem *GetLastTreeItem() const { return m_lastTreeItem.Item(); }
    // Whether the device list is saved when the window goes: the registry decides.
    bool IsSaveOnExit() const { return m_pDevMgr->IsDevInfoSaveAllowed(); }
    DlgLeftBar *GetLeftBar() const { return m_pLeftBar; }
    PageSwitcher *GetPageSwitcher() const { return m_pPages; }
    QMenu *GetSystemMenu() const { return m_pSystemMenu; }
    // The REPORTING function button, hidden unless the ini file's "REPORTING"/"show" is
    // set; the system menu's "Show reporting" sets it.
    static bool IsReportingShown();
    void SetReportingShown(bool bShow);
    // The address scan SCAN starts for the methods "0" and "2", and the discovery assistant for
    // its range and file: one scan at a time, shown in the status bar with a Stop that drops
    // what has not started.
    bool IsAddressScanRunning() const;
    void StopAddressScan();
    DDPWorker *GetScanWorker() const { return m_pScanWorker; }

signals:
    void sig_runDiscoveryHelper();
    void sig_checkFirstTieRunning();
    void sig_onSetPositionIndexClickEvent(QTreeWidgetItem *item);

public slots:
    void slt_onBtnFuncEvent(int index);
    void slt_onLeftBarClickEvent(QTreeWidgetItem *item);
    void slt_onListCtrlClickEvent(QTreeWidgetItem *item);
    void slt_onBtnSettingClickEvent(QTreeWidgetItem *item);
    void slt_onLeftBarLoadBuildingUIEvent();
    void slt_onPositionIndex(QTreeWidgetItem *item);
    void slotOnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void slotOnProgressLog(QString strLog);
    void slt_onDeviceStateStatistics(quint32 u32Total, quint32 u32OnlineCount);
    void slt_onChooseReportEvent(int nReportType, QString strStart, QString strEnd);
    void slt_onReturnEvent();
    void slt_onDiscoveryDevice();
    void slt_onChangeAction();
    void slt_runDiscoveryHelper();
    void slt_checkFirstTieRunning();
    void slt_onUpdateLogo();
    void slotRunResult(signed char nResult);
    void slt_onClose();
    // Shows the registry's totals (units and online units).
    void RefreshTotals();

private slots:
    void on_btnSearchDevice_clicked();
    void on_btnBatch_clicked();
    void on_btnDiscoveryDevice_clicked();
    void on_btnSaveDevice_clicked();
    void slotOnScanProgress(int nDone, int nTotal);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateSystemMenu();
    void SetUpSplitter();
    void CreateFunctionButtons();
    void CreateStatusBar();
    void ConnectPages();
    void ChooseItem(QTreeWidgetItem *item);
    void UpdateBreadcrumb(QTreeWidgetItem *item);
    void ShowBreadcrumbParts(int nParts);
    void SetBreadcrumbIcons();
    void ShowSearchWidgets(bool bShow);
    void UpdateSearchHint();
    void ShowReporting(bool bShow);
    void SetWindowBusy(bool bBusy);
    void LoadLogo();
    void ImportProfileAsk();
    void ExportProfileAsk();
    void StartAddressScan(QList<QString> &addresses);

    Ui::MainWindow *m_ui;
    QMenu *m_pSystemMenu = nullptr;
    QAction *m_pReportingAction = nullptr;
    QButtonGroup *m_pFuncButtons = nullptr;
    DlgLeftBar *m_pLeftBar = nullptr;
    PageSwitcher *m_pPages = nullptr;
    int m_nCurrentFunc = -1;
    LocationNodeRef m_lastTreeItem; // null again once the tree drops the node
    QString m_strLastImportDir;

    CHOIDevMgr *m_pDevMgr;
    QProgressBar *m_pSearchProgress = nullptr;
    QLabel *m_pSearchLog = nullptr;
    QString m_strSearchLogLine;             // the progress-log line the status bar shows next
    UiThrottle *m_pSearchLogShow = nullptr; // a few updates a second, however many lines come
    UiThrottle *m_pPageReload = nullptr;    // the current page after devices were added
    QLabel *m_pEmptyHint = nullptr;         // what to do while no unit is known
    QLabel *m_pSearchHint = nullptr;        // "Filtered by ..." while DEVICE SEARCH filters the page
    bool m_bSearching = false;
    DDPWorker *m_pScanWorker = nullptr;
    QPushButton *m_pScanStop = nullptr;
    AddressFileImport *m_pFileImport = nullptr;
    bool m_bLeftPanelMoved = false; // its width goes to the ini file when the window goes
};
