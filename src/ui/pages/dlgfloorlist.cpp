/*
 * Lists the floor children of the current building node and turns a click on an entry back into
 * the matching tree node. FillList rebuilds the list from the tree on every load or search. A
 * click is matched to the node's children by their displayed text. A page without a node hands the
 * click to ClickWithoutNode, which does nothing here.
 */
#include "ui/pages/dlgfloorlist.h"
#include "ui_dlgfloorlist.h"

#include "ui/pages/locationnode.h"

DlgFloorList::DlgFloorList(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgListBase(pDevMgr, parent), m_ui(new Ui::DlgFloorList)
{
    m_ui->setupUi(this);
    connect(m_ui->listFloor, &QListWidget::itemClicked, this, &DlgFloorList::slt_itemClicked);
}

DlgFloorList::~DlgFloorList()
{
    delete m_ui;
}

QListWidget *DlgFloorList::GetListWidget() const
{
    return m_ui->listFloor;
}

void DlgFloorList::FillList(const QString &strFilter)
{
    QTreeWidgetItem *pNode = GetCurrentItem();
    if (!pNode)
        return; // keeps what it showed
    ClearList();
    // A current node that is not a building, such as a floor or "Ungrouped", leaves the list
    // empty.
    if (LocationNode::Level(pNode) != E_NL_BUILDING)
        return;
    for (int i = 0; i < pNode->childCount(); ++i) {
        QTreeWidgetItem *pChild = pNode->child(i);
        const QString strText = pChild->text(LocationNode::kColText);
        if (LocationNode::Level(pChild) == E_NL_FLOOR && strText.contains(strFilter, Qt::CaseInsensitive))
            AddEntry(strText);
    }
}

void DlgFloorList::slt_itemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    QTreeWidgetItem *pNode = GetCurrentItem();
    if (!pNode) {
        ClickWithoutNode(item->text());
        return;
    }
    // There is no level check here: any child whose text equals the entry's text is announced.
    for (int i = 0; i < pNode->childCount(); ++i) {
        QTreeWidgetItem *pChild = pNode->child(i);
        if (pChild->text(LocationNode::kColText) == item->text())
            emit sig_onListCtrlClickEvent(pChild);
    }
}

void DlgFloorList::ClickWithoutNode(const QString &)
{
}
