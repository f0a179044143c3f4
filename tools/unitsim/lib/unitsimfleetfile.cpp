/*
 * Builds fleets from a JSON description or from a generated layout, and applies single named
 * changes to running units. loadJson() reads the models, expands locations into one unit object
 * per room and model, and merges the units array by host name. It then turns every object into a
 * UnitSetup through unitFromJson(), and only after that adds the units to the fleet. parseFaults()
 * and parseHabits() serve both the file loader and apply(), which wraps a control value as a
 * one-key JSON object so both paths share the same checks. generate() lays out TX/RX pairs over
 * buildings and floors without a file.
 */
#include "unitsimfleetfile.h"

#include "unitsimfleet.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One model entry of the file: the unit type and its version strings, where an empty string leaves
// the UnitSetup default in place.
struct Model
{
    UnitSetup::Type type = UnitSetup::Type::TX;
    QString core, inVideo, extra;
};

bool jsonBool(const QJsonValue &v)
{
    // Booleans are taken as given; any other value counts as true only when it reads as a non-zero
    // integer, so a string reads as false.
    return v.isBool() ? v.toBool() : v.toInt() != 0;
}

bool toBool(const QString &v, bool *ok)
{
    // Accepts on/off, true/false and 1/0 in any case and with surrounding blanks; anything else
    // sets *ok to false and returns false.
    const QString l = v.trimmed().toLower();
    *ok = l == QLatin1String("on") || l == QLatin1String("off") || l == QLatin1String("true") ||
          l == QLatin1String("false") || l == QLatin1String("1") || l == QLatin1String("0");
    return l == QLatin1String("on") || l == QLatin1String("true") || l == QLatin1String("1");
}

// An unknown discovery fault name sets *ok to false and returns None.
UnitFaults::Discovery discoveryFault(const QString &v, bool *ok)
{
    *ok = true;
    if (v == QLatin1String("none"))
        return UnitFaults::Discovery::None;
    if (v == QLatin1String("badmac"))
        return UnitFaults::Discovery::BadMac;
    if (v == QLatin1String("short"))
        return UnitFaults::Discovery::Short;
    if (v == QLatin1String("noterminator"))
        return UnitFaults::Discovery::NoTerminator;
    if (v == QLatin1String("silent"))
        return UnitFaults::Discovery::Silent;
    *ok = false;
    return UnitFaults::Discovery::None;
}

// The state keys of a unit description, in the same names as the control interface.
bool applySpecValue(UnitSetup &s, const QString &key, const QJsonValue &v, QString *error)
{
    // Values become text first so that one parse serves all of them: strings stay as they are,
    // booleans become on/off, and numbers print through QString::number. So 3 gives "3", while 2.5
    // gives "2.5", which then fails toInt with a bad-value error.
    const QString text = v.isString() ? v.toString()
                         : v.isBool() ? (v.toBool() ? QStringLiteral("on") : QStringLiteral("off"))
                                      : QString::number(v.toDouble());
    bool ok = true;
    // aliasN fills inputAliases[N-1], so alias1 lands at index 0.
    if (key == QLatin1String("syspwr"))
        s.systemPower = toBool(text, &ok);
    else if (key == QLatin1String("ch"))
        s.channel = text.toInt(&ok);
    else if (key.startsWith(QLatin1String("alias")) && key.size() == 6 && key[5] >= QLatin1Char('1') &&
             key[5] <= QLatin1Char('4'))
        s.inputAliases[key.right(1).toInt() - 1] = text;
    else if (key == QLatin1String("uartalias"))
        s.uartAlias = text;
    else if (key == QLatin1String("sinkmode"))
        s.sinkMode = text;
    else if (key == QLatin1String("powersync"))
        s.powerSync = text;
    else if (key == QLatin1String("autosw"))
        s.autoSwitch = toBool(text, &ok);
    else if (key == QLatin1String("lamphours"))
        s.lampHours = text.toInt(&ok);
    else if (key == QLatin1String("uartpasthu"))
        s.uartPassThrough = text;
    else if (key == QLatin1String("runtime"))
        s.runTimeSeconds = text.toLongLong(&ok);
    else if (key == QLatin1String("rebootDelayMs"))
        s.rebootDelayMs = text.toInt(&ok);
    else {
        *error = QStringLiteral("unknown state key \"%1\"").arg(key);
        return false;
    }
    // An unknown key has already returned with its own error; at this point only a value that
    // failed to parse leaves ok false.
    if (!ok)
        *error = QStringLiteral("bad value \"%1\" for \"%2\"").arg(text, key);
    return ok;
}

