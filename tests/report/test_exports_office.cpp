// The spreadsheet, document, table, picture and printer exports, each read back with a
// reader of its format (tests/report/readers/read_export.py, Qt's GIF reader) and checked
// for texts and their places.
#include "support/TestSupport.h"
#include "ReaderSupport.h"

#include "data/UntRelatorioComponentes.h"
#include "platform/core/Exception.h"
#include "platform/core/TextDecoding.h"
#include "platform/report/export/DbfExport.h"
#include "platform/report/export/DocxExport.h"
#include "platform/report/export/ExcelXmlExport.h"
#include "platform/report/export/GifExport.h"
#include "platform/report/export/Html4DivExport.h"
#include "platform/report/export/MatrixPrinterExport.h"
#include "platform/report/export/MatrixTextExport.h"
#include "platform/report/export/OdsExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/RtfExport.h"
#include "platform/report/export/XlsxExport.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace platform;
using namespace platform::report;

namespace {

// Every frame is 100 x 14 pt with its top-left corner at (x, y). font is an index into the
// report's font list (0 regular, 1 bold in sample). The alignment defaults to top left.
TextItem text(double x, double y, const QString& s, int font = 0, int align = Qt::AlignLeft | Qt::AlignTop)
{
    TextItem t;
    t.rect = QRectF(x, y, 100, 14);
    t.text = s;
    t.font = font;
    t.alignment = align;
    return t;
}

// Page 1 (A4 portrait): a bold title and header row on a yellow band, two rows of customer,
// city and amount (right-aligned), a picture. Page 2 (A4 landscape): a text of two lines.
// Columns by left edge: A 20, B 150, C 200 (the title), D 300.
PreparedReport sample()
{
    PreparedReport r;
    r.title = QStringLiteral("Clientes");
    r.fonts << FontSpec{QStringLiteral("Liberation Sans"), 10} << FontSpec{QStringLiteral("Liberation Sans"), 10, true};
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    PreparedPage p1;
    p1.size = QSizeF(595, 842);
    // The band covers x 15..415 and y 45..65, behind the header row whose frames span y 50..64.
    // The line at y 66 lies just under the band.
    p1.rects << RectItem{QRectF(15, 45, 400, 20), QColor(255, 255, 0), QColor(), 0.5};
    p1.texts << text(200, 20, QStringLiteral("Relação de Clientes"), 1);
    p1.texts << text(20, 50, QStringLiteral("Cliente"), 1) << text(150, 50, QStringLiteral("Cidade"), 1)
             << text(300, 50, QStringLiteral("Valor"), 1, right);
    p1.texts << text(20, 70, QStringLiteral("José; Filhos & Cia")) << text(150, 70, QStringLiteral("São Paulo"))
             << text(300, 70, QStringLiteral("1.234,50"), 0, right);
    // Curitiba's top is 90.8, not 90. The spreadsheets still put it on row 4 beside the other
    // texts of that row, while the documents must keep the exact 90.8.
    p1.texts << text(20, 90, QStringLiteral("Padaria <Pão> {100%1} \\ \"Cia\"")) << text(150, 90.8, QStringLiteral("Curitiba"))
             << text(300, 90, QStringLiteral("€ 9,99"), 0, right);
    p1.lines << LineItem{QPointF(20, 66), QPointF(400, 66)};
    // An 8x8 red picture is stored once as r.images[0] and drawn at (500,20), 30 x 30 pt. The GIF
    // test samples its middle at (515,35).
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    r.images << logo;
    p1.images << ImageItem{QRectF(500, 20, 30, 30), 0};
    PreparedPage p2;
    p2.size = QSizeF(842, 595);
    // The two-line text shows how each format treats a line break. The spreadsheets keep the "\n"
    // inside one cell, and the DBF record joins the two lines with a space.
    p2.texts << text(20, 50, QStringLiteral("Ótica Visão\nFilial 2")) << text(300, 50, QStringLiteral("10,00"), 0, right);
    r.pages << p1 << p2;
    return r;
}

QJsonObject readBack(const QString& format, const QString& path)
{
    return readExported(QStringLiteral("read_export.py"), format, path);
}

// The dialog and the progress window are switched off so run writes straight to path. Each call
// exports a fresh sample().
void exportTo(ExportFilter& filter, const QString& path)
{
    filter.fileName = path;
    filter.showDialog = false;
    filter.showProgress = false;
    filter.run(sample());
}

// Returns the first item whose "text" equals the given string exactly, or an empty object; callers
// test that object with isEmpty.
QJsonObject findText(const QJsonArray& items, const QString& text)
{
    for (const QJsonValue& v : items)
        if (v.toObject().value(QStringLiteral("text")).toString() == text)
            return v.toObject();
    return {};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array instead of an error, so the byte checks that follow
    // fail on their own.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestExportsOffice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The three spreadsheets place the same cells: one column per left edge, one row per line.
    void spreadsheets_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
        QTest::newRow("excel xml") << QStringLiteral("xml");
        QTest::newRow("ods") << QStringLiteral("ods");
    }
    void spreadsheets()
    {
        QFETCH(QString, format);
        ui::ScriptedInteraction seam;
        std::unique_ptr<ExportFilter> filter;
        if (format == QLatin1String("xlsx"))
            filter.reset(new XlsxExport);
        else if (format == QLatin1String("xml"))
            filter.reset(new ExcelXmlExport);
        else
            filter.reset(new OdsExport);
        const QString path = testsupport::tempFolder() + QStringLiteral("clientes.") + format;
        exportTo(*filter, path);
        const QJsonObject back = readBack(format, path);
        const QJsonObject cells = back.value(QStringLiteral("cells")).toObject();
        // Columns come from the left edges (20 A, 150 B, 200 C, 300 D) and rows from the tops
        // across both pages: the title is row 1, the header row 2, the data rows 3 and 4, and page
        // 2's text row 5. The size check after the loop makes sure no extra cell holds anything
        // else.
        const QList<QPair<QString, QString>> expected{
            {"C1", "Relação de Clientes"}, {"A2", "Cliente"}, {"B2", "Cidade"}, {"D2", "Valor"},
            {"A3", "José; Filhos & Cia"}, {"B3", "São Paulo"}, {"D3", "1.234,50"},
            {"A4", "Padaria <Pão> {100%1} \\ \"Cia\""}, {"B4", "Curitiba"}, {"D4", "€ 9,99"},
            {"A5", "Ótica Visão\nFilial 2"}, {"D5", "10,00"}};
        for (const auto& e : expected)
            QCOMPARE(cells.value(e.first).toString(), e.second);
        QCOMPARE(cells.size(), expected.size());
        // The header is bold, the rows are not; the yellow band is the header's background.
        if (format == QLatin1String("xlsx")) {
            const QJsonObject bold = back.value(QStringLiteral("bold")).toObject();
            QVERIFY(bold.value(QStringLiteral("A2")).toBool());
            QVERIFY(!bold.value(QStringLiteral("A3")).toBool());
            // The xlsx break is given at row 4, the last row of page 1. The logo is stored once,
            // and the sheet takes the report's title.
            QCOMPARE(back.value(QStringLiteral("breaks")).toArray(), QJsonArray({4}));
            QCOMPARE(back.value(QStringLiteral("media")).toArray().size(), 1);
            QCOMPARE(back.value(QStringLiteral("sheet")).toString(), QStringLiteral("Clientes"));
        } else {
            // The other two formats report a look per cell. B2 is a header cell inside the band,
            // so it is bold on yellow; B3's row starts at y 70, below the band's bottom at 65, so
            // it has no background.
            const QJsonObject look = back.value(QStringLiteral("look")).toObject();
            QVERIFY(look.value(QStringLiteral("B2")).toObject().value(QStringLiteral("bold")).toBool());
            QVERIFY(!look.value(QStringLiteral("B3")).toObject().value(QStringLiteral("bold")).toBool());
            QCOMPARE(look.value(QStringLiteral("B2")).toObject().value(QStringLiteral("background")).toString().toLower(),
                     QStringLiteral("#ffff00"));
            QCOMPARE(look.value(QStringLiteral("B3")).toObject().value(QStringLiteral("background")).toString(), QString());
            // Excel XML names the last row of a page, the spreadsheet the first row of the next.
            QCOMPARE(back.value(QStringLiteral("breaks")).toArray(),
                     QJsonArray({format == QLatin1String("xml") ? 4 : 5}));
        }
        if (format == QLatin1String("ods"))
            QCOMPARE(back.value(QStringLiteral("language")).toString(), QStringLiteral("en"));
    }

