#pragma once

#include <QMessageBox>

// Every page and dialog shows its message boxes through these: modal, with the
// standard buttons' English texts passed through translation.
QMessageBox::StandardButton ShowMessageBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);
QMessageBox::StandardButton
ShowQuestionBox(QWidget *parent, const QString &title, const QString &text,
                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton ShowInformationBox(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton ShowCriticalBox(QWidget *parent, const QString &title, const QString &text);

// The translatable text of a standard button ("OK", "Save All", ...).
QString StandardButtonText(QMessageBox::StandardButton button);
