#pragma once

#include "core/spreadsheet/spreadsheetreader.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

class QProcess;

// Reads the first column of a user-chosen spreadsheet file in a short-lived child process,
// orvix-sheetread beside the executable, which runs under limits of memory and processor
// time. Neither a huge sheet nor a file that crashes a reading library can stall or end
// the manager: Start() returns at once and OnFinished brings the result and the column;
// a child that crashes, passes its limits or its time, or cannot be started gives
// E_RR_UNREADABLE.
class CSheetReadJob : public QObject
{
    Q_OBJECT

public:
    explicit CSheetReadJob(QObject *parent = nullptr);
    ~CSheetReadJob() override;

    // Starts reading; false while a read is still running.
    bool Start(const QString &path);
    bool IsRunning() const;
    // Ends a running read; OnFinished is not emitted for it.
    void Cancel();

    // Runs the child and waits for it, for worker threads; never on the GUI thread.
    static CSpreadsheetReader::E_ReadResult ReadFirstColumn(const QString &path, QStringList &out);

    // orvix-sheetread beside the executable, unless another path was set (tests).
    static QString HelperPath();
    static void SetHelperPath(const QString &path);

    // The message for a result: empty for E_RR_OK.
    static QString ResultText(int nResult);

    static constexpr int kTimeoutMs = 120000;
    static constexpr qint64 kMaxAnswerBytes = 64LL * 1024 * 1024;

signals:
    void OnFinished(int nResult, const QStringList &column);

private:
    void onOutput();
    void onProcessFinished(int exitCode, int exitStatus);
    void onProcessError(int error);
    void finish(int nResult, const QStringList &column);
    void stopProcess();
    static CSpreadsheetReader::E_ReadResult ParseAnswer(int exitCode, bool crashed, const QByteArray &answer,
                                                        QStringList &out);

    QProcess *m_pProcess = nullptr;
    QTimer m_timer;
    QByteArray m_answer;
    QString m_strPath;
};
