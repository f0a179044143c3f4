#pragma once

#include "core/comm/basecomm.h"

#include <QAbstractSocket>

class QTcpSocket;

// The command channel over a plain TCP connection to a unit's command port: answers the
// unit's option negotiation, logs in, then carries the command language of CBaseComm.
class CTelnetComm : public CBaseComm
{
    Q_OBJECT
public:
    static constexpr quint16 kCommandPort = 5559;
    static constexpr qint64 kReadBufferSize = 10 * 1024 * 1024;

    CTelnetComm(const QString &strPrefix, const QString &strDevIndex, const QString &strHost, quint16 nPort,
                QObject *parent = nullptr);
    ~CTelnetComm() override;

    bool Connect() override;
    bool ResetState() override;
    bool IsConnecting() const override;
    void AbortConnect() override;
    bool IsConnected() const override;
    // Waits for a pending connection; true whatever the outcome.
    bool WaitForConnected(int ms) override;

    void SetHost(const QString &strHost);
    void SetPort(quint16 nPort);
    QString GetHost() const { return m_strHost; }
    quint16 GetPort() const { return m_nPort; }

public slots:
    void slotOnConnected();
    void slotOnDisconnected();
    void slotOnReadData();
    void slotOnError(QAbstractSocket::SocketError err);

protected:
    // Writes the bytes (and CR LF) and waits until they left, never longer than the write
    // wait of the timing seam. The channel starts the response checker for what it waits for.
    bool WriteData(const QByteArray &data, bool bAppendCRLF) override;

private:
    QTcpSocket *m_pSocket = nullptr;
    QString m_strHost;
    quint16 m_nPort = kCommandPort;
    // A write waits for its bytes to leave; what the socket reports meanwhile is handled
    // once the write is over, so the receive path and the queue never run under a write.
    bool m_bWriting = false;
    bool m_bReadPending = false;
    bool m_bWriteErrored = false;
    // Set while the channel drops the connection itself (a reset, a retry, going offline):
    // the loss is then the caller's to report, not the socket's.
    bool m_bAborting = false;
};
