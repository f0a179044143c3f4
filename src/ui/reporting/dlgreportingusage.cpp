/*
 * Shows one room unit's usage rows for a date range as a table and a bar chart, and exports the
 * table. ShowReport keeps a LocationNodeRef to the node plus the range, then calls LoadRows.
 * LoadRows clears the table and asks the device manager for rows of this page's usage type, looked
 * up by the device's MAC. It adds one table line for each row that has a use time, then charts
 * those same rows per day through CUsageSummary. The export builds its sheet from the table, under
 * a title joined from the three labels.
 */
#include "ui/reporting/dlgreportingusage.h"
#include "ui_dlgreportingusage.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "core/reporting/usagesummary.h"
#include "ui/pages/locationnode.h"
#include "ui/reporting/reportexport.h"
#include "ui/reporting/usagechart.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
enum E_Column { E_COL_DATE = 0, E_COL_USETIME = 1 };
// Added to each column's fitted width so the header text keeps clear of the borders.
constexpr int kColumnPadding = 16;
// Skips the "yyyy-" part, so a date's chart label is its month and day.
constexpr int kMonthDayOffset = 5; // "MM-dd" in "yyyy-MM-dd"
} // namespace

DlgReportingUsage::DlgReportingUsage(CHOIDevMgr *pDevMgr, int nUsageType, const QString &strHeading,
                                     const QString &strUsageHeader, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::DlgReportingUsage), m_pDevMgr(pDevMgr), m_nUsageType(nUsageType)
{
    m_ui->setupUi(this);
    m_ui->labTitle->setText(strHeading);
    m_ui->treeWidget->setHeaderLabels({tr("DATE"), strUsageHeader});
    m_ui->treeWidget->header()->setDefaultAlignment(Qt::AlignCenter);
    // Wide enough for the header texts, which the export's column widths follow.
    QTreeWidget *table = m_ui->treeWidget;
    table->resizeColumnToContents(E_COL_DATE);
    table->resizeColumnToContents(E_COL_USETIME);
    // The date column is at least 140 pixels: a fitted 100 becomes max(140, 116) = 140, and a
    // fitted 130 becomes 146. The minimum table width adds both columns, the scroll bar and both
    // frame edges, with the horizontal bar switched off.
    table->setColumnWidth(E_COL_DATE, qMax(140, table->columnWidth(E_COL_DATE) + kColumnPadding));
    table->setColumnWidth(E_COL_USETIME, table->columnWidth(E_COL_USETIME) + kColumnPadding);
    table->setMinimumWidth(table->columnWidth(E_COL_DATE) + table->columnWidth(E_COL_USETIME) +
                           table->verticalScrollBar()->sizeHint().width() + 2 * table->frameWidth());
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pChart = new UsageChart(m_ui->widgetChart);
    auto *chartLayout = new QVBoxLayout(m_ui->widgetChart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(m_pChart);
    // The splitter's first pane keeps its size, and the second pane takes any extra space.
    m_ui->splitter->setStretchFactor(0, 0);
    m_ui->splitter->setStretchFactor(1, 1);
}

DlgReportingUsage::~DlgReportingUsage()
{
    delete m_ui;
}

QTreeWidget *DlgReportingUsage::GetTable() const
{
    return m_ui->treeWidget;
}

void DlgReportingUsage::ShowReport(QTreeWidgetItem *pItem, const QString &strStart, const QString &strEnd)
{
    // Held through LocationNodeRef, whose serial tells this node apart from a later node at the
    // same place.
    m_item = LocationNodeRef(pItem);
    m_strStart = strStart;
    m_strEnd = strEnd;
    m_ui->labRoom->setText(pItem ? pItem->text(LocationNode::kColText) : QString());
    m_ui->labDate->setText(QStringLiteral("%1-%2").arg(strStart, strEnd));
    LoadRows();
}

void DlgReportingUsage::LoadRows()
{
    m_ui->treeWidget->clear();
    QList<T_tagReporting> rows;
    QTreeWidgetItem *pItem = m_item.Item();
    CHOIDev *pDev = LocationNode::Device(pItem);
    // A node that is not a room leaves rows empty, and so does a room without a device.
    if (LocationNode::Level(pItem) != E_NL_ROOM) {
        qCDebug(lcUi) << "Unknown node type";
    } else if (pDev) {
        // Rows are selected by usage type, by the device's MAC and by the range as text.
        m_pDevMgr->SelectSomeData(m_nUsageType, pDev->GetMac(), m_strStart, m_strEnd, rows);
    }

    QList<T_tagReporting> shown;
    for (const T_tagReporting &row : qAsConst(rows)) {
        // Rows with an empty use time get no table line and are left out of the chart as well.
        if (row.usetime.isEmpty())
            continue;
        auto *item = new QTreeWidgetItem(m_ui->treeWidget, {row.date, row.usetime});
        item->setTextAlignment(E_COL_DATE, Qt::AlignCenter);
        item->setTextAlignment(E_COL_USETIME, Qt::AlignCenter);
        // The whole row is stored on the date cell under UserRole, which relies on the
        // Q_DECLARE_METATYPE in the header.
        item->setData(E_COL_DATE, Qt::UserRole, QVariant::fromValue(row));
        shown << row;
    }

    // The chart draws the same rows, one bar per day of the range.
    // Labelled ranges are a month at most, where "MM-dd" names each day once.
    QStringList days;
    QStringList labels;
    QList<double> hours;
    for (const T_tagDailyHours &day : CUsageSummary::DailyHours(shown, m_strStart, m_strEnd)) {
        days << day.date;
        labels << day.date.mid(kMonthDayOffset);
        hours << day.hours;
    }
    m_pChart->SetBars(days, hours, tr("Hours per day, %1 to %2").arg(m_strStart, m_strEnd), labels);
}

QString DlgReportingUsage::GetSheetTitle() const
{
    // The title spans two lines: the heading and room first, then the date range.
    return QStringLiteral("%1 %2 \r\n %3")
        .arg(m_ui->labTitle->text(), m_ui->labRoom->text(), m_ui->labDate->text());
}

void DlgReportingUsage::on_btnReturn_clicked()
{
    emit sig_onReturnEvent();
}

void DlgReportingUsage::on_btnSaveExcel_clicked()
{
    const QString chosen = ReportExport::AskPath(this);
    // Nothing is saved when no path comes back.
    if (!chosen.isEmpty())
        ExportTo(chosen);
}

bool DlgReportingUsage::ExportTo(const QString &strChosen)
{
    // Returns Save's result, so a caller can tell whether the sheet was written.
    return ReportExport::Save(this, ReportExport::FromTree(m_ui->treeWidget, GetSheetTitle()), strChosen);
}
