/*
 * Decides which logo file to show and loads it. The file the user uploaded into a Documents
 * subfolder takes precedence over "logo.png" beside the executable. If the chosen file cannot be
 * read, LoadCurrentLogo falls back to the resource image. It then only ever shrinks the logo to
 * the requested area, never enlarges it.
 */
#include "ui/shell/logohelper.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
const QString kLogoFile = QStringLiteral("logo.png");
const QString kBuiltInLogo = QStringLiteral(":/image/default_logo.png");
} // namespace

QString LogoHelper::UserLogoPath()
{
    return GetDocumentsSubPath(QStringLiteral("DurezIzedavi")) + kLogoFile;
}

QString LogoHelper::CurrentLogoPath()
{
    const QString userLogo = UserLogoPath();
    // When the user file is absent, the executable's folder is returned even if no file exists
    // there either; LoadCurrentLogo handles that case.
    if (QFileInfo::exists(userLogo))
        return userLogo;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + kLogoFile;
}

bool LogoHelper::FitsLimits(const QSize &size)
{
    // Both bounds are inclusive: 292 x 80 fits, while 293 x 80 or 292 x 81 does not.
    return size.width() <= kMaxWidth && size.height() <= kMaxHeight;
}

QPixmap LogoHelper::LoadCurrentLogo(const QSize &size)
{
    QPixmap logo(CurrentLogoPath());
    if (logo.isNull()) {
        qCDebug(lcUi) << "no readable logo at" << CurrentLogoPath() << ", using the built-in one";
        logo.load(kBuiltInLogo);
    }
    // A null logo, or an invalid or empty target size, skips scaling and returns the logo as
    // loaded.
    if (logo.isNull() || !size.isValid() || size.isEmpty())
        return logo;
    // A logo smaller than the area is shown at its own size: enlarged it would only blur.
    if (logo.width() <= size.width() && logo.height() <= size.height())
        return logo;
    // Scales down with the aspect ratio kept. Example: 584 x 100 into 292 x 80 gives factors 0.5
    // and 0.8; the smaller one applies, giving 292 x 50.
    return logo.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
