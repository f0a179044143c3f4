#pragma once

#include "ui/pages/locationnoderef.h"
#include "ui/widgets/hyperlinklabel.h"

// A breadcrumb part of the main window: a hyperlink label whose location-tree node is held
// by value, so that a click after the node left the tree emits null instead of a stale node.
// A long name is shortened with "..." to the width the window leaves it; the whole name is
// in the tool tip, so no building or floor name can push the window wider than the screen.
class BreadcrumbLabel : public HyperlinkLabel
{
    Q_OBJECT
public:
    explicit BreadcrumbLabel(QWidget *parent = nullptr);

    void SetItem(QTreeWidgetItem *item, const QString &text) override;
    QTreeWidgetItem *Item() const override { return m_item.Item(); }
    // The whole name, however it is shown.
    QString FullText() const { return m_strFullText; }
    // The fewest characters the part keeps before it is shortened (average widths).
    void SetMinimumChars(int nChars);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int TextMargins() const;
    void ShowElided();

    LocationNodeRef m_item;
    QString m_strFullText;
    int m_nMinimumChars = 10;
};
