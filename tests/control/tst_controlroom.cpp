// The room control table against a floor of simulated units: what it asks each unit, what
// it shows, and what its ON / OFF buttons make the unit receive.
#include "modalwatcher.h"
#include "shelltestsupport.h"

#include "core/common/timing.h"
#include "registrytestsupport.h"
#include "ui/control/controlsettingdelegate.h"
#include "ui/control/displaypowerdelegate.h"
#include "ui/control/dlgcontrolroom.h"
#include "ui/shell/dlgleftbar.h"
#include "unitsimfleet.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {
constexpr int kFloorUnits = 60;
const QStringList kLoadReads = {"get dev syspwr", "get dev ch", "get dev uartalias", "get dev sinkswmode",
                                "get dev cuartdata lamphours"};

int g_notifyEvents = 0;
QtMessageHandler g_previousHandler = nullptr;

// Counts the table's "recv notify event." lines: one per call of its notification slot.
void CountNotifyEvents(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("recv notify event."))
        ++g_notifyEvents;
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The lines of `lines` that are one of `wanted`, in the order received.
QStringList Only(const QStringList &lines, const QStringList &wanted)
{
    QStringList picked;
    for (const QString &line : lines) {
        if (wanted.contains(line))
            picked << line;
    }
    return picked;
}

} // namespace

