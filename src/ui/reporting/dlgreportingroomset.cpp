/*
 * Lets the user pick one of three room reports and a date range, and passes the choice on as one
 * signal with both dates as "yyyy-MM-dd" text. Each button's click handler sends its report number
 * through slt_onBtnReportEvent, which reads both date edits at that moment. Loading the page
 * resets both dates to today's date from Clock and shows the current node's text as the room.
 */
#include "ui/reporting/dlgreportingroomset.h"
#include "ui_dlgreportingroomset.h"

#include "core/common/clock.h"
#include "ui/pages/locationnode.h"

#include <QButtonGroup>

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
}

DlgReportingRoomSet::DlgReportingRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBase(pDevMgr, parent), m_ui(new Ui::DlgReportingRoomSet), m_pReports(new QButtonGroup(this))
{
    m_ui->setupUi(this);
    m_pReports->setExclusive(true);
    // The button ids are the E_ReportType values, the same numbers the signal carries.
    m_pReports->addButton(m_ui->btnSystemUsage, E_RT_SYSTEM_USAGE);
    m_pReports->addButton(m_ui->btnDisplayUsage, E_RT_DISPLAY_USAGE);
    m_pReports->addButton(m_ui->btnLampHours, E_RT_LAMP_HOURS);
}

DlgReportingRoomSet::~DlgReportingRoomSet()
{
    delete m_ui;
}

QString DlgReportingRoomSet::GetStartDate() const
{
    // Both ends use the same format, so the reports receive strings shaped like "yyyy-MM-dd".
    return m_ui->dateEditStart->date().toString(kDateFormat);
}

QString DlgReportingRoomSet::GetEndDate() const
{
    return m_ui->dateEditEnd->date().toString(kDateFormat);
}

// Each time the page is set up, both dates start at today.
void DlgReportingRoomSet::slt_onLoadData(QString)
{
    const QDate today = Clock::now().date();
    m_ui->dateEditStart->setDate(today);
    m_ui->dateEditEnd->setDate(today);
    // With no current item the room label is left empty.
    m_ui->labRoom->setText(GetCurrentItem() ? GetCurrentItem()->text(LocationNode::kColText) : QString());
}

// Search text has no effect on this page.
void DlgReportingRoomSet::slt_onSearchData(QString)
{
}

// The dates are read at click time, so any edit made after loading reaches the report.
void DlgReportingRoomSet::slt_onBtnReportEvent(int index)
{
    emit sig_onChooseReportEvent(index, GetStartDate(), GetEndDate());
}

void DlgReportingRoomSet::on_btnSystemUsage_clicked()
{
    slt_onBtnReportEvent(E_RT_SYSTEM_USAGE);
}

void DlgReportingRoomSet::on_btnDisplayUsage_clicked()
{
    slt_onBtnReportEvent(E_RT_DISPLAY_USAGE);
}

void DlgReportingRoomSet::on_btnLampHours_clicked()
{
    slt_onBtnReportEvent(E_RT_LAMP_HOURS);
}
