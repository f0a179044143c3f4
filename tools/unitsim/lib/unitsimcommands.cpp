// The unit's command language: one answer line per received line, then the notifications of
// whatever the command changed. Part of UnitSim.

#include "unitsim.h"

#include "unitsimtelnetsession.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {
// Pause between the overlong junk line and the real answer, so the answer always arrives after the
// junk.
constexpr int kOverlongGapMs = 50;

// Matched against the whole trimmed line; only this exact text counts as an EDID reset.
const QString kEdidReset = QStringLiteral(
    "cat /sys/devices/platform/display/default_edid_hdmi > /sys/devices/platform/videoip/eeprom_content");

// Case and surrounding blanks are ignored, and *ok is false for anything but on/off. For example,
// " ON " gives ok true and returns true, while "1" gives ok false and returns false, so callers
// must check ok before using the result.
bool parseOnOff(const QString &v, bool *ok)
{
    const QString l = v.trimmed().toLower();
    *ok = (l == QLatin1String("on") || l == QLatin1String("off"));
    return l == QLatin1String("on");
}

// Prefixes "rsp " to the UTF-8 text, the form every get/set/sync answer takes.
QByteArray rsp(const QString &text)
{
    return "rsp " + text.toUtf8();
}

// Text after the first `words` blank-separated words of `line` (the value of a set command).
QString after(const QString &line, int words)
{
    // Each pass skips leading blanks and then one word, and only a single separating blank is
    // dropped afterwards. For example, "set dev pos room Lab 2" with 2 words gives "pos room Lab
    // 2"; with extra blanks before the value, those blanks stay part of the value.
    int pos = 0;
    for (int w = 0; w < words; ++w) {
        while (pos < line.size() && line[pos] == QLatin1Char(' '))
            ++pos;
        while (pos < line.size() && line[pos] != QLatin1Char(' '))
            ++pos;
    }
    if (pos < line.size() && line[pos] == QLatin1Char(' '))
        ++pos;
    return line.mid(pos);
}
} // namespace

// Every line is recorded and signalled before any fault is checked, so a silent unit or a call
// without a session still leaves the line in the record.
void UnitSim::handleCommandLine(UnitSimTelnetSession *session, const QString &line)
{
    keep(m_received, line);
    emit lineReceived(line);
    if (!session || m_faults.silentAfterLogin)
        return;

    // The flag brackets execute(): notifications gathered in m_collected during it are attached to
    // the reply, and the list is emptied for the next line.
    m_collectNotifies = true;
    Reply reply = execute(line);
    m_collectNotifies = false;
    reply.notifies = m_collected;
    m_collected.clear();

    // The answer, the optional junk line and the notifications all share this delay, so a delayed
    // answer never overtakes its own notifications.
    int delay = m_faults.answerDelayMs;
    // The junk line goes first with the base delay, and the answer is pushed back by
    // kOverlongGapMs behind it.
    if (m_faults.overlongLineBytes > 0) {
        session->send(QByteArray(m_faults.overlongLineBytes, 'x'), delay);
        delay += kOverlongGapMs;
    }
    // No answer line is sent for "reboot": the session closes once its queued output has gone, and
    // the reboot starts at the same moment.
    if (reply.reboot) {
        session->closeAfterPending(delay);
        QTimer::singleShot(delay, this, &UnitSim::reboot);
        return;
    }
    // Notifications go to every connected client, not only to the sender, after the answer to the
    // sender.
    session->sendLine(reply.answer, delay);
    for (const QByteArray &n : qAsConst(reply.notifies))
        deliverToClients(n, delay);
}

