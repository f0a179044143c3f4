#pragma once

#include "core/common/bchelper.h"

#include <QCoreApplication>
#include <QString>

class CHOIDevMgr;

// What start-up tells the user when one of the program's own files could not be read
// whole: what happened, where the file as it was is kept, and what the program does next.
// Each text is empty when there is nothing to tell.
class StartupNotice
{
    Q_DECLARE_TR_FUNCTIONS(StartupNotice)
public:
    static QString IniText(bcHelper::E_IniCheck eCheck, const QString &strIniPath, const QString &strKeptAs);
    // The product configuration (missing, unreadable or damaged: no device is loaded and the
    // device list is not saved over) and the device list, as the registry found them.
    static QString FilesText(const CHOIDevMgr &mgr);
};
