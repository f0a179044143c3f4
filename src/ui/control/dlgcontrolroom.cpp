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

namespace {
// What each device is asked for on every load, in this order.
const char *const kLoadReads[] = {"get dev syspwr", "get dev ch", "get dev uartalias", "get dev sinkswmode",
                                  "get dev cuartdata lamphours"};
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
    for (const char *read : kLoadReads)
        pDev->PushCommand(read, true, false);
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
    connect(pDev, &QObject::destroyed, this, [this, pDev]() { m_setConnected.remove(pDev); });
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
    SetCell(nRow, E_COL_ROOM, pDev->GetHostName());
    SetCell(nRow, E_COL_SYSPWR, pDev->GetSysPwr());
    SetCell(nRow, E_COL_INPUT, pDev->GetCh());
    SetCell(nRow, E_COL_DISPLAY, pDev->GetUartAlias());
    SetCell(nRow, E_COL_LAMP_HOURS, DisplayPower::CleanLampHours(pDev->GetLampHours()));
}

void DlgControlRoom::slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray, QByteArray)
{
    qCDebug(lcUi) << "recv notify event.";
    if (!m_pModel || !pDev)
        return;
    for (int nRow = 0; nRow < m_listRowDevices.size(); ++nRow) {
        const CHOIDev *pRowDev = m_listRowDevices.at(nRow);
        if (pRowDev && CLocationIndex::IsSameUnit(pRowDev, pDev))
            FillRow(nRow, pRowDev);
    }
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

void DlgControlRoom::slotOnCommandResult(CHOIDev *pDev, quint64 nTicket, QByteArray, E_CommResult eResult)
{
    int nIndex = -1;
    for (int i = 0; i < m_listSwitches.size() && nIndex < 0; ++i) {
        if (m_listSwitches.at(i).pDev == pDev && m_listSwitches.at(i).nTicket == nTicket)
            nIndex = i;
    }
    if (nIndex < 0)
        return;
    const T_tagSwitch done = m_listSwitches.takeAt(nIndex);
    if (eResult == E_CR_SUCCEED)
        return; // the unit took it; what it switched arrives as its notifications
    qCWarning(lcUi) << "@@@ display" << (done.bOn ? "on" : "off") << "failed" << pDev->GetHostName()
                    << eResult;
    // What the row showed may no longer be so: it shows what the unit answers from now on.
    ClearRowValues(pDev);
    QueueReads(pDev);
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
    m_listSwitches.append({pDev, nTicket, bOn}); // its row connected its results on the load
}