    // The documents keep every text at its place on its page (positions in each format's unit).
    void documents_data()
    {
        QTest::addColumn<QString>("format");
        // Multiplying a position in points by this gives the format's unit: twentieths of a point
        // for DOCX and RTF, points for ODT, and 12700 EMU per point for PPTX.
        QTest::addColumn<double>("unit"); // per point
        QTest::newRow("docx") << QStringLiteral("docx") << 20.0;
        QTest::newRow("rtf") << QStringLiteral("rtf") << 20.0;
        QTest::newRow("odt") << QStringLiteral("odt") << 1.0;
        QTest::newRow("pptx") << QStringLiteral("pptx") << 12700.0;
    }
    void documents()
    {
        QFETCH(QString, format);
        QFETCH(double, unit);
        ui::ScriptedInteraction seam;
        std::unique_ptr<ExportFilter> filter;
        if (format == QLatin1String("docx"))
            filter.reset(new DocxExport);
        else if (format == QLatin1String("rtf"))
            filter.reset(new RtfExport);
        else if (format == QLatin1String("odt"))
            filter.reset(new OdtExport);
        else
            filter.reset(new PptxExport);
        const QString path = testsupport::tempFolder() + QStringLiteral("clientes.") + format;
        exportTo(*filter, path);
        const QJsonObject back = readBack(format, path);

        // Every text of the report, on its page, at its place.
        QJsonArray items;
        // PPTX texts are listed per slide with no page number, so the 1-based slide index is added
        // as "page" to make them match the frames of the other formats.
        if (format == QLatin1String("pptx")) {
            const QJsonArray slides = back.value(QStringLiteral("slides")).toArray();
            QCOMPARE(slides.size(), 2);
            for (int s = 0; s < slides.size(); ++s)
                for (const QJsonValue& v : slides[s].toObject().value(QStringLiteral("texts")).toArray()) {
                    QJsonObject o = v.toObject();
                    o.insert(QStringLiteral("page"), s + 1);
                    items.append(o);
                }
            QCOMPARE(slides[0].toObject().value(QStringLiteral("pictures")).toInt(), 1);
            // The slide size is page 1's A4 portrait in EMU, 595 x 842 points times 12700.
            QCOMPARE(back.value(QStringLiteral("size")).toArray(), QJsonArray({595 * 12700, 842 * 12700}));
        } else {
            items = back.value(QStringLiteral("frames")).toArray();
        }
        // The expected positions come straight from the sample; for example, in DOCX "São Paulo"
        // at (150,70) must read back at x 3000, y 1400.
        const PreparedReport report = sample();
        int count = 0;
        for (int p = 0; p < report.pages.size(); ++p)
            for (const TextItem& t : report.pages[p].texts) {
                ++count;
                const QJsonObject found = findText(items, t.text);
                QVERIFY2(!found.isEmpty(), qPrintable(t.text));
                QCOMPARE(found.value(QStringLiteral("page")).toInt(), p + 1);
                QCOMPARE(found.value(QStringLiteral("x")).toDouble(), t.rect.left() * unit);
                QCOMPARE(found.value(QStringLiteral("y")).toDouble(), t.rect.top() * unit);
                // Bold is compared for every format but ODT.
                if (format != QLatin1String("odt"))
                    QCOMPARE(found.value(QStringLiteral("bold")).toBool(), t.font == 1);
            }
        // Counting the non-empty texts read back and comparing with the report's 12 frames (10 on
        // page 1, 2 on page 2) catches texts that were split or duplicated, which findText alone
        // would miss.
        int texts = 0;
        for (const QJsonValue& v : items)
            texts += v.toObject().value(QStringLiteral("text")).toString().isEmpty() ? 0 : 1;
        QCOMPARE(texts, count);

        // The DOCX section sizes are in twentieths of a point: 595 x 20 = 11900 and 842 x 20 =
        // 16840. Page 2 swaps them.
        if (format == QLatin1String("docx")) {
            // One section per page with its size: the second page is landscape.
            QCOMPARE(back.value(QStringLiteral("sections")).toArray(),
                     QJsonArray({QJsonArray({11900, 16840}), QJsonArray({16840, 11900})}));
            QCOMPARE(findText(items, QStringLiteral("Valor")).value(QStringLiteral("align")).toString(),
                     QStringLiteral("right"));
            QCOMPARE(back.value(QStringLiteral("anchors")).toInt(), 3); // the band, its line, the picture
            QCOMPARE(back.value(QStringLiteral("media")).toArray().size(), 1);
        } else if (format == QLatin1String("rtf")) {
            // RTF has one section per page and the logo as its only picture.
            QCOMPARE(back.value(QStringLiteral("sections")).toInt(), 2);
            QCOMPARE(back.value(QStringLiteral("pictures")).toInt(), 1);
        } else if (format == QLatin1String("odt")) {
            // ODT reports two pages, one stored picture, and a page width in points equal to the
            // A4 width.
            QCOMPARE(back.value(QStringLiteral("pages")).toInt(), 2);
            QCOMPARE(back.value(QStringLiteral("media")).toArray().size(), 1);
            QCOMPARE(back.value(QStringLiteral("pageWidth")).toDouble(), 595.0);
        }
    }

