/*
 * Builds the batch window: a tool bar of two checkable buttons that swap the firmware or the
 * settings panel into the grid on the right, and a checkable Building / Floor / unit tree on the
 * left, filled from the device manager's location index. m_itemOfDev maps each device object to
 * its tree item, for colour updates on state changes and for removal when the object is destroyed.
 * A check given by the user is pushed down and summarised upwards while m_bPropagating is set, so
 * the itemChanged signals that this raises are let pass. Closing, by the close button or by Esc,
 * goes through ConfirmClose, which asks only while the shown panel's run has started.
 */
#include "ui/batch/dlgbatchoperation.h"

#include "core/common/logging.h"
#include "core/device/hoidev.h"
#include "core/registry/hoidevmgr.h"
#include "core/registry/locationindex.h"
#include "ui/common/messagebox.h"
#include "ui/firmware/dlgbatchfirmware.h"
#include "ui/pages/locationnode.h"
#include "ui/settings/dlgbatchsettings.h"
#include "ui/widgets/iconhelper.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Text colours of unit items, chosen by SetDeviceColour from the device's online state.
const QColor kOnline(QStringLiteral("#35A800"));
const QColor kOffline(QStringLiteral("#F08080"));
// Flags of building, floor and unit items; the top item has these without ItemIsUserCheckable,
// which is where treeItemChanged and UpdateCheckStates stop.
constexpr Qt::ItemFlags kCheckable = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

// Compares lower-cased text; the sort is stable, so names equal apart from case keep the index's
// order, e.g. "b2", "B1", "b1" become "B1", "b1", "b2".
void SortCaseless(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
}

// Makes an unchecked, checkable child of pParent and stores its level through LocationNode, which
// GetCheckedDevices later reads to keep only unit items.
QTreeWidgetItem *NewItem(QTreeWidgetItem *pParent, const QString &strText, const char *icon, int nLevel)
{
    auto *pItem = new QTreeWidgetItem(pParent);
    pItem->setText(0, strText);
    pItem->setIcon(0, QIcon(QLatin1String(icon)));
    pItem->setFlags(kCheckable);
    pItem->setCheckState(0, Qt::Unchecked);
    LocationNode::SetLevel(pItem, nLevel);
    return pItem;
}
} // namespace

DlgBatchOperation::DlgBatchOperation(CHOIDevMgr *pDevMgr, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_pDevMgr(pDevMgr)
{
    setObjectName(QStringLiteral("DlgBatchOperation"));
    setWindowTitle(tr("Batch Operation"));
    resize(1180, 720);

    m_pToolBar = new QWidget(this);
    m_pToolBar->setObjectName(QStringLiteral("widgetTop"));
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("treeWidget"));
    m_pTree->setColumnCount(1);
    m_pTree->setMinimumWidth(260);
    m_pTree->setMaximumWidth(340);
    auto *pFuncArea = new QWidget(this);
    pFuncArea->setObjectName(QStringLiteral("widgetFunction"));
    m_pFuncLayout = new QGridLayout(pFuncArea);
    m_pFuncLayout->setContentsMargins(0, 0, 0, 0);

    auto *pBody = new QHBoxLayout;
    pBody->addWidget(m_pTree);
    pBody->addWidget(pFuncArea, 1);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pToolBar);
    pLayout->addLayout(pBody, 1);

    // The tool bar must be built before the button click below, since GetFirmwareButton reads
    // m_listButtons; the tree is filled before the two connections, so check states set while
    // filling it never reach treeItemChanged.
    BuildToolBar();
    BuildTree();
    connect(m_pTree, &QTreeWidget::itemClicked, this, &DlgBatchOperation::slt_onTreeItemClicked);
    connect(m_pTree, &QTreeWidget::itemChanged, this, &DlgBatchOperation::treeItemChanged);
    m_pTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pTree->header()->setStretchLastSection(false);

    // Goes through slt_onBtnClickedTop, so the firmware panel is made and shown at opening and
    // m_nCurrentFunc leaves E_FV_NONE.
    GetFirmwareButton()->click();
}

