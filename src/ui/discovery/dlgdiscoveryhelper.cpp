/*
 * Builds the discovery assistant in code and shows only the controls of the method whose radio is
 * checked. The starting method comes from the ini "type" key. GetMethod reads the radios back, and
 * adjustDisplay both switches the visible controls and reads or writes the ini. The range scan
 * lives in the embedded DlgIPSegmentSearch, whose showSearchResult codes come back here as a
 * status line that hides itself kTipsMs after the last one. Exit stores the current method's
 * settings and emits saveSearchCondition before closing.
 */
#include "ui/discovery/dlgdiscoveryhelper.h"

#include "core/common/bchelper.h"
#include "core/common/logging.h"
#include "ui/discovery/dlgipsegmentsearch.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// One section holds every key of this dialog. DlgIPSegmentSearch writes "type" and "ip_segment"
// into the same section.
const QString kSection = QStringLiteral("DISCOVERY");

QString ReadIni(const QString &key)
{
    return bcHelper::ReadAppIniConfig(bcHelper::GetAppIniPath(), kSection, key);
}

void WriteIni(const QString &key, const QString &value)
{
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), kSection, key, value);
}
} // namespace

DlgDiscoveryHelper::DlgDiscoveryHelper(CHOIDevMgr *pDevMgr, DDPWorker *pWorker, QWidget *parent)
    : QDialog(parent), m_pDevMgr(pDevMgr), m_timerTips(this)
{
    m_timerTips.setObjectName(QStringLiteral("timerTips"));
    setObjectName(QStringLiteral("DlgDiscoveryHelper"));
    setWindowTitle(tr("Search settings"));
    auto *question = new QLabel(tr("Which Scanning Method do you want to use?"), this);
    question->setObjectName(QStringLiteral("labelQuestion"));
    m_pRadioIPScan = new QRadioButton(tr("IP Scan"), this);
    m_pRadioIPScan->setObjectName(QStringLiteral("radioBtnIPScan"));
    m_pRadioMulticast = new QRadioButton(tr("Multicast"), this);
    m_pRadioMulticast->setObjectName(QStringLiteral("radioBtnMulticast"));
    m_pRadioManual = new QRadioButton(tr("Manual(from a file)"), this);
    m_pRadioManual->setObjectName(QStringLiteral("radioBtnManual"));

    m_pGridIPSegmentScanView = new QWidget(this);
    m_pGridIPSegmentScanView->setObjectName(QStringLiteral("gridIPSegmentScanView"));
    auto *grid = new QGridLayout(m_pGridIPSegmentScanView);
    grid->setContentsMargins(0, 0, 0, 0);
    m_pIPSegment = new DlgIPSegmentSearch(pWorker, m_pGridIPSegmentScanView);
    grid->addWidget(m_pIPSegment, 0, 0);

    m_pBtnMulticast = new QPushButton(tr("Scan"), this);
    m_pBtnMulticast->setObjectName(QStringLiteral("btnMulticast"));
    m_pLabelFilePath = new QLabel(tr("File:"), this);
    m_pLabelFilePath->setObjectName(QStringLiteral("labelFilePath"));
    m_pLineEditFilePath = new QLineEdit(this);
    m_pLineEditFilePath->setObjectName(QStringLiteral("lineEditFilePath"));
    m_pLineEditFilePath->setReadOnly(true);
    m_pBtnImport = new QPushButton(tr("Import"), this);
    m_pBtnImport->setObjectName(QStringLiteral("btnImport"));
    m_pBtnExit = new QPushButton(tr("Exit"), this);
    m_pBtnExit->setObjectName(QStringLiteral("btnExit"));
    m_pLabelTips = new QLabel(this);
    m_pLabelTips->setObjectName(QStringLiteral("labelTips"));
    m_pLabelTips->hide();

    auto *methods = new QHBoxLayout;
    methods->addWidget(m_pRadioIPScan);
    methods->addWidget(m_pRadioMulticast);
    methods->addWidget(m_pRadioManual);
    methods->addStretch();
    auto *file = new QHBoxLayout;
    file->addWidget(m_pLabelFilePath);
    file->addWidget(m_pLineEditFilePath, 1);
    file->addWidget(m_pBtnImport);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_pLabelTips, 1);
    bottom->addStretch();
    bottom->addWidget(m_pBtnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addLayout(methods);
    layout->addWidget(m_pGridIPSegmentScanView);
    layout->addWidget(m_pBtnMulticast, 0, Qt::AlignLeft);
    layout->addLayout(file);
    layout->addStretch();
    layout->addLayout(bottom);
    setMinimumSize(560, 220);

    m_timerTips.setSingleShot(true);
    connect(&m_timerTips, &QTimer::timeout, this, &DlgDiscoveryHelper::slot_timeoutTips);
    connect(m_pBtnMulticast, &QPushButton::clicked, this, &DlgDiscoveryHelper::on_btnMulticast_clicked);
    connect(m_pBtnImport, &QPushButton::clicked, this, &DlgDiscoveryHelper::on_btnImport_clicked);
    connect(m_pBtnExit, &QPushButton::clicked, this, &DlgDiscoveryHelper::on_btnExit_clicked);
    // All three radios share one slot, which works out the method from the checked radio rather
    // than from the sender.
    for (QRadioButton *radio : {m_pRadioIPScan, m_pRadioMulticast, m_pRadioManual})
        connect(radio, &QRadioButton::clicked, this, &DlgDiscoveryHelper::slot_selectType);
    // Status codes of the embedded range search, including those of a file import run through it,
    // end up in this dialog's tip label.
    connect(m_pIPSegment, &DlgIPSegmentSearch::showSearchResult, this, &DlgDiscoveryHelper::showSearchResult);

    // Any value other than 1 or 2 selects the IP scan. For example, "1" checks Multicast, while
    // "7" or a non-number checks IP Scan.
    const int type = ReadIni(QStringLiteral("type")).toInt(); // empty reads as 0
    QRadioButton *checked = type == E_METHOD_MULTICAST ? m_pRadioMulticast
                            : type == E_METHOD_FILE    ? m_pRadioManual
                                                       : m_pRadioIPScan;
    // The radio must be checked before adjustDisplay, because GetMethod reads the radios. When
    // Multicast was remembered, the call also writes "type" again.
    checked->setChecked(true);
    adjustDisplay(GetMethod());
}

