/*
 * Shows each room's usage over a date range for the rooms of one place, as a table, a bar chart
 * and a total line. SetRooms, SetNode, SetRange and the SHOW button all end in Refresh. Refresh
 * reads the range from the two date edits, asks CUsageSummary on the device manager's database for
 * a summary, and keeps it in m_summary. FillTable then builds the table rows, the chart and the
 * total from that one summary. Export reads the table back as it is shown, so the current sort
 * order and column widths carry into the sheet.
 */
#include "ui/reporting/usagesummarypanel.h"

#include "core/common/clock.h"
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "core/registry/hostnamerules.h"
#include "core/reporting/usetime.h"
#include "ui/pages/locationnode.h"
#include "ui/reporting/reportexport.h"
#include "ui/reporting/usagechart.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Used both for the date edits and for the range strings passed to the summary; SetRange expects
// its strings in this form.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
constexpr int kDefaultDays = 30;
// Each numeric cell keeps its number under this role beside its display text.
constexpr int kSortRole = Qt::UserRole + 1;
constexpr int kListWidth = 220;
constexpr int kColumnPadding = 16;
constexpr int kMaxLabelledRooms = 12; // room names are long: more rooms name their bars in tool tips

// Rows sort by their numbers, not by their texts ("100:00" after "99:00").
class SummaryItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // The tree's current sort column, or column 0 for an item not yet in a tree.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, kSortRole);
        const QVariant b = other.data(column, kSortRole);
        // Both cells carry numbers: for example, totals of 6000 and 5940 minutes put "99:00"
        // before "100:00". The ROOM column has no sort number, so it falls back to locale-aware
        // text order.
        if (a.isValid() && b.isValid())
            return a.toDouble() < b.toDouble();
        return text(column).localeAwareCompare(other.text(column)) < 0;
    }
};

QDateEdit *NewDateEdit(QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(kDateFormat);
    return edit;
}
} // namespace

UsageSummaryPanel::UsageSummaryPanel(CHOIDevMgr *pDevMgr, QWidget *parent)
    : QWidget(parent), m_pDevMgr(pDevMgr), m_pTitle(new QLabel(this)), m_pStart(NewDateEdit(this)),
      m_pEnd(NewDateEdit(this)), m_pTable(new QTreeWidget(this)), m_pTotal(new QLabel(this)),
      m_pChart(new UsageChart(this))
{
    m_pChart->setMinimumHeight(150);
    m_pChart->SetMaxLabelledBars(kMaxLabelledRooms);
    m_pTitle->setObjectName(QStringLiteral("labSummaryTitle"));
    m_pTitle->setTextFormat(Qt::PlainText);
    m_pTitle->setStyleSheet(QStringLiteral("font-weight:bold; font-size:14pt;"));
    m_pStart->setObjectName(QStringLiteral("dateEditSummaryStart"));
    m_pEnd->setObjectName(QStringLiteral("dateEditSummaryEnd"));
    const QDate today = Clock::now().date();
    // addDays(1 - 30) goes back 29 days, so the default range is 30 days counting today.
    m_pStart->setDate(today.addDays(1 - kDefaultDays));
    m_pEnd->setDate(today);

    auto *show = new QPushButton(tr("SHOW"), this);
    show->setObjectName(QStringLiteral("btnShowSummary"));
    auto *save = new QPushButton(tr("EXPORT AS SPREADSHEET"), this);
    save->setObjectName(QStringLiteral("btnSaveExcel"));

    m_pTable->setObjectName(QStringLiteral("treeSummary"));
    m_pTable->setRootIsDecorated(false);
    m_pTable->setUniformRowHeights(true);
    m_pTable->setColumnCount(E_COL_COUNT);
    m_pTable->setHeaderLabels(
        {tr("ROOM"), tr("TOTAL(HH:MM)"), tr("DAYS ON"), tr("SHARE ON"), tr("NIGHTS ON")});
    m_pTable->header()->setDefaultAlignment(Qt::AlignCenter);
    m_pTable->setToolTip(tr("DAYS ON: days with use in the range; SHARE ON: their share of the range's "
                            "days; NIGHTS ON: days the room was already on at midnight"));
    m_pTable->setSortingEnabled(true);
    // Rows start sorted by room name.
    m_pTable->sortByColumn(E_COL_ROOM, Qt::AscendingOrder);
    m_pTotal->setObjectName(QStringLiteral("labSummaryTotal"));
    m_pTotal->setTextFormat(Qt::PlainText);

    auto *range = new QHBoxLayout();
    range->setSpacing(10);
    range->addWidget(new QLabel(tr("Start Date:"), this));
    range->addWidget(m_pStart);
    range->addWidget(new QLabel(tr("End Data:"), this));
    range->addWidget(m_pEnd);
    range->addWidget(show);
    range->addStretch(1);
    range->addWidget(save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pTitle);
    layout->addLayout(range);
    // The table gets most of the height; the chart keeps enough to be read.
    layout->addWidget(m_pTable, 3);
    layout->addWidget(m_pChart, 2);
    layout->addWidget(m_pTotal);

    connect(show, &QPushButton::clicked, this, &UsageSummaryPanel::on_btnShowSummary_clicked);
    connect(save, &QPushButton::clicked, this, &UsageSummaryPanel::on_btnSaveExcel_clicked);
}

