#pragma once

#include "core/discovery/datagramreader.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QUdpSocket;

// Finds units on the local networks without knowing their addresses: sends the request
// datagram to the multicast group 227.1.0.0 from every running IPv4 interface, a few
// bursts one burst interval apart, reads the replies on port 3334 and announces every
// unit once per search.
//
// The registry owns one searcher and drives it: Start() for a user search or an online
// check, Reset() to drop a search, SetMulticastTTL() before starting. A search ends with
// exactly one of OnStop() (the bursts ran out, or no interface could send) or
// OnSearchFailed() (the reply port could not be bound; nothing was sent).
class QDeviceSearcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTTL = 1;

    explicit QDeviceSearcher(int nSendCount, QObject *parent = nullptr);
    ~QDeviceSearcher() override;

    // Begins a search, restarting any search in progress from scratch. False when the
    // reply port cannot be bound: then nothing is sent, the searcher is idle again and
    // OnSearchFailed follows from the event loop (so a caller that emits its own "search
    // started" signals first sees the failure after them).
    bool Start();
    // Stops the bursts and the reply socket without any signal.
    void Reset();

    void SetMulticastTTL(int nTTL) { m_nTTL = nTTL; }
    int MulticastTTL() const { return m_nTTL; }
    bool IsRunning() const { return m_bRunning; }
    int SendCount() const { return m_nSendCount; }

signals:
    void OnStartBroadcast(int iTotal, int iCurrent, QString addr);
    void OnFoundDevice(QByteArray strMac, QByteArray strDisplay, QByteArray strBuilding, QByteArray strFloor,
                       QByteArray strHostName, QByteArray strIpAddr, qint8 nType);
    void OnStop();
    // The search could not run; strReason is a short text fit for the progress log.
    void OnSearchFailed(QString strReason);

public slots:
    void slotOnUdpReady();
    void slotDoSearch(bool bFirstCall = false);
    void slotSearchDone();

private:
    bool bindReplySocket(QString *pError);
    void reportReceiveBuffer();
    // Sends one request from every usable interface; returns the addresses used.
    QStringList sendBurst();
    void stopSearch();
    // Reads and announces at most that many waiting replies.
    void readReplies(int nMaxDatagrams);

    QTimer m_repeatTimer;
    int m_nSendCount;
    int m_nSendsDone = 0;
    int m_nTTL = kDefaultTTL;
    bool m_bRunning = false;
    quint64 m_u64Generation = 0; // tells a late queued failure from the current search
    QSet<QByteArray> m_setReportedMacs;
    CDatagramReader m_reader; // the replies, read in a thread of their own
    QUdpSocket *m_pSendSocket;
};