// Turns one line into a Reply whose answer, reboot flag and close flag are filled here or by the
// execute* helpers.
UnitSim::Reply UnitSim::execute(const QString &rawLine)
{
    const QString line = rawLine.trimmed();
    const QStringList t = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Reply r;
    // A blank or all-space line gets a bare "rsp error".
    if (t.isEmpty()) {
        r.answer = "rsp error";
        return r;
    }
    // The older parameter form is tried first. Its set and save patterns never match lines
    // starting with "set ", "get " or "sync ", but "get vi" is caught there before the get branch
    // below.
    bool handled = false;
    r = executeOlderForm(line, &handled);
    if (handled)
        return r;

    const QString verb = t[0];
    // Only the bare word matches; "reboot now" falls through to the "not found" answer.
    if (line == QLatin1String("reboot")) {
        r.reboot = true;
        r.close = true;
    } else if (line == QLatin1String("reset_to_default.sh")) {
        ++m_factoryResets;
        resetToDefaults();
        // The resets made by resetToDefaults() must not reach clients, so what they collected is
        // thrown away.
        m_collected.clear(); // a factory reset announces nothing; the reboot follows
        r.answer = "reset_to_default: done";
    } else if (line == kEdidReset) {
        ++m_edidResets;
        r.answer = "edid: default written";
    } else if (verb == QLatin1String("sync") && t.size() == 2 && t[1] == QLatin1String("pfs")) {
        r.answer = "rsp sync pfs json info:" + QJsonDocument(profile()).toJson(QJsonDocument::Compact);
    } else if ((verb == QLatin1String("get") || verb == QLatin1String("set")) && t.size() >= 3) {
        const QString object = t[1];
        if (object == QLatin1String("dev"))
            r = verb == QLatin1String("get") ? executeGetDev(line, after(line, 2))
                                             : executeSetDev(line, after(line, 2));
        else if (object == QLatin1String("invdo"))
            r = executeInvdo(line, verb == QLatin1String("set"), t);
        else if (object == QLatin1String("inado"))
            r = executeInado(line, t);
        else if (object == QLatin1String("outvdo"))
            r = executeOutvdo(line, t);
        else
            r.answer = rsp(line + QStringLiteral(" error"));
    } else if (verb == QLatin1String("get") || verb == QLatin1String("set") ||
               verb == QLatin1String("sync")) {
        // A get, set or sync that is too short or has an unknown form echoes the trimmed line with
        // " error".
        r.answer = rsp(line + QStringLiteral(" error"));
    } else {
        // Any other verb is answered the way a shell answers an unknown program.
        r.answer = "sh: " + verb.toUtf8() + ": not found";
    }
    return r;
}

// The key is the whole text after "get dev", so two-word keys such as "pos building" match only
// with a single blank between the words.
UnitSim::Reply UnitSim::executeGetDev(const QString &line, const QString &key)
{
    Reply r;
    QString value;
    bool known = true;
    // The version JSON is returned raw after the prefix, without going through rsp().
    if (key == QLatin1String("verall")) {
        r.answer = "rsp get dev verall json info:" + versionJson();
        return r;
    }
    if (key == QLatin1String("syspwr"))
        value = m_systemPower ? QStringLiteral("on") : QStringLiteral("off");
    else if (key == QLatin1String("ch"))
        value = QString::number(m_channel);
    else if (key == QLatin1String("uartalias"))
        value = m_uartAlias;
    else if (key == QLatin1String("sinkswmode"))
        value = m_sinkMode;
    else if (key == QLatin1String("syspwrsync"))
        value = m_powerSync;
    else if (key == QLatin1String("autosw"))
        value = m_autoSwitch ? QStringLiteral("on") : QStringLiteral("off");
    else if (key == QLatin1String("cuartdata lamphours"))
        value = QString::fromUtf8(lampHoursValue());
    else if (key == QLatin1String("runtime"))
        value = QString::number(runTime());
    else if (key == QLatin1String("macaddress"))
        value = m_mac;
    else if (key == QLatin1String("pos building"))
        value = m_building;
    else if (key == QLatin1String("pos floor"))
        value = m_floor;
    else if (key == QLatin1String("pos room"))
        value = m_hostName;
    else if (key == QLatin1String("uartpasthu"))
        value = m_uartPassThrough;
    else if (key == QLatin1String("ipaddr"))
        value = ip();
    else
        known = false;
    // A known key echoes the key with its current value; an unknown key echoes the whole line with
    // " error".
    r.answer = known ? rsp(QStringLiteral("get dev ") + key + QLatin1Char(' ') + value)
                     : rsp(line + QStringLiteral(" error"));
    return r;
}

UnitSim::Reply UnitSim::executeSetDev(const QString &line, const QString &rest)
{
    // "set dev <key> <value>": answered with the key and the value in effect afterwards.
    const QStringList t = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The first word of the rest is the key; setDevState and setDevSetting may widen it to two
    // words for the answer.
    QString key = t.value(0);
    QString now;
    // The groups are tried in this order and the first that knows the key wins. The answer carries
    // the value in effect afterwards, so a rejected value shows the old one: "set dev syspwr
    // maybe" on an unpowered unit answers "rsp set dev syspwr off".
    const bool known =
        setDevState(rest, t, &key, &now) || setDevOutput(rest, t, &now) || setDevSetting(rest, t, &key, &now);
    Reply r;
    r.answer = known ? rsp(QStringLiteral("set dev ") + key + QLatin1Char(' ') + now)
                     : rsp(line + QStringLiteral(" error"));
    return r;
}

