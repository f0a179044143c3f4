#include "ui/control/dlgcontrolroom.h"

#include "core/common/logging.h"
#include "core/device/displaypower.h"
#include "core/device/hoidev.h"
#include "core/registry/locationindex.h"
#include "ui/common/messagebox.h"
#include "ui/control/controlsettingdelegate.h"
#include "ui/control/displaypowerdelegate.h"
#include "ui/pages/locationnode.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {
// What each device is asked for on every load, in this order.
const char *const kLoadReads[] = {"get dev syspwr", "get dev ch", "get dev uartalias", "get dev sinkswmode",
                                  "get dev cuartdata lamphours"};
// The column each of them fills (the display-control mode is not shown).
const int kReadColumns[] = {DlgControlRoom::E_COL_SYSPWR, DlgControlRoom::E_COL_INPUT,
                            DlgControlRoom::E_COL_DISPLAY, -1, DlgControlRoom::E_COL_LAMP_HOURS};
static_assert(sizeof(kLoadReads) / sizeof(kLoadReads[0]) == sizeof(kReadColumns) / sizeof(kReadColumns[0]),
              "one column for each read");

// The column a unit's notification tells; -1 for none.
int NotifiedColumn(const QByteArray &strParamName)
{
    if (strParamName == "dev syspwr")
        return DlgControlRoom::E_COL_SYSPWR;
    if (strParamName == "dev ch")
        return DlgControlRoom::E_COL_INPUT;
    if (strParamName == "dev uartalias")
        return DlgControlRoom::E_COL_DISPLAY;
    if (strParamName == "dev cuartdata lamphours")
        return DlgControlRoom::E_COL_LAMP_HOURS;
    return -1;
}
constexpr int kHeaderHeight = 65;
constexpr int kSettingColumnWidth = 45;
constexpr int kRowHeight = 40; // the 32-pixel settings button and the ON / OFF buttons fit
} // namespace

