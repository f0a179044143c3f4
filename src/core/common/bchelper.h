#pragma once

#include <QString>

// The ini file "Orvix.ini". Nothing is cached: every call opens the file, does one
// access and closes it, so a write is on disk when the call returns.
namespace bcHelper {

// The value under "/section/key"; empty when the file, section or key is absent.
QString ReadAppIniConfig(const QString &file, const QString &section, const QString &key);

// Stores a string value; false (with a logged reason) when the file cannot be written.
bool WriteAppIniConfig(const QString &file, const QString &section, const QString &key, const QString &value);

// {Documents}/DurezIzedavi/Orvix.ini; the folder is created when missing.
QString GetAppIniPath();

} // namespace bcHelper