class TestControlRoom : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<UnitSimFleet> m_fleet;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    std::unique_ptr<DlgLeftBar> m_bar;
    std::unique_ptr<DlgControlRoom> m_page;
    CHOIDev *m_pOffline = nullptr;

    QTreeWidgetItem *floorNode() const { return FindNode(m_bar->findChild<QTreeWidget *>(), "1F"); }
    QStandardItemModel *model() const
    {
        return qobject_cast<QStandardItemModel *>(m_page->GetTableView()->model());
    }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }

    // The row that shows a room (host name).
    int rowOf(const QString &hostName) const
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (cell(row, DlgControlRoom::E_COL_ROOM) == hostName)
                return row;
        }
        return -1;
    }

    // Presses and releases the mouse at a point of a cell, as the user does.
    void clickCell(int row, int column, const std::function<QRect(const QRect &)> &part)
    {
        QTableView *view = m_page->GetTableView();
        view->scrollTo(model()->index(row, column));
        const QRect rect = view->visualRect(model()->index(row, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, part(rect).center());
    }

    void loadPage()
    {
        m_page->SetCurrentItem(floorNode());
        emit m_page->sig_onLoadData(QString());
    }

    // Every unit of the floor has answered what it was asked: nothing queued, nothing in flight.
    void waitForRows()
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            const CHOIDev *dev = LocationNode::Device(floorNode()->child(row));
            if (dev == m_pOffline)
                continue;
            QTRY_VERIFY_WITH_TIMEOUT(dev->GetQueueLength() == 0 && !dev->GetComm()->IsCheckerActive(), 20000);
            QVERIFY(!cell(row, DlgControlRoom::E_COL_LAMP_HOURS).isEmpty());
        }
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QTreeWidgetItem *>();
        Timing &t = Timing::instance();
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;

        m_fleet.reset(new UnitSimFleet);
        for (int i = 0; i < kFloorUnits; ++i) {
            UnitSetup spec;
            spec.hostName = QStringLiteral("TXE-%1").arg(100 + i);
            spec.building = "North";
            spec.floor = "1F";
            spec.lampHours = 1000 + i;
            spec.channel = 1 + i % 4;
            spec.systemPower = i % 2 == 0;
            spec.uartAlias = QStringLiteral("Projector %1").arg(i);
            spec.sinkMode = QStringList({"cec", "uart", "ir", "auto"}).at(i % 4);
            m_fleet->addUnit(spec);
        }
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(m_mgr.get(), &CHOIDevMgr::OnSearchStop);
        QVERIFY(m_mgr->StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(LastSearchStopCount(stops), kFloorUnits, 60000);
        // A unit of the same floor that has never answered.
        m_pOffline =
            AddTestDevice(*m_mgr, "TXE-999", "02:00:00:00:09:99", "North", "1F", false, "127.0.99.99");
        m_bar.reset(new DlgLeftBar(m_mgr.get(), nullptr));
        QVERIFY(floorNode());
        QCOMPARE(floorNode()->childCount(), kFloorUnits + 1);

        m_page.reset(new DlgControlRoom(m_mgr.get(), nullptr));
        m_page->resize(1200, 600);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanupTestCase()
    {
        m_page.reset();
        m_bar.reset();
        m_mgr.reset();
        m_fleet.reset();
    }

    void loadAsksEveryUnitAndShowsItsAnswers()
    {
        for (UnitSim *unit : m_fleet->units())
            unit->clearReceivedLines();
        loadPage();
        QCOMPARE(model()->columnCount(), 7);
        QStringList headers;
        for (int column = 0; column < model()->columnCount(); ++column)
            headers << model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"", "ROOM#", "ORVIX POWER\nON/OFF", "INPUT STATUS\n1/2/3/RX4",
                                       "DISPLAY\nMODEL", "DISPLAY POWER\nON/OFF", "LAMP HOURS"}));
        QCOMPARE(model()->rowCount(), kFloorUnits + 1);
        QHeaderView *header = m_page->GetTableView()->horizontalHeader();
        QCOMPARE(header->objectName(), QString("hHeader"));
        QCOMPARE(header->sectionSize(DlgControlRoom::E_COL_SETTING), 45);
        QVERIFY(m_page->GetTableView()->verticalHeader()->isHidden());

        waitForRows();
        for (UnitSim *unit : m_fleet->units()) {
            QCOMPARE(Only(unit->receivedLines(), kLoadReads), kLoadReads);
            const int row = rowOf(unit->hostName());
            QVERIFY(row >= 0);
            QCOMPARE(cell(row, DlgControlRoom::E_COL_SYSPWR),
                     unit->systemPower() ? QString("on") : QString("off"));
            QCOMPARE(cell(row, DlgControlRoom::E_COL_INPUT), QString::number(unit->channel()));
            QCOMPARE(cell(row, DlgControlRoom::E_COL_DISPLAY), unit->uartAlias());
            // The unit answers "<hours> hex"; the table shows the number only.
            QCOMPARE(cell(row, DlgControlRoom::E_COL_LAMP_HOURS), QString::number(unit->lampHours()));
            QCOMPARE(
                model()->index(row, DlgControlRoom::E_COL_LAMP_HOURS).data(Qt::TextAlignmentRole).toInt(),
                int(Qt::AlignCenter));
        }
        // A row without answers shows its room only.
        const int offline = rowOf("TXE-999");
        QVERIFY(offline >= 0);
        QCOMPARE(cell(offline, DlgControlRoom::E_COL_SYSPWR), QString());
    }

    void lampHoursNotificationShowsTheNumber()
    {
        loadPage();
        waitForRows();
        UnitSim *unit = m_fleet->unit(5);
        unit->setLampHours(4321); // "notify dev cuartdata lamphours 4321 hex"
        QTRY_COMPARE_WITH_TIMEOUT(cell(rowOf(unit->hostName()), DlgControlRoom::E_COL_LAMP_HOURS),
                                  QString("4321"), 10000);
    }

    void displayPowerButtons_data()
    {
        QTest::addColumn<int>("unitIndex");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ON in cec mode") << 0 << true << "set outvdo 1 cecimme on";
        QTest::newRow("OFF in uart mode") << 1 << false << "set dev uartpwren off";
        QTest::newRow("OFF in ir mode") << 2 << false << "set dev irexe off";
    }

    void displayPowerButtons()
    {
        QFETCH(int, unitIndex);
        QFETCH(bool, on);
        QFETCH(QString, expected);
        loadPage();
        waitForRows();
        UnitSim *unit = m_fleet->unit(unitIndex);
        unit->clearReceivedLines();
        ModalWatcher watcher;
        clickCell(rowOf(unit->hostName()), DlgControlRoom::E_COL_DISPLAY_POWER,
                  on ? &DisplayPowerDelegate::OnButtonRect : &DisplayPowerDelegate::OffButtonRect);
        QTRY_VERIFY_WITH_TIMEOUT(!unit->receivedLines().isEmpty(), 10000);
        QCOMPARE(unit->receivedLines(), QStringList({expected}));
        QCOMPARE(unit->displayPower(), on ? QString("on") : QString("off"));
        QVERIFY(watcher.boxes().isEmpty());
    }

    void failedSwitchIsToldAndTheRowShowsTheUnit_data()
    {
        // Units in "cec" mode with system power on; one each, as the retries a unit used up
        // count towards its next failure.
        QTest::addColumn<int>("unitIndex");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("text");
        QTest::newRow("unit stays silent")
            << 0 << true << "The display of %1 was not switched: the device did not answer.";
        QTest::newRow("connection lost")
            << 4 << false << "The display of %1 was not switched: the connection to the device was lost.";
    }

    void failedSwitchIsToldAndTheRowShowsTheUnit()
    {
        QFETCH(int, unitIndex);
        QFETCH(bool, silent);
        QFETCH(QString, text);
        loadPage();
        waitForRows();
        UnitSim *unit = m_fleet->unit(unitIndex);
        const int row = rowOf(unit->hostName());
        QCOMPARE(cell(row, DlgControlRoom::E_COL_SYSPWR), QString("on"));
        const QString before = unit->displayPower();
        // The channel tries again after a pause long enough for the test to end the fault first.
        Timing::instance().responseTimeoutMs = 2000;
        Timing::instance().connectRetryMs = 3000;
        QObject once;
        if (silent) {
            unit->setSilentAfterLogin(true);
        } else {
            // The next line closes the connection unanswered; the connection after it works.
            unit->setDropAfterCommands(0);
            connect(unit, &UnitSim::lineReceived, &once, [unit]() { unit->setDropAfterCommands(-1); });
        }
        unit->clearReceivedLines();
        ModalWatcher watcher;
        clickCell(row, DlgControlRoom::E_COL_DISPLAY_POWER, &DisplayPowerDelegate::OnButtonRect);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes().size(), 1, 30000);
        const CHOIDev *dev = m_mgr->FindDeviceByMac(unit->mac());
        // The unit received the line and did not carry it out; the user is told so.
        QCOMPARE(unit->receivedLines().value(0), QString("set outvdo 1 cecimme on"));
        QCOMPARE(unit->displayPower(), before);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, text.arg(unit->hostName()));
        QCOMPARE(cell(row, DlgControlRoom::E_COL_ROOM), unit->hostName());
        if (silent) {
            // Nothing the unit says is known now: the row no longer shows what it reported
            // before. (A lost connection is made again at once and the row asked anew.)
            QCOMPARE(cell(row, DlgControlRoom::E_COL_SYSPWR), QString());
            QCOMPARE(cell(row, DlgControlRoom::E_COL_LAMP_HOURS), QString());
        }
        unit->setSystemPower(false); // a silent unit tells nobody: the row learns it by asking
        unit->clearFaults();
        loadPage(); // what is still unanswered is asked again

        // The row asks the unit again and shows what it reports; nothing was switched.
        QTRY_COMPARE_WITH_TIMEOUT(cell(row, DlgControlRoom::E_COL_SYSPWR), QString("off"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(dev->GetQueueLength() == 0 && !dev->GetComm()->IsCheckerActive(), 30000);
        QVERIFY(unit->receivedLines().mid(1).contains("get dev syspwr"));
        QCOMPARE(unit->displayPower(), before);
        QCOMPARE(watcher.boxes().size(), 1);
        Timing::instance().responseTimeoutMs = Timing().responseTimeoutMs;
        Timing::instance().connectRetryMs = 300;
        unit->setSystemPower(true);
    }

    void unknownDisplayModeSendsNothing()
    {
        loadPage();
        waitForRows();
        UnitSim *unit = m_fleet->unit(3); // reports "auto"
        const int row = rowOf(unit->hostName());
        unit->clearReceivedLines();
        ModalWatcher watcher;
        clickCell(row, DlgControlRoom::E_COL_DISPLAY_POWER, &DisplayPowerDelegate::OnButtonRect);
        QTRY_COMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text,
                 QString("The device has not reported how it controls its display (CEC, UART or IR)."));
        // A command that does reach the unit afterwards is the first thing it receives.
        clickCell(rowOf(m_fleet->unit(0)->hostName()), DlgControlRoom::E_COL_DISPLAY_POWER,
                  &DisplayPowerDelegate::OffButtonRect);
        QTRY_COMPARE_WITH_TIMEOUT(m_fleet->unit(0)->displayPower(), QString("off"), 10000);
        QCOMPARE(unit->receivedLines(), QStringList());
        QCOMPARE(m_mgr->FindDeviceByMac(unit->mac())->GetQueueLength(), 0);
    }

    void offlineUnitIsRefused()
    {
        loadPage();
        ModalWatcher watcher;
        clickCell(rowOf("TXE-999"), DlgControlRoom::E_COL_DISPLAY_POWER, &DisplayPowerDelegate::OnButtonRect);
        QTRY_COMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, QString("The device is not online."));
    }

    void settingsButtonOpensTheRoom()
    {
        loadPage();
        QSignalSpy opened(m_page.get(), &DlgControlRoom::sig_onBtnSettingClickEvent);
        const int row = rowOf(m_fleet->unit(7)->hostName());
        clickCell(row, DlgControlRoom::E_COL_SETTING, &ControlSettingDelegate::ButtonRect);
        QCOMPARE(opened.size(), 1);
        QTreeWidgetItem *node = opened.first().first().value<QTreeWidgetItem *>();
        QCOMPARE(node, floorNode()->child(row));
        QCOMPARE(LocationNode::Device(node)->GetMac(), m_fleet->unit(7)->mac());
        // Beside the button nothing happens.
        clickCell(row, DlgControlRoom::E_COL_SETTING,
                  [](const QRect &cell) { return QRect(cell.topLeft(), QSize(3, 3)); });
        QCOMPARE(opened.size(), 1);
    }

    void reloadingConnectsEachUnitOnce()
    {
        loadPage();
        loadPage();
        waitForRows();
        UnitSim *unit = m_fleet->unit(9);
        g_notifyEvents = 0;
        g_previousHandler = qInstallMessageHandler(CountNotifyEvents);
        unit->setUartAlias("Screen Z"); // "notify dev uartalias Screen Z"
        QTRY_COMPARE_WITH_TIMEOUT(cell(rowOf(unit->hostName()), DlgControlRoom::E_COL_DISPLAY),
                                  QString("Screen Z"), 10000);
        QTest::qWait(200);
        qInstallMessageHandler(g_previousHandler);
        QCOMPARE(g_notifyEvents, 1);
    }

    void floorWithoutDevicesShowsTheHeaderOnly()
    {
        m_page->SetCurrentItem(floorNode()->parent()); // a building: no room nodes below
        emit m_page->sig_onLoadData(QString());
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(model()->columnCount(), 7);
    }
};

QTEST_MAIN(TestControlRoom)
#include "tst_controlroom.moc"