DlgDiscoveryHelper::~DlgDiscoveryHelper() = default;

// Codes outside 0 to 4 give an empty string, so the tip label shows blank for kTipsMs.
QString DlgDiscoveryHelper::StatusText(qint8 nResultType)
{
    switch (nResultType) {
    case 0:
        return tr("Input format error!");
    case 1:
        return tr("Scanning...");
    case 2:
        return tr("Scan is aborted!");
    case 3:
        return tr("Scan Completed!");
    case 4:
        return tr("A scan is already running!");
    default:
        return QString();
    }
}

// The radios share this dialog as parent, so at most one is checked. With none checked, the IP
// scan is reported.
int DlgDiscoveryHelper::GetMethod() const
{
    if (m_pRadioMulticast->isChecked())
        return E_METHOD_MULTICAST;
    if (m_pRadioManual->isChecked())
        return E_METHOD_FILE;
    return E_METHOD_IP_SCAN;
}

void DlgDiscoveryHelper::slot_selectType()
{
    adjustDisplay(GetMethod());
}

// Exactly one group of controls is visible per method. Only Multicast writes its type here; the
// other methods write theirs when a scan or import starts, or on Exit. Choosing the file method
// refills the path field only when the ini holds a path; otherwise the text already shown is kept.
void DlgDiscoveryHelper::adjustDisplay(int type)
{
    m_pGridIPSegmentScanView->setVisible(type == E_METHOD_IP_SCAN);
    m_pBtnMulticast->setVisible(type == E_METHOD_MULTICAST);
    for (QWidget *w : {static_cast<QWidget *>(m_pLabelFilePath), static_cast<QWidget *>(m_pLineEditFilePath),
                       static_cast<QWidget *>(m_pBtnImport)})
        w->setVisible(type == E_METHOD_FILE);
    if (type == E_METHOD_MULTICAST)
        WriteIni(QStringLiteral("type"), QStringLiteral("1"));
    if (type == E_METHOD_FILE) {
        const QString path = ReadIni(QStringLiteral("file_path"));
        if (!path.isEmpty())
            m_pLineEditFilePath->setText(path);
    }
}

// The multicast search belongs to the device manager. A false from StartSearch only adds a log
// line, and without a manager the button does nothing.
void DlgDiscoveryHelper::on_btnMulticast_clicked()
{
    if (m_pDevMgr && !m_pDevMgr->StartSearch(true))
        qCInfo(lcUi) << "+++ a search is already running";
}

// Cancelling the file dialog gives an empty path, so nothing is imported or saved.
void DlgDiscoveryHelper::on_btnImport_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Document"), QDir::currentPath(),
                                                      tr("Excel files (*.xls *.xlsx);;All files(*.*)"));
    if (!path.isEmpty())
        ImportFile(path);
}

// Method and path are saved before the read begins, so they are remembered even when the read is
// refused or fails. The embedded search then reads the file and scans on the shared worker.
void DlgDiscoveryHelper::ImportFile(const QString &path)
{
    m_pLineEditFilePath->setText(path);
    WriteIni(QStringLiteral("type"), QStringLiteral("2"));
    WriteIni(QStringLiteral("file_path"), path);
    emit sig_launchExternalFileSearch(path);
    m_pIPSegment->ImportExternalFileSearch(path);
}

void DlgDiscoveryHelper::on_btnExit_clicked()
{
    // Each method saves only its own settings. The range text goes through the embedded search,
    // which also writes type 0, and the file path is taken from the field.
    const int type = GetMethod();
    switch (type) {
    case E_METHOD_IP_SCAN:
        m_pIPSegment->saveSearchCondition(0);
        break;
    case E_METHOD_MULTICAST:
        WriteIni(QStringLiteral("type"), QStringLiteral("1"));
        break;
    case E_METHOD_FILE:
        WriteIni(QStringLiteral("type"), QStringLiteral("2"));
        WriteIni(QStringLiteral("file_path"), m_pLineEditFilePath->text());
        break;
    }
    emit saveSearchCondition(qint8(type));
    close();
}

void DlgDiscoveryHelper::showSearchResult(qint8 nResultType)
{
    m_pLabelTips->setText(StatusText(nResultType));
    m_pLabelTips->show();
    // Each status restarts the single-shot countdown, so the label hides kTipsMs after the latest
    // one.
    m_timerTips.start(kTipsMs);
}

void DlgDiscoveryHelper::slot_timeoutTips()
{
    m_timerTips.stop();
    m_pLabelTips->clear();
    m_pLabelTips->hide();
}
