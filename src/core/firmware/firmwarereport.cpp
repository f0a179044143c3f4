/*
 * Pulls values out of a unit's firmware answers: the version records of a JSON "VersionInfo"
 * array, and the last number in a progress text.
 */
#include "core/firmware/firmwarereport.h"

#include "core/common/bchelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace FirmwareReport {

QList<T_DevVersion> ParseDevVerAll(const QByteArray &value)
{
    QList<T_DevVersion> records;
    const QJsonDocument doc = QJsonDocument::fromJson(value);
    const QJsonValue info = doc.object().value(QStringLiteral("VersionInfo"));
    // Any answer that is not JSON, not an object, or lacks the array gives an empty list; elements
    // that are not objects are skipped.
    if (!doc.isObject() || !info.isArray())
        return records;
    const QJsonArray array = info.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        records.append({o.value(QStringLiteral("Type")).toString(),
                        o.value(QStringLiteral("Name")).toString(),
                        o.value(QStringLiteral("Number")).toString()});
    }
    return records;
}

bool LastNumber(const QByteArray &value, float *pfNumber)
{
    QStringList runs;
    // Zero digit runs gives false with *pfNumber unchanged; otherwise the last run counts.
    if (bcHelper::getDigitInStr(QString::fromUtf8(value), runs) == 0)
        return false;
    *pfNumber = runs.last().toFloat();
    return true;
}

} // namespace FirmwareReport
