/*
 * Sets up a read-only, row-selecting table over a ProgressDetailsModel and hands its slots on to
 * the model: value and state updates, clearing, and removal of selected rows. It takes over the
 * model and the delegate by reparenting them, and re-emits the model's updateCount as its own
 * signal.
 */
#include "ui/common/progressdetailsview.h"

#include "ui/common/progressdetailsmodel.h"

#include <QHeaderView>

ProgressDetailsView::ProgressDetailsView(ProgressDetailsModel *pModel,
                                         QAbstractItemDelegate *pProgressDelegate, QWidget *parent)
    : QTableView(parent), m_pModel(pModel)
{
    // Reparenting makes the view delete the model and the painter along with itself, whatever
    // parent they were created with.
    m_pModel->setParent(this);
    pProgressDelegate->setParent(this);
    setModel(m_pModel);
    setItemDelegate(pProgressDelegate);
    setStyleSheet(QStringLiteral("QTableView{background-color: rgb(250, 250, 250);"
                                 "alternate-background-color: rgb(141, 163, 215);}"));
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setResizeContentsPrecision(3);
    connect(m_pModel, &ProgressDetailsModel::updateCount, this, &ProgressDetailsView::updateCount);
}

void ProgressDetailsView::remove()
{
    QList<int> rows;
    // selectedIndexes gives one index per selected cell, so a whole selected row yields its number
    // four times; RemoveRows drops the duplicates.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    m_pModel->RemoveRows(rows);
}

void ProgressDetailsView::clear()
{
    m_pModel->Clear();
}

void ProgressDetailsView::changeValue(QString strIP, float fProgress, QString strState)
{
    m_pModel->ChangeValue(strIP, fProgress, strState);
}

void ProgressDetailsView::changeValue(QString strIP, QString strState)
{
    m_pModel->ChangeState(strIP, strState);
}
