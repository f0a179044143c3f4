/*
 * Provides the range-scan row: an address-range field, a Scan/Stop button and a progress line, all
 * driving the DDPWorker it is given. A click either stops the worker's current scan or parses the
 * field into m_listAddresses and starts the worker. A file import fills the same list through
 * AddressFileImport first. m_bRunning follows the worker and is corrected from its progress, since
 * the same worker can be started elsewhere. Outcomes go out as showSearchResult codes and
 * OnProgressNotify percentages.
 */
#include "ui/discovery/dlgipsegmentsearch.h"

#include "core/common/bchelper.h"
#include "core/common/logging.h"
#include "core/ipscan/ddpworker.h"
#include "ui/discovery/addressfileimport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("DISCOVERY");

void WriteIni(const QString &key, const QString &value)
{
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), kSection, key, value);
}
} // namespace

DlgIPSegmentSearch::DlgIPSegmentSearch(DDPWorker *pWorker, QWidget *parent)
    : QWidget(parent), m_pWorker(pWorker)
{
    setObjectName(QStringLiteral("DlgIPSegmentSearch"));
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("lineEditIPSegment"));
    m_pEdit->setPlaceholderText(QStringLiteral("192.168.1.1-1.254,192.168.2.10"));
    // Only digits and the characters '-', '.', ',' and '|' can be typed. Whether the text forms
    // ranges is decided by ParserIPRange on Scan.
    m_pEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[-|0-9|\\.|\\,]+$")), m_pEdit));
    m_pEdit->setStyleSheet(NormalStyle());
    m_pEdit->setText(
        bcHelper::ReadAppIniConfig(bcHelper::GetAppIniPath(), kSection, QStringLiteral("ip_segment")));
    m_pBtnSearch = new QPushButton(tr("Scan"), this);
    m_pBtnSearch->setObjectName(QStringLiteral("btnSearch"));
    m_pProgress = new QLabel(this);
    m_pProgress->setObjectName(QStringLiteral("labelScanProgress"));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("IP range:"), this));
    row->addWidget(m_pEdit, 1);
    row->addWidget(m_pBtnSearch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    layout->addWidget(m_pProgress);

    connect(m_pWorker, &DDPWorker::sigRunResult, this, &DlgIPSegmentSearch::slotRunResult);
    connect(m_pWorker, &DDPWorker::sigProgress, this, &DlgIPSegmentSearch::slotOnProgress);
    connect(m_pBtnSearch, &QPushButton::clicked, this, &DlgIPSegmentSearch::on_btnSearch_clicked);
    m_pFileImport = new AddressFileImport(this, this);
    // On success the file's addresses become the scan list. A failed read is reported by
    // AddressFileImport and starts nothing.
    connect(m_pFileImport, &AddressFileImport::sigAddressesRead, this, [this](QList<QString> addresses) {
        m_listAddresses = addresses;
        if (RefusedWhileScanning()) // a scan began while the file was read
            return;
        emit showSearchResult(1);
        StartWorker();
    });
    // Opened during a scan: the button stops it.
    SetRunning(m_pWorker->IsRunning());
    if (m_bRunning)
        slotOnProgress(m_pWorker->GetDone(), m_pWorker->GetTotal());
}

// Only this widget's connections to the worker are dropped; the scan itself is not stopped.
DlgIPSegmentSearch::~DlgIPSegmentSearch()
{
    // The owner's scan goes on, shown by the owner.
    if (m_pWorker)
        m_pWorker->disconnect(this);
}

QString DlgIPSegmentSearch::NormalStyle()
{
    return QStringLiteral("background-color: white;selection-background-color: white;");
}

QString DlgIPSegmentSearch::ErrorStyle()
{
    return QStringLiteral("background-color: red;selection-background-color: white;");
}

void DlgIPSegmentSearch::SetRunning(bool bRunning)
{
    m_bRunning = bRunning;
    m_pBtnSearch->setText(m_bRunning ? tr("Stop") : tr("Scan"));
}

