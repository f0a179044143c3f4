/*
 * A label that works as a button by restyling its background through ShowColor on enter, leave,
 * press and release. m_bHovered and m_bPressed decide which of the three colours shows. clicked()
 * is emitted only for a left release that lands inside the widget after a left press on it.
 */
#include "ui/widgets/labelasbutton.h"

#include <QMouseEvent>

LabelAsButton::LabelAsButton(QWidget *parent) : LabelAsButton(QString(), parent)
{
}

LabelAsButton::LabelAsButton(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    // Members are initialised before the body runs, so the default colours are already set here.
    ShowColor(m_clrNormal);
}

void LabelAsButton::SetColors(const QColor &normal, const QColor &hover, const QColor &pressed,
                              const QColor &text)
{
    m_clrNormal = normal;
    m_clrHover = hover;
    m_clrPressed = pressed;
    m_clrText = text;
    // Re-shows whichever state is current, so new colours take effect without waiting for a mouse
    // event.
    ShowColor(m_bPressed ? m_clrPressed : (m_bHovered ? m_clrHover : m_clrNormal));
}

void LabelAsButton::enterEvent(QEvent *event)
{
    m_bHovered = true;
    if (!m_bPressed)
        ShowColor(m_clrHover);
    QLabel::enterEvent(event);
}

void LabelAsButton::leaveEvent(QEvent *event)
{
    m_bHovered = false;
    if (!m_bPressed)
        ShowColor(m_clrNormal);
    QLabel::leaveEvent(event);
}

void LabelAsButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    m_bPressed = true;
    ShowColor(m_clrPressed);
    event->accept();
}

void LabelAsButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without a matching left press, such as a right-button release, goes to QLabel.
    if (event->button() != Qt::LeftButton || !m_bPressed) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    m_bPressed = false;
    const bool inside = rect().contains(event->pos());
    // Example: press, drag out and release outside. inside is false, so the normal colour shows
    // and clicked() is not emitted.
    ShowColor(inside && m_bHovered ? m_clrHover : m_clrNormal);
    event->accept();
    if (inside)
        emit clicked();
}

void LabelAsButton::ShowColor(const QColor &background)
{
    m_clrCurrent = background;
    setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 4px; padding: 4px 10px;")
                      .arg(background.name(QColor::HexArgb), m_clrText.name(QColor::HexArgb)));
}
