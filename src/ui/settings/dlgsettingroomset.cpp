#include "ui/settings/dlgsettingroomset.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/registry/locationindex.h"
#include "core/settings/settingtargetlines.h"
#include "ui/common/linefailurenotice.h"
#include "ui/common/messagebox.h"
#include "ui/pages/locationnode.h"
#include "ui/settings/settingprofileform.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

DlgSettingRoomSet::DlgSettingRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBase(pDevMgr, parent), m_pForm(new SettingProfileForm(this)),
      m_pCopyNotice(new LineFailureNotice(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pForm);
    m_pForm->LowerArea()->addStretch(1);
    connect(m_pForm->CopyButton(), &QPushButton::clicked, this, &DlgSettingRoomSet::on_btnCopy_clicked);
    connect(m_pForm->BrowseButton(), &QPushButton::clicked, this, &DlgSettingRoomSet::on_btnBrowse_clicked);
    connect(m_pForm->ApplyButton(), &QPushButton::clicked, this, &DlgSettingRoomSet::on_btnApply_clicked);
}

void DlgSettingRoomSet::slt_onLoadData(QString)
{
    // Taken at once, so that a missing or offline unit is told before anything is pressed.
    bool bOnline = false;
    CHOIDev *pDev = GetCurrentRoomDevice(bOnline);
    m_pForm->RoomLabel()->setText(pDev ? pDev->GetHostName() : QString());
}

void DlgSettingRoomSet::slt_onSearchData(QString strSearchText)
{
    qCDebug(lcUi).noquote() << "+++Search text:" << strSearchText;
}

void DlgSettingRoomSet::ConnectOnce(CHOIDev *pDev)
{
    if (m_setConnected.contains(pDev))
        return;
    m_setConnected.insert(pDev);
    connect(pDev, &CHOIDev::OnNotifyUIEvent, this, &DlgSettingRoomSet::slotOnNotifyUIEvent);
    connect(pDev, &CHOIDev::OnCommandResult, this, &DlgSettingRoomSet::slotOnCommandResult);
    connect(pDev, &QObject::destroyed, this, [this, pDev]() { m_setConnected.remove(pDev); });
}

void DlgSettingRoomSet::on_btnCopy_clicked()
{
    bool bOnline = false;
    CHOIDev *pDev = GetCurrentRoomDevice(bOnline);
    if (!pDev || !bOnline)
        return;
    ConnectOnce(pDev);
    m_pForm->BeginCopy();
    const quint64 nTicket = pDev->PushCommandLine(QByteArrayLiteral("sync pfs"), true, false);
    if (nTicket == 0)
        ShowCriticalBox(this, tr("Critical"), tr("Send command fault"));
    m_pCopyNotice->Follow(pDev, nTicket, SettingProfileForm::CopyUnansweredText(pDev),
                          [this] { return !m_pForm->IsCopied(); });
}

void DlgSettingRoomSet::slotOnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray strLine,
                                            E_CommResult eResult)
{
    if (!m_setApplyAwaited.remove(nTicket))
        return;
    if (eResult != E_CR_SUCCEED) {
        ++m_nApplyFailed;
        qCWarning(lcUi).noquote() << "+++Setting line failed on" << pDev->GetIpAddr() << ":"
                                  << strLine.trimmed() << "result" << eResult;
    }
    if (!m_setApplyAwaited.isEmpty() || m_nApplyFailed == 0)
        return;
    const QString strText = SettingProfileForm::FailedLinesText(m_nApplyFailed, m_nApplyLines);
    // Not from inside the channel's own signal: the box waits in an event loop of its own.
    QTimer::singleShot(0, this, [this, strText]() { ShowCriticalBox(this, tr("Critical"), strText); });
}

void DlgSettingRoomSet::slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue)
{
    qCDebug(lcUi) << "recv notify event.";
    // Only the answer of the room shown now, and only to a copy asked for.
    const CHOIDev *pShown = LocationNode::Device(GetCurrentItem());
    if (!pDev || !pShown || !CLocationIndex::IsSameUnit(pShown, pDev))
        return;
    if (strParamName != "sync pfs" || m_pForm->IsCopied())
        return;
    m_pForm->TakeProfile(strParamValue);
}

void DlgSettingRoomSet::on_btnBrowse_clicked()
{
    m_pForm->Browse();
}

void DlgSettingRoomSet::on_btnApply_clicked()
{
    if (m_pForm->Commands().isEmpty()) {
        ShowCriticalBox(this, tr("Critical"), tr("No data to apply."));
        return;
    }
    m_pForm->LogCommands();
    bool bOnline = false;
    CHOIDev *pDev = GetCurrentRoomDevice(bOnline);
    // An offline unit would refuse every line: it was told, nothing is sent.
    if (!pDev || !bOnline)
        return;
    ConnectOnce(pDev);
    // The room gets the profile's host name only when no other unit carries it.
    QStringList commands = m_pForm->Commands();
    CHOIDev *pOwner = nullptr;
    QString strHostName;
    if (GetDevMgr()) {
        const CSettingTargetLines plan(*GetDevMgr(), commands);
        commands = plan.LinesFor(pDev, &pOwner);
        strHostName = plan.HostName();
    }
    // The lines go as the profile holds them (UTF-8), so names in any script arrive intact.
    // Every line is tried; the user hears once of those the unit's queue refused, and once,
    // when the last has ended, of those that ended unanswered.
    int nRefused = 0;
    m_setApplyAwaited.clear();
    m_nApplyLines = commands.size();
    m_nApplyFailed = 0;
    for (const QString &strLine : commands) {
        const quint64 nTicket = pDev->PushCommandLine(strLine.toUtf8(), true, false);
        if (nTicket == 0) {
            qCWarning(lcUi).noquote() << "+++Line refused:" << strLine;
            ++nRefused;
        } else {
            m_setApplyAwaited.insert(nTicket);
        }
    }
    if (nRefused > 0)
        ShowCriticalBox(this, tr("Critical"), tr("Send command fault"));
    if (pOwner) {
        qCWarning(lcUi).noquote() << "+++Room line left out for" << pDev->GetHostName() << pDev->GetIpAddr()
                                  << ": the host name" << strHostName << "belongs to" << pOwner->GetIpAddr();
        ShowInformationBox(this, tr("Prompt"),
                           tr("Room name %1 not applied: another unit (%2) has it. The room keeps its "
                              "host name %3.")
                               .arg(strHostName, pOwner->GetIpAddr(), pDev->GetHostName()));
    }
    ShowInformationBox(this, tr("Propmt"),
                       tr("After the setup is complete, please operate the device after one minute."));
}

void DlgSettingRoomSet::slt_timeoutTips()
{
    m_pForm->slt_timeoutTips();
}
