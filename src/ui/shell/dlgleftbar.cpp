#include "ui/shell/dlgleftbar.h"
#include "ui_dlgleftbar.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/registry/locationindex.h"
#include "ui/common/messagebox.h"
#include "ui/pages/locationnode.h"
#include "ui/pages/locationtreefiller.h"
#include "ui/shell/dlgdevallocationlocation.h"

#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>

using namespace LocationNode;

namespace {
// The find highlight: pale yellow, so that the online green and offline red stay readable.
const char *const kFindHighlight = "#FFF7C2";
} // namespace

DlgLeftBar::DlgLeftBar(CHOIDevMgr *pDevMgr, QWidget *parent)
    : QWidget(parent), m_ui(new Ui::DlgLeftBar), m_pDevMgr(pDevMgr)
{
    m_ui->setupUi(this);
    QTreeWidget *pTree = m_ui->twDevManagerList;
    pTree->setHeaderHidden(true);
    pTree->setColumnWidth(0, 120);
    pTree->setColumnWidth(1, 60);
    pTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    pTree->header()->setStretchLastSection(false);

    connect(pTree, &QTreeWidget::itemClicked, this, &DlgLeftBar::slt_onTreeItemClicked);
    connect(m_ui->twDevManagerList, &LeftBarTree::sig_onTreeItemKeyChosen, this,
            [this](QTreeWidgetItem *pItem) { slt_onTreeItemClicked(pItem, kColText); });
    // Under the find field: "no match" when a find found nothing.
    m_pFindResult = new QLabel(this);
    m_pFindResult->setObjectName(QStringLiteral("labFindResult"));
    m_pFindResult->setStyleSheet(QStringLiteral("color: #B00020;"));
    m_pFindResult->hide();
    m_ui->verticalLayout->insertWidget(1, m_pFindResult);
    connect(m_ui->twDevManagerList, &LeftBarTree::sig_onTreeItemRClicked, this,
            &DlgLeftBar::slt_onTreeItemRClicked);
    if (m_pDevMgr) {
        connect(m_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &DlgLeftBar::slt_onDeviceNotify);
        connect(m_pDevMgr, &CHOIDevMgr::OnDetectNewDevice, this, &DlgLeftBar::slt_onDetectNewDevice,
                Qt::DirectConnection);
    }
    m_pFiller = new LocationTreeFiller(pTree, m_pDevMgr ? &m_pDevMgr->GetLocationIndex() : nullptr);
    m_brushDefault = GetTopItem()->background(kColText);
}

DlgLeftBar::~DlgLeftBar()
{
    delete m_ui;
}

QTreeWidget *DlgLeftBar::GetTree() const
{
    return m_ui->twDevManagerList;
}

QTreeWidgetItem *DlgLeftBar::GetTopItem() const
{
    return m_pFiller->GetTopItem();
}

QTreeWidgetItem *DlgLeftBar::FindDeviceNode(const CHOIDev *pDev) const
{
    return m_pFiller->NodeForDevice(pDev);
}

namespace {
void CollectNodes(QTreeWidgetItem *pItem, QList<QTreeWidgetItem *> &listNodes)
{
    listNodes << pItem;
    for (int i = 0; i < pItem->childCount(); ++i)
        CollectNodes(pItem->child(i), listNodes);
}
} // namespace

// Every node, parents before children.
QList<QTreeWidgetItem *> DlgLeftBar::AllNodes() const
{
    QList<QTreeWidgetItem *> listNodes;
    QTreeWidget *pTree = m_ui->twDevManagerList;
    for (int i = 0; i < pTree->topLevelItemCount(); ++i)
        CollectNodes(pTree->topLevelItem(i), listNodes);
    return listNodes;
}

// ---- slots ----------------------------------------------------------------------------------

void DlgLeftBar::slt_onTreeItemClicked(QTreeWidgetItem *item, int)
{
    qCDebug(lcUi) << "item clicked.";
    emit sig_onLeftBarClickEvent(item);
}

