#pragma once

#include "ui/pages/locationnoderef.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QSet>

namespace Ui {
class DlgReportingLampHours;
}

class CHOIDev;
class CHOIDevMgr;
class LineFailureNotice;
class QTreeWidgetItem;

// The lamp-hours report of one room: asks the unit to read its display's lamp hours over
// UART ("set dev cuartdataexe lamphours") and shows the text the unit passes back in its
// "dev uartpasthu" notification, as received.
class DlgReportingLampHours : public QDialog
{
    Q_OBJECT
public:
    DlgReportingLampHours(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgReportingLampHours() override;

    // Asks the room node's unit for its lamp hours; an offline unit gets "The device is not
    // online." and nothing is sent.
    void ShowDevice(QTreeWidgetItem *pItem);
    QString GetLampHours() const;

signals:
    void sig_onReturnEvent();

public slots:
    void on_btnReturn_clicked();
    void slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue);

private:
    Ui::DlgReportingLampHours *m_ui;
    CHOIDevMgr *m_pDevMgr;
    QPointer<CHOIDev> m_pDev;             // the device shown
    QSet<const CHOIDev *> m_setConnected; // devices whose notifications reach this page
    LineFailureNotice *m_pNotice;         // the question, followed to its outcome
};
