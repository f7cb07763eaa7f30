// Charts, gradients and rich texts in the spreadsheet, web and text exports, each file read
// back with a reader of its format (tests/report/readers/read_sheet_objects.py).
#include "support/TestSupport.h"
#include "ReaderSupport.h"

#include "platform/core/TextDecoding.h"
#include "platform/report/export/CsvExport.h"
#include "platform/report/export/DbfExport.h"
#include "platform/report/export/ExcelXmlExport.h"
#include "platform/report/export/Html4DivExport.h"
#include "platform/report/export/HtmlExport.h"
#include "platform/report/export/MatrixTextExport.h"
#include "platform/report/export/OdsExport.h"
#include "platform/report/export/TextExport.h"
#include "platform/report/export/XlsxExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace platform;
using namespace platform::report;

namespace {

const QString kRich = QStringLiteral("<p><b>Negrito</b> normal</p><p>Segundo parágrafo</p>");
const QString kRichPlain = QStringLiteral("Negrito normal\nSegundo parágrafo");
// Outside input trying to get past the subset of formatted text.
const QString kHostile = QStringLiteral(
    "<p onclick=\"alert(1)\" style=\"background:url(http://example.com/x)\"><b>Negrito</b> normal"
    "<script>alert(2)</script><img src=\"file:///etc/passwd\" onerror=\"alert(3)\"></p>"
    "<p><a href=\"javascript:alert(4)\">Segundo</a> <span style=\"font-family:'Arial;background:url(javascript:x)'\">"
    "parágrafo</span><iframe src=\"http://example.com\"></iframe></p>");

// One page, columns by left edge A 20, B 150, C 300; rows by top 1 (20), 2 (66), 3 (200):
// a title and a total (C1); a gradient from red to blue with a text on it (B2); a bar chart (its corner in C1,
// 40 pt down); a rich text of two paragraphs (A3); a gradient with nothing on it (C3, 100 pt down).
PreparedReport sample(const QString& rich = kRich)
{
    PreparedReport r;
    r.title = QStringLiteral("Objetos");
    r.fonts << FontSpec{QStringLiteral("Liberation Sans"), 10};
    PreparedPage p;
    p.size = QSizeF(595, 842);
    auto text = [](double x, double y, const QString& s) {
        TextItem t;
        t.rect = QRectF(x, y, 120, 14);
        t.text = s;
        return t;
    };
    p.texts << text(20, 20, QStringLiteral("Título")) << text(300, 20, QStringLiteral("Total"))
            << text(150, 66, QStringLiteral("Sobre o degradê"));
    p.gradients << GradientItem{QRectF(145, 60, 140, 30), QColor(255, 0, 0), QColor(0, 0, 255), 0}
                << GradientItem{QRectF(300, 300, 100, 20), QColor(0, 128, 0), QColor(255, 255, 255), 1};
    ChartItem chart;
    chart.rect = QRectF(300, 60, 200, 120);
    chart.title = QStringLiteral("Vendas");
    chart.categories << QStringLiteral("Jan") << QStringLiteral("Fev");
    chart.series << QStringLiteral("2026");
    chart.values << QVector<double>{10, 20};
    p.charts << chart;
    p.richTexts << RichTextItem{QRectF(20, 200, 250, 60), rich};
    r.pages << p;
    return r;
}

// Pixels of a picture drawn for the export (150 dpi) of a rectangle in points.
QJsonArray pixelsOf(double width, double height)
{
    return QJsonArray{qCeil(width * 150 / 72), qCeil(height * 150 / 72)};
}

QJsonObject readBack(const QString& format, const QString& path)
{
    return readExported(QStringLiteral("read_sheet_objects.py"), format, path);
}

void runTo(ExportFilter& filter, const QString& path, const PreparedReport& report)
{
    filter.fileName = path;
    filter.showDialog = false;
    filter.showProgress = false;
    filter.run(report);
}

QJsonObject pictureAt(const QJsonArray& pictures, const QString& cell)
{
    for (const QJsonValue& v : pictures)
        if (v.toObject().value(QStringLiteral("cell")).toString() == cell)
            return v.toObject();
    return {};
}

using Filter = std::function<std::unique_ptr<ExportFilter>()>;

} // namespace

