#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The ini file "Orvix.ini". Nothing is cached: every call opens the file, does one
// access and closes it, so a write is on disk when the call returns.
namespace bcHelper {

// The value under "/section/key"; empty when the file, section or key is absent.
QString ReadAppIniConfig(const QString &file, const QString &section, const QString &key);

// Stores a string value; false (with a logged reason) when the file cannot be written.
bool WriteAppIniConfig(const QString &file, const QString &section, const QString &key, const QString &value);

// {Documents}/DurezIzedavi/Orvix.ini; the folder is created when missing.
QString GetAppIniPath();

// Whether the ini file can be handed to the settings class: absent, or a small text of
// sections and "key=value" lines that it reads without a format error and that holds no
// stored typed value (this program writes strings only; a damaged "@Variant(...)" value
// makes the settings class allocate without bound when it rewrites the file). A
// damaged file is neither read (every value reads empty) nor written.
bool IsAppIniSound(const QString &file);

// The start-up check of the ini file.
enum E_IniCheck {
    E_IC_SOUND = 0,      // absent or sound: nothing done
    E_IC_KEPT_ASIDE = 1, // damaged: renamed to "<name>.damaged-<time>"; the program starts
                         // from defaults and writes a new one
    E_IC_NOT_KEPT = 2,   // damaged and it could not be moved: left as it is, never read
                         // nor written in this run
};
// A damaged file is moved aside (its new path in *pKeptAs) so that the program starts from
// defaults; the user is told by the caller.
E_IniCheck CheckAppIni(const QString &file, QString *pKeptAs = nullptr);

// Largest ini file accepted: the few values this program keeps take well under 1 KiB.
constexpr qint64 kMaxAppIniBytes = 64 * 1024;

// Expands an address-range text into single addresses, appended to out (the caller clears
// it). Items are separated by ","; an item is one address, or a start address, "-" and an
// end "c.d" replacing the start's third and fourth octet ("192.168.1.1-5.100"). Returns 0,
// or at the first bad item: -1 bad start address, -2 end not two parts, -3 / -4 end third /
// fourth octet outside 0..255, -5 end third octet below the start's, -6 same third octet
// and end fourth octet below the start's, -7 an item without "-" that is no address (an
// empty item too). The items before a bad one stay in out; duplicates stay.
qint8 ParserIPRange(const QString &text, QList<QString> &out);

// The runs of decimal digits 0-9 in text, in order, appended to out (the caller clears it);
// returns how many were found. "45% of 2 parts" gives "45" and "2".
int getDigitInStr(const QString &text, QStringList &out);

} // namespace bcHelper
