/*
 * Exercises four shell widgets on their own. The icon helper's pixmaps are checked by counting
 * pixels close to the requested colour. The hyperlink label and the label-as-button are driven
 * with synthetic mouse and hover events, then checked through QSignalSpy and through their style
 * sheet or background. The IP address entry is checked both through its text setter and by typing
 * keys into its fields. Each slot builds its own widget on the stack, so the tests share nothing
 * except the tree-item pointer type, which initTestCase registers once so that spies can record
 * it.
 */
#include "ui/widgets/hyperlinklabel.h"
#include "ui/widgets/iconhelper.h"
#include "ui/widgets/labelasbutton.h"
#include "ui/widgets/qipaddrwidget.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidgetItem>
#include <QtTest>

// Lets a QTreeWidgetItem pointer travel inside a QVariant, so the spy's recorded argument can be
// read back with value<QTreeWidgetItem *>().
Q_DECLARE_METATYPE(QTreeWidgetItem *)

namespace {
// Pixels whose colour is close to colour and not transparent.
int countInkPixels(const QImage &image, const QColor &colour)
{
    // A pixel counts when its alpha is above 128 and each of red, green and blue differs from the
    // target by at most 39. For example, (50, 130, 170) against (37, 121, 180) differs by 13, 9
    // and 10 and counts, while faint antialiased edges fail the alpha test.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 128 && qAbs(pixel.red() - colour.red()) < 40 &&
                qAbs(pixel.green() - colour.green()) < 40 && qAbs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}
} // namespace

