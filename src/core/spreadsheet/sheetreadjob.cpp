/*
 * Runs the orvix-sheetread helper on a spreadsheet path and turns the JSON it prints into a result
 * code and the first column's texts. Start connects the child's output, exit and error signals and
 * a single-shot timer. Whichever of these fires first ends in finish, which stops the child and
 * only then emits OnFinished. ReadFirstColumn does the same with blocking waits, and both routes
 * share ParseAnswer and the mutex-guarded helper path.
 */
#include "core/spreadsheet/sheetreadjob.h"

#include "core/common/logging.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>

namespace {
const QString kHelperName = QStringLiteral("orvix-sheetread");
QMutex s_helperMutex;
QString s_helperPath; // empty: beside the executable
} // namespace

// One read may take at most kTimeoutMs (two minutes); on timeout the child is killed and the
// result is E_RR_UNREADABLE.
CSheetReadJob::CSheetReadJob(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        qCWarning(lcSpreadsheet) << "@@@ reading" << m_strPath << "took too long; stopped";
        finish(CSpreadsheetReader::E_RR_UNREADABLE, QStringList());
    });
}

CSheetReadJob::~CSheetReadJob()
{
    stopProcess();
}

// The mutex guards s_helperPath because ReadFirstColumn can run on worker threads while
// SetHelperPath changes it.
QString CSheetReadJob::HelperPath()
{
    QMutexLocker lock(&s_helperMutex);
    if (!s_helperPath.isEmpty())
        return s_helperPath;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + kHelperName;
}

void CSheetReadJob::SetHelperPath(const QString &path)
{
    QMutexLocker lock(&s_helperMutex);
    s_helperPath = path;
}

// E_RR_BAD_FORMAT and any unknown code share the generic message.
QString CSheetReadJob::ResultText(int nResult)
{
    switch (nResult) {
    case CSpreadsheetReader::E_RR_OK:
        return QString();
    case CSpreadsheetReader::E_RR_OPEN_FAILED:
        return tr("Excel file does not exist!");
    default:
        return tr("this file cannot be read");
    }
}

bool CSheetReadJob::IsRunning() const
{
    return m_pProcess != nullptr;
}

bool CSheetReadJob::Start(const QString &path)
{
    if (IsRunning())
        return false;
    m_strPath = path;
    m_answer.clear();
    m_pProcess = new QProcess(this);
    // Only standard output is captured as the answer; the child's standard error goes straight to
    // this process's own.
    m_pProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_pProcess, &QProcess::readyReadStandardOutput, this, &CSheetReadJob::onOutput);
    connect(m_pProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus status) { onProcessFinished(exitCode, int(status)); });
    connect(m_pProcess, &QProcess::errorOccurred, this,
            [this](QProcess::ProcessError error) { onProcessError(int(error)); });
    m_timer.start();
    // The path is passed as a single argument with no shell in between. A start failure still
    // returns true and is reported through onProcessError and OnFinished.
    m_pProcess->start(HelperPath(), QStringList{path}, QIODevice::ReadOnly);
    return true;
}

void CSheetReadJob::Cancel()
{
    stopProcess();
}

void CSheetReadJob::onOutput()
{
    if (!m_pProcess)
        return;
    // Checking the size as output arrives stops a child that keeps writing, instead of waiting for
    // it to exit.
    m_answer += m_pProcess->readAllStandardOutput();
    if (m_answer.size() > kMaxAnswerBytes) {
        qCWarning(lcSpreadsheet) << "@@@ the answer for" << m_strPath << "is too large";
        finish(CSpreadsheetReader::E_RR_UNREADABLE, QStringList());
    }
}

void CSheetReadJob::onProcessFinished(int exitCode, int exitStatus)
{
    if (!m_pProcess)
        return;
    m_answer += m_pProcess->readAllStandardOutput();
    QStringList column;
    // An answer over the limit is passed as empty, so its JSON is never parsed.
    const auto result = ParseAnswer(exitCode, exitStatus == QProcess::CrashExit,
                                    m_answer.size() > kMaxAnswerBytes ? QByteArray() : m_answer, column);
    if (result == CSpreadsheetReader::E_RR_UNREADABLE)
        qCWarning(lcSpreadsheet) << "@@@ reading" << m_strPath << "ended without an answer; exit code"
                                 << exitCode << (exitStatus == QProcess::CrashExit ? "(crashed)" : "");
    finish(result, column);
}