bool unitFromJson(const QJsonObject &o, const QHash<QString, Model> &models, UnitSetup *spec, bool *online,
                  QString *error)
{
    const QString modelName = o.value(QStringLiteral("model")).toString();
    // The model must be declared under models. Its type always replaces the spec's type, but its
    // version strings replace the spec's only when they are non-empty.
    if (!models.contains(modelName)) {
        *error = QStringLiteral("unit with unknown model \"%1\"").arg(modelName);
        return false;
    }
    const Model m = models.value(modelName);
    spec->type = m.type;
    if (!m.core.isEmpty())
        spec->coreVersion = m.core;
    if (!m.inVideo.isEmpty())
        spec->inVideoVersion = m.inVideo;
    if (!m.extra.isEmpty())
        spec->extraVersion = m.extra;
    const QString room = o.value(QStringLiteral("room")).toString();
    // Without hostName the name is model-room; for example, model TXE and room 101 give TXE-101.
    // display defaults to the room, and building and floor keep what the spec already had.
    spec->hostName = o.value(QStringLiteral("hostName")).toString(modelName + QLatin1Char('-') + room);
    spec->building = o.value(QStringLiteral("building")).toString(spec->building);
    spec->floor = o.value(QStringLiteral("floor")).toString(spec->floor);
    spec->display = o.value(QStringLiteral("display")).toString(room);
    if (o.contains(QStringLiteral("address"))) {
        spec->address = QHostAddress(o.value(QStringLiteral("address")).toString());
        bool ok = false;
        const quint32 v4 = spec->address.toIPv4Address(&ok);
        if (!ok || (v4 >> 24) != 127) {
            *error = QStringLiteral("unit %1: address must be a 127.x.y.z address").arg(spec->hostName);
            return false;
        }
    }
    spec->mac = o.value(QStringLiteral("mac")).toString();
    spec->loginUser = o.value(QStringLiteral("loginUser")).toString(spec->loginUser);
    spec->webUser = o.value(QStringLiteral("webUser")).toString(spec->webUser);
    spec->negotiation = o.value(QStringLiteral("negotiation")).toInt(spec->negotiation);
    // Any login value other than ubuntu keeps the spec's variant.
    if (o.value(QStringLiteral("login")).toString() == QLatin1String("ubuntu"))
        spec->login = UnitSetup::LoginVariant::Ubuntu;
    *online = o.value(QStringLiteral("online")).toBool(true);
    const QJsonObject state = o.value(QStringLiteral("state")).toObject();
    // State keys are applied in the object's order and stop at the first bad one, with the host
    // name put in front of the error.
    for (auto it = state.begin(); it != state.end(); ++it)
        if (!applySpecValue(*spec, it.key(), it.value(), error)) {
            *error = spec->hostName + QStringLiteral(": ") + *error;
            return false;
        }
    // Faults and habits fill the spec's structs in place.
    if (!UnitSimFleetFile::parseFaults(o.value(QStringLiteral("faults")).toObject(), &spec->faults, error) ||
        !UnitSimFleetFile::parseHabits(o.value(QStringLiteral("habits")).toObject(), &spec->habits, error)) {
        *error = spec->hostName + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}

} // namespace

