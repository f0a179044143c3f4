#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class CSheetReadJob;
class QWidget;

// Reads the address list of a spreadsheet without holding up the window (the file is read
// by a child process): sigAddressesRead brings the addresses; a file that cannot be read is
// told to the user ("Import" / "Excel file does not exist!", or a message naming the file)
// and brings nothing.
class AddressFileImport : public QObject
{
    Q_OBJECT
public:
    explicit AddressFileImport(QWidget *pMessageParent, QObject *parent = nullptr);

    // False while a read is still running.
    bool Start(const QString &path);
    bool IsRunning() const;

signals:
    void sigAddressesRead(QList<QString> addresses);
    void sigFailed();

private:
    void OnFinished(int nResult, const QStringList &column);

    QPointer<QWidget> m_pMessageParent;
    CSheetReadJob *m_pJob;
    QString m_strPath;
};