DlgControlRoom::DlgControlRoom(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBase(pDevMgr, parent), m_pTableView(new QTableView(this)),
      m_pSettingDelegate(new ControlSettingDelegate(this)), m_pPowerDelegate(new DisplayPowerDelegate(this))
{
    setWindowTitle(tr("Dialog"));
    auto *pLayout = new QGridLayout(this);
    pLayout->addWidget(m_pTableView, 0, 0);
    m_pTableView->setObjectName(QStringLiteral("tableView"));

    QHeaderView *pHeader = m_pTableView->horizontalHeader();
    pHeader->setObjectName(QStringLiteral("hHeader"));
    pHeader->setFixedHeight(kHeaderHeight);
    pHeader->setFrameShape(QFrame::NoFrame);
    pHeader->setDefaultAlignment(Qt::AlignCenter);
    pHeader->setStretchLastSection(true);
    m_pTableView->verticalHeader()->setObjectName(QStringLiteral("vHeader"));
    m_pTableView->verticalHeader()->hide();
    m_pTableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_pTableView->setWordWrap(true);
    m_pTableView->setShowGrid(true);
    m_pTableView->setGridStyle(Qt::SolidLine);
    m_pTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pTableView->setMouseTracking(true); // the settings button follows the mouse
    m_pTableView->setItemDelegateForColumn(E_COL_SETTING, m_pSettingDelegate);
    m_pTableView->setItemDelegateForColumn(E_COL_DISPLAY_POWER, m_pPowerDelegate);
    // The settings button shows the pointing hand; every other cell the normal cursor.
    connect(m_pTableView, &QAbstractItemView::entered, this, [this](const QModelIndex &index) {
        if (index.column() != E_COL_SETTING)
            m_pTableView->unsetCursor();
    });
    connect(m_pSettingDelegate, &ControlSettingDelegate::sig_onSettingEvent, this,
            &DlgControlRoom::slt_onSettingEvent);
    connect(m_pPowerDelegate, &DisplayPowerDelegate::sig_onDisplayPowerSwitchEvent, this,
            &DlgControlRoom::slt_onDisplayPowerSwitchEvent);
}

DlgControlRoom::~DlgControlRoom() = default;

void DlgControlRoom::slt_onLoadData(QString)
{
    LoadTable();
}

void DlgControlRoom::slt_onSearchData(QString)
{
    LoadTable();
}

void DlgControlRoom::LoadTable()
{
    QTreeWidgetItem *pFloor = GetCurrentItem();
    if (!pFloor)
        return;
    m_pTableView->setModel(nullptr);
    m_pPowerDelegate->Reset();
    delete m_pModel;
    m_listRowDevices.clear();

    m_pModel = new QStandardItemModel(0, E_COL_COUNT, this);
    m_pModel->setHorizontalHeaderLabels({QString(), tr("ROOM#"), tr("ORVIX POWER\nON/OFF"),
                                         tr("INPUT STATUS\n1/2/3/RX4"), tr("DISPLAY\nMODEL"),
                                         tr("DISPLAY POWER\nON/OFF"), tr("LAMP HOURS")});
    const int nChildren = pFloor->childCount();
    m_listRowDevices.resize(nChildren);
    for (int nRow = 0; nRow < nChildren; ++nRow) {
        QTreeWidgetItem *pChild = pFloor->child(nRow);
        CHOIDev *pDev = LocationNode::Device(pChild);
        if (LocationNode::Level(pChild) != E_NL_ROOM || !pDev)
            continue;
        m_listRowDevices[nRow] = pDev;
        ConnectOnce(pDev);
        SetCell(nRow, E_COL_ROOM, pDev->GetHostName());
        QueueReads(pDev);
    }
    m_pTableView->setModel(m_pModel);

    QHeaderView *pHeader = m_pTableView->horizontalHeader();
    pHeader->setSectionResizeMode(QHeaderView::Stretch);
    pHeader->setSectionResizeMode(E_COL_SETTING, QHeaderView::Fixed);
    m_pTableView->setColumnWidth(E_COL_SETTING, kSettingColumnWidth);
    // The buttons' column is as wide as its header, which must not be cut in a narrow window.
    pHeader->setSectionResizeMode(E_COL_DISPLAY_POWER, QHeaderView::ResizeToContents);
}

void DlgControlRoom::QueueReads(CHOIDev *pDev)
{
    // Queued only: the channel sends them one after the other as the unit answers, so a
    // floor of many units never waits here.
    const auto it = m_mapUnconfirmed.constFind(pDev);
    if (it == m_mapUnconfirmed.constEnd()) {
        for (const char *read : kLoadReads)
            pDev->PushCommand(read, true, false);
        return;
    }
    // A row with values not reported again: each answer shows its own value.
    for (int i = 0; i < int(sizeof(kLoadReads) / sizeof(kLoadReads[0])); ++i) {
        const quint64 nTicket = pDev->PushCommandLine(kLoadReads[i], true, false);
        if (nTicket != 0 && it->contains(kReadColumns[i]))
            m_listPending.append({pDev, nTicket, kReadColumns[i], false});
    }
}

void DlgControlRoom::ConnectOnce(CHOIDev *pDev)
{
    if (m_setConnected.contains(pDev))
        return;
    m_setConnected.insert(pDev);
    connect(pDev, &CHOIDev::OnNotifyUIEvent, this, &DlgControlRoom::slotOnNotifyUIEvent);
    connect(pDev, &CHOIDev::OnCommandResult, this, &DlgControlRoom::slotOnCommandResult);
    // The set holds addresses only; a deleted device must not leave its address behind for
    // a new device that happens to get the same one.
    connect(pDev, &QObject::destroyed, this, [this, pDev]() {
        m_setConnected.remove(pDev);
        m_mapUnconfirmed.remove(pDev);
        m_listPending.erase(std::remove_if(m_listPending.begin(), m_listPending.end(),
                                           [](const T_tagPending &pending) { return !pending.pDev; }),
                            m_listPending.end());
    });
}

void DlgControlRoom::SetCell(int nRow, int nColumn, const QString &strText)
{
    QStandardItem *pItem = m_pModel->item(nRow, nColumn);
    if (!pItem) {
        pItem = new QStandardItem;
        pItem->setTextAlignment(Qt::AlignCenter);
        pItem->setEditable(false);
        if (nColumn == E_COL_ROOM)
            pItem->setForeground(Qt::black);
        m_pModel->setItem(nRow, nColumn, pItem);
    }
    if (pItem->text() != strText)
        pItem->setText(strText);
}

void DlgControlRoom::FillRow(int nRow, const CHOIDev *pDev)
{
    const QSet<int> setUnconfirmed = m_mapUnconfirmed.value(pDev);
    const auto fill = [&](int nColumn, const QString &strText) {
        if (!setUnconfirmed.contains(nColumn))
            SetCell(nRow, nColumn, strText);
    };
    SetCell(nRow, E_COL_ROOM, pDev->GetHostName());
    fill(E_COL_SYSPWR, pDev->GetSysPwr());
    fill(E_COL_INPUT, pDev->GetCh());
    fill(E_COL_DISPLAY, pDev->GetUartAlias());
    fill(E_COL_LAMP_HOURS, DisplayPower::CleanLampHours(pDev->GetLampHours()));
}

void DlgControlRoom::RefreshRows(const CHOIDev *pDev)
{
    for (int nRow = 0; nRow < m_listRowDevices.size(); ++nRow) {
        const CHOIDev *pRowDev = m_listRowDevices.at(nRow);
        if (pRowDev && CLocationIndex::IsSameUnit(pRowDev, pDev))
            FillRow(nRow, pRowDev);
    }
}

void DlgControlRoom::slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray)
{
    qCDebug(lcUi) << "recv notify event.";
    if (!m_pModel || !pDev)
        return;
    // A value the unit announces is its own again.
    const auto it = m_mapUnconfirmed.find(pDev);
    if (it != m_mapUnconfirmed.end()) {
        it->remove(NotifiedColumn(strParamName));
        if (it->isEmpty())
            m_mapUnconfirmed.erase(it);
    }
    RefreshRows(pDev);
}

