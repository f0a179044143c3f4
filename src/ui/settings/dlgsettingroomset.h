#pragma once

#include "ui/pages/dlgbase.h"

#include <QByteArray>
#include <QSet>

class SettingProfileForm;

// The settings page of one room: copies the room unit's settings profile (and offers to save
// it as a file), or loads a profile file, and applies the profile's command lines to the
// room's unit.
class DlgSettingRoomSet : public DlgBase
{
    Q_OBJECT
public:
    DlgSettingRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);

    SettingProfileForm *GetForm() const { return m_pForm; }

public slots:
    void slt_onLoadData(QString strSearchText) override;
    void slt_onSearchData(QString strSearchText) override;
    void on_btnCopy_clicked();
    void on_btnBrowse_clicked();
    void on_btnApply_clicked();
    void slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue);
    void slt_timeoutTips();

private:
    void ConnectOnce(CHOIDev *pDev);

    SettingProfileForm *m_pForm;
    QSet<const CHOIDev *> m_setConnected; // devices whose answers reach this page
};
