/*
 * Keeps one row of four strings per IP address, plus a hash from IP to row number that must stay
 * in step with the row vector. ChangeValue and ChangeState both go through FindOrAppend, which
 * reuses a known IP's row or appends one when the name lookup knows the address. RemoveRows
 * deletes rows and then rebuilds the hash. Updates, clears and removals report the new row count
 * through updateCount.
 */
#include "ui/common/progressdetailsmodel.h"

#include <algorithm>

ProgressDetailsModel::ProgressDetailsModel(QObject *parent) : QAbstractTableModel(parent)
{
}

int ProgressDetailsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ProgressDetailsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProgressDetailsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows.at(index.row()).value(index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

QVariant ProgressDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const headers[ColumnCount] = {"room", "ip", "progress", "state"};
    return section >= 0 && section < ColumnCount ? QVariant(tr(headers[section])) : QVariant();
}

int ProgressDetailsModel::FindOrAppend(const QString &strIP, const QString &strState, bool *pbAppended)
{
    *pbAppended = false;
    const int nRow = m_rowOfIp.value(strIP, -1);
    if (nRow >= 0)
        return nRow;
    // With no lookup set, every name is empty, so no row is ever added and unknown IPs are
    // ignored.
    const QString strName = m_nameLookup ? m_nameLookup(strIP) : QString();
    if (strName.isEmpty())
        return -1;
    const int nNew = m_rows.size();
    // The row goes at the end, so the insert signal covers just that row and nNew is both its
    // index and its hash value.
    beginInsertRows(QModelIndex(), nNew, nNew);
    m_rows.append(QStringList{strName, strIP, QStringLiteral("0"), strState});
    m_rowOfIp.insert(strIP, nNew);
    endInsertRows();
    *pbAppended = true;
    return nNew;
}

void ProgressDetailsModel::ChangeValue(const QString &strIP, float fProgress, const QString &strState)
{
    bool bAppended = false;
    const int nRow = FindOrAppend(strIP, strState, &bAppended);
    if (nRow < 0)
        return;
    // A freshly appended row already holds its state and was announced by the insert, so only an
    // existing row is rewritten and signalled.
    if (!bAppended) {
        QStringList &row = m_rows[nRow];
        // int() truncates: 99.9 shows as "99".
        row[ColProgress] = QString::number(int(fProgress));
        row[ColState] = strState;
        emit dataChanged(index(nRow, ColProgress), index(nRow, ColState));
    }
    emit updateCount(m_rows.size());
}

void ProgressDetailsModel::ChangeState(const QString &strIP, const QString &strState)
{
    bool bAppended = false;
    const int nRow = FindOrAppend(strIP, strState, &bAppended);
    if (nRow < 0)
        return;
    if (!bAppended) {
        m_rows[nRow][ColState] = strState;
        emit dataChanged(index(nRow, ColState), index(nRow, ColState));
    }
    emit updateCount(m_rows.size());
}

void ProgressDetailsModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowOfIp.clear();
    endResetModel();
    emit updateCount(0);
}

void ProgressDetailsModel::RemoveRows(QList<int> rows)
{
    // Removing from the highest row down keeps the rows still to be removed in place; {1, 3, 1}
    // becomes {3, 1}, so row 3 goes before row 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int nRow : qAsConst(rows)) {
        if (nRow < 0 || nRow >= m_rows.size())
            continue;
        beginRemoveRows(QModelIndex(), nRow, nRow);
        m_rows.removeAt(nRow);
        endRemoveRows();
    }
    // Every row after a removed one has moved up, so the hash is rebuilt from the IP column of
    // each remaining row.
    RebuildIndex();
    emit updateCount(m_rows.size());
}

void ProgressDetailsModel::RebuildIndex()
{
    m_rowOfIp.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowOfIp.insert(m_rows.at(i).at(ColIp), i);
}
