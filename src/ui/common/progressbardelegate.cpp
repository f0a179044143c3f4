/*
 * Paints one chosen column as a style-drawn progress bar and leaves every other column to the
 * standard painter; the cell's text is read as an integer and clamped to 0..100.
 */
#include "ui/common/progressbardelegate.h"

#include <QApplication>
#include <QStyleOptionProgressBar>

ProgressBarDelegate::ProgressBarDelegate(int nProgressColumn, QObject *parent)
    : QStyledItemDelegate(parent), m_nProgressColumn(nProgressColumn)
{
}

void ProgressBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    if (index.column() != m_nProgressColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Text that does not parse gives 0, and "150" draws a full bar labelled "100%".
    const int nValue = qBound(0, index.data().toString().toInt(), 100);
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = nValue;
    bar.text = QStringLiteral("%1%").arg(nValue);
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    bar.state = option.state;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}