class TestExportsSheets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QFile::exists(QStringLiteral("/usr/bin/python3"))); }

    // The rich text's text in its cell, the gradient's middle colour behind the text on it,
    // charts and gradients as pictures at their cell where the format holds pictures. Where
    // pictures are, their tops start rows of their own (tops 20, 60, 66, 200, 300), and rows
    // are as tall as on the page.
    void spreadsheets_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QStringList>("pictureCells");
        QTest::addColumn<QStringList>("textCells"); // of the text on the gradient, of the rich text
        QTest::newRow("XLSX") << QStringLiteral("xlsx")
                              << Filter([] { return std::unique_ptr<ExportFilter>(new XlsxExport); })
                              // the gradient under a text is its cells' colour only: a picture would hide the text
                              << QStringList{QStringLiteral("C5"), QStringLiteral("C2")}
                              << QStringList{QStringLiteral("B3"), QStringLiteral("A4")};
        QTest::newRow("ODS") << QStringLiteral("ods")
                             << Filter([] { return std::unique_ptr<ExportFilter>(new OdsExport); })
                             << QStringList{QStringLiteral("A2"), QStringLiteral("C2"), QStringLiteral("C5")}
                             << QStringList{QStringLiteral("B3"), QStringLiteral("A4")};
        QTest::newRow("Excel XML") << QStringLiteral("xml")
                                   << Filter([] { return std::unique_ptr<ExportFilter>(new ExcelXmlExport); })
                                   << QStringList() << QStringList{QStringLiteral("B2"), QStringLiteral("A3")};
    }
    void spreadsheets()
    {
        QFETCH(QString, format);
        QFETCH(Filter, filter);
        QFETCH(QStringList, pictureCells);
        QFETCH(QStringList, textCells);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("objetos.") + format);
        runTo(*filter(), path, sample());
        const QJsonObject back = readBack(format, path);
        const QJsonObject cells = back.value(QStringLiteral("cells")).toObject();
        QCOMPARE(cells.value(QStringLiteral("A1")).toString(), QStringLiteral("Título"));
        QCOMPARE(cells.value(textCells[0]).toString(), QStringLiteral("Sobre o degradê"));
        QCOMPARE(cells.value(textCells[1]).toString(), kRichPlain);
        const QJsonObject backgrounds = back.value(QStringLiteral("backgrounds")).toObject();
        QCOMPARE(backgrounds.value(textCells[0]).toString(), QStringLiteral("#800080"));
        QVERIFY(!backgrounds.contains(QStringLiteral("A1")));

        const QJsonArray pictures = back.value(QStringLiteral("pictures")).toArray();
        QCOMPARE(pictures.size(), pictureCells.size());
        if (pictureCells.isEmpty())
            return;
        if (format != QLatin1String("xlsx")) {
            QStringList cellsOfPictures;
            for (const QJsonValue& v : pictures)
                cellsOfPictures << v.toObject().value(QStringLiteral("cell")).toString();
            cellsOfPictures.sort();
            pictureCells.sort();
            QVERIFY2(cellsOfPictures == pictureCells, qPrintable(cellsOfPictures.join(QLatin1Char(' '))));
        }
        // Anchor cell (column, row from 0) and offset from it. The spreadsheet program may
        // anchor a picture at another cell with the offset that reaches the same place.
        struct Expected {
            QString cell;
            int column, row;
            QPointF offset;
            QSizeF size;
        };
        const QVector<Expected> expected{{QStringLiteral("C2"), 2, 1, QPointF(0, 0), QSizeF(200, 120)},
                                         {QStringLiteral("C5"), 2, 4, QPointF(0, 0), QSizeF(100, 20)},
                                         {QStringLiteral("A2"), 0, 1, QPointF(125, 0), QSizeF(140, 30)}};
        const QVector<double> pageTops{0, 60, 0, 0, 300}; // of the pictures' rows
        const bool xlsx = format == QLatin1String("xlsx");
        const QJsonArray lefts = back.value(QStringLiteral("columnLefts")).toArray();
        for (const Expected& e : expected) {
            if (!pictureCells.contains(e.cell))
                continue;
            QJsonObject pic = pictureAt(pictures, e.cell);
            if (xlsx) {
                // In paint order (the gradient, the chart), as listed.
                pic = pictures[pictureCells.indexOf(e.cell)].toObject();
                QVERIFY2(qAbs(pic.value(QStringLiteral("x")).toDouble() - lefts[e.column].toDouble() - e.offset.x()) < 1.5,
                         qPrintable(e.cell));
                // Rows as tall as on the page: the picture as far below the first row (top 20) as there.
                QVERIFY2(qAbs(pic.value(QStringLiteral("y")).toDouble() - (pageTops[e.row] - 20)) < 1,
                         qPrintable(e.cell));
            } else {
                QVERIFY2(qAbs(pic.value(QStringLiteral("xOffset")).toDouble() - e.offset.x()) < 1, qPrintable(e.cell));
                QVERIFY2(qAbs(pic.value(QStringLiteral("yOffset")).toDouble() - e.offset.y()) < 1, qPrintable(e.cell));
            }
            QCOMPARE(pic.value(QStringLiteral("pixels")).toArray(), pixelsOf(e.size.width(), e.size.height()));
            QVERIFY2(qAbs(pic.value(QStringLiteral("width")).toDouble() - e.size.width()) < 1, qPrintable(e.cell));
            QVERIFY2(qAbs(pic.value(QStringLiteral("height")).toDouble() - e.size.height()) < 1, qPrintable(e.cell));
        }
        if (format == QLatin1String("ods")) {
            // Gradients lie behind the cells, the chart over them.
            QVERIFY(pictureAt(pictures, QStringLiteral("A2")).value(QStringLiteral("background")).toBool());
            QVERIFY(!pictureAt(pictures, QStringLiteral("C2")).value(QStringLiteral("background")).toBool());
        }
    }

    // Formats of text only carry the rich text's plain text.
    void texts_data()
    {
        QTest::addColumn<std::function<QByteArray(const PreparedReport&)>>("render");
        QTest::addColumn<QStringList>("expected");
        using Render = std::function<QByteArray(const PreparedReport&)>;
        QTest::newRow("CSV") << Render([](const PreparedReport& r) { return CsvExport().render(r); })
                             << QStringList{QStringLiteral("\"Negrito normal\nSegundo parágrafo\"")};
        QTest::newRow("text") << Render([](const PreparedReport& r) { return TextExport().render(r); })
                              << QStringList{QStringLiteral("Negrito normal"), QStringLiteral("Segundo parágrafo")};
        QTest::newRow("DBF") << Render([](const PreparedReport& r) { return DbfExport().render(r); })
                             << QStringList{QStringLiteral("Negrito normal Segundo parágrafo")};
            QTest::newRow("matrix text") << Render([](const PreparedReport& r) { return MatrixTextExport().render(r); })
                                     << QStringList{QStringLiteral("\r\nNegrito normal\r\nSegundo parágrafo\r\n")};
    }
    void texts()
    {
        QFETCH(std::function<QByteArray(const PreparedReport&)>, render);
        QFETCH(QStringList, expected);
        const QString out = fromWindows1252(render(sample()));
        for (const QString& e : expected)
            QVERIFY2(out.contains(e), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("Sobre o degradê")));
    }

    void matrixTextBreaksLongParagraphs()
    {
        PreparedReport r = sample(QStringLiteral("<p>um dois tres quatro cinco seis sete oito nove dez onze doze</p>"));
        r.pages[0].richTexts[0].rect.setWidth(100); // 14 characters
        const QString out = fromWindows1252(MatrixTextExport().render(r));
        QVERIFY2(out.contains(QStringLiteral("\r\num dois tres\r\nquatro cinco\r\nseis sete oito\r\nnove dez onze\r\ndoze\r\n")),
                 qPrintable(out));
    }

    // The web pages: pictures of the chart and both gradients, the rich text's formats, the
    // report's stacking, and nothing of a rich text beyond its subset.
    void webPages_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QString>("rich");
        const Filter html([] { return std::unique_ptr<ExportFilter>(new HtmlExport); });
        const Filter html5([] { return std::unique_ptr<ExportFilter>(new HtmlExport(true)); });
        const Filter html4([] { return std::unique_ptr<ExportFilter>(new Html4DivExport); });
        QTest::newRow("HTML") << html << kRich;
        QTest::newRow("HTML 5 embedded") << html5 << kRich;
        QTest::newRow("HTML 4") << html4 << kRich;
        QTest::newRow("HTML, hostile rich text") << html << kHostile;
        QTest::newRow("HTML 4, hostile rich text") << html4 << kHostile;
    }
    void webPages()
    {
        QFETCH(Filter, filter);
        QFETCH(QString, rich);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("objetos.html"));
        runTo(*filter(), path, sample(rich));
        const QJsonObject back = readBack(QStringLiteral("html"), path);

        const QJsonArray pictures = back.value(QStringLiteral("pictures")).toArray();
        QCOMPARE(pictures.size(), 3);
        // Paint order: the gradients, the chart.
        QCOMPARE(pictures[0].toObject().value(QStringLiteral("pixels")).toArray(), pixelsOf(140, 30));
        QVERIFY(pictures[0].toObject().value(QStringLiteral("style")).toString().contains(QStringLiteral("left:145.00pt;top:60.00pt")));
        QCOMPARE(pictures[1].toObject().value(QStringLiteral("pixels")).toArray(), pixelsOf(100, 20));
        QCOMPARE(pictures[2].toObject().value(QStringLiteral("pixels")).toArray(), pixelsOf(200, 120));
        QCOMPARE(back.value(QStringLiteral("order")).toArray(),
                 QJsonArray({"img", "img", "img", "r", "t", "t", "t"}));

        const QJsonArray richTexts = back.value(QStringLiteral("rich")).toArray();
        QCOMPARE(richTexts.size(), 1);
        QVERIFY(richTexts[0].toObject().value(QStringLiteral("style")).toString().contains(QStringLiteral("left:20.00pt;top:200.00pt")));
        const QString plain = richTexts[0].toObject().value(QStringLiteral("text")).toString();
        QVERIFY2(plain.startsWith(QStringLiteral("Negrito normal")), qPrintable(plain));
        QVERIFY2(plain.contains(QStringLiteral("\nSegundo")) && plain.contains(QStringLiteral("parágrafo")), qPrintable(plain));
        QVERIFY2(!plain.contains(QStringLiteral("alert")), qPrintable(plain));

        // Inside the rich text only the subset, with its attributes and safe values.
        const QSet<QString> tags{"p", "br", "b", "i", "u", "s", "span"};
        static const QRegularExpression subsetValue(QStringLiteral(
            "^(center|right|justify|((color:#[0-9a-f]{6}|font-size:[0-9.]+pt|font-family:[\\w -]+)(; |$))+)$"));
        QStringList seen;
        for (const QJsonValue& v : back.value(QStringLiteral("inside")).toArray()) {
            const QString tag = v.toObject().value(QStringLiteral("tag")).toString();
            seen << tag;
            QVERIFY2(tags.contains(tag), qPrintable(tag));
            const QJsonObject attrs = v.toObject().value(QStringLiteral("attrs")).toObject();
            for (auto it = attrs.begin(); it != attrs.end(); ++it) {
                QVERIFY2((tag == QLatin1String("p") && it.key() == QLatin1String("align")) ||
                             (tag == QLatin1String("span") && it.key() == QLatin1String("style")),
                         qPrintable(tag + QLatin1Char(' ') + it.key()));
                const QString value = it.value().toString();
                QVERIFY2(subsetValue.match(value).hasMatch(), qPrintable(value));
            }
        }
        QVERIFY2(seen.contains(QStringLiteral("b")), qPrintable(seen.join(QLatin1Char(' '))));
        QCOMPARE(seen.count(QStringLiteral("p")), 2);
        // Nowhere in the page.
        const QJsonArray all = back.value(QStringLiteral("tags")).toArray();
        for (const char* banned : {"script", "iframe", "object", "embed"})
            QVERIFY2(!all.contains(QJsonValue(QLatin1String(banned))), banned);
    }

    // A text painted under the chart (the page's own order) stays under it in the page.
    void webPagesKeepThePagesOrder()
    {
        PreparedReport r = sample();
        // Gradients, texts, then the chart and the rich text.
        r.pages[0].order = {{ItemList::Gradients, 2}, {ItemList::Texts, 3}, {ItemList::Charts, 1}, {ItemList::RichTexts, 1}};
        for (const bool four : {false, true}) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("ordem.html"));
            std::unique_ptr<ExportFilter> filter(four ? static_cast<ExportFilter*>(new Html4DivExport)
                                                      : new HtmlExport);
            runTo(*filter, path, r);
            QCOMPARE(readBack(QStringLiteral("html"), path).value(QStringLiteral("order")).toArray(),
                     QJsonArray({"img", "img", "t", "t", "t", "img", "r"}));
        }
    }

    // The same picture drawn on many pages is written once.
    void repeatedPicturesWrittenOnce()
    {
        PreparedReport r = sample();
        r.pages << r.pages[0] << r.pages[0];
        const Html4DivExport::Output out = Html4DivExport().render(r, QStringLiteral("objetos"));
        QCOMPARE(out.pictures.size(), 3);
        QList<QPair<QString, QByteArray>> files;
        HtmlExport().render(r, QStringLiteral("objetos.files"), &files);
        QCOMPARE(files.size(), 3);
    }
};

QTEST_MAIN(TestExportsSheets)
#include "test_exports_sheets.moc"