bool UnitSimFleetFile::parseFaults(const QJsonObject &o, UnitFaults *f, QString *error)
{
    // Each key is applied as soon as it is read, so when an unknown key fails, the keys read
    // before it have already changed *f.
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString k = it.key();
        const QJsonValue v = it.value();
        // Boolean faults go through jsonBool. For numeric faults, a non-numeric value falls back
        // to -1 for dropAfterCommands and stallUploadAfterBytes, 200 for the two HTTP statuses,
        // and 0 for answerDelayMs and overlongLineBytes.
        if (k == QLatin1String("refuseTelnet"))
            f->refuseTelnet = jsonBool(v);
        else if (k == QLatin1String("silentOnConnect"))
            f->silentOnConnect = jsonBool(v);
        else if (k == QLatin1String("silentAfterLogin"))
            f->silentAfterLogin = jsonBool(v);
        else if (k == QLatin1String("incorrectPassword"))
            f->incorrectPassword = jsonBool(v);
        else if (k == QLatin1String("answerDelayMs"))
            f->answerDelayMs = v.toInt();
        else if (k == QLatin1String("dropAfterCommands"))
            f->dropAfterCommands = v.toInt(-1);
        else if (k == QLatin1String("overlongLineBytes"))
            f->overlongLineBytes = v.toInt();
        else if (k == QLatin1String("httpUploadStatus"))
            f->httpUploadStatus = v.toInt(200);
        else if (k == QLatin1String("httpInstallStatus"))
            f->httpInstallStatus = v.toInt(200);
        else if (k == QLatin1String("realNetwork"))
            f->realNetwork = jsonBool(v);
        else if (k == QLatin1String("refuseHttp"))
            f->refuseHttp = jsonBool(v);
        else if (k == QLatin1String("stallUploadAfterBytes"))
            f->stallUploadAfterBytes = qint64(v.toDouble(-1));
        else if (k == QLatin1String("discovery")) {
            // The discovery fault is given by name; an unknown name fails the whole parse.
            bool ok = false;
            f->discovery = discoveryFault(v.toString(), &ok);
            if (!ok) {
                *error = QStringLiteral("unknown discovery fault \"%1\"").arg(v.toString());
                return false;
            }
        } else {
            *error = QStringLiteral("unknown fault \"%1\"").arg(k);
            return false;
        }
    }
    return true;
}

bool UnitSimFleetFile::parseHabits(const QJsonObject &o, UnitHabits *h, QString *error)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString k = it.key();
        const QJsonValue v = it.value();
        // negotiationPieceBytes is floored at 0; all the other habits except secondNegotiation are
        // booleans read through jsonBool.
        if (k == QLatin1String("echo"))
            h->echo = jsonBool(v);
        else if (k == QLatin1String("promptAfterAnswer"))
            h->promptAfterAnswer = jsonBool(v);
        else if (k == QLatin1String("negotiationPieceBytes"))
            h->negotiationPieceBytes = qMax(0, v.toInt());
        else if (k == QLatin1String("secondNegotiation")) {
            // A missing or non-numeric value becomes -1 and so fails the 0..6 check.
            h->secondNegotiation = v.toInt(-1);
            if (h->secondNegotiation < 0 || h->secondNegotiation > 6) {
                *error = QStringLiteral("secondNegotiation must be 0 (none) or 1..6");
                return false;
            }
        } else if (k == QLatin1String("loginIncorrect"))
            h->loginIncorrect = jsonBool(v);
        else if (k == QLatin1String("strictFraming"))
            h->strictFraming = jsonBool(v);
        else if (k == QLatin1String("quietRedirects"))
            h->quietRedirects = jsonBool(v);
        else {
            *error = QStringLiteral("unknown habit \"%1\"").arg(k);
            return false;
        }
    }
    return true;
}

