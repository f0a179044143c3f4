#pragma once

#include "core/firmware/firmwarereport.h"
#include "ui/pages/dlgbase.h"

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QVariant>

namespace Ui {
class DlgFirmwareRoomSet;
}
class HttpConnect;
class LineFailureNotice;
class QLabel;

// The room page of the Firmware function: the unit's address and firmware versions, and the
// upgrade of its ARM or MCU image (upload, install request, then the unit's own "dev update"
// reports).
class DlgFirmwareRoomSet : public DlgBase
{
    Q_OBJECT
public:
    DlgFirmwareRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgFirmwareRoomSet() override;

    // Appends the records of a "get dev verall" answer to the page's version list.
    void parserRspDevVerAll(const QByteArray &value);

public slots:
    void slt_onLoadData(QString strSearchText) override;
    void slt_onSearchData(QString strSearchText) override;
    void on_btnARMBrowse_clicked();
    void on_btnARMUpdate_clicked();
    void on_btnMCUBrowse_clicked();
    void on_btnMCUUpdate_clicked();
    void slotHttpSendBytes(float fPerComplete, uchar u8Type);
    void slotHttpFinish(QString strDevName, uchar u8Type, QVariant code);
    void slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue);
    void slotOnNotifyUIIPAddr(QByteArray strIPAddr);

private:
    void Browse(uchar u8Type);
    void Update(uchar u8Type);
    void ConnectDevice(CHOIDev *pDev);
    void SetButtonsEnabled(bool bEnabled);
    void EndUpgrade();
    QLabel *StatusLabel(uchar u8Type) const;
    QLabel *VersionLabel(const QString &strName) const;
    void ShowVersions();

    Ui::DlgFirmwareRoomSet *m_ui;
    QPointer<CHOIDev> m_pDev; // online device of the last load; null when none or offline
    QString m_strARMPath, m_strARMDir, m_strMCUPath, m_strMCUDir;
    QList<T_DevVersion> m_listVersion;
    int m_nStage = 0;              // 0 uploading, 1 install request sent
    uchar m_u8Type = 0;            // of the running upgrade
    QPointer<HttpConnect> m_pHttp; // the running upgrade's
    QSet<const CHOIDev *> m_setConnected;
    LineFailureNotice *m_pNotice; // the versions question, followed to its outcome
};
