/*
 * Defines the program's logging categories under "orvix." names, sets the message format and turns
 * debug output on or off from the environment or the ini file; the debug switch reads its setting
 * each time it is called.
 */
#include "core/common/logging.h"

#include "core/common/bchelper.h"
#include "core/common/gfunction.h"

Q_LOGGING_CATEGORY(lcCommon, "orvix.common")
Q_LOGGING_CATEGORY(lcComm, "orvix.comm")
Q_LOGGING_CATEGORY(lcDevice, "orvix.device")
Q_LOGGING_CATEGORY(lcRegistry, "orvix.registry")
Q_LOGGING_CATEGORY(lcDiscovery, "orvix.discovery")
Q_LOGGING_CATEGORY(lcSettings, "orvix.settings")
Q_LOGGING_CATEGORY(lcFirmware, "orvix.firmware")
Q_LOGGING_CATEGORY(lcReporting, "orvix.reporting")
Q_LOGGING_CATEGORY(lcSpreadsheet, "orvix.spreadsheet")
Q_LOGGING_CATEGORY(lcUi, "orvix.ui")

void InstallLogMessagePattern()
{
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-category}%{category} %{endif}"
                                      "%{file}:%{line} %{function}: %{message}"));
}

bool IsDebugLogWanted(const QString &strIniPath)
{
    // The environment variable wins even when its value is not recognised: "maybe" gives false
    // whatever the ini file says.
    if (qEnvironmentVariableIsSet(kDebugLogEnvVar))
        return StringToBool(qEnvironmentVariable(kDebugLogEnvVar), false);
    if (strIniPath.isEmpty())
        return false;
    return StringToBool(
        bcHelper::ReadAppIniConfig(strIniPath, QStringLiteral("LOG"), QStringLiteral("debug")), false);
}

bool ApplyDebugLogSwitch(const QString &strIniPath)
{
    const bool bWanted = IsDebugLogWanted(strIniPath);
    // setFilterRules replaces any earlier rules; an empty rule string shows all debug output, and
    // the other rule hides only the debug level of the "orvix." categories.
    QLoggingCategory::setFilterRules(bWanted ? QString() : QStringLiteral("orvix.*.debug=false"));
    return bWanted;
}
