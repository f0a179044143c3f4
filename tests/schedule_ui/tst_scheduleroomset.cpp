// The schedule editor of a room against simulated units: what it stores, lists, saves and
// removes, what it refuses, and that what it stores fires at the unit.
#include "modalwatcher.h"
#include "shelltestsupport.h"

#include "core/common/clock.h"
#include "core/common/gfunction.h"
#include "core/common/timing.h"
#include "registrytestsupport.h"
#include "ui/schedule/dlgscheduleroomset.h"
#include "ui/shell/dlgleftbar.h"
#include "unitsimfleet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Schedules made by the form show this date as their start, the clock's date set in initTestCase.
const QDate kMonday(2026, 12, 14);
// The three lines one display-off schedule sends to the unit, in the order the test expects them.
const QStringList kDisplayOff = {"set outvdo 1 cecimme off", "set dev uartpwren off", "set dev irexe off"};

// Keeps the order of `lines` and any repeats; lines not in `wanted` are dropped.
QStringList Only(const QStringList &lines, const QStringList &wanted)
{
    QStringList picked;
    for (const QString &line : lines) {
        if (wanted.contains(line))
            picked << line;
    }
    return picked;
}

// The four visible columns of a list row: function, start date, time and pattern, end.
QStringList Row(const QTreeWidgetItem *item)
{
    return {item->text(0), item->text(1), item->text(2), item->text(3)};
}
} // namespace

class TestScheduleRoomSet : public QObject
{
    Q_OBJECT
private:
    // Holds usage.db, usage2.db and the product config written for the registry.
    QTemporaryDir m_dir;
    std::unique_ptr<UnitSimFleet> m_fleet;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    std::unique_ptr<DlgLeftBar> m_bar;
    std::unique_ptr<DlgScheduleRoomSet> m_page;
    // Holds the four input aliases the tests read back; m_other only shows that another unit's
    // changes stay out of this page.
    UnitSim *m_unit = nullptr;
    UnitSim *m_other = nullptr;

    template <class T> T *child(const char *name) const
    {
        // The warning names the missing child in the log, but callers still use the null result.
        T *found = m_page->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning() << "no child" << name;
        return found;
    }
    // Near the left edge: a radio button's label may end well before the middle of its cell.
    void click(const char *name)
    {
        QAbstractButton *button = child<QAbstractButton>(name);
        // The click lands at most 8 px from the left edge and at half the height.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                          QPoint(qMin(8, button->width() / 2), button->height() / 2));
    }
    QTreeWidget *list() const { return child<QTreeWidget>("treeWidgetShc"); }
    // Finds the registry's device for a simulated unit by MAC; null when the registry has not
    // found it.
    CHOIDev *dev(const UnitSim *unit) const { return m_mgr->FindDeviceByMac(unit->mac()); }

