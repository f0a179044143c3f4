/*
 * Lets the user pick a building, floor and room for one device, sends them to the unit as three
 * command lines, then waits for the unit's answer or a timeout and reports any value the unit
 * kept. Choosing a building fills the floor list, and choosing a floor fills the room list with
 * the host names of devices already on it; Refill fills a list without announcing anything, so the
 * slots control which selection cascades. OK checks the fields and the host name, queues the
 * lines, listens on the device's channel and starts a timer. ReportAnswer is reached from the room
 * line's answer or from the timeout and ends the wait, as does closing the dialog.
 */
#include "ui/shell/dlgdevallocationlocation.h"
#include "ui_dlgdevallocationlocation.h"

#include "core/comm/basecomm.h"
#include "core/common/logging.h"
#include "core/common/timing.h"
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "core/registry/hostnamerules.h"
#include "ui/common/messagebox.h"

namespace {
// Each CR and LF becomes one space, so the length stays the same: "A\r\nB" becomes "A  B", with
// two spaces.
QString OneLine(QString strText)
{
    for (QChar &ch : strText) {
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    }
    return strText;
}
} // namespace

DlgDevAllocationLocation::DlgDevAllocationLocation(CHOIDev *pDev, CHOIDevMgr *pDevMgr, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::DlgDevAllocationLocation), m_pDev(pDev), m_pDevMgr(pDevMgr)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (m_pDev) {
        m_ui->labMAC->setText(m_pDev->GetMac());
        m_ui->labIP->setText(m_pDev->GetIpAddr());
        m_ui->labHostName->setText(m_pDev->GetHostName());
        // The host name label follows the unit's position announcements for as long as the dialog
        // lives.
        connect(m_pDev, &CHOIDev::OnNotifyDevPos, this, &DlgDevAllocationLocation::slt_onNotifyDevPos);
    }
    // Long building and floor names must not widen the dialog past the screen: the fields keep
    // a sensible width and the lists open as wide as they need.
    for (QComboBox *pCombo : {m_ui->cmbBuilding, m_ui->cmbFloor, m_ui->cmbRoom}) {
        // The size hint rests on 32 characters instead of the longest item, so a long name does
        // not widen the field.
        pCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        pCombo->setMinimumContentsLength(32);
        // The tool tip always shows the current text in full, even when the field cuts it off.
        connect(pCombo, &QComboBox::currentTextChanged, pCombo, &QComboBox::setToolTip);
    }
    connect(m_ui->cmbBuilding, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DlgDevAllocationLocation::slt_onBuildingCurrentIndexChanged);
    connect(m_ui->cmbFloor, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DlgDevAllocationLocation::slt_onFloorCurrentIndexChanged);
    connect(m_ui->cmbRoom, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DlgDevAllocationLocation::slt_onRoomCurrentIndexChanged);
    // Closed before the unit answered: nothing more is said.
    connect(this, &QDialog::finished, this, [this] {
        m_bAwaitingAnswer = false;
        m_answerTimer.stop();
        // Clearing the flag first also makes a later ReportAnswer return at once.
        disconnect(m_answerConnection);
    });
    m_answerTimer.setSingleShot(true);
    // A timeout after the answer has come does nothing, because ReportAnswer has already cleared
    // m_bAwaitingAnswer.
    connect(&m_answerTimer, &QTimer::timeout, this, [this] { ReportAnswer(false); });
    connect(m_ui->btnOk, &QPushButton::clicked, this, &DlgDevAllocationLocation::slt_onBtnOkClickedEvent);
    connect(m_ui->btnCancel, &QPushButton::clicked, this,
            &DlgDevAllocationLocation::slt_onBtnCancelClickedEvent);

    QStringList listBuildings;
    if (m_pDevMgr)
        m_pDevMgr->GetBuildings(listBuildings);
    Refill(m_ui->cmbBuilding, listBuildings);
    // This is -1 when there is no device or its building is not listed by exact, case-sensitive
    // text.
    const int nIndex =
        m_pDev ? m_ui->cmbBuilding->findText(m_pDev->GetBuilding(), Qt::MatchExactly | Qt::MatchCaseSensitive)
               : -1;
    // Refill left the index at -1, so only a found building (index of 0 or more) emits
    // currentIndexChanged and fills the floors; at -1 the floor and room lists stay as they are.
    m_ui->cmbBuilding->setCurrentIndex(nIndex);
    // A unit without a complete location still has a host name: it is the room to start from.
    if (m_pDev && m_ui->cmbRoom->currentText().isEmpty())
        m_ui->cmbRoom->setEditText(m_pDev->GetHostName());
    adjustSize();
    // The size is fixed after the first fill, so later refills do not resize the dialog.
    setFixedSize(size());
}

