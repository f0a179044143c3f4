#include "core/common/logging.h"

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
