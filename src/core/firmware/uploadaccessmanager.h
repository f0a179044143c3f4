#pragma once

#include <QNetworkAccessManager>

// A network access manager that carries a plain HTTP POST with a body on a socket of its own
// thread (StreamedHttpReply): the body goes from its device to the socket in large pieces.
// Qt's own HTTP layer runs every transfer in an internal thread and pulls an upload's body
// from the owning thread 16 KB at a time through queued signals, two copies and two thread
// wake-ups a piece, which for a hundred firmware uploads at once costs more processor time
// than the transfer itself.
//
// Everything else goes to the base class unchanged: other operations (GET, ...), other
// schemes, a proxy (set here, or the application's for that address), redirects to follow, a transfer
// time-out, credentials in the URL, and a body of unknown length.
class UploadAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit UploadAccessManager(QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    bool GoesDirect(const QUrl &url) const;
    bool CarriesItself(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) const;
};