void UsageSummaryPanel::SetRooms(const QString &strPlace, const QList<QPair<QString, QString>> &listRooms)
{
    m_strPlace = strPlace;
    m_listRooms = listRooms;
    Refresh();
}

QList<QPair<QString, QString>> UsageSummaryPanel::RoomsAt(const CLocationIndex &index,
                                                          const T_tagLocation &place)
{
    QList<QPair<QString, QString>> rooms;
    // Only a building or a floor has rooms; any other place gives an empty list.
    if (place.eKind != T_tagLocation::E_LK_BUILDING && place.eKind != T_tagLocation::E_LK_FLOOR)
        return rooms;
    for (const CHOIDev *pDev : index.DevicesUnder(place))
        rooms.append({pDev->GetMac(), pDev->GetHostName()});
    return rooms;
}

void UsageSummaryPanel::PlaceBesideList(QWidget *pPage, QWidget *pList, UsageSummaryPanel *pPanel)
{
    // Only a page whose layout is a QGridLayout gets the panel. With any other layout, nothing
    // changes.
    auto *grid = qobject_cast<QGridLayout *>(pPage->layout());
    if (!grid)
        return;
    pList->setMaximumWidth(kListWidth);
    // Row 0, column 1, with stretch on that column, so the panel takes the width the narrowed list
    // leaves.
    grid->addWidget(pPanel, 0, 1);
    grid->setColumnStretch(1, 1);
}

void UsageSummaryPanel::SetNode(const QTreeWidgetItem *pNode)
{
    T_tagLocation place;
    switch (LocationNode::Level(pNode)) {
    case E_NL_BUILDING:
        place.eKind = T_tagLocation::E_LK_BUILDING;
        place.strBuilding = pNode->text(LocationNode::kColText);
        break;
    case E_NL_FLOOR:
        // A floor node without a parent cannot name its building, so the place is left as
        // constructed.
        if (!pNode->parent())
            break;
        place.eKind = T_tagLocation::E_LK_FLOOR;
        place.strBuilding = pNode->parent()->text(LocationNode::kColText);
        place.strFloor = pNode->text(LocationNode::kColText);
        break;
    default:
        break;
    }
    // The heading is the node's own text even when the node gives no rooms.
    SetRooms(pNode ? pNode->text(LocationNode::kColText) : QString(),
             RoomsAt(m_pDevMgr->GetLocationIndex(), place));
}

void UsageSummaryPanel::SetRange(const QString &strStart, const QString &strEnd)
{
    m_pStart->setDate(QDate::fromString(strStart, kDateFormat));
    m_pEnd->setDate(QDate::fromString(strEnd, kDateFormat));
    Refresh();
}

void UsageSummaryPanel::on_btnShowSummary_clicked()
{
    Refresh();
}

void UsageSummaryPanel::Refresh()
{
    const QString start = m_pStart->date().toString(kDateFormat);
    const QString end = m_pEnd->date().toString(kDateFormat);
    // The summary is rebuilt from the database on every refresh; nothing from the last one is
    // reused.
    m_summary = CUsageSummary(m_pDevMgr->GetSqlite()).Summarize(0, m_listRooms, start, end);
    m_pTitle->setText(tr("USAGE SUMMARY: %1").arg(m_strPlace));
    FillTable();
}