bool UnitSimFleetFile::load(const QString &path, UnitSimFleet &fleet, QString *error)
{
    QFile f(path);
    // Only a failure to open is reported here; all content checks happen in loadJson.
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    return loadJson(f.readAll(), fleet, error);
}

bool UnitSimFleetFile::loadJson(const QByteArray &json, UnitSimFleet &fleet, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // Both a parse error and a valid document whose top level is not an object end here.
    if (!doc.isObject()) {
        *error = QStringLiteral("not a JSON object: %1").arg(pe.errorString());
        return false;
    }
    const QJsonObject root = doc.object();

    QHash<QString, Model> models;
    const QJsonObject modelObj = root.value(QStringLiteral("models")).toObject();
    // Every model needs type TX or RX; its version strings are optional.
    for (auto it = modelObj.begin(); it != modelObj.end(); ++it) {
        const QJsonObject mo = it.value().toObject();
        Model m;
        const QString type = mo.value(QStringLiteral("type")).toString();
        if (type != QLatin1String("TX") && type != QLatin1String("RX")) {
            *error = QStringLiteral("model %1: type must be TX or RX").arg(it.key());
            return false;
        }
        m.type = type == QLatin1String("TX") ? UnitSetup::Type::TX : UnitSetup::Type::RX;
        m.core = mo.value(QStringLiteral("core")).toString();
        m.inVideo = mo.value(QStringLiteral("inVideo")).toString();
        m.extra = mo.value(QStringLiteral("extra")).toString();
        models.insert(it.key(), m);
    }

    // Locations: every room gets one unit of each model in "roomModels"; "units" adds or
    // overrides (same host name) single units.
    QList<QJsonObject> unitObjs;
    const QJsonArray roomModels = root.value(QStringLiteral("roomModels")).toArray();
    // Each room of each floor of each building gets one object per roomModels entry. For example,
    // two rooms with two roomModels entries give four unit objects, each carrying model, room,
    // building and floor.
    for (const QJsonValue &b : root.value(QStringLiteral("locations")).toArray()) {
        const QJsonObject bo = b.toObject();
        for (const QJsonValue &fl : bo.value(QStringLiteral("floors")).toArray()) {
            const QJsonObject fo = fl.toObject();
            for (const QJsonValue &r : fo.value(QStringLiteral("rooms")).toArray())
                for (const QJsonValue &m : roomModels)
                    unitObjs << QJsonObject{{"model", m.toString()},
                                            {"room", r.toString()},
                                            {"building", bo.value(QStringLiteral("building")).toString()},
                                            {"floor", fo.value(QStringLiteral("floor")).toString()}};
        }
    }
    // The key used for merging: the object's hostName, otherwise model-room built the same way
    // unitFromJson builds it.
    auto hostOf = [](const QJsonObject &o) {
        return o.value(QStringLiteral("hostName"))
            .toString(o.value(QStringLiteral("model")).toString() + QLatin1Char('-') +
                      o.value(QStringLiteral("room")).toString());
    };
    for (const QJsonValue &u : root.value(QStringLiteral("units")).toArray()) {
        QJsonObject uo = u.toObject();
        bool merged = false;
        for (QJsonObject &existing : unitObjs) {
            // An entry of units overrides, key by key, every expanded object with the same host
            // name; when nothing matches, it becomes a unit of its own.
            if (hostOf(existing) == hostOf(uo)) {
                for (auto it = uo.begin(); it != uo.end(); ++it)
                    existing.insert(it.key(), it.value());
                merged = true;
            }
        }
        if (!merged)
            unitObjs << uo;
    }

    QList<QPair<UnitSetup, bool>> specs;
    for (const QJsonObject &o : qAsConst(unitObjs)) {
        UnitSetup spec;
        // Units have been on for a while: run times spread over ten hours unless the file says.
        spec.runTimeSeconds = (qint64(specs.size()) * 2711) % 36000;
        // The root loginUser and webUser set a default that each unit object may override.
        spec.loginUser = root.value(QStringLiteral("loginUser")).toString(spec.loginUser);
        spec.webUser = root.value(QStringLiteral("webUser")).toString(spec.webUser);
        bool online = true;
        // Every object is checked before any unit is added, so a bad description adds nothing to
        // the fleet.
        if (!unitFromJson(o, models, &spec, &online, error))
            return false;
        specs << qMakePair(spec, online);
    }
    // Running out of addresses stops the loop here and leaves the units added so far in the fleet.
    for (const auto &p : qAsConst(specs)) {
        UnitSim *u = fleet.addUnit(p.first);
        if (!u) {
            *error = QStringLiteral("no free address for %1").arg(p.first.hostName);
            return false;
        }
        // Offline units are added first and then powered off.
        if (!p.second)
            u->setOnline(false);
    }
    return true;
}