void CSheetReadJob::onProcessError(int error)
{
    // A crash also ends in finished(); only a child that never ran ends here.
    if (!m_pProcess || error != QProcess::FailedToStart)
        return;
    qCWarning(lcSpreadsheet) << "@@@ cannot start" << HelperPath() << m_pProcess->errorString();
    finish(CSpreadsheetReader::E_RR_UNREADABLE, QStringList());
}

void CSheetReadJob::finish(int nResult, const QStringList &column)
{
    // Stopping first makes IsRunning false, so a slot connected to OnFinished may start the next
    // read straight away.
    stopProcess();
    emit OnFinished(nResult, column);
}

void CSheetReadJob::stopProcess()
{
    m_timer.stop();
    if (!m_pProcess)
        return;
    QProcess *process = m_pProcess;
    // Clearing the pointer and disconnecting before the kill keep the child's finished and error
    // signals from reaching this job, so a cancelled read emits nothing.
    m_pProcess = nullptr;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        // Waits up to five seconds for the killed child, blocking the caller meanwhile.
        process->waitForFinished(5000);
    }
    // Uses deleteLater because this may run inside a slot called by the process itself.
    process->deleteLater();
}

// The helper must exit normally with code 0 and print a JSON object whose "result" is one of the
// three known codes; anything else, including a missing "result", gives E_RR_UNREADABLE. The
// column is read only for E_RR_OK, and an element that is not a string becomes empty, so ["A1", 5]
// gives "A1" and "".
CSpreadsheetReader::E_ReadResult CSheetReadJob::ParseAnswer(int exitCode, bool crashed,
                                                            const QByteArray &answer, QStringList &out)
{
    out.clear();
    if (crashed || exitCode != 0)
        return CSpreadsheetReader::E_RR_UNREADABLE;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return CSpreadsheetReader::E_RR_UNREADABLE;
    const QJsonObject object = document.object();
    const int result = object.value(QStringLiteral("result")).toInt(-1);
    if (result != CSpreadsheetReader::E_RR_OK && result != CSpreadsheetReader::E_RR_OPEN_FAILED &&
        result != CSpreadsheetReader::E_RR_BAD_FORMAT)
        return CSpreadsheetReader::E_RR_UNREADABLE;
    if (result == CSpreadsheetReader::E_RR_OK) {
        const QJsonArray column = object.value(QStringLiteral("column")).toArray();
        out.reserve(column.size());
        for (const QJsonValue &value : column)
            out.append(value.toString());
    }
    return CSpreadsheetReader::E_ReadResult(result);
}

CSpreadsheetReader::E_ReadResult CSheetReadJob::ReadFirstColumn(const QString &path, QStringList &out)
{
    out.clear();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(HelperPath(), QStringList{path}, QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        qCWarning(lcSpreadsheet) << "@@@ cannot start" << HelperPath() << process.errorString();
        return CSpreadsheetReader::E_RR_UNREADABLE;
    }
    if (!process.waitForFinished(kTimeoutMs)) {
        qCWarning(lcSpreadsheet) << "@@@ reading" << path << "took too long; stopped";
        process.kill();
        process.waitForFinished(5000);
        return CSpreadsheetReader::E_RR_UNREADABLE;
    }
    // All output is read only after the child has ended, so the size limit is checked at that
    // point.
    const QByteArray answer = process.readAllStandardOutput();
    const auto result = ParseAnswer(process.exitCode(), process.exitStatus() == QProcess::CrashExit,
                                    answer.size() > kMaxAnswerBytes ? QByteArray() : answer, out);
    if (result == CSpreadsheetReader::E_RR_UNREADABLE)
        qCWarning(lcSpreadsheet) << "@@@ reading" << path << "ended without an answer; exit code"
                                 << process.exitCode();
    return result;
}