DlgBatchOperation::~DlgBatchOperation()
{
    // The panels go first: a settings run stops and its worker is waited for while the
    // tree and its devices are still there.
    delete m_pSettingsPanel;
    // Cleared at once, so a look at the panel through FirmwareRunStarted or GetSettingsPanel
    // during the rest of the destruction finds nothing rather than a deleted panel.
    m_pSettingsPanel = nullptr;
    delete m_pFirmwarePanel;
    m_pFirmwarePanel = nullptr;
}

// ---------------------------------------------------------------- tool buttons

void DlgBatchOperation::BuildToolBar()
{
    m_pToolBar->setProperty("flag", QStringLiteral("bottom"));
    m_pToolBar->setStyleSheet(QStringLiteral(
        "QWidget#widgetTop{background:#2579B4;}"
        "QToolButton#tbtnFirmware{font:bold 20px;}"
        "QToolButton#tbtnSettings{font:bold 20px;}"
        "QToolButton{border-style:none;border-width:5px;padding:5px;color:#FFFFFF;background:#2579B4;}"
        "QToolButton:hover,QToolButton:pressed,QToolButton:checked{border-style:solid;"
        "border-width:0px 0px 5px 0px;border-color:#2579B4;padding:10px 10px 5px 10px;color:#000000;"
        "background:#2579B4;}"
        "QLabel{color:#FFFFFF;font:bold 15px;}"));
    m_pCaption = new QLabel(tr("please choose\uFF1A"), m_pToolBar);
    m_pCaption->setObjectName(QStringLiteral("labelCaption"));
    auto *pBar = new QHBoxLayout(m_pToolBar);
    pBar->setContentsMargins(16, 4, 16, 0);
    pBar->setSpacing(12);
    pBar->addWidget(m_pCaption);

    // The order must match E_FuncView (FIRMWARE 0, SETTINGS 1): slt_onBtnClickedTop takes a
    // button's index in m_listButtons as the view to show, and GetFirmwareButton looks it up by
    // that value.
    const struct
    {
        const char *objectName;
        QString strText;
        QChar glyph;
    } buttons[] = {{"tbtnFirmware", tr("FIRMWARE"), QChar(kGlyphFirmware)},
                   {"tbtnSettings", tr("SETTINGS"), QChar(kGlyphSettings)}};
    for (const auto &button : buttons) {
        auto *pButton = new QToolButton(m_pToolBar);
        pButton->setObjectName(QLatin1String(button.objectName));
        pButton->setText(button.strText);
        // The two icon lists grow in step with m_listButtons, so index i of each belongs to the
        // same button: white for the normal state and black for the checked one, matching the
        // style sheet's text colours.
        m_listNormalIcons << IconHelper::Instance().GetPixmap(QColor(QStringLiteral("#FFFFFF")), button.glyph,
                                                              20, 25, 25);
        m_listCheckedIcons << IconHelper::Instance().GetPixmap(QColor(QStringLiteral("#000000")),
                                                               button.glyph, 20, 25, 25);
        pButton->setIcon(QIcon(m_listNormalIcons.last()));
        pButton->setCheckable(true);
        pButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        pButton->setCursor(Qt::PointingHandCursor);
        connect(pButton, &QToolButton::clicked, this, &DlgBatchOperation::slt_onBtnClickedTop);
        m_listButtons << pButton;
        pBar->addWidget(pButton);
    }
    pBar->addStretch(1);
}

