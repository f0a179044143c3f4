#pragma once

#include "core/comm/basecomm.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CHOIDev;
class QWidget;

// Follows one line a page queued (a request whose answer the page waits for, such as a copy
// or a read) to its one outcome, and tells the user in a critical box when it ended
// unanswered or with the connection lost: otherwise the page would wait for an answer that
// never comes, without a word. A new Follow replaces the line followed before.
class LineFailureNotice : public QObject
{
    Q_OBJECT
public:
    explicit LineFailureNotice(QWidget *pPage);

    // bStillWanted, when given, is asked at the failure: false when the page has what it
    // waited for by another way, and the box is not shown.
    void Follow(CHOIDev *pDev, quint64 nTicket, const QString &strFailure,
                std::function<bool()> bStillWanted = {});

private:
    void slotOnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray strLine, E_CommResult eResult);

    QWidget *m_pPage;
    QPointer<CHOIDev> m_pDev;
    quint64 m_nTicket = 0;
    QString m_strFailure;
    std::function<bool()> m_bStillWanted;
};
