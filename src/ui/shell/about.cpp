/*
 * Fills the about dialog with the icon, the title from the executable's version data (with a
 * built-in fallback), the version, and the build date reformatted from __DATE__.
 */
#include "ui/shell/about.h"
#include "ui_about.h"

#include "core/common/fileversioninfo.h"

#include <QApplication>
#include <QDate>
#include <QIcon>
#include <QLayout>
#include <QLocale>

namespace {
const int kIconSize = 48;

// The program's own icon: the application icon when one is set, else the built-in
// one (a program file on this platform carries no icon of its own).
QPixmap ExecutableIcon()
{
    // The pixmap is null when no application icon is set, so the resource icon is used instead.
    QPixmap pixmap = QApplication::windowIcon().pixmap(kIconSize, kIconSize);
    if (pixmap.isNull())
        pixmap = QIcon(QStringLiteral(":/image/orvix.png")).pixmap(kIconSize, kIconSize);
    return pixmap;
}
} // namespace

const QString About::kVersion = QStringLiteral(ORVIX_VERSION_STRING);

About::About(QWidget *parent) : QDialog(parent), m_ui(new Ui::About)
{
    m_ui->setupUi(this);
    // Drops the context-help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    const QString title = ApplicationTitle();
    setWindowTitle(tr("About") + QLatin1Char(' ') + title);
    m_ui->lbIcon->setPixmap(ExecutableIcon());
    m_ui->labelAppVer->setText(title + QStringLiteral(" V%1").arg(kVersion));
    m_ui->labelBuildDate->setText(FormatBuildDate(QStringLiteral(__DATE__)));
    // Fixes the dialog to its layout's size hint, so it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

About::~About()
{
    delete m_ui;
}

QString About::ApplicationTitle()
{
    FileVersionInfo info;
    QString title;
    if (info.Load(QCoreApplication::applicationFilePath()))
        title = info.QueryValue(QStringLiteral("AppTitle"));
    // The fallback is used when the version data cannot be loaded or has no AppTitle.
    return title.isEmpty() ? QStringLiteral("DurezIzedavi") : title;
}

QString About::FormatBuildDate(const QString &compilerDate)
{
    QString text = compilerDate;
    // __DATE__ pads a one-digit day with a space, which leaves two spaces after the month;
    // collapsing them lets "MMM d yyyy" parse it.
    text.replace(QLatin1String("  "), QLatin1String(" "));
    // The English locale matches __DATE__'s month abbreviations whatever the system locale is.
    const QDate date = QLocale(QLocale::English).toDate(text, QStringLiteral("MMM d yyyy"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : compilerDate;
}
