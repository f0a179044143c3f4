#pragma once
// What a unit's web server received: each firmware upload as it came over the wire, and each
// install request. Tests compare these with what the client meant to send.

#include <QByteArray>
#include <QString>

struct UnitSimUpload
{
    QByteArray contentType; // the request's Content-Type header, as received
    QByteArray boundary;    // taken from it
    QByteArray partHeaders; // the part's header lines, each ended by CR LF, as received
    QString field, fileName;
    qint64 size = 0;       // file bytes between the part headers and the closing delimiter
    QByteArray md5;        // of those bytes, hexadecimal (empty when the unit keeps no digest)
    bool complete = false; // the body ended exactly with CR LF, the closing delimiter and CR LF
};

struct UnitSimAction
{
    QByteArray target;      // e.g. "/action"
    QByteArray contentType; // as received
    QByteArray body;        // as received
};