    void startRegistry()
    {
        // Builds the registry, loads the test product config and starts a search. The left bar and
        // page are made only after the search has stopped twice, within 30 s, so they see the
        // found devices.
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(m_mgr.get(), &CHOIDevMgr::OnSearchStop);
        QVERIFY(m_mgr->StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(LastSearchStopCount(stops), 2, 30000);
        m_bar.reset(new DlgLeftBar(m_mgr.get(), nullptr));
        m_page.reset(new DlgScheduleRoomSet(m_mgr.get(), nullptr));
        m_page->resize(1000, 520);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void openRoom(const UnitSim *unit)
    {
        // Selecting the unit's node and then emitting sig_onLoadData makes the page load that
        // room.
        m_page->SetCurrentItem(m_bar->FindDeviceNode(dev(unit)));
        emit m_page->sig_onLoadData(QString());
    }

    // Weekly on Monday and Wednesday at 07:05, ending after the given count.
    void fillWeekly(const QString &occurrences)
    {
        child<QTimeEdit>("timeEdit_Start")->setTime(QTime(7, 5));
        click("rBWeekly");
        child<QCheckBox>("cBMonday")->setChecked(true);
        child<QCheckBox>("cBWednesday")->setChecked(true);
        click("rBEndAfter");
        QLineEdit *count = child<QLineEdit>("lEOccurrences");
        // The field starts at "10", so it is cleared before typing.
        count->clear();
        QTest::keyClicks(count, occurrences);
    }

private slots:
    void initTestCase()
    {
        // Needed to pass QTreeWidgetItem pointers through queued signals and spies.
        qRegisterMetaType<QTreeWidgetItem *>();
        Timing &t = Timing::instance();
        // Online checks are put a day away; short search and retry times let the search finish
        // quickly.
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;
        // 06:00 is before the 07:05 and 08:00 times used below, so nothing comes due while forms
        // are filled.
        Clock::setNow(QDateTime(kMonday, QTime(6, 0)));

        m_fleet.reset(new UnitSimFleet);
        m_unit = m_fleet->addUnit(UnitSetup::Type::TX, "TXE-1", "North", "1F");
        m_other = m_fleet->addUnit(UnitSetup::Type::TX, "TXE-2", "North", "1F");
        const QStringList aliases = {"Laptop", "Camera", "Document", "Media"};
        // Inputs 1 to 4 of the tested unit get Laptop, Camera, Document and Media.
        for (int input = 1; input <= 4; ++input)
            m_unit->setInputAlias(input, aliases.at(input - 1));
        startRegistry();
    }

    void cleanup()
    {
        // Nothing to clear when no registry exists, for example after a test that failed between
        // its reset and startRegistry.
        if (!m_mgr)
            return;
        // Each test starts with no schedules on any device.
        for (CHOIDev *device : m_mgr->GetDevices())
            device->ClearSchedules();
    }

    void cleanupTestCase()
    {
        // The page and bar were built on the manager, so they go first; the fleet of simulated
        // units goes last.
        m_page.reset();
        m_bar.reset();
        m_mgr.reset();
        m_fleet.reset();
        Clock::useSystemTime();
    }

    void formCarriesItsNames()
    {
        QStringList missing;
        for (const char *name : {"timeEdit_Start",
                                 "gBPattern",
                                 "rBDaily",
                                 "rBWeekly",
                                 "rBMoothly",
                                 "rBYearly",
                                 "stackedWidget",
                                 "page_Daily",
                                 "page_Weekly",
                                 "cBMonday",
                                 "cBTuesday",
                                 "cBWednesday",
                                 "cBThusday",
                                 "cBFriday",
                                 "cBSaturday",
                                 "cBSunday",
                                 "page_Moothly",
                                 "cBJan",
                                 "cBFeb",
                                 "cBMar",
                                 "cBApr",
                                 "cBMay",
                                 "cBJun",
                                 "cBJul",
                                 "cBAug",
                                 "cBSep",
                                 "cBOct",
                                 "cBNov",
                                 "cBDec",
                                 "page_Yearly",
                                 "dateEditYearly",
                                 "gBRange",
                                 "dateEditStart",
                                 "rBNoEndDate",
                                 "rBEndAfter",
                                 "lEOccurrences",
                                 "rBEndby",
                                 "dateEditEndBy",
                                 "pBOK",
                                 "pBCancel",
                                 "pBRemove",
                                 "treeWidgetShc",
                                 "label_Dev",
                                 "funcBtnDisplayPowerOn",
                                 "funcBtnDisplayPowerOff",
                                 "funcBtnSystemPowerOn",
                                 "funcBtnSystemPowerOff",
                                 "funcBtnInputSelectHDMI1",
                                 "funcBtnInputSelectHDMI2",
                                 "funcBtnInputSelectHDMI3",
                                 "funcBtnInputSelectHDMI4"}) {
            // All missing names are collected, so one failure lists every one of them.
            if (!m_page->findChild<QWidget *>(QLatin1String(name)))
                missing << name;
        }
        QCOMPARE(missing, QStringList());
        // The eight functions are one exclusive group, with the ids of their commands.
        QCOMPARE(m_page->GetFunctionGroup()->buttons().size(), 8);
        QVERIFY(m_page->GetFunctionGroup()->exclusive());
        QCOMPARE(m_page->GetFunctionGroup()->id(child<QPushButton>("funcBtnDisplayPowerOff")), 0);
        QCOMPARE(m_page->GetFunctionGroup()->id(child<QPushButton>("funcBtnInputSelectHDMI4")), 7);
        // The yearly date shows only the year; occurrences start at 10, weekly is preselected, and
        // remove stays disabled while nothing is selected.
        QCOMPARE(child<QDateEdit>("dateEditYearly")->displayFormat(), QString("yyyy"));
        QCOMPARE(child<QLineEdit>("lEOccurrences")->text(), QString("10"));
        QVERIFY(child<QRadioButton>("rBWeekly")->isChecked());
        QVERIFY(!child<QPushButton>("pBRemove")->isEnabled());
    }

    void namesTheRoomAndItsInputs()
    {
        // Cleared so that the alias queries below come from this open only.
        m_unit->clearReceivedLines();
        openRoom(m_unit);
        QCOMPARE(child<QLabel>("label_Dev")->text(), QString("TXE-1"));
        // The aliases arrive from the unit, so the button texts are waited for.
        QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>("funcBtnInputSelectHDMI4")->text(), QString("Media"),
                                  10000);
        QCOMPARE(child<QPushButton>("funcBtnInputSelectHDMI1")->text(), QString("Laptop"));
        // The room asks for all four aliases, in input order.
        QCOMPARE(Only(m_unit->receivedLines(),
                      {"get invdo 1 alias", "get invdo 2 alias", "get invdo 3 alias", "get invdo 4 alias"}),
                 QStringList(
                     {"get invdo 1 alias", "get invdo 2 alias", "get invdo 3 alias", "get invdo 4 alias"}));

        // The unit renames an input; another unit's news changes nothing here.
        m_unit->setInputAlias(2, "Blu-ray");
        QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>("funcBtnInputSelectHDMI2")->text(), QString("Blu-ray"),
                                  10000);
        // Waiting until the registry has the other unit's alias shows its news has been handled
        // before the next check.
        m_other->setInputAlias(1, "Other");
        QTRY_COMPARE_WITH_TIMEOUT(dev(m_other)->GetInputAlias(1), QString("Other"), 10000);
        QCOMPARE(child<QPushButton>("funcBtnInputSelectHDMI1")->text(), QString("Laptop"));
        // Restores the alias for later tests.
        m_unit->setInputAlias(2, "Camera");
    }

