#pragma once

#include "core/comm/basecomm.h"
#include "ui/pages/dlgbase.h"

#include <QByteArray>
#include <QSet>

class LineFailureNotice;
class SettingProfileForm;

// The settings page of one room: copies the room unit's settings profile (and offers to save
// it as a file), or loads a profile file, and applies the profile's command lines to the
// room's unit. The page follows what it sent to its end: a copy request or applied lines that
// end unanswered (or with the connection lost) are told, not only those the queue refused.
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
    // The one outcome of a line APPLY queued.
    void slotOnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray strLine, E_CommResult eResult);
    void slt_timeoutTips();

private:
    void ConnectOnce(CHOIDev *pDev);

    SettingProfileForm *m_pForm;
    QSet<const CHOIDev *> m_setConnected; // devices whose answers reach this page
    LineFailureNotice *m_pCopyNotice;     // the copy request, followed to its outcome
    QSet<quint64> m_setApplyAwaited;      // the last APPLY's lines without an outcome yet
    int m_nApplyLines = 0;
    int m_nApplyFailed = 0;
};
