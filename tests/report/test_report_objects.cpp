// Check boxes, gradients, rich texts, barcodes, charts and cross-tabs: template file, engine,
// prepared-report file and what the PDF shows.
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/AddedObjects.h"
#include "platform/report/Barcode.h"
#include "platform/report/CrossTab.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/ReportChart.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/RichText.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/export/PdfExport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <QtTest>

#include <zint.h>

using namespace platform;
using namespace platform::report;


namespace {

// Rows given by the test.
class MemoryData : public ReportDataSet {
public:
    // The field list and rows are taken by value and moved into the members, so the caller's
    // containers are left untouched; setName gives the set the name that templates and settings
    // use to refer to it, such as Vendas.
    MemoryData(const QString& name, QStringList fields, QVector<QVector<script::Value>> rows)
        : m_fields(std::move(fields)), m_rows(std::move(rows))
    {
        setName(name);
    }
    // The sizes are narrowed to int because the ReportDataSet interface counts in int.
    int fieldCount() const override { return int(m_fields.size()); }
    // QStringList::value returns an empty string for an index outside the list, so asking past the
    // last field gives no name instead of failing.
    QString fieldName(int i) const override { return m_fields.value(i); }
    int rowCount() const override { return int(m_rows.size()); }
    // row and field must lie within rowCount() and fieldCount(), because the nested vectors are
    // indexed directly.
    script::Value value(int row, int field) const override { return m_rows[row][field]; }

private:
    QStringList m_fields;
    QVector<QVector<script::Value>> m_rows;
};

// Sales by region and year: the cross-tab's and the chart's data.
MemoryData* sales()
{
    using V = script::Value;
    // The caller owns the returned set and must delete it; the tests hold it in a unique_ptr. Sums
    // traced from these five rows: Sul is 10 + 1.5 in 2023 and 20 in 2024, Norte is 5 and 7, and
    // the grand total is 43.5. Sul appears first in row order.
    return new MemoryData(QStringLiteral("Vendas"), {QStringLiteral("REGIAO"), QStringLiteral("ANO"), QStringLiteral("VALOR")},
                          {{V("Sul"), V(2023), V(10.0)},
                           {V("Sul"), V(2024), V(20.0)},
                           {V("Norte"), V(2023), V(5.0)},
                           {V("Sul"), V(2023), V(1.5)},
                           {V("Norte"), V(2024), V(7.0)}});
}

// Only kind, name and geometry are set. Every other setting keeps ReportObject's default, so a
// test changes just the settings it checks.
ReportObject object(ObjectKind kind, const QString& name, Length left, Length top, Length width, Length height)
{
    ReportObject o;
    o.kind = kind;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    return o;
}

// dataSet defaults to empty, for bands such as a report title that are not tied to a data set.
Band band(BandType type, const QString& name, Length height, QVector<ReportObject> objects, const QString& dataSet = {})
{
    Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.objects = std::move(objects);
    b.dataSet = dataSet;
    return b;
}

// One object of every new kind (and a gradient rectangle), with settings off their defaults.
Template everyObject()
{
    // The positions are chosen so that no object overlaps another. drawnIntoPdf reads pixels at
    // these exact places, so moving an object means changing its probes too.
    Template t;
    t.settings.title = QStringLiteral("Objetos");
    ReportObject check = object(ObjectKind::CheckBox, QStringLiteral("Check"), 0, 0, 50, 50);
    // In a title band, field references read the first row: engineItems expects the rich text to
    // show Sul, which is the first row's REGIAO.
    check.checkBox.expression = QStringLiteral("<Vendas.\"VALOR\"> > 6");
    check.checkBox.mark = CheckBoxSettings::Cross;
    check.checkBox.color = QColor(200, 0, 0);
    // A frame width of 3 is not the default, so a round trip that dropped it would make the
    // templates unequal.
    check.frame.width = 3;
    ReportObject gradient = object(ObjectKind::Rectangle, QStringLiteral("Degrade"), 100, 0, 400, 100);
    gradient.gradient.start = QColor(255, 0, 0);
    gradient.gradient.end = QColor(0, 0, 255);
    gradient.gradient.direction = Gradient::Vertical;
    ReportObject rich = object(ObjectKind::RichText, QStringLiteral("Rico"), 600, 0, 600, 200);
    // The field expression sits inside the HTML entity-escaped, so the markup stays well formed.
    // The engine later puts the field's value in its place.
    rich.text = QStringLiteral("<p align=\"center\"><b>Negrito</b> e <i>itálico</i> [&lt;Vendas.&quot;REGIAO&quot;&gt;]</p>");
    rich.fill = QColor(255, 255, 200);
    ReportObject code = object(ObjectKind::Barcode, QStringLiteral("Codigo"), 0, 300, 950, 200);
    // Twelve digits, without a check digit: drawnIntoPdf expects 5901234123457, with the check
    // digit added by the encoder.
    code.text = QStringLiteral("590123412345");
    code.barcode.type = QStringLiteral("ean13");
    code.barcode.showText = false;
    code.font.size = 7;
    ReportObject chart = object(ObjectKind::Chart, QStringLiteral("Grafico"), 1000, 300, 800, 500);
    chart.chart.type = ChartSettings::Line;
    chart.chart.dataSet = QStringLiteral("Vendas");
    chart.chart.categoryField = QStringLiteral("REGIAO");
    // Two value fields give two series. ANO is summed like any other value.
    chart.chart.valueFields = QStringList{QStringLiteral("VALOR"), QStringLiteral("ANO")};
    chart.chart.title = QStringLiteral("Vendas");
    chart.chart.legend = false;
    ReportObject cross = object(ObjectKind::CrossTab, QStringLiteral("Cruzada"), 0, 600, 900, 100);
    cross.crossTab.dataSet = QStringLiteral("Vendas");
    cross.crossTab.rowFields = QStringList{QStringLiteral("REGIAO")};
    cross.crossTab.columnFields = QStringList{QStringLiteral("ANO")};
    cross.crossTab.valueField = QStringLiteral("VALOR");
    // With Max and no totals, Sul gives 10 for 2023 (the larger of 10 and 1.5) and 20 for 2024,
    // and Norte gives 5 and 7.
    cross.crossTab.aggregate = CrossTabSettings::Max;
    cross.crossTab.cellWidth = 300;
    cross.crossTab.totals = false;
    cross.fill = QColor(230, 230, 230);
    // A single band 1000 high holds every object, so they all land on the first page. The data
    // band that drawnIntoPdf adds starts below it.
    t.bands << band(BandType::ReportTitle, QStringLiteral("Titulo"), 1000, {check, gradient, rich, code, chart, cross});
    return t;
}


// The first page of a PDF as an image of `dpi` dots per inch.
QImage renderPdf(const QString& pdf, int dpi)
{
    // With -singlefile, pdftoppm names its output base plus .png and adds no page number. -f 1 -l
    // 1 renders only the first page.
    const QString base = pdf + QStringLiteral("-page");
    testsupport::programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
                                     QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                     QStringLiteral("-png"), pdf, base});
    // The image is converted to RGB32 so that pixel() gives opaque QRgb values that compare
    // directly with the colour helpers.
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The threshold is on Qt's 0–255 grey scale, so anti-aliased edges of black strokes that render
// lighter than 100 do not count as dark.
bool dark(QRgb c) { return qGray(c) < 100; }
// Each channel may differ by up to tolerance. With the default of 40, (230, 20, 10) counts as near
// pure red.
bool near(QRgb c, QColor want, int tolerance = 40)
{
    return qAbs(qRed(c) - want.red()) <= tolerance && qAbs(qGreen(c) - want.green()) <= tolerance &&
           qAbs(qBlue(c) - want.blue()) <= tolerance;
}

} // namespace