void DlgLeftBar::BuildContextMenu(QTreeWidgetItem *item, QMenu &menu)
{
    const QIcon iconDelete(QStringLiteral(":/image/delete.png"));
    if (!item) {
        menu.addAction(QIcon(QStringLiteral(":/image/clean.png")), tr("clean"), this,
                       &DlgLeftBar::slt_cleanTreeItem);
        return;
    }
    switch (Level(item)) {
    case E_NL_BUILDING:
    case E_NL_FLOOR:
        menu.addAction(iconDelete, tr("delete"), this, &DlgLeftBar::slt_deleteTreeItem);
        break;
    case E_NL_ROOM:
        menu.addAction(QIcon(QStringLiteral(":/image/alloc_area.png")), tr("allocation location"), this,
                       &DlgLeftBar::slt_allocTreeItem);
        menu.addAction(iconDelete, tr("delete"), this, &DlgLeftBar::slt_deleteTreeItem);
        break;
    default:
        qCDebug(lcUi) << "other node type";
        break;
    }
}

void DlgLeftBar::slt_onTreeItemRClicked(QTreeWidgetItem *item)
{
    QMenu menu(this);
    BuildContextMenu(item, menu);
    if (menu.isEmpty())
        return;
    // Opened by the mouse it opens at the cursor, by the keyboard under the item.
    QTreeWidget *pTree = m_ui->twDevManagerList;
    QPoint pos = QCursor::pos();
    if (item && !pTree->viewport()->rect().contains(pTree->viewport()->mapFromGlobal(pos)))
        pos = pTree->viewport()->mapToGlobal(pTree->visualItemRect(item).bottomLeft());
    menu.exec(pos);
}

