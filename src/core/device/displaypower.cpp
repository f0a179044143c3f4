/*
 * Builds the line that switches a unit's display for its reported control mode, the schedule
 * command that switches all three ways at once, and the cleaned lamp-hours text; the three
 * functions are independent and share only the on/off wording.
 */
#include "core/device/displaypower.h"

namespace {
QString OnOff(bool bOn)
{
    return bOn ? QStringLiteral("on") : QStringLiteral("off");
}
} // namespace

namespace DisplayPower {

QByteArray Command(const QString &strMode, bool bOn)
{
    QString strTemplate;
    if (strMode == QLatin1String("cec"))
        strTemplate = QStringLiteral("set outvdo 1 cecimme %1");
    else if (strMode == QLatin1String("uart"))
        strTemplate = QStringLiteral("set dev uartpwren %1");
    else if (strMode == QLatin1String("ir"))
        strTemplate = QStringLiteral("set dev irexe %1");
    else
        return QByteArray();
    // Only a matched mode reaches this line, and arg fills its single placeholder: for example
    // "ir" with true gives "set dev irexe on".
    return strTemplate.arg(OnOff(bOn)).toLatin1();
}

QString ScheduleCommand(bool bOn)
{
    const QString strValue = OnOff(bOn);
    return QStringLiteral("set outvdo 1 cecimme %1||set dev uartpwren %2||set dev irexe %3")
        .arg(strValue, strValue, strValue);
}

QString CleanLampHours(const QString &strValue)
{
    QString strHours = strValue.trimmed();
    strHours.remove(QLatin1String("hex"), Qt::CaseInsensitive);
    strHours.remove(QLatin1String("str"), Qt::CaseInsensitive);
    return strHours.trimmed();
}

} // namespace DisplayPower
