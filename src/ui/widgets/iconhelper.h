#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QLabel;

// Draws glyphs of the compiled-in icon font ":/image/fontawesome-webfont.ttf".
// The font is registered with the application on first use; that needs a
// QGuiApplication (without one nothing is drawn, and the next use tries again).
class IconHelper
{
public:
    static IconHelper &Instance();

    bool IsFontLoaded() const;
    QFont IconFont(int pixelSize) const;

    // glyph in color, drawn glyphSize pixels high and centred in a width x height pixmap
    // with a transparent background. Without the font the pixmap is transparent.
    QPixmap GetPixmap(const QColor &color, QChar glyph, int glyphSize, int width, int height) const;

    // The glyph as the label's text or the button's text, in the icon font.
    void SetIcon(QLabel *label, QChar glyph, int pixelSize) const;
    void SetIcon(QAbstractButton *button, QChar glyph, int pixelSize) const;

    IconHelper(const IconHelper &) = delete;
    IconHelper &operator=(const IconHelper &) = delete;

private:
    IconHelper() = default;

    mutable QString m_strFamily;
};