void DlgBatchOperation::slt_onBtnClickedTop()
{
    // Starts from the current view, so a call whose sender is none of the buttons keeps the view
    // that is shown.
    int nIndex = m_nCurrentFunc;
    for (int i = 0; i < m_listButtons.size(); ++i) {
        QToolButton *pButton = m_listButtons.at(i);
        const bool bChosen = pButton == sender();
        pButton->setIcon(QIcon(bChosen ? m_listCheckedIcons.at(i) : m_listNormalIcons.at(i)));
        pButton->setChecked(bChosen);
        if (bChosen) {
            nIndex = i;
            qCDebug(lcUi).noquote() << "click toolbutton " + pButton->text();
        }
    }
    // The old view leaves the grid and is hidden, not deleted, so a panel keeps its state and its
    // run while the other panel is shown.
    if (m_pCurrentView) {
        m_pFuncLayout->removeWidget(m_pCurrentView);
        m_pCurrentView->hide();
    }
    m_nCurrentFunc = nIndex;
    switch (nIndex) {
    case E_FV_FIRMWARE:
        // Each panel is made on its first choice and then reused for the life of the window.
        if (!m_pFirmwarePanel)
            m_pFirmwarePanel = CreateFirmwarePanel();
        m_pCurrentView = m_pFirmwarePanel;
        break;
    case E_FV_SETTINGS:
        if (!m_pSettingsPanel)
            m_pSettingsPanel = new DlgBatchSettings(this, m_pDevMgr, this);
        m_pCurrentView = m_pSettingsPanel;
        break;
    default:
        qCWarning(lcUi) << "Unknown func view type";
        break;
    }
    if (m_pCurrentView) {
        m_pFuncLayout->addWidget(m_pCurrentView, 0, 0);
        m_pCurrentView->show();
    }
}

DlgBatchFirmware *DlgBatchOperation::CreateFirmwarePanel()
{
    return new DlgBatchFirmware(this, this);
}

bool DlgBatchOperation::FirmwareRunStarted() const
{
    // False until the firmware panel has been made.
    return m_pFirmwarePanel && m_pFirmwarePanel->RunStarted();
}

// ---------------------------------------------------------------- tree

void DlgBatchOperation::BuildTree()
{
    // clear() deletes every item, so the map and the current item, which point into the tree, are
    // emptied with it.
    m_pTree->clear();
    m_itemOfDev.clear();
    m_pCurrentItem = nullptr;
    m_pTree->setHeaderHidden(true);
    auto *pTop = new QTreeWidgetItem(m_pTree);
    pTop->setText(0, tr("All Devices"));
    // Without ItemIsUserCheckable this item shows no check box and ends the upward summary in
    // UpdateCheckStates.
    pTop->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled); // no check box
    LocationNode::SetLevel(pTop, E_NL_TOP);
    // Without a device manager the tree holds only the top item.
    if (!m_pDevMgr)
        return;
    const CLocationIndex &index = m_pDevMgr->GetLocationIndex();
    QStringList buildings = index.Buildings();
    SortCaseless(buildings);
    for (const QString &strBuilding : qAsConst(buildings)) {
        QTreeWidgetItem *pBuilding = NewItem(pTop, strBuilding, ":/image/building.png", E_NL_BUILDING);
        QStringList floors = index.Floors(strBuilding);
        SortCaseless(floors);
        for (const QString &strFloor : qAsConst(floors)) {
            QTreeWidgetItem *pFloor = NewItem(pBuilding, strFloor, ":/image/floor.png", E_NL_FLOOR);
            QList<CHOIDev *> devices = index.RoomDevices(strBuilding, strFloor);
            // Units of a floor are ordered by host name without regard to case, keeping the
            // index's order for equal names.
            std::stable_sort(devices.begin(), devices.end(), [](const CHOIDev *a, const CHOIDev *b) {
                return a->GetHostName().toLower() < b->GetHostName().toLower();
            });
            for (CHOIDev *pDev : qAsConst(devices))
                AddDeviceItem(pFloor, pDev);
        }
    }
    // Everything is expanded so every unit can be checked without opening its building and floor
    // first.
    m_pTree->expandAll();
}

QTreeWidgetItem *DlgBatchOperation::AddDeviceItem(QTreeWidgetItem *pFloor, CHOIDev *pDev)
{
    QTreeWidgetItem *pItem = NewItem(pFloor, pDev->GetHostName(), ":/image/room.png", E_NL_ROOM);
    LocationNode::SetDevice(pItem, pDev);
    // The tooltip reads e.g. "MAC:<mac> IP: <ip>" from the device's MAC and IP address.
    pItem->setToolTip(0, tr("MAC:%1 IP: %2").arg(pDev->GetMac(), pDev->GetIpAddr()));
    SetDeviceColour(pItem, pDev);
    // The key is the device as a QObject, so ForgetDevice can find it from the destroyed signal,
    // which passes only a QObject pointer.
    m_itemOfDev.insert(pDev, pItem);
    // Each later state notification of this device recolours its item.
    connect(pDev, &CHOIDev::OnNotifyDevState, this, &DlgBatchOperation::slt_onNotifyDevState);
    // A unit the registry lets go while the window is open leaves the tree with it.
    connect(pDev, &QObject::destroyed, this, &DlgBatchOperation::ForgetDevice);
    return pItem;
}

