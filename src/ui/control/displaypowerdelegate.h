#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

// The display power cell of the room control table: an ON button on the left half and an
// OFF button on the right half. Releasing the mouse inside one tells the row and which.
class DisplayPowerDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kTypeOff = 0;
    static constexpr int kTypeOn = 1;

    explicit DisplayPowerDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The two buttons of a cell (4 pixels inside its edges, split at the middle).
    static QRect OnButtonRect(const QRect &cell);
    static QRect OffButtonRect(const QRect &cell);
    // Forgets the buttons of every cell (the table is about to be rebuilt).
    void Reset();

signals:
    void sig_onDisplayPowerSwitchEvent(int type, QModelIndex index);

private:
    struct T_tagButtons
    {
        QStyleOptionButton on;
        QStyleOptionButton off;
    };
    // The buttons of a cell, made (enabled, labelled) the first time they are needed.
    T_tagButtons &ButtonsOf(const QModelIndex &index) const;

    mutable QHash<QPersistentModelIndex, T_tagButtons> m_mapButtons;
};