void UnitSimFleetFile::generate(UnitSimFleet &fleet, int count, int buildings, int floors,
                                const QString &loginUser)
{
    buildings = qMax(1, buildings);
    floors = qMax(1, floors);
    // Each room holds a TX and an RX, so rooms is count/2 rounded up, and an odd count leaves the
    // last room with a TX only. perFloor spreads the rooms evenly, rounded up, over all floors of
    // all buildings.
    const int rooms = (count + 1) / 2;
    const int perFloor = qMax(1, (rooms + buildings * floors - 1) / (buildings * floors));
    int made = 0;
    for (int r = 0; r < rooms && made < count; ++r) {
        // Example: count 10 with 2 buildings and 2 floors gives 5 rooms and perFloor 2. Rooms 0..4
        // fall on floor indexes 0, 0, 1, 1, 2, which gives A101, A102, A201, A202 and B101.
        const int floorIndex = r / perFloor;
        const int b = (floorIndex / floors) % buildings;
        const int fl = floorIndex % floors;
        // Because of b % 26, building letters wrap around after Z.
        const QString building =
            QStringLiteral("Building %1").arg(QChar(QLatin1Char('A').unicode() + b % 26));
        const QString room = QStringLiteral("%1%2%3")
                                 .arg(QChar(QLatin1Char('A').unicode() + b % 26))
                                 .arg(fl + 1)
                                 .arg(r % perFloor + 1, 2, 10, QLatin1Char('0'));
        for (int side = 0; side < 2 && made < count; ++side, ++made) {
            UnitSetup spec;
            spec.type = side == 0 ? UnitSetup::Type::TX : UnitSetup::Type::RX;
            spec.hostName = (side == 0 ? UnitSimDefaults::txModel() : UnitSimDefaults::rxModel()) +
                            QLatin1Char('-') + room;
            spec.building = building;
            spec.floor = QStringLiteral("Floor %1").arg(fl + 1);
            spec.display = room;
            // Both values step with the running unit count: negotiation cycles through 1..6, and
            // run times grow by 37 seconds per unit.
            spec.negotiation = 1 + made % 6;
            spec.loginUser = loginUser;
            spec.runTimeSeconds = (made * 37) % 36000;
            // Stops without an error at the first unit that gets no address.
            if (!fleet.addUnit(spec))
                return;
        }
    }
}

