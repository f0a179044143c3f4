#pragma once

#include "ui/pages/locationnoderef.h"

#include <QObject>
#include <QPointer>
#include <QVector>

class CHOIDevMgr;
class DlgBase;
class QGridLayout;
class QTreeWidgetItem;
class QWidget;

// The main window's page table and page area: 24 pages, four per function (building list,
// floor list, room list, room page), created once and kept for the life of the window, and
// the one page (or report page) shown in the area. It decides which page a function and a
// location-tree node call for, and skips a switch to what is already shown.
class PageSwitcher : public QObject
{
    Q_OBJECT
public:
    enum E_Function {
        E_FN_DEVICES = 0,
        E_FN_CONTROL = 1,
        E_FN_SCHEDULE = 2,
        E_FN_REPORTING = 3,
        E_FN_FIRMWARE = 4,
        E_FN_SETTINGS = 5,
    };
    enum E_PageLevel {
        E_PL_BUILDING_LIST = 0,
        E_PL_FLOOR_LIST = 1,
        E_PL_ROOM_LIST = 2,
        E_PL_ROOM_PAGE = 3,
    };
    static constexpr int kFunctionCount = 6;
    static constexpr int kLevelCount = 4;

    // The pages are shown in pPageArea; they are children of pPageParent.
    PageSwitcher(QGridLayout *pPageArea, QWidget *pPageParent, QObject *parent = nullptr);

    // Creates the 24 pages. The room pages of Firmware and Settings are, for now, device
    // information pages like the Devices function's.
    void CreatePages(CHOIDevMgr *pDevMgr);

    static bool IsValidFunction(int nFunc) { return nFunc >= 0 && nFunc < kFunctionCount; }
    DlgBase *GetPage(int nFunc, int nLevel) const;
    const QVector<DlgBase *> &GetPages() const { return m_listPages; }
    DlgBase *GetCurrentPage() const { return m_pCurrentPage; }

    // A switch with a node repeats the last one when function and node are the same.
    bool IsLastShown(int nFunc, QTreeWidgetItem *pItem) const;
    // Without a node: the building list of nFunc (none for a function out of range).
    void SelectFunctionPage(int nFunc);
    // With a node: the list or room page its level calls for, or, for a node of another
    // level, the page of nFunc at the level already shown; the page's current node becomes pItem.
    void SelectItemPage(int nFunc, QTreeWidgetItem *pItem);
    // Puts the selected page in the area, asks it to load with the search text, shows it.
    void ShowCurrentPage(const QString &strSearchText);

    // A report page replaces the shown page until it is closed (owned from now on).
    void ShowReportPage(QWidget *pReportPage);
    void CloseReportPage();
    QWidget *GetReportPage() const { return m_pReportPage; }

private:
    void HideCurrentPage();

    QGridLayout *m_pPageArea;
    QWidget *m_pPageParent;
    QVector<DlgBase *> m_listPages; // index: function * kLevelCount + level
    DlgBase *m_pCurrentPage = nullptr;
    int m_nLastShownFunc = -1;
    LocationNodeRef m_lastShownItem; // null again once the tree drops the node
    QPointer<QWidget> m_pReportPage;
};