void DlgBatchOperation::SetDeviceColour(QTreeWidgetItem *pItem, const CHOIDev *pDev)
{
    pItem->setForeground(0, pDev->IsOnline() ? kOnline : kOffline);
}

void DlgBatchOperation::ForgetDevice(QObject *pDev)
{
    // take() removes the entry, so a second call for the same object finds nothing and returns.
    QTreeWidgetItem *pItem = m_itemOfDev.take(pDev);
    if (!pItem)
        return;
    // Keeps GetSourceDevice from reading the item about to be deleted.
    if (m_pCurrentItem == pItem)
        m_pCurrentItem = nullptr;
    QTreeWidgetItem *pParent = pItem->parent();
    delete pItem;
    // Removing an item changes its parent's summary: a floor with one checked and one unchecked
    // unit becomes Checked when the unchecked one goes, and one left with no units becomes
    // Unchecked. The flag lets the resulting itemChanged signals pass treeItemChanged.
    m_bPropagating = true;
    if (pParent)
        UpdateCheckStates(pParent);
    m_bPropagating = false;
}

void DlgBatchOperation::slt_onNotifyDevState(CHOIDev *pDev)
{
    qCDebug(lcUi) << "+++NotifyDeviceStatus";
    if (!pDev)
        return;
    // The notifying object's own item first; the fallback below covers a notification from another
    // object of a shown unit.
    QTreeWidgetItem *pItem = m_itemOfDev.value(pDev);
    if (!pItem && m_pDevMgr) {
        // Another device object of the same unit (CLocationIndex::IsSameUnit): the one the
        // index shows for its MAC. A device without a MAC is a unit of its own.
        CHOIDev *pShown = m_pDevMgr->GetLocationIndex().FindByMac(pDev->GetMac());
        if (pShown && CLocationIndex::IsSameUnit(pShown, pDev))
            pItem = m_itemOfDev.value(pShown);
    }
    // The colour comes from the notifying object's state, even when the item belongs to the object
    // the index shows.
    if (pItem)
        SetDeviceColour(pItem, pDev);
}

void DlgBatchOperation::slt_onTreeItemClicked(QTreeWidgetItem *item, int)
{
    qCDebug(lcUi) << "item clicked.";
    // Any level is remembered, building or floor included; GetSourceDevice later finds out whether
    // the item has a device.
    if (item)
        m_pCurrentItem = item;
}

