#pragma once

#include <QTreeWidget>

// The location tree's widget: a tree that also tells which item a right click hit
// (null for empty space).
class LeftBarTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit LeftBarTree(QWidget *parent = nullptr);

signals:
    void sig_onTreeItemRClicked(QTreeWidgetItem *pItem);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
