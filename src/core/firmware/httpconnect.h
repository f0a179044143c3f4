#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>

class CMultipartFileDevice;
class QNetworkAccessManager;
class QNetworkReply;

// Uploads one firmware package to one unit's web server and then asks the unit to install
// it. Knows nothing of pages or devices: a path, an address and a package type in, the
// transfer's progress and the HTTP status of every reply out.
//
// Package types: 0 the ARM image ("ARM", installed as "arm"), 1 the MCU image ("MCU_CORE",
// "mcu_core"). The package is streamed from disk, never read whole.
//
// A request that makes no progress for Timing::uploadStallMs is ended: its status comes
// with no code, and HasStalled() tells why.
class HttpConnect : public QObject
{
    Q_OBJECT
public:
    enum : uchar { E_PT_ARM = 0, E_PT_MCU = 1 };

    // Each object has a network access manager of its own (UploadAccessManager: the upload
    // and the install request go out on sockets of the object's thread, which does the
    // transfer's reading and writing). The object may be moved to another thread before its
    // first upload (its timer and manager go with it); it is then used there only, through
    // queued calls.
    explicit HttpConnect(QObject *parent = nullptr);
    // Requests still in flight end with it, without reporting.
    ~HttpConnect() override;

    // False, sending nothing, for an empty path or address or a file that cannot be read.
    // True otherwise; a type other than 0 or 1 sends nothing.
    bool UploadFile(const QString &strFilePath, const QString &strIP, uchar u8Type);
    // The install request for the package uploaded last; nothing for another type.
    void SendUpdateAction(const QString &strIP, uchar u8Type);
    // Ends every request in flight; each still reports its status (with no code).
    void Abort();
    // A request was ended because it made no progress.
    bool HasStalled() const { return m_bStalled; }

    static QByteArray Boundary();
    static QByteArray ContentType(); // of both requests
    static QString UploadUrl(const QString &strIP);
    static QString ActionUrl(const QString &strIP);
    static QByteArray ActionBody(uchar u8Type); // empty for an unknown type
    // The form around the package: delimiter line and part headers, and the closing bytes.
    static QByteArray PartHead(uchar u8Type, const QString &strFileName);
    static QByteArray PartTail();

signals:
    void OnGetMapUploadStatus(QVariant code);
    void OnGetMapUploadStatus(QString strDevName, QVariant code);
    void OnGetMapUploadStatus(QString strIP, uchar u8Type, QVariant code);
    void signalSendBytes(QString strIP, float fPerComplete, uchar u8Type);

public slots:
    void slotReplyFinished(QNetworkReply *reply);
    void slotOnUploadProgress(qlonglong bytesSent, qlonglong bytesTotal);

private:
    void Track(QNetworkReply *reply);
    void OnStalled();

    QNetworkAccessManager *m_pManager;
    QPointer<QNetworkReply> m_pReply;             // the upload's
    QPointer<CMultipartFileDevice> m_pFileDevice; // the package, while the upload runs
    QSet<QNetworkReply *> m_setInFlight;
    QTimer m_stallTimer;
    qlonglong m_nLastSent = -1;
    bool m_bStalled = false;
    QString strDevName; // reported with the two-argument status; nothing sets it
    QString strIP;
    uchar u8Type = 0;
};
