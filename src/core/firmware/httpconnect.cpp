/*
 * Sends a firmware package to a unit as a multipart form POST, streamed from disk by a
 * CMultipartFileDevice, and then a form POST asking the unit to install it. Each request is
 * recorded in m_setInFlight, and one stall timer is restarted by every new request and every
 * change in bytes sent. When the manager reports a reply finished, it is removed from the set and
 * its HTTP status goes out through all three status signals; a stall aborts every request still in
 * flight.
 */
#include "core/firmware/httpconnect.h"

#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/firmware/multipartfiledevice.h"
#include "core/firmware/uploadaccessmanager.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
// The form field name that tells the unit which image follows; empty for an unknown type, which
// UploadFile then refuses to send.
QString PartName(uchar u8Type)
{
    switch (u8Type) {
    case HttpConnect::E_PT_ARM:
        return QStringLiteral("ARM");
    case HttpConnect::E_PT_MCU:
        return QStringLiteral("MCU_CORE");
    default:
        return QString();
    }
}

QNetworkRequest MakeRequest(const QString &strUrl)
{
    QNetworkRequest request{QUrl(strUrl)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, HttpConnect::ContentType());
    return request;
}
} // namespace

HttpConnect::HttpConnect(QObject *parent)
    : QObject(parent), m_pManager(new UploadAccessManager(this)), m_stallTimer(this)
{
    // Units are on the local network: a proxy configured for the internet must not carry
    // their firmware.
    m_pManager->setProxy(QNetworkProxy::NoProxy);
    // All replies, upload and install alike, end through the manager's finished signal and so
    // through slotReplyFinished.
    connect(m_pManager, &QNetworkAccessManager::finished, this, &HttpConnect::slotReplyFinished);
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &HttpConnect::OnStalled);
}

HttpConnect::~HttpConnect()
{
    // Nothing is reported any more; the manager's replies (and the package device) go with it.
    disconnect(m_pManager, nullptr, this, nullptr);
    delete m_pManager;
}

QByteArray HttpConnect::Boundary()
{
    return QByteArrayLiteral("---dskfhgWisvRpozgyzu0XKb6ZeB9ujSlWzk");
}

QByteArray HttpConnect::ContentType()
{
    return "multipart/form-data; boundary=" + Boundary();
}

QString HttpConnect::UploadUrl(const QString &strIP)
{
    return QStringLiteral("http://%1/upload/upgradesoftware?lang=en").arg(strIP);
}

QString HttpConnect::ActionUrl(const QString &strIP)
{
    return QStringLiteral("http://%1/action").arg(strIP);
}

QByteArray HttpConnect::ActionBody(uchar u8Type)
{
    switch (u8Type) {
    case E_PT_ARM:
        return QByteArrayLiteral("cmdtype=systemconfig&cmdstr=update&cmdparameter=arm");
    case E_PT_MCU:
        return QByteArrayLiteral("cmdtype=systemconfig&cmdstr=update&cmdparameter=mcu_core");
    default:
        return QByteArray();
    }
}

QByteArray HttpConnect::PartHead(uchar u8Type, const QString &strFileName)
{
    // The delimiter line, the part's headers and a blank line. The package bytes follow, then
    // PartTail closes the form.
    return "--" + Boundary() + "\r\n" +
           QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"")
               .arg(PartName(u8Type), strFileName)
               .toUtf8() +
           "\r\nContent-Type: application/octet-stream\r\n\r\n";
}

QByteArray HttpConnect::PartTail()
{
    return "\r\n--" + Boundary() + "--\r\n";
}

