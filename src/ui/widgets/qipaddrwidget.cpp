/*
 * An IPv4 entry built from four QLineEdit fields separated by dot labels. Each field's validator
 * accepts only 0 to 255, and typing in a field reaches slotOnFieldEdited. An event filter on every
 * field moves focus on the period, Backspace, Left and Right keys. Text joins the fields and is
 * empty while any field is empty. SetText fills or clears all four fields and emits textChanged
 * only when the joined text differs.
 */
#include "ui/widgets/qipaddrwidget.h"

#include "core/common/gfunction.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {
const int kFieldCount = 4;
const int kMaxDigits = 3;
} // namespace

QIPAddrWidget::QIPAddrWidget(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);

    // Examples: "255" matches 25[0-5], "199" matches 1\d\d, and "7" or "42" match [1-9]?\d. "256"
    // and "07" match no alternative, so the validator refuses them.
    const QRegularExpression octet(QStringLiteral("25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d"));
    for (int i = 0; i < kFieldCount; ++i) {
        if (i > 0) {
            auto *dot = new QLabel(QStringLiteral("."), this);
            dot->setObjectName(QStringLiteral("ipDot"));
            layout->addWidget(dot);
        }
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("ipField%1").arg(i));
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaxLength(kMaxDigits);
        edit->setValidator(new QRegularExpressionValidator(octet, edit));
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        edit->installEventFilter(this);
        // textEdited fires only for user edits, not for setText, so the changes SetText makes
        // never reach slotOnFieldEdited.
        connect(edit, &QLineEdit::textEdited, this, [this, i] { slotOnFieldEdited(i); });
        layout->addWidget(edit, 1);
        m_vecEdits << edit;
    }
    // Focusing the widget puts focus in the first field.
    setFocusProxy(m_vecEdits.first());
}

QString QIPAddrWidget::Text() const
{
    QStringList parts;
    for (const QLineEdit *edit : m_vecEdits) {
        if (edit->text().isEmpty())
            return QString();
        parts << edit->text();
    }
    return parts.join(QLatin1Char('.'));
}

bool QIPAddrWidget::SetText(const QString &text)
{
    const QString before = Text();
    const bool valid = IsValidIPAddress(text);
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < kFieldCount; ++i) {
        // Leading zeros ("010") are valid in an address text; the fields show plain numbers.
        m_vecEdits[i]->setText(valid ? QString::number(parts.at(i).toInt()) : QString());
    }
    if (Text() != before)
        emit textChanged(Text());
    return valid;
}

void QIPAddrWidget::Clear()
{
    SetText(QString());
}

void QIPAddrWidget::slotOnFieldEdited(int index)
{
    // A third digit fills the field, so focus jumps to the next field with its text selected for
    // overwriting. The last field keeps focus.
    if (m_vecEdits[index]->text().size() == kMaxDigits && index + 1 < kFieldCount)
        MoveTo(index + 1, true);
    // Emitted on every edit, even while the joined text stays empty because some other field is
    // empty.
    emit textChanged(Text());
}

void QIPAddrWidget::MoveTo(int index, bool selectAll)
{
    // value() returns null for an index outside 0..3, so callers may pass index + 1 or index - 1
    // without checking it.
    QLineEdit *edit = m_vecEdits.value(index);
    if (!edit)
        return;
    edit->setFocus();
    if (selectAll)
        edit->selectAll();
    else
        edit->end(false);
}

bool QIPAddrWidget::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    const int index = m_vecEdits.indexOf(edit);
    if (index < 0 || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);

    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Period:
        // A dot in a non-empty field without a selection moves on. Returning true keeps the dot
        // out of the field in every case.
        if (!edit->text().isEmpty() && !edit->hasSelectedText())
            MoveTo(index + 1, true);
        return true;
    case Qt::Key_Backspace:
        if (edit->text().isEmpty() && index > 0) {
            MoveTo(index - 1, false);
            return true;
        }
        break;
    case Qt::Key_Left:
        if (edit->cursorPosition() == 0 && index > 0) {
            MoveTo(index - 1, false);
            return true;
        }
        break;
    case Qt::Key_Right:
        if (edit->cursorPosition() == edit->text().size() && index + 1 < kFieldCount) {
            MoveTo(index + 1, false);
            // MoveTo leaves the cursor at the end of the text, so home moves it to the start, as a
            // Right arrow step expects.
            m_vecEdits[index + 1]->home(false);
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