// Handles keys that change state the unit reports. It returns false only for keys it does not
// know, so invalid values still count as handled and answer with the unchanged value.
bool UnitSim::setDevState(const QString &rest, const QStringList &t, QString *key, QString *now)
{
    const QString value = after(rest, 1);
    bool ok = false;
    if (*key == QLatin1String("syspwr")) {
        const bool on = parseOnOff(value, &ok);
        if (ok)
            setSystemPower(on);
        *now = m_systemPower ? QStringLiteral("on") : QStringLiteral("off");
    } else if (*key == QLatin1String("ch")) {
        // A non-numeric value becomes 0 through toInt() before it reaches setChannel().
        setChannel(value.trimmed().toInt());
        *now = QString::number(m_channel);
    } else if (*key == QLatin1String("uartalias")) {
        setUartAlias(value);
        *now = m_uartAlias;
    } else if (*key == QLatin1String("sinkswmode")) {
        const QString mode = value.trimmed().toLower();
        // Only these three modes are taken, in any case; anything else leaves the mode unchanged.
        if (mode == QLatin1String("cec") || mode == QLatin1String("uart") || mode == QLatin1String("ir"))
            setSinkMode(mode);
        *now = m_sinkMode;
    } else if (*key == QLatin1String("syspwrsync")) {
        if (!value.trimmed().isEmpty())
            setPowerSync(value.trimmed());
        *now = m_powerSync;
    } else if (*key == QLatin1String("autosw")) {
        const bool on = parseOnOff(value, &ok);
        if (ok)
            setAutoSwitch(on);
        *now = m_autoSwitch ? QStringLiteral("on") : QStringLiteral("off");
    } else if (*key == QLatin1String("pos") && t.value(1) == QLatin1String("building")) {
        setBuilding(after(rest, 2));
        *key = QStringLiteral("pos building");
        *now = m_building;
    } else if (*key == QLatin1String("pos") && t.value(1) == QLatin1String("floor")) {
        setFloor(after(rest, 2));
        *key = QStringLiteral("pos floor");
        *now = m_floor;
    } else if (*key == QLatin1String("pos") && t.value(1) == QLatin1String("room")) {
        // A room name is used as the host name, so an empty name or one with a blank is ignored
        // and the old name is answered.
        const QString room = after(rest, 2).trimmed();
        if (!room.isEmpty() && !room.contains(QLatin1Char(' ')))
            setHostName(room);
        *key = QStringLiteral("pos room");
        *now = m_hostName;
    } else {
        return false;
    }
    return true;
}

bool UnitSim::setDevOutput(const QString &rest, const QStringList &t, QString *now)
{
    // Commands sent on to the display; the answer repeats what was asked.
    const QString key = t.value(0);
    const QString value = after(rest, 1).trimmed();
    // Each known query fills the pass-through text with what the display would answer; an unknown
    // query changes nothing but is still echoed back.
    if (key == QLatin1String("cuartdataexe")) {
        if (value == QLatin1String("lamphours"))
            setUartPassThrough(QString::number(m_lampHours));
        else if (value == QLatin1String("powerstatus"))
            setUartPassThrough(m_displayPower == QLatin1String("on") ? QStringLiteral("POWER ON")
                                                                     : QStringLiteral("POWER OFF"));
        else if (value == QLatin1String("displayin"))
            setUartPassThrough(QStringLiteral("OK"));
    } else if (key == QLatin1String("uartpwren")) {
        switchDisplay(QStringLiteral("uart"), value.toLower());
    } else if (key == QLatin1String("irexe")) {
        switchDisplay(QStringLiteral("ir"), value.toLower());
    } else {
        return false;
    }
    *now = value;
    return true;
}

