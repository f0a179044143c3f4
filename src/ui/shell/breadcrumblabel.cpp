#include "ui/shell/breadcrumblabel.h"

BreadcrumbLabel::BreadcrumbLabel(QWidget *parent) : HyperlinkLabel(parent)
{
}

void BreadcrumbLabel::SetItem(QTreeWidgetItem *item, const QString &text)
{
    m_item = LocationNodeRef(item);
    HyperlinkLabel::SetItem(nullptr, text);
}
