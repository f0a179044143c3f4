/*
 * Translates a profile JSON document into device command lines. ParserRspSyncPFS parses the text
 * and hands the Center object, then each Input object, then each Output object to
 * ProfileTranslation. ProfileTranslation appends lines in a fixed order to the caller's list.
 * ProfileObject reads a member only when it has the expected type, logs each value read, and
 * passes strings through CommandLineValue. A document that is not a JSON object gives an empty
 * list; members of the wrong type simply produce no line.
 */
#include "core/settings/parserrspsyncpfs.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace {

// A profile number as the unit means it: a whole number within the 32-bit signed range,
// anything else counts as 0.
int ProfileInt(const QJsonValue &value)
{
    const double d = value.toDouble();
    // JSON numbers arrive as doubles. 3.0 gives 3; 2.5, NaN and 3e9 give 0.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return 0;
    return static_cast<int>(d);
}

QString OnOff(const QJsonValue &value)
{
    // Only exactly 1 is "on"; 0, 2 and fractions give "off".
    return ProfileInt(value) == 1 ? QStringLiteral("on") : QStringLiteral("off");
}

// A text of the profile as it may stand in a command line.
QString ProfileText(const QString &strKey, const QJsonValue &value)
{
    const QString strRaw = value.toString();
    const QString strClean = CommandLineValue(strRaw);
    // Logs the raw text percent-encoded so that the control characters can be seen, with spaces
    // kept literal.
    if (strClean != strRaw)
        qCWarning(lcSettings).noquote()
            << "+++Profile value of" << strKey
            << "held control characters; they are dropped:" << strRaw.toUtf8().toPercentEncoding(" ");
    return strClean;
}

// Reads the members of one profile object. A member of another type than asked for is
// skipped without a word; every value read goes to the debug log.
class ProfileObject
{
public:
    explicit ProfileObject(const QJsonObject &object) : m_object(object) {}

    bool Has(const char *key, QJsonValue::Type type, QJsonValue *pValue = nullptr) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // A missing key has type Undefined and also returns false without a log line.
        if (value.type() != type)
            return false;
        // Logs the raw value, before any cleaning.
        qCDebug(lcSettings).noquote() << "+++Profile" << key << "=" << ValueText(value);
        if (pValue)
            *pValue = value;
        return true;
    }
    bool Number(const char *key, QJsonValue *pValue) const { return Has(key, QJsonValue::Double, pValue); }
    bool String(const char *key, QString *pText) const
    {
        QJsonValue value;
        if (!Has(key, QJsonValue::String, &value))
            return false;
        *pText = ProfileText(QLatin1String(key), value);
        return true;
    }
    // The text of a member, or empty when it is missing or not a string.
    QString StringOrEmpty(const char *key) const
    {
        QString strText;
        // String leaves strText untouched on failure, so the result stays empty.
        String(key, &strText);
        return strText;
    }
    bool Object(const char *key, QJsonObject *pObject) const
    {
        QJsonValue value;
        if (!Has(key, QJsonValue::Object, &value))
            return false;
        *pObject = value.toObject();
        return true;
    }
    bool Array(const char *key, QJsonArray *pArray) const
    {
        QJsonValue value;
        if (!Has(key, QJsonValue::Array, &value))
            return false;
        *pArray = value.toArray();
        return true;
    }

private:
    static QString ValueText(const QJsonValue &value)
    {
        if (value.isString())
            return value.toString();
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 17);
        // Has only asks for string, number, object or array types, so only object and array are
        // left here.
        return value.isObject() ? QStringLiteral("{...}") : QStringLiteral("[...]");
    }

    QJsonObject m_object;
};

// Builds the lines in order.
class ProfileTranslation
{
public:
    // Holds a reference, so the caller's list must outlive the translation.
    explicit ProfileTranslation(QStringList &lines) : m_lines(lines) {}

    void Center(const ProfileObject &center);
    void Input(const ProfileObject &input);
    void Output(const ProfileObject &output);

private:
    void Add(const QString &strLine) { m_lines.append(strLine); }
    void Account(const ProfileObject &center, const char *key, const char *command);
    void Uart(const ProfileObject &uart);
    void UartData(const ProfileObject &slot);

    QStringList &m_lines;
};

void ProfileTranslation::Account(const ProfileObject &center, const char *key, const char *command)
{
    QJsonObject info;
    // No line at all when the member is missing or is not an object.
    if (!center.Object(key, &info))
        return;
    // Always a line, a missing member giving an empty field.
    const ProfileObject account(info);
    // The multi-argument arg fills %1 to %3 in one pass, so a "%" inside the account text is not
    // substituted again.
    Add(QStringLiteral("%1 %2 %3")
            .arg(QLatin1String(command), account.StringOrEmpty("Account"),
                 account.StringOrEmpty("Password")));
}