class TestShellWidgets : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy needs the pointer type registered at run time to record the clickLabelHyperlink
    // argument, in addition to the declaration above.
    void initTestCase() { qRegisterMetaType<QTreeWidgetItem *>(); }

    // Two glyph rows expect visible ink and the space row expects none, so the test can tell a
    // drawn glyph from a blank pixmap of the right size.
    void iconHelperDrawsCompiledInGlyphs_data()
    {
        QTest::addColumn<int>("glyph");
        QTest::addColumn<bool>("inked");
        QTest::newRow("0xF042") << 0xF042 << true;
        QTest::newRow("0xF045") << 0xF045 << true;
        QTest::newRow("space") << 0x20 << false;
    }
    void iconHelperDrawsCompiledInGlyphs()
    {
        QFETCH(int, glyph);
        QFETCH(bool, inked);
        // Checked before drawing, so a font that failed to load shows up here rather than as a low
        // ink count further down.
        QVERIFY(IconHelper::Instance().IsFontLoaded());
        const QColor colour(37, 121, 180);
        const QPixmap pixmap = IconHelper::Instance().GetPixmap(colour, QChar(glyph), 20, 25, 25);
        QCOMPARE(pixmap.size(), QSize(25, 25));
        // Converted to ARGB32 so that pixelColor reports the alpha channel that countInkPixels
        // tests.
        const int ink = countInkPixels(pixmap.toImage().convertToFormat(QImage::Format_ARGB32), colour);
        // More than 40 matching pixels counts as a drawn glyph, which leaves a margin over stray
        // edge pixels; the space must produce none at all.
        if (inked)
            QVERIFY2(ink > 40, qPrintable(QString::number(ink)));
        else
            QCOMPARE(ink, 0);
    }

    void hyperlinkLabelEmitsItsItemOnLeftPress()
    {
        QTreeWidgetItem item(QStringList{"Block A"});
        HyperlinkLabel label;
        label.SetItem(&item, item.text(0));
        label.resize(100, 20);
        label.show();
        QCOMPARE(label.text(), QString("Block A"));
        QSignalSpy clicked(&label, &HyperlinkLabel::clickLabelHyperlink);

        // A right press must not emit the signal, so only the left button makes the label act as a
        // link.
        QTest::mousePress(&label, Qt::RightButton);
        QCOMPARE(clicked.count(), 0);
        QTest::mousePress(&label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // The signal carries the very item given to SetItem, compared by address.
        QCOMPARE(clicked.at(0).at(0).value<QTreeWidgetItem *>(), &item);
    }

    void hyperlinkLabelUnderlinesWhileHovered()
    {
        HyperlinkLabel label;
        // A null item is accepted; hovering changes only the label's style.
        label.SetItem(nullptr, "Floor 1");
        label.resize(100, 20);
        label.show();
        QVERIFY(!label.styleSheet().contains("underline;"));
        // sendEvent delivers Enter and Leave synchronously, so the style sheet can be checked on
        // the next line without running the event loop.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&label, &enter);
        QVERIFY(label.styleSheet().contains("rgb(37, 121, 180)"));
        QVERIFY(label.styleSheet().contains("text-decoration: underline"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QVERIFY(label.styleSheet().contains("color: black"));
    }

    void labelAsButtonChangesColourAndClicks()
    {
        LabelAsButton button("SCAN");
        const QColor normal(10, 20, 30), hover(40, 50, 60), pressed(70, 80, 90);
        button.SetColors(normal, hover, pressed);
        button.resize(80, 30);
        button.show();
        QSignalSpy clicked(&button, &LabelAsButton::clicked);
        QCOMPARE(button.CurrentBackground(), normal);

        // While the button is held it shows the pressed colour; after release it must show some
        // other colour, whichever one the cursor position then selects.
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(button.CurrentBackground(), pressed);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(button.CurrentBackground() != pressed);

        // Released outside: no click.
        QTest::mousePress(&button, Qt::LeftButton);
        // The release happens at (200, 200), outside the 80 x 30 button, so no second click is
        // emitted and the background returns to normal.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(button.CurrentBackground(), normal);
    }

    // Leading zeros are accepted and normalised per component (010 becomes 10, 001 becomes 1). A
    // component over 255, fewer than four components, or empty input make SetText fail and leave
    // the entry empty.
    void ipAddressEntry_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "192.168.1.20" << true << "192.168.1.20";
        QTest::newRow("leading zeros") << "010.001.000.255" << true << "10.1.0.255";
        QTest::newRow("component 256") << "192.168.1.256" << false << "";
        QTest::newRow("three parts") << "192.168.1" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void ipAddressEntry()
    {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QFETCH(QString, shown);
        QIPAddrWidget entry;
        // The entry is preset to a valid address so that each failing row shows SetText clears the
        // old value rather than keeping it.
        entry.SetText("1.2.3.4");
        QCOMPARE(entry.SetText(input), valid);
        QCOMPARE(entry.Text(), shown);
        QCOMPARE(entry.IsValid(), valid);
    }

    void ipAddressEntryTyping()
    {
        QIPAddrWidget entry;
        entry.show();
        // The window must be active for keyboard focus to land in the field that setFocus picked.
        QApplication::setActiveWindow(&entry);
        QVERIFY(QTest::qWaitForWindowActive(&entry));
        QSignalSpy changed(&entry, &QIPAddrWidget::textChanged);
        entry.Field(0)->setFocus();
        // keyClicks goes to whatever widget has focus at that moment, so each call follows the
        // entry's own moves from field to field.
        QTest::keyClicks(QApplication::focusWidget(), "192");  // third digit moves on
        QTest::keyClicks(QApplication::focusWidget(), "168."); // so does a dot
        QTest::keyClicks(QApplication::focusWidget(), "1.");
        // The digits 2 and 9 fill the fourth field; the last 9 is refused because 299 is above
        // 255.
        QTest::keyClicks(QApplication::focusWidget(), "299"); // 299 is no octet: "29" stays
        QCOMPARE(entry.Field(3)->text(), QString("29"));
        QCOMPARE(entry.Text(), QString("192.168.1.29"));
        // textChanged carries the whole dotted address, not just the field that changed.
        QCOMPARE(changed.last().at(0).toString(), QString("192.168.1.29"));

        // Two backspaces empty the fourth field; an address with an empty field then reads as
        // empty, just as the invalid rows above do.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QVERIFY(entry.Text().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); // empty field: back to the third
        QCOMPARE(QApplication::focusWidget(), entry.Field(2));
    }
};

QTEST_MAIN(TestShellWidgets)
#include "tst_shell_widgets.moc"
