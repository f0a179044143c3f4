#include "ui/control/controlsettingdelegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolTip>

ControlSettingDelegate::ControlSettingDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_pButton(std::make_unique<QPushButton>())
{
    m_pButton->setStyleSheet(QStringLiteral(
        "QPushButton {border: none; background-color: transparent; image:url(:/image/setting.png);} "
        "QPushButton:hover {image:url(:/image/setting.png);} "
        "QPushButton:pressed {image:url(:/image/setting.png);}"));
    m_listButtonNames << tr("setting");
}

ControlSettingDelegate::~ControlSettingDelegate() = default;

QRect ControlSettingDelegate::ButtonRect(const QRect &cell)
{
    QRect rect(0, 0, kButtonSize, kButtonSize);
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
    if (button.rect.contains(m_mousePoint)) {
        if (m_nState == E_BS_HOVER)
            button.state |= QStyle::State_MouseOver;
        else if (m_nState == E_BS_PRESSED)
            button.state |= QStyle::State_Sunken;
    }
    QPushButton *pButton = m_pButton.get();
    pButton->style()->drawControl(QStyle::CE_PushButton, &button, painter, pButton);
}

bool ControlSettingDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                         const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() != 0)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    m_nState = E_BS_NORMAL;
    // The cursor belongs to the table's viewport: the table itself restores it when the
    // mouse enters another column.
    auto *pCursorHolder = const_cast<QWidget *>(option.widget);
    if (pCursorHolder)
        pCursorHolder->unsetCursor();
    auto *mouse = static_cast<QMouseEvent *>(event);
    m_mousePoint = mouse->pos();
    if (!ButtonRect(option.rect).contains(m_mousePoint))
        return false;
    switch (type) {
    case QEvent::MouseButtonPress:
        m_nState = E_BS_PRESSED;
        break;
    case QEvent::MouseButtonRelease:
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
