#include "common/fileversioninfo.h"
#include "common/logging.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    InstallLogMessagePattern();
    QApplication app(argc, argv);

    FileVersionInfo version;
    version.Load(QCoreApplication::applicationFilePath());

    QMainWindow window;
    window.setWindowTitle(version.QueryValue(QStringLiteral("AppTitle")));
    window.setCentralWidget(new QLabel(QStringLiteral("Orvix Manager %1")
                                           .arg(version.QueryValue(QStringLiteral("ProductVersion"))),
                                       &window));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
