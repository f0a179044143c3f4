#pragma once

#include "core/reporting/sqliteoperate.h"
#include "ui/pages/locationnoderef.h"

#include <QDialog>

namespace Ui {
class DlgReportingUsage;
}

class CHOIDevMgr;
class QTreeWidget;
class QTreeWidgetItem;
class UsageChart;

// What the system-usage and display-usage reports share: one unit's usage rows of a date
// range, a table of date and use time beside a chart of the hours per day, Return, and the
// spreadsheet export of the table.
class DlgReportingUsage : public QDialog
{
    Q_OBJECT
public:
    ~DlgReportingUsage() override;

    // Shows the usage of the room node pItem from strStart to strEnd ("yyyy-MM-dd", both
    // included). A node that is not a room, or carries no device, shows no rows.
    void ShowReport(QTreeWidgetItem *pItem, const QString &strStart, const QString &strEnd);

    // The export without the save question: the chosen path as the dialog would give it.
    bool ExportTo(const QString &strChosen);
    // "%1 %2 \r\n %3": heading, room, dates.
    QString GetSheetTitle() const;

    QTreeWidget *GetTable() const;
    UsageChart *GetChart() const { return m_pChart; }

signals:
    void sig_onReturnEvent();

public slots:
    void on_btnReturn_clicked();
    void on_btnSaveExcel_clicked();

protected:
    // nUsageType: the usage rows' type (0 system, 1 display); the heading and the use-time
    // column's header are the page's own texts.
    DlgReportingUsage(CHOIDevMgr *pDevMgr, int nUsageType, const QString &strHeading,
                      const QString &strUsageHeader, QWidget *parent);

private:
    void LoadRows();

    Ui::DlgReportingUsage *m_ui;
    UsageChart *m_pChart;
    CHOIDevMgr *m_pDevMgr;
    int m_nUsageType;
    LocationNodeRef m_item;
    QString m_strStart;
    QString m_strEnd;
};

Q_DECLARE_METATYPE(T_tagReporting)
