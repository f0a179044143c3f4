/*
 * Tests the shell dialogs (login, password change, logo upload, about, contact) and the style
 * sheet loader by filling in their widgets and clicking their buttons. A ModalWatcher made before
 * each dialog answers the message boxes the dialog opens and records them, so the asserts can
 * check each box's title, text, icon and default button. init() deletes the ini file and the user
 * logo before every test function, so each test starts with nothing stored. The helpers
 * storedDigest and storeDigest read and write the password digest in that ini file. Several tests
 * take their cases from a matching _data function.
 */
#include "modalwatcher.h"

#include "core/common/bchelper.h"
#include "ui/common/loadstylesheet.h"
#include "ui/shell/about.h"
#include "ui/shell/dlglogin.h"
#include "ui/shell/dlglogomodify.h"
#include "ui/shell/dlgpasswordmodify.h"
#include "ui/shell/dlgservicesupport.h"
#include "ui/shell/logohelper.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {
// Digests worked out independently of the program (md5sum).
const QString kTavikDigest = QStringLiteral("78860789ca304cdd92b4ce0cea44a832");
// loginWithStoredPassword accepts "secret" against this digest, and the refusal rows use it as a
// stored value that differs from the first-start one.
const QString kSecretDigest = QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a");
const QString kNewDigest = QStringLiteral("2c02562bdaf9dd90549bc77847d415c6"); // "n3w-Pass"

// Every helper and test reaches the ini file through this one path, so writes by the dialogs and
// reads by the asserts hit the same file.
QString iniPath()
{
    return bcHelper::GetAppIniPath();
}

QString storedDigest()
{
    // Gives an empty string when the file or the key is missing; the data rows use an empty
    // expected digest to mean that nothing was written.
    return QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("USER/password")).toString();
}

void storeDigest(const QString &digest)
{
    // The QSettings object writes its change when it is destroyed at the end of this function, so
    // the dialog made afterwards reads the new value.
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("USER/password"), digest);
}

// Looks a widget up by its object name; qFatal stops the whole run when the name is missing, so a
// renamed widget fails at once instead of leaving a null pointer for the test to use.
template <typename T> T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Makes a PNG of exactly the given size inside the temporary directory; the logo tests tell images
// apart only by size.
QString writeImage(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    // ARGB32 is filled with an opaque colour, so the saved PNG has no transparent pixels.
    image.fill(QColor(37, 121, 180));
    const QString path = dir.filePath(name);
    // A failed save would make the later size checks meaningless, so the run stops instead.
    if (!image.save(path, "PNG"))
        qFatal("cannot write test image");
    return path;
}
} // namespace

// Stands in for the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Each URL handed over by QDesktopServices, in call order.
    QList<QUrl> opened;
public slots:
    // setUrlHandler finds this slot by the name "open", so its name and QUrl parameter must stay
    // as they are.
    void open(const QUrl &url) { opened << url; }
};

