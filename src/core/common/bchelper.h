#pragma once

#include <QList>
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

// Expands an address-range text into single addresses, appended to out (the caller clears
// it). Items are separated by ","; an item is one address, or a start address, "-" and an
// end "c.d" replacing the start's third and fourth octet ("192.168.1.1-5.100"). Returns 0,
// or at the first bad item: -1 bad start address, -2 end not two parts, -3 / -4 end third /
// fourth octet outside 0..255, -5 end third octet below the start's, -6 same third octet
// and end fourth octet below the start's, -7 an item without "-" that is no address (an
// empty item too). The items before a bad one stay in out; duplicates stay.
qint8 ParserIPRange(const QString &text, QList<QString> &out);

} // namespace bcHelper
