/*
 * Checks how ProductConfig reads a "hoiprod" XML document: attributes copied into each
 * ProductInfo, defaults for absent ones, channel lists, the show filter and tx links, and the
 * result codes for a wrong top element, a missing file and damaged or hostile documents. The
 * helpers parse from memory and look products up by id. Each slot builds its own configuration, so
 * the slots share no state and may run in any order.
 */
#include "core/registry/productconfig.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parse gets an already open read-only device, so most cases need no file on disk; the buffer only
// has to live until Parse returns.
ProductConfig parse(const QByteArray &xml)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return ProductConfig::Parse(buffer);
}

// Keeps the order and repeats of Products(), so a comparison with it checks order, filtering and
// duplicate ids together.
QStringList ids(const ProductConfig &config)
{
    QStringList list;
    for (const ProductInfo *p : config.Products())
        list << p->m_strId;
    return list;
}

// Returns the first product with that id, or nullptr when there is none; with duplicate ids the
// later ones are never found.
const ProductInfo *byId(const ProductConfig &config, const QString &id)
{
    for (const ProductInfo *p : config.Products()) {
        if (p->m_strId == id)
            return p;
    }
    return nullptr;
}

} // namespace

class tst_ProductConfig : public QObject
{
    Q_OBJECT

private slots:
    // One product carrying every attribute, with log_enable="no" turning logging off and an empty
    // tx leaving it linked to nothing.
    void everyAttribute()
    {
        const ProductConfig config = parse(
            "<?xml version=\"1.0\"?><hoiprod log_enable=\"no\">"
            "<product show=\"YES\" id=\"TXE\" name=\"Encoder\" type=\"tx\" tx=\"\" old_api=\"true\""
            " param_prefix=\"p_\" tx_video_input=\"hdmi1\" force_resolution=\"1080p\" edidpath=\"e.bin\""
            " vol_gain=\"mic,line-in\" vol_phantom_power=\"line-out\" vol_line_in_count=\"2\""
            " vol_line_out_count=\"1\" vol_mic_count=\"3\"/></hoiprod>");
        QVERIFY(config.IsOk());
        QVERIFY(!config.m_bLogEnable);
        QCOMPARE(ids(config), QStringList{QStringLiteral("TXE")});
        const ProductInfo *p = config.Products().first();
        QCOMPARE(p->m_strName, QStringLiteral("Encoder"));
        QCOMPARE(p->m_strType, QStringLiteral("tx"));
        QVERIFY(p->m_bOldApi);
        QCOMPARE(p->m_strParamPrefix, QStringLiteral("p_"));
        QCOMPARE(p->m_strTxVideoInput, QStringLiteral("hdmi1"));
        QCOMPARE(p->m_strForceResolution, QStringLiteral("1080p"));
        QCOMPARE(p->m_strEdidPath, QStringLiteral("e.bin"));
        // Worked example: "mic,line-in" sets slots 1 and 3 and "line-out" sets slot 2, so slot 0
        // stays false in both arrays.
        QCOMPARE(p->m_arrGainChannels, (std::array<bool, 4>{false, true, false, true}));
        QCOMPARE(p->m_arrPhantomPowerChannels, (std::array<bool, 4>{false, false, true, false}));
        QCOMPARE(p->m_nLineInCount, 2);
        QCOMPARE(p->m_nLineOutCount, 1);
        QCOMPARE(p->m_nMicCount, 3);
        QVERIFY(p->m_setLinkedProducts.isEmpty());
    }

    // An empty product element still yields one product; logging is on when log_enable is absent,
    // and every string, flag and count defaults to empty, false or zero.
    void defaults()
    {
        const ProductConfig config = parse("<hoiprod><product/></hoiprod>");
        QVERIFY(config.IsOk());
        QVERIFY(config.m_bLogEnable);
        QCOMPARE(config.Products().size(), 1);
        const ProductInfo *p = config.Products().first();
        QVERIFY(p->m_strId.isEmpty() && p->m_strName.isEmpty() && p->m_strType.isEmpty() &&
                p->m_strTx.isEmpty());
        QVERIFY(p->m_strParamPrefix.isEmpty() && p->m_strEdidPath.isEmpty());
        QVERIFY(!p->m_bOldApi);
        QCOMPARE(p->m_arrGainChannels, (std::array<bool, 4>{}));
        QCOMPARE(p->m_arrPhantomPowerChannels, (std::array<bool, 4>{}));
        QCOMPARE(p->m_nLineInCount + p->m_nLineOutCount + p->m_nMicCount, 0);
    }

