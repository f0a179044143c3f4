/*
 * Shows modal message boxes whose standard button texts are translated in the "MessageBox"
 * context; the question, information and critical functions are thin wrappers around
 * ShowMessageBox.
 */
#include "ui/common/messagebox.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {
struct ButtonText
{
    QMessageBox::StandardButton button;
    const char *text;
};

// QT_TRANSLATE_NOOP only marks these texts for extraction; they are translated when
// StandardButtonText looks them up.
const ButtonText kButtonTexts[] = {
    {QMessageBox::Ok, QT_TRANSLATE_NOOP("MessageBox", "OK")},
    {QMessageBox::Save, QT_TRANSLATE_NOOP("MessageBox", "Save")},
    {QMessageBox::SaveAll, QT_TRANSLATE_NOOP("MessageBox", "Save All")},
    {QMessageBox::Open, QT_TRANSLATE_NOOP("MessageBox", "Open")},
    {QMessageBox::Yes, QT_TRANSLATE_NOOP("MessageBox", "Yes")},
    {QMessageBox::YesToAll, QT_TRANSLATE_NOOP("MessageBox", "Yes To All")},
    {QMessageBox::No, QT_TRANSLATE_NOOP("MessageBox", "No")},
    {QMessageBox::NoToAll, QT_TRANSLATE_NOOP("MessageBox", "No To All")},
    {QMessageBox::Abort, QT_TRANSLATE_NOOP("MessageBox", "Abort")},
    {QMessageBox::Retry, QT_TRANSLATE_NOOP("MessageBox", "Retry")},
    {QMessageBox::Ignore, QT_TRANSLATE_NOOP("MessageBox", "Ignore")},
    {QMessageBox::Close, QT_TRANSLATE_NOOP("MessageBox", "Close")},
    {QMessageBox::Cancel, QT_TRANSLATE_NOOP("MessageBox", "Cancel")},
    {QMessageBox::Discard, QT_TRANSLATE_NOOP("MessageBox", "Discard")},
    {QMessageBox::Help, QT_TRANSLATE_NOOP("MessageBox", "Help")},
    {QMessageBox::Apply, QT_TRANSLATE_NOOP("MessageBox", "Apply")},
    {QMessageBox::Reset, QT_TRANSLATE_NOOP("MessageBox", "Reset")},
    {QMessageBox::RestoreDefaults, QT_TRANSLATE_NOOP("MessageBox", "Restore Defaults")},
};
} // namespace

// Returns an empty string for a button this table does not list.
QString StandardButtonText(QMessageBox::StandardButton button)
{
    for (const ButtonText &entry : kButtonTexts) {
        if (entry.button == button)
            return QCoreApplication::translate("MessageBox", entry.text);
    }
    return QString();
}

QMessageBox::StandardButton ShowMessageBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    // The box starts without buttons and gets them from setStandardButtons, so the relabelling
    // loop below finds every one asked for.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setStandardButtons(buttons);
    // Only buttons present in the box get their text replaced; box.button returns none for the
    // others.
    for (const ButtonText &entry : kButtonTexts) {
        if (QAbstractButton *button = box.button(entry.button))
            button->setText(StandardButtonText(entry.button));
    }
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // An exec result of -1 is reported as Cancel, so a caller comparing with Yes reads it as a
    // refusal.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    // Maps the clicked button back to its standard value, which callers compare against.
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton ShowQuestionBox(QWidget *parent, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    return ShowMessageBox(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton ShowInformationBox(QWidget *parent, const QString &title, const QString &text)
{
    // A single OK button, also the default.
    return ShowMessageBox(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton ShowCriticalBox(QWidget *parent, const QString &title, const QString &text)
{
    // A single OK button, also the default, as in the information box.
    return ShowMessageBox(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}