void UsageSummaryPanel::FillTable()
{
    // Sorting is off while rows are added, so they are not re-sorted after each cell. Turning it
    // back on sorts once by the current column.
    m_pTable->setSortingEnabled(false);
    m_pTable->clear();
    QStringList rooms;
    QList<double> hours;
    for (const T_tagRoomUsage &room : qAsConst(m_summary.rooms)) {
        const double share = m_summary.ShareOfDaysOn(room);
        auto *item = new SummaryItem(m_pTable);
        item->setText(E_COL_ROOM, room.room);
        item->setText(E_COL_TOTAL, UseTime::FromMinutes(room.totalMinutes));
        item->setText(E_COL_DAYS_ON, QStringLiteral("%1/%2").arg(room.daysOn).arg(m_summary.daysInRange));
        // The share as a whole percentage: 0.4667 shows as "47%".
        item->setText(E_COL_SHARE, QStringLiteral("%1%").arg(share * 100, 0, 'f', 0));
        item->setText(E_COL_NIGHTS, QString::number(room.nightsOn));
        // TOTAL sorts by minutes, not by its "HH:MM" text.
        item->setData(E_COL_TOTAL, kSortRole, double(room.totalMinutes));
        item->setData(E_COL_DAYS_ON, kSortRole, room.daysOn);
        item->setData(E_COL_SHARE, kSortRole, share);
        item->setData(E_COL_NIGHTS, kSortRole, room.nightsOn);
        for (int column = E_COL_TOTAL; column < E_COL_COUNT; ++column)
            item->setTextAlignment(column, Qt::AlignCenter);
        rooms << room.room;
        // Minutes become hours for the chart: 90 minutes is 1.5.
        hours << room.totalMinutes / 60.0;
    }
    m_pTable->setSortingEnabled(true);
    for (int column = 0; column < E_COL_COUNT; ++column) {
        m_pTable->resizeColumnToContents(column); // the header text counts too
        // These padded widths are what FromTree copies into the spreadsheet.
        m_pTable->setColumnWidth(column, m_pTable->columnWidth(column) + kColumnPadding);
    }
    // The bars are named by their room parts ("N101"): the whole host names, all starting
    // with the same model, did not fit under the bars. Many rooms keep their names in tool tips.
    QStringList labels;
    // More than 12 rooms pass no labels. The chart then uses its named axis, which hides labels
    // above the limit set in the constructor. Rooms whose room parts repeat also fall back to that
    // axis.
    if (rooms.size() <= kMaxLabelledRooms) {
        for (const QString &room : qAsConst(rooms))
            labels << HostNameRules::RoomPartOf(room);
    }
    // The title uses the range the summary reports, not the date edits.
    m_pChart->SetBars(rooms, hours, tr("Hours per room, %1 to %2").arg(m_summary.from, m_summary.to), labels);
    m_pTotal->setText(GetTotalText());
}

QString UsageSummaryPanel::GetTotalText() const
{
    return tr("Total: %1 in %2 rooms, %3 to %4")
        .arg(UseTime::FromMinutes(m_summary.TotalMinutes()))
        .arg(m_summary.rooms.size())
        .arg(m_summary.from, m_summary.to);
}

QString UsageSummaryPanel::GetSheetTitle() const
{
    // Two lines: the heading with the place, then the range joined with a hyphen.
    return QStringLiteral("%1 %2 \r\n %3")
        .arg(tr("USAGE SUMMARY:"), m_strPlace, QStringLiteral("%1-%2").arg(m_summary.from, m_summary.to));
}

void UsageSummaryPanel::on_btnSaveExcel_clicked()
{
    // An empty path means no file was chosen.
    const QString chosen = ReportExport::AskPath(this);
    if (!chosen.isEmpty())
        ExportTo(chosen);
}

bool UsageSummaryPanel::ExportTo(const QString &strChosen)
{
    // The sheet is taken from the table as currently sorted.
    return ReportExport::Save(this, ReportExport::FromTree(m_pTable, GetSheetTitle()), strChosen);
}