    void storesListsSavesAndFires()
    {
        openRoom(m_unit);
        // Display off, weekly on Monday and Wednesday at 07:05, ending after 3.
        click("funcBtnDisplayPowerOff");
        fillWeekly("3");
        click("pBOK");
        // An input select, daily at the same time, with no end.
        click("funcBtnInputSelectHDMI2");
        child<QTimeEdit>("timeEdit_Start")->setTime(QTime(7, 5));
        click("rBDaily");
        click("rBNoEndDate");
        click("pBOK");

        // Rows come in the order saved: the display-off first, then the input select.
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(Row(list()->topLevelItem(0)),
                 QStringList({"DISPLAY OFF", "2026/12/14", "07:05 Weekly 1 3", "End after 3 occurrences"}));
        QCOMPARE(Row(list()->topLevelItem(1)),
                 QStringList({"INPUT SELECT (2)", "2026/12/14", "07:05 Daily", "No end date"}));
        // The form lets go of the function after OK.
        QVERIFY(!child<QPushButton>("funcBtnInputSelectHDMI2")->isChecked());
        QVERIFY(!child<QCheckBox>("cBMonday")->isChecked());

        // A restart reads them back from the device-list file ...
        m_page.reset();
        // The page and bar go with the manager; a new manager then reads the saved device-list
        // file.
        m_bar.reset();
        m_mgr.reset();
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage2.db")));
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        QVERIFY(m_mgr->LoadDevInfoFile());
        CHOIDev *restored = dev(m_unit);
        QVERIFY(restored);
        QCOMPARE(restored->GetSchedules().size(), 2);
        const T_tagSchedule *displayOff = restored->GetSchedules().at(0);
        QCOMPARE(displayOff->m_strCommandShow, QString("DISPLAY OFF"));
        QCOMPARE(displayOff->m_listTypeTime, QList<qint32>({1, 3}));
        // The end count is stored as 3 and has not yet been used.
        QCOMPARE(displayOff->m_nEndCount, 3);

        // ... and they fire at the unit on Monday at 07:05.
        m_unit->clearReceivedLines();
        // 07:05:10 on Monday is in the window of both schedules: the weekly one (Monday) and the
        // daily one.
        Clock::setNow(QDateTime(kMonday, QTime(7, 5, 10)));
        restored->slotOnCheckSchedule();
        // Waits for all four lines: three display-off lines and the input select.
        QTRY_COMPARE_WITH_TIMEOUT(
            Only(m_unit->receivedLines(), kDisplayOff + QStringList("set dev ch 2")).size(), 4, 10000);
        QCOMPARE(Only(m_unit->receivedLines(), kDisplayOff), kDisplayOff);
        QVERIFY(m_unit->receivedLines().contains("set dev ch 2"));
        // Back to 06:00, so nothing else comes due in later tests.
        Clock::setNow(QDateTime(kMonday, QTime(6, 0)));

        // The file is left without schedules, and a fresh registry and page are built for the next
        // tests.
        restored->ClearSchedules();
        m_mgr.reset();
        startRegistry();
    }

