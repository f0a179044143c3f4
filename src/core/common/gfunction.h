#pragma once

#include <QByteArray>
#include <QString>

// File locations. {Documents} is the user's documents folder, {home} the home folder.
QString GetDocumentsPath();                       // {Documents}/
QString GetDocumentsSubPath(const QString &name); // {Documents}/name/, created on demand
QString GetDevListFilePath();                     // {Documents}/durezizedavi.vov, migrated
QString GetLegacyDevListFilePath();               // {home}/VUVUviveRU/durezizedavi.vov
QString GetProductConfigPath();                   // {appdir}/config.xml

bool IsValidIPAddress(const QString &text);

// Chooses Qt's own event loop over GLib's for the application object about to be made. A
// thread holding a connection to every unit has thousands of sockets: the GLib loop walks
// all of them several times per turn and again whenever one is switched on or off; Qt's own
// keeps them in a hash. Whoever set QT_NO_GLIB keeps the choice (empty: the GLib loop).
void PreferQtEventLoop();

// A value as it may stand inside one command line: every control character (0x00-0x1F and
// 0x7F: CR and LF, but also Ctrl-C, Ctrl-U, ESC and NUL) is dropped, everything else is
// kept as it is. Names that units report are offered to the user and sent on to other
// units; a control character in one would end the line early, erase what was typed before
// it or interrupt the unit's shell. Every text that goes into a command line passes here.
QString CommandLineValue(const QString &value);
QByteArray CommandLineValue(const QByteArray &value);
bool IsValidMacAddress(const QString &text);

// "true"/"yes"/"y" (any case) and "1" give true; "false"/"no"/"n" and "0" give false;
// anything else gives defaultValue.
bool StringToBool(const QString &text, bool defaultValue);

// The text without the characters an XML 1.0 file cannot carry (control characters but tab,
// line feed and carriage return; a lone half of a surrogate pair; U+FFFE, U+FFFF): what a
// text stored in the device-list file reads back as.
QString XmlSafeText(const QString &text);

class QIODevice;

// Writes everything readable from source into a temporary file beside target and renames
// it over target only when every byte is on disk; otherwise target is left as it was.
bool WriteFileAtomically(QIODevice &source, const QString &target);

// True when destination holds a copy of source. The destination is replaced atomically:
// a failed copy leaves whatever was there before, and the source is never touched.
bool CopyFileTo(const QString &source, const QString &destination, bool overwrite);