bool DlgIPSegmentSearch::RefusedWhileScanning()
{
    if (!IsWorkerBusy())
        return false;
    // One address scan at a time, as for SCAN in the main window: the running one goes on.
    qCInfo(lcUi) << "+++ an address scan is already running";
    emit showSearchResult(4);
    return true;
}

// The callers check for a busy worker first, and checking again here keeps a scan started in
// between from being replaced. The in-flight limit is read at each start, so a changed setting
// applies to the next scan.
void DlgIPSegmentSearch::StartWorker()
{
    if (!m_pWorker || RefusedWhileScanning())
        return;
    m_pWorker->SetMaxInFlight(DDPWorker::ConfiguredMaxInFlight());
    SetRunning(true);
    m_pWorker->doWork(m_listAddresses);
}

void DlgIPSegmentSearch::on_btnSearch_clicked()
{
    m_pEdit->setStyleSheet(NormalStyle());
    // While a scan runs, started here or elsewhere, the button stops it.
    if (m_bRunning || IsWorkerBusy()) {
        SetRunning(false);
        if (m_pWorker)
            m_pWorker->SetRunning(false); // reports 2 through slotRunResult when a scan ran
        emit showSearchResult(2);
        return;
    }
    // The button turns to Stop before parsing and back to Scan if parsing fails. In that case
    // nothing is written to the ini and the field turns red.
    SetRunning(true);
    m_listAddresses.clear();
    const QString text = m_pEdit->text();
    if (bcHelper::ParserIPRange(text, m_listAddresses) < 0) {
        SetRunning(false);
        emit showSearchResult(0);
        m_pEdit->setStyleSheet(ErrorStyle());
        return;
    }
    qCInfo(lcUi) << "addresses to scan:" << m_listAddresses.size();
    WriteIni(QStringLiteral("type"), QStringLiteral("0"));
    WriteIni(QStringLiteral("ip_segment"), text);
    emit showSearchResult(1);
    StartWorker();
}

// Only 2 (stopped) and 3 (completed) reset the button; other codes pass on with the button
// unchanged. The finished notice with 100 goes out for every result.
void DlgIPSegmentSearch::slotRunResult(qint8 nResult)
{
    emit OnProgressNotify(E_PN_FINISHED, 100);
    qCInfo(lcUi) << "run result: " << nResult;
    if (nResult == 2) {
        SetRunning(false);
        qCInfo(lcUi) << "Task was suspended by the user.";
    } else if (nResult == 3) {
        SetRunning(false);
        qCInfo(lcUi) << "Task completed.";
    }
    emit showSearchResult(nResult);
}

void DlgIPSegmentSearch::slotOnProgress(int nDone, int nTotal)
{
    // The worker's scan may have been started elsewhere (SCAN in the main window).
    if (m_pWorker && m_pWorker->IsRunning() != m_bRunning)
        SetRunning(m_pWorker->IsRunning());
    m_pProgress->setText(tr("%1 of %2 addresses scanned").arg(nDone).arg(nTotal));
    // The percentage uses 64-bit arithmetic so nDone*100 cannot overflow; for example, 37 of 254
    // gives 3700/254 = 14. Nothing is emitted at nDone == nTotal, because the 100 comes from
    // slotRunResult.
    if (nDone < nTotal)
        emit OnProgressNotify(E_PN_RUNNING, nTotal > 0 ? int(qint64(nDone) * 100 / nTotal) : 0);
}

// The import is refused while any scan runs. If a read from an earlier import is still running,
// Start returns false and only a log line follows.
void DlgIPSegmentSearch::ImportExternalFileSearch(const QString &path)
{
    if (RefusedWhileScanning())
        return;
    m_listAddresses.clear();
    if (!m_pFileImport->Start(path))
        qCInfo(lcUi) << "+++ an address file is still being read";
}

// Writes the given type as a number together with the field's current text, without parsing it.
void DlgIPSegmentSearch::saveSearchCondition(qint8 type)
{
    qCInfo(lcUi) << "Save search type: " << type;
    WriteIni(QStringLiteral("type"), QString::number(type));
    WriteIni(QStringLiteral("ip_segment"), m_pEdit->text());
}
