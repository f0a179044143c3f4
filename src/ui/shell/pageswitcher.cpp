/*
 * Keeps the main window's pages in one flat table and places one of them at a time in the page
 * area. CreatePages fills the table once and GetPage maps a function and level to a slot. The
 * Select calls close any report page, hide the shown page and choose the next one, and
 * ShowCurrentPage then puts that choice in the grid and has it load. A report page stands outside
 * the table: it is taken over, shown in the same cell, and deleted when closed or replaced.
 */
#include "ui/shell/pageswitcher.h"

#include "core/common/logging.h"
#include "ui/control/dlgcontrolroom.h"
#include "ui/control/dlgcontrolroomset.h"
#include "ui/devices/dlgdeviceroomset.h"
#include "ui/pages/dlgbase.h"
#include "ui/pages/dlgcontrolbuilding.h"
#include "ui/pages/dlgcontrolfloor.h"
#include "ui/pages/dlgdevicebuilding.h"
#include "ui/pages/dlgdevicefloor.h"
#include "ui/pages/dlgdeviceroom.h"
#include "ui/pages/dlgfirmwarebuilding.h"
#include "ui/pages/dlgfirmwarefloor.h"
#include "ui/pages/dlgfirmwareroom.h"
#include "ui/pages/dlgschedulebuilding.h"
#include "ui/pages/dlgschedulefloor.h"
#include "ui/pages/dlgscheduleroom.h"
#include "ui/pages/dlgsettingbuilding.h"
#include "ui/pages/dlgsettingfloor.h"
#include "ui/pages/dlgsettingroom.h"
#include "ui/pages/locationnode.h"
#include "ui/reporting/dlgreportingbuilding.h"
#include "ui/reporting/dlgreportingfloor.h"
#include "ui/reporting/dlgreportingroom.h"
#include "ui/reporting/dlgreportingroomset.h"
#include "ui/schedule/dlgscheduleroomset.h"
#include "ui/settings/dlgsettingroomset.h"

#include <QGridLayout>
#include <QTreeWidgetItem>

namespace {
// Adds one function's four pages in level order (building list, floor list, room list, room page),
// the order that GetPage's index arithmetic expects.
template <class Building, class Floor, class Room, class RoomPage>
void AppendFunctionPages(QVector<DlgBase *> &pages, CHOIDevMgr *pDevMgr, QWidget *pParent)
{
    pages << new Building(pDevMgr, pParent) << new Floor(pDevMgr, pParent) << new Room(pDevMgr, pParent)
          << new RoomPage(pDevMgr, pParent);
}
} // namespace

PageSwitcher::PageSwitcher(QGridLayout *pPageArea, QWidget *pPageParent, QObject *parent)
    : QObject(parent), m_pPageArea(pPageArea), m_pPageParent(pPageParent)
{
}

void PageSwitcher::CreatePages(CHOIDevMgr *pDevMgr)
{
    m_listPages.clear();
    // In function order (E_Function). The room page of Firmware arrives with its own work;
    // until then the device information page stands in for it.
    AppendFunctionPages<DlgDeviceBuilding, DlgDeviceFloor, DlgDeviceRoom, DlgDeviceRoomSet>(
        m_listPages, pDevMgr, m_pPageParent);
    AppendFunctionPages<DlgControlBuilding, DlgControlFloor, DlgControlRoom, DlgControlRoomSet>(
        m_listPages, pDevMgr, m_pPageParent);
    AppendFunctionPages<DlgScheduleBuilding, DlgScheduleFloor, DlgScheduleRoom, DlgScheduleRoomSet>(
        m_listPages, pDevMgr, m_pPageParent);
    AppendFunctionPages<DlgReportingBuilding, DlgReportingFloor, DlgReportingRoom, DlgReportingRoomSet>(
        m_listPages, pDevMgr, m_pPageParent);
    AppendFunctionPages<DlgFirmwareBuilding, DlgFirmwareFloor, DlgFirmwareRoom, DlgDeviceRoomSet>(
        m_listPages, pDevMgr, m_pPageParent);
    AppendFunctionPages<DlgSettingBuilding, DlgSettingFloor, DlgSettingRoom, DlgSettingRoomSet>(
        m_listPages, pDevMgr, m_pPageParent);
    for (DlgBase *page : qAsConst(m_listPages)) {
        // Embedded pages, not windows of their own.
        page->setWindowFlags(Qt::Widget);
        page->hide();
    }
}

