#pragma once

#include "core/comm/basecomm.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace Ui {
class DlgDevAllocationLocation;
}

class CHOIDev;
class CHOIDevMgr;
class QComboBox;

// Writes a device's building, floor and room into the unit itself. The tree moves the
// device's node once the unit reports its new position.
class DlgDevAllocationLocation : public QDialog
{
    Q_OBJECT
public:
    DlgDevAllocationLocation(CHOIDev *pDev, CHOIDevMgr *pDevMgr, QWidget *parent = nullptr);
    ~DlgDevAllocationLocation() override;

public slots:
    void slt_onBuildingCurrentIndexChanged(int index);
    void slt_onFloorCurrentIndexChanged(int index);
    void slt_onRoomCurrentIndexChanged(int index);
    void slt_onBtnOkClickedEvent();
    void slt_onBtnCancelClickedEvent();
    // The unit announced its position: the shown host name follows it.
    void slt_onNotifyDevPos(CHOIDev *pDev);
    // The channel's answers after OK: the room line's answer ends the wait.
    void slt_onReadParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult);

private:
    // Refuses (with a message) a host name no product recognises or another unit carries.
    bool CheckHostName(const QString &strRoom);
    // Compares what the unit now holds with what OK sent (or says that it did not answer).
    void ReportAnswer(bool bAnswered);
    static void Refill(QComboBox *pCombo, const QStringList &listTexts);

    Ui::DlgDevAllocationLocation *m_ui;
    QPointer<CHOIDev> m_pDev;
    CHOIDevMgr *m_pDevMgr;
    bool m_bFloorPreset = false;    // the device's floor was offered once
    bool m_bRoomPreset = false;     // the device's host name was offered once
    bool m_bAwaitingAnswer = false; // OK queued the lines; the unit has not announced its position yet
    QMetaObject::Connection m_answerConnection; // to the channel while OK waits for the answers
    QTimer m_answerTimer;                       // the last word when the unit never announces its position
    QString m_strSentBuilding, m_strSentFloor, m_strSentRoom;
};
