/*
 * Opens a file dialog for an ARM package (*.bin) or, for any other type, an MCU package (*.zip),
 * starting in strDir or the program's directory.
 */
#include "ui/firmware/firmwarepackagechooser.h"

#include "core/firmware/httpconnect.h"

#include <QCoreApplication>
#include <QFileDialog>

QString ChooseFirmwarePackage(QWidget *parent, unsigned char u8Type, QString &strDir)
{
    const bool bArm = u8Type == HttpConnect::E_PT_ARM;
    const QString strStart = strDir.isEmpty() ? QCoreApplication::applicationDirPath() : strDir;
    const QString strPath =
        QFileDialog::getOpenFileName(parent, QCoreApplication::translate("FirmwarePackage", "Open File"),
                                     strStart, bArm ? QStringLiteral("(*.bin)") : QStringLiteral("(*.zip)"));
    if (!strPath.isEmpty())
        strDir = strPath.left(strPath.lastIndexOf(QLatin1Char('/')) + 1);
    return strPath;
}
