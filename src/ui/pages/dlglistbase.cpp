/*
 * Gives the building, floor and room lists their shared behaviour: both slots call the subclass's
 * FillList with the search text. ClearList and AddEntry empty and fill whichever widget
 * GetListWidget returns.
 */
#include "ui/pages/dlglistbase.h"

#include <QListWidget>

namespace {
const char kListStyle[] = "QListWidget::Item{margin:0px 0px 0px 0px;border:1px solid gray; color:black;}";
constexpr int kEntryHeight = 40;
} // namespace

DlgListBase::DlgListBase(CHOIDevMgr *pDevMgr, QWidget *parent) : DlgBase(pDevMgr, parent)
{
}

void DlgListBase::slt_onLoadData(QString strSearchText)
{
    FillList(strSearchText);
}

void DlgListBase::slt_onSearchData(QString strSearchText)
{
    FillList(strSearchText);
}

void DlgListBase::slt_itemClicked(QListWidgetItem *)
{
}

void DlgListBase::ClearList()
{
    QListWidget *pList = GetListWidget();
    for (int i = 0; i < pList->count(); ++i)
        pList->removeItemWidget(pList->item(i));
    pList->clear();
    // The style is applied again on every clear, so each refill restores the bordered entry look.
    pList->setStyleSheet(QLatin1String(kListStyle));
}

QListWidgetItem *DlgListBase::AddEntry(const QString &strText)
{
    QListWidget *pList = GetListWidget();
    auto *pItem = new QListWidgetItem(strText, pList);
    // The width is left to the list (an entry spans it); only the height is fixed.
    pItem->setSizeHint(QSize(0, kEntryHeight));
    pItem->setTextAlignment(Qt::AlignCenter);
    return pItem;
}
