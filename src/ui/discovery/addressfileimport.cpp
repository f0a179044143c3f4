/*
 * Turns the result of a background spreadsheet read into either a list of addresses or a message
 * box. Start records the path and hands it to the child CSheetReadJob. When the job reports
 * OnFinished, bcHelper::ImportIPColumn classifies the result code and column, and exactly one of
 * sigAddressesRead or sigFailed follows.
 */
#include "ui/discovery/addressfileimport.h"

#include "core/common/logging.h"
#include "core/ipscan/importipexcel.h"
#include "core/spreadsheet/sheetreadjob.h"
#include "ui/common/messagebox.h"

AddressFileImport::AddressFileImport(QWidget *pMessageParent, QObject *parent)
    : QObject(parent), m_pMessageParent(pMessageParent), m_pJob(new CSheetReadJob(this))
{
    connect(m_pJob, &CSheetReadJob::OnFinished, this, &AddressFileImport::OnFinished);
}

bool AddressFileImport::IsRunning() const
{
    return m_pJob->IsRunning();
}

bool AddressFileImport::Start(const QString &path)
{
    m_strPath = path;
    return m_pJob->Start(path);
}

// A result outside the four handled cases shows no message but still ends in sigFailed; only
// E_IR_OK returns before that signal.
void AddressFileImport::OnFinished(int nResult, const QStringList &column)
{
    QList<QString> addresses;
    switch (bcHelper::ImportIPColumn(nResult, column, addresses)) {
    case bcHelper::E_IR_OK:
        qCInfo(lcUi) << "addresses read from the file:" << addresses.size();
        emit sigAddressesRead(addresses);
        return;
    case bcHelper::E_IR_OPEN_FAILED:
        ShowCriticalBox(m_pMessageParent, tr("Import"), tr("Excel file does not exist!"));
        break;
    case bcHelper::E_IR_NOT_SPREADSHEET:
        ShowCriticalBox(m_pMessageParent, tr("Import"),
                        tr("The file %1 is not an Excel workbook (.xlsx or .xls).").arg(m_strPath));
        break;
    case bcHelper::E_IR_UNREADABLE:
        ShowCriticalBox(m_pMessageParent, tr("Import"), tr("The file %1 cannot be read.").arg(m_strPath));
        break;
    }
    emit sigFailed();
}
