#include "ui/shell/breadcrumblabel.h"

#include <QFontMetrics>

BreadcrumbLabel::BreadcrumbLabel(QWidget *parent) : HyperlinkLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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

QSize BreadcrumbLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins margins = contentsMargins();
    return {fm.horizontalAdvance(m_strFullText) + 2 + margins.left() + margins.right(),
            QLabel::sizeHint().height()};
}

QSize BreadcrumbLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins margins = contentsMargins();
    const int nFull = fm.horizontalAdvance(m_strFullText) + 2;
    return {qMin(nFull, fm.averageCharWidth() * m_nMinimumChars) + margins.left() + margins.right(),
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
        isVisible() ? fontMetrics().elidedText(m_strFullText, Qt::ElideMiddle, contentsRect().width() - 1)
                    : m_strFullText;
    if (strShown != text())
        setText(strShown);
}
