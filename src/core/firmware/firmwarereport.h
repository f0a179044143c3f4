#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One entry of a unit's answer to "get dev verall": which image, its name, its version.
struct T_DevVersion
{
    QString Type;
    QString Name;
    QString Number;
};

// What a unit reports about its firmware, read once for every page that shows it.
namespace FirmwareReport {

// The records of a "get dev verall" answer: the object's array "VersionInfo", each element
// that is an object giving "Type", "Name" and "Number" (empty when a member is no string).
// Anything else gives nothing.
QList<T_DevVersion> ParseDevVerAll(const QByteArray &value);

// A "dev update" value during installation: whether it carries digits, and the last run of
// them read as a number ("45%" gives 45).
bool LastNumber(const QByteArray &value, float *pfNumber);

} // namespace FirmwareReport
