#pragma once
// Fleet description files (JSON) and the fleet generator, plus the named settings shared by
// the files and the control interface. The file format is described in tools/unitsim/README.md.

#include "unitsetup.h"

#include <QJsonObject>
#include <QString>

class UnitSim;
class UnitSimFleet;

class UnitSimFleetFile
{
public:
    // Adds the units of a description file to the fleet. False with a message on a bad file
    // (nothing is added then).
    static bool load(const QString &path, UnitSimFleet &fleet, QString *error);
    static bool loadJson(const QByteArray &json, UnitSimFleet &fleet, QString *error);

    // Adds `count` units: rooms spread over `buildings` buildings of `floors` floors, a TX and
    // an RX per room (the last room may have only a TX).
    static void generate(UnitSimFleet &fleet, int count, int buildings = 3, int floors = 4,
                         const QString &loginUser = UnitSimDefaults::telnetUser());

    // A named state value or fault of a running unit ("syspwr", "ch", "alias2", "room",
    // "fault.silentAfterLogin", "habit.echo", "loginuser", ...). The names are listed in the README. False
    // with a message when the name or value is not understood.
    static bool apply(UnitSim *unit, const QString &name, const QString &value, QString *error);

    // Faults from a JSON object such as {"silentAfterLogin": true, "answerDelayMs": 2000}.
    static bool parseFaults(const QJsonObject &o, UnitFaults *faults, QString *error);
    // Habits from a JSON object such as {"echo": true, "secondNegotiation": 2}.
    static bool parseHabits(const QJsonObject &o, UnitHabits *habits, QString *error);
};
