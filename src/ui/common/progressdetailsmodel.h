#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <functional>

// Rows of a batch run's details table: room (the device's name), ip, progress (0..100 as
// text) and state, one row per device IP address. The settings table and both firmware
// tables are this model; they differ only in their class names.
//
// Rows are looked up by IP through a hash and changed in place (dataChanged, insert), so a
// run over hundreds of units does not reset the view: scrolling and selection survive.
class ProgressDetailsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColRoom, ColIp, ColProgress, ColState, ColumnCount };

    // The device name shown for an IP address; an empty result means the registry does not
    // know the address, and such a device never gets a row.
    using NameLookup = std::function<QString(const QString &strIP)>;

    explicit ProgressDetailsModel(QObject *parent = nullptr);

    void SetNameLookup(NameLookup lookup) { m_nameLookup = std::move(lookup); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row of strIP gets the progress (truncated to an integer) and the state; a device not
    // yet in the table gets a new row that starts at 0 whatever the progress given.
    void ChangeValue(const QString &strIP, float fProgress, const QString &strState);
    // Only the state of strIP's row changes; its progress stays. New rows as above.
    void ChangeState(const QString &strIP, const QString &strState);
    void Clear();
    // Removes the given rows (any order, duplicates allowed).
    void RemoveRows(QList<int> rows);

    QStringList Row(int nRow) const { return m_rows.value(nRow); }
    int RowOfIp(const QString &strIP) const { return m_rowOfIp.value(strIP, -1); }

signals:
    void updateCount(int count);

private:
    int FindOrAppend(const QString &strIP, const QString &strState, bool *pbAppended);
    void RebuildIndex();

    QVector<QStringList> m_rows;
    QHash<QString, int> m_rowOfIp;
    NameLookup m_nameLookup;
};
