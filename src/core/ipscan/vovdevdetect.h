#pragma once

#include "core/registry/hoidevmgr.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class CTelnetComm;

// Direct detection of one address: after the start delay it opens the unit's command
// channel, asks for the MAC address and the position, and hands a new device of search type
// E_SEARCH_DIRECT to the registry, unless the registry knows the address already or the
// unit gave no MAC. Whatever the outcome, the detector then ends: once its channel and the
// channel's socket are gone it emits sig_onDetectFinished() and deletes itself, so that a
// finished detection no longer holds a descriptor. GUI thread only.
class VOVDevDetect : public QObject
{
    Q_OBJECT
public:
    VOVDevDetect(QString &ip, unsigned short port, CHOIDevMgr *pDevMgr, QObject *parent = nullptr);
    ~VOVDevDetect() override;

    QString GetIpAddr() const { return m_strIpAddr; }
    // Connects at once instead of after the start delay.
    void StartNow();
    // Connects after ms instead of after the start delay.
    void StartAfter(int ms) { m_timerStart.start(ms); }

signals:
    void OnDetectNewDevice(CHOIDev *pDev, E_DeviceNotify type);
    void sig_onRepaintTree();
    // The detection is over (a device handed over or not); the detector goes next.
    void sig_onDetectFinished(QString strIpAddr, bool bAdded);

public slots:
    void slt_timerStartTimeout();
    void slt_timerResultTimeout();
    void slotOnDevConnect();
    void slotOnDevDisconnect();
    void slt_onDetectDevParam(QByteArray strParamName, QByteArray strParamValue);

private:
    // What the unit told about itself.
    struct T_tagAnswers
    {
        QString strMac;
        QString strBuilding;
        QString strFloor;
        QString strHostName;
        QString strDisplay;
        bool bRoomAnswered = false;
        bool bOnline = false;
    };

    bool HandOver();
    void Finish(bool bAdded);
    void Release(bool bAdded);

    QString m_strIpAddr;
    unsigned short m_nPort;
    QPointer<CHOIDevMgr> m_pDevMgr;
    CTelnetComm *m_pComm = nullptr;
    QTimer m_timerStart;
    QTimer m_timerResult;
    T_tagAnswers m_answers;
    bool m_bFinished = false;
};