DlgDevAllocationLocation::~DlgDevAllocationLocation()
{
    delete m_ui;
}

void DlgDevAllocationLocation::slt_onBuildingCurrentIndexChanged(int index)
{
    qCDebug(lcUi) << "select item index:" << index;
    QStringList listFloors;
    if (m_pDevMgr && index >= 0)
        m_pDevMgr->GetFloors(m_ui->cmbBuilding->itemText(index), listFloors);
    Refill(m_ui->cmbFloor, listFloors);
    // The first floor is chosen by default, or none when the building has no floors.
    int nFloor = listFloors.isEmpty() ? -1 : 0;
    // The preset is used up only by a real building, so an empty selection does not spend it. With
    // floors "1", "2", "3" and a device on "2", the first call selects index 1, and later calls
    // select index 0.
    if (index >= 0 && !m_bFloorPreset) {
        // The device's own floor is offered once, on the first building shown.
        m_bFloorPreset = true;
        const int nOwn =
            m_pDev ? m_ui->cmbFloor->findText(m_pDev->GetFloor(), Qt::MatchExactly | Qt::MatchCaseSensitive)
                   : -1;
        if (nOwn >= 0)
            nFloor = nOwn;
    }
    m_ui->cmbFloor->setCurrentIndex(nFloor);
    // Refill already left the index at -1, so setting -1 emits nothing; the room list is refreshed
    // by calling the slot directly.
    if (nFloor < 0)
        slt_onFloorCurrentIndexChanged(-1);
}

void DlgDevAllocationLocation::slt_onFloorCurrentIndexChanged(int index)
{
    QStringList listRooms;
    if (m_pDevMgr && index >= 0) {
        QList<CHOIDev *> listDevices;
        // The building comes from the combo's current text rather than from a stored value, so it
        // is always the building just selected.
        m_pDevMgr->GetRoomDevices(m_ui->cmbBuilding->currentText(), m_ui->cmbFloor->itemText(index),
                                  listDevices);
        for (const CHOIDev *pDev : qAsConst(listDevices))
            listRooms << pDev->GetHostName();
    }
    // The listed names belong to units already there; the room typed or kept so far stays,
    // so changing the floor never proposes another unit's host name.
    const QString strKept = m_ui->cmbRoom->currentText();
    // Refill also clears the edit text, which is why the room was saved just before this call.
    Refill(m_ui->cmbRoom, listRooms);
    if (index >= 0 && !m_bRoomPreset) {
        m_bRoomPreset = true;
        const int nOwn =
            m_pDev ? m_ui->cmbRoom->findText(m_pDev->GetHostName(), Qt::MatchExactly | Qt::MatchCaseSensitive)
                   : -1;
        // A matching item is selected and the method returns, so the line below cannot overwrite
        // it with the kept text.
        if (nOwn >= 0) {
            m_ui->cmbRoom->setCurrentIndex(nOwn);
            return;
        }
    }
    // If nothing was typed or kept, the room falls back to the device's own host name.
    m_ui->cmbRoom->setEditText(strKept.isEmpty() && m_pDev ? m_pDev->GetHostName() : strKept);
}

