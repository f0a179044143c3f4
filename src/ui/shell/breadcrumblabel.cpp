#include "ui/shell/breadcrumblabel.h"

#include <QFontMetrics>

BreadcrumbLabel::BreadcrumbLabel(QWidget *parent) : HyperlinkLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A label with a frame (a style sheet's padding is one) otherwise indents its text by half
    // an "x" on top of the padding; the text then runs past the width it was shortened to.
    // The space before the name comes from the style sheet alone.
    setIndent(0);
}

void BreadcrumbLabel::SetItem(QTreeWidgetItem *item, const QString &text)
{
    m_item = LocationNodeRef(item);
    m_strFullText = text;
    setToolTip(text);
    HyperlinkLabel::SetItem(nullptr, text);
    updateGeometry();
    ShowElided();
}

void BreadcrumbLabel::SetMinimumChars(int nChars)
{
    m_nMinimumChars = nChars;
    updateGeometry();
}

// Contents margins (the style sheet's padding) and the label's own margin on both sides.
int BreadcrumbLabel::TextMargins() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

QSize BreadcrumbLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_strFullText) + 2 + TextMargins(), QLabel::sizeHint().height()};
}

QSize BreadcrumbLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    const int nFull = fm.horizontalAdvance(m_strFullText) + 2;
    return {qMin(nFull, fm.averageCharWidth() * m_nMinimumChars) + TextMargins(),
            QLabel::minimumSizeHint().height()};
}

void BreadcrumbLabel::resizeEvent(QResizeEvent *event)
{
    HyperlinkLabel::resizeEvent(event);
    ShowElided();
}

void BreadcrumbLabel::showEvent(QShowEvent *event)
{
    HyperlinkLabel::showEvent(event);
    ShowElided();
}

void BreadcrumbLabel::ShowElided()
{
    // A hidden part has no width of its own yet: it holds the whole name until it is laid out.
    const QString strShown =
        isVisible() ? fontMetrics().elidedText(m_strFullText, Qt::ElideMiddle, width() - TextMargins() - 1)
                    : m_strFullText;
    if (strShown != text())
        setText(strShown);
}
