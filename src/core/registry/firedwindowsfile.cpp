/*
 * Keeps, as one JSON object, the execution window each schedule last fired in, in a file beside
 * the device list. Read and Write share the two format strings, so a day and time written come
 * back equal. Read drops whatever it cannot parse instead of failing. Write replaces the file
 * through QSaveFile, so a failed save leaves the previous file in place.
 */
#include "core/registry/firedwindowsfile.h"

#include "core/common/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
// Used by both Read and Write: changing either makes entries already on disk fail to parse, and
// they are then dropped.
const char *const kDayFormat = "yyyy-MM-dd";
const char *const kTimeFormat = "hh:mm:ss";
} // namespace

QString CFiredWindowsFile::PathBeside(const QString &strDevListPath)
{
    const QFileInfo info(strDevListPath);
    // completeBaseName drops only the last suffix, so "lists/a.b.vov" gives "lists/a.b.fired" in
    // the same directory.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".fired"));
}

QList<T_tagFiredWindow> CFiredWindowsFile::Read(const QString &strPath)
{
    QList<T_tagFiredWindow> windows;
    // A missing file is the normal first run: the list is empty and nothing is logged.
    if (!QFileInfo(strPath).isFile())
        return windows;
    QFile file(strPath);
    // The size is checked after opening, so an oversized file is logged with its size and is never
    // read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        qCWarning(lcRegistry) << "@@@ fired windows not read:" << strPath << file.errorString()
                              << file.size();
        return windows;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcRegistry) << "@@@ fired windows damaged, not used:" << strPath << error.errorString();
        return windows;
    }
    // A missing or non-array "fired" gives an empty array, so the result is empty without a
    // warning.
    const QJsonArray entries = doc.object().value(QLatin1String("fired")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        T_tagFiredWindow window;
        window.strMac = entry.value(QLatin1String("mac")).toString();
        window.strHostName = entry.value(QLatin1String("hostname")).toString();
        window.strCommandShow = entry.value(QLatin1String("commandshow")).toString();
        window.day =
            QDate::fromString(entry.value(QLatin1String("day")).toString(), QLatin1String(kDayFormat));
        window.timeExec =
            QTime::fromString(entry.value(QLatin1String("exec_time")).toString(), QLatin1String(kTimeFormat));
        // An entry that is not an object, or lacks a parsable day or time, is skipped while the
        // others are kept.
        if (window.day.isValid() && window.timeExec.isValid())
            windows.append(window);
    }
    return windows;
}

bool CFiredWindowsFile::Write(const QString &strPath, const QList<T_tagFiredWindow> &windows)
{
    QJsonArray entries;
    for (const T_tagFiredWindow &window : windows) {
        entries.append(QJsonObject{
            {QStringLiteral("mac"), window.strMac},
            {QStringLiteral("hostname"), window.strHostName},
            {QStringLiteral("commandshow"), window.strCommandShow},
            {QStringLiteral("day"), window.day.toString(QLatin1String(kDayFormat))},
            {QStringLiteral("exec_time"), window.timeExec.toString(QLatin1String(kTimeFormat))},
        });
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("fired"), entries}}).toJson();
    // The temporary file is made in the target's directory, so that directory must exist first.
    if (!QDir().mkpath(QFileInfo(strPath).absolutePath()))
        return false;
    QSaveFile file(strPath);
    // After a short write or a failed flush, the temporary file is discarded and the old file
    // stays untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        qCWarning(lcRegistry) << "@@@ fired windows not saved:" << strPath << file.errorString();
        file.cancelWriting();
        return false;
    }
    // The finished temporary replaces the target only here, so a crash before this line leaves the
    // old file.
    if (!file.commit()) {
        qCWarning(lcRegistry) << "@@@ fired windows not saved:" << strPath << file.errorString();
        return false;
    }
    return true;
}
