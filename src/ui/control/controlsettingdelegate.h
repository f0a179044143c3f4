#pragma once

#include <QModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QStyledItemDelegate>

// The settings button of the room control table: one borderless 32 x 32 button with the
// settings image, centred in its cell, drawn hovered or sunken as the mouse goes. A click
// on it tells which row it belongs to.
class ControlSettingDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kButtonSize = 32;

    explicit ControlSettingDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the button of a cell lies.
    static QRect ButtonRect(const QRect &cell);

signals:
    void sig_onSettingEvent(QModelIndex index);

private:
    enum E_ButtonState { E_BS_NORMAL = 0, E_BS_HOVER = 1, E_BS_PRESSED = 2 };

    QPixmap m_pixmap;              // ":/image/setting.png"
    QStringList m_listButtonNames; // tool tips of the buttons, one per button
    QPoint m_mousePoint;           // the last mouse position seen
    int m_nState = E_BS_NORMAL;
};
