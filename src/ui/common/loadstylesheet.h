#pragma once

#include <QString>

// Applies the style sheet file at path to the whole application (":/qss/default.qss"
// for the program's own). A file that cannot be opened shows "Cannot find qss file!"
// and leaves the application unstyled; returns whether a sheet was applied.
bool LoadStyleSheet(const QString &path);
