/*
 * Keeps one simulated unit's state and turns it into the unit's outward forms: notification lines,
 * the version and profile JSON, the binary discovery reply, a status web page and the firmware
 * install steps. Defaults come from the UnitSetup passed to the constructor, and resetToDefaults
 * restores them later. Each setter that really changes a value queues a notification, and the
 * caller collects the queue with takeNotifications. Firmware goes through acceptFirmware, then
 * beginInstall, then repeated advanceInstall calls until one returns true. Run time is measured
 * against the injected UnitSimClock, so a test clock controls it.
 */
#include "unitsimstate.h"

#include "unitsimclock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
// The reply ends with the room slot, 616 plus 256 bytes, which gives 872.
constexpr int kDiscoverySize = 872;

QString onOff(bool b)
{
    return b ? QStringLiteral("on") : QStringLiteral("off");
}

QString macFromAddress(const QHostAddress &a)
{
    const quint32 v = a.toIPv4Address();
    return QStringLiteral("02:00:%1:%2:%3:%4")
        .arg((v >> 24) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((v >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(v & 0xFF, 2, 16, QLatin1Char('0'));
}

// Copies text into a zero-filled buffer. With terminate set, at most width-1 bytes are written, so
// the slot's last byte stays NUL. Without it, the text is cut or padded with 'X' to the full
// width, so no NUL ends the slot: width 32 and "abc" give "abc" followed by 29 X's.
void putSlot(QByteArray &d, int offset, int width, const QByteArray &text, bool terminate = true)
{
    QByteArray t = text.left(terminate ? width - 1 : width);
    if (!terminate)
        while (t.size() < width)
            t += 'X';
    for (int i = 0; i < t.size(); ++i)
        d[offset + i] = t[i];
}
} // namespace

// Forms the wire line for a change, e.g. key "dev ch" and value "2" give "notify dev ch 2".
QByteArray UnitSimState::Notification::line() const
{
    QByteArray text = value.toUtf8();
    text.replace('\r', ' ').replace('\n', ' '); // a value never breaks the line
    return "notify " + key.toUtf8() + ' ' + text;
}

// The spec copy is adjusted before resetToDefaults reads it, so the derived host name also becomes
// the default display text.
UnitSimState::UnitSimState(const UnitSetup &spec, UnitSimClock *clock)
    : m_spec(spec), m_clock(clock), m_address(spec.address), m_faults(spec.faults), m_habits(spec.habits)
{
    m_mac = spec.mac.isEmpty() ? macFromAddress(m_address) : spec.mac;
    if (m_spec.hostName.isEmpty())
        m_spec.hostName = QStringLiteral("%1-U%2")
                              .arg(isTx() ? UnitSimDefaults::txModel() : UnitSimDefaults::rxModel())
                              .arg(m_address.toIPv4Address() & 0xFFFF);
    // Any negotiation value outside 1..6, including 0, falls back to 1.
    if (m_spec.negotiation < 1 || m_spec.negotiation > 6)
        m_spec.negotiation = 1;
    resetToDefaults();
    // The power-on moment is placed in the past so that runTime starts at the configured seconds.
    m_poweredOnAt = m_clock->now().addSecs(-spec.runTimeSeconds);
}

// ---- defaults -------------------------------------------------------------------------------

void UnitSimState::resetToDefaults()
{
    // Restores every user-changeable field from the spec and rebuilds the settings object. It does
    // not touch the notification queue, the profile extras or the address.
    m_hostName = m_spec.hostName;
    m_building = m_spec.building;
    m_floor = m_spec.floor;
    m_display = m_spec.display.isEmpty() ? m_spec.hostName : m_spec.display;
    m_systemPower = m_spec.systemPower;
    // An out-of-range spec channel is clamped, so 0 becomes 1 and 9 becomes 4.
    m_channel = qBound(1, m_spec.channel, 4);
    m_inputAliases = m_spec.inputAliases;
    // Pads the list to four inputs: a spec giving only "A" yields "A", "HDMI2", "HDMI3", "HDMI4".
    // A longer list is kept as it is.
    while (m_inputAliases.size() < 4)
        m_inputAliases << QStringLiteral("HDMI%1").arg(m_inputAliases.size() + 1);
    m_uartAlias = m_spec.uartAlias;
    m_sinkMode = m_spec.sinkMode;
    m_powerSync = m_spec.powerSync;
    m_autoSwitch = m_spec.autoSwitch;
    m_lampHours = m_spec.lampHours;
    m_uartPassThrough = m_spec.uartPassThrough;
    m_coreVersion = m_spec.coreVersion;
    m_inVideoVersion = m_spec.inVideoVersion;
    m_extraVersion = m_spec.extraVersion;
    initSettings();
}

void UnitSimState::initSettings()
{
    // Replaces the whole object, so "param." entries stored by saveOldParams are lost on a reset.
    m_settings = QJsonObject{
        {"admin.account", "admin"},
        {"admin.password", "admin"},
        {"user.account", "user"},
        {"user.password", "user"},
        {"audiochannel", "1"},
        {"uartend", "0d"},
        {"uartbaud", "9600"},
        {"ircntinudelay", "300"},
        {"ircntinuen", "off"},
        {"uartdata.on.type", "hex"},
        {"uartdata.on.data", "2A706F773D6F6E230D"},
        {"cuartdelay.displayin", "3000"},
        {"cuartdata.displayin.type", "hex"},
        {"cuartdata.displayin.data", "2A736F757263653D68646D69230D"},
        {"uartdata.off.type", "hex"},
        {"uartdata.off.data", "2A706F773D6F6666230D"},
        {"cuartdata.powerstatus.type", "hex"},
        {"cuartdata.powerstatus.data", "2A706F773D3F230D"},
        {"cuartdata.lamphours.type", "hex"},
        {"cuartdata.lamphours.data", "2A6C74696D3D3F230D"},
    };
    // EDID slots exist for the four video inputs; the profile reads them back as integers.
    for (int n = 1; n <= 4; ++n)
        m_settings.insert(QStringLiteral("invdo.%1.edid").arg(n), QStringLiteral("0"));
    const QStringList audio = {QStringLiteral("HDMI-Audio"), QStringLiteral("Analog")};
    // Audio entries exist only for the two named inputs, and profile reads exactly n = 1 and 2.
    for (int n = 1; n <= audio.size(); ++n) {
        m_settings.insert(QStringLiteral("inado.%1.alias").arg(n), audio[n - 1]);
        m_settings.insert(QStringLiteral("inado.%1.mute").arg(n), QStringLiteral("off"));
        m_settings.insert(QStringLiteral("inado.%1.volume").arg(n), QStringLiteral("80"));
    }
    m_settings.insert(QStringLiteral("outvdo.1.resolution"), QStringLiteral("auto"));
}

// ---- run time ---------------------------------------------------------------------------

qint64 UnitSimState::runTime() const
{
    // Clamped at zero, so a clock that moves before the power-on moment reports 0 rather than a
    // negative time.
    return qMax<qint64>(0, m_poweredOnAt.secsTo(m_clock->now()));
}

void UnitSimState::setRunTime(qint64 seconds)
{
    m_poweredOnAt = m_clock->now().addSecs(-seconds);
}

void UnitSimState::restartRunTime()
{
    m_poweredOnAt = m_clock->now();
}

void UnitSimState::recordError(const QString &error)
{
    // Also written to the log with the unit's address, so failures show up without querying the
    // unit.
    keep(m_errors, error);
    qWarning("unit %s: %s", qPrintable(ip()), qPrintable(error));
}

// ---- state changes --------------------------------------------------------------------------

void UnitSimState::notify(const QString &key, const QString &value)
{
    m_notifications << Notification{key, value};
}

QList<UnitSimState::Notification> UnitSimState::takeNotifications()
{
    // Swapping hands over the queued notifications and leaves the queue empty, so each one is
    // delivered once.
    QList<Notification> taken;
    taken.swap(m_notifications);
    return taken;
}

void UnitSimState::setSystemPower(bool on)
{
    // Like the other setters, this is a no-op when the value is unchanged, so repeated commands
    // queue no duplicate notifications.
    if (on == m_systemPower)
        return;
    m_systemPower = on;
    notify(QStringLiteral("dev syspwr"), onOff(on));
}

void UnitSimState::setChannel(int input)
{
    // Inputs outside 1..4 are ignored silently, with no notification.
    if (input < 1 || input > 4 || input == m_channel)
        return;
    m_channel = input;
    notify(QStringLiteral("dev ch"), QString::number(input));
}

QString UnitSimState::inputAlias(int input) const
{
    return (input >= 1 && input <= 4) ? m_inputAliases.at(input - 1) : QString();
}

void UnitSimState::setInputAlias(int input, const QString &alias)
{
    // Notification keys carry the input number, e.g. input 2 gives "invdo 2 alias".
    if (input < 1 || input > 4 || m_inputAliases[input - 1] == alias)
        return;
    m_inputAliases[input - 1] = alias;
    notify(QStringLiteral("invdo %1 alias").arg(input), alias);
}

void UnitSimState::setUartAlias(const QString &alias)
{
    if (alias == m_uartAlias)
        return;
    m_uartAlias = alias;
    notify(QStringLiteral("dev uartalias"), alias);
}

void UnitSimState::setSinkMode(const QString &mode)
{
    if (mode == m_sinkMode)
        return;
    m_sinkMode = mode;
    notify(QStringLiteral("dev sinkswmode"), mode);
}

void UnitSimState::setPowerSync(const QString &value)
{
    if (value == m_powerSync)
        return;
    m_powerSync = value;
    notify(QStringLiteral("dev syspwrsync"), value);
}

void UnitSimState::setAutoSwitch(bool on)
{
    if (on == m_autoSwitch)
        return;
    m_autoSwitch = on;
    notify(QStringLiteral("dev autosw"), onOff(on));
}

void UnitSimState::setLampHours(int hours)
{
    if (hours == m_lampHours)
        return;
    m_lampHours = hours;
    // The value carries the data type as well, e.g. "1200 hex" with the default settings.
    notify(QStringLiteral("dev cuartdata lamphours"), QString::fromUtf8(lampHoursValue()));
}

void UnitSimState::setUartPassThrough(const QString &text)
{
    m_uartPassThrough = text; // the display answered: always reported, even when unchanged
    notify(QStringLiteral("dev uartpasthu"), text);
}

void UnitSimState::setBuilding(const QString &building)
{
    if (building == m_building)
        return;
    m_building = building;
    notify(QStringLiteral("dev pos building"), building);
}

void UnitSimState::setFloor(const QString &floor)
{
    if (floor == m_floor)
        return;
    m_floor = floor;
    notify(QStringLiteral("dev pos floor"), floor);
}

void UnitSimState::setHostName(const QString &hostName)
{
    // An empty name is refused, so the room and the default display text never become empty here.
    if (hostName.isEmpty() || hostName == m_hostName)
        return;
    if (m_display == m_hostName)
        m_display = hostName; // the room text follows the room unless it was set apart
    m_hostName = hostName;
    notify(QStringLiteral("dev pos room"), hostName);
}

void UnitSimState::setPosition(const QString &building, const QString &floor, const QString &room)
{
    // Returns early only when building and floor match and the room is empty or unchanged. An
    // empty room means "keep the current room", not "clear it".
    if (building == m_building && floor == m_floor && (room.isEmpty() || room == m_hostName))
        return;
    m_building = building;
    m_floor = floor;
    if (!room.isEmpty()) {
        if (m_display == m_hostName)
            m_display = room;
        m_hostName = room;
    }
    // One summary notification covers all three fields rather than one per field.
    notify(QStringLiteral("dev pos all"), QStringLiteral("changed"));
}

void UnitSimState::setVersions(const QString &core, const QString &inVideo, const QString &extra)
{
    // Sets the versions with no notification, unlike advanceInstall, which reports progress.
    m_coreVersion = core;
    m_inVideoVersion = inVideo;
    m_extraVersion = extra;
}

void UnitSimState::notifyUpdate(const QString &value)
{
    notify(QStringLiteral("dev update"), value);
}

void UnitSimState::notifyLampHours()
{
    notify(QStringLiteral("dev cuartdata lamphours"), QString::fromUtf8(lampHoursValue()));
}

void UnitSimState::keepOldParam(const QString &name, const QString &value)
{
    // Stored as "name=value" and applied only when saveOldParams runs.
    m_oldParams << name + QLatin1Char('=') + value;
}

void UnitSimState::saveOldParams()
{
    for (const QString &p : qAsConst(m_oldParams)) {
        const QString name = p.section(QLatin1Char('='), 0, 0);
        // Splits at the first '=' only, so "x=a=b" keeps the value "a=b".
        const QString value = p.section(QLatin1Char('='), 1);
        // "name=Lobby" renames the unit through setHostName, which notifies. "name=Main Hall"
        // contains a space, so it is stored under "param.name" like any other parameter, e.g.
        // "gain=5" becomes "param.gain".
        if (name == QLatin1String("name") && !value.isEmpty() && !value.contains(QLatin1Char(' ')))
            setHostName(value);
        else
            m_settings.insert(QStringLiteral("param.") + name, value);
    }
    // Cleared afterwards so that a second save does not apply the same parameters again.
    m_oldParams.clear();
}

QByteArray UnitSimState::lampHoursValue() const
{
    // The unit reports the hours it last read from the display with the data type of its
    // lamp-hours query ("1200 hex").
    return QByteArray::number(m_lampHours) + ' ' +
           setting(QStringLiteral("cuartdata.lamphours.type")).toUtf8();
}

// ---- answers that are documents ---------------------------------------------------------

QByteArray UnitSimState::banner() const
{
    return "Welcome to the unit command service (firmware " + m_coreVersion.toUtf8() + ")";
}

QByteArray UnitSimState::versionJson() const
{
    const QString side = isTx() ? QStringLiteral("TX") : QStringLiteral("RX");
    const QString third = isTx() ? QStringLiteral("TX-WallBoard") : QStringLiteral("RX-Scaler");
    auto entry = [](const QString &type, const QString &name, const QString &number) {
        return QJsonObject{{"Type", type}, {"Name", name}, {"Number", number}};
    };
    const QJsonArray list{entry("ARM", side + "-Core", m_coreVersion),
                          entry("MCU", side + "-In-Video", m_inVideoVersion),
                          entry("MCU", third, m_extraVersion)};
    // The three entries are always in the order core, in-video, extra. The third entry's name
    // depends on the unit type.
    return QJsonDocument(QJsonObject{{"VersionInfo", list}}).toJson(QJsonDocument::Compact);
}

QJsonObject UnitSimState::profile() const
{
    // setting() values are strings, and num converts them with toInt, so a non-numeric stored
    // value appears as 0 in the profile.
    auto s = [this](const char *key) { return setting(QLatin1String(key)); };
    auto num = [this](const QString &key) { return setting(key).toInt(); };
    auto entry = [](const QString &type, const QString &data, int delay) {
        return QJsonObject{{"Data", data}, {"Type", type}, {"delay", delay}};
    };
    // The "On" entry carries two commands. Its first delay comes from the cuartdelay.displayin
    // setting, and the other entries use delay 0.
    QJsonArray uartData{
        QJsonObject{
            {"Alias", "On"},
            {"DataList", QJsonArray{entry(s("uartdata.on.type"), s("uartdata.on.data"),
                                          num(QStringLiteral("cuartdelay.displayin"))),
                                    entry(s("cuartdata.displayin.type"), s("cuartdata.displayin.data"), 0)}}},
        QJsonObject{{"Alias", "OFF"},
                    {"DataList", QJsonArray{entry(s("uartdata.off.type"), s("uartdata.off.data"), 0)}}},
        QJsonObject{{"Alias", "PowerStatus"},
                    {"DataList",
                     QJsonArray{entry(s("cuartdata.powerstatus.type"), s("cuartdata.powerstatus.data"), 0)}}},
        QJsonObject{
            {"Alias", "LampHours"},
            {"DataList", QJsonArray{entry(s("cuartdata.lamphours.type"), s("cuartdata.lamphours.data"), 0)}}},
    };
    // The room and the alias both come from the host name, and Location joins building and floor
    // with a slash.
    const QJsonObject center{
        {"AdminInfo", QJsonObject{{"Account", s("admin.account")}, {"Password", s("admin.password")}}},
        {"Alias", m_hostName},
        {"AudioChannel", num(QStringLiteral("audiochannel"))},
        {"AutoSwitchEnable", m_autoSwitch ? 1 : 0},
        {"Channel", m_channel},
        {"NetworkConfig",
         QJsonObject{{"IPv4", QJsonObject{{"Gateway", "127.0.0.1"}, {"IP", ip()}, {"Mask", "255.0.0.0"}}},
                     {"Mode", "static"}}},
        {"Position", QJsonObject{{"Building", m_building},
                                 {"Device", isTx() ? "TX" : "RX"},
                                 {"Floor", m_floor},
                                 {"Location", QString(m_building + "/" + m_floor)},
                                 {"Room", m_hostName}}},
        {"SinkSwitchMode", m_sinkMode},
        {"SystemPower", m_systemPower ? 1 : 0},
        {"SystemPowerSync", m_powerSync},
        {"UART",
         QJsonObject{{"Alias", m_uartAlias},
                     {"End", s("uartend")},
                     {"IR", QJsonObject{{"ContineDelay", num(QStringLiteral("ircntinudelay"))},
                                        {"ContineEnable", s("ircntinuen") == QLatin1String("on") ? 1 : 0}}},
                     {"UARTAttribute", QJsonObject{{"BaudRate", s("uartbaud")}}},
                     {"UARTData", uartData}}},
        {"UserInfo", QJsonObject{{"Account", s("user.account")}, {"Password", s("user.password")}}},
    };
    QJsonArray video, audio;
    for (int n = 1; n <= 4; ++n)
        video << QJsonObject{{"Alias", m_inputAliases[n - 1]},
                             {"EDIDFunction", "default"},
                             {"EDIDIndex", num(QStringLiteral("invdo.%1.edid").arg(n))},
                             {"HDCPFunction", 1},
                             {"InputEnable", 1},
                             {"Name", QStringLiteral("HDMI%1").arg(n)}};
    // Volumes and aliases come from settings, so changes made through the settings object show up
    // here without any dedicated field.
    for (int n = 1; n <= 2; ++n)
        audio << QJsonObject{
            {"Alias", setting(QStringLiteral("inado.%1.alias").arg(n))},
            {"InputEnable", setting(QStringLiteral("inado.%1.mute").arg(n)) == QLatin1String("on") ? 1 : 0},
            {"Volume", num(QStringLiteral("inado.%1.volume").arg(n))}};
    // "auto" is reported as AutoEnable 1 with a fixed 1920x1080p60 resolution. Any other stored
    // value is passed through as the resolution with AutoEnable 0.
    const QString res = setting(QStringLiteral("outvdo.1.resolution"));
    const QJsonObject scaler{
        {"AutoEnable", res == QLatin1String("auto") ? 1 : 0},
        {"Resolution", res == QLatin1String("auto") ? QStringLiteral("1920x1080p60") : res}};
    QJsonObject root{
        {"Center", center},
        {"Input", QJsonArray{QJsonObject{{"Video", video}, {"Audio", audio}}}},
        {"Output", QJsonArray{QJsonObject{{"Video", QJsonArray{QJsonObject{{"Sclaer", scaler}}}}}}}};
    // Extra entries are inserted last, so one with the same top-level key replaces the built-in
    // Center, Input or Output.
    for (auto it = m_profileExtra.begin(); it != m_profileExtra.end(); ++it)
        root.insert(it.key(), it.value());
    return root;
}

QByteArray UnitSimState::discoveryReply() const
{
    // An empty reply means the unit does not answer discovery at all, either because it is offline
    // or because the Silent fault is set.
    if (!m_online || m_faults.discovery == UnitFaults::Discovery::Silent)
        return {};
    // The buffer starts as all zeros, so bytes 6 and 7 and any unused slot space stay NUL.
    QByteArray d(kDiscoverySize, '\0');
    // Header: magic, format 1, unit type (1 TX, 2 RX); then the model and firmware text.
    d[0] = 'O';
    d[1] = 'V';
    d[2] = 'X';
    d[3] = '\0';
    d[4] = 1;
    d[5] = isTx() ? 1 : 2;
    const bool terminate = m_faults.discovery != UnitFaults::Discovery::NoTerminator;
    // The model is the part of the host name before the first '-', e.g. "<model>-U258" gives
    // "<model>". A name without '-' is used whole.
    const QString model = m_hostName.section(QLatin1Char('-'), 0, 0);
    putSlot(d, 8, 32, (model + ' ' + m_coreVersion).toUtf8(), terminate);
    const QByteArray mac = m_faults.discovery == UnitFaults::Discovery::BadMac
                               ? QByteArray("02:00:zz:00:00:0g")
                               : m_mac.toUtf8();
    // Fixed slot offsets: model text at 8, MAC at 40, display at 72, building at 104, floor at
    // 360, room at 616, each slot 32 or 256 bytes wide.
    putSlot(d, 40, 32, mac, terminate);
    putSlot(d, 72, 32, m_display.toUtf8(), terminate);
    putSlot(d, 104, 256, m_building.toUtf8(), terminate);
    putSlot(d, 360, 256, m_floor.toUtf8(), terminate);
    putSlot(d, 616, 256, m_hostName.toUtf8(), terminate);
    // 72 bytes keep the header, the model and the MAC slot, and drop the display text onward.
    if (m_faults.discovery == UnitFaults::Discovery::Short)
        d.truncate(72);
    return d;
}

// ---- firmware ---------------------------------------------------------------------------

bool UnitSimState::acceptFirmware(const QString &field, const QString &fileName, qint64 size)
{
    // Every upload is recorded, including the ones refused just below.
    keep(m_uploads, QStringLiteral("%1:%2:%3").arg(field, fileName).arg(size));
    if (field != QLatin1String("ARM") && field != QLatin1String("MCU_CORE"))
        return false;
    // A later accepted upload replaces the pending one, so only the last file can be installed.
    m_pendingPart = field;
    m_pendingFileName = fileName;
    return true;
}

QString UnitSimState::versionFromFileName(const QString &fileName, const QString &current) const
{
    // Takes the first dotted number in the file name: "core_2.1.7.bin" gives "2.1.7", and "fw_3.0"
    // gives "3.0".
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+\\.\\d+(?:\\.\\d+)*)")).match(fileName);
    if (m.hasMatch())
        return m.captured(1);
    QStringList parts = current.split(QLatin1Char('.'));
    // Without a number in the name, the last component of the current version goes up by one:
    // "1.4" becomes "1.5".
    parts.last() = QString::number(parts.last().toInt() + 1);
    return parts.join(QLatin1Char('.'));
}

bool UnitSimState::beginInstall(const QString &parameter)
{
    const QString wanted = parameter == QLatin1String("arm")        ? QStringLiteral("ARM")
                           : parameter == QLatin1String("mcu_core") ? QStringLiteral("MCU_CORE")
                                                                    : QString();
    // Refuses when the parameter names no known part, when it does not match the pending upload,
    // or when an install is already running (step 0 or more).
    if (wanted.isEmpty() || wanted != m_pendingPart || m_installStep >= 0)
        return false;
    m_installPart = m_pendingPart;
    // MCU_CORE derives its fallback version from the in-video version. advanceInstall later gives
    // it to both MCU versions.
    m_installVersion = versionFromFileName(m_pendingFileName,
                                           wanted == QLatin1String("ARM") ? m_coreVersion : m_inVideoVersion);
    // Clearing the pending part means the same upload can be installed only once.
    m_pendingPart.clear();
    m_installStep = 0;
    return true;
}

bool UnitSimState::advanceInstall()
{
    if (m_installStep < 0)
        return false;
    // Each call adds 20 and reports it, so the updates read 20%, 40%, 60%, 80% and 100%, and the
    // fifth call completes the install.
    m_installStep += 20;
    notifyUpdate(QStringLiteral("%1%").arg(m_installStep));
    if (m_installStep < 100)
        return false;
    // -1 marks "no install running" again, so beginInstall can start the next one.
    m_installStep = -1;
    if (m_installPart == QLatin1String("ARM")) {
        m_coreVersion = m_installVersion;
    } else {
        m_inVideoVersion = m_installVersion;
        m_extraVersion = m_installVersion;
    }
    return true;
}

// ---- web interface ----------------------------------------------------------------------

QString UnitSimState::webPage() const
{
    // Keys and values are HTML-escaped, so names containing markup show as text.
    auto row = [](const QString &k, const QString &v) {
        return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(k.toHtmlEscaped(), v.toHtmlEscaped());
    };
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                       "<body><h1>%1</h1>\n<table>\n")
            .arg(m_hostName.toHtmlEscaped());
    html += row(QStringLiteral("Type"), isTx() ? QStringLiteral("TX") : QStringLiteral("RX"));
    html += row(QStringLiteral("IP address"), ip());
    html += row(QStringLiteral("MAC address"), m_mac);
    html += row(QStringLiteral("Building"), m_building);
    html += row(QStringLiteral("Floor"), m_floor);
    html += row(QStringLiteral("System power"), onOff(m_systemPower));
    html += row(QStringLiteral("Input"), QString::number(m_channel));
    for (int n = 1; n <= 4; ++n)
        html += row(QStringLiteral("Input %1 alias").arg(n), m_inputAliases[n - 1]);
    html += row(QStringLiteral("Display model"), m_uartAlias);
    html += row(QStringLiteral("Display control"), m_sinkMode);
    html += row(QStringLiteral("Display power"), m_displayPower);
    html += row(QStringLiteral("Lamp hours"), QString::number(m_lampHours));
    html += row(QStringLiteral("Run time (s)"), QString::number(runTime()));
    // Lists the three versions in the same order as versionJson: core, in-video, extra.
    html +=
        row(QStringLiteral("Firmware"), m_coreVersion + " / " + m_inVideoVersion + " / " + m_extraVersion);
    html += QStringLiteral("</table></body></html>\n");
    return html;
}