bool UnitSim::setDevSetting(const QString &rest, const QStringList &t, QString *key, QString *now)
{
    // Settings that only the profile shows.
    const QString value = after(rest, 1);
    const QString sub = t.value(1);
    bool ok = false;
    // Example: "cuartdata lamphours hex 01 02" stores type "hex" and data "01 02" under
    // "cuartdata.lamphours", and answers with key "cuartdata lamphours" and value "hex 01 02".
    // Only the lamphours entry pushes a notification, carrying the lamp hours value as
    // lampHoursValue() then reports it.
    if ((*key == QLatin1String("cuartdata") || *key == QLatin1String("uartdata")) && t.size() >= 3) {
        // "<which> <type> <data...>": the UART command the unit sends for that purpose
        const QString base = *key + QLatin1Char('.') + sub.toLower();
        m_settings.insert(base + QStringLiteral(".type"), t[2]);
        m_settings.insert(base + QStringLiteral(".data"), after(rest, 3));
        if (base == QLatin1String("cuartdata.lamphours"))
            notify(QStringLiteral("dev cuartdata lamphours"), QString::fromUtf8(lampHoursValue()));
        *key += QLatin1Char(' ') + sub;
        *now = after(rest, 2);
    } else if (*key == QLatin1String("cuartdelay") && t.size() >= 3) {
        // Non-numeric delays are stored as "0".
        m_settings.insert(QStringLiteral("cuartdelay.") + sub.toLower(), QString::number(t[2].toInt()));
        *key += QLatin1Char(' ') + sub;
        *now = QString::number(t[2].toInt());
    } else if (*key == QLatin1String("admininfo") || *key == QLatin1String("userinfo")) {
        // The account and password are the first two words after the key; a missing word is stored
        // as an empty string, and the answer repeats the whole value text.
        const QString prefix =
            *key == QLatin1String("admininfo") ? QStringLiteral("admin") : QStringLiteral("user");
        m_settings.insert(prefix + QStringLiteral(".account"), t.value(1));
        m_settings.insert(prefix + QStringLiteral(".password"), t.value(2));
        *now = value;
    } else if (*key == QLatin1String("ado_ch") || *key == QLatin1String("ircntinudelay")) {
        // "ado_ch" is stored under the name "audiochannel"; both keys store the value as an
        // integer, with non-numbers becoming 0.
        const QString name = *key == QLatin1String("ado_ch") ? QStringLiteral("audiochannel") : *key;
        m_settings.insert(name, QString::number(value.trimmed().toInt()));
        *now = setting(name);
    } else if (*key == QLatin1String("ircntinuen")) {
        const bool on = parseOnOff(value, &ok);
        if (ok)
            m_settings.insert(*key, on ? QStringLiteral("on") : QStringLiteral("off"));
        *now = setting(*key);
    } else if (*key == QLatin1String("uartend") || *key == QLatin1String("uartbaud")) {
        m_settings.insert(*key, value.trimmed());
        *now = setting(*key);
    } else {
        return false;
    }
    return true;
}

UnitSim::Reply UnitSim::executeInvdo(const QString &line, bool set, const QStringList &t)
{
    Reply r;
    const int n = t.value(2).toInt();
    const QString what = t.value(3);
    // Inputs are numbered 1 to 4; a missing or non-numeric number parses as 0 and is refused.
    if (n < 1 || n > 4) {
        r.answer = rsp(line + QStringLiteral(" error"));
    } else if (what == QLatin1String("alias")) {
        // A get only reads the alias back. A set takes everything after the input number and
        // "alias", blanks included. Answers echo the verb, so get and set share one format.
        if (set)
            setInputAlias(n, after(line, 4));
        r.answer = rsp(QStringLiteral("%1 invdo %2 alias %3").arg(t[0]).arg(n).arg(inputAlias(n)));
    } else if (what == QLatin1String("edid")) {
        const QString key = QStringLiteral("invdo.%1.edid").arg(n);
        if (set)
            m_settings.insert(key, QString::number(t.value(4).toInt()));
        r.answer = rsp(QStringLiteral("%1 invdo %2 edid %3").arg(t[0]).arg(n).arg(setting(key)));
    } else {
        r.answer = rsp(line + QStringLiteral(" error"));
    }
    return r;
}

UnitSim::Reply UnitSim::executeInado(const QString &line, const QStringList &t)
{
    Reply r;
    const int n = t.value(2).toInt();
    const QString what = t.value(3);
    const bool set = t[0] == QLatin1String("set");
    // Only inputs 1 and 2 and the three fields are known. An invalid set value leaves the stored
    // one, and the answer always shows what is stored.
    if (n < 1 || n > 2 ||
        (what != QLatin1String("alias") && what != QLatin1String("mute") &&
         what != QLatin1String("volume"))) {
        r.answer = rsp(line + QStringLiteral(" error"));
        return r;
    }
    const QString key = QStringLiteral("inado.%1.%2").arg(n).arg(what);
    if (set) {
        const QString v = after(line, 4);
        bool ok = false;
        if (what == QLatin1String("alias")) {
            m_settings.insert(key, v);
        } else if (what == QLatin1String("mute")) {
            const bool on = parseOnOff(v, &ok);
            if (ok)
                m_settings.insert(key, on ? QStringLiteral("on") : QStringLiteral("off"));
        } else {
            // A volume outside 0 to 100, or a value that is not a number, is ignored.
            const int vol = v.trimmed().toInt(&ok);
            if (ok && vol >= 0 && vol <= 100)
                m_settings.insert(key, QString::number(vol));
        }
    }
    r.answer = rsp(QStringLiteral("%1 inado %2 %3 %4").arg(t[0]).arg(n).arg(what, setting(key)));
    return r;
}

