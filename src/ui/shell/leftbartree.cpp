#include "ui/shell/leftbartree.h"

#include <QMouseEvent>

LeftBarTree::LeftBarTree(QWidget *parent) : QTreeWidget(parent)
{
}

void LeftBarTree::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        QTreeWidgetItem *pItem = itemAt(event->pos());
        if (pItem)
            setCurrentItem(pItem);
        emit sig_onTreeItemRClicked(pItem);
    }
}
