/*
 * A process-wide singleton that registers the icon font from the resource on first use and
 * remembers the font's family name. IconFont, GetPixmap and both SetIcon overloads go through
 * IsFontLoaded first. A failed attempt leaves the family empty, so the next call tries again.
 */
#include "ui/widgets/iconhelper.h"

#include "core/common/logging.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

namespace {
const QString kFontResource = QStringLiteral(":/image/fontawesome-webfont.ttf");
} // namespace

IconHelper &IconHelper::Instance()
{
    static IconHelper helper;
    return helper;
}

bool IconHelper::IsFontLoaded() const
{
    // A known family means registration already succeeded, so the font is not added a second time.
    if (!m_strFamily.isEmpty())
        return true;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qCWarning(lcUi) << "@@@ icon font needs the application object";
        return false;
    }
    const int id = QFontDatabase::addApplicationFont(kFontResource);
    // A negative id means Qt could not add the font. It is handled the same way as a font that has
    // no families.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qCWarning(lcUi) << "@@@ icon font not loaded from" << kFontResource;
        return false;
    }
    m_strFamily = families.first();
    return true;
}

QFont IconHelper::IconFont(int pixelSize) const
{
    // The result is not checked. Without the font, the QFont gets an empty family.
    IsFontLoaded();
    QFont font(m_strFamily);
    // Sizes of 0 or below become 1 pixel.
    font.setPixelSize(qMax(1, pixelSize));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QPixmap IconHelper::GetPixmap(const QColor &color, QChar glyph, int glyphSize, int width, int height) const
{
    // Width and height are clamped to at least 1, so the pixmap is never empty.
    QPixmap pixmap(qMax(1, width), qMax(1, height));
    pixmap.fill(Qt::transparent);
    if (!IsFontLoaded())
        return pixmap;

    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(color);
    painter.setFont(IconFont(glyphSize));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(glyph));
    return pixmap;
}

void IconHelper::SetIcon(QLabel *label, QChar glyph, int pixelSize) const
{
    label->setFont(IconFont(pixelSize));
    label->setText(QString(glyph));
}

void IconHelper::SetIcon(QAbstractButton *button, QChar glyph, int pixelSize) const
{
    button->setFont(IconFont(pixelSize));
    button->setText(QString(glyph));
}