// QtTest runs each private slot as a test; a slot with a _data twin runs once for each row that
// the twin adds.
class TestReportObjects : public QObject {
    Q_OBJECT

private slots:
    // Every new object is written and read back equal, and written again to the same bytes;
    // a template with them is version 3, one without them (or the band features) stays version 1.
    // Titles, names and labels of a chart come from data: a picture named in one is shown as
    // the text, never read from disk.
    void chartTextsAsTyped()
    {
        // The picture is pure red, so any red pixel on the chart could only come from the file
        // being loaded through an img tag.
        const QString picture = testsupport::tempFolder() + QStringLiteral("vermelho.png");
        QImage red(300, 300, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        QVERIFY(red.save(picture));
        const QString hostile = QStringLiteral("<img src=\"%1\">").arg(picture);
        // The chart type values 0, 1 and 2 are each drawn with the same hostile texts.
        for (int type = 0; type < 3; ++type) {
            ChartItem item;
            item.rect = QRectF(0, 0, 400, 300);
            item.type = type;
            item.title = hostile;
            item.categories = {hostile, QStringLiteral("B")};
            item.series = {hostile};
            // There is one series with two values, one for each of the two categories.
            item.values = {{1, 2}};
            QImage page(400, 300, QImage::Format_RGB32);
            page.fill(Qt::white);
            {
                // The painter lives in its own scope so it is ended and its drawing flushed into
                // the image before the pixels are counted.
                QPainter painter(&page);
                drawChart(painter, item);
            }
            // If a failure occurs, its message names the chart type that drew the picture.
            QVERIFY2(testsupport::pixelsOf(page, qRgb(255, 0, 0)) == 0, qPrintable(QString::number(type)));
        }
    }

    void templateRoundTrip()
    {
        // Each object is put alone into a copy of the template, so the version check holds for
        // that object and not for another one sharing the band.
        const Template t = everyObject();
        for (const ReportObject& o : t.bands[0].objects) {
            Template one = t;
            one.bands[0].objects = {o};
            const QByteArray xml = serializeTemplate(one);
            // Each new kind, including a rectangle with a gradient, on its own raises the written
            // version to 3.
            QVERIFY2(xml.contains("version=\"3\""), qPrintable(o.name));
            const Template back = parseTemplate(xml, QStringLiteral("T.FR3"));
            // If the round trip fails, the message includes the XML so the dropped or changed
            // attribute can be seen.
            QVERIFY2(back == one, qPrintable(o.name + QStringLiteral("\n") + QString::fromUtf8(xml)));
            // Writing the parsed copy must give identical bytes, so the writer's output depends
            // only on the template's values.
            QCOMPARE(serializeTemplate(back), xml);
        }
        // The same template with only a plain rectangle must be written as version 1, so the
        // version follows the content and not the writer.
        Template plain = t;
        plain.bands[0].objects = {object(ObjectKind::Rectangle, QStringLiteral("R"), 0, 0, 10, 10)};
        QVERIFY(serializeTemplate(plain).contains("version=\"1\""));
    }

    // Files written before these objects existed are still read, and written to the same bytes.
    void oldTemplatesRead()
    {
        // The fuzz corpus serves as a store of files in the older format.
        const QDir dir(testsupport::sourcePath(QStringLiteral("fuzz/corpus/template_reader")));
        int files = 0;
        for (const QString& name : dir.entryList({QStringLiteral("*.FR3"), QStringLiteral("*.fr3")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // Files that do not declare version 1 are skipped, so only older-format files are
            // checked here.
            if (!bytes.contains("version=\"1\""))
                continue;
            const Template t = parseTemplate(bytes, name);
            const QByteArray again = serializeTemplate(t);
            // Rewriting an older file must not raise its version when it holds no new objects.
            QVERIFY2(again.contains("version=\"1\""), qPrintable(name));
            // The comparison is between the first and second rewrite, not with the corpus file,
            // whose own formatting may differ from the writer's.
            QCOMPARE(serializeTemplate(parseTemplate(again, name)), again);
            ++files;
        }
        // This guards against a missing or empty folder passing without checking anything.
        QVERIFY(files > 0);
    }

    // An older file holds none of the new objects: one that does is refused, as are bad settings.
    void badNewObjects_data()
    {
        // Each row holds a document and a piece of text that the refusal message must contain.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        const QByteArray head = "<report format=\"gerador-relatorios\" version=\"%1\"><page width=\"2100\" height=\"2970\"/>"
                                "<bands><reportTitle height=\"100\">";
        const QByteArray tail = "</reportTitle></bands></report>";
        // head is copied before replace() because replace() changes the array it is called on, and
        // head is reused for every row.
        auto doc = [&](int version, const char* body) {
            return QByteArray(head).replace("%1", QByteArray::number(version)) + body + tail;
        };
        // In version 2, a checkBox element is refused and the message names the element.
        QTest::newRow("check box in version 2")
            << doc(2, "<checkBox left=\"0\" top=\"0\" width=\"5\" height=\"5\" expression=\"1\"/>") << "checkBox";
        QTest::newRow("gradient in version 2")
            << doc(2, "<rectangle left=\"0\" top=\"0\" width=\"5\" height=\"5\"><gradient start=\"#FF0000\"/></rectangle>")
            << "gradient";
        QTest::newRow("unknown mark")
            << doc(3, "<checkBox left=\"0\" top=\"0\" width=\"5\" height=\"5\" mark=\"star\"/>") << "mark";
        QTest::newRow("unknown chart type")
            << doc(3, "<chart left=\"0\" top=\"0\" width=\"5\" height=\"5\" type=\"radar\"/>") << "type";
        // A gradient must have a start colour; an end colour alone is refused.
        QTest::newRow("gradient without a start")
            << doc(3, "<rectangle left=\"0\" top=\"0\" width=\"5\" height=\"5\"><gradient end=\"#FF0000\"/></rectangle>")
            << "degradê";
        // A cell width of zero is refused.
        QTest::newRow("cell width zero")
            << doc(3, "<crossTab left=\"0\" top=\"0\" width=\"5\" height=\"5\" cellWidth=\"0\"/>") << "célula";
        // A chart takes no content child, unlike text objects.
        QTest::newRow("text child of a chart")
            << doc(3, "<chart left=\"0\" top=\"0\" width=\"5\" height=\"5\"><content>x</content></chart>") << "content";
        // The version is computed from templateFormatVersion, so the row always asks for one newer
        // than the reader knows.
        QTest::newRow("newer version") << doc(templateFormatVersion + 1, "") << "versão mais nova";
    }
    void badNewObjects()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        // Parsing must throw platform's Exception; if parseTemplate returns, the row fails with
        // "accepted".
        try {
            parseTemplate(xml, QStringLiteral("X.FR3"));
            QFAIL("accepted");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // The truth table traced by these rows: booleans keep their value, null is unchecked, any
    // non-zero number (even 0.5) is checked, and strings S, " sim " (surrounding spaces ignored),
    // True and x are checked while N and the empty string are not.
    void checkBoxValues_data()
    {
        using V = script::Value;
        QTest::addColumn<V>("value");
        QTest::addColumn<bool>("checked");
        QTest::newRow("true") << V(true) << true;
        QTest::newRow("false") << V(false) << false;
        QTest::newRow("null") << V() << false;
        QTest::newRow("one") << V(1) << true;
        QTest::newRow("zero") << V(0) << false;
        QTest::newRow("real") << V(0.5) << true;
        QTest::newRow("S") << V("S") << true;
        QTest::newRow("sim") << V(" sim ") << true;
        QTest::newRow("N") << V("N") << false;
        QTest::newRow("True") << V("True") << true;
        QTest::newRow("empty") << V("") << false;
        QTest::newRow("X") << V("x") << true;
    }
    void checkBoxValues()
    {
        QFETCH(script::Value, value);
        QFETCH(bool, checked);
        QCOMPARE(checkBoxChecked(value), checked);
    }

    // Data a barcode type cannot hold gives a clear Portuguese text, never a crash.
    void barcodeErrors_data()
    {
        // Each message is a fragment of the Portuguese text that encodeBarcode reports for the bad
        // data.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters in EAN-13") << "ean13" << "ABC123456789" << "use só dígitos";
        // Thirteen digits whose last digit does not match the check digit: the right one for these
        // twelve digits is 7, as drawnIntoPdf shows.
        QTest::newRow("EAN-13 check digit") << "ean13" << "5901234123458" << "dígito verificador incorreto";
        QTest::newRow("EAN-13 too short") << "ean13" << "12345" << "12 ou 13 dígitos";
        QTest::newRow("EAN-8 too long") << "ean8" << "123456789" << "7 ou 8 dígitos";
        QTest::newRow("unknown type") << "maxicode9" << "1" << "desconhecido";
        // é is not a Code 39 character, so the whole input is refused.
        QTest::newRow("Code 39 lower case ok, but not é") << "code39" << "ABCé" << "Code 39 inválido";
        // 8000 digits are more than a QR symbol can hold.
        QTest::newRow("QR too long") << "qr" << QString(8000, QLatin1Char('9')) << "longos demais";
    }
    void barcodeErrors()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, message);
        // Errors come back in the symbol's error field; encodeBarcode reports them without
        // throwing.
        const BarcodeSymbol s = encodeBarcode(type, data);
        QVERIFY(!s.ok());
        QVERIFY2(s.error.contains(message), qPrintable(s.error));
    }

    // The symbol's modules are those zint encodes for the data, for each common type.
    void barcodeModules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("symbology");
        QTest::addColumn<QString>("data");
        // EAN-13 and EAN-8 both map to zint's BARCODE_EANX, which tells them apart by the number
        // of digits.
        QTest::newRow("Code 128") << "code128" << BARCODE_CODE128 << "Pedido 123";
        QTest::newRow("EAN-13") << "ean13" << BARCODE_EANX << "590123412345";
        QTest::newRow("EAN-8") << "ean8" << BARCODE_EANX << "1234567";
        QTest::newRow("Code 39") << "code39" << BARCODE_CODE39 << "ABC-12";
        // The non-ASCII ç checks that the data reaches zint as UTF-8, the same bytes used for the
        // reference below.
        QTest::newRow("QR") << "qr" << BARCODE_QRCODE << "https://exemplo.com.br/ç";
        QTest::newRow("Data Matrix") << "datamatrix" << BARCODE_DATAMATRIX << "12345";
    }
    void barcodeModules()
    {
        QFETCH(QString, type);
        QFETCH(int, symbology);
        QFETCH(QString, data);
        const BarcodeSymbol s = encodeBarcode(type, data);
        QVERIFY2(s.ok(), qPrintable(s.error));
        // zint is called directly with the same data to build a reference symbol to compare
        // against module by module.
        zint_symbol* z = ZBarcode_Create();
        z->symbology = symbology;
        z->input_mode = UNICODE_MODE;
        const QByteArray bytes = data.toUtf8();
        // A return below ZINT_ERROR means the encoding succeeded, possibly with a warning.
        QVERIFY(ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size())) < ZINT_ERROR);
        QCOMPARE(s.columns, z->width);
        QCOMPARE(s.rows, z->rows);
        // Only each bar's top row is marked, so the comparison expects every bar in s.bars to be
        // one module row high, spanning left to right inclusive in module units.
        QVector<QVector<bool>> set(s.rows, QVector<bool>(s.columns, false));
        for (const QRect& bar : s.bars)
            for (int x = bar.left(); x <= bar.right(); ++x)
                set[bar.top()][x] = true;
        for (int y = 0; y < z->rows; ++y)
            for (int x = 0; x < z->width; ++x)
                QCOMPARE(set[y][x], bool((z->encoded_data[y][x >> 3] >> (x & 7)) & 1));
        ZBarcode_Delete(z);
    }

    // The cross-tab's cells and totals, computed by the pivot engine, agree with the data.
    void crossTabTotals()
    {
        // The unique_ptr owns the set that sales() allocates.
        std::unique_ptr<MemoryData> data(sales());
        CrossTabSettings s;
        s.dataSet = QStringLiteral("Vendas");
        s.rowFields = QStringList{QStringLiteral("REGIAO")};
        s.columnFields = QStringList{QStringLiteral("ANO")};
        s.valueField = QStringLiteral("VALOR");
        // The expected grid below has a header row and a label column, rows for Norte then Sul,
        // and a total row and total column. Numbers use a comma and two decimals.
        const CrossTabGrid g = buildCrossTab(s, *data);
        QStringList rows;
        for (int r = 0; r < g.rows; ++r) {
            QStringList cells;
            for (int c = 0; c < g.columns; ++c)
                cells << g.at(r, c).text;
            rows << cells.join(QLatin1Char('|'));
        }
        // Norte: 5 + 7; Sul: 10 + 1,5 and 20; the grand total 43,5.
        QCOMPARE(rows, QStringList({"REGIAO|2023|2024|Total Geral", "Norte|5,00|7,00|12,00", "Sul|11,50|20,00|31,50",
                                    "Total Geral|16,50|27,00|43,50"}));
        // The bottom-right cell, the grand total of 43,50, is marked both as a total and as a
        // number.
        QVERIFY(g.at(3, 3).total && g.at(3, 3).number);
        QVERIFY(g.at(0, 1).header);

        // Count needs no value field; it counts the rows that fall into each cell.
        s.aggregate = CrossTabSettings::Count;
        s.valueField.clear();
        s.totals = false;
        const CrossTabGrid count = buildCrossTab(s, *data);
        // Without totals there are three rows: the header, Norte and Sul.
        QCOMPARE(count.rows, 3);
        QCOMPARE(count.at(2, 1).text, QStringLiteral("2")); // Sul in 2023: two rows

        // No field named CIDADE exists in Vendas, so building the grid must throw, and the message
        // must name the field.
        s.rowFields = QStringList{QStringLiteral("CIDADE")};
        try {
            buildCrossTab(s, *data);
            QFAIL("a missing field was accepted");
        } catch (const Exception& e) {
            QVERIFY(e.message().contains(QStringLiteral("CIDADE")));
        }
    }

    // What the engine puts on the page for each object.
    void engineItems()
    {
        std::unique_ptr<MemoryData> data(sales());
        Template t = everyObject();
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("OBJ.FR3"));
        // The test keeps the data set alive through prepare() by holding it in the unique_ptr.
        engine.addDataSet(data.get());
        const PreparedReport r = engine.prepare();
        QCOMPARE(r.pages.size(), 1);
        const PreparedPage& p = r.pages[0];
        // Only the one rectangle with a gradient yields a gradient item.
        QCOMPARE(p.gradients.size(), 1);
        QCOMPARE(p.gradients[0].start, QColor(255, 0, 0));
        QCOMPARE(p.richTexts.size(), 1);
        // the field's value took the place of its expression, escaped as HTML
        QVERIFY2(p.richTexts[0].html.contains(QStringLiteral("<b>Negrito</b> e <i>itálico</i> Sul")),
                 qPrintable(p.richTexts[0].html));
        QCOMPARE(p.charts.size(), 1);
        // one category per distinct value, in the order of the rows, its values summed
        QCOMPARE(p.charts[0].categories, QStringList({"Sul", "Norte"}));
        // The first series, VALOR, gives Sul 10 + 20 + 1.5 = 31.5 and Norte 5 + 7 = 12.
        QCOMPARE(p.charts[0].values.value(0), QVector<double>({31.5, 12}));
        QCOMPARE(p.charts[0].series, QStringList({"VALOR", "ANO"}));
        // the cross-tab (maximum, no totals) grew its band: header and two regions
        QStringList texts;
        // The cross-tab's cells end up as ordinary text items, so the test looks for them among
        // the page's texts.
        for (const TextItem& ti : p.texts)
            texts << ti.text;
        // 20,00 is the largest Sul value, for 2024, and Norte is a row label.
        QVERIFY2(texts.contains(QStringLiteral("20,00")) && texts.contains(QStringLiteral("Norte")), qPrintable(texts.join(',')));
        // Because totals are off, no total label is written anywhere on the page.
        QVERIFY(!texts.contains(QStringLiteral("Total Geral")));
    }

    // A check box reading a field that does not exist names the object.
    void engineErrors()
    {
        std::unique_ptr<MemoryData> data(sales());
        Template t;
        // The chart asks for category field MES, which Vendas does not have.
        ReportObject chart = object(ObjectKind::Chart, QStringLiteral("G"), 0, 0, 100, 100);
        chart.chart.dataSet = QStringLiteral("Vendas");
        chart.chart.categoryField = QStringLiteral("MES");
        t.bands << band(BandType::ReportTitle, QStringLiteral("T"), 100, {chart});
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("ERR.FR3"));
        engine.addDataSet(data.get());
        try {
            engine.prepare();
            QFAIL("prepared");
        } catch (const Exception& e) {
            // The message must name both the missing field and the object, in quotes.
            QVERIFY2(e.message().contains(QStringLiteral("MES")) && e.message().contains(QStringLiteral("\"G\"")),
                     qPrintable(e.message()));
        }
        // The check box keeps the default empty expression, which prepare() refuses.
        ReportObject check = object(ObjectKind::CheckBox, QStringLiteral("C"), 0, 0, 50, 50);
        t.bands[0].objects = {check};
        // Calling setTemplate again replaces the template, and the data set added before stays in
        // use.
        engine.setTemplate(t, QStringLiteral("ERR.FR3"));
        try {
            engine.prepare();
            QFAIL("prepared");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(QStringLiteral("expressão")), qPrintable(e.message()));
        }
    }

    // Each object drawn into a PDF: texts found by pdftotext, drawn things by the pixels of the page.
    void drawnIntoPdf()
    {
        // pdftotext is used as well; both come from the poppler-utils package that the skip
        // message names.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("poppler-utils missing");
        using V = script::Value;
        // The second row's EAN of 12AB cannot be encoded, which tests how an error is drawn in the
        // PDF.
        MemoryData rows(QStringLiteral("Itens"), {QStringLiteral("ATIVO"), QStringLiteral("EAN")},
                        {{V("S"), V("590123412345")}, {V("N"), V("12AB")}});
        std::unique_ptr<MemoryData> data(sales());
        Template t = everyObject();
        Band& title = t.bands[0];
        // After this removal, the title holds the gradient at index 0, the rich text at 1, the
        // chart at 2 and the cross-tab at 3, the order the next lines rely on.
        title.objects.removeIf([](const ReportObject& o) { return o.kind == ObjectKind::CheckBox || o.kind == ObjectKind::Barcode; });
        title.objects[0].gradient.direction = Gradient::Horizontal; // the gradient: red at the left, blue at the right
        // A bar chart with a single series, so its bars are drawn in chartColor(0) and can be
        // found by colour.
        title.objects[2].chart.type = ChartSettings::Bar;
        title.objects[2].chart.valueFields = QStringList{QStringLiteral("VALOR")};
        ReportObject check = object(ObjectKind::CheckBox, QStringLiteral("Ativo"), 0, 0, 100, 100);
        check.checkBox.expression = QStringLiteral("<Itens.\"ATIVO\">");
        ReportObject code = object(ObjectKind::Barcode, QStringLiteral("Ean"), 200, 0, 950, 300);
        code.text = QStringLiteral("[<Itens.\"EAN\">]");
        code.barcode.type = QStringLiteral("ean13");
        // A master data band over Itens repeats for each row, so the second row's objects sit 400
        // below the first row's.
        t.bands << band(BandType::MasterData, QStringLiteral("Dados"), 400, {check, code}, QStringLiteral("Itens"));
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("OBJ.FR3"));
        engine.addDataSet(data.get());
        // rows is a local object that outlives prepare() and the export.
        engine.addDataSet(&rows);
        const PreparedReport report = engine.prepare();
        const QString pdf = testsupport::tempFolder() + QStringLiteral("objetos.pdf");
        PdfExport::write(report, pdf);

        // -layout keeps the page's text positions, and - sends the text to standard output.
        const QString text = testsupport::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Negrito")) && text.contains(QStringLiteral("itálico")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("5901234123457")), qPrintable(text)); // the readable line, check digit added
        // The second row's bad code does not stop the export; its error message is drawn as text
        // in its place.
        QVERIFY2(text.contains(QStringLiteral("Código de barras EAN-13 inválido")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Norte")) && text.contains(QStringLiteral("20,00")), qPrintable(text));

        const int dpi = 144;
        const QImage page = renderPdf(pdf, dpi);
        QVERIFY(!page.isNull());
        // At 144 dots per inch, one point is two pixels.
        const double px = dpi / 72.0; // pixels per point
        // Coordinates are truncated to whole pixels, so probes are kept a little inside the shapes
        // they test.
        auto at = [&](double xPt, double yPt) { return page.pixel(int(xPt * px), int(yPt * px)); };
        const double left = toPoints(100), top = toPoints(100); // page margins
        // The data band starts just below the 1000-high title band.
        const double dataTop = top + toPoints(1000);

        // gradient: red at its left end, blue at its right end
        QVERIFY(near(at(left + toPoints(100) + 2, top + toPoints(50)), QColor(255, 0, 0)));
        QVERIFY(near(at(left + toPoints(500) - 2, top + toPoints(50)), QColor(0, 0, 255)));

        // check boxes: the first row ("S") has its mark through the centre, the second ("N") not
        const double side = toPoints(100);
        const QPointF vertex(left + 0.61 * side, dataTop + 0.5 * side); // the middle of the tick's long stroke
        QVERIFY(dark(at(vertex.x(), vertex.y())));
        // The same point one band lower, 400 further down, is the unchecked box of row N.
        QVERIFY(!dark(at(vertex.x(), vertex.y() + toPoints(400))));
        // The empty box's frame is thin, so its anti-aliased pixel only has to be darker than 200
        // rather than pass dark().
        QVERIFY(qGray(at(left, dataTop + toPoints(400) + side / 2)) < 200); // the empty box's thin left side

        // barcode of the first row: each module dark exactly where zint puts a bar
        zint_symbol* z = ZBarcode_Create();
        z->symbology = BARCODE_EANX;
        QVERIFY(ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>("590123412345"), 12) < ZINT_ERROR);
        // The code's 950 width is split evenly among zint's modules; each is sampled at its
        // centre, (x + 0.5) modules from the left.
        const double module = toPoints(950) / z->width;
        // The bars are sampled 100 below the band top, inside the 300-high code and away from its
        // printed digits.
        const double barY = dataTop + toPoints(100);
        int mismatches = 0;
        for (int x = 0; x < z->width; ++x) {
            const bool want = (z->encoded_data[0][x >> 3] >> (x & 7)) & 1;
            // Mismatches are counted rather than checked one by one, so that every module is
            // looked at before the test fails.
            mismatches += dark(at(left + toPoints(200) + (x + 0.5) * module, barY)) != want;
        }
        ZBarcode_Delete(z);
        QCOMPARE(mismatches, 0);

        // chart: bars of the first series' colour inside its rectangle
        const QRectF chartRect(left + toPoints(1000), top + toPoints(300), toPoints(800), toPoints(500));
        int bars = 0;
        for (int y = int(chartRect.top() * px); y < int(chartRect.bottom() * px); ++y)
            for (int x = int(chartRect.left() * px); x < int(chartRect.right() * px); ++x)
                bars += near(page.pixel(x, y), chartColor(0), 12);
        QVERIFY2(bars > 500, qPrintable(QString::number(bars)));
    }

    // The new items are saved in the prepared-report file and read back; version 1 files still open.
    void preparedFile()
    {
        std::unique_ptr<MemoryData> data(sales());
        ReportEngine engine;
        engine.setTemplate(everyObject(), QStringLiteral("OBJ.FR3"));
        engine.addDataSet(data.get());
        const PreparedReport r = engine.prepare();
        const QString path = testsupport::tempFolder() + QStringLiteral("objetos.rpp");
        // The file is written to disk and read back, so the test covers the file path as well as
        // the bytes.
        savePreparedReport(r, path);
        const PreparedReport back = loadPreparedReport(path);
        QCOMPARE(back.pages.size(), r.pages.size());
        const PreparedPage& a = r.pages[0];
        const PreparedPage& b = back.pages[0];
        QCOMPARE(b.gradients.size(), a.gradients.size());
        QCOMPARE(b.gradients[0].rect, a.gradients[0].rect);
        QCOMPARE(b.gradients[0].end, a.gradients[0].end);
        QCOMPARE(b.gradients[0].direction, a.gradients[0].direction);
        QCOMPARE(b.richTexts[0].html, a.richTexts[0].html);
        QCOMPARE(b.charts[0].categories, a.charts[0].categories);
        QCOMPARE(b.charts[0].series, a.charts[0].series);
        QCOMPARE(b.charts[0].values, a.charts[0].values);
        QCOMPARE(b.charts[0].title, a.charts[0].title);
        QCOMPARE(b.charts[0].type, a.charts[0].type);
        QCOMPARE(b.charts[0].legend, a.charts[0].legend);
        QCOMPARE(b.rects.size(), a.rects.size());
        QCOMPARE(b.texts.size(), a.texts.size());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The two bytes at offset 8 hold the file's version, high byte first: 0x0003 here, since
        // the page has the new items.
        QCOMPARE(saved.readAll().mid(8, 2), QByteArray("\x00\x03", 2)); // version 3: it holds the new items

        // A paint order that runs over the new lists is kept too.
        PreparedReport ordered = r;
        // Each order entry names an item list and a count; this order mixes the new lists with
        // rects to check that it is saved whole.
        ordered.pages[0].order = {{ItemList::Charts, 1}, {ItemList::Rects, 2}, {ItemList::RichTexts, 1},
                                  {ItemList::Gradients, 1}};
        // This time the round trip goes through bytes only, with no file on disk.
        const PreparedReport orderedBack = parsePreparedReport(serializePreparedReport(ordered), QStringLiteral("o.rpp"));
        QCOMPARE(orderedBack.pages[0].order.size(), 4);
        QCOMPARE(orderedBack.pages[0].order[0].list, ItemList::Charts);
        QCOMPARE(orderedBack.pages[0].order[3].list, ItemList::Gradients);
        QCOMPARE(orderedBack.pages[0].order[2].count, 1);

        // A version 1 corpus file with two pages must still parse to two pages.
        QFile old(testsupport::sourcePath(QStringLiteral("fuzz/corpus/prepared_report/two_pages.rpp")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray bytes = old.readAll();
        QCOMPARE(bytes.mid(8, 2), QByteArray("\x00\x01", 2));
        QCOMPARE(parsePreparedReport(bytes, QStringLiteral("two_pages.rpp")).pages.size(), 2);
    }

    // Rich text keeps only its subset: formats stay, pictures and scripts go.
    void richTextSubset()
    {
        // The input has a script in the head, a text-align style, a coloured span, an img pointing
        // at a local file, and a line break.
        const QString html = normalizeRichText(QStringLiteral(
            "<html><head><script>x()</script></head><body>"
            "<p style=\"text-align:right\"><b>Forte</b> <span style=\"color:#00ff00\">verde</span>"
            "<img src=\"file:///etc/passwd\"></p><p>Dois<br>linhas</p></body></html>"));
        // The head and script are gone, and text-align becomes an align attribute on the
        // paragraph.
        QVERIFY2(html.startsWith(QStringLiteral("<p align=\"right\"><b>Forte</b>")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("<span style=\"color:#00ff00\">verde</span>")), qPrintable(html));
        QVERIFY2(!html.contains(QStringLiteral("img")) && !html.contains(QStringLiteral("x()")), qPrintable(html));
        QVERIFY2(html.endsWith(QStringLiteral("<p>Dois<br>linhas</p>")), qPrintable(html));
        // Normalising its own output changes nothing, so a template saved, read and saved again
        // keeps the same rich text.
        QCOMPARE(normalizeRichText(html), html); // the subset is stable
        // In the plain text, each paragraph and br becomes a newline, and the space between the
        // two words is kept.
        QCOMPARE(richTextPlain(html), QStringLiteral("Forte verde\nDois\nlinhas"));
    }
};

// QTEST_MAIN provides main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestReportObjects)
#include "test_report_objects.moc"
