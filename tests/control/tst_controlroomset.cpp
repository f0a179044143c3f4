// The device web page: the simulated unit's own page, logged in through the address,
// fetched anew on every visit, and "offline.html" for a unit that is not online.
#include "modalwatcher.h"
#include "shelltestsupport.h"

#include "core/common/timing.h"
#include "registrytestsupport.h"
#include "ui/control/dlgcontrolroomset.h"
#include "ui/shell/dlgleftbar.h"
#include "unitsimfleet.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {
// The text the page shows now (empty when the engine does not tell in time).
QString PlainText(QWebEngineView *view)
{
    const auto text = QSharedPointer<QString>::create();
    const auto done = QSharedPointer<bool>::create(false);
    view->page()->toPlainText([text, done](const QString &result) {
        *text = result;
        *done = true;
    });
    if (!QTest::qWaitFor([done] { return *done; }, 10000))
        qWarning() << "the page did not tell its text";
    return *text;
}

// Requests for the unit's logged-in page.
int PageRequests(const UnitSim *unit)
{
    int count = 0;
    for (const QString &request : unit->httpRequests()) {
        if (request.startsWith(QLatin1String("GET /?")))
            ++count;
    }
    return count;
}
} // namespace

class TestControlRoomSet : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<UnitSimFleet> m_fleet;
    std::unique_ptr<CHOIDevMgr> m_mgr;
    std::unique_ptr<DlgLeftBar> m_bar;
    std::unique_ptr<DlgControlRoomSet> m_page;
    UnitSim *m_unit = nullptr;

    // Opens the page for a device and waits for the load to end.
    bool open(const CHOIDev *dev)
    {
        m_page->SetCurrentItem(m_bar->FindDeviceNode(dev));
        QWebEngineView *view = m_page->GetWebView();
        std::unique_ptr<QSignalSpy> finished;
        if (view)
            finished.reset(new QSignalSpy(view, &QWebEngineView::loadFinished));
        emit m_page->sig_onLoadData(QString());
        if (!finished)
            finished.reset(new QSignalSpy(m_page->GetWebView(), &QWebEngineView::loadFinished));
        return finished->wait(30000) || !finished->isEmpty();
    }

private slots:
    void initTestCase()
    {
        Timing &t = Timing::instance();
        t.onlineFirstRunMs = 24 * 3600 * 1000;
        t.onlineCheckMs = 24 * 3600 * 1000;
        t.searchBurstMs = 150;
        t.connectRetryMs = 300;
        m_fleet.reset(new UnitSimFleet);
        m_unit = m_fleet->addUnit(UnitSetup::Type::TX, "TXE-7", "North", "1F");
        m_mgr.reset(new CHOIDevMgr(nullptr, m_dir.filePath("usage.db")));
        QVERIFY(m_mgr->LoadProductConfig(WriteTestProductConfig(m_dir)));
        QSignalSpy stops(m_mgr.get(), &CHOIDevMgr::OnSearchStop);
        QVERIFY(m_mgr->StartSearch(true));
        QTRY_COMPARE_WITH_TIMEOUT(LastSearchStopCount(stops), 1, 30000);
        AddTestDevice(*m_mgr, "TXE-8", "02:00:00:00:08:08", "North", "1F", false, "127.0.88.88");
        m_bar.reset(new DlgLeftBar(m_mgr.get(), nullptr));
        m_page.reset(new DlgControlRoomSet(m_mgr.get(), nullptr));
        m_page->resize(900, 600);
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

    void showsTheUnitsPageAndFetchesItOnEveryVisit()
    {
        CHOIDev *dev = m_mgr->FindDeviceByMac(m_unit->mac());
        QVERIFY(dev && dev->IsOnline());
        QVERIFY(open(dev));
        QCOMPARE(m_page->GetWebView()->objectName(), QString("webView"));
        QCOMPARE(m_page->GetWebView()->url(),
                 QUrl(QString("http://%1/?username=admin&pwd=qelm").arg(m_unit->ip())));
        const QString text = PlainText(m_page->GetWebView());
        QVERIFY2(text.contains("TXE-7") && text.contains(m_unit->mac()), qPrintable(text));
        QCOMPARE(PageRequests(m_unit), 1);

        // The unit's page changes; the second visit asks the unit again and shows it.
        m_unit->setUartAlias("Beamer 2");
        QVERIFY(open(dev));
        QCOMPARE(PageRequests(m_unit), 2);
        QVERIFY(PlainText(m_page->GetWebView()).contains("Beamer 2"));
    }

    void offlineUnitShowsTheOfflinePage()
    {
        ModalWatcher watcher;
        QVERIFY(open(m_mgr->FindDeviceByMac("02:00:00:00:08:08")));
        QCOMPARE(watcher.last().text, QString("The device is not online."));
        QCOMPARE(m_page->GetWebView()->url(),
                 QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/offline.html"));
        QVERIFY(PlainText(m_page->GetWebView()).contains("The device is not online."));
    }
};

int main(int argc, char *argv[])
{
    // As the program does: the web view shares its drawing context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestControlRoomSet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controlroomset.moc"
