#pragma once

#include "ui/pages/dlgbase.h"

namespace Ui {
class DlgReportingRoomSet;
}

class QButtonGroup;

// The room page of the Reporting function: the choice of a report (system usage, display
// usage, lamp hours) and of its date range. The main window opens the report chosen.
class DlgReportingRoomSet : public DlgBase
{
    Q_OBJECT
public:
    // The report numbers: the button ids and the values of nReportType.
    enum E_ReportType {
        E_RT_SYSTEM_USAGE = 0,
        E_RT_DISPLAY_USAGE = 1,
        E_RT_LAMP_HOURS = 2,
    };

    DlgReportingRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgReportingRoomSet() override;

    // The range as the reports receive it, "yyyy-MM-dd".
    QString GetStartDate() const;
    QString GetEndDate() const;

signals:
    void sig_onChooseReportEvent(int nReportType, QString strStart, QString strEnd);

public slots:
    void slt_onLoadData(QString strSearchText) override;
    void slt_onSearchData(QString strSearchText) override;
    void slt_onBtnReportEvent(int index);

private slots:
    void on_btnSystemUsage_clicked();
    void on_btnDisplayUsage_clicked();
    void on_btnLampHours_clicked();

private:
    Ui::DlgReportingRoomSet *m_ui;
    QButtonGroup *m_pReports;
};
