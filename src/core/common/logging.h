#pragma once

#include <QLoggingCategory>

// Diagnostics by subsystem. The build defines QT_MESSAGELOGCONTEXT, so every message
// carries its source file, line and function in release builds too.
Q_DECLARE_LOGGING_CATEGORY(lcCommon)
Q_DECLARE_LOGGING_CATEGORY(lcComm)
Q_DECLARE_LOGGING_CATEGORY(lcDevice)
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcFirmware)
Q_DECLARE_LOGGING_CATEGORY(lcReporting)
Q_DECLARE_LOGGING_CATEGORY(lcSpreadsheet)
Q_DECLARE_LOGGING_CATEGORY(lcUi)

// The message pattern that shows file, line and function on every line.
void InstallLogMessagePattern();

// Debug lines ("orvix.*.debug", some twenty per unit and online check) are off unless asked
// for: the environment variable ORVIX_DEBUG_LOG, or else the key "debug" of the section "LOG"
// in the ini file, set to a true value ("1", "true", ...). Warnings always show; Qt's own
// QT_LOGGING_RULES still overrides both.
constexpr char kDebugLogEnvVar[] = "ORVIX_DEBUG_LOG";
bool IsDebugLogWanted(const QString &strIniPath);
// Applies IsDebugLogWanted to the orvix categories; returns it.
bool ApplyDebugLogSwitch(const QString &strIniPath);