    void dbf()
    {
        ui::ScriptedInteraction seam;
        // The date is fixed so the header's date bytes can be compared exactly.
        DbfExport dbf;
        dbf.date = QDate(2026, 12, 17);
        const QString path = testsupport::tempFolder() + QStringLiteral("clientes.dbf");
        exportTo(dbf, path);
        const QByteArray bytes = readAll(path);
        QCOMPARE(QByteArray(bytes.constData() + 1, 3), QByteArray("\x7E\x0C\x11", 3)); // 2026-12-17
        const QJsonObject back = readBack(QStringLiteral("dbf"), path);
        QCOMPARE(back.value(QStringLiteral("version")).toInt(), 3);
        QCOMPARE(back.value(QStringLiteral("language")).toInt(), 3); // Windows ANSI
        const QJsonArray fields = back.value(QStringLiteral("fields")).toArray();
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0].toArray(), QJsonArray({"COLUNA1", "C", 29})); // the longest text, one byte per letter
        QCOMPARE(fields[3].toArray(), QJsonArray({"COLUNA4", "C", 8}));
        const QJsonArray records = back.value(QStringLiteral("records")).toArray();
        // There are five records, one per spreadsheet row. The title sits alone in the third
        // field, and the empty fields read back as empty strings.
        QCOMPARE(records.size(), 5);
        QCOMPARE(records[0].toArray(), QJsonArray({"", "", "Relação de Clientes", ""}));
        QCOMPARE(records[2].toArray(), QJsonArray({"José; Filhos & Cia", "São Paulo", "", "1.234,50"}));
        QCOMPARE(records[3].toArray()[3].toString(), QStringLiteral("€ 9,99"));
        // The two-line text of page 2 comes back with its line break turned into a space.
        QCOMPARE(records[4].toArray(), QJsonArray({"Ótica Visão Filial 2", "", "", "10,00"}));
    }

    void html4()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        Html4DivExport html;
        exportTo(html, folder + QStringLiteral("clientes.html"));
        // The reader script parses the page as HTML 4.01. It reports one anchor per page, the
        // style sheet linked beside the page, and no inline style block.
        const QJsonObject back = readBack(QStringLiteral("html4"), folder + QStringLiteral("clientes.html"));
        QVERIFY(back.value(QStringLiteral("doctype")).toString().contains(QStringLiteral("HTML 4.01")));
        QCOMPARE(back.value(QStringLiteral("anchors")).toArray(), QJsonArray({"page1", "page2"}));
        QCOMPARE(back.value(QStringLiteral("links")).toArray(), QJsonArray({"clientes.css"}));
        QVERIFY(!back.value(QStringLiteral("inlineStyle")).toBool());
        const QJsonArray texts = back.value(QStringLiteral("texts")).toArray();
        // All 12 frames of both pages are present.
        QCOMPARE(texts.size(), 12);
        const QJsonObject city = findText(texts, QStringLiteral("São Paulo"));
        // Positions read back in points, as given, with no scaling.
        QCOMPARE(city.value(QStringLiteral("x")).toDouble(), 150.0);
        QCOMPARE(city.value(QStringLiteral("y")).toDouble(), 70.0);
        QVERIFY(!city.value(QStringLiteral("bold")).toBool());
        QVERIFY(findText(texts, QStringLiteral("Cidade")).value(QStringLiteral("bold")).toBool());
        QVERIFY(!findText(texts, QStringLiteral("Padaria <Pão> {100%1} \\ \"Cia\"")).isEmpty());
        QVERIFY(!findText(texts, QStringLiteral("Ótica Visão\nFilial 2")).isEmpty());
        // One picture file, beside the page.
        QCOMPARE(back.value(QStringLiteral("images")).toArray(), QJsonArray({"clientes.files/img1.png"}));
        // The copied picture holds the logo's red, not just a file with the right name.
        QCOMPARE(QImage(folder + QStringLiteral("clientes.files/img1.png")).pixelColor(1, 1), QColor(Qt::red));
    }

    void gif()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        GifExport gif;
        exportTo(gif, folder + QStringLiteral("clientes.gif"));
        // Each page goes to its own file, numbered before the extension: clientes.gif becomes
        // clientes.1.gif and clientes.2.gif.
        QCOMPARE(gif.writtenFiles(),
                 (QStringList{folder + QStringLiteral("clientes.1.gif"), folder + QStringLiteral("clientes.2.gif")}));
        QImageReader reader(gif.writtenFiles().at(0));
        QCOMPARE(reader.format(), QByteArray("gif"));
        const QImage page1 = reader.read();
        QVERIFY2(!page1.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(page1.size(), QSize(793, 1123)); // A4 at 96 dpi
        // Page 2 is landscape, so its size is the portrait one swapped.
        QCOMPARE(QImage(gif.writtenFiles().at(1)).size(), QSize(1123, 793));
        // The yellow band, the red picture, white paper, and dark text in the band.
        const auto px = [&](double x, double y) { return page1.pixelColor(qRound(x * 96 / 72), qRound(y * 96 / 72)); };
        QCOMPARE(px(410, 62), QColor(255, 255, 0));
        QCOMPARE(px(515, 35), QColor(Qt::red));
        QCOMPARE(px(560, 400), QColor(Qt::white));
        int dark = 0;
        // The counted box (x 20..60, y 50..64 pt) covers the start of "Cliente" on the yellow
        // band. More than 20 dark pixels show that the text is drawn over the band rather than
        // hidden by it.
        for (int x = qRound(20 * 96 / 72.0); x < qRound(60 * 96 / 72.0); ++x)
            for (int y = qRound(50 * 96 / 72.0); y < qRound(64 * 96 / 72.0); ++y)
                dark += qGray(page1.pixel(x, y)) < 100 ? 1 : 0;
        QVERIFY(dark > 20);
    }

    // Text for matrix printers: 10 characters per inch, 6 lines per inch.
    void matrixText()
    {
        ui::ScriptedInteraction seam;
        MatrixTextExport txt;
        const QString path = testsupport::tempFolder() + QStringLiteral("clientes.prn");
        exportTo(txt, path);
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.contains("Rela\xE7\xE3o")); // Windows-1252
        // Each page is followed by a form feed, so the split yields the two pages and an empty
        // third piece.
        const QStringList pages = fromWindows1252(bytes).split(QLatin1Char('\f'));
        QCOMPARE(pages.size(), 3); // a form feed after each page
        QCOMPARE(pages[2], QString());
        // Column 3 (20 pt) is the leftmost: those three blank columns are left out.
        const QStringList lines = pages[0].split(QStringLiteral("\r\n"));
        // No text is cut: a frame too narrow for its text (the title, "Padaria ...": 100 pt, 14
        // characters) widens, and every column after it moves right as far, on every row.
        const QString sp(60, QLatin1Char(' '));
        // The title at 200 pt works the same way: column 28 minus 3 plus 15 gives 40 leading
        // spaces. The last empty entry is what the final CR LF leaves before the form feed.
        QCOMPARE(lines, (QStringList{sp.left(40) + QStringLiteral("Relação de Clientes"),
                                     QStringLiteral("Cliente") + sp.left(26) + QStringLiteral("Cidade") + sp.left(29) +
                                         QStringLiteral("Valor"),
                                     QStringLiteral("José; Filhos & Cia") + sp.left(15) + QStringLiteral("São Paulo") +
                                         sp.left(23) + QStringLiteral("1.234,50"),
                                     QStringLiteral("Padaria <Pão> {100%1} \\ \"Cia\"") + sp.left(4) + QStringLiteral("Curitiba") +
                                         sp.left(26) + QStringLiteral("€ 9,99"),
                                     QString()}));
        // The columns stay where page 1 put them.
        QCOMPARE(pages[1].split(QStringLiteral("\r\n")),
                 (QStringList{QStringLiteral("Ótica Visão") + sp.left(57) + QStringLiteral("10,00"),
                              QStringLiteral("Filial 2"), QString()}));
    }

    void matrixPrinter()
    {
        ui::ScriptedInteraction seam;
        MatrixPrinterExport prn;
        // toFile makes the printer export write its bytes to fileName instead of a printer queue.
        prn.toFile = true;
        const QString path = testsupport::tempFolder() + QStringLiteral("clientes-esc.prn");
        exportTo(prn, path);
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("\x1b@"));
        // Bold texts between ESC E and ESC F; empty lines kept, so the rows keep their height.
        QVERIFY(bytes.contains("\x1b" "ECliente\x1b" "F"));
        // "São" is written as its Windows-1252 bytes, with ã as the single byte E3.
        QVERIFY(bytes.contains("S\xE3o Paulo"));
        // There is one form feed per page.
        QCOMPARE(bytes.count('\f'), 2);
        QCOMPARE(bytes.left(bytes.indexOf("Rela")).count("\r\n"), 2); // the title is on the third line

        // To a printer queue: a refused queue name and an unknown queue give clear messages.
        MatrixPrinterExport direct;
        direct.showDialog = false;
        direct.showProgress = false;
        direct.printerName = QStringLiteral("-o");
        // The refused name must raise an Exception from run.
        QVERIFY_THROWS_EXCEPTION(Exception, direct.run(sample()));
        direct.printerName = QStringLiteral("fila_que_nao_existe");
        // An unknown queue must also fail, and its message has to name the queue so the user can
        // tell which one.
        try {
            direct.run(sample());
            QFAIL("no error for an unknown printer");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(QStringLiteral("fila_que_nao_existe")), qPrintable(e.message()));
        }
        // The print dialog cancelled: nothing is sent, nothing is reported.
        direct.showDialog = true;
        // The scripted print dialog answers cancel. run then returns normally, and the seam
        // records no message.
        seam.answerPrintDialog(false);
        direct.run(sample());
        QVERIFY(seam.messages().isEmpty());
    }

    // Through the dialog: the chosen file is replaced without a question, with a progress window.
    void overwriteWithoutQuestion()
    {
        ui::ScriptedInteraction seam;
        const QString path = testsupport::tempFolder() + QStringLiteral("existente.xlsx");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("antigo");
        }
        XlsxExport xlsx;
        xlsx.showDialog = true;
        xlsx.showProgress = true;
        // The scripted file dialog returns the existing file's path.
        seam.pickFile(path);
        xlsx.run(sample());
        // There is exactly one file request, made without asking to confirm overwriting. Its
        // suggested name is the report's title plus the format's extension.
        QCOMPARE(seam.fileRequests().size(), 1);
        QVERIFY(!seam.fileRequests()[0].confirmOverwrite);
        QCOMPARE(seam.fileRequests()[0].fileName, QStringLiteral("Clientes.xlsx"));
        QVERIFY(seam.messages().isEmpty());
        // The old bytes "antigo" were replaced by a real workbook: the reader finds "São Paulo" in
        // B3.
        QCOMPARE(readBack(QStringLiteral("xlsx"), path).value(QStringLiteral("cells")).toObject().value(
                     QStringLiteral("B3")).toString(),
                 QStringLiteral("São Paulo"));
        // Cancelled dialog: nothing written, no error.
        seam.pickFile(QString());
        const QString other = testsupport::tempFolder() + QStringLiteral("nada.docx");
        DocxExport docx;
        docx.run(sample());
        QVERIFY(!QFile::exists(other));
    }

    // An empty report still gives files that their readers open.
    void emptyReport()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        // The report has a title but no pages, fonts or pictures. Each format must still produce a
        // file its reader can parse into a non-empty result.
        PreparedReport empty;
        empty.title = QStringLiteral("Vazio");
        for (const QString& f : {QStringLiteral("xlsx"), QStringLiteral("ods"), QStringLiteral("docx"),
                                 QStringLiteral("pptx"), QStringLiteral("odt"), QStringLiteral("dbf")}) {
            std::unique_ptr<ExportFilter> filter;
            if (f == QLatin1String("xlsx"))
                filter.reset(new XlsxExport);
            else if (f == QLatin1String("ods"))
                filter.reset(new OdsExport);
            else if (f == QLatin1String("docx"))
                filter.reset(new DocxExport);
            else if (f == QLatin1String("pptx"))
                filter.reset(new PptxExport);
            else if (f == QLatin1String("odt"))
                filter.reset(new OdtExport);
            else
                filter.reset(new DbfExport);
            filter->fileName = folder + QStringLiteral("vazio.") + f;
            filter->showDialog = false;
            filter->showProgress = false;
            filter->run(empty);
            QVERIFY2(!readBack(f, filter->fileName).isEmpty(), qPrintable(f));
        }
    }

    // The data module's filters are all in the preview's export menu (the e-mail one apart).
    void exportMenu()
    {
        ui::ScriptedInteraction seam;
        // The data module object is created before the preview window and lives through the whole
        // check.
        TComponentesRelatorio componentes;
        PreviewWindow preview(sample());
        QStringList captions;
        for (QAction* a : preview.exportMenuActions())
            captions << a->text();
        // Each caption must appear with "..." appended. The e-mail export is deliberately not in
        // the list.
        for (const char* c : {"Arquivo Excel (XLSX)", "Excel (BIFF)", "Arquivo Excel XML", "Arquivo Word (DOCX)",
                                 "Arquivo PowerPoint (PPTX)", "Planilha OpenDocument (ODS)", "Texto OpenDocument (ODT)",
                                 "Arquivo RTF", "Arquivo DBF", "Imagem GIF", "Texto para impressora matricial",
                                 "Impressora matricial", "Arquivo HTML 4 (camadas)"})
            QVERIFY2(captions.contains(QString::fromUtf8(c) + QStringLiteral("...")), c);
    }
};

QTEST_MAIN(TestExportsOffice)
#include "test_exports_office.moc"
