// Workbooks written here are read back with openpyxl, an independent reader; fixtures for
// the address import are made with openpyxl and xlwt. The system interpreter is called by
// its full path: it is the one with those modules.
#include "core/spreadsheet/locationsheet.h"
#include "core/spreadsheet/reportsheet.h"
#include "core/spreadsheet/spreadsheetreader.h"
#include "core/spreadsheet/spreadsheetwriter.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
// Runs one of the helper scripts beside this test.
bool runPython(const char *script, const QStringList &args, QByteArray *pOutput = nullptr)
{
    QProcess process;
    // The folder part of the path is joined at compile time from the build macro and a slash; only
    // the script name is added at run time.
    const QString path = QStringLiteral(ORVIX_SPREADSHEET_SCRIPTS "/") + QLatin1String(script);
    process.start(kPython, QStringList{path} + args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // On any failure the script's error output goes to the test log, and pOutput is left
        // untouched.
        qWarning().noquote() << process.readAllStandardError();
        return false;
    }
    // Standard output is read only after the process has ended, and only when the caller asked for
    // it.
    if (pOutput)
        *pOutput = process.readAllStandardOutput();
    return true;
}

// Gets a JSON description of a workbook from dump_workbook.py. An empty object means the script
// failed or printed something other than a JSON object. The tests check isEmpty before using keys
// such as sheets, cells keyed by A1 reference, widths by column letter, heights by row number, and
// merges.
QJsonObject dump(const QString &path)
{
    QByteArray json;
    if (!runPython("dump_workbook.py", {path}, &json))
        return QJsonObject();
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Writes workbooks with CSpreadsheetWriter, CLocationSheet and CReportSheet and checks them
// through the Python scripts. It also feeds generated and damaged files to CSpreadsheetReader
// inside this process.
class tst_Spreadsheet : public QObject
{
    Q_OBJECT

private:
    // Shared by all slots. Each slot names its own files in it, and the files stay until the
    // object is destroyed.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Only the interpreter's presence is checked here; a missing module shows up later as a
        // failing script.
        QVERIFY2(QFileInfo::exists(kPython), "the system python3 with openpyxl and xlwt is needed");
    }

    void locationExportReadBack()
    {
        const QList<QStringList> devices{
            {"127.0.1.1", "02:00:7f:00:01:01", "Main", "Floor 1", "TXE-Room101"},
            {"127.0.1.2", "02:00:7f:00:01:02", "Main", "Floor 2", "RXE-Room201"},
            {"127.0.1.3", "02:00:7f:00:01:03", "Annex \u00e9", "", "RXE-Gym"},
        };
        QList<CLocationSheet::T_tagRow> rows;
        for (const QStringList &d : devices)
            rows.append({d.at(0), d.at(1), d.at(2), d.at(3), d.at(4)});
        QString saved;
        // A chosen .xls name is written as .xlsx. saved receives the path actually written, and no
        // .xls is created.
        QCOMPARE(CLocationSheet::Save(rows, m_dir.filePath(QStringLiteral("locations.xls")), &saved),
                 CSpreadsheetWriter::E_SR_OK);
        QCOMPARE(saved, m_dir.filePath(QStringLiteral("locations.xlsx")));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("locations.xls"))));

        const QJsonObject book = dump(saved);
        QVERIFY(!book.isEmpty());
        QCOMPARE(book.value("sheets").toInt(), 1);
        const QJsonObject cells = book.value("cells").toObject();
        const QStringList headers{"IP", "MAC", "BUILDING", "FLOOR", "ROOM"};
        for (int col = 0; col < 5; ++col) {
            const QString letter = ColumnLetter(col + 1);
            // Every one of the five columns reads back with the same width, 20.7109375.
            QCOMPARE(book.value("widths").toObject().value(letter).toDouble(), 20.0 + 0.7109375);
            const QJsonObject h = cells.value(letter + "1").toObject();
            QCOMPARE(h.value("value").toString(), headers.at(col));
            QVERIFY(h.value("bold").toBool());
            QCOMPARE(h.value("fill").toString(), QStringLiteral("BFBFBF"));
            QCOMPARE(h.value("h").toString(), QStringLiteral("center"));
            QCOMPARE(h.value("v").toString(), QStringLiteral("center"));
            for (int row = 0; row < devices.size(); ++row) {
                // Data starts at row 2, under the header, so device 0 is checked in row 2 and
                // device 2 in row 4. The empty FLOOR of the third device compares equal whether
                // its cell is absent or holds an empty text.
                const QJsonObject c = cells.value(letter + QString::number(row + 2)).toObject();
                QCOMPARE(c.value("value").toString(), devices.at(row).at(col));
                QVERIFY(!c.value("bold").toBool());
                QVERIFY(c.value("fill").isNull());
                QCOMPARE(c.value("h").toString(), QStringLiteral("left"));
                QCOMPARE(c.value("v").toString(), QStringLiteral("center"));
            }
        }
        // Three devices fill rows 2 to 4, so nothing may stand in A5.
        QVERIFY(!cells.contains("A5"));
    }

    void reportExportReadBack()
    {
        // The usage report: a title merged over the columns, a grey header row and
        // bordered data rows.
        CReportSheet::T_tagReport report;
        // The title holds a CR LF pair, which checks how control characters are stored.
        report.m_strTitle = QStringLiteral("SYSTEM USAGE REPORT: TXE-Room101 \r\n 2026-12-01-2026-12-02");
        report.m_listHeaders = QStringList{"DATE", "SYSTEM USAGE(HOURS:MINUTES)"};
        report.m_listPixelWidths = QList<int>{200, 251};
        report.m_listRows =
            QList<QStringList>{{"2026-12-01", "01:30"}, {"2026-12-02", "10:05", "extra cell"}};
        CSpreadsheetWriter writer;
        // Fill only writes into the writer, so the test can still add cells and merges before
        // saving.
        CReportSheet::Fill(writer, report);
        // Row comes before column: (6, 3) is C6, outside the report's table.
        QVERIFY(writer.SetNumber(6, 3, 12.5));
        QVERIFY(!writer.MergeCells(CellRange::FromA1(QStringLiteral("B1:C1")))); // overlaps the title
        QString saved;
        // A name without an extension is saved with .xlsx added, as the next line checks.
        QCOMPARE(writer.Save(m_dir.filePath(QStringLiteral("report")), &saved), CSpreadsheetWriter::E_SR_OK);
        QCOMPARE(saved, m_dir.filePath(QStringLiteral("report.xlsx")));
        const QJsonObject book = dump(saved);
        QVERIFY(!book.isEmpty());
        // The title is merged across as many columns as there are headers: two headers give A1:B1,
        // and the refused B1:C1 added nothing.
        QCOMPARE(book.value("merges").toArray(), QJsonArray{QStringLiteral("A1:B1")});
        const QJsonObject cells = book.value("cells").toObject();
        const QJsonObject a1 = cells.value("A1").toObject();
        // The carriage return is stored as the escape "_x000D_", which openpyxl shows as it is.
        QCOMPARE(a1.value("value").toString(), QString(report.m_strTitle).replace("\r", "_x000D_"));
        QCOMPARE(a1.value("size").toDouble(), 18.0);
        QVERIFY(a1.value("wrap").toBool());
        QCOMPARE(a1.value("h").toString(), QStringLiteral("center"));
        QCOMPARE(a1.value("v").toString(), QStringLiteral("center"));
        // The title row is 50 high; header row 2 and data rows 3 and 4 are 20 each.
        QCOMPARE(book.value("heights").toObject().value("1").toDouble(), 50.0);
        for (int r = 2; r <= 4; ++r)
            QCOMPARE(book.value("heights").toObject().value(QString::number(r)).toDouble(), 20.0);
        // Pixel widths become character widths: 200 pixels give 33 and 251 give 41, each read back
        // with the same added fraction as the location sheet.
        QCOMPARE(book.value("widths").toObject().value("A").toDouble(), 33 + 0.7109375);
        QCOMPARE(book.value("widths").toObject().value("B").toDouble(), 41 + 0.7109375);
        for (const char *ref : {"A2", "B2"}) {
            const QJsonObject h = cells.value(ref).toObject();
            QVERIFY(h.value("bold").toBool());
            QCOMPARE(h.value("fill").toString(), QStringLiteral("BFBFBF"));
            QCOMPARE(h.value("h").toString(), QStringLiteral("center"));
            QCOMPARE(h.value("v").toString(), QStringLiteral("center"));
        }
        // Data rows are not bold, unlike the header row.
        QVERIFY(!cells.value("A3").toObject().value("bold").toBool());
        QVERIFY(cells.value("C4").toObject().value("value").isNull()); // only the table's columns
        QCOMPARE(cells.value("B2").toObject().value("value").toString(),
                 QStringLiteral("SYSTEM USAGE(HOURS:MINUTES)"));
        // Row 4 keeps its first two cells. The third, "extra cell", has no header and is dropped,
        // as the check on C4 shows.
        QCOMPARE(cells.value("B4").toObject().value("value").toString(), QStringLiteral("10:05"));
        QCOMPARE(cells.value("C6").toObject().value("value").toDouble(), 12.5);
        // Table cells have thin black lines on all four sides, while C6, written outside the
        // table, has none on any side.
        const QJsonArray thinBlack{"thin", "thin", "thin", "thin"};
        const QJsonArray black{"000000", "000000", "000000", "000000"};
        for (const char *ref : {"A2", "B2", "A3", "B4"}) {
            QCOMPARE(cells.value(ref).toObject().value("border").toArray(), thinBlack);
            QCOMPARE(cells.value(ref).toObject().value("borderColor").toArray(), black);
        }
        QCOMPARE(cells.value("C6").toObject().value("border").toArray(),
                 (QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()}));
    }

    void emptyReport()
    {
        // No rows: the title, the header row with its borders, nothing below.
        CReportSheet::T_tagReport report;
        report.m_strTitle = QStringLiteral("DISPLAY USAGE REPORT: RXE-Gym");
        report.m_listHeaders = QStringList{"DATE", "DISPLAY USAGE(HOURS:MINUTES)"};
        report.m_listPixelWidths = QList<int>{120, 120};
        QString saved;
        QCOMPARE(CReportSheet::Save(report, m_dir.filePath(QStringLiteral("empty.xlsx")), &saved),
                 CSpreadsheetWriter::E_SR_OK);
        const QJsonObject book = dump(saved);
        const QJsonObject cells = book.value("cells").toObject();
        QCOMPARE(cells.value("A2").toObject().value("value").toString(), QStringLiteral("DATE"));
        QCOMPARE(cells.value("B2").toObject().value("border").toArray(),
                 (QJsonArray{"thin", "thin", "thin", "thin"}));
        QVERIFY(!cells.contains("A3"));
        // Heights are set only for rows that exist here, the title and the header.
        QCOMPARE(book.value("heights").toObject().keys(), (QStringList{"1", "2"}));
    }

    void saveReplacesAtomically()
    {
        // The file sits in a folder of its own, so the listing below sees only what Save leaves
        // behind.
        const QString path = m_dir.filePath(QStringLiteral("replace/book.xlsx"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The second save overwrites the first at the same path, and the reader must see only the
        // second text.
        for (const QString &value : {QStringLiteral("first"), QStringLiteral("second")}) {
            CSpreadsheetWriter writer;
            QVERIFY(writer.SetText(1, 1, value));
            QCOMPARE(writer.Save(path), CSpreadsheetWriter::E_SR_OK);
        }
        QStringList column;
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(path, column), CSpreadsheetReader::E_RR_OK);
        QCOMPARE(column, QStringList{QStringLiteral("second")});
        // Hidden files are listed too, so a temporary or backup file left over from replacing
        // would appear here next to book.xlsx.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("book.xlsx")});

        CSpreadsheetWriter writer;
        // Save does not create missing folders; it reports E_SR_WRITE_FAILED instead.
        QCOMPARE(writer.Save(m_dir.filePath(QStringLiteral("missing/folder/book.xlsx"))),
                 CSpreadsheetWriter::E_SR_WRITE_FAILED);
        // An empty path is refused as E_SR_BAD_PATH.
        QCOMPARE(writer.Save(QString()), CSpreadsheetWriter::E_SR_BAD_PATH);
    }

    void literalEscapeTextReadsBackAsItself()
    {
        // Texts that look like the "_xHHHH_" escapes of cell texts are themselves escaped
        // when written, so every reader that undoes the escapes gets the text back as it was.
        const QStringList texts{"_x0041_",      "_x000D_ line",   "a\r_x0041_\rb", "_x005F_x0041_",
                                "__x00e9__",    "_X0041_ upper",  "_x12_ short",   "_x004G_ not hex",
                                "tail _x0041_", "_x0041__x0042_", "_x0041_x0042_"};
        CSpreadsheetWriter writer;
        // Text i goes to row i+1 of column A, so column A reads back in the list's order.
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY(writer.SetText(i + 1, 1, texts.at(i)));
        const QString path = m_dir.filePath(QStringLiteral("escapes.xlsx"));
        QCOMPARE(writer.Save(path), CSpreadsheetWriter::E_SR_OK);

        QByteArray json;
        // The script prints the stored texts as a JSON array. Its order is not relied on, so both
        // lists are sorted before comparing.
        QVERIFY(runPython("unescaped_strings.py", {path}, &json));
        QStringList stored;
        for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
            stored << value.toString();
        stored.sort();
        QStringList expected = texts;
        expected.sort();
        QCOMPARE(stored, expected);

        QStringList column;
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(path, column), CSpreadsheetReader::E_RR_OK);
        QCOMPARE(column.size(), texts.size());
        // Our own reader also undoes the escapes and trims surrounding spaces, so each text is
        // compared with its trimmed form.
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(column.at(i), texts.at(i).trimmed());
    }

    // The extension is compared without regard to case. A .xlsx name is kept as given, including
    // its case, and .xls becomes a lowercase .xlsx. Any other name, even one with another
    // extension, gets .xlsx appended.
    void xlsxPathFor_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("xlsx") << "/d/a.xlsx"
                              << "/d/a.xlsx";
        QTest::newRow("XLSX") << "/d/a.XLSX"
                              << "/d/a.XLSX";
        QTest::newRow("xls") << "/d/a.xls"
                             << "/d/a.xlsx";
        QTest::newRow("XLS") << "/d/a.XLS"
                             << "/d/a.xlsx";
        QTest::newRow("none") << "/d/a"
                              << "/d/a.xlsx";
        QTest::newRow("other") << "/d/a.csv"
                               << "/d/a.csv.xlsx";
    }

    void xlsxPathFor()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(CSpreadsheetWriter::XlsxPathFor(chosen), written);
    }

    void ranges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("range"); // first row, first col, last row, last col; empty: invalid
        QTest::newRow("cell") << "C3" << QList<int>{3, 3, 3, 3};
        QTest::newRow("block") << "A2:B7" << QList<int>{2, 1, 7, 2};
        // A whole column runs from row 1 to kMaxRows; whole rows run from column 1 to kMaxCols.
        QTest::newRow("column") << "E:E" << QList<int>{1, 5, CSpreadsheetWriter::kMaxRows, 5};
        QTest::newRow("rows") << "2:4" << QList<int>{2, 1, 4, CSpreadsheetWriter::kMaxCols};
        // AA is column 27: 1*26 + 1.
        QTest::newRow("two letters") << "AA10" << QList<int>{10, 27, 10, 27};
        // A reversed range is refused, not turned around.
        QTest::newRow("reversed") << "B7:A2" << QList<int>{};
        QTest::newRow("row zero") << "A0" << QList<int>{};
        // XFE is 24*676 + 6*26 + 5 = 16385, one past XFD, which columnLetters checks as 16384.
        QTest::newRow("beyond the sheet") << "XFE1" << QList<int>{};
        QTest::newRow("nonsense") << "hello" << QList<int>{};
    }

    void ranges()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, range);
        const CellRange r = CellRange::FromA1(text);
        QCOMPARE(r.IsValid(), !range.isEmpty());
        if (!range.isEmpty())
            QCOMPARE((QList<int>{r.m_nFirstRow, r.m_nFirstCol, r.m_nLastRow, r.m_nLastCol}), range);
    }

    void columnLetters()
    {
        // Letters count in base 26 without a zero digit: 27 is AA, and 16384 is XFD because 24*676
        // + 6*26 + 4 = 16384.
        QCOMPARE(ColumnLetter(1), QStringLiteral("A"));
        QCOMPARE(ColumnLetter(26), QStringLiteral("Z"));
        QCOMPARE(ColumnLetter(27), QStringLiteral("AA"));
        QCOMPARE(ColumnLetter(16384), QStringLiteral("XFD"));
    }

    void refusedWrites()
    {
        CSpreadsheetWriter writer;
        // Rows and columns start at 1, so row 0 is refused, and so is a column one past kMaxCols.
        QVERIFY(!writer.SetText(0, 1, QStringLiteral("x")));
        QVERIFY(!writer.SetText(1, CSpreadsheetWriter::kMaxCols + 1, QStringLiteral("x")));
        // A NaN number and a negative width are refused.
        QVERIFY(!writer.SetNumber(1, 1, std::numeric_limits<double>::quiet_NaN()));
        QVERIFY(!writer.SetColumnWidth(1, -3));
        QVERIFY(!writer.SetBold(CellRange::FromA1(QStringLiteral("1:1048576")))); // every cell of the sheet
        // A merge of a single cell is refused.
        QVERIFY(!writer.MergeCells(CellRange::Cell(1, 1)));
        // An over-long text is cut to what a cell holds, and the sheet is still written.
        QVERIFY(writer.SetText(1, 1, QString(40000, QLatin1Char('x'))));
        const QString path = m_dir.filePath(QStringLiteral("long.xlsx"));
        QCOMPARE(writer.Save(path), CSpreadsheetWriter::E_SR_OK);
        QStringList column;
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(path, column), CSpreadsheetReader::E_RR_OK);
        // The 40000 characters come back as exactly kMaxTextLength.
        QCOMPARE(column.value(0).size(), CSpreadsheetWriter::kMaxTextLength);
    }

    void importFirstColumn()
    {
        const QString xlsx = m_dir.filePath(QStringLiteral("addresses.xlsx"));
        const QString xls = m_dir.filePath(QStringLiteral("addresses.xls"));
        // These are the same fixtures as in the child-process test, but read directly in this
        // process.
        QVERIFY(runPython("make_address_fixtures.py", {xlsx, xls}));

        QStringList column;
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(xlsx, column), CSpreadsheetReader::E_RR_OK);
        QCOMPARE(column, (QStringList{"127.0.3.1", "1234", "", "8", "127.0.3.2", ""}));

        // The list is reused, and the second read replaces its contents.
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(xls, column), CSpreadsheetReader::E_RR_OK);
        QCOMPARE(column, (QStringList{"ADDRESS", "127.0.4.1", "42", "", "4", "127.0.4.2"}));
    }

    void importOwnExport()
    {
        // Our own workbooks use shared strings and numbers.
        CSpreadsheetWriter writer;
        // Texts start in column B and A stays empty, so B is the first used column, the one the
        // reader takes.
        writer.SetText(2, 2, QStringLiteral(" 127.0.6.1 "));
        writer.SetNumber(3, 2, 99.0);
        writer.SetText(4, 3, QStringLiteral("right"));
        writer.SetText(5, 2, QStringLiteral("127.0.6.2"));
        const QString path = m_dir.filePath(QStringLiteral("own.xlsx"));
        QCOMPARE(writer.Save(path), CSpreadsheetWriter::E_SR_OK);
        QStringList column;
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(path, column), CSpreadsheetReader::E_RR_OK);
        // Row 1 holds nothing and does not appear. The spaces around the first address are
        // trimmed, 99.0 reads as 99, and row 4, used only in C, gives an empty text.
        QCOMPARE(column, (QStringList{"127.0.6.1", "99", "", "127.0.6.2"}));
    }

    void importHandMadeWorkbook()
    {
        const QString path = m_dir.filePath(QStringLiteral("handmade.xlsx"));
        QVERIFY(runPython("make_handmade_xlsx.py", {path}));
        QStringList column;
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(path, column), CSpreadsheetReader::E_RR_OK);
        // C is the first used column: B6 is styled but empty. The shared string index 99
        // does not exist and reads as an empty text. "_xHHHH_" escapes are undone.
        QCOMPARE(column, (QStringList{"127.0.5.1", "127.0.5.2", "127.0.5.3", "2", "", "_x0041_"}));
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("result");
        // Neither the .xlsx name nor a bare signature is enough. Plain text, an empty file, a zip
        // signature followed by junk, and the OLE signature followed by filler are each refused as
        // E_RR_BAD_FORMAT.
        QTest::newRow("text") << QByteArray("127.0.0.1\n127.0.0.2\n")
                              << int(CSpreadsheetReader::E_RR_BAD_FORMAT);
        QTest::newRow("empty") << QByteArray() << int(CSpreadsheetReader::E_RR_BAD_FORMAT);
        QTest::newRow("zip magic only")
            << QByteArray("PK\x03\x04 broken", 11) << int(CSpreadsheetReader::E_RR_BAD_FORMAT);
        QTest::newRow("ole magic only")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x01')
            << int(CSpreadsheetReader::E_RR_BAD_FORMAT);
    }

    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        // Every row writes the same file, truncated first so that no earlier content remains.
        const QString path = m_dir.filePath(QStringLiteral("bad.xlsx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        QStringList column{QStringLiteral("stale")};
        QCOMPARE(int(CSpreadsheetReader::ReadFirstColumn(path, column)), result);
        QVERIFY(column.isEmpty());
    }

    void lyingArchiveSizes_data()
    {
        QTest::addColumn<quint32>("declaredSize");
        QTest::newRow("smaller than the content") << quint32(10);
        QTest::newRow("larger than the content") << quint32(100000);
        QTest::newRow("beyond any limit") << quint32(0xFFFFFFF0u);
    }

    void lyingArchiveSizes()
    {
        // The central directory of a good workbook is changed to lie about the unpacked
        // size of its sheet: the reader refuses the file instead of trusting the number.
        QFETCH(quint32, declaredSize);
        CSpreadsheetWriter writer;
        writer.SetText(1, 1, QStringLiteral("127.0.9.1"));
        const QString good = m_dir.filePath(QStringLiteral("sizes.xlsx"));
        QCOMPARE(writer.Save(good), CSpreadsheetWriter::E_SR_OK);
        QFile in(good);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        const QByteArray name("xl/worksheets/sheet1.xml");
        int at = -1;
        // Walks every central directory entry, marked PK\x01\x02, and picks the one whose file
        // name, stored 46 bytes into the entry, is the sheet.
        for (int i = bytes.indexOf("PK\x01\x02"); i >= 0; i = bytes.indexOf("PK\x01\x02", i + 1)) {
            if (bytes.mid(i + 46, name.size()) == name) {
                at = i;
                break;
            }
        }
        // at stays -1 when no entry names the sheet, which fails here.
        QVERIFY(at > 0);
        // Offset 24 of the entry holds the 4-byte unpacked size, low byte first: 100000, which is
        // 0x000186A0, is written as A0 86 01 00. Only the central entry changes; the local header
        // and the data stay as they were.
        for (int k = 0; k < 4; ++k)
            bytes[at + 24 + k] = char((declaredSize >> (8 * k)) & 0xFF);
        const QString lying = m_dir.filePath(QStringLiteral("lying.xlsx"));
        QFile out(lying);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        QStringList column;
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(lying, column), CSpreadsheetReader::E_RR_BAD_FORMAT);
        QVERIFY(column.isEmpty());
    }

    void repeatedLongText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("xlsx shared string") << QStringLiteral("xlsx");
        QTest::newRow("xls string table") << QStringLiteral("xls");
    }

    void repeatedLongText()
    {
        // One long text that every row refers to: the column it reads into is refused
        // instead of holding a copy of the text per row.
        QFETCH(QString, kind);
        const QString path = m_dir.filePath(QStringLiteral("repeated.") + kind);
        QVERIFY(runPython("make_repeated_text.py", {path, kind}));
        // The file stays under 1 MiB because the text is stored once and every row refers to it.
        QVERIFY(QFileInfo(path).size() < 1024 * 1024);
        QStringList column;
        // The read is refused as a format error, and the column is left empty.
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(path, column), CSpreadsheetReader::E_RR_BAD_FORMAT);
        QVERIFY(column.isEmpty());
    }

    void hostileRowNumbers_data()
    {
        QTest::addColumn<QString>("sheetData");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("column");
        const QString cell = QStringLiteral("<c t=\"inlineStr\"><is><t>127.0.3.1</t></is></c>");
        // r=2147483647 is the largest int, so the row after it, which has no r, would be numbered
        // 2147483648. Refused instead of wrapping.
        QTest::newRow("rows counted on from the largest number")
            << QStringLiteral("<row r=\"2147483647\"/><row>%1</row>").arg(cell)
            << int(CSpreadsheetReader::E_RR_BAD_FORMAT) << QStringList();
        // From r=1048575 the next row becomes 1048576, still on the sheet, so its cell is read.
        // The empty row before it adds nothing to the column.
        QTest::newRow("rows counted on from the last row of a sheet")
            << QStringLiteral("<row r=\"1048575\"/><row>%1</row>").arg(cell)
            << int(CSpreadsheetReader::E_RR_OK) << QStringList{"127.0.3.1"};
        // A negative row number is refused outright.
        QTest::newRow("negative row number") << QStringLiteral("<row r=\"-5\">%1</row>").arg(cell)
                                             << int(CSpreadsheetReader::E_RR_BAD_FORMAT) << QStringList();
    }

    void hostileRowNumbers()
    {
        // Row numbers of a damaged sheet: counting on from them neither overflows nor
        // places a cell outside the sheet.
        QFETCH(QString, sheetData);
        QFETCH(int, result);
        QFETCH(QStringList, column);
        const QString path = m_dir.filePath(QStringLiteral("rows.xlsx"));
        QVERIFY(runPython("make_sheet_xlsx.py", {path, sheetData}));
        QStringList read;
        QCOMPARE(int(CSpreadsheetReader::ReadFirstColumn(path, read)), result);
        // The result must match exactly: empty on refusal, the one address when accepted.
        QCOMPARE(read, column);
    }

    void zipBomb_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("sheet") << QStringLiteral("sheet");
        QTest::newRow("shared strings") << QStringLiteral("strings");
    }

    void zipBomb()
    {
        // A small file whose parts unpack to hundreds of megabytes is refused before they
        // are unpacked: an address list never needs that much.
        QFETCH(QString, part);
        // Both the sheet part and the shared strings part are tried, each in its own file.
        const QString path = m_dir.filePath(QStringLiteral("bomb-%1.xlsx").arg(part));
        QVERIFY(runPython("make_zip_bomb.py", {path, part}));
        // The file on disk is under 512 KiB, so the refusal has to come from the unpacked sizes,
        // not from the file size.
        QVERIFY(QFileInfo(path).size() < 512 * 1024);
        QStringList column{QStringLiteral("stale")};
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(path, column), CSpreadsheetReader::E_RR_BAD_FORMAT);
        QVERIFY(column.isEmpty());
    }

    void onlyTheFirstColumnIsRead()
    {
        // Ten million characters right of the addresses: never read, so never refused.
        const QString path = m_dir.filePath(QStringLiteral("wide.xlsx"));
        QVERIFY(runPython("make_wide_xlsx.py", {path}));
        QStringList column;
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(path, column), CSpreadsheetReader::E_RR_OK);
        QStringList expected;
        for (int r = 1; r <= 10; ++r)
            expected << QStringLiteral("127.0.2.%1").arg(r);
        QCOMPARE(column, expected);
    }

    void damagedWorkbooks()
    {
        // A real workbook cut short, and one whose sheet declares entities.
        const QString good = m_dir.filePath(QStringLiteral("good.xlsx"));
        CSpreadsheetWriter writer;
        writer.SetText(1, 1, QStringLiteral("127.0.7.1"));
        QCOMPARE(writer.Save(good), CSpreadsheetWriter::E_SR_OK);
        QFile in(good);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        const QString cut = m_dir.filePath(QStringLiteral("cut.xlsx"));
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Keeping only the first half drops the zip's central directory, which sits at the end of
        // the file.
        out.write(bytes.left(bytes.size() / 2));
        out.close();
        QStringList column;
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(cut, column), CSpreadsheetReader::E_RR_BAD_FORMAT);

        const QString entities = m_dir.filePath(QStringLiteral("entities.xlsx"));
        QVERIFY(runPython("make_entity_xlsx.py", {entities}));
        // A sheet that declares entities is refused as a format error rather than parsed.
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(entities, column), CSpreadsheetReader::E_RR_BAD_FORMAT);
        // nothing.xlsx is never created. A missing file is E_RR_OPEN_FAILED, which keeps it apart
        // from a damaged one.
        QCOMPARE(CSpreadsheetReader::ReadFirstColumn(m_dir.filePath(QStringLiteral("nothing.xlsx")), column),
                 CSpreadsheetReader::E_RR_OPEN_FAILED);
    }
};

// Runs every private slot in the order declared, each _data slot before its test, under a core
// application without GUI.
QTEST_GUILESS_MAIN(tst_Spreadsheet)
#include "tst_spreadsheet.moc"
