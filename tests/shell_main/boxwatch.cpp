// Loaded into the program with LD_PRELOAD by tst_shell_startup. Once the application object
// exists it watches the active modal widget: it prints "BOXWATCH dialog <title>" for a
// dialog and "BOXWATCH box <title>|<text>" for a message box on standard error, presses the
// message box's default button, and rejects a dialog once the file named by
// ORVIX_BOXWATCH_QUIT exists. The program itself knows nothing of this.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {
void Report(const QString &line)
{
    std::fprintf(stderr, "BOXWATCH %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void Watch()
{
    static QPointer<QWidget> s_reported;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        Report(QStringLiteral("box %1|%2").arg(box->windowTitle(), box->text()));
        if (QAbstractButton *button = box->defaultButton())
            button->click();
        else
            box->reject();
        return;
    }
    auto *dialog = qobject_cast<QDialog *>(modal);
    if (!dialog)
        return;
    if (s_reported != dialog) {
        s_reported = dialog;
        Report(QStringLiteral("dialog %1").arg(dialog->windowTitle()));
    }
    const QByteArray quitFile = qgetenv("ORVIX_BOXWATCH_QUIT");
    if (!quitFile.isEmpty() && QFile::exists(QString::fromLocal8Bit(quitFile)))
        dialog->reject();
}

void InstallWatcher()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &Watch);
    timer->start(20);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallWatcher)
