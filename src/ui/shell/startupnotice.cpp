/*
 * Turns start-up faults in the settings file, the product configuration and the device list into
 * sentences for the user; an empty string means there is nothing to tell.
 */
#include "ui/shell/startupnotice.h"

#include "core/common/gfunction.h"
#include "core/registry/hoidevmgr.h"

#include <QDir>

namespace {
// Paths are shown with the platform's separators, for example backslashes on Windows.
QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

QString StartupNotice::IniText(bcHelper::E_IniCheck eCheck, const QString &strIniPath,
                               const QString &strKeptAs)
{
    switch (eCheck) {
    case bcHelper::E_IC_KEPT_ASIDE:
        return tr("The settings file %1 is damaged. It is kept as %2, and the program starts with default "
                  "settings: the default password applies until you change it.")
            .arg(Native(strIniPath), Native(strKeptAs));
    case bcHelper::E_IC_NOT_KEPT:
        return tr("The settings file %1 is damaged and could not be moved aside. The program starts with "
                  "default settings and leaves the file as it is: settings changed in this run are not kept.")
            .arg(Native(strIniPath));
    // E_IC_SOUND falls through to the empty string below, as does any value the switch does not
    // list.
    case bcHelper::E_IC_SOUND:
        break;
    }
    return QString();
}

QString StartupNotice::FilesText(const CHOIDevMgr &mgr)
{
    // Missing, unreadable or damaged: the program runs, but with no product it holds no device.
    const ProductConfig::E_Result eConfig = mgr.GetProductConfigResult();
    QString strConfigFault;
    // Only an open failure or damage counts as a fault here; any other result leaves the fault
    // text empty, and the device list is checked instead.
    if (eConfig == ProductConfig::E_PC_OPEN_FAILED)
        strConfigFault = tr("could not be read");
    else if (eConfig == ProductConfig::E_PC_DAMAGED || eConfig == ProductConfig::E_PC_BAD_TOP_ELEMENT)
        strConfigFault = tr("could not be read whole (%1)").arg(mgr.GetProductConfigError());
    // A configuration fault takes precedence: while no product is loaded, the state of the device
    // list is not reported.
    if (!strConfigFault.isEmpty()) {
        // When the registry holds no file name, the default product configuration path is named.
        const QString configPath = Native(mgr.GetProductConfigFile().isEmpty() ? GetProductConfigPath()
                                                                               : mgr.GetProductConfigFile());
        return tr("The product configuration %1 %2. No device is loaded, and the device list %3 is left as "
                  "it "
                  "is: changes made in this run are not saved.")
            .arg(configPath, strConfigFault, Native(GetDevListFilePath()));
    }
    const CHOIDevMgr::T_tagDevInfoLoad &load = mgr.GetDevInfoLoad();
    QString happened;
    switch (load.eResult) {
    case CHOIDevMgr::E_DL_READ_WHOLE:
        return QString();
    case CHOIDevMgr::E_DL_UNREADABLE:
        // Nothing was read in this case, so neither a copy nor saving is mentioned, unlike in the
        // two cases below.
        return tr("The device list %1 could not be opened. It is left as it is: changes made in this run are "
                  "not saved.")
            .arg(Native(load.strPath));
    case CHOIDevMgr::E_DL_PARTLY_READ:
        // %n is replaced by load.nDevices, and a translation can choose its plural form from that
        // number.
        happened = tr("The device list %1 could not be read whole; %n device(s) were read from it.", nullptr,
                      load.nDevices)
                       .arg(Native(load.strPath));
        break;
    case CHOIDevMgr::E_DL_NOT_READ:
        happened =
            tr("The device list %1 could not be read; no device was read from it.").arg(Native(load.strPath));
        break;
    }
    // An empty backup path means no copy was made.
    const QString kept = load.strBackupPath.isEmpty()
                             ? tr("No copy of it could be made.")
                             : tr("The file as it was is kept as %1.").arg(Native(load.strBackupPath));
    // Which closing sentence applies follows the registry's save permission.
    const QString next =
        mgr.IsDevInfoSaveAllowed()
            ? tr("The devices read are saved over it when a schedule changes and when the "
                 "program closes.")
            : tr("The device list is left as it is: changes made in this run are not saved.");
    // The result is three sentences: what happened, what became of the copy, and what happens
    // next.
    return happened + QLatin1Char(' ') + kept + QLatin1Char(' ') + next;
}
