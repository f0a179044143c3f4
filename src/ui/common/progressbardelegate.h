#pragma once

#include <QStyledItemDelegate>

// Paints the progress column of a details table as a bar from 0 to 100 with "%1%" centred;
// every other column is painted normally.
class ProgressBarDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ProgressBarDelegate(int nProgressColumn, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int m_nProgressColumn;
};