    // Names must match exactly: capitals set nothing, a leading space as in " mic" is not trimmed,
    // empty items and unknown names are skipped, and a repeated name is harmless.
    void channelLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<int>>("channels");
        QTest::newRow("mic and line-in") << QStringLiteral("mic,line-in") << QList<int>{1, 3};
        QTest::newRow("capitals set nothing") << QStringLiteral("MIC") << QList<int>{};
        QTest::newRow("empty items and unknowns") << QStringLiteral(",line-out,,x, mic") << QList<int>{2};
        QTest::newRow("all") << QStringLiteral("line-out,mic,line-in,mic") << QList<int>{1, 2, 3};
    }

    // Collects the set slots in ascending order so they compare directly with the expected list.
    void channelLists()
    {
        QFETCH(QString, list);
        QFETCH(QList<int>, channels);
        std::array<bool, 4> flags{};
        ProductInfo::ParseChannels(list, flags);
        QList<int> set;
        for (int c = 0; c < 4; ++c) {
            if (flags[std::size_t(c)])
                set << c;
        }
        QCOMPARE(set, channels);
    }

    // Only show="no" drops a product; "y" and "maybe" keep it, and a repeated id is listed again
    // rather than merged.
    void showNoSkipsAndTxLinks()
    {
        const ProductConfig config =
            parse("<hoiprod>"
                  "<product id=\"RXE\" type=\"rx\" tx=\"TXE||TXH|NONE|TXW\"/>"
                  "<product id=\"TXE\" type=\"tx\" show=\"y\"/>"
                  "<product id=\"TXH\" type=\"tx\" show=\"no\"/>"
                  "<product id=\"TXW\" type=\"tx\" show=\"maybe\"/>"
                  "<product id=\"TXE\" name=\"second with the same id\" type=\"tx\"/>"
                  "</hoiprod>");
        QVERIFY(config.IsOk());
        QCOMPARE(ids(config), (QStringList{"RXE", "TXE", "TXW", "TXE"}));
        const ProductInfo *rx = config.Products().at(0);
        // The tx list is split on '|': the empty item, the unknown NONE and the hidden TXH link
        // nothing, and TXE links only the first product with that id, not the later one at index
        // 3.
        const QSet<const ProductInfo *> expected{config.Products().at(1), config.Products().at(2)};
        QCOMPARE(rx->m_setLinkedProducts, expected);
    }

    // A wrong top element fails before any product is read, even though a well-formed product
    // element follows.
    void notHoiprodTopElement()
    {
        const ProductConfig config = parse("<vov><product id=\"TXE\" type=\"tx\"/></vov>");
        QCOMPARE(config.m_eResult, ProductConfig::E_PC_BAD_TOP_ELEMENT);
        QVERIFY(config.m_listProducts.empty());
    }

    // The path lies in a new empty directory, so the file cannot exist and opening it fails.
    void missingFile()
    {
        QTemporaryDir dir;
        const ProductConfig config = ProductConfig::Load(dir.filePath(QStringLiteral("config.xml")));
        QCOMPARE(config.m_eResult, ProductConfig::E_PC_OPEN_FAILED);
    }

    void badDocuments_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("products");
        // A document that stops being well-formed after the top element is damaged: not
        // usable, though the products before the fault are listed for the log.
        QTest::newRow("empty") << QByteArray() << false << QStringList{};
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12) << false << QStringList{};
        QTest::newRow("cut after one product")
            << QByteArray("<hoiprod><product id=\"A\"/><product id=\"B\" name=\"x") << false
            << QStringList{"A"};
        QTest::newRow("mismatched tags")
            << QByteArray("<hoiprod><product id=\"A\"/><x></y><product id=\"B\"/></hoiprod>") << false
            << QStringList{"A"};
        QTest::newRow("undeclared entity")
            << QByteArray("<hoiprod><product id=\"&boom;\"/></hoiprod>") << false << QStringList{};
        // Worked numbers: "a" is 10 characters and each level holds ten of the one below, so a1 is
        // 100 and a9 would be 10^10 characters; the document must be refused rather than expanded.
        QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE hoiprod [<!ENTITY a \"aaaaaaaaaa\">";
        for (int i = 1; i < 10; ++i)
            laughs += QStringLiteral("<!ENTITY a%1 \"&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;\">")
                          .arg(i)
                          .arg(i == 1 ? QString() : QString::number(i - 1))
                          .toLatin1();
        laughs += "]><hoiprod><product id=\"&a9;\"/></hoiprod>";
        QTest::newRow("entity expansion") << laughs << false << QStringList{};
        // Only direct children of the top element count: the product inside group is ignored and
        // the document stays usable.
        QTest::newRow("nested product ignored")
            << QByteArray("<hoiprod><group><product id=\"A\"/></group><product id=\"B\"/></hoiprod>") << true
            << QStringList{"B"};
    }

    // E_PC_DAMAGED is expected only where the input starts with the top element, since the other
    // bad inputs fail before it is reached; any entity case must also leave an error text.
    void badDocuments()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, ok);
        QFETCH(QStringList, products);
        const ProductConfig config = parse(xml);
        QCOMPARE(config.IsOk(), ok);
        QCOMPARE(ids(config), products);
        if (!ok && xml.startsWith("<hoiprod>"))
            QCOMPARE(config.m_eResult, ProductConfig::E_PC_DAMAGED);
        if (xml.contains("ENTITY"))
            QVERIFY(!config.m_strError.isEmpty());
    }

    // A count is kept only as a whole number in range; letters, a negative, an overflow, 65 and a
    // fraction all fall back to 0, while 4 is kept.
    void absurdCounts_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("letters") << QByteArray("abc") << 0;
        QTest::newRow("negative") << QByteArray("-3") << 0;
        QTest::newRow("overflow") << QByteArray("99999999999999") << 0;
        QTest::newRow("too many") << QByteArray("65") << 0;
        QTest::newRow("fraction") << QByteArray("1.5") << 0;
        QTest::newRow("fine") << QByteArray("4") << 4;
    }

    // The same value goes into two count attributes, and a bad count zeroes that field without
    // making the document unusable.
    void absurdCounts()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, count);
        const ProductConfig config = parse("<hoiprod><product id=\"A\" vol_mic_count=\"" + value +
                                           "\" vol_line_in_count=\"" + value + "\"/></hoiprod>");
        QVERIFY(config.IsOk());
        QCOMPARE(config.Products().first()->m_nMicCount, count);
        QCOMPARE(config.Products().first()->m_nLineInCount, count);
    }

    void shippedConfiguration()
    {
        // Loads the configuration that ships with the program from a path fixed at build time; it
        // must parse with no error text.
        const ProductConfig config = ProductConfig::Load(QStringLiteral(ORVIX_SHIPPED_CONFIG));
        QVERIFY(config.IsOk());
        QVERIFY(config.m_strError.isEmpty());
        // The simulator's default host names are "TXE-<n>" and "RXE-<n>".
        const ProductInfo *tx = byId(config, QStringLiteral("TXE"));
        const ProductInfo *rx = byId(config, QStringLiteral("RXE"));
        QVERIFY(tx && rx);
        QCOMPARE(tx->m_strType, QStringLiteral("tx"));
        QCOMPARE(rx->m_strType, QStringLiteral("rx"));
        QVERIFY(rx->m_setLinkedProducts.contains(tx));
        // TXL must not be listed in the shipped file.
        QVERIFY(!byId(config, QStringLiteral("TXL")));
    }
};

// The tests need no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(tst_ProductConfig)
#include "tst_productconfig.moc"
