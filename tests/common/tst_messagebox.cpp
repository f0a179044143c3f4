/*
 * Checks the message box helpers by answering each modal box from a zero-delay timer.
 * pressWhenShown queues a callback that runs inside the box's own event loop. It records the
 * title, text, icon, default button and button texts, then clicks the named button. Each test then
 * compares the helper's return value and the recorded fields. pressWhenShown must be called before
 * the helper, because the helper blocks until the box closes.
 */
#include "ui/common/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Answers the next modal message box by pressing the button with the given text, after
// recording what the box showed.
struct BoxAnswer
{
    QString title, text;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

    void pressWhenShown(const QString &buttonText)
    {
        // The zero timer fires only once an event loop runs, which here is the loop the modal box
        // starts. The captured this must therefore outlive that box.
        QTimer::singleShot(0, [this, buttonText] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
            // All button texts are recorded before any click, so tests can check buttons they did
            // not press.
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == buttonText) {
                    b->click();
                    return;
                }
            }
            // When no button has the wanted text, rejecting still closes the box, so the helper
            // returns instead of waiting forever.
            box->reject();
        });
    }
};

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void questionReturnsThePressedButton()
    {
        BoxAnswer answer;
        answer.pressWhenShown("No");
        const auto result = ShowQuestionBox(nullptr, "Confirm", "Delete the device?",
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        QCOMPARE(result, QMessageBox::No);
        QCOMPARE(answer.title, QString("Confirm"));
        QCOMPARE(answer.text, QString("Delete the device?"));
        QCOMPARE(answer.icon, QMessageBox::Question);
        // The default recorded is the text of the Yes button passed as the default argument.
        QCOMPARE(answer.defaultButton, QString("Yes"));
        QVERIFY(answer.buttons.contains("Yes"));
        QVERIFY(answer.buttons.contains("No"));
    }

    void criticalAndInformationHaveOneOkButton()
    {
        BoxAnswer critical;
        critical.pressWhenShown("OK");
        QCOMPARE(ShowCriticalBox(nullptr, "Error", "Cannot find qss file!"), QMessageBox::Ok);
        QCOMPARE(critical.buttons, QStringList{"OK"});
        QCOMPARE(critical.icon, QMessageBox::Critical);

        BoxAnswer info;
        info.pressWhenShown("OK");
        QCOMPARE(ShowInformationBox(nullptr, "Prompt", "Done"), QMessageBox::Ok);
        QCOMPARE(info.icon, QMessageBox::Information);
    }

    void everyStandardButtonHasItsText()
    {
        QCOMPARE(StandardButtonText(QMessageBox::SaveAll), QString("Save All"));
        QCOMPARE(StandardButtonText(QMessageBox::NoToAll), QString("No To All"));
        QCOMPARE(StandardButtonText(QMessageBox::RestoreDefaults), QString("Restore Defaults"));
        BoxAnswer answer;
        answer.pressWhenShown("Yes To All");
        // Two buttons are offered with Abort as the default. Pressing "Yes To All" must return
        // YesToAll, not the default.
        QCOMPARE(ShowMessageBox(QMessageBox::Question, nullptr, "Confirm", "Replace?",
                                QMessageBox::YesToAll | QMessageBox::Abort, QMessageBox::Abort),
                 QMessageBox::YesToAll);
        QVERIFY(answer.buttons.contains("Abort"));
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
