/*
 * Tree widget that adds two signals. One reports the item under a right click. The other reports
 * the item the keyboard chose, either by moving the current item or by pressing Enter/Return on
 * it. The menu key and Shift+F10 reuse the right-click signal for the current item, so keyboard
 * users reach the same context menu.
 */
#include "ui/shell/leftbartree.h"

#include <QKeyEvent>
#include <QMouseEvent>

LeftBarTree::LeftBarTree(QWidget *parent) : QTreeWidget(parent)
{
}

void LeftBarTree::mousePressEvent(QMouseEvent *event)
{
    // The base class handles the press first, so a right click also gets the normal press handling
    // before the signal is sent.
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        QTreeWidgetItem *pItem = itemAt(event->pos());
        if (pItem)
            setCurrentItem(pItem);
        // Sent even when pItem is null (empty space was clicked), so listeners can decide what a
        // click on no item means.
        emit sig_onTreeItemRClicked(pItem);
    }
}

void LeftBarTree::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (QTreeWidgetItem *pItem = currentItem())
            emit sig_onTreeItemKeyChosen(pItem);
        // Accepting stops Enter from also reaching the base class or the parent dialog.
        event->accept();
        return;
    }
    // The context menu of the current item, for those who work without a mouse.
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        // currentItem() may be null when nothing is selected, and the signal then carries null.
        emit sig_onTreeItemRClicked(currentItem());
        event->accept();
        return;
    }
    // Compares the current item before and after the base navigation. Only a real change is sent,
    // so a key that moves nothing, such as Up on the first item, sends no signal.
    QTreeWidgetItem *pBefore = currentItem();
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem *pAfter = currentItem();
    if (pAfter && pAfter != pBefore)
        emit sig_onTreeItemKeyChosen(pAfter);
}