void ProfileTranslation::Center(const ProfileObject &center)
{
    QJsonValue value;
    QString strText;
    QJsonObject object;
    // The order of these calls fixes the order of the lines: admininfo comes first and userinfo
    // last.
    Account(center, "AdminInfo", "set dev admininfo");
    // Read only so that it appears in the debug log.
    center.String("Alias", &strText); // read only
    if (center.Number("AudioChannel", &value))
        Add(QStringLiteral("set dev ado_ch %1").arg(ProfileInt(value)));
    if (center.Number("AutoSwitchEnable", &value))
        Add(QStringLiteral("set dev autosw %1").arg(OnOff(value)));
    if (center.Number("Channel", &value))
        Add(QStringLiteral("set dev ch %1").arg(ProfileInt(value)));
    // "NetworkConfig": a target's network settings are never changed by a profile.
    if (center.Object("Position", &object)) {
        // All three pos lines go out once Position is an object, with an empty field for each
        // missing member.
        const ProfileObject position(object);
        Add(QStringLiteral("set dev pos building %1").arg(position.StringOrEmpty("Building")));
        Add(QStringLiteral("set dev pos floor %1").arg(position.StringOrEmpty("Floor")));
        Add(QStringLiteral("set dev pos room %1").arg(position.StringOrEmpty("Room")));
    }
    if (center.String("SinkSwitchMode", &strText))
        Add(QStringLiteral("set dev sinkswmode %1").arg(strText));
    if (center.Number("SystemPower", &value))
        Add(QStringLiteral("set dev syspwr %1").arg(OnOff(value)));
    if (center.String("SystemPowerSync", &strText))
        Add(QStringLiteral("set dev syspwrsync %1").arg(strText));
    if (center.Object("UART", &object))
        Uart(ProfileObject(object));
    Account(center, "UserInfo", "set dev userinfo");
}

void ProfileTranslation::Uart(const ProfileObject &uart)
{
    QString strText;
    QJsonObject object;
    QJsonArray array;
    QJsonValue value;
    if (uart.String("Alias", &strText))
        Add(QStringLiteral("set dev uartalias %1").arg(strText));
    if (uart.String("End", &strText))
        Add(QStringLiteral("set dev uartend %1").arg(strText));
    if (uart.Object("IR", &object)) {
        const ProfileObject ir(object);
        if (ir.Number("ContineDelay", &value))
            Add(QStringLiteral("set dev ircntinudelay %1").arg(ProfileInt(value)));
        if (ir.Number("ContineEnable", &value))
            Add(QStringLiteral("set dev ircntinuen %1").arg(OnOff(value)));
    }
    if (uart.Object("UARTAttribute", &object)) {
        if (ProfileObject(object).String("BaudRate", &strText))
            Add(QStringLiteral("set dev uartbaud %1").arg(strText));
    }
    if (uart.Array("UARTData", &array)) {
        // Slots that are not objects are skipped.
        for (const QJsonValue &slot : qAsConst(array)) {
            if (slot.isObject())
                UartData(ProfileObject(slot.toObject()));
        }
    }
}

