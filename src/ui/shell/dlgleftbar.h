#pragma once

#include "core/registry/hoidevmgr.h"

#include <QBrush>
#include <QHash>
#include <QWidget>

namespace Ui {
class DlgLeftBar;
}

class CHOIDev;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The location tree on the left of the main window: buildings, their floors and the devices
// (rooms) on each floor, plus "Ungrouped" for devices without a complete location. It is built
// once from the registry and then kept in step by the registry's and the devices' signals.
// Nodes are destroyed only through DestroyNode, which first announces each destroyed node with
// sig_onTreeItemRemoved so that holders of node pointers (pages, breadcrumb) can let go.
class DlgLeftBar : public QWidget
{
    Q_OBJECT
public:
    DlgLeftBar(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgLeftBar() override;

    QTreeWidget *GetTree() const;
    QTreeWidgetItem *GetTopItem() const { return m_pTopItem; }
    // The device node for the device, or null.
    QTreeWidgetItem *FindDeviceNode(const CHOIDev *pDev) const;

signals:
    void sig_onLeftBarClickEvent(QTreeWidgetItem *item);
    void sig_onLeftBarLoadBuildingUIEvent();
    // pItem is about to be destroyed (emitted for every node of a destroyed subtree).
    void sig_onTreeItemRemoved(QTreeWidgetItem *pItem);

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
    void slt_onDeviceDestroyed(QObject *pObj);

private:
    void LoadTree();
    QTreeWidgetItem *AddDeviceNode(QTreeWidgetItem *pParent, CHOIDev *pDev, const QString &strText);
    QTreeWidgetItem *EnsureChild(QTreeWidgetItem *pParent, const QString &strText, int nLevel,
                                 const QString &strIcon);
    QTreeWidgetItem *FindUngrouped() const;
    QTreeWidgetItem *EnsureUngrouped();
    void NotifyDeviceAdd(CHOIDev *pDev);
    void NotifyDeviceStatus(CHOIDev *pDev);
    void NotifyDevicePos(CHOIDev *pDev);
    void RefreshDeviceNode(QTreeWidgetItem *pNode, CHOIDev *pDev);
    bool RelocateNode(QTreeWidgetItem *pNode, CHOIDev *pDev);
    void PruneTree();
    void DestroyNode(QTreeWidgetItem *pItem);
    void AnnounceRemoval(QTreeWidgetItem *pItem);
    void RemoveDeviceNode(QTreeWidgetItem *pNode);
    void FindText(const QString &strText);
    void BuildContextMenu(QTreeWidgetItem *item, QMenu &menu);
    QList<QTreeWidgetItem *> AllNodes() const;
    QList<QTreeWidgetItem *> NodesWithMac(const CHOIDev *pDev) const;

    Ui::DlgLeftBar *m_ui;
    CHOIDevMgr *m_pDevMgr;
    QTreeWidgetItem *m_pTopItem = nullptr;
    QBrush m_brushDefault;
    QString m_strLastFind;   // the text of the last find
    QHash<const QObject *, QTreeWidgetItem *> m_hashDevNodes;  // each device's node, by its QObject
};