    void secondOkForAFunctionReplacesTheFirst()
    {
        openRoom(m_unit);
        click("funcBtnDisplayPowerOn");
        child<QTimeEdit>("timeEdit_Start")->setTime(QTime(8, 0));
        click("rBDaily");
        click("pBOK");
        // The same function again with a new time: the record is replaced, not added, so one row
        // and one record stay, with hour 9.
        click("funcBtnDisplayPowerOn");
        child<QTimeEdit>("timeEdit_Start")->setTime(QTime(9, 30));
        click("pBOK");
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(list()->topLevelItem(0)->text(2), QString("09:30 Daily"));
        QCOMPARE(dev(m_unit)->GetSchedules().size(), 1);
        QCOMPARE(dev(m_unit)->GetSchedules().at(0)->m_u8ExecHour, quint8(9));
    }

    void removeAsksFirst()
    {
        openRoom(m_unit);
        click("funcBtnSystemPowerOn");
        click("rBDaily");
        click("pBOK");
        QCOMPARE(list()->topLevelItemCount(), 1);
        QPushButton *remove = child<QPushButton>("pBRemove");
        // Remove is enabled only while a row is selected.
        QVERIFY(!remove->isEnabled());
        list()->topLevelItem(0)->setSelected(true);
        QVERIFY(remove->isEnabled());

        // The watcher answers the box with "No", so the schedule must stay in the list and on the
        // device.
        ModalWatcher watcher(QStringLiteral("No"));
        click("pBRemove");
        QCOMPARE(watcher.last().title, QString("Confirm"));
        QCOMPARE(watcher.last().text, QString("Sure to delete selected schedule?"));
        QCOMPARE(watcher.last().defaultButton, QString("No"));
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(dev(m_unit)->GetSchedules().size(), 1);

        watcher.setAnswer(QStringLiteral("Yes"));
        click("pBRemove");
        QCOMPARE(list()->topLevelItemCount(), 0);
        QCOMPARE(dev(m_unit)->GetSchedules().size(), 0);
        // After the removal is confirmed, the device-list file no longer holds the record's name.
        QFile file(GetDevListFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("SYSTEM POWER ON"));
    }

