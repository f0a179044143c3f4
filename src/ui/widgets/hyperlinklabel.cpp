/*
 * A breadcrumb label that swaps between two fixed style sheets on mouse enter and leave, and turns
 * a left-button press into clickLabelHyperlink carrying Item(). A subclass that overrides Item()
 * therefore decides which item is emitted.
 */
#include "ui/widgets/hyperlinklabel.h"

#include <QMouseEvent>

namespace {
// The widget's own sheet wins over the application's for these two properties only.
const QString kNormalSheet = QStringLiteral("color: black; text-decoration: none;");
const QString kHoverSheet = QStringLiteral("color: rgb(37, 121, 180); text-decoration: underline;");
} // namespace

HyperlinkLabel::HyperlinkLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    // Applies the normal sheet at once, so the label is black before the mouse first enters it.
    SetHovered(false);
}

void HyperlinkLabel::SetItem(QTreeWidgetItem *item, const QString &text)
{
    m_pItem = item;
    setText(text);
}

void HyperlinkLabel::enterEvent(QEvent *event)
{
    SetHovered(true);
    QLabel::enterEvent(event);
}

void HyperlinkLabel::leaveEvent(QEvent *event)
{
    SetHovered(false);
    QLabel::leaveEvent(event);
}

void HyperlinkLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit clickLabelHyperlink(Item());
        // The press is accepted and not passed on, so QLabel does none of its own press handling
        // for the left button.
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void HyperlinkLabel::SetHovered(bool hovered)
{
    setStyleSheet(hovered ? kHoverSheet : kNormalSheet);
}
