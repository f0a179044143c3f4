#pragma once

#include <QByteArray>
#include <QString>

// How a unit switches the display attached to it, and how it reports the display's lamp
// hours. The unit tells its display-control mode in "get dev sinkswmode": "cec" (CEC on
// output 1), "uart" (the serial power line) or "ir" (its IR command).
namespace DisplayPower {

// The command line that switches the display on or off in that mode; empty for a mode
// the unit has not reported (or one that is none of the three): nothing is sent then.
QByteArray Command(const QString &strMode, bool bOn);

// A schedule's command that switches the display three ways at once, so that it works
// whatever the unit's mode is at the time: "set outvdo 1 cecimme %1||set dev uartpwren %2||
// set dev irexe %3" with "on" or "off" in all three places.
QString ScheduleCommand(bool bOn);

// The lamp hours a unit reported, without the data type it appends ("1200 hex" -> "1200"):
// trimmed, every "hex" and "str" removed (case-insensitive), trimmed again.
QString CleanLampHours(const QString &strValue);

} // namespace DisplayPower