DlgBase *PageSwitcher::GetPage(int nFunc, int nLevel) const
{
    if (!IsValidFunction(nFunc) || nLevel < 0 || nLevel >= kLevelCount)
        return nullptr;
    // For example Schedule (2) at the room page (3) is slot 2 * 4 + 3 = 11; value() also gives
    // null while CreatePages has not yet filled the table.
    return m_listPages.value(nFunc * kLevelCount + nLevel, nullptr);
}

bool PageSwitcher::IsLastShown(int nFunc, QTreeWidgetItem *pItem) const
{
    // A null item never matches, even when the stored node has itself become null.
    return nFunc == m_nLastShownFunc && pItem && pItem == m_lastShownItem.Item();
}

void PageSwitcher::SelectFunctionPage(int nFunc)
{
    CloseReportPage();
    HideCurrentPage();
    if (!IsValidFunction(nFunc)) {
        qCWarning(lcUi) << "Unknown func page type";
        m_pCurrentPage = nullptr;
        return;
    }
    m_pCurrentPage = GetPage(nFunc, E_PL_BUILDING_LIST);
}

void PageSwitcher::SelectItemPage(int nFunc, QTreeWidgetItem *pItem)
{
    // The function and node are recorded before any check, so even an unknown function becomes the
    // last shown for IsLastShown.
    m_nLastShownFunc = nFunc;
    m_lastShownItem = LocationNodeRef(pItem);
    CloseReportPage();
    HideCurrentPage();

    if (!IsValidFunction(nFunc)) {
        qCWarning(lcUi) << "Unknown func page type";
    } else {
        // A node opens the list of what it contains (a building its floors, a floor its rooms),
        // and a room opens its own page.
        switch (LocationNode::Level(pItem)) {
        case E_NL_BUILDING:
            m_pCurrentPage = GetPage(nFunc, E_PL_FLOOR_LIST);
            break;
        case E_NL_FLOOR:
            m_pCurrentPage = GetPage(nFunc, E_PL_ROOM_LIST);
            break;
        case E_NL_ROOM:
            m_pCurrentPage = GetPage(nFunc, E_PL_ROOM_PAGE);
            break;
        default:
            // "All Devices" and "Ungrouped" stand above every building: the function's
            // building list, whatever was shown before.
            m_pCurrentPage = GetPage(nFunc, E_PL_BUILDING_LIST);
            break;
        }
    }
    // The chosen page learns which node it serves before it is shown and loaded.
    if (m_pCurrentPage)
        m_pCurrentPage->SetCurrentItem(pItem);
}

void PageSwitcher::ShowCurrentPage(const QString &strSearchText)
{
    if (!m_pCurrentPage)
        return;
    m_pPageArea->addWidget(m_pCurrentPage, 0, 0);
    // The load request goes out before show(), with the search text, so a page under a search
    // comes up filtered.
    emit m_pCurrentPage->sig_onLoadData(strSearchText);
    m_pCurrentPage->show();
}

void PageSwitcher::ShowReportPage(QWidget *pReportPage)
{
    CloseReportPage();
    HideCurrentPage();
    if (!pReportPage)
        return;
    // setParent resets the window flags and hides the widget, so Qt::Widget is set after it and
    // show() comes last.
    pReportPage->setParent(m_pPageParent);
    pReportPage->setWindowFlags(Qt::Widget);
    m_pReportPage = pReportPage;
    m_pPageArea->addWidget(pReportPage, 0, 0);
    pReportPage->show();
}

void PageSwitcher::CloseReportPage()
{
    // m_pReportPage is a QPointer, so a report page already deleted elsewhere reads as null here
    // and nothing is done.
    if (!m_pReportPage)
        return;
    m_pPageArea->removeWidget(m_pReportPage);
    m_pReportPage->hide();
    // Deferred deletion lets a close that starts inside one of the report page's own handlers
    // finish before the page goes.
    m_pReportPage->deleteLater();
    m_pReportPage = nullptr;
}

void PageSwitcher::HideCurrentPage()
{
    if (!m_pCurrentPage)
        return;
    // The page is only taken out of the layout and hidden; it stays in the table and is reused on
    // the next selection.
    m_pPageArea->removeWidget(m_pCurrentPage);
    m_pCurrentPage->hide();
}