class TestShellDialogs : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before every test function and every data row, so no test sees an ini file
    // or a logo left by an earlier one.
    void init()
    {
        QFile::remove(iniPath());
        QFile::remove(LogoHelper::UserLogoPath());
    }

    // ---- login ----
    void loginWithDefaultPasswordWritesDigest()
    {
        // On a first start there is no ini file; this guards the check below that the login itself
        // wrote the digest and a user name.
        QVERIFY(!QFile::exists(iniPath()));
        ModalWatcher watcher;
        DlgLogin dialog;
        QVERIFY(!dialog.m_bLoggedIn);
        QCOMPARE(dialog.windowTitle(), QString("Orvix Manager Login"));
        QCOMPARE(dialog.focusWidget(), child<QLineEdit>(&dialog, "lineEditPassword"));
        QCOMPARE(child<QLineEdit>(&dialog, "lineEditPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(&dialog, "lineEditPassword")->placeholderText(),
                 QString("Please enter the password."));
        child<QLineEdit>(&dialog, "lineEditPassword")->setText("tavik");
        child<QPushButton>(&dialog, "btnLogin")->click();

        // A correct password must open no message box at all.
        QVERIFY(watcher.boxes().isEmpty());
        QVERIFY(dialog.m_bLoggedIn);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(storedDigest(), kTavikDigest);
        QVERIFY(!QSettings(iniPath(), QSettings::IniFormat).value("USER/name").toString().isEmpty());
    }

    void loginRefusals_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The first three rows store nothing, so only the first-start password can pass; the
        // upper-case row shows the comparison is case-sensitive.
        QTest::newRow("empty") << QString() << QString() << "User password cannot be empty.";
        QTest::newRow("wrong, first start") << QString() << "tavik2"
                                            << "User password error.";
        QTest::newRow("default upper case") << QString() << "TAVIK"
                                            << "User password error.";
        // Once a digest is stored, the first-start password is refused.
        QTest::newRow("default after a change") << kSecretDigest << "tavik"
                                                << "User password error.";
        QTest::newRow("stored, other case") << kSecretDigest << "Secret"
                                            << "User password error.";
    }
    // Each row must give exactly one Critical box, leave the dialog rejected and change nothing on
    // disk.
    void loginRefusals()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        if (!stored.isEmpty())
            storeDigest(stored);

        ModalWatcher watcher;
        DlgLogin dialog;
        child<QLineEdit>(&dialog, "lineEditPassword")->setText(typed);
        child<QPushButton>(&dialog, "btnLogin")->click();

        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QCOMPARE(watcher.last().text, message);
        QCOMPARE(watcher.last().icon, QMessageBox::Critical);
        QVERIFY(!dialog.m_bLoggedIn);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // With nothing stored, even the ini file must not be created by a refused login.
        if (stored.isEmpty())
            QVERIFY2(!QFile::exists(iniPath()), "a refused login must write nothing");
        else
            QCOMPARE(storedDigest(), stored);
    }

    void loginWithStoredPassword()
    {
        storeDigest(kSecretDigest);
        // The file's modification time is read before the login, so the last assert can show that
        // logging in with a stored password writes nothing.
        const QDateTime before = QFileInfo(iniPath()).lastModified();
        ModalWatcher watcher;
        DlgLogin dialog;
        child<QLineEdit>(&dialog, "lineEditPassword")->setText("secret");
        child<QPushButton>(&dialog, "btnLogin")->click();
        QVERIFY(watcher.boxes().isEmpty());
        QVERIFY(dialog.m_bLoggedIn);
        QCOMPARE(storedDigest(), kSecretDigest);
        // Unlike the first-start login, this login adds no user name.
        QVERIFY(QSettings(iniPath(), QSettings::IniFormat).value("USER/name").toString().isEmpty());
        QCOMPARE(QFileInfo(iniPath()).lastModified(), before);
    }

    void closingLeavesLoggedOut()
    {
        DlgLogin dialog;
        dialog.show();
        child<QLineEdit>(&dialog, "lineEditPassword")->setText("tavik");
        // Closing the dialog without pressing login must neither log in nor create the ini file.
        dialog.reject();
        QVERIFY(!dialog.m_bLoggedIn);
        QVERIFY(!QFile::exists(iniPath()));
    }

    // ---- password change ----
    void passwordChange_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("digestAfter");

        // The icon column is an int, so passwordChange casts the recorded icon to int before
        // comparing.
        const int critical = QMessageBox::Critical;
        const int information = QMessageBox::Information;
        // With every field empty, only the old-password message appears, so the old field is
        // checked first.
        QTest::newRow("all empty: old first")
            << kSecretDigest << ""
            << ""
            << ""
            << "Error"
            << "The old password entered cannot be empty." << critical << kSecretDigest;
        QTest::newRow("new empty") << kSecretDigest << "secret"
                                   << ""
                                   << "x"
                                   << "Error"
                                   << "The new password entered cannot be empty." << critical
                                   << kSecretDigest;
        QTest::newRow("confirmation empty")
            << kSecretDigest << "secret"
            << "n3w-Pass"
            << ""
            << "Error"
            << "The new password entered for the second time cannot be empty." << critical << kSecretDigest;
        // The old password is checked before the two new ones are compared: the mismatch is not
        // reported here, and this refusal shows a Prompt box with the Information icon rather than
        // an Error.
        QTest::newRow("wrong old, also mismatched")
            << kSecretDigest << "tavik"
            << "a"
            << "b"
            << "Prompt"
            << "The old password entered is incorrect." << information << kSecretDigest;
        QTest::newRow("mismatch") << kSecretDigest << "secret"
                                  << "n3w-Pass"
                                  << "n3w-pass"
                                  << "Error"
                                  << "The new password entered twice is inconsistent." << critical
                                  << kSecretDigest;
        QTest::newRow("changed") << kSecretDigest << "secret"
                                 << "n3w-Pass"
                                 << "n3w-Pass"
                                 << "Prompt"
                                 << "Modify user password successfully." << information << kNewDigest;
        // With nothing stored, the first-start password is accepted as the old one and the new
        // digest is written.
        QTest::newRow("nothing stored: default is the old")
            << QString() << "tavik"
            << "n3w-Pass"
            << "n3w-Pass"
            << "Prompt"
            << "Modify user password successfully." << information << kNewDigest;
        // With nothing stored, a wrong old password leaves the digest empty, so no file content is
        // written.
        QTest::newRow("nothing stored: wrong old")
            << QString() << "secret"
            << "n3w-Pass"
            << "n3w-Pass"
            << "Prompt"
            << "The old password entered is incorrect." << information << QString();
    }
    // Each row must produce exactly one box; the stored digest afterwards is compared with the
    // row's expected value.
    void passwordChange()
    {
        QFETCH(QString, stored);
        QFETCH(QString, oldText);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(QString, digestAfter);
        if (!stored.isEmpty())
            storeDigest(stored);

        ModalWatcher watcher;
        DlgPasswordModify dialog;
        QCOMPARE(dialog.windowTitle(), QString("Change password"));
        dialog.show();
        child<QLineEdit>(&dialog, "lineEditOldPwd")->setText(oldText);
        child<QLineEdit>(&dialog, "lineEditNewPwd1")->setText(new1);
        child<QLineEdit>(&dialog, "lineEditNewPwd2")->setText(new2);
        child<QPushButton>(&dialog, "btnOk")->click();

        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, title);
        QCOMPARE(watcher.last().text, message);
        QCOMPARE(int(watcher.last().icon), icon);
        QCOMPARE(storedDigest(), digestAfter);
        // A refused change keeps the dialog open; a successful one closes it.
        QCOMPARE(dialog.isVisible(), message != QLatin1String("Modify user password successfully."));
    }

    // A successful change must make the new password work in a fresh login dialog, which reads the
    // digest back from the ini file.
    void changedPasswordLogsIn()
    {
        storeDigest(kSecretDigest);
        ModalWatcher watcher;
        DlgPasswordModify change;
        child<QLineEdit>(&change, "lineEditOldPwd")->setText("secret");
        child<QLineEdit>(&change, "lineEditNewPwd1")->setText("n3w-Pass");
        child<QLineEdit>(&change, "lineEditNewPwd2")->setText("n3w-Pass");
        child<QPushButton>(&change, "btnOk")->click();
        QCOMPARE(watcher.last().text, QString("Modify user password successfully."));

        DlgLogin login;
        child<QLineEdit>(&login, "lineEditPassword")->setText("n3w-Pass");
        child<QPushButton>(&login, "btnLogin")->click();
        QVERIFY(login.m_bLoggedIn);
    }

    void cancelClosesPasswordDialog()
    {
        DlgPasswordModify dialog;
        dialog.show();
        QVERIFY(dialog.isVisible());
        child<QPushButton>(&dialog, "btnCancel")->click();
        QVERIFY(!dialog.isVisible());
    }

    // Changes the first-start password to a Cyrillic one, then logs in with six question marks and
    // with the real password. QString::toLatin1 turns each of those six letters into '?', so if
    // the digest were taken from that conversion both inputs would match; the test expects only
    // the real password to log in.
    void passwordsOutsideLatin1DoNotCollide()
    {
        ModalWatcher watcher;
        DlgPasswordModify change;
        child<QLineEdit>(&change, "lineEditOldPwd")->setText("tavik");
        child<QLineEdit>(&change, "lineEditNewPwd1")->setText(QString::fromUtf8("пароль"));
        child<QLineEdit>(&change, "lineEditNewPwd2")->setText(QString::fromUtf8("пароль"));
        child<QPushButton>(&change, "btnOk")->click();
        QCOMPARE(watcher.last().text, QString("Modify user password successfully."));

        DlgLogin login;
        child<QLineEdit>(&login, "lineEditPassword")->setText("??????");
        child<QPushButton>(&login, "btnLogin")->click();
        QVERIFY(!login.m_bLoggedIn);
        child<QLineEdit>(&login, "lineEditPassword")->setText(QString::fromUtf8("пароль"));
        child<QPushButton>(&login, "btnLogin")->click();
        QVERIFY(login.m_bLoggedIn);
    }

    // ---- logo ----
    void logoSizeLimits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("accepted");
        // The limits are inclusive: 292 by 80 passes, one pixel more in either direction fails,
        // and a smaller image is kept at its own size.
        QTest::newRow("292 x 80") << QSize(292, 80) << true;
        QTest::newRow("small") << QSize(40, 20) << true;
        QTest::newRow("293 x 80") << QSize(293, 80) << false;
        QTest::newRow("292 x 81") << QSize(292, 81) << false;
    }
    void logoSizeLimits()
    {
        QFETCH(QSize, size);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString source = writeImage(dir, "candidate.png", size);

        ModalWatcher watcher;
        DlgLogoModify dialog;
        // Counts sig_onUpdateLogo emissions; the signal must fire only when a logo is written.
        QSignalSpy updated(&dialog, &DlgLogoModify::sig_onUpdateLogo);
        QCOMPARE(dialog.UploadLogo(source), accepted);

        const QString target = LogoHelper::UserLogoPath();
        // The user logo lives under the user's Documents directory; the test checks only the end
        // of the path.
        QVERIFY(target.endsWith("/Documents/DurezIzedavi/logo.png"));
        QCOMPARE(updated.count(), accepted ? 1 : 0);
        if (accepted) {
            QVERIFY(watcher.boxes().isEmpty());
            QCOMPARE(QImage(target).size(), size);
        } else {
            QCOMPARE(watcher.boxes().size(), 1);
            QCOMPARE(watcher.last().title, QString("Error"));
            QCOMPARE(watcher.last().text,
                     QString("Upload logo image size is larger than the specified size."));
            QVERIFY(!QFile::exists(target));
        }
    }

    void existingLogoIsReplacedOnlyOnYes_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("No") << "No" << false;
        QTest::newRow("Yes") << "Yes" << true;
    }
    // The watcher presses the row's answer on the replace question, and the two image sizes show
    // which file ends up at the user logo path.
    void existingLogoIsReplacedOnlyOnYes()
    {
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        // QFile::copy does not overwrite, so this relies on init having deleted the user logo.
        QVERIFY(QFile::copy(writeImage(dir, "old.png", QSize(100, 50)), LogoHelper::UserLogoPath()));
        const QString source = writeImage(dir, "new.png", QSize(200, 60));

        ModalWatcher watcher(answer);
        DlgLogoModify dialog;
        QSignalSpy updated(&dialog, &DlgLogoModify::sig_onUpdateLogo);
        QCOMPARE(dialog.UploadLogo(source), replaced);

        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Confirm"));
        QCOMPARE(watcher.last().text, QString("The file already exists, is it replaced?"));
        // No is recorded as the default button, so a box closed by Enter keeps the old logo.
        QCOMPARE(watcher.last().defaultButton, QString("No"));
        QCOMPARE(updated.count(), replaced ? 1 : 0);
        QCOMPARE(QImage(LogoHelper::UserLogoPath()).size(), replaced ? QSize(200, 60) : QSize(100, 50));
    }

    void unreadableLogoIsRefused()
    {
        QTemporaryDir dir;
        // A file with a .png name holding only text must be refused with an Error box, and no logo
        // may be written.
        QFile notAnImage(dir.filePath("fake.png"));
        QVERIFY(notAnImage.open(QIODevice::WriteOnly));
        notAnImage.write("this is no picture");
        notAnImage.close();

        ModalWatcher watcher;
        DlgLogoModify dialog;
        QSignalSpy updated(&dialog, &DlgLogoModify::sig_onUpdateLogo);
        QVERIFY(!dialog.UploadLogo(notAnImage.fileName()));
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Error"));
        QCOMPARE(updated.count(), 0);
        QVERIFY(!QFile::exists(LogoHelper::UserLogoPath()));
    }

    void hugeLogoIsRefusedBySize()
    {
        // A PNG whose header claims 60000 x 60000 pixels (and holds a few): refused for its
        // size without decoding it.
        static const char kHugePng[] =
            "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\xea\x60"
            "\x00\x00\xea\x60\x08\x06\x00\x00\x00\x80\xd2\x75\x42\x00\x00\x00\x0b\x49\x44\x41"
            "\x54\x78\x9c\x63\x60\x40\x05\x00\x00\x10\x00\x01\x39\xbd\x8f\x65\x00\x00\x00\x00"
            "\x49\x45\x4e\x44\xae\x42\x60\x82";
        QTemporaryDir dir;
        QFile huge(dir.filePath("huge.png"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // sizeof counts the NUL the string literal adds, so one is subtracted to write only the
        // PNG bytes.
        huge.write(kHugePng, sizeof kHugePng - 1);
        huge.close();

        ModalWatcher watcher;
        DlgLogoModify dialog;
        QSignalSpy updated(&dialog, &DlgLogoModify::sig_onUpdateLogo);
        QVERIFY(!dialog.UploadLogo(huge.fileName()));
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().text, QString("Upload logo image size is larger than the specified size."));
        QCOMPARE(updated.count(), 0);
        QVERIFY(!QFile::exists(LogoHelper::UserLogoPath()));
    }

    // Presses the upload button and answers the file dialog it opens through a polling timer, then
    // checks the caption, the filter, the copied logo and what LogoHelper loads afterwards.
    void uploadButtonAsksForTheFile()
    {
        QTemporaryDir dir;
        const QString source = writeImage(dir, "chosen.png", QSize(120, 40));
        DlgLogoModify dialog;
        QCOMPARE(dialog.windowTitle(), QString("Change logo"));
        QCOMPARE(child<QLabel>(&dialog, "labTips")->text(),
                 QString("You must upload an image in PNG format with \na resolution of 292 * 80 pixels"));
        QSignalSpy updated(&dialog, &DlgLogoModify::sig_onUpdateLogo);

        QString caption;
        QStringList filters;
        QTimer chooser;
        // Counts any message box seen while the file dialog is handled; the upload must show none.
        int otherBoxes = 0;
        // Runs inside the file dialog's own event loop. The first tick that finds the dialog types
        // the path; a later tick sees the selection match and accepts. Boxes are rejected so they
        // cannot block the click.
        connect(&chooser, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                ++otherBoxes;
                box->reject();
                return;
            }
            auto *files = qobject_cast<QFileDialog *>(modal);
            if (!files)
                return;
            caption = files->windowTitle();
            filters = files->nameFilters();
            // Typed like a user would; selectFile() leaves a focused name field alone.
            if (files->selectedFiles() != QStringList{source}) {
                // The fileNameEdit child exists only in Qt's own widget-based file dialog; if it
                // is missing, the selection never matches and the dialog is never accepted.
                if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(source);
                return;
            }
            // QFileDialog::accept is protected; the cast reaches it through QDialog's public slot,
            // and virtual dispatch still runs the file dialog's own version.
            static_cast<QDialog *>(files)->accept();
        });
        chooser.start(10);
        // click() returns only after the file dialog closes, because the upload waits inside that
        // dialog's event loop.
        child<QPushButton>(&dialog, "btnUpload")->click();
        chooser.stop();

        QCOMPARE(otherBoxes, 0);
        QCOMPARE(caption, QString("Open"));
        QCOMPARE(filters, QStringList{"Image Files (*.png)"});
        QCOMPARE(updated.count(), 1);
        QCOMPARE(QImage(LogoHelper::UserLogoPath()).size(), QSize(120, 40));
        QCOMPARE(LogoHelper::CurrentLogoPath(), LogoHelper::UserLogoPath());
        // A small logo keeps its own size: enlarged it would blur.
        QCOMPARE(LogoHelper::LoadCurrentLogo(QSize(292, 80)).size(), QSize(120, 40));
    }

    void builtInLogoWithoutAnyLogoFile()
    {
        QVERIFY(!QFile::exists(LogoHelper::CurrentLogoPath()));
        const QPixmap logo = LogoHelper::LoadCurrentLogo(QSize(146, 80));
        // Asked for a 146 by 80 box, the built-in logo fills the width but only 40 of the height,
        // so it is not stretched to the box.
        QCOMPARE(logo.size(), QSize(146, 40));
    }

    // ---- about and contact ----
    void aboutShowsTitleVersionAndDate()
    {
        About dialog;
        QCOMPARE(dialog.windowTitle(), QString("About Orvix Manager"));
        QCOMPARE(child<QLabel>(&dialog, "labelAppVer")->text(), QString("Orvix Manager V1.1.2"));
        const QString date = child<QLabel>(&dialog, "labelBuildDate")->text();
        // The date label must read as yyyy-MM-dd; the label text is printed if it does not.
        QVERIFY2(QDate::fromString(date, "yyyy-MM-dd").isValid(), qPrintable(date));
        // Qt::ReturnByValue takes the label's pixmap as a value rather than a pointer.
        QVERIFY(!child<QLabel>(&dialog, "lbIcon")->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    }

    void buildDateFormat_data()
    {
        QTest::addColumn<QString>("compiler");
        QTest::addColumn<QString>("shown");
        // The rows use the __DATE__ layout "Mmm dd yyyy", where a day below 10 is padded with a
        // space; a string in any other layout is returned unchanged.
        QTest::newRow("two-digit day") << "May 28 2019"
                                       << "2019-05-28";
        QTest::newRow("padded day") << "Dec  2 2026"
                                    << "2026-12-02";
        QTest::newRow("unreadable") << "28.05.2019"
                                    << "28.05.2019";
    }
    void buildDateFormat()
    {
        QFETCH(QString, compiler);
        QFETCH(QString, shown);
        QCOMPARE(About::FormatBuildDate(compiler), shown);
    }

    void contactLinkOpensTheSupportPage()
    {
        DlgServiceSupport dialog;
        QCOMPARE(dialog.windowTitle(), QString("CONTACT US"));
        auto *web = child<QLabel>(&dialog, "labWeb");

        // The link as the label parses it.
        QTextDocument document;
        // Parses the label's rich text the way QLabel does, so the test sees the same href and the
        // same visible text.
        document.setHtml(web->text());
        QString href;
        // Walks the fragments of the first block; href keeps the last fragment's anchor.
        for (QTextBlock::iterator it = document.begin().begin(); !it.atEnd(); ++it)
            href = it.fragment().charFormat().anchorHref();
        QCOMPARE(href, DlgServiceSupport::kSupportUrl);
        QCOMPARE(document.toPlainText(), QString("CONTACT US"));

        UrlCatcher catcher;
        const QString scheme = QUrl(DlgServiceSupport::kSupportUrl).scheme();
        // While this handler is set, QDesktopServices::openUrl hands URLs with this scheme to
        // catcher.open instead of the system browser.
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        // Emits the label's linkActivated signal directly, as a click on the link would, so the
        // dialog's connected slot opens the URL.
        QMetaObject::invokeMethod(web, "linkActivated", Q_ARG(QString, href));
        // Removed right away, so later tests do not send this scheme to the catcher.
        QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(DlgServiceSupport::kSupportUrl)});
    }

    // The address comes from the ini file when it names one; a link that cannot be opened
    // says so and names the address.
    void contactLinkIsConfigurableAndReportsFailure()
    {
        const QString address = QStringLiteral("orvixtest://support.school.example/ticket");
        // A non-empty SUPPORT/url in the ini file overrides the built-in address, both in
        // SupportUrl and in the label the dialog builds.
        QVERIFY(bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), "SUPPORT", "url", address));
        QCOMPARE(DlgServiceSupport::SupportUrl(), address);
        DlgServiceSupport dialog;
        QVERIFY(child<QLabel>(&dialog, "labWeb")->text().contains(address));

        ModalWatcher watcher;
        // The scheme is one the test never registers a handler for, so opening it must fail; the
        // Critical box has to include the address.
        dialog.openUrl(QStringLiteral("orvixnohandler://nowhere"));
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Critical"));
        QVERIFY(watcher.last().text.contains(QStringLiteral("orvixnohandler://nowhere")));
        // Writing an empty value switches SupportUrl back to kSupportUrl.
        QVERIFY(bcHelper::WriteAppIniConfig(bcHelper::GetAppIniPath(), "SUPPORT", "url", QString()));
        QCOMPARE(DlgServiceSupport::SupportUrl(), DlgServiceSupport::kSupportUrl);
    }

    // ---- style sheet ----
    void missingStyleSheetIsReported()
    {
        // The sheet is cleared first so the last check shows that the failed load applied nothing.
        qApp->setStyleSheet(QString());
        ModalWatcher watcher;
        QVERIFY(!LoadStyleSheet(":/qss/missing.qss"));
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.last().title, QString("Error"));
        QCOMPARE(watcher.last().text, QString("Cannot find qss file!"));
        QCOMPARE(watcher.last().icon, QMessageBox::Critical);
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void styleSheetStopsAtZeroByte()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("sheet.qss"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 46 bytes: the 22-character red rule, one zero byte and the 23-character blue rule. Only
        // the part before the zero byte may be applied.
        file.write(QByteArray("QLabel { color: red; }\0QLabel { color: blue; }", 46));
        file.close();
        ModalWatcher watcher;
        QVERIFY(LoadStyleSheet(file.fileName()));
        QVERIFY(watcher.boxes().isEmpty());
        // The application style sheet is global, so it is cleared again at the end for the later
        // tests.
        QCOMPARE(qApp->styleSheet(), QString("QLabel { color: red; }"));
        qApp->setStyleSheet(QString());
    }

    void programStyleSheetParsesAndStylesTheNames()
    {
        // The handler below has no context pointer, so the count lives in a static reset here.
        s_parseWarnings = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countParseWarnings);
        QVERIFY(LoadStyleSheet(":/qss/default.qss"));
        const QString sheet = qApp->styleSheet();
        // Each object name must appear as a #name selector in the loaded sheet; QVERIFY2 reports
        // the missing name.
        for (const char *name : {"functionArea",
                                 "funcBtnDevices",
                                 "funcBtnSettings",
                                 "funcBtnFirmware",
                                 "funcBtnReporting",
                                 "funcBtnSchedule",
                                 "funcBtnControl",
                                 "funcBtnSystemPowerOn",
                                 "funcBtnSystemPowerOff",
                                 "funcBtnDisplayPowerOn",
                                 "funcBtnDisplayPowerOff",
                                 "funcBtnInputSelectHDMI1",
                                 "funcBtnInputSelectHDMI4",
                                 "btnSystemMenu",
                                 "btnSearchDevice",
                                 "btnSaveDevice",
                                 "btnReturn",
                                 "btnRefreshDevice",
                                 "btnDiscoveryDevice",
                                 "labelBuilding",
                                 "labelFloor",
                                 "labelRoom"})
            QVERIFY2(sheet.contains(QLatin1Char('#') + QLatin1String(name)), name);

        // The function area gets its blue from the sheet.
        QWidget area;
        area.setObjectName("functionArea");
        // A plain QWidget paints a style-sheet background only with this attribute.
        area.setAttribute(Qt::WA_StyledBackground);
        area.resize(60, 30);
        // grab() renders the widget without showing it; any parse warnings raised while the sheet
        // is applied are counted because the handler is still installed.
        const QImage image = area.grab().toImage();
        // The earlier handler is put back before the QCOMPAREs, since a failing QCOMPARE returns
        // from the function and would leave the counter installed.
        qInstallMessageHandler(previous);
        QCOMPARE(s_parseWarnings, 0);
        // The centre of the 60 by 30 widget must have the blue from the sheet.
        QCOMPARE(image.pixelColor(30, 15), QColor(37, 121, 180));
        qApp->setStyleSheet(QString());
    }

    // Renders every dialog with the program's style sheet; ORVIX_SCREENSHOT_DIR keeps the pictures.
    void dialogsRenderStyled()
    {
        QVERIFY(LoadStyleSheet(":/qss/default.qss"));
        DlgLogin login;
        DlgPasswordModify password;
        DlgLogoModify logo;
        About about;
        DlgServiceSupport contact;
        const QList<QPair<QString, QDialog *>> dialogs{{"login", &login},
                                                       {"password", &password},
                                                       {"logo", &logo},
                                                       {"about", &about},
                                                       {"contact", &contact}};
        // When this variable names a directory, each dialog's picture is saved there as
        // dialog-<name>.png.
        const QString keep = qEnvironmentVariable("ORVIX_SCREENSHOT_DIR");
        for (const auto &entry : dialogs) {
            entry.second->show();
            // Waits until the window is really on screen, so grab() shows the styled dialog.
            QVERIFY(QTest::qWaitForWindowExposed(entry.second));
            const QImage image = entry.second->grab().toImage();
            QVERIFY(!image.isNull());
            // Equal minimum and maximum sizes mean the dialog cannot be resized.
            QCOMPARE(entry.second->minimumSize(), entry.second->maximumSize());
            QVERIFY(!(entry.second->windowFlags() & Qt::WindowContextHelpButtonHint));
            if (!keep.isEmpty())
                image.save(keep + "/dialog-" + entry.first + ".png");
        }
        QCOMPARE(login.size(), QSize(513, 356));
        // The blue band at the top of the login dialog comes from the sheet.
        const QColor top = login.grab().toImage().pixelColor(4, 4);
        // A loose colour check rather than an exact one: the blue channel must be above 120 and
        // the red one below 80; the colour's name is printed on failure.
        QVERIFY2(top.blue() > 120 && top.red() < 80, qPrintable(top.name()));
        qApp->setStyleSheet(QString());
    }

private:
    static int s_parseWarnings;
    // Counts only warnings whose text contains "parse"; other messages are dropped while it is
    // installed.
    static void countParseWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg && message.contains(QLatin1String("parse")))
            ++s_parseWarnings;
    }
};

int TestShellDialogs::s_parseWarnings = 0;

// Creates the application object and runs the private slots in the order they are declared,
// calling init before each one.
QTEST_MAIN(TestShellDialogs)
#include "tst_shell_dialogs.moc"