void ProfileTranslation::UartData(const ProfileObject &slot)
{
    struct Entry
    {
        QString strData;
        QString strType;
        // -1 is kept when "delay" is missing and then goes into the cuartdelay line as is.
        int nDelay = -1;
    };
    QList<Entry> entries;
    QJsonArray dataList;
    if (slot.Array("DataList", &dataList)) {
        for (const QJsonValue &element : qAsConst(dataList)) {
            if (!element.isObject())
                continue;
            const ProfileObject member(element.toObject());
            Entry entry;
            member.String("Data", &entry.strData);
            member.String("Type", &entry.strType);
            QJsonValue delay;
            // Entries without Data or Type still count toward the exact totals below, with empty
            // text.
            if (member.Number("delay", &delay))
                entry.nDelay = ProfileInt(delay);
            entries.append(entry);
        }
    }
    QString strAlias;
    slot.String("Alias", &strAlias);
    const auto is = [&strAlias](const char *name) {
        // Names are compared case-insensitively, so "on" and "ON" both match.
        return strAlias.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const auto data = [&entries](int n) -> QString {
        // Type first, then data, joined by a space.
        return entries.at(n).strType + QLatin1Char(' ') + entries.at(n).strData;
    };
    // The first name that matches decides; the number of entries must then be exact.
    if (is("On")) {
        // "On" needs exactly two entries. The first gives the on data and the delay; the second
        // gives the displayin data.
        if (entries.size() != 2)
            return;
        Add(QStringLiteral("set dev uartdata on %1").arg(data(0)));
        Add(QStringLiteral("set dev cuartdelay displayin %1").arg(entries.at(0).nDelay));
        Add(QStringLiteral("set dev cuartdata displayin %1").arg(data(1)));
    } else if (is("OFF")) {
        // These names need exactly one entry; any other count gives no line.
        if (entries.size() == 1)
            Add(QStringLiteral("set dev uartdata off %1").arg(data(0)));
    } else if (is("PowerStatus")) {
        if (entries.size() == 1)
            Add(QStringLiteral("set dev cuartdata powerstatus %1").arg(data(0)));
    } else if (is("LampHours")) {
        if (entries.size() == 1)
            Add(QStringLiteral("set dev cuartdata lamphours %1").arg(data(0)));
    }
}

void ProfileTranslation::Input(const ProfileObject &input)
{
    QJsonArray array;
    if (input.Array("Video", &array)) {
        // n is the 1-based position in the whole array, counting skipped elements. For example,
        // [5, {"Alias": "A"}] gives "set invdo 2 alias A".
        for (int n = 1; n <= array.size(); ++n) {
            const QJsonValue element = array.at(n - 1);
            if (!element.isObject())
                continue;
            const ProfileObject video(element.toObject());
            QString strText;
            QJsonValue value;
            if (video.String("Alias", &strText))
                Add(QStringLiteral("set invdo %1 alias %2").arg(n).arg(strText));
            // These read-only members only reach the debug log.
            video.String("EDIDFunction", &strText); // read only
            if (video.Number("EDIDIndex", &value))
                Add(QStringLiteral("set invdo %1 edid %2").arg(n).arg(ProfileInt(value)));
            video.Number("HDCPFunction", &value); // read only
            video.Number("InputEnable", &value);  // read only
            video.String("Name", &strText);       // read only
        }
    }
    if (input.Array("Audio", &array)) {
        for (int n = 1; n <= array.size(); ++n) {
            const QJsonValue element = array.at(n - 1);
            if (!element.isObject())
                continue;
            const ProfileObject audio(element.toObject());
            QString strText;
            QJsonValue value;
            if (audio.String("Alias", &strText))
                Add(QStringLiteral("set inado %1 alias %2").arg(n).arg(strText));
            if (audio.Number("InputEnable", &value))
                Add(QStringLiteral("set inado %1 mute %2").arg(n).arg(OnOff(value)));
            if (audio.Number("Volume", &value))
                Add(QStringLiteral("set inado %1 volume %2").arg(n).arg(ProfileInt(value)));
        }
    }
}

void ProfileTranslation::Output(const ProfileObject &output)
{
    QJsonArray array;
    if (!output.Array("Video", &array))
        return;
    for (int n = 1; n <= array.size(); ++n) {
        const QJsonValue element = array.at(n - 1);
        if (!element.isObject())
            continue;
        const QJsonObject video = element.toObject();
        // An element without the key produces no line.
        if (!video.contains(QLatin1String("Sclaer")))
            continue;
        // Present but not an object: the line still goes out, with an empty resolution.
        QJsonObject scaler;
        // If the member is not an object, scaler stays empty and the resolution comes out empty.
        ProfileObject(video).Object("Sclaer", &scaler);
        const ProfileObject sclaer(scaler);
        QJsonValue autoEnable;
        QString strResolution;
        // AutoEnable equal to 1 sends "auto" and ignores Resolution.
        if (sclaer.Number("AutoEnable", &autoEnable) && OnOff(autoEnable) == QLatin1String("on"))
            strResolution = QStringLiteral("auto");
        else
            strResolution = sclaer.StringOrEmpty("Resolution");
        Add(QStringLiteral("set outvdo %1 resolution %2").arg(n).arg(strResolution));
    }
}

} // namespace

void ParserRspSyncPFS(const QByteArray &strProfile, QStringList &listCommands)
{
    // Cleared first so that a parse failure leaves an empty list.
    listCommands.clear();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(strProfile, &error);
    // A valid document whose root is an array is rejected too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCDebug(lcSettings) << "+++Profile is not a JSON object:" << error.errorString();
        return;
    }
    const ProfileObject root(document.object());
    ProfileTranslation translation(listCommands);
    QJsonObject center;
    if (root.Object("Center", &center))
        translation.Center(ProfileObject(center));
    QJsonArray array;
    // The Input array is reused for Output; Array only assigns when the member is found.
    if (root.Array("Input", &array)) {
        for (const QJsonValue &element : qAsConst(array)) {
            if (element.isObject())
                translation.Input(ProfileObject(element.toObject()));
        }
    }
    if (root.Array("Output", &array)) {
        for (const QJsonValue &element : qAsConst(array)) {
            if (element.isObject())
                translation.Output(ProfileObject(element.toObject()));
        }
    }
}