void DlgDevAllocationLocation::Refill(QComboBox *pCombo, const QStringList &listTexts)
{
    // Filled quietly with nothing selected, so that the caller's selection is the one
    // that announces itself.
    const QSignalBlocker blocker(pCombo);
    pCombo->clear();
    pCombo->addItems(listTexts);
    pCombo->setCurrentIndex(-1);
    pCombo->setEditText(QString());
}

void DlgDevAllocationLocation::slt_onRoomCurrentIndexChanged(int index)
{
    qCDebug(lcUi) << "select room index:" << index;
}

void DlgDevAllocationLocation::slt_onBtnOkClickedEvent()
{
    // A line break typed or pasted into a field would end the command line early and
    // start another one; the unit only ever sees one line per field.
    const QString strBuilding = OneLine(m_ui->cmbBuilding->currentText());
    const QString strFloor = OneLine(m_ui->cmbFloor->currentText());
    const QString strRoom = OneLine(m_ui->cmbRoom->currentText());
    // The fields are checked in the order building, floor, room, and only the first empty one is
    // reported.
    if (strBuilding.isEmpty()) {
        ShowCriticalBox(this, tr("Critical"), tr("building item cannot be empty"));
        return;
    }
    if (strFloor.isEmpty()) {
        ShowCriticalBox(this, tr("Critical"), tr("floor item cannot be empty"));
        return;
    }
    if (strRoom.isEmpty()) {
        ShowCriticalBox(this, tr("Critical"), tr("room item cannot be empty"));
        return;
    }
    // CheckHostName shows its own message, and the check runs only when a manager is present.
    if (m_pDevMgr && !CheckHostName(strRoom))
        return;
    // m_pDev is a QPointer, so it is also null once the device object has been destroyed.
    if (!m_pDev || !m_pDev->IsOnline()) {
        ShowCriticalBox(this, tr("Critical"), tr("The device is not online."));
        return;
    }
    // Room goes last because its answer alone ends the wait in slt_onReadParam.
    const QString astrLines[] = {
        QStringLiteral("set dev pos building %1").arg(strBuilding),
        QStringLiteral("set dev pos floor %1").arg(strFloor),
        QStringLiteral("set dev pos room %1").arg(strRoom),
    };
    bool bQueued = true;
    for (const QString &strLine : astrLines) {
        if (!m_pDev->PushCommand(strLine.toUtf8().constData(), true, false)) {
            bQueued = false;
            ShowCriticalBox(this, tr("Critical"), tr("Send command fault"));
        }
    }
    // The dialog waits only if every line was queued.
    m_bAwaitingAnswer = bQueued;
    // Any connection from an earlier OK is dropped, so at most one channel connection is live.
    disconnect(m_answerConnection);
    if (bQueued && m_pDev->GetComm())
        m_answerConnection = connect(m_pDev->GetComm(), &CBaseComm::OnReadParam, this,
                                     &DlgDevAllocationLocation::slt_onReadParam);
    if (bQueued) // the unit may stay silent; its answers have this long
        m_answerTimer.start(3 * Timing::instance().responseTimeoutMs);
    // These values are kept for ReportAnswer to compare with what the unit then holds.
    m_strSentBuilding = strBuilding;
    m_strSentFloor = strFloor;
    m_strSentRoom = strRoom;
    m_ui->labResult->setText(bQueued ? tr("Sent to the unit; waiting for its answer.") : QString());
}

