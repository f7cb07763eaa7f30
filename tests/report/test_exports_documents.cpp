// Lines, frames, pictures of charts and gradients and formatted texts in the document exports
// (DOCX, ODT, PPTX, RTF), read back with a reader of each format
// (tests/report/readers/read_documents.py): every item at its place with its look, and items
// that overlap stacked in the order the page paints them.
#include "support/TestSupport.h"
#include "ReaderSupport.h"

#include "platform/report/PagePainter.h"
#include "platform/report/export/DocumentItems.h"
#include "platform/report/export/DocxExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/RtfExport.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtMath>
#include <QtTest>

#include <memory>

using namespace platform;
using namespace platform::report;

namespace {

// Two paragraphs: the first centred, with a bold run and a red span; the second holds angle
// brackets and an ampersand written as entities, a literal %1, braces and a backslash. The tests
// expect all of these back as plain text, with %1 left as it is.
const char* const kRichHtml = "<p align=\"center\"><b>Total</b> <span style=\"color:#ff0000\">vermelho</span></p>"
                              "<p>segunda &lt;%1&gt; {x} \\ &amp;</p>";

// Page 1 paints by kind: a gradient, a framed filled rectangle with a text on it, a chart, a
// formatted text, two lines (one rising), a picture. Page 2 paints in an order of its own,
// every item over all before it: frame A, gradient, text, frame B, line.
PreparedReport sample()
{
    // On page 1, with the one-point margin used by the stacking check, only the framed rectangle
    // and the text on it overlap. On page 2 every pair overlaps: the line at y=140 runs from x=100
    // to 400 and crosses all the others, so z must rise strictly in paint order.
    PreparedReport r;
    r.title = QStringLiteral("Desenhos");
    r.fonts << FontSpec{QStringLiteral("Liberation Sans"), 10};
    PreparedPage p1;
    p1.size = QSizeF(595, 842);
    p1.gradients << GradientItem{QRectF(40, 40, 200, 100), QColor(255, 0, 0), QColor(0, 0, 255), 0};
    p1.rects << RectItem{QRectF(50, 160, 200, 80), QColor(255, 204, 0), QColor(0, 0, 255), 2};
    ChartItem chart;
    chart.rect = QRectF(300, 40, 200, 150);
    chart.title = QStringLiteral("Vendas");
    chart.categories = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    chart.series = QStringList{QStringLiteral("2026")};
    chart.values = {{1, 2, 3}};
    p1.charts << chart;
    p1.richTexts << RichTextItem{QRectF(300, 220, 200, 60), QString::fromLatin1(kRichHtml)};
    p1.lines << LineItem{QPointF(40, 300), QPointF(500, 320), 1.5, QColor(0, 128, 0)};
    p1.lines << LineItem{QPointF(40, 400), QPointF(200, 350), 1, QColor(128, 0, 128)};
    TextItem t;
    t.rect = QRectF(60, 170, 100, 14);
    t.text = QStringLiteral("Sobre o quadro");
    p1.texts << t;
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    r.images << logo;
    p1.images << ImageItem{QRectF(500, 400, 30, 30), 0};

    PreparedPage p2;
    p2.size = QSizeF(595, 842);
    // An invalid QColor frame stands for no frame. The drawings test then expects an empty stroke
    // and does not check the width.
    p2.rects << RectItem{QRectF(100, 100, 200, 100), QColor(204, 204, 204), QColor(), 0.5};
    p2.gradients << GradientItem{QRectF(150, 120, 200, 100), QColor(255, 255, 255), QColor(0, 0, 0), 1};
    t.rect = QRectF(160, 130, 100, 14);
    t.text = QStringLiteral("Coberto");
    p2.texts << t;
    p2.rects << RectItem{QRectF(140, 110, 80, 60), QColor(0, 255, 0), QColor(0, 0, 0), 1};
    p2.lines << LineItem{QPointF(100, 140), QPointF(400, 140), 2, QColor(0, 0, 0)};
    // Each run has one item: rects[0], the gradient, the text, rects[1], then the line. Frame B
    // (rects[1]) is therefore painted after the text, which is why noPictures expects it in front
    // of the text layer.
    p2.order = {PaintRun{ItemList::Rects, 1}, PaintRun{ItemList::Gradients, 1}, PaintRun{ItemList::Texts, 1},
                PaintRun{ItemList::Rects, 1}, PaintRun{ItemList::Lines, 1}};
    r.pages << p1 << p2;
    return r;
}

// Returns the reader script's JSON for the exported file. The test uses its "pages" array, which
// holds one array of item objects per page.
QJsonObject readBack(const QString& format, const QString& path)
{
    return readExported(QStringLiteral("read_documents.py"), format, path);
}

// Any format other than docx, odt or pptx gets the RTF filter, so the four data rows reach all
// four filters.
std::unique_ptr<ExportFilter> filterFor(const QString& format)
{
    if (format == QLatin1String("docx"))
        return std::make_unique<DocxExport>();
    if (format == QLatin1String("odt"))
        return std::make_unique<OdtExport>();
    if (format == QLatin1String("pptx"))
        return std::make_unique<PptxExport>();
    return std::make_unique<RtfExport>();
}

// Plain and formatted texts are both read back as "text". Images, charts and gradients fall to the
// default and are all expected as "picture", each checked as a PNG below.
QString kindOf(ItemList list)
{
    switch (list) {
    case ItemList::Texts:
    case ItemList::RichTexts: return QStringLiteral("text");
    case ItemList::Rects: return QStringLiteral("rect");
    case ItemList::Lines: return QStringLiteral("line");
    default: return QStringLiteral("picture");
    }
}

// The rectangle in page points where the item must be found. For a line it is the normalized box
// of its ends: (40,400)-(200,350) becomes x 40, y 350, w 160, h 50.
QRectF placeOf(const PreparedPage& page, const PaintedItem& item)
{
    switch (item.list) {
    case ItemList::Texts: return page.texts[item.index].rect;
    case ItemList::RichTexts: return page.richTexts[item.index].rect;
    case ItemList::Rects: return page.rects[item.index].rect;
    // normalized() makes a rising line's box start at its upper end, so the width and height are
    // positive.
    case ItemList::Lines: return QRectF(page.lines[item.index].from, page.lines[item.index].to).normalized();
    case ItemList::Images: return page.images[item.index].rect;
    case ItemList::Charts: return page.charts[item.index].rect;
    case ItemList::Gradients: return page.gradients[item.index].rect;
    }
    return {};
}

// Allows 0.06 of a point either way: 40.05 matches 40, but 40.1 does not.
bool near(double a, double b) { return qAbs(a - b) < 0.06; }

// The item of the file of that kind at that place.
QJsonObject findItem(const QJsonArray& items, const QString& kind, const QRectF& r)
{
    // The first item of the same kind whose x, y, w and h are all near the expected place is the
    // one returned.
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("kind")).toString() == kind && near(o.value(QStringLiteral("x")).toDouble(), r.x()) &&
            near(o.value(QStringLiteral("y")).toDouble(), r.y()) && near(o.value(QStringLiteral("w")).toDouble(), r.width()) &&
            near(o.value(QStringLiteral("h")).toDouble(), r.height()))
            return o;
    }
    // No match gives an empty object, which the caller reports through isEmpty().
    return {};
}

