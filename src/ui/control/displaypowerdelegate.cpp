/*
 * Paints two push buttons, ON and OFF, side by side in each cell and turns mouse presses and
 * releases inside them into a switch signal. Each cell's button options live in a hash keyed by
 * persistent index and are created on first use. This lets the sunken look that editorEvent sets
 * survive to the next paint. Reset empties the hash.
 */
#include "ui/control/displaypowerdelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMargin = 4;
}

DisplayPowerDelegate::DisplayPowerDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

QRect DisplayPowerDelegate::OnButtonRect(const QRect &cell)
{
    // For a cell from x 0 to 99 the centre is 49, so ON runs from x 4 to 45, 42 wide.
    return QRect(QPoint(cell.left() + kMargin, cell.top() + kMargin),
                 QPoint(cell.center().x() - kMargin, cell.bottom() - kMargin));
}

QRect DisplayPowerDelegate::OffButtonRect(const QRect &cell)
{
    const QRect on = OnButtonRect(cell);
    // OFF starts 9 pixels past ON's width; in the same cell that is x 51, and it ends at 95.
    return QRect(QPoint(cell.left() + on.width() + kMargin + 1 + kMargin, cell.top() + kMargin),
                 QPoint(cell.right() - kMargin, cell.bottom() - kMargin));
}

void DisplayPowerDelegate::Reset()
{
    m_mapButtons.clear();
}

DisplayPowerDelegate::T_tagButtons &DisplayPowerDelegate::ButtonsOf(const QModelIndex &index) const
{
    auto it = m_mapButtons.find(index);
    if (it == m_mapButtons.end()) {
        T_tagButtons buttons;
        buttons.on.text = tr("ON");
        buttons.on.state = QStyle::State_Enabled | QStyle::State_Raised;
        buttons.off.text = tr("OFF");
        buttons.off.state = QStyle::State_Enabled | QStyle::State_Raised;
        it = m_mapButtons.insert(index, buttons);
    }
    return it.value();
}

void DisplayPowerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // The base painter is not called, so only the selection highlight lies under the buttons and
    // no cell text is drawn.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    T_tagButtons &buttons = ButtonsOf(index);
    buttons.on.rect = OnButtonRect(option.rect);
    buttons.off.rect = OffButtonRect(option.rect);
    QStyle *pStyle = option.widget ? option.widget->style() : QApplication::style();
    pStyle->drawControl(QStyle::CE_PushButton, &buttons.on, painter, option.widget);
    pStyle->drawControl(QStyle::CE_PushButton, &buttons.off, painter, option.widget);
}

bool DisplayPowerDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                       const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    // Any other event, mouse moves included, is consumed without effect.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return true;
    const QPoint point = static_cast<QMouseEvent *>(event)->pos();
    T_tagButtons &buttons = ButtonsOf(index);
    const QRect on = OnButtonRect(option.rect);
    const QRect off = OffButtonRect(option.rect);
    const auto press = [](QStyleOptionButton &button, bool bSunken) {
        button.state &= ~(QStyle::State_Sunken | QStyle::State_Raised);
        button.state |= bSunken ? QStyle::State_Sunken : QStyle::State_Raised;
    };
    if (type == QEvent::MouseButtonPress) {
        // A press sinks whichever button contains the point and raises the other; a press outside
        // both raises both.
        press(buttons.on, on.contains(point));
        press(buttons.off, off.contains(point));
        return true;
    }
    // The release decides the signal regardless of where the press was: pressing ON and releasing
    // on OFF switches off.
    press(buttons.on, false);
    press(buttons.off, false);
    if (on.contains(point))
        emit sig_onDisplayPowerSwitchEvent(kTypeOn, index);
    else if (off.contains(point))
        emit sig_onDisplayPowerSwitchEvent(kTypeOff, index);
    return true;
}