// Changes one named value on a live unit. ch must be 1..4, sinkmode must be cec, uart or ir, and
// room and loginuser must be non-empty with no blanks. For aliasN, N itself (1..4) is passed to
// setInputAlias.
bool UnitSimFleetFile::apply(UnitSim *u, const QString &name, const QString &value, QString *error)
{
    bool ok = true;
    const QString v = value;
    if (name == QLatin1String("syspwr")) {
        const bool b = toBool(v, &ok);
        if (ok)
            u->setSystemPower(b);
    } else if (name == QLatin1String("ch")) {
        const int c = v.toInt(&ok);
        ok = ok && c >= 1 && c <= 4;
        if (ok)
            u->setChannel(c);
    } else if (name.size() == 6 && name.startsWith(QLatin1String("alias")) && name[5] >= QLatin1Char('1') &&
               name[5] <= QLatin1Char('4'))
        u->setInputAlias(name.right(1).toInt(), v);
    else if (name == QLatin1String("uartalias"))
        u->setUartAlias(v);
    else if (name == QLatin1String("sinkmode")) {
        ok = v == QLatin1String("cec") || v == QLatin1String("uart") || v == QLatin1String("ir");
        if (ok)
            u->setSinkMode(v);
    } else if (name == QLatin1String("powersync"))
        u->setPowerSync(v);
    else if (name == QLatin1String("autosw")) {
        const bool b = toBool(v, &ok);
        if (ok)
            u->setAutoSwitch(b);
    } else if (name == QLatin1String("lamphours")) {
        const int h = v.toInt(&ok);
        if (ok)
            u->setLampHours(h);
    } else if (name == QLatin1String("uartpasthu"))
        u->setUartPassThrough(v);
    else if (name == QLatin1String("building"))
        u->setBuilding(v);
    else if (name == QLatin1String("floor"))
        u->setFloor(v);
    else if (name == QLatin1String("room")) {
        // room renames the unit: the value becomes its host name.
        ok = !v.isEmpty() && !v.contains(QLatin1Char(' '));
        if (ok)
            u->setHostName(v);
    } else if (name == QLatin1String("runtime")) {
        const qint64 s = v.toLongLong(&ok);
        if (ok)
            u->setRunTime(s);
    } else if (name == QLatin1String("update"))
        u->notifyUpdate(v);
    else if (name == QLatin1String("online")) {
        const bool b = toBool(v, &ok);
        if (ok)
            u->setOnline(b);
    } else if (name == QLatin1String("rebootdelay")) {
        const int ms = v.toInt(&ok);
        if (ok)
            u->setRebootDelay(ms);
    } else if (name == QLatin1String("loginuser")) {
        ok = !v.isEmpty() && !v.contains(QLatin1Char(' '));
        if (ok)
            u->setLoginUser(v);
    } else if (name.startsWith(QLatin1String("habit."))) {
        // Habits and faults are edited on a copy and set back whole only when parsing succeeds, so
        // a failed change leaves the unit as it was.
        UnitHabits h = u->habits();
        const QString key = name.mid(6);
        bool isNumber = false;
        // A value that reads as an integer is passed as a number, anything else as an on/off
        // boolean. For example, "habit.negotiationPieceBytes 16" gives {negotiationPieceBytes: 16}
        // and "habit.echo on" gives {echo: true}; a value that is neither ends in a bad-value
        // error.
        const int n = v.toInt(&isNumber);
        QJsonObject o;
        if (isNumber)
            o.insert(key, n);
        else
            o.insert(key, toBool(v, &ok));
        if (ok && !parseHabits(o, &h, error))
            return false;
        if (ok)
            u->setHabits(h);
    } else if (name.startsWith(QLatin1String("fault."))) {
        UnitFaults f = u->faults();
        QJsonObject o;
        const QString key = name.mid(6);
        bool b = false;
        const int n = v.toInt(&b);
        // discovery keeps its text for the name lookup; all other faults follow the same
        // number-else-boolean rule as habits.
        if (key == QLatin1String("discovery"))
            o.insert(key, v);
        else if (b)
            o.insert(key, n);
        else
            o.insert(key, toBool(v, &ok));
        if (ok && !parseFaults(o, &f, error))
            return false;
        if (ok)
            u->setFaults(f);
    } else {
        *error = QStringLiteral("unknown name \"%1\"").arg(name);
        return false;
    }
    // Any value check that failed above ends with the same bad-value message, naming the value and
    // the key.
    if (!ok)
        *error = QStringLiteral("bad value \"%1\" for \"%2\"").arg(v, name);
    return ok;
}
