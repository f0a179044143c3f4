// Start-up only: the single-instance guard, the style sheet, the login, the registry with
// the product configuration and the device list, the main window, and the order in which
// everything goes down again.
#include "core/common/bchelper.h"
#include "core/common/gfunction.h"
#include "core/common/logging.h"
#include "core/common/quitsignalwatcher.h"
#include "core/registry/hoidevmgr.h"
#include "ui/common/loadstylesheet.h"
#include "ui/common/messagebox.h"
#include "ui/shell/dlglogin.h"
#include "ui/shell/globals.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/stallprobe.h"
#include "ui/shell/startupnotice.h"

#include <QApplication>
#include <QSharedMemory>
#include <QTimer>

#include <memory>

namespace {
const QString kInstanceKey = QStringLiteral("Orvix");

// A segment left behind by an instance that was killed would otherwise refuse every later
// start. Attaching and detaching again removes it when nobody else holds it; a running
// instance keeps it attached, so then nothing changes.
void ReleaseStaleInstanceSegment()
{
    QSharedMemory stale(kInstanceKey);
    if (stale.attach())
        stale.detach();
}
} // namespace

int main(int argc, char *argv[])
{
    InstallLogMessagePattern();
    // Off unless a benchmark asks for it.
    std::unique_ptr<CStallProbe> probe = CStallProbe::FromEnvironment();
    // The embedded web view of the control function shares its drawing context with the
    // widgets; this has to be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The GUI thread holds a connection to every unit.
    PreferQtEventLoop();
    QApplication app(argc, argv);

    ReleaseStaleInstanceSegment();
    QSharedMemory instanceGuard(kInstanceKey);
    if (!instanceGuard.create(1, QSharedMemory::ReadWrite)) {
        qCWarning(lcUi) << "@@@ another instance is running:" << instanceGuard.errorString();
        ShowCriticalBox(nullptr, QApplication::translate("main", "Error"),
                        QApplication::translate(
                            "main", "The program is running and the software will automatically shut down."));
        return 0;
    }

    LoadStyleSheet(QStringLiteral(":/qss/default.qss"));

    // A damaged ini file would be read by the login and rewritten at the first-run check:
    // it is moved aside first, and the program starts from defaults.
    {
        const QString iniPath = bcHelper::GetAppIniPath();
        QString keptAs;
        const bcHelper::E_IniCheck iniCheck = bcHelper::CheckAppIni(iniPath, &keptAs);
        if (iniCheck != bcHelper::E_IC_SOUND)
            ShowCriticalBox(nullptr, QApplication::translate("main", "Error"),
                            StartupNotice::IniText(iniCheck, iniPath, keptAs));
        ApplyDebugLogSwitch(iniPath);
    }

    // Spreadsheets are written and read by our own code on this platform, so there is no
    // COM apartment to initialise here.

    {
        DlgLogin login;
        login.exec();
        if (!login.m_bLoggedIn) {
            qCInfo(lcUi) << "+++ login dialog closed without login";
            return -1;
        }
    }
    if (probe)
        probe->Mark("login");

    auto devMgr = std::make_unique<CHOIDevMgr>();
    g_pDevMgr = devMgr.get();
    if (!g_pDevMgr->LoadProductConfig(GetProductConfigPath())) {
        qCWarning(lcUi) << "@@@ no product configuration at" << GetProductConfigPath()
                        << "; the device list is not loaded";
        // The registry holds none of the user's devices: writing it would empty their list.
        g_pDevMgr->ForbidDevInfoSave(CHOIDevMgr::E_DS_NO_PRODUCT_CONFIG);
    } else if (!g_pDevMgr->LoadDevInfoFile()) {
        // The registry has forbidden itself to save over a list it could not read.
        qCWarning(lcUi) << "@@@ the device list" << GetDevListFilePath() << "could not be read";
    }
    // Told once, before the window opens: what could not be read, where it is kept, and
    // what happens to it.
    const QString filesText = StartupNotice::FilesText(*g_pDevMgr);
    if (!filesText.isEmpty())
        ShowCriticalBox(nullptr, QApplication::translate("main", "Error"), filesText);

    // A session that ends by a signal (logout, shutdown, a service manager, Ctrl+C) closes the
    // program the normal way, so the device list is saved as after a normal close.
    CQuitSignalWatcher quitWatcher;
    QObject::connect(&quitWatcher, &CQuitSignalWatcher::sig_quitRequested, &app, &QCoreApplication::quit);

    auto window = std::make_unique<MainWindow>(g_pDevMgr);
    window->show();
    if (probe) {
        probe->Watch(g_pDevMgr);
        QTimer::singleShot(0, probe.get(), [&probe] { probe->Mark("window"); });
    }
    const int exitCode = app.exec();
    probe.reset();

    // The window saves the device list (when this run may) as it goes, while the registry is
    // still there.
    window.reset();
    g_pDevMgr = nullptr;
    devMgr.reset();
    return exitCode;
}