// A user's check flows down to every item below and up as the parents' summary. Changes made
// here come back through itemChanged and are let pass.
void DlgBatchOperation::treeItemChanged(QTreeWidgetItem *item, int column)
{
    // Passes over signals raised by the propagation itself, other columns, and items without a
    // check box such as the top item.
    if (m_bPropagating || !item || column != 0 || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    m_bPropagating = true;
    const Qt::CheckState eState = item->checkState(0);
    // A partial state is not pushed down; only a full Checked or Unchecked reaches the items
    // below.
    if (eState != Qt::PartiallyChecked) {
        // Walks the whole subtree with an explicit list; a child already in the right state is
        // left alone but still walked, since items further down may differ.
        QList<QTreeWidgetItem *> below{item};
        while (!below.isEmpty()) {
            QTreeWidgetItem *pItem = below.takeLast();
            for (int i = 0; i < pItem->childCount(); ++i) {
                QTreeWidgetItem *pChild = pItem->child(i);
                if (pChild->checkState(0) != eState)
                    pChild->setCheckState(0, eState);
                below.append(pChild);
            }
        }
    }
    // The summaries are recomputed from the changed item's parent upwards.
    UpdateCheckStates(item->parent());
    m_bPropagating = false;
}

void DlgBatchOperation::UpdateCheckStates(QTreeWidgetItem *pFrom)
{
    for (QTreeWidgetItem *pParent = pFrom; pParent && (pParent->flags() & Qt::ItemIsUserCheckable);
         pParent = pParent->parent()) {
        // nChecked counts fully checked children and nSome those that are checked or partial; e.g.
        // three units with one checked give 1 and 1, hence PartiallyChecked.
        int nChecked = 0;
        int nSome = 0;
        for (int i = 0; i < pParent->childCount(); ++i) {
            const Qt::CheckState eChild = pParent->child(i)->checkState(0);
            nChecked += eChild == Qt::Checked;
            nSome += eChild != Qt::Unchecked;
        }
        Qt::CheckState eState = Qt::PartiallyChecked;
        // A parent with no children counts 0 and 0 and becomes Unchecked, never Checked.
        if (nChecked == pParent->childCount() && nChecked > 0)
            eState = Qt::Checked;
        else if (nSome == 0)
            eState = Qt::Unchecked;
        if (pParent->checkState(0) != eState)
            pParent->setCheckState(0, eState);
    }
}

// ---------------------------------------------------------------- what the panels ask

int DlgBatchOperation::GetCheckedDevices(QList<CHOIDev *> &devices) const
{
    devices.clear();
    // The iterator visits checked items in tree order, depth first; building and floor states are
    // only summaries and are skipped by the level test.
    QTreeWidgetItemIterator it(m_pTree, QTreeWidgetItemIterator::Checked);
    for (; *it; ++it) {
        if (LocationNode::Level(*it) != E_NL_ROOM)
            continue;
        if (CHOIDev *pDev = LocationNode::Device(*it))
            devices.append(pDev);
    }
    return devices.size();
}

CHOIDev *DlgBatchOperation::GetSourceDevice(bool *pbUsable) const
{
    if (pbUsable)
        *pbUsable = false;
    CHOIDev *pDev = LocationNode::Device(m_pCurrentItem);
    // The message box takes a non-const parent widget, hence the cast in this const method.
    auto *pSelf = const_cast<DlgBatchOperation *>(this);
    if (!pDev) {
        ShowCriticalBox(pSelf, tr("Critical"), tr("Please select a room device."));
        return nullptr;
    }
    if (!pDev->IsOnline()) {
        ShowCriticalBox(pSelf, tr("Critical"), tr("The device is not online."));
        // The offline device is still returned, with *pbUsable false, so callers can tell an
        // unusable device from no device.
        return pDev;
    }
    if (pbUsable)
        *pbUsable = true;
    return pDev;
}

// ---------------------------------------------------------------- closing

bool DlgBatchOperation::ConfirmClose()
{
    // Once confirmed, later closes pass without asking again, e.g. the close event that can follow
    // an accepted Esc.
    if (m_bCloseConfirmed)
        return true;
    QString strQuestion;
    // Only the panel on show is asked about its run; a run in the hidden panel does not bring up
    // the question.
    if (m_nCurrentFunc == E_FV_FIRMWARE && m_pFirmwarePanel && FirmwareRunStarted())
        strQuestion = tr("The device firmware upgrade may not be completed yet, do you confirm that the "
                         "window is closed?");
    else if (m_nCurrentFunc == E_FV_SETTINGS && m_pSettingsPanel && m_pSettingsPanel->RunStarted())
        strQuestion =
            tr("Device settings may not be completed yet, do you confirm that the window is closed?");
    // No is the default, and a box dismissed without a button reads as Cancel, so anything but Yes
    // keeps the window open.
    if (!strQuestion.isEmpty() &&
        ShowQuestionBox(this, tr("Confirm"), strQuestion, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No) != QMessageBox::Yes)
        return false;
    m_bCloseConfirmed = true;
    return true;
}

void DlgBatchOperation::closeEvent(QCloseEvent *event)
{
    qCDebug(lcUi) << "close";
    if (!ConfirmClose()) {
        // Ignoring the event leaves the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DlgBatchOperation::reject()
{
    if (ConfirmClose())
        QDialog::reject();
}

QTreeWidgetItem *DlgBatchOperation::GetDeviceItem(const CHOIDev *pDev) const
{
    // The cast matches the map's key type, under which AddDeviceItem stored the device.
    return m_itemOfDev.value(static_cast<const QObject *>(pDev));
}
