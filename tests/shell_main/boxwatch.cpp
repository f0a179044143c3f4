// Loaded into the program with LD_PRELOAD by tst_shell_startup; the program itself knows
// nothing of it. Once the application object exists it watches the screen and reports on
// standard error:
//   "BOXWATCH dialog <title>"     a modal dialog appeared;
//   "BOXWATCH box <title>|<text>" a message box appeared; it is answered with the button
//                                 named by ORVIX_BOXWATCH_ANSWER, else its default button;
//   "BOXWATCH window <title>"     a main window is shown.
// With ORVIX_BOXWATCH_PASSWORD set it logs in with that password. Once the file named by
// ORVIX_BOXWATCH_QUIT exists, it rejects a modal dialog and closes the main window.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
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

QString Env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

bool QuitAsked()
{
    const QString quitFile = Env("ORVIX_BOXWATCH_QUIT");
    return !quitFile.isEmpty() && QFile::exists(quitFile);
}

void AnswerBox(QMessageBox *box)
{
    Report(QStringLiteral("box %1|%2").arg(box->windowTitle(), box->text()));
    const QString answer = Env("ORVIX_BOXWATCH_ANSWER");
    for (QAbstractButton *button : box->buttons()) {
        if (!answer.isEmpty() && button->text() == answer) {
            button->click();
            return;
        }
    }
    if (QAbstractButton *button = box->defaultButton())
        button->click();
    else
        box->reject();
}

void WatchDialog(QDialog *dialog)
{
    static QPointer<QDialog> s_reported;
    static QPointer<QDialog> s_loggedIn;
    if (s_reported != dialog) {
        s_reported = dialog;
        Report(QStringLiteral("dialog %1").arg(dialog->windowTitle()));
    }
    if (QuitAsked()) {
        dialog->reject();
        return;
    }
    const QString password = Env("ORVIX_BOXWATCH_PASSWORD");
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditPassword"));
    auto *login = dialog->findChild<QPushButton *>(QStringLiteral("btnLogin"));
    if (!password.isEmpty() && edit && login && s_loggedIn != dialog) {
        s_loggedIn = dialog;
        edit->setText(password);
        // Queued: a box the click opens must find this watcher's timer free to answer it.
        QMetaObject::invokeMethod(login, &QPushButton::click, Qt::QueuedConnection);
    }
}

void WatchMainWindow()
{
    static QPointer<QMainWindow> s_reported;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<QMainWindow *>(widget);
        if (!window || !window->isVisible())
            continue;
        if (s_reported != window) {
            s_reported = window;
            Report(QStringLiteral("window %1").arg(window->windowTitle()));
        }
        static bool s_closing = false;
        if (QuitAsked() && !s_closing) {
            s_closing = true;
            // Queued, as the exit question must find this watcher's timer free to answer it.
            QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        }
        return;
    }
}

void Watch()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            AnswerBox(box);
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            WatchDialog(dialog);
        return;
    }
    WatchMainWindow();
}

void InstallWatcher()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &Watch);
    timer->start(20);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallWatcher)
