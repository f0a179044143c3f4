#pragma once

#include <QString>

class QWidget;

// BROWSE of a firmware area, the same on the room page and the batch panel: the open dialog
// ("Open File", "(*.bin)" for ARM, "(*.zip)" for MCU) starts in the area's last directory, or
// the program's when none is known. Returns the chosen path (empty when cancelled) and then
// remembers its directory, up to and including the last "/", in strDir.
QString ChooseFirmwarePackage(QWidget *parent, unsigned char u8Type, QString &strDir);