UnitSim::Reply UnitSim::executeOutvdo(const QString &line, const QStringList &t)
{
    Reply r;
    const int n = t.value(2).toInt();
    const QString what = t.value(3);
    // Only output 1 exists.
    if (n != 1) {
        r.answer = rsp(line + QStringLiteral(" error"));
    } else if (what == QLatin1String("cecimme") && t[0] == QLatin1String("set")) {
        switchDisplay(QStringLiteral("cec"), t.value(4).toLower());
        r.answer = rsp(QStringLiteral("set outvdo 1 cecimme %1").arg(t.value(4)));
    } else if (what == QLatin1String("resolution")) {
        const QString key = QStringLiteral("outvdo.1.resolution");
        // A set with no value leaves the resolution unchanged and answers the stored one.
        if (t[0] == QLatin1String("set") && !after(line, 4).trimmed().isEmpty())
            m_settings.insert(key, after(line, 4).trimmed());
        r.answer = rsp(QStringLiteral("%1 outvdo 1 resolution %2").arg(t[0], setting(key)));
    } else {
        r.answer = rsp(line + QStringLiteral(" error"));
    }
    return r;
}

void UnitSim::switchDisplay(const QString &path, const QString &value)
{
    // Only "on" and "off" change the display power the unit tracks.
    if (value != QLatin1String("on") && value != QLatin1String("off"))
        return; // another IR code: sent, the display state is unknown to the unit
    // The display follows only the control path chosen by the sink mode. For example, with the
    // mode "cec", "set dev uartpwren on" records an error and leaves the display power unchanged,
    // although the command is still answered with "on".
    if (path != m_sinkMode) {
        recordError(QStringLiteral("display switched over %1 while the unit controls it over %2")
                        .arg(path, m_sinkMode));
        return; // the display is not listening on that path
    }
    m_displayPower = value;
}

UnitSim::Reply UnitSim::executeOlderForm(const QString &line, bool *handled)
{
    // The older parameter tool: "<prefix>param s <index> <name> <value>", "<prefix>param save <index>",
    // "<prefix>get vi". The prefix comes from the product definition; any prefix is accepted
    // (glued to "param" or followed by a blank), the index may be missing.
    static const QRegularExpression paramSet(
        QStringLiteral("^(?!set |get |sync )(.*?)param s(?: +(\\d+))? +(\\S+)(?: (.*))?$"));
    static const QRegularExpression paramSave(
        QStringLiteral("^(?!set |get |sync )(.*?)param save(?: +(\\d*))?$"));
    // No set/get/sync exclusion here, so a plain "get vi" with an empty prefix is answered here.
    static const QRegularExpression getVi(QStringLiteral("^(.*?)get vi$"));
    Reply r;
    *handled = true;
    // Example: "abcparam s 2 name Room1" gives the prefix "abc", the index "2" (ignored), the name
    // "name" and the value "Room1", and answers "param s: name=Room1". Values are only queued
    // until a save.
    QRegularExpressionMatch m = paramSet.match(line);
    if (m.hasMatch()) {
        const QString name = m.captured(3);
        // Values arrive percent-encoded, so "Room%201" is queued as "Room 1".
        const QString value = QUrl::fromPercentEncoding(m.captured(4).trimmed().toUtf8());
        m_oldParams << name + QLatin1Char('=') + value;
        r.answer = "param s: " + name.toUtf8() + '=' + value.toUtf8();
        return r;
    }
    if (paramSave.match(line).hasMatch()) {
        // Queued pairs are applied in order, so a later pair with the same name overwrites an
        // earlier one. The value is everything after the first '='.
        for (const QString &p : qAsConst(m_oldParams)) {
            const QString name = p.section(QLatin1Char('='), 0, 0);
            const QString value = p.section(QLatin1Char('='), 1);
            // "name" becomes the host name only if it is non-empty and has no blank; otherwise it
            // is kept as the setting "param.name", like every other name.
            if (name == QLatin1String("name") && !value.isEmpty() && !value.contains(QLatin1Char(' ')))
                setHostName(value);
            else
                m_settings.insert(QStringLiteral("param.") + name, value);
        }
        m_oldParams.clear();
        r.answer = "param save: ok";
        return r;
    }
    if (getVi.match(line).hasMatch()) {
        r.answer = "vi: 1920x1080p60";
        return r;
    }
    *handled = false;
    return r;
}