// Joins the text of every run in order, so a paragraph split into runs by look still compares as
// one string.
QString paragraphText(const QJsonObject& paragraph)
{
    QString text;
    for (const QJsonValue& run : paragraph.value(QStringLiteral("runs")).toArray())
        text += run.toObject().value(QStringLiteral("text")).toString();
    return text;
}

// The run of a paragraph that holds `part`.
QJsonObject runWith(const QJsonObject& paragraph, const QString& part)
{
    for (const QJsonValue& run : paragraph.value(QStringLiteral("runs")).toArray())
        if (run.toObject().value(QStringLiteral("text")).toString().contains(part))
            return run.toObject();
    return {};
}

} // namespace

class TestExportsDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per export filter. All four must pass the same checks on the same sample report.
    void drawings_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("docx") << QStringLiteral("docx");
        QTest::newRow("odt") << QStringLiteral("odt");
        QTest::newRow("pptx") << QStringLiteral("pptx");
        QTest::newRow("rtf") << QStringLiteral("rtf");
    }
    void drawings()
    {
        QFETCH(QString, format);
        ui::ScriptedInteraction seam;
        const PreparedReport report = sample();
        std::unique_ptr<ExportFilter> filter = filterFor(format);
        // The format name doubles as the file extension, and the file is placed in the test's
        // temporary folder.
        filter->fileName = testsupport::tempFolder() + QStringLiteral("desenhos.") + format;
        // Dialog and progress are turned off, so run() only writes the file that readBack then
        // opens.
        filter->showDialog = false;
        filter->showProgress = false;
        filter->run(report);
        const QJsonArray pages = readBack(format, filter->fileName).value(QStringLiteral("pages")).toArray();
        // Two pages are expected, one per page of sample().
        QCOMPARE(pages.size(), 2);

        for (int p = 0; p < report.pages.size(); ++p) {
            const PreparedPage& page = report.pages[p];
            const QJsonArray items = pages[p].toArray();
            // The items in the order the page paints them. Index i here lines up with z[i] for the
            // stacking check at the end.
            const QVector<PaintedItem> sequence = paintSequence(page);
            // Together with findItem for each painted item, this count check stops any item from
            // being dropped or written twice.
            QCOMPARE(items.size(), sequence.size()); // nothing left out, nothing twice
            QVector<double> z;
            for (const PaintedItem& painted : sequence) {
                const QRectF place = placeOf(page, painted);
                const QJsonObject found = findItem(items, kindOf(painted.list), place);
                const QString what = QStringLiteral("page %1, %2 at %3,%4")
                                         .arg(p + 1)
                                         .arg(kindOf(painted.list))
                                         .arg(place.x())
                                         .arg(place.y());
                QVERIFY2(!found.isEmpty(), qPrintable(what));
                // The z values are gathered in paint order; they are read only in the overlap loop
                // after this switch.
                z << found.value(QStringLiteral("z")).toDouble();
                switch (painted.list) {
                case ItemList::Rects: {
                    const RectItem& r = page.rects[painted.index];
                    // Colours are compared lowercased against QColor::name(), which gives #rrggbb
                    // in lowercase.
                    QCOMPARE(found.value(QStringLiteral("fill")).toString().toLower(), r.fill.name());
                    // When there is no frame, the reader must report an empty stroke, and the
                    // stroke width is not checked.
                    QCOMPARE(found.value(QStringLiteral("stroke")).toString().toLower(),
                             r.frame.isValid() ? r.frame.name() : QString());
                    if (r.frame.isValid())
                        QVERIFY2(near(found.value(QStringLiteral("strokeWidth")).toDouble(), r.frameWidth), qPrintable(what));
                    break;
                }
                case ItemList::Lines: {
                    const LineItem& l = page.lines[painted.index];
                    QCOMPARE(found.value(QStringLiteral("color")).toString().toLower(), l.color.name());
                    QVERIFY(near(found.value(QStringLiteral("width")).toDouble(), l.width));
                    // The same two ends, in either direction.
                    const QPointF a(found.value(QStringLiteral("x1")).toDouble(), found.value(QStringLiteral("y1")).toDouble());
                    const QPointF b(found.value(QStringLiteral("x2")).toDouble(), found.value(QStringLiteral("y2")).toDouble());
                    auto same = [](QPointF u, QPointF v) { return near(u.x(), v.x()) && near(u.y(), v.y()); };
                    QVERIFY2((same(a, l.from) && same(b, l.to)) || (same(a, l.to) && same(b, l.from)), qPrintable(what));
                    break;
                }
                case ItemList::Images:
                case ItemList::Charts:
                case ItemList::Gradients: {
                    // A valid PNG: the picture's own pixels, charts and gradients at 150 dpi.
                    QSize expected(8, 8);
                    if (painted.list != ItemList::Images)
                        expected = QSize(qCeil(place.width() * 150 / 72), qCeil(place.height() * 150 / 72));
                    QCOMPARE(found.value(QStringLiteral("png")).toArray(), QJsonArray({expected.width(), expected.height()}));
                    break;
                }
                case ItemList::Texts: {
                    const QJsonArray paragraphs = found.value(QStringLiteral("paragraphs")).toArray();
                    QCOMPARE(paragraphs.size(), 1);
                    QCOMPARE(paragraphText(paragraphs[0].toObject()), page.texts[painted.index].text);
                    break;
                }
                case ItemList::RichTexts: {
                    // Text, not a picture: runs with their looks, paragraphs with their alignment.
                    const QJsonArray paragraphs = found.value(QStringLiteral("paragraphs")).toArray();
                    // One paragraph for each <p> in kRichHtml.
                    QCOMPARE(paragraphs.size(), 2);
                    const QJsonObject first = paragraphs[0].toObject();
                    QCOMPARE(first.value(QStringLiteral("align")).toString(), QStringLiteral("center"));
                    QCOMPARE(paragraphText(first), QStringLiteral("Total vermelho"));
                    const QJsonObject bold = runWith(first, QStringLiteral("Total"));
                    QVERIFY(bold.value(QStringLiteral("bold")).toBool());
                    // The bold run must stop before "vermelho": runs of different looks are not
                    // merged.
                    QVERIFY(!bold.value(QStringLiteral("text")).toString().contains(QStringLiteral("vermelho")));
                    const QJsonObject red = runWith(first, QStringLiteral("vermelho"));
                    QVERIFY(!red.value(QStringLiteral("bold")).toBool());
                    QCOMPARE(red.value(QStringLiteral("color")).toString().toLower(), QStringLiteral("#ff0000"));
                    // The span sets only the colour, so the size stays at 10, the same size the
                    // richParagraphs rows expect for unsized text.
                    QCOMPARE(red.value(QStringLiteral("size")).toDouble(), 10.0);
                    const QJsonObject second = paragraphs[1].toObject();
                    QCOMPARE(second.value(QStringLiteral("align")).toString(), QStringLiteral("left"));
                    // The entities come back decoded. The braces, backslash and %1 come back
                    // unchanged in every format.
                    QCOMPARE(paragraphText(second), QStringLiteral("segunda <%1> {x} \\ &"));
                    QVERIFY(!runWith(second, QStringLiteral("segunda")).value(QStringLiteral("bold")).toBool());
                    break;
                }
                }
            }
            // Items that overlap are stacked as painted.
            for (int i = 0; i < sequence.size(); ++i)
                for (int j = i + 1; j < sequence.size(); ++j) {
                    // Each place is grown by one point on every side. This makes a zero-height
                    // line such as y=140 (becoming 139 to 141) overlap what it crosses, and makes
                    // touching items count as overlapping.
                    const QRectF a = placeOf(page, sequence[i]).adjusted(-1, -1, 1, 1);
                    const QRectF b = placeOf(page, sequence[j]).adjusted(-1, -1, 1, 1);
                    // For each overlapping pair, the item painted earlier must have a strictly
                    // lower z. Equal z values fail.
                    if (a.intersects(b))
                        QVERIFY2(z[i] < z[j], qPrintable(QStringLiteral("page %1: item %2 is not below item %3")
                                                               .arg(p + 1)
                                                               .arg(i)
                                                               .arg(j)));
                }
        }
    }

    // The texts of formatted text as runs: looks kept, neighbours of one look joined.
    void richParagraphs_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("runs");    // "text|b|#color|size" per run, paragraphs split by "/"
        QTest::newRow("plain") << QStringLiteral("<p>um dois</p>") << QStringList{"um dois|-|#000000|10"};
        QTest::newRow("bold and colour")
            << QString::fromLatin1(kRichHtml)
            << QStringList{"Total|b|#000000|10", " |-|#000000|10", "vermelho|-|#ff0000|10", "/",
                           "segunda <%1> {x} \\ &|-|#000000|10"};
        // The <br> stays inside its run as "\n", and the 14pt size ends at </span>, so " fim" is a
        // separate run at 10.
        QTest::newRow("size and break")
            << QStringLiteral("<p><span style=\"font-size:14pt\">grande<br>linha</span> fim</p>")
            << QStringList{"grande\nlinha|-|#000000|14", " fim|-|#000000|10"};
        // The empty paragraph gives no runs, so it appears only as the trailing "/" separator.
        QTest::newRow("empty paragraph") << QStringLiteral("<p>a</p><p></p>") << QStringList{"a|-|#000000|10", "/"};
    }
    void richParagraphs()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, runs);
        QStringList got;
        // Qualified to reach the free function, because this slot has the same name.
        const QVector<RichParagraph> paragraphs = platform::report::richParagraphs(html);
        // "/" goes between paragraphs, never before the first.
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                got << QStringLiteral("/");
            for (const RichRun& r : paragraphs[i].runs)
                got << QStringLiteral("%1|%2|%3|%4")
                           .arg(r.text, r.font.bold ? QStringLiteral("b") : QStringLiteral("-"), r.color.name(),
                                QString::number(r.font.pointSize));
        }
        QCOMPARE(got, runs);
    }

    // Without pictures, nothing is written as a picture: pictures, charts and gradients alike.
    void noPictures()
    {
        // Both pages are built with pictures off. No item may come from the image, chart or
        // gradient lists.
        const PreparedReport report = sample();
        for (const QVector<DocumentItem>& items :
             {documentItems(report, report.pages[0], false), documentItems(report, report.pages[1], false)})
            for (const DocumentItem& d : items)
                QVERIFY(d.item.list != ItemList::Images && d.item.list != ItemList::Charts &&
                        d.item.list != ItemList::Gradients);
        // A drawing over a text, and one over that drawing, go in front of the text layer.
        const QVector<DocumentItem> second = documentItems(report, report.pages[1], true);
        // overText for page 2's items, taken in documentItems' order.
        QVector<bool> front;
        for (const DocumentItem& d : second)
            front << d.overText;
        // Frame A, the gradient and the text stay behind. Frame B, painted over the text, and the
        // line, painted over frame B, go in front.
        QCOMPARE(front, QVector<bool>({false, false, false, true, true}));
    }
};

// QTEST_MAIN gives the test its main(), which runs each private slot above, with the _data slots
// feeding their matching tests.
QTEST_MAIN(TestExportsDocuments)
#include "test_exports_documents.moc"
