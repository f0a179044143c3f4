#pragma once

#include <QLabel>

class QTreeWidgetItem;

// A breadcrumb label that stands for a location-tree item: it shows the item's text,
// black normally and blue with a line under it while the mouse is over it, and a
// left-button press emits the item. A subclass may hold the item its own way.
class HyperlinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit HyperlinkLabel(QWidget *parent = nullptr);

    // Holds item (not owned; may be null) and shows text.
    virtual void SetItem(QTreeWidgetItem *item, const QString &text);
    virtual QTreeWidgetItem *Item() const { return m_pItem; }

signals:
    void clickLabelHyperlink(QTreeWidgetItem *item);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void SetHovered(bool hovered);

    QTreeWidgetItem *m_pItem = nullptr;
};
