#pragma once

#include "core/registry/locationindex.h"
#include "core/reporting/usagesummary.h"

#include <QWidget>

class CHOIDevMgr;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class UsageChart;

// The usage of the rooms of a building or a floor over a date range: each room's total
// hours, its share of days switched on and the nights it was left on, sortable by any
// column, a chart of the totals, and the same spreadsheet export as the usage reports.
class UsageSummaryPanel : public QWidget
{
    Q_OBJECT
public:
    enum E_Column {
        E_COL_ROOM = 0,
        E_COL_TOTAL = 1,
        E_COL_DAYS_ON = 2,
        E_COL_SHARE = 3,
        E_COL_NIGHTS = 4,
        E_COL_COUNT = 5,
    };

    UsageSummaryPanel(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

    // The place named in the heading and its rooms as (MAC, room name); shown at once for
    // the range on screen (the last 30 days until the user changes it).
    void SetRooms(const QString &strPlace, const QList<QPair<QString, QString>> &listRooms);
    void SetRange(const QString &strStart, const QString &strEnd);
    // The rooms of the building or floor a location-tree node names, as the registry's
    // location index lists them (each unit once); none for another node.
    void SetNode(const QTreeWidgetItem *pNode);
    static QList<QPair<QString, QString>> RoomsAt(const CLocationIndex &index, const T_tagLocation &place);
    // Puts the panel to the right of a list page's list, which keeps a narrow column.
    static void PlaceBesideList(QWidget *pPage, QWidget *pList, UsageSummaryPanel *pPanel);

    const T_tagUsageSummary &GetSummary() const { return m_summary; }
    QTreeWidget *GetTable() const { return m_pTable; }
    UsageChart *GetChart() const { return m_pChart; }
    QString GetTotalText() const;
    QString GetSheetTitle() const;
    bool ExportTo(const QString &strChosen);

public slots:
    void Refresh();
    void on_btnShowSummary_clicked();
    void on_btnSaveExcel_clicked();

private:
    void FillTable();

    CHOIDevMgr *m_pDevMgr;
    QString m_strPlace;
    QList<QPair<QString, QString>> m_listRooms;
    T_tagUsageSummary m_summary;
    QLabel *m_pTitle;
    QDateEdit *m_pStart;
    QDateEdit *m_pEnd;
    QTreeWidget *m_pTable;
    QLabel *m_pTotal;
    UsageChart *m_pChart;
};
