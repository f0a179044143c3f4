#pragma once

#include <QTreeWidget>

// The location tree's widget: a tree that also tells which item a right click hit
// (null for empty space), and which item the keyboard chose: moving with the arrow, page and
// home/end keys, or Enter/Return on the current item, chooses like a click.
class LeftBarTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit LeftBarTree(QWidget *parent = nullptr);

signals:
    void sig_onTreeItemRClicked(QTreeWidgetItem *pItem);
    void sig_onTreeItemKeyChosen(QTreeWidgetItem *pItem);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