void DlgLeftBar::slt_deleteTreeItem()
{
    if (ShowQuestionBox(this, tr("Confirm"), tr("Confirm whether to delete the selection?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    QTreeWidget *pTree = m_ui->twDevManagerList;
    QTreeWidgetItem *pCurrent = pTree->currentItem();
    T_tagLocation place;
    // The registry removes the devices, a room's unit with every entry of it; their nodes go
    // when the index tells of it.
    if (m_pDevMgr && m_pFiller->LocationOfNode(pCurrent, place)) {
        switch (Level(pCurrent)) {
        case E_NL_ROOM:
        case E_NL_FLOOR:
        case E_NL_BUILDING:
            m_pDevMgr->RemoveDevicesUnder(place);
            break;
        default:
            break;
        }
    }
    emit sig_onLeftBarClickEvent(pTree->currentItem());
}

void DlgLeftBar::slt_allocTreeItem()
{
    QTreeWidgetItem *pCurrent = m_ui->twDevManagerList->currentItem();
    CHOIDev *pDev = Device(pCurrent);
    if (Level(pCurrent) != E_NL_ROOM || !pDev)
        return;
    auto *pDlg = new DlgDevAllocationLocation(pDev, m_pDevMgr, this);
    pDlg->setAttribute(Qt::WA_DeleteOnClose);
    pDlg->setModal(true);
    pDlg->open();
}

void DlgLeftBar::slt_cleanTreeItem()
{
    if (ShowQuestionBox(this, tr("Confirm"), tr("Are you sure you want to delete all offline devices?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (m_pDevMgr)
        m_pDevMgr->RemoveOfflineDevices();
}

// The nodes follow the registry's location index; the registry's news adds the logs, the
// building-list refresh and the tool tip of a device whose address changed.
void DlgLeftBar::slt_onDeviceNotify(CHOIDev *pDev, E_DeviceNotify eNotify)
{
    if (!pDev)
        return;
    switch (eNotify) {
    case E_DN_ADDED:
        qCDebug(lcUi).nospace() << "@@@Device add mac :" << pDev->GetMac() << "; ip :" << pDev->GetIpAddr();
        emit sig_onLeftBarLoadBuildingUIEvent();
        break;
    case E_DN_DELETED:
        qCDebug(lcUi).nospace() << "@@@Device delete mac :" << pDev->GetMac();
        break;
    case E_DN_STATE_CHANGED:
        qCDebug(lcUi).nospace() << "@@@Device status change mac :" << pDev->GetMac()
                                << "; ip :" << pDev->GetIpAddr() << ";status :" << pDev->IsOnline();
        slt_onNotifyDevState(pDev);
        break;
    case E_DN_POS_CHANGED:
        qCDebug(lcUi).nospace() << "@@@Device status change mac :" << pDev->GetMac()
                                << "; ip :" << pDev->GetIpAddr() << ";status :" << pDev->IsOnline();
        slt_onNotifyDevPos(pDev);
        break;
    }
}

void DlgLeftBar::slt_onDetectNewDevice(CHOIDev *pDev, E_DeviceNotify)
{
    // The node arrives with the index's news once the registry lists the device.
    qCDebug(lcUi) << "+++Detect new device" << (pDev ? pDev->GetMac() : QString());
}

void DlgLeftBar::slt_onNotifyDevState(CHOIDev *pDev)
{
    qCDebug(lcUi) << "+++NotifyDeviceStatus";
    m_pFiller->RefreshDevice(pDev);
}

void DlgLeftBar::slt_onNotifyDevPos(CHOIDev *pDev)
{
    // The registry re-files the device in its index, which moves the node.
    qCDebug(lcUi) << "+++NotifyDevicePos" << (pDev ? pDev->GetMac() : QString());
}

void DlgLeftBar::slotPositionIndexSetCurrentItem(QTreeWidgetItem *item)
{
    emit sig_onLeftBarClickEvent(item);
    if (item && item->treeWidget() == m_ui->twDevManagerList)
        m_ui->twDevManagerList->setCurrentItem(item);
}

void DlgLeftBar::slotListSetCurrentItem(QTreeWidgetItem *item)
{
    qCDebug(lcUi) << "set current item.";
    if (item && item->treeWidget() == m_ui->twDevManagerList)
        m_ui->twDevManagerList->setCurrentItem(item);
}

void DlgLeftBar::slotListClickGetText(QString strText)
{
    // A building list names a building: a floor or room of an earlier building that happens
    // to carry the same name must not be taken for it.
    T_tagLocation building;
    building.eKind = T_tagLocation::E_LK_BUILDING;
    building.strBuilding = strText;
    QTreeWidgetItem *pFound = m_pFiller->NodeForLocation(building);
    const QList<QTreeWidgetItem *> listNodes = AllNodes();
    for (int i = 0; !pFound && i < listNodes.size(); ++i) {
        if (listNodes.at(i)->text(kColText) == strText)
            pFound = listNodes.at(i);
    }
    if (!pFound)
        return;
    emit sig_onLeftBarClickEvent(pFound);
    m_ui->twDevManagerList->setCurrentItem(pFound);
}

// ---- find -----------------------------------------------------------------------------------

void DlgLeftBar::FindText(const QString &strText)
{
    m_strLastFind = strText;
    // The tree stays as the user opened it; the ancestors of every match are opened as well.
    // Matching ignores case. The highlight is a pale background with bold text, so the
    // online and offline colours of the text stay readable on it.
    int nMatches = 0;
    for (QTreeWidgetItem *pNode : AllNodes()) {
        const bool bMatch =
            !strText.isEmpty() && pNode->text(kColText).contains(strText, Qt::CaseInsensitive);
        QFont font = pNode->font(kColText);
        font.setBold(bMatch);
        pNode->setFont(kColText, font);
        if (bMatch) {
            ++nMatches;
            pNode->setBackground(kColText, QBrush(QColor(kFindHighlight), Qt::SolidPattern));
            for (QTreeWidgetItem *pUp = pNode->parent(); pUp; pUp = pUp->parent())
                pUp->setExpanded(true);
        } else {
            pNode->setBackground(kColText, m_brushDefault);
        }
    }
    m_pFindResult->setText(tr("no match"));
    m_pFindResult->setVisible(!strText.isEmpty() && nMatches == 0);
}

void DlgLeftBar::on_btnFind_clicked()
{
    FindText(m_ui->editDevRoom->text());
}

void DlgLeftBar::on_editDevRoom_editingFinished()
{
    // Leaving the field by a click into the tree must not fold the tree under the mouse:
    // an unchanged text is not searched again (the Find button always searches).
    if (m_ui->editDevRoom->text() == m_strLastFind)
        return;
    FindText(m_ui->editDevRoom->text());
}
