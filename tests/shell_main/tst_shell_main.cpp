// The main window against a registry filled by hand: page switching and the breadcrumb,
// the totals, the first-run check, the profile import and export, the close question and
// SCAN with its status bar. Message boxes are answered by a ModalWatcher.
#include "modalwatcher.h"
#include "registrytestsupport.h"

#include "core/common/bchelper.h"
#include "core/common/gfunction.h"
#include "core/common/timing.h"
#include "core/ipscan/ddpworker.h"
#include "core/registry/hoidevmgr.h"
#include "core/spreadsheet/sheetreadjob.h"
#include "ui/common/loadstylesheet.h"
#include "ui/control/dlgcontrolroom.h"
#include "ui/discovery/dlgdiscoveryhelper.h"
#include "ui/pages/dlgbase.h"
#include "ui/shell/breadcrumblabel.h"
#include "ui/shell/dlgleftbar.h"
#include "ui/shell/logohelper.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/pageswitcher.h"
#include "ui/widgets/hyperlinklabel.h"
#include "unitsimfleet.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Needed so that spied signals carrying tree items, such as sig_onSetPositionIndexClickEvent, can
// be read back with value<QTreeWidgetItem *>().
Q_DECLARE_METATYPE(QTreeWidgetItem *)

namespace {
// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content instead of failing the read.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Succeeds only when the file opens and every byte is written; a short write reports false.
bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads the program's own ini file, so a test sees exactly what the window stored there.
QString Ini(const QString &section, const QString &key)
{
    return bcHelper::ReadAppIniConfig(bcHelper::GetAppIniPath(), section, key);
}

// Writes straight into the program's ini file; called before OpenWindow, this is how tests choose
// discovery settings and the first-run flag.
void SetIni(const QString &section, const QString &key, const QString &value)
{
    bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), section, key, value);
}
} // namespace

// Each test slot gets a fresh device manager from init and its own MainWindow from OpenWindow.
// cleanup destroys the window before the manager, because the window was built on the manager's
// raw pointer.
class tst_ShellMain : public QObject
{
    Q_OBJECT

private:
    // Holds the product config, the reporting database and the files tests write. It lives for the
    // whole run, so files written by earlier slots can still be there.
    QTemporaryDir m_dir;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    // Declared after m_mgr, so if both are still set when the test object dies, the window is
    // destroyed first.
    std::unique_ptr<MainWindow> m_window;

    // Returns null when the product config has no entry for the host name; callers turn that into
    // a failure with QVERIFY. The address is 127.0.9.N, where N is the device count before adding
    // plus one, so the fourth device in init gets 127.0.9.4. The MAC is what later lookups such as
    // FindDeviceByMac use.
    CHOIDev *AddDevice(const QString &host, const QString &mac, const QString &building, const QString &floor)
    {
        const ProductInfo *product = m_mgr->FindProduct(host);
        if (!product)
            return nullptr;
        CHOIDev *dev = m_mgr->CreateDevice(*product);
        dev->SetHostName(host);
        dev->SetMac(mac);
        dev->SetIpAddr(QStringLiteral("127.0.9.%1").arg(m_mgr->GetDevices().size() + 1));
        dev->SetBuilding(building);
        dev->SetFloor(floor);
        m_mgr->AddDevice(dev);
        return dev;
    }

