/*
 * Follows one ticket of one device to its outcome: Follow moves the OnCommandResult connection to
 * the new device and stores the ticket, the failure text and an optional check, and
 * slotOnCommandResult acts once per ticket, showing the text in a critical box only on a failure
 * that is still wanted.
 */
#include "ui/common/linefailurenotice.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "ui/common/messagebox.h"

#include <QTimer>
#include <QWidget>

LineFailureNotice::LineFailureNotice(QWidget *pPage) : QObject(pPage), m_pPage(pPage)
{
}

void LineFailureNotice::Follow(CHOIDev *pDev, quint64 nTicket, const QString &strFailure,
                               std::function<bool()> bStillWanted)
{
    // The connection moves only when the device changes, so repeated Follow calls on one device
    // never connect twice.
    if (m_pDev != pDev) {
        if (m_pDev)
            disconnect(m_pDev, &CHOIDev::OnCommandResult, this, &LineFailureNotice::slotOnCommandResult);
        m_pDev = pDev;
        if (pDev)
            connect(pDev, &CHOIDev::OnCommandResult, this, &LineFailureNotice::slotOnCommandResult);
    }
    m_nTicket = nTicket;
    m_strFailure = strFailure;
    m_bStillWanted = std::move(bStillWanted);
}

void LineFailureNotice::slotOnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray strLine,
                                            E_CommResult eResult)
{
    // Ticket 0 means nothing is followed; m_pDev is a QPointer and reads null once the device is
    // destroyed.
    if (nTicket == 0 || nTicket != m_nTicket || pDev != m_pDev)
        return;
    // Cleared before any other test, so each ticket's outcome is acted on once.
    m_nTicket = 0;
    if (eResult == E_CR_SUCCEED || (m_bStillWanted && !m_bStillWanted()))
        return;
    qCWarning(lcUi).noquote() << "+++" << strLine.trimmed() << "ended" << eResult << "on"
                              << pDev->GetIpAddr();
    // Not from inside the channel's own signal: the box waits in an event loop of its own.
    QTimer::singleShot(0, m_pPage, [pPage = m_pPage, strText = m_strFailure]() {
        ShowCriticalBox(pPage, LineFailureNotice::tr("Critical"), strText);
    });
}
