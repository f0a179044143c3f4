#pragma once

#include "ui/common/batchtargetsource.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPixmap>

class CHOIDev;
class CHOIDevMgr;
class DlgBatchFirmware;
class DlgBatchSettings;
class QCloseEvent;
class QGridLayout;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The window from which firmware and settings go to many units at once: on the left every
// located unit in a checkable tree (Building / Floor / unit, coloured by its online state), on
// the right the FIRMWARE or the SETTINGS panel, chosen by the two buttons at the top. The
// panels ask the window for the checked units and for the unit of the item last clicked.
// The main window makes it at each opening and destroys it when it closes; the panels, made
// on first use, live as long as the window, and a panel's run ends with it.
class DlgBatchOperation : public QDialog, public BatchTargetSource
{
    Q_OBJECT
public:
    enum E_FuncView { E_FV_NONE = -1, E_FV_FIRMWARE = 0, E_FV_SETTINGS = 1 };
    static constexpr char16_t kGlyphFirmware = 0xF042;
    static constexpr char16_t kGlyphSettings = 0xF045;

    explicit DlgBatchOperation(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgBatchOperation() override;

    // BatchTargetSource
    int GetCheckedDevices(QList<CHOIDev *> &devices) const override;
    CHOIDev *GetSourceDevice(bool *pbUsable) const override;

    QTreeWidget *GetTree() const { return m_pTree; }
    QTreeWidgetItem *GetDeviceItem(const CHOIDev *pDev) const;
    int GetCurrentFuncIndex() const { return m_nCurrentFunc; }
    QWidget *GetCurrentView() const { return m_pCurrentView; }
    DlgBatchFirmware *GetFirmwarePanel() const { return m_pFirmwarePanel; }
    DlgBatchSettings *GetSettingsPanel() const { return m_pSettingsPanel; }
    QToolButton *GetFirmwareButton() const { return m_listButtons.value(E_FV_FIRMWARE); }
    QToolButton *GetSettingsButton() const { return m_listButtons.value(E_FV_SETTINGS); }

public slots:
    void slt_onTreeItemClicked(QTreeWidgetItem *item, int column);
    void slt_onBtnClickedTop();
    void slt_onNotifyDevState(CHOIDev *pDev);
    void treeItemChanged(QTreeWidgetItem *item, int column);
    void reject() override; // Esc closes like the close button: asked first during a run

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildToolBar();
    void BuildTree();
    QTreeWidgetItem *AddDeviceItem(QTreeWidgetItem *pFloor, CHOIDev *pDev);
    void SetDeviceColour(QTreeWidgetItem *pItem, const CHOIDev *pDev);
    void ForgetDevice(QObject *pDev);
    // pFrom and each checkable item above it take the summary of their children.
    void UpdateCheckStates(QTreeWidgetItem *pFrom);
    DlgBatchFirmware *CreateFirmwarePanel();
    bool FirmwareRunStarted() const;
    bool ConfirmClose();

    CHOIDevMgr *m_pDevMgr;
    QWidget *m_pToolBar = nullptr;
    QLabel *m_pCaption = nullptr;
    QTreeWidget *m_pTree = nullptr;
    QGridLayout *m_pFuncLayout = nullptr;
    QTreeWidgetItem *m_pCurrentItem = nullptr;
    QList<QToolButton *> m_listButtons; // FIRMWARE, SETTINGS
    QList<QPixmap> m_listNormalIcons;
    QList<QPixmap> m_listCheckedIcons;
    DlgBatchFirmware *m_pFirmwarePanel = nullptr;
    DlgBatchSettings *m_pSettingsPanel = nullptr;
    QWidget *m_pCurrentView = nullptr;
    int m_nCurrentFunc = E_FV_NONE;
    QHash<const QObject *, QTreeWidgetItem *> m_itemOfDev;
    bool m_bPropagating = false;
    bool m_bCloseConfirmed = false;
};