    void cancelChangesNothing()
    {
        openRoom(m_unit);
        click("funcBtnSystemPowerOff");
        click("pBCancel");
        QCOMPARE(list()->topLevelItemCount(), 0);
        // Cancel leaves the chosen function selected but stores nothing.
        QVERIFY(child<QPushButton>("funcBtnSystemPowerOff")->isChecked());
        QCOMPARE(dev(m_unit)->GetSchedules().size(), 0);
    }

    void emptyOccurrencesMeanTen()
    {
        openRoom(m_unit);
        click("funcBtnDisplayPowerOff");
        // The letters are refused as typed, and an empty field means 10 when OK is pressed.
        fillWeekly("abc"); // refused letter by letter: the field stays empty
        QCOMPARE(child<QLineEdit>("lEOccurrences")->text(), QString());
        click("pBOK");
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(list()->topLevelItem(0)->text(3), QString("End after 10 occurrences"));
        QCOMPARE(dev(m_unit)->GetSchedules().at(0)->m_nEndCount, 10);
    }

    void refusals_data()
    {
        // Each row names the fault to set up and the one box expected: its title and text.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no function") << "function"
                                     << "Propmt"
                                     << "Choose a scheduling function.";
        QTest::newRow("no day") << "day"
                                << "Propmt"
                                << "Please select the day of the week.";
        QTest::newRow("no month") << "month"
                                  << "Propmt"
                                  << "Please select the month.";
        QTest::newRow("no occurrence") << "zero"
                                       << "Propmt"
                                       << "Please enter a number of occurrences from 1 to 9999.";
        QTest::newRow("end before start") << "endby"
                                          << "Propmt"
                                          << "The end date is before the start date.";
        QTest::newRow("no device") << "device"
                                   << "Critical"
                                   << "Please select a room device.";
    }

    void refusals()
    {
        QFETCH(QString, fault);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // A fresh page: no function chosen yet.
        m_page.reset(new DlgScheduleRoomSet(m_mgr.get(), nullptr));
        m_page->show();
        if (fault == "device")
            m_page->SetCurrentItem(m_bar->FindDeviceNode(dev(m_unit))->parent());
        else
            m_page->SetCurrentItem(m_bar->FindDeviceNode(dev(m_unit)));
        emit m_page->sig_onLoadData(QString());
        if (fault != "function")
            click("funcBtnSystemPowerOn");
        fillWeekly("4");
        if (fault == "day")
            child<QCheckBox>("cBMonday")->setChecked(false),
                child<QCheckBox>("cBWednesday")->setChecked(false);
        if (fault == "month")
            click("rBMoothly");
        if (fault == "zero")
            fillWeekly("0");
        if (fault == "endby") {
            click("rBEndby");
            child<QDateEdit>("dateEditStart")->setDate(kMonday);
            // The end date is one day before the start.
            child<QDateEdit>("dateEditEndBy")->setDate(kMonday.addDays(-1));
        }
        ModalWatcher watcher;
        click("pBOK");
        // Exactly one box, and nothing is stored in the list or on the device.
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, title);
        QCOMPARE(watcher.last().text, text);
        QCOMPARE(list()->topLevelItemCount(), 0);
        QCOMPARE(dev(m_unit)->GetSchedules().size(), 0);
    }

    // Last: the registry keeps the refusal for the rest of its run.
    void aRunThatMayNotSaveLeavesTheFileAsItIs()
    {
        QFile file(GetDevListFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // From here on the registry may not save the device-list file.
        m_mgr->ForbidDevInfoSave(CHOIDevMgr::E_DS_PROFILE_IMPORTED);
        openRoom(m_unit);
        click("funcBtnSystemPowerOff");
        click("rBDaily");
        ModalWatcher watcher;
        click("pBOK");
        // The schedule still appears in the list, no box is shown, and the file is byte for byte
        // as before.
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(watcher.boxes().size(), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

// Needs a full application, because the page and its widgets are shown on screen.
QTEST_MAIN(TestScheduleRoomSet)
#include "tst_scheduleroomset.moc"
