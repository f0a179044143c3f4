#pragma once

#include "core/registry/hoidevmgr.h"

#include <QBrush>
#include <QWidget>

namespace Ui {
class DlgLeftBar;
}

class CHOIDev;
class LocationTreeFiller;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The location tree on the left of the main window: buildings, their floors and the devices
// (rooms) on each floor, plus "Ungrouped" for devices without a complete location. The nodes
// come from the registry's location index through a LocationTreeFiller, which keeps them in
// step; this panel adds finding, choosing, and the context menu whose delete and clean ask
// the registry to remove devices (their nodes then leave with the index's news).
class DlgLeftBar : public QWidget
{
    Q_OBJECT
public:
    DlgLeftBar(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgLeftBar() override;

    QTreeWidget *GetTree() const;
    LocationTreeFiller *GetFiller() const { return m_pFiller; }
    QTreeWidgetItem *GetTopItem() const;
    // The device node for the device, or null.
    QTreeWidgetItem *FindDeviceNode(const CHOIDev *pDev) const;

signals:
    void sig_onLeftBarClickEvent(QTreeWidgetItem *item);
    void sig_onLeftBarLoadBuildingUIEvent();

public slots:
    void slt_onTreeItemClicked(QTreeWidgetItem *item, int column);
    void slt_onTreeItemRClicked(QTreeWidgetItem *item);
    void slt_deleteTreeItem();
    void slt_allocTreeItem();
    void slt_cleanTreeItem();
    void slt_onDeviceNotify(CHOIDev *pDev, E_DeviceNotify eNotify);
    void slt_onDetectNewDevice(CHOIDev *pDev, E_DeviceNotify eNotify);
    void slt_onNotifyDevState(CHOIDev *pDev);
    void slt_onNotifyDevPos(CHOIDev *pDev);
    void slotPositionIndexSetCurrentItem(QTreeWidgetItem *item);
    void slotListSetCurrentItem(QTreeWidgetItem *item);
    void slotListClickGetText(QString strText);

private slots:
    void on_btnFind_clicked();
    void on_editDevRoom_editingFinished();

private:
    void FindText(const QString &strText);
    void BuildContextMenu(QTreeWidgetItem *item, QMenu &menu);
    QList<QTreeWidgetItem *> AllNodes() const;

    Ui::DlgLeftBar *m_ui;
    CHOIDevMgr *m_pDevMgr;
    LocationTreeFiller *m_pFiller = nullptr; // a child of the tree widget
    QBrush m_brushDefault;
    QString m_strLastFind;           // the text of the last find
    QLabel *m_pFindResult = nullptr; // "no match" under the find field
};
