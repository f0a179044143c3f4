#include "ui/pages/dlgbuildinglist.h"
#include "ui_dlgbuildinglist.h"

#include "core/registry/hoidevmgr.h"
#include "ui/pages/locationnode.h"

#include <algorithm>

DlgBuildingList::DlgBuildingList(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgListBase(pDevMgr, parent), m_ui(new Ui::DlgBuildingList)
{
    m_ui->setupUi(this);
    connect(m_ui->listBuilding, &QListWidget::itemClicked, this, &DlgBuildingList::slt_itemClicked);
}

DlgBuildingList::~DlgBuildingList()
{
    delete m_ui;
}

QListWidget *DlgBuildingList::GetListWidget() const
{
    return m_ui->listBuilding;
}

void DlgBuildingList::FillList(const QString &strFilter)
{
    ClearList();
    QStringList listBuildings;
    if (GetDevMgr())
        GetDevMgr()->GetBuildings(listBuildings);
    // Case-insensitive order; names equal but for case keep a fixed order among themselves.
    std::stable_sort(listBuildings.begin(), listBuildings.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    for (const QString &strBuilding : qAsConst(listBuildings)) {
        if (strBuilding.contains(strFilter, Qt::CaseInsensitive))
            AddEntry(strBuilding);
    }
}

void DlgBuildingList::slt_itemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString strText = item->text();
    QTreeWidgetItem *pNode = GetCurrentItem();
    // The page keeps "Ungrouped" as its node when that was chosen while the list showed;
    // its children are devices, not buildings, so the tree is asked by name as without a node.
    if (!pNode || LocationNode::Level(pNode) == E_NL_UNGROUPED) {
        emit sig_onListCtrlClickGetText(strText);
        return;
    }
    for (int i = 0; i < pNode->childCount(); ++i) {
        QTreeWidgetItem *pChild = pNode->child(i);
        if (pChild->text(LocationNode::kColText) == strText)
            emit sig_onListCtrlClickEvent(pChild);
    }
}
