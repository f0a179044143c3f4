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
