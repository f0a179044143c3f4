/*
 * Paints a settings image button centred in each cell and follows the mouse through editorEvent to
 * give it a hover look, a pressed look, a hand cursor and a tool tip. The last mouse point and
 * button state are shared by editorEvent and paint, so paint shows what editorEvent last recorded.
 * A left release on the button emits the cell's index.
 */
#include "ui/control/controlsettingdelegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

ControlSettingDelegate::ControlSettingDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_pixmap(QStringLiteral(":/image/setting.png"))
{
    m_listButtonNames << tr("setting");
}

QRect ControlSettingDelegate::ButtonRect(const QRect &cell)
{
    QRect rect(0, 0, kButtonSize, kButtonSize);
    // In a cell at (0,0), 45 wide and 40 high, the centre is (22,19), so the 32-pixel button spans
    // (7,4) to (38,35).
    rect.moveCenter(cell.center());
    return rect;
}

void ControlSettingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionButton button;
    button.rect = ButtonRect(option.rect);
    button.state |= QStyle::State_Enabled;
    // The mouse point is one for the whole delegate, so only the button lying under it can show
    // hover or pressed.
    if (button.rect.contains(m_mousePoint)) {
        if (m_nState == E_BS_HOVER)
            button.state |= QStyle::State_MouseOver;
        else if (m_nState == E_BS_PRESSED)
            button.state |= QStyle::State_Sunken;
    }
    // The button's style sheet gives it no border and no background: what shows is the
    // image, hovered with a light ground, pressed one pixel lower.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (button.state & (QStyle::State_MouseOver | QStyle::State_Sunken)) {
        QColor ground = option.palette.color(QPalette::Highlight);
        ground.setAlpha(button.state & QStyle::State_Sunken ? 90 : 45);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground);
        painter->drawRoundedRect(button.rect, 4, 4);
    }
    // A 4-pixel inset leaves a 24 x 24 image inside the 32-pixel square.
    const QRect image =
        button.rect.adjusted(4, 4, -4, -4).translated(0, button.state & QStyle::State_Sunken ? 1 : 0);
    painter->drawPixmap(image, m_pixmap);
    painter->restore();
}

bool ControlSettingDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                         const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() != 0)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    // The state and cursor are reset on every mouse event before the hit test, so moving off the
    // button returns it to its plain look and the normal cursor.
    m_nState = E_BS_NORMAL;
    // The cursor belongs to the table's viewport: the table itself restores it when the
    // mouse enters another column.
    auto *pCursorHolder = const_cast<QWidget *>(option.widget);
    if (pCursorHolder)
        pCursorHolder->unsetCursor();
    auto *mouse = static_cast<QMouseEvent *>(event);
    m_mousePoint = mouse->pos();
    // Outside the button, false leaves the event to the view.
    if (!ButtonRect(option.rect).contains(m_mousePoint))
        return false;
    switch (type) {
    case QEvent::MouseButtonPress:
        m_nState = E_BS_PRESSED;
        break;
    case QEvent::MouseButtonRelease:
        // Release leaves the state at normal from the reset above, so the button is drawn raised
        // again.
        if (mouse->button() == Qt::LeftButton)
            emit sig_onSettingEvent(index);
        break;
    default: // moving over the button
        m_nState = E_BS_HOVER;
        if (pCursorHolder)
            pCursorHolder->setCursor(Qt::PointingHandCursor);
        QToolTip::showText(mouse->globalPos(), m_listButtonNames.value(0));
        break;
    }
    return true;
}
