#pragma once

#include "ui/pages/dlgbase.h"

#include <QByteArray>
#include <QPointer>
#include <QSet>

namespace Ui {
class DlgDeviceRoomSet;
}

// The room page of the Devices function: the unit's display name, IP address and MAC,
// kept current from the unit's notifications.
class DlgDeviceRoomSet : public DlgBase
{
    Q_OBJECT
public:
    DlgDeviceRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgDeviceRoomSet() override;

public slots:
    void slt_onLoadData(QString strSearchText) override;
    void slt_onSearchData(QString strSearchText) override;
    void slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue);
    void slotOnNotifyUIIPAddr(QByteArray strIPAddr);

private:
    void ShowIpAddr(const CHOIDev *pDev, const QByteArray &strIPAddr);

    Ui::DlgDeviceRoomSet *m_ui;
    QPointer<CHOIDev> m_pDev;             // the device shown
    QSet<const CHOIDev *> m_setConnected; // devices whose signals reach this page
};
