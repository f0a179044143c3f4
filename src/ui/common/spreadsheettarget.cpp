/*
 * Asks before an export overwrites an existing file other than the one the user chose.
 */
#include "ui/common/spreadsheettarget.h"

#include "core/spreadsheet/spreadsheetwriter.h"
#include "ui/common/messagebox.h"

#include <QCoreApplication>
#include <QFileInfo>

bool ConfirmSpreadsheetTarget(QWidget *parent, const QString &strChosen)
{
    const QString target = CSpreadsheetWriter::XlsxPathFor(strChosen);
    // When the chosen name is already the path written, or nothing exists there, no question is
    // needed.
    if (target == strChosen || !QFileInfo::exists(target))
        return true;
    const auto tr = [](const char *text) { return QCoreApplication::translate("SpreadsheetTarget", text); };
    return ShowQuestionBox(parent, tr("Confirm"),
                           tr("%1 already exists.\nDo you want to replace it?").arg(target),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
