/*
 * Simulates the unit's command shell on top of the state object m_state. read cleans one raw
 * received line and, when the strictFraming habit is on, flags bad framing. execute runs the line
 * and attaches the state notifications that this command caused. run tries the older param-tool
 * forms first, then fixed whole-line commands, then get and set on dev, invdo, inado and outvdo;
 * any other verb gets a shell "not found". Set commands answer with the value in effect
 * afterwards, so a rejected value echoes the old one.
 */
#include "unitsiminterpreter.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace {
// Matched against the whole line. Because it contains '>', execute treats it separately from other
// redirects.
const QString kEdidReset = QStringLiteral(
    "cat /sys/devices/platform/display/default_edid_hdmi > /sys/devices/platform/videoip/eeprom_content");

bool parseOnOff(const QString &v, bool *ok)
{
    // Case and surrounding blanks are ignored. Anything other than on or off sets ok to false and
    // returns false.
    const QString l = v.trimmed().toLower();
    *ok = (l == QLatin1String("on") || l == QLatin1String("off"));
    return l == QLatin1String("on");
}

QByteArray rsp(const QString &text)
{
    return "rsp " + text.toUtf8();
}

// Text after the first `words` blank-separated words of `line` (the value of a set command).
QString after(const QString &line, int words)
{
    // Example: after("set dev ch 5", 2) skips "set" and "dev" plus one blank and returns "ch 5".
    // Further blanks stay in the result, and asking for more words than exist gives an empty
    // string.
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

UnitSimInterpreter::Line UnitSimInterpreter::read(const QByteArray &raw) const
{
    Line l;
    if (m_state.habits().strictFraming) {
        // The unit's shell reads a command up to CR LF. A bare LF leaves the shell with an
        // unfinished command; a NUL byte cuts what it reads. Either way it complains instead.
        if (!raw.endsWith('\r')) {
            // A line that does not end in CR is malformed. The NUL check only runs when the CR is
            // present.
            l.malformed = true;
            l.complaint = "sh: syntax error: unexpected newline";
        } else if (raw.contains('\0')) {
            l.malformed = true;
            l.complaint = "sh: syntax error: unexpected NUL byte";
        }
    }
    QByteArray text = raw;
    // Cleaning happens even when the line is flagged, so the text is always usable. Example: "get
    // dev ch\r\r" becomes "get dev ch".
    text.replace('\0', QByteArray());
    while (text.endsWith('\r'))
        text.chop(1);
    l.text = QString::fromUtf8(text);
    return l;
}

UnitSimInterpreter::Reply UnitSimInterpreter::execute(const QString &line)
{
    m_state.takeNotifications(); // only what this command changes goes with its answer
    Reply r;
    // Matches the first '>' with its leading blanks and digits, wherever it appears. Example: in
    // "set dev ch 3 2> /dev/null" the match starts at the blank before "2>", so "set dev ch 3"
    // runs with its answer cleared.
    static const QRegularExpression redirect(QStringLiteral("\\s*\\d*>"));
    const QRegularExpressionMatch m = redirect.match(line);
    if (m_state.habits().quietRedirects && m.hasMatch()) {
        // The shell sends the command's output to the file: nothing comes back. A command
        // the unit knows with its redirect (the EDID reset) still runs as a whole.
        r = run(line == kEdidReset ? line : line.left(m.capturedStart()));
        r.answer.clear();
    } else {
        r = run(line);
    }
    // Notifications are kept even when a redirect cleared the answer.
    r.notifies << m_state.takeNotifications();
    return r;
}

UnitSimInterpreter::Reply UnitSimInterpreter::run(const QString &rawLine)
{
    const QString line = rawLine.trimmed();
    // Blanks are split one at a time, skipping empty words, so repeated blanks do not create empty
    // words.
    const QStringList t = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Reply r;
    if (t.isEmpty()) {
        r.answer << "rsp error";
        return r;
    }
    bool handled = false;
    // The older forms are tried first, so their patterns win over every command below.
    r = olderForm(line, &handled);
    if (handled)
        return r;

    const QString verb = t[0];
    // These compare the whole line, so "reboot now" falls through to "not found". Reboot gives no
    // answer, only the flag.
    if (line == QLatin1String("reboot")) {
        r.reboot = true;
    } else if (line == QLatin1String("reset_to_default.sh")) {
        // The counter is raised before the reset so that it is not cleared along with the other
        // defaults.
        m_state.countFactoryReset();
        m_state.resetToDefaults();
        m_state.takeNotifications(); // a factory reset announces nothing; the reboot follows
        r.answer << "reset_to_default: done";
    } else if (line == kEdidReset) {
        m_state.countEdidReset();
        r.answer << "edid: default written";
    } else if (verb == QLatin1String("sync") && t.size() == 2 && t[1] == QLatin1String("pfs")) {
        // The profile is sent as compact JSON on a single answer line.
        r.answer << "rsp sync pfs json info:" +
                        QJsonDocument(m_state.profile()).toJson(QJsonDocument::Compact);
    } else if ((verb == QLatin1String("get") || verb == QLatin1String("set")) && t.size() >= 3) {
        const QString object = t[1];
        if (object == QLatin1String("dev"))
            r = verb == QLatin1String("get") ? getDev(line, after(line, 2)) : setDev(line, after(line, 2));
        else if (object == QLatin1String("invdo"))
            r = invdo(line, verb == QLatin1String("set"), t);
        else if (object == QLatin1String("inado"))
            r = inado(line, t);
        else if (object == QLatin1String("outvdo"))
            r = outvdo(line, t);
        else
            r.answer << rsp(line + QStringLiteral(" error"));
    } else if (verb == QLatin1String("get") || verb == QLatin1String("set") ||
               verb == QLatin1String("sync")) {
        // A get, set or sync that matched no form above is echoed back with " error".
        r.answer << rsp(line + QStringLiteral(" error"));
    } else {
        // Like a real shell, an unknown command is named by its first word.
        r.answer << "sh: " + verb.toUtf8() + ": not found";
    }
    return r;
}

UnitSimInterpreter::Reply UnitSimInterpreter::getDev(const QString &line, const QString &key)
{
    Reply r;
    QString value;
    bool known = true;
    // The key is the whole rest of the line. Two-word keys such as "pos room" work, but extra
    // blanks between their words do not.
    if (key == QLatin1String("verall")) {
        r.answer << "rsp get dev verall json info:" + m_state.versionJson();
        return r;
    }
    if (key == QLatin1String("syspwr"))
        value = m_state.systemPower() ? QStringLiteral("on") : QStringLiteral("off");
    else if (key == QLatin1String("ch"))
        value = QString::number(m_state.channel());
    else if (key == QLatin1String("uartalias"))
        value = m_state.uartAlias();
    else if (key == QLatin1String("sinkswmode"))
        value = m_state.sinkMode();
    else if (key == QLatin1String("syspwrsync"))
        value = m_state.powerSync();
    else if (key == QLatin1String("autosw"))
        value = m_state.autoSwitch() ? QStringLiteral("on") : QStringLiteral("off");
    else if (key == QLatin1String("cuartdata lamphours"))
        value = QString::fromUtf8(m_state.lampHoursValue());
    else if (key == QLatin1String("runtime"))
        value = QString::number(m_state.runTime());
    else if (key == QLatin1String("macaddress"))
        value = m_state.mac();
    else if (key == QLatin1String("pos building"))
        value = m_state.building();
    else if (key == QLatin1String("pos floor"))
        value = m_state.floor();
    else if (key == QLatin1String("pos room"))
        value = m_state.hostName();
    else if (key == QLatin1String("uartpasthu"))
        value = m_state.uartPassThrough();
    else if (key == QLatin1String("ipaddr"))
        value = m_state.ip();
    else
        known = false;
    // Example: "get dev ch" with channel 3 answers "rsp get dev ch 3". An unknown key echoes the
    // whole line plus " error".
    r.answer << (known ? rsp(QStringLiteral("get dev ") + key + QLatin1Char(' ') + value)
                       : rsp(line + QStringLiteral(" error")));
    return r;
}

UnitSimInterpreter::Reply UnitSimInterpreter::setDev(const QString &line, const QString &rest)
{
    // "set dev <key> <value>": answered with the key and the value in effect afterwards.
    const QStringList t = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString key = t.value(0);
    QString now;
    // The groups are tried in order and the first that knows the key stops the search. A group may
    // turn key into two words, such as "pos building".
    const bool known =
        setDevState(rest, t, &key, &now) || setDevOutput(rest, t, &now) || setDevSetting(rest, t, &key, &now);
    Reply r;
    r.answer << (known ? rsp(QStringLiteral("set dev ") + key + QLatin1Char(' ') + now)
                       : rsp(line + QStringLiteral(" error")));
    return r;
}

bool UnitSimInterpreter::setDevState(const QString &rest, const QStringList &t, QString *key, QString *now)
{
    // The value is everything after the key, blanks included. Each branch trims it as its setting
    // needs.
    const QString value = after(rest, 1);
    bool ok = false;
    if (*key == QLatin1String("syspwr")) {
        // Example: "set dev syspwr maybe" leaves power as it was and answers with its current
        // value, such as "off".
        const bool on = parseOnOff(value, &ok);
        if (ok)
            m_state.setSystemPower(on);
        *now = m_state.systemPower() ? QStringLiteral("on") : QStringLiteral("off");
    } else if (*key == QLatin1String("ch")) {
        // Text that is not a number becomes 0 before setChannel sees it.
        m_state.setChannel(value.trimmed().toInt());
        *now = QString::number(m_state.channel());
    } else if (*key == QLatin1String("uartalias")) {
        // Stored as given, with no trimming.
        m_state.setUartAlias(value);
        *now = m_state.uartAlias();
    } else if (*key == QLatin1String("sinkswmode")) {
        const QString mode = value.trimmed().toLower();
        // Compared after lower-casing; any other mode leaves the current one.
        if (mode == QLatin1String("cec") || mode == QLatin1String("uart") || mode == QLatin1String("ir"))
            m_state.setSinkMode(mode);
        *now = m_state.sinkMode();
    } else if (*key == QLatin1String("syspwrsync")) {
        // Any non-empty text is taken, trimmed.
        if (!value.trimmed().isEmpty())
            m_state.setPowerSync(value.trimmed());
        *now = m_state.powerSync();
    } else if (*key == QLatin1String("autosw")) {
        const bool on = parseOnOff(value, &ok);
        if (ok)
            m_state.setAutoSwitch(on);
        *now = m_state.autoSwitch() ? QStringLiteral("on") : QStringLiteral("off");
    } else if (*key == QLatin1String("pos") && t.value(1) == QLatin1String("building")) {
        m_state.setBuilding(after(rest, 2));
        *key = QStringLiteral("pos building");
        *now = m_state.building();
    } else if (*key == QLatin1String("pos") && t.value(1) == QLatin1String("floor")) {
        m_state.setFloor(after(rest, 2));
        *key = QStringLiteral("pos floor");
        *now = m_state.floor();
    } else if (*key == QLatin1String("pos") && t.value(1) == QLatin1String("room")) {
        const QString room = after(rest, 2).trimmed();
        // The room name becomes the host name, so it must be one non-empty word; otherwise the old
        // name is kept and answered.
        if (!room.isEmpty() && !room.contains(QLatin1Char(' ')))
            m_state.setHostName(room);
        *key = QStringLiteral("pos room");
        *now = m_state.hostName();
    } else {
        return false;
    }
    return true;
}

bool UnitSimInterpreter::setDevOutput(const QString &rest, const QStringList &t, QString *now)
{
    // Commands sent on to the display; the answer repeats what was asked.
    const QString key = t.value(0);
    const QString value = after(rest, 1).trimmed();
    if (key == QLatin1String("cuartdataexe")) {
        // lamphours, powerstatus and displayin each fill the pass-through value. Any other value
        // leaves it unchanged but is still echoed.
        if (value == QLatin1String("lamphours"))
            m_state.setUartPassThrough(QString::number(m_state.lampHours()));
        else if (value == QLatin1String("powerstatus"))
            m_state.setUartPassThrough(m_state.displayPower() == QLatin1String("on")
                                           ? QStringLiteral("POWER ON")
                                           : QStringLiteral("POWER OFF"));
        else if (value == QLatin1String("displayin"))
            m_state.setUartPassThrough(QStringLiteral("OK"));
    } else if (key == QLatin1String("uartpwren")) {
        // The value is lower-cased so "ON" also switches the display.
        switchDisplay(QStringLiteral("uart"), value.toLower());
    } else if (key == QLatin1String("irexe")) {
        switchDisplay(QStringLiteral("ir"), value.toLower());
    } else {
        return false;
    }
    *now = value;
    return true;
}

bool UnitSimInterpreter::setDevSetting(const QString &rest, const QStringList &t, QString *key, QString *now)
{
    // Settings that only the profile shows.
    const QString value = after(rest, 1);
    const QString sub = t.value(1);
    bool ok = false;
    // Example: "cuartdata LampHours hex 01 02" stores type "hex" and data "01 02" under
    // "cuartdata.lamphours" and answers key "cuartdata LampHours" with "hex 01 02".
    if ((*key == QLatin1String("cuartdata") || *key == QLatin1String("uartdata")) && t.size() >= 3) {
        // "<which> <type> <data...>": the UART command the unit sends for that purpose
        const QString base = *key + QLatin1Char('.') + sub.toLower();
        m_state.putSetting(base + QStringLiteral(".type"), t[2]);
        m_state.putSetting(base + QStringLiteral(".data"), after(rest, 3));
        // Only the lamp-hours command causes a notification.
        if (base == QLatin1String("cuartdata.lamphours"))
            m_state.notifyLampHours();
        *key += QLatin1Char(' ') + sub;
        *now = after(rest, 2);
    } else if (*key == QLatin1String("cuartdelay") && t.size() >= 3) {
        // A non-numeric delay is stored as 0.
        m_state.putSetting(QStringLiteral("cuartdelay.") + sub.toLower(), QString::number(t[2].toInt()));
        *key += QLatin1Char(' ') + sub;
        *now = QString::number(t[2].toInt());
    } else if (*key == QLatin1String("admininfo") || *key == QLatin1String("userinfo")) {
        const QString prefix =
            *key == QLatin1String("admininfo") ? QStringLiteral("admin") : QStringLiteral("user");
        // Missing words store empty strings and extra words are not stored, yet the answer echoes
        // everything after the key.
        m_state.putSetting(prefix + QStringLiteral(".account"), t.value(1));
        m_state.putSetting(prefix + QStringLiteral(".password"), t.value(2));
        *now = value;
    } else if (*key == QLatin1String("ado_ch") || *key == QLatin1String("ircntinudelay")) {
        // ado_ch is stored under "audiochannel" and ircntinudelay under its own name, both as
        // integers with text becoming 0.
        const QString name = *key == QLatin1String("ado_ch") ? QStringLiteral("audiochannel") : *key;
        m_state.putSetting(name, QString::number(value.trimmed().toInt()));
        *now = m_state.setting(name);
    } else if (*key == QLatin1String("ircntinuen")) {
        // Any value other than on or off leaves the stored one and answers with it.
        const bool on = parseOnOff(value, &ok);
        if (ok)
            m_state.putSetting(*key, on ? QStringLiteral("on") : QStringLiteral("off"));
        *now = m_state.setting(*key);
    } else if (*key == QLatin1String("uartend") || *key == QLatin1String("uartbaud")) {
        // Any trimmed text is stored, including an empty one.
        m_state.putSetting(*key, value.trimmed());
        *now = m_state.setting(*key);
    } else {
        return false;
    }
    return true;
}

UnitSimInterpreter::Reply UnitSimInterpreter::invdo(const QString &line, bool set, const QStringList &t)
{
    Reply r;
    // Inputs 1 to 4. A missing or non-numeric index becomes 0 and is rejected.
    const int n = t.value(2).toInt();
    const QString what = t.value(3);
    if (n < 1 || n > 4) {
        r.answer << rsp(line + QStringLiteral(" error"));
    } else if (what == QLatin1String("alias")) {
        if (set)
            m_state.setInputAlias(n, after(line, 4));
        // Example: "set invdo 2 alias Blu ray" stores "Blu ray" as the alias and answers "rsp set
        // invdo 2 alias" followed by the stored alias. A get answers the same way with "get".
        r.answer << rsp(QStringLiteral("%1 invdo %2 alias %3").arg(t[0]).arg(n).arg(m_state.inputAlias(n)));
    } else if (what == QLatin1String("edid")) {
        const QString key = QStringLiteral("invdo.%1.edid").arg(n);
        if (set)
            m_state.putSetting(key, QString::number(t.value(4).toInt()));
        r.answer << rsp(QStringLiteral("%1 invdo %2 edid %3").arg(t[0]).arg(n).arg(m_state.setting(key)));
    } else {
        r.answer << rsp(line + QStringLiteral(" error"));
    }
    return r;
}

UnitSimInterpreter::Reply UnitSimInterpreter::inado(const QString &line, const QStringList &t)
{
    Reply r;
    const int n = t.value(2).toInt();
    const QString what = t.value(3);
    const bool set = t[0] == QLatin1String("set");
    // Only audio inputs 1 and 2 and the fields alias, mute and volume are known; anything else is
    // answered as an error before any change.
    if (n < 1 || n > 2 ||
        (what != QLatin1String("alias") && what != QLatin1String("mute") &&
         what != QLatin1String("volume"))) {
        r.answer << rsp(line + QStringLiteral(" error"));
        return r;
    }
    const QString key = QStringLiteral("inado.%1.%2").arg(n).arg(what);
    if (set) {
        const QString v = after(line, 4);
        bool ok = false;
        if (what == QLatin1String("alias")) {
            m_state.putSetting(key, v);
        } else if (what == QLatin1String("mute")) {
            const bool on = parseOnOff(v, &ok);
            if (ok)
                m_state.putSetting(key, on ? QStringLiteral("on") : QStringLiteral("off"));
        } else {
            // Volume must be a whole number from 0 to 100. Example: "set inado 1 volume 150"
            // changes nothing and answers the stored volume.
            const int vol = v.trimmed().toInt(&ok);
            if (ok && vol >= 0 && vol <= 100)
                m_state.putSetting(key, QString::number(vol));
        }
    }
    r.answer << rsp(QStringLiteral("%1 inado %2 %3 %4").arg(t[0]).arg(n).arg(what, m_state.setting(key)));
    return r;
}

UnitSimInterpreter::Reply UnitSimInterpreter::outvdo(const QString &line, const QStringList &t)
{
    Reply r;
    const int n = t.value(2).toInt();
    const QString what = t.value(3);
    // Only output 1 exists.
    if (n != 1) {
        r.answer << rsp(line + QStringLiteral(" error"));
    } else if (what == QLatin1String("cecimme") && t[0] == QLatin1String("set")) {
        switchDisplay(QStringLiteral("cec"), t.value(4).toLower());
        r.answer << rsp(QStringLiteral("set outvdo 1 cecimme %1").arg(t.value(4)));
    } else if (what == QLatin1String("resolution")) {
        const QString key = QStringLiteral("outvdo.1.resolution");
        // An empty value leaves the resolution as it is, so the answer shows the stored value.
        if (t[0] == QLatin1String("set") && !after(line, 4).trimmed().isEmpty())
            m_state.putSetting(key, after(line, 4).trimmed());
        r.answer << rsp(QStringLiteral("%1 outvdo 1 resolution %2").arg(t[0], m_state.setting(key)));
    } else {
        r.answer << rsp(line + QStringLiteral(" error"));
    }
    return r;
}

void UnitSimInterpreter::switchDisplay(const QString &path, const QString &value)
{
    // Example: with sink mode "cec", "set dev irexe on" records an error and leaves the display
    // power unchanged, yet the command still answers "on".
    if (value != QLatin1String("on") && value != QLatin1String("off"))
        return; // another IR code: sent, the display state is unknown to the unit
    if (path != m_state.sinkMode()) {
        m_state.recordError(QStringLiteral("display switched over %1 while the unit controls it over %2")
                                .arg(path, m_state.sinkMode()));
        return; // the display is not listening on that path
    }
    m_state.setDisplayPower(value);
}

UnitSimInterpreter::Reply UnitSimInterpreter::olderForm(const QString &line, bool *handled)
{
    // The older parameter tool: "<prefix>param s <index> <name> <value>", "<prefix>param save <index>",
    // "<prefix>get vi". The prefix comes from the product definition; any prefix is accepted
    // (glued to "param" or followed by a blank), the index may be missing.
    static const QRegularExpression paramSet(
        QStringLiteral("^(?!set |get |sync )(.*?)param s(?: +(\\d+))? +(\\S+)(?: (.*))?$"));
    // The trailing index may only be digits, so "param save abc" does not match and falls through
    // to the shell's "not found".
    static const QRegularExpression paramSave(
        QStringLiteral("^(?!set |get |sync )(.*?)param save(?: +(\\d*))?$"));
    // Has no lookahead, so plain "get vi" also matches here, with an empty prefix.
    static const QRegularExpression getVi(QStringLiteral("^(.*?)get vi$"));
    Reply r;
    *handled = true;
    QRegularExpressionMatch m = paramSet.match(line);
    if (m.hasMatch()) {
        const QString name = m.captured(3);
        // The value is percent-decoded. Example: "xparam s 3 alias Room%201" keeps alias "Room 1"
        // and answers "param s: alias=Room 1".
        const QString value = QUrl::fromPercentEncoding(m.captured(4).trimmed().toUtf8());
        m_state.keepOldParam(name, value);
        r.answer << "param s: " + name.toUtf8() + '=' + value.toUtf8();
        return r;
    }
    if (paramSave.match(line).hasMatch()) {
        // Saves all kept parameters, whatever index is given.
        m_state.saveOldParams();
        r.answer << "param save: ok";
        return r;
    }
    if (getVi.match(line).hasMatch()) {
        r.answer << "vi: 1920x1080p60";
        return r;
    }
    *handled = false;
    // An empty reply with handled false tells run to try the newer forms.
    return r;
}