void DlgControlRoom::ClearRowValues(const CHOIDev *pDev)
{
    if (!m_pModel)
        return;
    for (int nRow = 0; nRow < m_listRowDevices.size(); ++nRow) {
        if (m_listRowDevices.at(nRow) != pDev)
            continue;
        for (int nColumn : {E_COL_SYSPWR, E_COL_INPUT, E_COL_DISPLAY, E_COL_LAMP_HOURS}) {
            if (m_pModel->item(nRow, nColumn))
                SetCell(nRow, nColumn, QString());
        }
    }
}

void DlgControlRoom::RecheckRow(CHOIDev *pDev)
{
    QSet<int> &setUnconfirmed = m_mapUnconfirmed[pDev];
    for (int nColumn : kReadColumns) {
        if (nColumn >= 0)
            setUnconfirmed.insert(nColumn);
    }
    ClearRowValues(pDev);
    QueueReads(pDev);
}

void DlgControlRoom::slotOnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray, E_CommResult eResult)
{
    int nIndex = -1;
    for (int i = 0; i < m_listPending.size() && nIndex < 0; ++i) {
        if (m_listPending.at(i).pDev == pDev && m_listPending.at(i).nTicket == nTicket)
            nIndex = i;
    }
    if (nIndex < 0)
        return;
    const T_tagPending done = m_listPending.takeAt(nIndex);
    if (done.nColumn >= 0) {
        // A read asked again: its answer is the unit's value; unanswered, the cell stays empty.
        const auto it = m_mapUnconfirmed.find(pDev);
        if (eResult != E_CR_SUCCEED || it == m_mapUnconfirmed.end())
            return;
        it->remove(done.nColumn);
        if (it->isEmpty())
            m_mapUnconfirmed.erase(it);
        RefreshRows(pDev);
        return;
    }
    if (eResult == E_CR_SUCCEED)
        return; // the unit took it; what it switched arrives as its notifications
    qCWarning(lcUi) << "@@@ display" << (done.bOn ? "on" : "off") << "failed" << pDev->GetHostName()
                    << eResult;
    // What the row showed may no longer be so: it shows what the unit answers from now on.
    RecheckRow(pDev);
    const QString strText =
        eResult == E_CR_FAILED
            ? tr("The display of %1 was not switched: the connection to the device was lost.")
            : tr("The display of %1 was not switched: the device did not answer.");
    // Not from inside the channel's own signal: the box waits in an event loop of its own.
    QTimer::singleShot(0, this, [this, strText, strHost = pDev->GetHostName()]() {
        ShowCriticalBox(this, tr("Critical"), strText.arg(strHost));
    });
}

QTreeWidgetItem *DlgControlRoom::RowNode(int nRow) const
{
    QTreeWidgetItem *pFloor = GetCurrentItem();
    CHOIDev *pDev = m_listRowDevices.value(nRow);
    if (!pFloor || !pDev)
        return nullptr;
    // Normally the child at the same row; the tree may have changed since the load.
    QTreeWidgetItem *pChild = pFloor->child(nRow);
    if (LocationNode::Device(pChild) == pDev)
        return pChild;
    for (int i = 0; i < pFloor->childCount(); ++i) {
        if (LocationNode::Device(pFloor->child(i)) == pDev)
            return pFloor->child(i);
    }
    return nullptr;
}

void DlgControlRoom::slt_onSettingEvent(QModelIndex index)
{
    qCDebug(lcUi) << "###you clicked row:" << index.row();
    if (QTreeWidgetItem *pNode = RowNode(index.row()))
        emit sig_onBtnSettingClickEvent(pNode);
}

void DlgControlRoom::slt_onDisplayPowerSwitchEvent(int type, QModelIndex index)
{
    qCDebug(lcUi) << "###you clicked row:" << index.row();
    CHOIDev *pDev = LocationNode::Device(RowNode(index.row()));
    if (!pDev)
        return;
    if (!pDev->IsOnline()) {
        ShowCriticalBox(this, tr("Critical"), tr("The device is not online."));
        return;
    }
    const bool bOn = type == DisplayPowerDelegate::kTypeOn;
    const QByteArray line = DisplayPower::Command(pDev->GetSinkSwMode(), bOn);
    if (line.isEmpty()) {
        // Nothing would switch the display: tell the user rather than send an empty line.
        ShowCriticalBox(this, tr("Critical"),
                        tr("The device has not reported how it controls its display (CEC, UART or IR)."));
        return;
    }
    const quint64 nTicket = pDev->PushCommandLine(line, true, false);
    if (nTicket == 0) {
        ShowCriticalBox(this, tr("Critical"), tr("The command could not be sent to the device."));
        return;
    }
    m_listPending.append({pDev, nTicket, -1, bOn}); // its row connected its results on the load
}
