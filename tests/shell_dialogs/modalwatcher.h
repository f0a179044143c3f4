#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Answers every message box that becomes the active modal widget while it runs: it
// records what the box showed and presses the button with the configured text
// (or closes the box when there is none).
class ModalWatcher : public QObject
{
public:
    struct Box
    {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString defaultButton;
    };

    explicit ModalWatcher(const QString &answer = QStringLiteral("OK")) : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::check);
        m_timer.start(10);
    }

    void setAnswer(const QString &answer) { m_answer = answer; }
    const QList<Box> &boxes() const { return m_boxes; }
    Box last() const { return m_boxes.isEmpty() ? Box() : m_boxes.last(); }

private:
    void check()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        Box seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        m_boxes << seen;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == m_answer) {
                button->click();
                return;
            }
        }
        box->reject();
    }

    QTimer m_timer;
    QString m_answer;
    QList<Box> m_boxes;
};
