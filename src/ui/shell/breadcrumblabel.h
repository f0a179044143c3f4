#pragma once

#include "ui/pages/locationnoderef.h"
#include "ui/widgets/hyperlinklabel.h"

// A breadcrumb part of the main window: a hyperlink label whose location-tree node is held
// by value, so that a click after the node left the tree emits null instead of a stale node.
class BreadcrumbLabel : public HyperlinkLabel
{
    Q_OBJECT
public:
    explicit BreadcrumbLabel(QWidget *parent = nullptr);

    void SetItem(QTreeWidgetItem *item, const QString &text) override;
    QTreeWidgetItem *Item() const override { return m_item.Item(); }

private:
    LocationNodeRef m_item;
};