bool HttpConnect::UploadFile(const QString &strFilePath, const QString &strIP, uchar u8Type)
{
    if (strFilePath.isEmpty() || strIP.isEmpty())
        return false;
    this->strIP = strIP;
    this->u8Type = u8Type;
    // Everything after the last '/'; with no '/', lastIndexOf gives -1 and the whole path is used.
    const QString strFileName = strFilePath.mid(strFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    auto *pDevice = new CMultipartFileDevice(PartHead(u8Type, strFileName), strFilePath, PartTail(), this);
    // The file is opened before the type is checked, so an unreadable file gives false even for an
    // unknown type.
    if (!pDevice->OpenForReading()) {
        qCWarning(lcFirmware) << "cannot read" << strFilePath;
        delete pDevice;
        return false;
    }
    if (PartName(u8Type).isEmpty()) {
        delete pDevice;
        return true;
    }
    if (m_pFileDevice) // a second upload replaces the first one's file
        m_pFileDevice->close();
    m_pFileDevice = pDevice;
    QNetworkReply *reply = m_pManager->post(MakeRequest(UploadUrl(strIP)), pDevice);
    // The device now lives as long as the reply that reads it and is deleted with it.
    pDevice->setParent(reply);
    m_pReply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpConnect::slotOnUploadProgress);
    Track(reply);
    return true;
}

void HttpConnect::SendUpdateAction(const QString &strIP, uchar u8Type)
{
    const QByteArray body = ActionBody(u8Type);
    if (body.isEmpty())
        return;
    Track(m_pManager->post(MakeRequest(ActionUrl(strIP)), body));
}

void HttpConnect::Abort()
{
    // A copy is iterated because an abort can reach slotReplyFinished, which removes replies from
    // m_setInFlight.
    const QSet<QNetworkReply *> inFlight = m_setInFlight;
    for (QNetworkReply *reply : inFlight)
        reply->abort(); // reports through finished
}

void HttpConnect::Track(QNetworkReply *reply)
{
    m_setInFlight.insert(reply);
    // Reset to -1 so that the first progress report, even one of 0 bytes, counts as progress and
    // restarts the timer.
    m_nLastSent = -1;
    // The one stall timer covers all tracked requests; each new request restarts its full
    // interval.
    m_stallTimer.start(Timing::instance().uploadStallMs);
}

void HttpConnect::OnStalled()
{
    qCWarning(lcFirmware) << "no progress for" << Timing::instance().uploadStallMs << "ms from" << strIP;
    m_bStalled = true;
    Abort();
}

void HttpConnect::slotOnUploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // Progress from an earlier, replaced upload is ignored, so it neither restarts the timer nor
    // reports a percentage.
    if (sender() != m_pReply)
        return; // a replaced upload
    // Only a change in bytes sent restarts the stall timer; repeated reports of the same count let
    // it run out.
    if (bytesSent != m_nLastSent) {
        m_nLastSent = bytesSent;
        m_stallTimer.start(Timing::instance().uploadStallMs);
    }
    // 512 of 2048 bytes gives 25; a total of 0 gives 100.
    const float fPercent = bytesTotal == 0 ? 100.0f : float(double(bytesSent) / double(bytesTotal) * 100.0);
    qCDebug(lcFirmware) << "+++internal percent complete =" << fPercent;
    emit signalSendBytes(strIP, fPercent, u8Type);
}

void HttpConnect::slotReplyFinished(QNetworkReply *reply)
{
    // Each reply reports at most once; a second finished for it, or a reply not tracked here, is
    // ignored.
    if (!m_setInFlight.remove(reply))
        return; // reported already, or not ours
    // The stall timer stops only when the last tracked request has ended.
    if (m_setInFlight.isEmpty())
        m_stallTimer.stop();
    // An aborted request or one without an HTTP response carries an invalid QVariant here.
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    emit OnGetMapUploadStatus(code);
    emit OnGetMapUploadStatus(strDevName, code);
    emit OnGetMapUploadStatus(strIP, u8Type, code);
    reply->deleteLater();
    // The package file is closed as soon as its upload ends, not when the reply is finally
    // deleted.
    if (reply == m_pReply && m_pFileDevice) {
        m_pFileDevice->close(); // the package is released; the device goes with its reply
        m_pFileDevice = nullptr;
    }
    // Anything the unit sent back is read and discarded.
    if (reply->isOpen())
        reply->readAll();
}
