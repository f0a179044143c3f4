#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// Where the replaceable logo lives and how it is loaded, for the logo dialog and the
// main window's logo label.
class LogoHelper
{
public:
    static const int kMaxWidth = 292;
    static const int kMaxHeight = 80;

    // {Documents}/DurezIzedavi/logo.png, the logo the user uploads (folder created on demand).
    static QString UserLogoPath();
    // The user's logo when present, else "logo.png" in the executable's folder.
    static QString CurrentLogoPath();
    // True when an image of this size may be used as the logo.
    static bool FitsLimits(const QSize &size);

    // The current logo scaled into size with its aspect ratio kept. When neither logo
    // file can be read, the program's built-in logo is used instead.
    static QPixmap LoadCurrentLogo(const QSize &size);
};