    // The window borrows the manager. Waiting for exposure makes the geometry, visibility and
    // focus checks that follow meaningful. A failed QVERIFY here returns only from this helper, so
    // the caller carries on and fails later.
    void OpenWindow()
    {
        m_window = std::make_unique<MainWindow>(m_mgr.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Returns the first exact text match anywhere in the left bar's tree, or null once the node is
    // gone; tests use the null case to check that a removed location left the tree.
    QTreeWidgetItem *Node(const QString &text) const
    {
        const QList<QTreeWidgetItem *> found =
            m_window->GetLeftBar()->GetTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Looks up a window descendant by object name; it yields null when either the name or the
    // requested type does not match.
    template <class T> T *Child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }

    // Pages are addressed by function and level. Tests compare these pointers with CurrentPage()
    // to tell which page is shown.
    DlgBase *Page(int func, int level) const { return m_window->GetPageSwitcher()->GetPage(func, level); }
    DlgBase *CurrentPage() const { return m_window->GetPageSwitcher()->GetCurrentPage(); }

    // Closes the window without the exit question (as the event loop's end does).
    void DestroyWindow() { m_window.reset(); }

    // Triggers every action labelled Search settings, then returns the first DlgDiscoveryHelper
    // under the window, or null if none exists.
    DlgDiscoveryHelper *OpenAssistant()
    {
        for (QAction *action : m_window->GetSystemMenu()->actions()) {
            if (action->text() == QStringLiteral("Search settings"))
                action->trigger();
        }
        return m_window->findChild<DlgDiscoveryHelper *>();
    }

private slots:
    void initTestCase()
    {
        // Points the spreadsheet reader at the helper built for the tests, which scans from an
        // address file depend on.
        CSheetReadJob::SetHelperPath(QStringLiteral(ORVIX_SHEETREAD));
        qRegisterMetaType<QTreeWidgetItem *>();
        // Destroying the main window must not end the application, since several tests destroy and
        // reopen it within one slot.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        // Every test starts from a fresh ini file and device list.
        QFile::remove(bcHelper::GetAppIniPath());
        QFile::remove(GetDevListFilePath());
        // BOOT/first set to 1 is what the window writes once it has offered the assistant, so it
        // is not offered on opening. firstStartOffersTheAssistantOnce deletes the ini file to get
        // the offer.
        SetIni(QStringLiteral("BOOT"), QStringLiteral("first"), QStringLiteral("1"));
        // The manager has no parent and keeps its reporting database inside the temporary
        // directory.
        m_mgr = std::make_unique<CHOIDevMgr>(nullptr, m_dir.filePath(QStringLiteral("reporting.db")));
        // The product config must load first, because AddDevice looks each host name up as a
        // product.
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        // The four devices form this tree: beta with floor 1F holding TXE-101 and RXE-101; Alpha
        // with 2F holding RXE-201; and RXE-LOOSE, which has a building but no floor and appears
        // under Ungrouped.
        QVERIFY(AddDevice(QStringLiteral("TXE-101"), QStringLiteral("02:00:00:00:00:01"),
                          QStringLiteral("beta"), QStringLiteral("1F")));
        QVERIFY(AddDevice(QStringLiteral("RXE-101"), QStringLiteral("02:00:00:00:00:02"),
                          QStringLiteral("beta"), QStringLiteral("1F")));
        QVERIFY(AddDevice(QStringLiteral("RXE-201"), QStringLiteral("02:00:00:00:00:03"),
                          QStringLiteral("Alpha"), QStringLiteral("2F")));
        QVERIFY(AddDevice(QStringLiteral("RXE-LOOSE"), QStringLiteral("02:00:00:00:00:04"),
                          QStringLiteral("beta"), QString()));
    }

    void cleanup()
    {
        // Clears the program style sheet that some tests load, so later tests measure widgets
        // without it.
        qApp->setStyleSheet(QString());
        // Window first, then manager, since the window holds the manager's pointer.
        m_window.reset();
        m_mgr.reset();
        // Undoes the search and detector timings that the scan tests shorten.
        Timing::restoreDefaults();
    }

    void startsOnTheDevicesBuildingList()
    {
        OpenWindow();
        QCOMPARE(m_window->GetCurrentFunction(), int(PageSwitcher::E_FN_DEVICES));
        QVERIFY(Child<QPushButton>("funcBtnDevices")->isChecked());
        // The reporting button stays hidden unless REPORTING/show is set, as
        // longNamesFitSmallScreen sets it and then expects it to be visible.
        QVERIFY(Child<QPushButton>("funcBtnReporting")->isHidden());
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_BUILDING_LIST));
        QVERIFY(CurrentPage()->isVisible());
        QVERIFY(Child<QLabel>("labelBuilding")->isHidden());
        QVERIFY(Child<QWidget>("functionArea"));
        // 1120 x 620 is the window's first size; scanRunsMulticastSearchWithStatus relies on the
        // width staying at 1120.
        QCOMPARE(m_window->size(), QSize(1120, 620));
        for (const char *name : {"labelBuildingIcon", "labelFloorIcon", "labelRoomIcon"})
            QCOMPARE(Child<QLabel>(name)->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));
    }

    void systemMenuInOrder()
    {
        OpenWindow();
        QStringList texts;
        for (const QAction *action : m_window->GetSystemMenu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts,
                 QStringList({"Import profile", "Export profile", "-", "Search settings", "Change password",
                              "Change logo", "Show reporting", "-", "Contact us", "About"}));
        QCOMPARE(Child<QPushButton>("btnSystemMenu")->menu(), m_window->GetSystemMenu());
        QCOMPARE(Child<QPushButton>("btnSystemMenu")->toolTip(), QStringLiteral("CONTACT US"));
    }

    void sameFunctionAndItemDoesNotReload()
    {
        OpenWindow();
        QTreeWidgetItem *building = Node(QStringLiteral("beta"));
        QVERIFY(building);
        // Choosing a building shows the devices function's floor list for that building.
        m_window->slt_onLeftBarClickEvent(building);
        DlgBase *floors = Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_FLOOR_LIST);
        QCOMPARE(CurrentPage(), floors);
        QCOMPARE(floors->GetCurrentItem(), building);

        // sig_onLoadData counts reloads. Pressing the already checked function button and then
        // choosing the same building again must not emit it.
        QSignalSpy loads(floors, &DlgBase::sig_onLoadData);
        Child<QPushButton>("funcBtnDevices")->click();
        m_window->slt_onLeftBarClickEvent(building);
        QCOMPARE(loads.count(), 0);
        QCOMPARE(CurrentPage(), floors);

        // Another node of the same function is a new choice.
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("Alpha")));
        QCOMPARE(loads.count(), 1);
    }

    void switchingFunctionOnARoomOpensItsRoomPage()
    {
        OpenWindow();
        QTreeWidgetItem *room = Node(QStringLiteral("RXE-101"));
        QVERIFY(room);
        // A room node opens the room page of the current function.
        m_window->slt_onLeftBarClickEvent(room);
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_ROOM_PAGE));

        // The control function's room page is the unit's web page; this unit is offline.
        ModalWatcher watcher;
        // Switching function keeps the chosen room, so the control function opens its own room
        // page for it. That page raises the offline box, which the watcher answers.
        Child<QPushButton>("funcBtnControl")->click();
        QCOMPARE(watcher.last().text, QStringLiteral("The device is not online."));
        QCOMPARE(m_window->GetCurrentFunction(), int(PageSwitcher::E_FN_CONTROL));
        DlgBase *controlRoom = Page(PageSwitcher::E_FN_CONTROL, PageSwitcher::E_PL_ROOM_PAGE);
        QCOMPARE(CurrentPage(), controlRoom);
        QCOMPARE(controlRoom->GetCurrentItem(), room);
        QVERIFY(controlRoom->isVisible());
        // The previous function's room page is hidden, so only one page is visible at a time.
        QVERIFY(Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_ROOM_PAGE)->isHidden());

        // The breadcrumb names building, floor and room; its building part leads back.
        QCOMPARE(Child<QLabel>("labelBuilding")->text(), QStringLiteral("beta"));
        QCOMPARE(Child<QLabel>("labelFloor")->text(), QStringLiteral("1F"));
        QCOMPARE(Child<QLabel>("labelRoom")->text(), QStringLiteral("RXE-101"));
        QVERIFY(!Child<QLabel>("labelRoom")->isHidden());
        // The building part moves the page to that building's floor list and, through this signal,
        // asks the tree to select the building; at building level the floor part hides.
        QSignalSpy treeAsked(m_window.get(), &MainWindow::sig_onSetPositionIndexClickEvent);
        QTest::mouseClick(Child<QLabel>("labelBuilding"), Qt::LeftButton);
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_CONTROL, PageSwitcher::E_PL_FLOOR_LIST));
        QCOMPARE(treeAsked.count(), 1);
        QCOMPARE(treeAsked.first().first().value<QTreeWidgetItem *>(), Node(QStringLiteral("beta")));
        QVERIFY(Child<QLabel>("labelFloor")->isHidden());
    }

    void controlTableSettingsButtonOpensTheRoomPage()
    {
        OpenWindow();
        Child<QPushButton>("funcBtnControl")->click();
        // beta's first child is floor 1F, which holds TXE-101 and RXE-101, hence two rows in the
        // control table.
        QTreeWidgetItem *floor = Node(QStringLiteral("beta"))->child(0);
        QCOMPARE(floor->text(0), QStringLiteral("1F"));
        m_window->slt_onLeftBarClickEvent(floor);
        auto *table = qobject_cast<DlgControlRoom *>(CurrentPage());
        QVERIFY(table);
        QCOMPARE(table->GetTableView()->model()->rowCount(), 2);

        // The room's settings button: its room page, and the tree selects the room.
        QTreeWidgetItem *room = Node(QStringLiteral("RXE-101"));
        ModalWatcher watcher; // the unit is offline: its web page says so first
        // Emitted directly with the room's tree item, as a row's settings button would emit it.
        emit table->sig_onBtnSettingClickEvent(room);
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_CONTROL, PageSwitcher::E_PL_ROOM_PAGE));
        QCOMPARE(CurrentPage()->GetCurrentItem(), room);
        // The tree follows the page, so the left bar and the breadcrumb agree with what is shown.
        QCOMPARE(m_window->GetLeftBar()->GetTree()->currentItem(), room);
        QCOMPARE(Child<QLabel>("labelRoom")->text(), QStringLiteral("RXE-101"));
    }

    void functionOutOfRangeIsRefused()
    {
        OpenWindow();
        DlgBase *shown = CurrentPage();
        ModalWatcher watcher;
        // kFunctionCount is not a valid function index; the window answers with an error box and
        // keeps its current function and page.
        m_window->slt_onBtnFuncEvent(PageSwitcher::kFunctionCount);
        QCOMPARE(watcher.last().title, QStringLiteral("Error"));
        QCOMPARE(watcher.last().text, QStringLiteral("Abnormal operation."));
        QCOMPARE(m_window->GetCurrentFunction(), int(PageSwitcher::E_FN_DEVICES));
        QCOMPARE(CurrentPage(), shown);
    }

    void removedLocationIsForgotten()
    {
        OpenWindow();
        QTreeWidgetItem *room = Node(QStringLiteral("RXE-101"));
        m_window->slt_onLeftBarClickEvent(room);
        // The window remembers the last chosen node, which is what later function switches reopen.
        QCOMPARE(m_window->GetLastTreeItem(), room);
        // Every device is offline: "clean" removes them all, and their nodes with them.
        ModalWatcher watcher(QStringLiteral("Yes"));
        // The watcher answers the confirmation with Yes.
        m_window->GetLeftBar()->slt_cleanTreeItem();
        QCOMPARE(watcher.last().text, QStringLiteral("Are you sure you want to delete all offline devices?"));
        QVERIFY(!Node(QStringLiteral("RXE-101")));
        // Once the nodes are gone, neither the window nor the room page may keep the pointer, so a
        // later function switch cannot reach a deleted item.
        QCOMPARE(m_window->GetLastTreeItem(), static_cast<QTreeWidgetItem *>(nullptr));
        QCOMPARE(Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_ROOM_PAGE)->GetCurrentItem(),
                 static_cast<QTreeWidgetItem *>(nullptr));
        // With nothing remembered, switching function falls back to that function's building list.
        Child<QPushButton>("funcBtnSettings")->click();
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_SETTINGS, PageSwitcher::E_PL_BUILDING_LIST));
    }

    void breadcrumbOfARemovedLocationLeadsNowhere()
    {
        OpenWindow();
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("RXE-201")));
        auto *building = qobject_cast<HyperlinkLabel *>(Child<QLabel>("labelBuilding"));
        QVERIFY(building);
        QCOMPARE(building->Item(), Node(QStringLiteral("Alpha")));
        // Alpha's only device goes, and Alpha with it; nothing tells the breadcrumb.
        QVERIFY(m_mgr->RemoveDevice(m_mgr->FindDeviceByMac(QStringLiteral("02:00:00:00:00:03"))));
        QVERIFY(!Node(QStringLiteral("Alpha")));
        // Item() reads null once Alpha's node is gone, so clicking the label has nothing to
        // follow: no tree request and no page change.
        QCOMPARE(building->Item(), static_cast<QTreeWidgetItem *>(nullptr));
        DlgBase *shown = CurrentPage();
        QSignalSpy treeAsked(m_window.get(), &MainWindow::sig_onSetPositionIndexClickEvent);
        QTest::mouseClick(building, Qt::LeftButton);
        QCOMPARE(treeAsked.count(), 0);
        QCOMPARE(CurrentPage(), shown);
    }

    void logoReloadsFromTheUserLogo()
    {
        OpenWindow();
        QImage logo(146, 40, QImage::Format_RGB32);
        logo.fill(Qt::red);
        // The file is written where LogoHelper looks for the user's logo, then the window is asked
        // to reload it.
        QVERIFY(logo.save(LogoHelper::UserLogoPath(), "PNG"));
        m_window->slt_onUpdateLogo();
        const QPixmap shown = Child<QLabel>("labLogo")->pixmap(Qt::ReturnByValue);
        QCOMPARE(shown.size(), QSize(146, 40)); // its own size: enlarged it would blur
        QCOMPARE(shown.toImage().pixelColor(10, 10), QColor(Qt::red));
        // Removed so that this logo does not carry over into later tests.
        QFile::remove(LogoHelper::UserLogoPath());
    }

    void switchingFunctionWithoutLocationOpensBuildingList()
    {
        OpenWindow();
        // No location has been chosen, so another function shows its own building list and the
        // devices list hides.
        Child<QPushButton>("funcBtnSchedule")->click();
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_SCHEDULE, PageSwitcher::E_PL_BUILDING_LIST));
        QVERIFY(Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_BUILDING_LIST)->isHidden());
    }

    void functionButtonOnTopNodeShowsItsOwnPage()
    {
        // "All Devices" keeps the building list; another function then shows its own list.
        OpenWindow();
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("All Devices")));
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_BUILDING_LIST));
        // Firmware's building list replaces the devices list, and only the new page is visible.
        Child<QPushButton>("funcBtnFirmware")->click();
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_FIRMWARE, PageSwitcher::E_PL_BUILDING_LIST));
        QVERIFY(Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_BUILDING_LIST)->isHidden());
        QVERIFY(CurrentPage()->isVisible());
    }

    // After a room page, "All Devices" leads back to the building list, and so does every
    // function button afterwards.
    void topNodeAfterRoomPageLeadsToBuildingLists()
    {
        OpenWindow();
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("RXE-201")));
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_ROOM_PAGE));
        // The top node drops the chosen room, which hides the whole breadcrumb.
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("All Devices")));
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_BUILDING_LIST));
        QVERIFY(Child<QLabel>("labelBuilding")->isHidden());
        // Each function button now leads to that function's building list, checked against
        // GetCurrentFunction after every click.
        for (const char *button : {"funcBtnSchedule", "funcBtnFirmware", "funcBtnDevices"}) {
            Child<QPushButton>(button)->click();
            QCOMPARE(CurrentPage(), Page(m_window->GetCurrentFunction(), PageSwitcher::E_PL_BUILDING_LIST));
        }
        // The same room again opens its page.
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("RXE-201")));
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_ROOM_PAGE));
    }

    // Long building and floor names never widen the window: it fits 1280 x 720, the
    // breadcrumb shortens them (whole in the tool tip), and the left panel keeps the width
    // the user dragged it to across runs.
    void longNamesFitSmallScreen()
    {
        // Names with non-ASCII letters, far longer than a breadcrumb part can show.
        const QString building =
            QStringLiteral("Städtisches Friedrich-Wilhelm-Gymnasium, Hauptgebäude Südost");
        const QString floor = QStringLiteral("Erdgeschoss mit Aula, Mensa und Schulverwaltung");
        // Added before the window opens, so the tree is built with this location in it.
        QVERIFY(AddDevice(QStringLiteral("TXE-A001"), QStringLiteral("02:00:00:00:00:11"), building, floor));
        // Shows the reporting function, so its button is among those visited below.
        SetIni(QStringLiteral("REPORTING"), QStringLiteral("show"), QStringLiteral("1"));
        QVERIFY(LoadStyleSheet(QStringLiteral(":/qss/default.qss"))); // as the program shows it
        OpenWindow();
        // The window's minimum size hint must fit 1280 x 720 both before and after a long location
        // is shown.
        QVERIFY(m_window->minimumSizeHint().width() <= 1280);
        QVERIFY(m_window->minimumSizeHint().height() <= 720);
        m_window->resize(1280, 720);
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("TXE-A001")));
        // Lets pending layout and shortening work run before anything is measured.
        QCoreApplication::processEvents();
        QVERIFY(m_window->minimumSizeHint().width() <= 1280);
        QCOMPARE(m_window->width(), 1280);
        auto *labBuilding = Child<QLabel>("labelBuilding");
        QCOMPARE(labBuilding->toolTip(), building);
        QCOMPARE(Child<QLabel>("labelFloor")->toolTip(), floor);
        // Polled, since the shortening can follow the label's resize in a later event; U+2026
        // below is the single-character ellipsis.
        QTRY_VERIFY(labBuilding->text() != building); // shortened with "..."
        QVERIFY(labBuilding->text().contains(QChar(0x2026)));
        // Each top-bar control must lie wholly inside the window, not pushed past its right edge.
        for (const char *name :
             {"btnDiscoveryDevice", "btnSystemMenu", "btnSearchDevice", "editSearchDevice"}) {
            auto *w = Child<QWidget>(name);
            const QRect inWindow(w->mapTo(m_window.get(), QPoint(0, 0)), w->size());
            QVERIFY2(m_window->rect().contains(inWindow), name);
        }

        // Every function's page of the building, the floor and the room fits as well.
        ModalWatcher watcher; // the control function's room page: the unit is offline
        // The building, floor and room nodes of the unit added above.
        const QStringList nodes({building, floor, QStringLiteral("TXE-A001")});
        for (const char *button : {"funcBtnDevices", "funcBtnControl", "funcBtnSchedule", "funcBtnReporting",
                                   "funcBtnFirmware", "funcBtnSettings"}) {
            for (const QString &node : nodes) {
                // A location is chosen before every function button, so each combination of
                // function and level is visited; every page must show that node while the window
                // stays exactly 1280 x 720.
                m_window->slt_onLeftBarClickEvent(Node(node));
                auto *func = Child<QPushButton>(button);
                QVERIFY2(func && func->isVisible(), button);
                func->click();
                QCoreApplication::processEvents();
                const QString where = QStringLiteral("%1 on %2").arg(QLatin1String(button), node);
                QVERIFY2(CurrentPage() && CurrentPage()->isVisible(), qPrintable(where));
                QCOMPARE(CurrentPage()->GetCurrentItem(), Node(node));
                QVERIFY2(m_window->minimumSizeHint().width() <= 1280, qPrintable(where));
                QVERIFY2(m_window->minimumSizeHint().height() <= 720, qPrintable(where));
                QVERIFY2(m_window->width() == 1280 && m_window->height() == 720, qPrintable(where));
            }
        }

        auto *splitter = Child<QSplitter>("splitterBody");
        QVERIFY(splitter);
        // setSizes alone does not emit splitterMoved, so the signal is emitted by hand, as a drag
        // would, to let the window store the width.
        splitter->setSizes({420, 860});
        emit splitter->splitterMoved(420, 1);
        // Read back rather than assumed to be 420, since the splitter may adjust the size to its
        // limits.
        const int dragged = splitter->sizes().at(0);
        // The window is destroyed and rebuilt in the same process, so the width can only come back
        // through what the window stored.
        DestroyWindow();
        OpenWindow();
        QCOMPARE(Child<QSplitter>("splitterBody")->sizes().at(0), dragged);
    }

    // With the program's style sheet and at the window's first size, each breadcrumb part
    // shows its name whole or shortened with "...", never cut: the label has the room QLabel
    // itself needs to draw the text it shows, also while the mouse is over it.
    void breadcrumbPartsAreWholeOrShortened_data()
    {
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("floor");
        QTest::addColumn<bool>("shortened"); // building and floor
        QTest::newRow("short names") << "North Hall"
                                     << "1F" << false;
        QTest::newRow("long names") << "Berufsbildende Schule Wirtschaft und Verwaltung Erweiterungsbau"
                                    << "Untergeschoss Werkstätten und Labore Elektrotechnik" << true;
    }

    void breadcrumbPartsAreWholeOrShortened()
    {
        QFETCH(QString, building);
        QFETCH(QString, floor);
        QFETCH(bool, shortened);
        // Loaded so that label padding and fonts match what the program shows.
        QVERIFY(LoadStyleSheet(QStringLiteral(":/qss/default.qss")));
        QVERIFY(AddDevice(QStringLiteral("TXE-N101"), QStringLiteral("02:00:00:00:00:21"), building, floor));
        OpenWindow();
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("TXE-N101")));
        QCoreApplication::processEvents();
        const QStringList names({building, floor, QStringLiteral("TXE-N101")});
        const char *parts[] = {"labelBuilding", "labelFloor", "labelRoom"};
        // Each part is checked plain and then hovered, because hovering restyles the label and
        // could need more room.
        for (bool hovered : {false, true}) {
            for (int i = 0; i < 3; ++i) {
                auto *part = Child<BreadcrumbLabel>(parts[i]);
                QVERIFY(part && part->isVisible());
                if (hovered) {
                    QEvent enter(QEvent::Enter);
                    QApplication::sendEvent(part, &enter);
                    QCoreApplication::processEvents();
                }
                const QString shown = part->text();
                // FullText and the tool tip keep the whole name even when the shown text is
                // shortened.
                QCOMPARE(part->FullText(), names.at(i));
                QCOMPARE(part->toolTip(), names.at(i));
                // Only the building and floor are shortened in the long row; the room name is
                // short in both rows.
                if (i < 2 && shortened)
                    QVERIFY2(shown != names.at(i) && shown.contains(QChar(0x2026)), qPrintable(shown));
                else
                    QCOMPARE(shown, names.at(i));
                // QLabel's own measure of what it draws: padding, margin, indent and the text.
                QVERIFY2(part->width() >= part->QLabel::sizeHint().width(),
                         qPrintable(QStringLiteral("%1 \"%2\": %3 px wide, needs %4")
                                        .arg(QLatin1String(parts[i]), shown)
                                        .arg(part->width())
                                        .arg(part->QLabel::sizeHint().width())));
                // Leave undoes the hover, so the next part starts plain.
                if (hovered) {
                    QEvent leave(QEvent::Leave);
                    QApplication::sendEvent(part, &leave);
                }
            }
        }
    }

    // In the window, the arrow keys in the tree change the page and the breadcrumb as a click
    // does, and Enter opens the current node again after the page moved elsewhere.
    void treeKeysChooseLikeAClick()
    {
        OpenWindow();
        QTreeWidget *tree = m_window->GetLeftBar()->GetTree();
        tree->setFocus();
        tree->setCurrentItem(Node(QStringLiteral("beta"))->child(0)); // 1F; no page change yet
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_BUILDING_LIST));

        // Down moves from 1F to its first room, TXE-101, and the window treats the move as a
        // choice, updating page and breadcrumb.
        QTest::keyClick(tree, Qt::Key_Down);
        QTreeWidgetItem *room = tree->currentItem();
        QVERIFY(room && room->text(0) == QStringLiteral("TXE-101"));
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_ROOM_PAGE));
        QCOMPARE(CurrentPage()->GetCurrentItem(), room);
        QCOMPARE(Child<QLabel>("labelBuilding")->toolTip(), QStringLiteral("beta"));
        QCOMPARE(Child<QLabel>("labelFloor")->toolTip(), QStringLiteral("1F"));
        QCOMPARE(Child<QLabel>("labelRoom")->toolTip(), QStringLiteral("TXE-101"));
        QVERIFY(Child<QLabel>("labelRoom")->isVisible());

        // Up returns to 1F, which shows that floor's room list with the room part of the
        // breadcrumb hidden.
        QTest::keyClick(tree, Qt::Key_Up);
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_ROOM_LIST));
        QCOMPARE(CurrentPage()->GetCurrentItem(), room->parent());
        QCOMPARE(Child<QLabel>("labelFloor")->toolTip(), QStringLiteral("1F"));
        QVERIFY(Child<QLabel>("labelRoom")->isHidden());

        // Another location shown without moving the tree (as from elsewhere in the window);
        // Enter opens the tree's current node again.
        QTest::keyClick(tree, Qt::Key_Down);
        // Choosing Alpha from the window changes the page but not the tree's current item, which
        // is still the room reached by Down.
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("Alpha")));
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_FLOOR_LIST));
        QCOMPARE(tree->currentItem(), room);
        // Return chooses the current node again even though the tree did not move, bringing back
        // beta's room page and breadcrumb.
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_ROOM_PAGE));
        QCOMPARE(CurrentPage()->GetCurrentItem(), room);
        QCOMPARE(Child<QLabel>("labelBuilding")->toolTip(), QStringLiteral("beta"));
        QCOMPARE(Child<QLabel>("labelRoom")->toolTip(), QStringLiteral("TXE-101"));
    }

    // Text left in DEVICE SEARCH shows as an active filter on the list pages, says when
    // nothing matched, and clearing the field shows everything again.
    void searchTextIsVisibleAsFilter()
    {
        OpenWindow();
        auto *edit = Child<QLineEdit>("editSearchDevice");
        auto *hint = Child<QLabel>("labSearchHint");
        QVERIFY(edit && hint);
        QVERIFY(hint->isHidden());
        // BET leaves one entry in the building list, so the match ignores case.
        edit->setText(QStringLiteral("BET"));
        Child<QPushButton>("btnSearchDevice")->click();
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Filtered by \"BET\" (clear DEVICE SEARCH to see all)."));
        auto *list = CurrentPage()->findChild<QListWidget *>();
        QVERIFY(list);
        QCOMPARE(list->count(), 1);

        // No match empties the list and changes the hint's wording.
        edit->setText(QStringLiteral("nowhere"));
        Child<QPushButton>("btnSearchDevice")->click();
        QCOMPARE(hint->text(), QStringLiteral("No match for \"nowhere\" (clear DEVICE SEARCH to see all)."));
        QCOMPARE(list->count(), 0);

        // Another page keeps the filter and the hint.
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("beta")));
        QVERIFY(hint->isVisible());

        // Clearing the field alone, without pressing search, hides the hint and refills the list.
        edit->clear(); // as the clear button does
        QVERIFY(hint->isHidden());
        QCOMPARE(CurrentPage()->findChild<QListWidget *>()->count(), 1); // beta: 1F
    }

    void unassignedBranchHidesBreadcrumb()
    {
        OpenWindow();
        // A placed room first, so the breadcrumb is visible before the check.
        m_window->slt_onLeftBarClickEvent(Node(QStringLiteral("RXE-201")));
        QVERIFY(!Child<QLabel>("labelRoom")->isHidden());
        QTreeWidgetItem *loose = Node(QStringLiteral("RXE-LOOSE"));
        QVERIFY(loose);
        QCOMPARE(loose->parent()->text(0), QStringLiteral("Ungrouped"));
        // RXE-LOOSE sits under Ungrouped, which names no building or floor, so every breadcrumb
        // part and separator hides while its room page is still shown.
        m_window->slt_onLeftBarClickEvent(loose);
        for (const char *name : {"labelBuildingIcon", "labelBuilding", "labelFloorExt", "labelFloorIcon",
                                 "labelFloor", "labelRoomExt", "labelRoomIcon", "labelRoom"})
            QVERIFY2(Child<QLabel>(name)->isHidden(), name);
        QCOMPARE(CurrentPage(), Page(PageSwitcher::E_FN_DEVICES, PageSwitcher::E_PL_ROOM_PAGE));
    }

    void searchFiltersTheShownPage()
    {
        OpenWindow();
        QSignalSpy searches(CurrentPage(), &DlgBase::sig_onSearchData);
        Child<QLineEdit>("editSearchDevice")->setText(QStringLiteral("alp"));
        // Return in the search field emits sig_onSearchData once on the shown page, carrying the
        // field's text.
        QTest::keyClick(Child<QLineEdit>("editSearchDevice"), Qt::Key_Return);
        QCOMPARE(searches.count(), 1);
        QCOMPARE(searches.first().first().toString(), QStringLiteral("alp"));
    }

    void totals()
    {
        OpenWindow();
        // Before any statistics arrive, the totals count the manager's four devices, none of them
        // alive.
        QCOMPARE(Child<QLabel>("labelAll")->text(), QStringLiteral("4"));
        QCOMPARE(Child<QLabel>("labelAlive")->text(), QStringLiteral("0"));
        // Emitting the manager's statistics signal sets both labels to the given numbers exactly.
        emit m_mgr->OnDeviceStateStatistics(1234, 987);
        QCOMPARE(Child<QLabel>("labelAll")->text(), QStringLiteral("1234"));
        QCOMPARE(Child<QLabel>("labelAlive")->text(), QStringLiteral("987"));
    }

    // An empty first screen says what to do; the hint goes with the first unit.
    void emptyListSaysWhatToDo()
    {
        // Every device is removed before opening, so the window starts empty.
        while (!m_mgr->GetDevices().isEmpty())
            QVERIFY(m_mgr->RemoveDevice(m_mgr->GetDevices().first()));
        OpenWindow();
        auto *hint = Child<QLabel>("labEmptyHint");
        QVERIFY(hint && hint->isVisible());
        QVERIFY(hint->text().contains(QStringLiteral("SCAN")));
        QVERIFY(AddDevice(QStringLiteral("TXE-1"), QStringLiteral("02:00:00:00:00:41"), QStringLiteral("A"),
                          QStringLiteral("1F")));
        // RefreshTotals is called after AddDevice; the test relies on this call, not on a manager
        // signal, to hide the hint.
        m_window->RefreshTotals();
        QVERIFY(hint->isHidden());
    }

    void deviceListSavedAtExit()
    {
        OpenWindow();
        // Destroying the window writes the device list, and both a placed and an ungrouped device
        // must be in it.
        DestroyWindow();
        const QByteArray saved = ReadAll(GetDevListFilePath());
        QVERIFY(saved.contains("RXE-201"));
        QVERIFY(saved.contains("RXE-LOOSE"));
    }

    void profileImportSkipsSaveAtExit()
    {
        // A minimal profile with no devices, so its bytes differ from anything the four devices
        // would be saved as.
        const QString imported = m_dir.filePath(QStringLiteral("imported.vov"));
        const QByteArray content =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vov ver=\"1.0\"><devices/></vov>\n";
        QVERIFY(WriteAll(imported, content));
        OpenWindow();
        ModalWatcher watcher;
        // Importing copies the file over the device list and turns off saving at exit; destroying
        // the window afterwards must leave the imported bytes in place.
        QVERIFY(m_window->ImportProfile(imported));
        QCOMPARE(watcher.last().title, QStringLiteral("Propmt"));
        QCOMPARE(watcher.last().text, QStringLiteral("Need to reopen the software to take effect."));
        QVERIFY(!m_window->IsSaveOnExit());
        QCOMPARE(ReadAll(GetDevListFilePath()), content);
        DestroyWindow();
        QCOMPARE(ReadAll(GetDevListFilePath()), content);
    }

    void profileCopyFailures()
    {
        OpenWindow();
        ModalWatcher watcher;
        // A missing source fails with a critical box and leaves saving at exit switched on.
        QVERIFY(!m_window->ImportProfile(m_dir.filePath(QStringLiteral("missing.vov"))));
        QCOMPARE(watcher.last().title, QStringLiteral("Critical"));
        QCOMPARE(watcher.last().text, QStringLiteral("Import config file failt."));
        QVERIFY(m_window->IsSaveOnExit());

        // An export that cannot be written fails with the same text and creates nothing.
        QVERIFY(m_mgr->SaveDevInfoFile());
        // The box count before the failing export, so exactly one more box is expected after it.
        const int nBoxes = watcher.boxes().size();
        const QString unwritable = m_dir.filePath(QStringLiteral("no-such-folder/export.vov"));
        // The folder does not exist, so the write fails and no file may appear.
        QVERIFY(!m_window->ExportProfile(unwritable));
        QCOMPARE(watcher.boxes().size(), nBoxes + 1);
        QCOMPARE(watcher.last().text, QStringLiteral("Import config file failt."));
        QVERIFY(!QFileInfo::exists(unwritable));
        const QString fresh = m_dir.filePath(QStringLiteral("fresh.vov"));
        // A successful export is a byte-for-byte copy of the saved device list.
        QVERIFY(m_window->ExportProfile(fresh));
        QCOMPARE(ReadAll(fresh), ReadAll(GetDevListFilePath()));
        // The save dialog asks before a file is replaced: after that yes, an existing file
        // is replaced by the list, without a message.
        const QString existing = m_dir.filePath(QStringLiteral("existing.vov"));
        QVERIFY(WriteAll(existing, "old export"));
        // Exporting onto an existing file succeeds without a box; the count stays one above the
        // earlier one.
        QVERIFY(m_window->ExportProfile(existing));
        QCOMPARE(ReadAll(existing), ReadAll(GetDevListFilePath()));
        QCOMPARE(watcher.boxes().size(), nBoxes + 1);
    }

    // The export is the list as it is now: in the first session (no file yet) and after a
    // unit arrived.
    void profileExportIsCurrent()
    {
        OpenWindow();
        // In the first session there is no device list file yet, yet the export must still contain
        // the devices.
        QVERIFY(!QFileInfo::exists(GetDevListFilePath()));
        const QString first = m_dir.filePath(QStringLiteral("first-session.vov"));
        // Removed so the export does not start from a file that is already there.
        QFile::remove(first);
        QVERIFY(m_window->ExportProfile(first));
        QVERIFY(ReadAll(first).contains("hostname=\"RXE-201\""));

        // A unit added after opening must show up in the next export, so the export follows the
        // manager's current list.
        QVERIFY(AddDevice(QStringLiteral("TXE-NEW"), QStringLiteral("02:00:00:00:00:31"),
                          QStringLiteral("Alpha"), QStringLiteral("2F")));
        const QString later = m_dir.filePath(QStringLiteral("later.vov"));
        QFile::remove(later);
        QVERIFY(m_window->ExportProfile(later));
        QVERIFY(ReadAll(later).contains("hostname=\"TXE-NEW\""));
    }

    void locationExportAsksBeforeReplacingTheXlsx()
    {
        OpenWindow();
        // The chosen name ends in .xls while the workbook is written as .xlsx; the confirmation is
        // about replacing that .xlsx.
        const QString chosen = m_dir.filePath(QStringLiteral("rooms.xls"));
        const QString written = m_dir.filePath(QStringLiteral("rooms.xlsx"));
        QVERIFY(WriteAll(written, "keep"));
        // With No, the export returns false and the existing .xlsx keeps its bytes.
        ModalWatcher watcher(QStringLiteral("No"));
        QVERIFY(!m_window->ExportLocations(chosen));
        QCOMPARE(watcher.last().title, QStringLiteral("Confirm"));
        QCOMPARE(watcher.last().defaultButton, QStringLiteral("No"));
        QCOMPARE(ReadAll(written), QByteArray("keep"));

        // With Yes, the .xlsx is replaced by a file starting with PK, the zip signature an xlsx
        // workbook has, and no .xls file is created.
        watcher.setAnswer(QStringLiteral("Yes"));
        QVERIFY(m_window->ExportLocations(chosen));
        QVERIFY(ReadAll(written).startsWith("PK")); // a workbook now
        QVERIFY(!QFileInfo::exists(chosen));
    }

    void closeQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("No keeps the window") << QStringLiteral("No") << false;
        QTest::newRow("Yes closes it") << QStringLiteral("Yes") << true;
    }

    void closeQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        OpenWindow();
        ModalWatcher watcher(answer);
        // slt_onClose asks for confirmation with No as the default button; only Yes hides the
        // window.
        m_window->slt_onClose();
        QCOMPARE(watcher.last().title, QStringLiteral("Confirm"));
        QCOMPARE(watcher.last().text, QStringLiteral("Confirm exit procedure?"));
        QCOMPARE(watcher.last().defaultButton, QStringLiteral("No"));
        QCOMPARE(m_window->isVisible(), !closed);
    }

    void scanRunsMulticastSearchWithStatus()
    {
        // Bursts further apart than the status bar's pace, so that the long line below is
        // the last one for a while and is shown.
        Timing::instance().searchBurstMs = 600;
        // DISCOVERY/type 1 selects the multicast search, as the first-start rows below also show.
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("type"), QStringLiteral("1"));
        OpenWindow();
        QWidget *central = m_window->centralWidget();
        QSignalSpy stops(m_mgr.get(), &CHOIDevMgr::OnSearchStop);
        emit m_mgr->OnDeviceStateStatistics(99, 98); // stale figures the search's end replaces
        // While the search runs, the central widget is disabled and the status bar shows its
        // progress bar.
        Child<QPushButton>("btnDiscoveryDevice")->click();
        QVERIFY(!central->isEnabled());
        auto *progress = m_window->statusBar()->findChild<QProgressBar *>();
        QVERIFY(progress && !progress->isHidden());
        // A unit's long answer in the log is cut and leaves the window as it is.
        m_mgr->EmitProgressLog(
            QStringLiteral("Device('x') recv data [%1]").arg(QString(20000, QLatin1Char('j'))));
        // The longest text among all the status bar's labels, since the log line may land in any
        // of them.
        const auto longestStatus = [this] {
            int longest = 0;
            for (const QLabel *label : m_window->statusBar()->findChildren<QLabel *>())
                longest = qMax(longest, label->text().size());
            return longest;
        };
        QTRY_VERIFY(longestStatus() > 100); // the status bar follows the log a few times a second
        // The 20000-character answer is shown cut to between 101 and 299 characters, and the
        // window keeps its 1120-pixel width.
        QCOMPARE(m_window->width(), 1120);
        QVERIFY(longestStatus() < 300);
        // The search ends on its own within ten seconds. Then the central widget is enabled again,
        // the progress bar hides and the totals are recounted from the manager, replacing the 99
        // and 98 set earlier.
        QVERIFY(stops.wait(10000));
        QVERIFY(central->isEnabled());
        QVERIFY(progress->isHidden());
        QCOMPARE(Child<QLabel>("labelAll")->text(), QStringLiteral("4"));
        QCOMPARE(Child<QLabel>("labelAlive")->text(), QStringLiteral("0"));
        const QList<QLabel *> labels = m_window->statusBar()->findChildren<QLabel *>();
        // The completion line may sit in any status label, so all of them are checked for the
        // suffix.
        bool shown = false;
        for (const QLabel *label : labels)
            shown = shown || label->text().endsWith(QStringLiteral(" - The search is complete."));
        QVERIFY(shown);
    }

    void scanRepeatsTheAddresses_data()
    {
        QTest::addColumn<QString>("type");
        // Type 0 scans the stored address range; type 2 reads the addresses from a spreadsheet.
        QTest::newRow("a range") << "0";
        QTest::newRow("an address file") << "2";
    }
    void scanRepeatsTheAddresses()
    {
        QFETCH(QString, type);
        UnitSimFleet fleet;
        UnitSim *unit = fleet.addUnit(UnitSetup::Type::TX, QStringLiteral("TXE-701"), QStringLiteral("gamma"),
                                      QStringLiteral("1F"));
        const QString range =
            QStringLiteral("%1-%2").arg(unit->ip(), unit->ip().section(QLatin1Char('.'), 2));
        // Shorter detector timings keep the single-address scan well inside the waits below.
        Timing::instance().detectorStartMs = 50;
        Timing::instance().detectorResultMs = 1500;
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("type"), type);
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("ip_segment"), range);
        if (type == QStringLiteral("2")) {
            // A header, the unit's address and a number: one address to scan.
            const QString xlsx = m_dir.filePath(QStringLiteral("units.xlsx"));
            // A Python script writes the spreadsheet; it must exit with 0 before its path is
            // stored.
            QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral(ORVIX_DISCOVERY_SCRIPTS "/make_address_list.py"), xlsx,
                                        m_dir.filePath(QStringLiteral("units.xls")), unit->ip()}),
                     0);
            SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("file_path"), xlsx);
        }
        OpenWindow();
        auto *progress = m_window->statusBar()->findChild<QProgressBar *>();
        auto *stop = m_window->statusBar()->findChild<QPushButton *>(QStringLiteral("btnScanStop"));
        auto *line = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("labelSearchLog"));
        QVERIFY(progress && stop && line);
        // The window as the scan begins (a file is read first).
        struct
        {
            QString line;
            bool running = false, progress = false, stop = false, usable = false;
        } atStart;
        // probe owns the connection and is destroyed before the locals the lambda captures, so the
        // lambda cannot outlive them.
        QObject probe;
        DDPWorker *worker = m_window->GetScanWorker();
        // The first progress report with zero done captures the window's state once; later reports
        // are ignored because the line is no longer empty.
        connect(worker, &DDPWorker::sigProgress, &probe, [&](int nDone) {
            if (nDone == 0 && atStart.line.isEmpty())
                atStart = {line->text(), worker->IsRunning(), progress->isVisible(), stop->isVisible(),
                           m_window->centralWidget()->isEnabled()};
        });
        Child<QPushButton>("btnDiscoveryDevice")->click();
        // The range row starts scanning at once. The file row reads the spreadsheet first, so its
        // running state is checked only through the captured snapshot.
        if (type == QStringLiteral("0"))
            QVERIFY(m_window->IsAddressScanRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!atStart.line.isEmpty(), 20000);
        QVERIFY(atStart.running);
        QCOMPARE(atStart.line, QStringLiteral("Scanning addresses: 0 of 1 done"));
        // The window stays usable; the status bar shows the scan and its Stop.
        QVERIFY(atStart.usable);
        QVERIFY(atStart.progress);
        QVERIFY(atStart.stop);
        // Waits up to 20 s for the scan to end. Then the status widgets hide, the total is the
        // single address, the unit is added as found directly, and its building appears in the
        // tree as the count rises from 4 to 5.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsAddressScanRunning(), 20000);
        QTRY_VERIFY(!progress->isVisible());
        QVERIFY(!stop->isVisible());
        QCOMPARE(line->text(), QStringLiteral("Scan Completed!"));
        QCOMPARE(worker->GetTotal(), 1);
        CHOIDev *found = m_mgr->FindDeviceByIp(unit->ip());
        QVERIFY(found);
        QCOMPARE(found->GetSearchType(), CHOIDev::E_SEARCH_DIRECT);
        QTRY_VERIFY(Node(QStringLiteral("gamma")));
        QCOMPARE(Child<QLabel>("labelAll")->text(), QStringLiteral("5"));
    }

    // The assistant's scan runs on the window's worker: it goes on after the assistant is
    // closed, with its progress and Stop in the status bar, and no second scan starts beside it.
    void assistantScanIsTheWindowsScan()
    {
        // max_detect 8 becomes the worker's limit on addresses in flight.
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("max_detect"), QStringLiteral("8"));
        OpenWindow();
        DDPWorker *worker = m_window->GetScanWorker();
        DlgDiscoveryHelper *assistant = OpenAssistant();
        QVERIFY(assistant);
        assistant->findChild<QLineEdit *>(QStringLiteral("lineEditIPSegment"))
            ->setText(QStringLiteral("127.0.150.0-199.255"));
        assistant->findChild<QPushButton *>(QStringLiteral("btnSearch"))->click();
        QVERIFY(worker->IsRunning());
        QCOMPARE(worker->GetTotal(), 50 * 256);
        QCOMPARE(worker->GetMaxInFlight(), 8);
        // Closing the assistant leaves the scan running on the window's worker; no worker exists
        // under the manager.
        assistant->findChild<QPushButton *>(QStringLiteral("btnExit"))->click();
        QTRY_VERIFY(!m_window->findChild<DlgDiscoveryHelper *>());
        QVERIFY(m_window->IsAddressScanRunning());
        QVERIFY(m_mgr->findChildren<DDPWorker *>().isEmpty()); // the assistant made none of its own
        auto *progress = m_window->statusBar()->findChild<QProgressBar *>();
        auto *stop = m_window->statusBar()->findChild<QPushButton *>(QStringLiteral("btnScanStop"));
        QVERIFY(progress->isVisible());
        QVERIFY(stop->isVisible());

        // SCAN leaves the running scan alone (a new one would report its start at once).
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("ip_segment"), QStringLiteral("127.0.150.1"));
        QSignalSpy restarts(worker, &DDPWorker::sigProgress);
        Child<QPushButton>("btnDiscoveryDevice")->click();
        QVERIFY(restarts.isEmpty());
        QCOMPARE(worker->GetTotal(), 50 * 256);
        QVERIFY(worker->IsRunning());

        // Opened again, the assistant offers to stop the scan and scans no file beside it.
        assistant = OpenAssistant();
        QVERIFY(assistant);
        QCOMPARE(assistant->findChild<QPushButton *>(QStringLiteral("btnSearch"))->text(),
                 QStringLiteral("Stop"));
        // Importing a file while a scan runs is refused with a tip, and nothing new starts.
        assistant->ImportFile(m_dir.filePath(QStringLiteral("units.xlsx")));
        QCOMPARE(assistant->findChild<QLabel *>(QStringLiteral("labelTips"))->text(),
                 QStringLiteral("A scan is already running!"));
        QVERIFY(restarts.isEmpty());
        assistant->close();
        QTRY_VERIFY(!m_window->findChild<DlgDiscoveryHelper *>());

        // Stop ends the scan for the window at once; the probes already in flight then drain to
        // zero, with fewer addresses done than the total.
        stop->click();
        QVERIFY(!m_window->IsAddressScanRunning());
        QTRY_VERIFY(!progress->isVisible());
        QVERIFY(!stop->isVisible());
        QCOMPARE(m_window->statusBar()->findChild<QLabel *>(QStringLiteral("labelSearchLog"))->text(),
                 QStringLiteral("Scan is aborted!"));
        QTRY_COMPARE_WITH_TIMEOUT(worker->GetInFlight(), 0, 20000);
        QVERIFY(worker->GetDone() < worker->GetTotal());
    }

    void scanStopsFromTheStatusBar()
    {
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("type"), QStringLiteral("0"));
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("ip_segment"),
               QStringLiteral("127.0.150.0-199.255"));
        OpenWindow();
        // Type 0 with the 12800-address range starts an address scan immediately, which the status
        // bar's Stop then ends.
        Child<QPushButton>("btnDiscoveryDevice")->click();
        QVERIFY(m_window->IsAddressScanRunning());
        m_window->statusBar()->findChild<QPushButton *>(QStringLiteral("btnScanStop"))->click();
        QVERIFY(!m_window->IsAddressScanRunning());
        QTRY_VERIFY(!m_window->statusBar()->findChild<QProgressBar *>()->isVisible());
    }

    void scanWithoutStoredAddressesDoesNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("no range") << "0"
                                  << "ip_segment"
                                  << "";
        QTest::newRow("bad range") << "0"
                                   << "ip_segment"
                                   << "10.0.0.9-0.1";
        QTest::newRow("no file") << "2"
                                 << "file_path"
                                 << "";
    }
    void scanWithoutStoredAddressesDoesNothing()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, value);
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("type"), type);
        SetIni(QStringLiteral("DISCOVERY"), key, value);
        OpenWindow();
        // Without usable addresses SCAN does nothing: no search starts, no scan runs and no
        // message box appears.
        ModalWatcher watcher;
        QSignalSpy starts(m_mgr.get(), &CHOIDevMgr::OnSearchStart);
        Child<QPushButton>("btnDiscoveryDevice")->click();
        QVERIFY(!m_window->IsAddressScanRunning());
        QCOMPARE(starts.count(), 0);
        QVERIFY(watcher.boxes().isEmpty());
    }

    void scanTellsAnUnreadableFile()
    {
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("type"), QStringLiteral("2"));
        SetIni(QStringLiteral("DISCOVERY"), QStringLiteral("file_path"),
               m_dir.filePath(QStringLiteral("gone.xlsx")));
        OpenWindow();
        ModalWatcher watcher;
        Child<QPushButton>("btnDiscoveryDevice")->click();
        // The box arrives after the click has returned, so it is polled for up to 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes().size(), 1, 20000);
        QCOMPARE(watcher.last().title, QStringLiteral("Import"));
        QCOMPARE(watcher.last().text, QStringLiteral("Excel file does not exist!"));
        QVERIFY(!m_window->IsAddressScanRunning());
    }

    void firstStartOffersTheAssistantOnce_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("searches");  // multicast searches the next SCAN starts
        QTest::addColumn<int>("addresses"); // addresses it scans
        QTest::newRow("multicast") << "radioBtnMulticast"
                                   << ""
                                   << "1" << 1 << 0;
        QTest::newRow("address range") << "radioBtnIPScan"
                                       << "127.0.150.1-150.9"
                                       << "0" << 0 << 9;
    }
    void firstStartOffersTheAssistantOnce()
    {
        QFETCH(QString, radio);
        QFETCH(QString, range);
        QFETCH(QString, type);
        QFETCH(int, searches);
        QFETCH(int, addresses);
        // Short bursts, so the multicast search ends within the wait below.
        Timing::instance().searchBurstMs = 150;
        // Without the ini file the window treats this as the first start and offers the assistant.
        QFile::remove(bcHelper::GetAppIniPath());
        OpenWindow();
        QTRY_VERIFY(m_window->findChild<DlgDiscoveryHelper *>());
        auto *assistant = m_window->findChild<DlgDiscoveryHelper *>();
        QVERIFY(assistant->isVisible() && assistant->isModal());
        // Offered: "BOOT"/"first" is written.
        QCOMPARE(Ini(QStringLiteral("BOOT"), QStringLiteral("first")), QStringLiteral("1"));
        assistant->findChild<QRadioButton *>(radio)->click();
        if (!range.isEmpty())
            assistant->findChild<QLineEdit *>(QStringLiteral("lineEditIPSegment"))->setText(range);
        // Closing the assistant stores the chosen method as DISCOVERY/type: 1 for multicast, 0 for
        // an address range.
        assistant->findChild<QPushButton *>(QStringLiteral("btnExit"))->click();
        QTRY_VERIFY(!m_window->findChild<DlgDiscoveryHelper *>());
        QCOMPARE(Ini(QStringLiteral("DISCOVERY"), QStringLiteral("type")), type);

        // SCAN repeats the method chosen in the assistant.
        QSignalSpy starts(m_mgr.get(), &CHOIDevMgr::OnSearchStart);
        QSignalSpy stops(m_mgr.get(), &CHOIDevMgr::OnSearchStop);
        Child<QPushButton>("btnDiscoveryDevice")->click();
        QCOMPARE(starts.count(), searches);
        QCOMPARE(m_window->IsAddressScanRunning(), addresses > 0);
        QCOMPARE(m_window->GetScanWorker()->GetTotal(), addresses);
        if (searches > 0)
            QVERIFY(stops.wait(20000));
        // Ends any address scan before the window is destroyed.
        m_window->StopAddressScan();

        // Reopened with BOOT/first still set, the assistant must not appear again; the 100 ms wait
        // gives a delayed offer time to show.
        DestroyWindow();
        OpenWindow();
        QTest::qWait(100);
        QVERIFY(!m_window->findChild<DlgDiscoveryHelper *>());
    }

    void searchSettingsOpensTheAssistant()
    {
        OpenWindow();
        QVERIFY(!m_window->findChild<DlgDiscoveryHelper *>());
        for (QAction *action : m_window->GetSystemMenu()->actions()) {
            if (action->text() == QStringLiteral("Search settings"))
                action->trigger();
        }
        auto *assistant = m_window->findChild<DlgDiscoveryHelper *>();
        QVERIFY(assistant && assistant->isVisible());
        // init stores no discovery method, and in that case the assistant opens with IP scan
        // selected.
        QCOMPARE(assistant->GetMethod(), int(DlgDiscoveryHelper::E_METHOD_IP_SCAN));
        assistant->close();
    }
};

QTEST_MAIN(tst_ShellMain)
#include "tst_shell_main.moc"