bool DlgDevAllocationLocation::CheckHostName(const QString &strRoom)
{
    CHOIDev *pOwner = nullptr;
    // pOwner is filled by the check and is read only in the in-use case.
    switch (HostNameRules::Check(*m_pDevMgr, strRoom, m_pDev, &pOwner)) {
    case HostNameRules::E_HN_OK:
    case HostNameRules::E_HN_EMPTY: // reported above
        return true;
    case HostNameRules::E_HN_UNKNOWN_PRODUCT: {
        const QStringList listPrefixes = HostNameRules::KnownPrefixes(*m_pDevMgr);
        // The suggested prefix is the device's current one if it is known, otherwise the first
        // known prefix, or "MODEL" when none is known. With known prefixes "A" and "B" and a
        // device named "C-12", the example becomes "A-" followed by the typed room.
        QString strPrefix = m_pDev ? HostNameRules::PrefixOf(m_pDev->GetHostName()) : QString();
        if (!listPrefixes.contains(strPrefix))
            strPrefix = listPrefixes.value(0, QStringLiteral("MODEL"));
        ShowCriticalBox(
            this, tr("Critical"),
            tr("The room is the unit's host name, and the part before the first \"-\" names its "
               "model (%1). No model is called \"%2\": with this name the unit could no longer be "
               "found or renamed. Keep the model, for example \"%3-%4\".")
                .arg(listPrefixes.join(QStringLiteral(", ")), HostNameRules::PrefixOf(strRoom), strPrefix,
                     strRoom));
        return false;
    }
    case HostNameRules::E_HN_IN_USE:
        ShowCriticalBox(
            this, tr("Critical"),
            tr("Another unit already has the host name \"%1\" (MAC %2, %3 / %4). Choose another "
               "room name.")
                .arg(pOwner->GetHostName(), pOwner->GetMac(), pOwner->GetBuilding(), pOwner->GetFloor()));
        return false;
    }
    // Any result not handled above is accepted.
    return true;
}

void DlgDevAllocationLocation::slt_onNotifyDevPos(CHOIDev *pDev)
{
    if (pDev == m_pDev)
        m_ui->labHostName->setText(pDev->GetHostName());
}

// Only an exact match on the parameter name counts; the value and the result are ignored.
void DlgDevAllocationLocation::slt_onReadParam(QByteArray strParamName, QByteArray, E_CommResult)
{
    // The room line goes last and the unit answers in order: with its answer every value is
    // in. The device has stored it already (it heard the channel first).
    if (strParamName == "set dev pos room")
        ReportAnswer(true);
}

void DlgDevAllocationLocation::ReportAnswer(bool bAnswered)
{
    // The flag makes only the first of answer and timeout report for each OK.
    if (!m_bAwaitingAnswer || !m_pDev)
        return;
    m_bAwaitingAnswer = false;
    m_answerTimer.stop();
    disconnect(m_answerConnection);
    CHOIDev *pDev = m_pDev;
    m_ui->labHostName->setText(pDev->GetHostName());
    m_ui->labHostName->setText(pDev->GetHostName());
    if (!bAnswered) {
        const QString strText = tr("The unit did not answer; its location may be unchanged.");
        m_ui->labResult->setText(strText);
        ShowCriticalBox(this, tr("Critical"), strText);
        return;
    }
    // The unit answers each line with the value it now holds; a value it refused comes back
    // as the old one.
    QStringList listRefused;
    const auto compare = [&](const QString &strWhat, const QString &strSent, const QString &strHeld) {
        if (strSent != strHeld)
            listRefused << tr("%1 \"%2\" (it keeps \"%3\")").arg(strWhat, strSent, strHeld);
    };
    // If the sent floor is "3" and the device still holds "2", the list gets: floor "3" (it keeps
    // "2").
    compare(tr("building"), m_strSentBuilding, pDev->GetBuilding());
    compare(tr("floor"), m_strSentFloor, pDev->GetFloor());
    // The room is compared with the host name, because the room line sets the host name.
    compare(tr("room"), m_strSentRoom, pDev->GetHostName());
    if (listRefused.isEmpty()) {
        m_ui->labResult->setText(tr("The unit took the new location."));
        return;
    }
    const QString strText = tr("The unit refused the %1.").arg(listRefused.join(QStringLiteral(", ")));
    m_ui->labResult->setText(strText);
    ShowCriticalBox(this, tr("Critical"), strText);
}

void DlgDevAllocationLocation::slt_onBtnCancelClickedEvent()
{
    // Closing a visible dialog rejects it, which emits finished and so ends any wait in progress.
    close();
}
