/*
 * Sends plain-http POSTs with a readable body through StreamedHttpReply, which streams the body
 * from its device, and leaves every other request to QNetworkAccessManager. createRequest asks
 * CarriesItself, which takes a request only when it goes without a proxy, uses manual redirects,
 * has no transfer timeout and has a known body length. GoesDirect decides the proxy question.
 */
#include "core/firmware/uploadaccessmanager.h"

#include "core/firmware/streamedhttpreply.h"

#include <QNetworkProxy>
#include <QUrl>

UploadAccessManager::UploadAccessManager(QObject *parent) : QNetworkAccessManager(parent)
{
}

QNetworkReply *UploadAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                  QIODevice *outgoingData)
{
    if (!CarriesItself(op, request, outgoingData))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // A sequential device has no size, so the Content-Length header gives the length;
    // CarriesItself has already checked that it is a number. Otherwise the length is what remains
    // from the current position: size 1000 at pos 200 gives 800.
    const qint64 nSize = outgoingData->isSequential()
                             ? request.header(QNetworkRequest::ContentLengthHeader).toLongLong()
                             : outgoingData->size() - outgoingData->pos();
    // The base class connects the reply's finished() to this manager's finished(QNetworkReply *)
    // once the reply is returned; the reply itself never emits the manager's signal.
    return new StreamedHttpReply(request, outgoingData, nSize, this);
}

bool UploadAccessManager::GoesDirect(const QUrl &url) const
{
    if (proxy().type() == QNetworkProxy::NoProxy)
        return true;
    if (proxy().type() != QNetworkProxy::DefaultProxy)
        return false;
    // The application's proxy, or its proxy factory's answer for this address.
    const QNetworkProxyQuery query(url);
    const QList<QNetworkProxy> proxies =
        proxyFactory() ? proxyFactory()->queryProxy(query) : QNetworkProxyFactory::proxyForQuery(query);
    return proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy;
}

bool UploadAccessManager::CarriesItself(Operation op, const QNetworkRequest &request,
                                        QIODevice *outgoingData) const
{
    if (op != PostOperation || !outgoingData || !outgoingData->isOpen() || !outgoingData->isReadable())
        return false;
    const QUrl url = request.url();
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (!GoesDirect(url))
        return false;
    const QVariant policy = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    // The request's own attribute wins over the manager's policy; the streamed reply follows no
    // redirects.
    if ((policy.isValid() ? policy.toInt() : int(redirectPolicy())) != QNetworkRequest::ManualRedirectPolicy)
        return false;
    // A request with a timeout on either the request or the manager stays with Qt's own reply.
    if (request.transferTimeout() != 0 || transferTimeout() != 0)
        return false;
    if (outgoingData->isSequential()) {
        bool bKnown = false;
        request.header(QNetworkRequest::ContentLengthHeader).toLongLong(&bKnown);
        return bKnown;
    }
    return true;
}
