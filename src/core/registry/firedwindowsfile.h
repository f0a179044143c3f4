#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

// Which execution window each schedule last fired in, kept beside the device list in
// "durezizedavi.fired" so that a schedule does not fire a second time in the same window
// after a restart (or a crash) inside it. The device list's own format stays as it is.
//
//   {"fired": [{"mac": ..., "hostname": ..., "commandshow": ..., "day": "yyyy-MM-dd",
//               "exec_time": "hh:mm:ss"}, ...]}
//
// A schedule is named by its device (MAC and host name) and its command text, which names
// it within its device.
struct T_tagFiredWindow
{
    QString strMac;
    QString strHostName;
    QString strCommandShow;
    QDate day;      // the day whose window fired
    QTime timeExec; // the execution time it fired for
};

class CFiredWindowsFile
{
public:
    // The file beside a device list.
    static QString PathBeside(const QString &strDevListPath);
    // Every entry of the file; none when it is missing, too large or damaged (logged).
    static QList<T_tagFiredWindow> Read(const QString &strPath);
    // Replaces the file atomically: a crash while writing leaves the old one.
    static bool Write(const QString &strPath, const QList<T_tagFiredWindow> &windows);

    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
};
