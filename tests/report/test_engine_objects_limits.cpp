// Rich texts that grow their band and go on over pages, cross-tabs longer or wider than a
// page, charts and cross-tabs over the rows of their group or master row, and the page
// count inside barcodes and rich texts: checked in the prepared pages and in the PDF.
#include "support/TestSupport.h"

#include "platform/report/Barcode.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/RichText.h"
#include "platform/report/export/PdfExport.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

using namespace platform;
using namespace platform::report;
using V = script::Value;

namespace {

// Rows given by the test.
class MemoryData : public ReportDataSet {
public:
    // Fields and rows are kept as given: each inner vector is one row, with its values in the
    // order of the field names. An out-of-range field index gives an empty name because of
    // QStringList::value.
    MemoryData(const QString& name, QStringList fields, QVector<QVector<V>> rows)
        : m_fields(std::move(fields)), m_rows(std::move(rows))
    {
        setName(name);
    }
    int fieldCount() const override { return int(m_fields.size()); }
    QString fieldName(int i) const override { return m_fields.value(i); }
    int rowCount() const override { return int(m_rows.size()); }
    V value(int row, int field) const override { return m_rows[row][field]; }

private:
    QStringList m_fields;
    QVector<QVector<V>> m_rows;
};

// Every object starts at font size 8. Tests that must tell an object's texts apart raise or lower
// this afterwards, as the cross-tabs do with 9 and 7.
ReportObject object(ObjectKind kind, const QString& name, Length left, Length top, Length width, Length height,
                    const QString& text = QString())
{
    ReportObject o;
    o.kind = kind;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.text = text;
    o.font.size = 8;
    return o;
}

// The data set name stays empty unless given. Only data bands and detail bands in these tests pass
// one.
Band band(BandType type, const QString& name, Length height, QVector<ReportObject> objects = {},
          const QString& dataSet = {})
{
    Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.objects = std::move(objects);
    b.dataSet = dataSet;
    return b;
}

// Prepared rectangles are in points, so template lengths go through toPoints before any comparison
// with them.
double pt(Length l) { return toPoints(l); }


// The pages of the report's PDF as pdftotext reads them (empty without poppler).
QStringList pdfPages(const PreparedReport& r, const QString& name)
{
    // An empty list means pdftotext could not be found. Every caller turns that into QSKIP after
    // its prepared-page checks have already run.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return {};
    const QString file = testsupport::tempFolder() + QLatin1Char('/') + name + QStringLiteral(".pdf");
    PdfExport::write(r, file);
    // "-raw" keeps the text in content-stream order, and "-" sends it to standard output.
    // pdftotext ends each page with a form feed, so splitting on '\f' gives one entry per page.
    // The entry after the last form feed can be empty.
    QStringList pages = testsupport::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // Collapsing whitespace lets pieces that were broken across PDF lines still match as one
    // phrase with single spaces.
    for (QString& p : pages)
        p = p.simplified();
    return pages;
}

// Whether the pieces stand in the text in this order.
bool inOrder(const QString& text, const QStringList& pieces, QString* missing)
{
    // Each piece is searched from the end of the previous match, so pieces must appear in order
    // and must not overlap. For text "a b c" and pieces {"b","a"}: "b" is found at 2 and the
    // search resumes at 3, where "a" is not found, so "a" is written to *missing.
    qsizetype from = 0;
    for (const QString& piece : pieces) {
        const qsizetype at = text.indexOf(piece, from);
        if (at < 0) {
            *missing = piece;
            return false;
        }
        // Moving past the whole piece stops the same occurrence from matching a repeated piece.
        // Only a second "Cliente 1" further on could match it again.
        from = at + piece.size();
    }
    return true;
}

// Only an exact match counts, and the first one in the page's text order is returned. The pointer
// stays valid only while the page is alive; null means no match.
const TextItem* findText(const PreparedPage& page, const QString& text)
{
    for (const TextItem& t : page.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// A chart's values as "category=value;..." per series.
QString chartText(const ChartItem& c)
{
    // Only the first series is read. A missing value becomes 0 through value(k). QString::number
    // ignores the default locale, so 11.5 prints as "11.5", not "11,5": categories {2023,2024}
    // with values {5,7} give "2023=5;2024=7".
    QStringList parts;
    for (int k = 0; k < c.categories.size(); ++k)
        parts << c.categories[k] + QLatin1Char('=') + QString::number(c.values.value(0).value(k));
    return parts.join(QLatin1Char(';'));
}

} // namespace

class TestEngineObjectsLimits : public QObject {
    Q_OBJECT

    static PreparedReport prepare(const Template& t, const QList<ReportDataSet*>& data)
    {
        // The data sets are handed over as pointers to objects on the caller's stack. They outlive
        // prepare(), which returns the finished report by value.
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("LIMITES.FR3"));
        for (ReportDataSet* d : data)
            engine.addDataSet(d);
        return engine.prepare();
    }

    // The charts are built from a template query instead of a memory data set, and the group rows
    // come out of the database.
    static QStringList groupCharts(QSqlDatabase pg)
    {
        QSqlQuery q(pg);
        // On any SQL failure the error text comes back as the only element. The caller's
        // comparison then fails and shows that message.
        if (!q.exec(QStringLiteral("CREATE TABLE VENDAS (REGIAO VARCHAR(10), ANO INTEGER, VALOR NUMERIC(10,2))")))
            return {q.lastError().text()};
        // Sul has two 2023 rows (10 and 1.5), so its 2023 category is expected to add up to 11.5.
        if (!q.exec(QStringLiteral("INSERT INTO VENDAS VALUES ('Norte',2023,5),('Norte',2024,7),('Sul',2023,10),"
                                      "('Sul',2024,20),('Sul',2023,1.5)")))
            return {q.lastError().text()};
        ReportObject chart = object(ObjectKind::Chart, QStringLiteral("Grafico"), 0, 0, 600, 300);
        chart.chart.dataSet = QStringLiteral("V");
        // PostgreSQL folds unquoted identifiers to lower case, so the query's columns arrive as
        // "regiao", "ano" and "valor". The chart and the group condition name them that way.
        chart.chart.categoryField = QStringLiteral("ano");
        chart.chart.valueFields = QStringList{QStringLiteral("valor")};
        Template t;
        t.queries << QueryDef{QStringLiteral("V"), QStringLiteral("SELECT REGIAO, ANO, VALOR FROM VENDAS ORDER BY REGIAO, ANO")};
        Band header = band(BandType::GroupHeader, QStringLiteral("Grupo"), 50);
        header.condition = QStringLiteral("<V.\"regiao\">");
        // The footer is 350 high so the 300-high chart fits inside it. The data band prints
        // nothing of its own.
        t.bands << header << band(BandType::MasterData, QStringLiteral("Dados"), 50, {}, QStringLiteral("V"))
                << band(BandType::GroupFooter, QStringLiteral("Fim"), 350, {chart});
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("PG.FR3"));
        engine.setConnection(pg);
        const PreparedReport r = engine.prepare();
        QStringList got;
        // One chart text is collected per footer that was printed, in page order. One region
        // equals one entry.
        for (const PreparedPage& p : r.pages)
            for (const ChartItem& c : p.charts)
                got << chartText(c);
        return got;
    }

private slots:
    // The Brazilian locale formats numbers with '.' for thousands and ',' for decimals. That is
    // why the cross-tab cells are expected as "20.100,00" and "11,50".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // A rich text set to grow takes the height of its text, grows its band and pushes what is
    // below it; taller than the room left it goes on over the next pages, cut between lines,
    // every paragraph printed once, and what is below it follows its end.
    void richTextGrowsItsBand_data()
    {
        // paragraphs sets how long the rich text is, bandType sets which band holds it, and
        // minPages is the fewest pages expected.
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<int>("bandType");
        QTest::addColumn<int>("minPages");
        // Eight paragraphs fit on one page, and this row requires exactly one page. 140 paragraphs
        // must run over at least three pages.
        QTest::newRow("fits, in a data band") << 8 << int(BandType::MasterData) << 1;
        QTest::newRow("over pages, in a data band") << 140 << int(BandType::MasterData) << 3;
        QTest::newRow("over pages, in the title") << 140 << int(BandType::ReportTitle) << 3;
    }

    void richTextGrowsItsBand()
    {
        QFETCH(int, paragraphs);
        QFETCH(int, bandType);
        QFETCH(int, minPages);
        // One row prints the data band once. The title band still resolves the field from "Um".
        MemoryData one(QStringLiteral("Um"), {QStringLiteral("NOME")}, {{V("Ana")}});
        QString html;
        // The field reference is HTML-escaped inside the markup. The checks expect it to come out
        // as "Ana", so the engine has to read it through the entities.
        for (int k = 1; k <= paragraphs; ++k)
            html += QStringLiteral("<p>Paragrafo %1 de <b>[&lt;Um.&quot;NOME&quot;&gt;]</b> com algumas palavras a "
                                   "mais para quebrar a linha no meio do texto formatado</p>")
                        .arg(k);
        // The rich text spans 0–1000 across and 0–50 down. "Abaixo" starts at 70, 20 below it, and
        // is pushed. "Lado" starts at 1200, beside the rich text, and must stay where it is.
        ReportObject rich = object(ObjectKind::RichText, QStringLiteral("Rico"), 0, 0, 1000, 50, html);
        rich.growToFit = true;
        ReportObject below = object(ObjectKind::Text, QStringLiteral("Abaixo"), 0, 70, 500, 40, QStringLiteral("abaixo"));
        ReportObject aside = object(ObjectKind::Text, QStringLiteral("Lado"), 1200, 70, 500, 40, QStringLiteral("ao lado"));
        Template t;
        // Only a data band gets the data set name; the title band has none.
        t.bands << band(BandType(bandType), QStringLiteral("Banda"), 120, {rich, below, aside},
                        bandType == int(BandType::MasterData) ? QStringLiteral("Um") : QString())
                << band(BandType::ReportSummary, QStringLiteral("Fim"), 50,
                        {object(ObjectKind::Text, QStringLiteral("Depois"), 0, 0, 500, 40, QStringLiteral("depois"))});
        const PreparedReport r = prepare(t, {&one});
        QVERIFY2(r.pages.size() >= minPages, qPrintable(QString::number(r.pages.size())));
        if (minPages == 1)
            QCOMPARE(r.pages.size(), 1);

        // These are the printable area's top and bottom in points. Every rich part must lie
        // between them.
        const double top = pt(t.page.marginTop), bottom = pt(t.page.pageHeight() - t.page.marginBottom);
        QString plain;
        int lastRichPage = -1;
        double lastRichBottom = 0;
        for (int p = 0; p < r.pages.size(); ++p)
            for (const RichTextItem& item : r.pages[p].richTexts) {
                QVERIFY(item.rect.top() >= top - 0.01 && item.rect.bottom() <= bottom + 0.01);
                // the part's text fits its rectangle (nothing cut off at the bottom)
                QVERIFY2(richTextHeight(item.html, item.rect.width()) <= item.rect.height() + 0.5,
                         qPrintable(QStringLiteral("page %1").arg(p + 1)));
                // A space between parts keeps the last word of one part from merging with the
                // first word of the next.
                plain += richTextPlain(item.html) + QLatin1Char(' ');
                lastRichPage = p;
                lastRichBottom = item.rect.bottom();
            }
        // Every paragraph once, in order, the field's value in each.
        QStringList want;
        for (int k = 1; k <= paragraphs; ++k)
            want << QStringLiteral("Paragrafo %1 de Ana com").arg(k);
        QString missing;
        plain = plain.simplified();
        QVERIFY2(inOrder(plain, want, &missing), qPrintable(missing));
        QCOMPARE(plain.count(QStringLiteral("Paragrafo ")), paragraphs);

        // The expected height is measured on the template HTML with the escaped field replaced by
        // "Ana", at the object's width of 1000. This changes t's copy of the text, which is not
        // read again.
        const double height = richTextHeight(t.bands[0].objects[0].text.replace(QLatin1String("[&lt;Um.&quot;NOME&quot;&gt;]"),
                                                                               QLatin1String("Ana")),
                                             pt(1000));
        // The text below must appear on the page where the last rich part was drawn.
        const TextItem* under = findText(r.pages[lastRichPage], QStringLiteral("abaixo"));
        QVERIFY2(under, "the text below the rich text is on the page where it ends");
        if (r.pages.size() == 1) {
            // Grown to the text's height, the text below pushed by as much, the one beside not.
            const RichTextItem& item = r.pages[0].richTexts[0];
            // Requiring more than 200 proves the eight paragraphs really outgrow the 50-high
            // object, so growth is exercised.
            QVERIFY(height > pt(200));
            QVERIFY(qAbs(item.rect.height() - height) < 0.01);
            // The text below moves down by exactly the growth, height − 50. Its new top is the
            // band top + 70 + height − 50.
            QVERIFY(qAbs(under->rect.top() - (top + pt(70) + height - pt(50))) < 0.01);
            QVERIFY(qAbs(findText(r.pages[0], QStringLiteral("ao lado"))->rect.top() - (top + pt(70))) < 0.01);
            // The summary is expected to start right at the pushed text's bottom. The band's
            // original spare room under that text, 110 to 120, is not kept.
            QVERIFY(qAbs(findText(r.pages[0], QStringLiteral("depois"))->rect.top() - under->rect.bottom()) < 0.01);
        } else {
            // With several pages the text below must start under the end of the last rich part.
            QVERIFY2(under->rect.top() >= lastRichBottom - 0.01,
                     qPrintable(QStringLiteral("%1 < %2").arg(under->rect.top()).arg(lastRichBottom)));
            // The side text belongs to the band's first part, so it is on the first page.
            QVERIFY(findText(r.pages[0], QStringLiteral("ao lado")));
        }

        // The file name carries the data row's values so the rows do not overwrite each other's
        // PDF.
        const QStringList pdf = pdfPages(r, QStringLiteral("rico-%1-%2").arg(paragraphs).arg(bandType));
        if (pdf.isEmpty())
            QSKIP("poppler-utils missing");
        // The PDF must show every paragraph first, then the text below, then the summary.
        want << QStringLiteral("abaixo") << QStringLiteral("depois");
        QVERIFY2(inOrder(pdf.join(QLatin1Char(' ')), want, &missing), qPrintable(missing));
    }

    // A growing plain text over pages: each part after the first starts at the top of its
    // page and ends above its bottom, and the text below it follows its last part.
    void splitTextPartsKeepTheirPlace()
    {
        // The single row prints the band once.
        MemoryData one(QStringLiteral("Um"), {QStringLiteral("NOME")}, {{V("Ana")}});
        QStringList lines;
        // 150 short lines are enough to need at least two pages; each line is printed as its own
        // line.
        for (int k = 1; k <= 150; ++k)
            lines << QStringLiteral("linha %1").arg(k);
        ReportObject grows = object(ObjectKind::Text, QStringLiteral("Longo"), 0, 0, 1000, 40, lines.join(QLatin1Char('\n')));
        grows.growToFit = true;
        grows.wordWrap = true;
        ReportObject below = object(ObjectKind::Text, QStringLiteral("Abaixo"), 0, 60, 500, 40, QStringLiteral("abaixo"));
        Template t;
        // The growing text starts at the top of the first band. The check below therefore expects
        // every part, including the first, at the top of the printable area.
        t.bands << band(BandType::MasterData, QStringLiteral("Banda"), 120, {grows, below}, QStringLiteral("Um"));
        const PreparedReport r = prepare(t, {&one});
        QVERIFY(r.pages.size() >= 2);
        const double top = pt(t.page.marginTop), bottom = pt(t.page.pageHeight() - t.page.marginBottom);
        QStringList printed;
        double lastBottom = 0;
        for (int p = 0; p < r.pages.size(); ++p)
            for (const TextItem& ti : r.pages[p].texts) {
                if (ti.text == QStringLiteral("abaixo")) {
                    // "abaixo" is allowed only on the last page, under the last part of the long
                    // text.
                    QCOMPARE(p, r.pages.size() - 1);
                    QVERIFY(ti.rect.top() >= lastBottom - 0.01);
                    continue;
                }
                QVERIFY2(qAbs(ti.rect.top() - top) < 0.01, qPrintable(QStringLiteral("page %1 at %2").arg(p + 1).arg(ti.rect.top())));
                QVERIFY2(ti.rect.bottom() <= bottom + 0.01, qPrintable(QStringLiteral("page %1").arg(p + 1)));
                // Split back into lines, the parts must give every line exactly once and in order.
                // A line split or repeated at a page break fails this comparison.
                printed << ti.text.split(QLatin1Char('\n'));
                lastBottom = ti.rect.bottom();
            }
        QCOMPARE(printed, lines);
    }

    // A cross-tab longer than a page goes on over the next ones with its column headers at
    // the top of each, every row once and the totals once at the end; one wider than the page
    // prints its columns in blocks that fit, each with the row headers again.
    void crossTabOverPages_data()
    {
        QTest::addColumn<int>("bandType");
        QTest::newRow("in the summary") << int(BandType::ReportSummary);
        QTest::newRow("in the title") << int(BandType::ReportTitle);
    }

    void crossTabOverPages()
    {
        QFETCH(int, bandType);
        QVector<QVector<V>> rows;
        // Two rows per client give the 2023 value i and the 2024 value 2·i. Padding to three
        // digits keeps text and number order the same, so 001..200 is the expected order either
        // way.
        for (int i = 1; i <= 200; ++i) {
            rows.append({V(QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0'))), V(2023), V(double(i))});
            rows.append({V(QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0'))), V(2024), V(2.0 * i)});
        }
        MemoryData data(QStringLiteral("Vendas"), {QStringLiteral("CLIENTE"), QStringLiteral("ANO"), QStringLiteral("VALOR")},
                        rows);
        // The table starts 100 in and 50 down; the text after it is at 200, below the table's
        // designed height.
        ReportObject cross = object(ObjectKind::CrossTab, QStringLiteral("Cruzada"), 100, 50, 1000, 100);
        cross.crossTab.dataSet = QStringLiteral("Vendas");
        cross.crossTab.rowFields = QStringList{QStringLiteral("CLIENTE")};
        cross.crossTab.columnFields = QStringList{QStringLiteral("ANO")};
        cross.crossTab.valueField = QStringLiteral("VALOR");
        // With the wide cells the table stays inside the page width, so only its length carries it
        // over pages.
        cross.crossTab.cellWidth = 300;
        cross.font.size = 9;
        ReportObject after = object(ObjectKind::Text, QStringLiteral("Fim"), 100, 200, 500, 40, QStringLiteral("fim da tabela"));
        Template t;
        t.bands << band(BandType(bandType), QStringLiteral("Banda"), 300, {cross, after});
        const PreparedReport r = prepare(t, {&data});
        // 200 rows plus headers and totals are expected to need at least three pages.
        QVERIFY2(r.pages.size() >= 3, qPrintable(QString::number(r.pages.size())));

        // Only texts at this exact left edge are in the first column: the corner "CLIENTE", the
        // client names and the "Total Geral" row header.
        const double left = pt(t.page.marginLeft + 100) + 2; // the cells' texts are 2 points in
        const double bottom = pt(t.page.pageHeight() - t.page.marginBottom);
        QStringList clients;
        int totals = 0;
        for (int p = 0; p < r.pages.size(); ++p) {
            const PreparedPage& page = r.pages[p];
            // the first line of the table on each page is its column header
            const TextItem* first = nullptr;
            for (const TextItem& ti : page.texts) {
                QVERIFY(ti.rect.bottom() <= bottom + 0.01);
                // The topmost first-column text on each page must be the corner header. This shows
                // the column headers are repeated at the top of every page.
                if (qAbs(ti.rect.left() - left) < 0.01 && (!first || ti.rect.top() < first->rect.top()))
                    first = &ti;
            }
            QVERIFY2(first && first->text == QStringLiteral("CLIENTE"),
                     qPrintable(QStringLiteral("page %1 of %2: %3").arg(p + 1).arg(r.pages.size()).arg(first ? first->text : QString())));
            // The year headers must sit on the same line as the corner header.
            for (const QString& header : {QStringLiteral("2023"), QStringLiteral("2024")}) {
                const TextItem* h = findText(page, header);
                QVERIFY(h && qAbs(h->rect.top() - first->rect.top()) < 0.01);
            }
            for (const TextItem& ti : page.texts) {
                // "Total Geral" as a column header starts further right, so only the totals row
                // header reaches this count.
                if (qAbs(ti.rect.left() - left) >= 0.01 || ti.text == QStringLiteral("CLIENTE"))
                    continue;
                if (ti.text == QStringLiteral("Total Geral")) {
                    ++totals;
                    QCOMPARE(p, r.pages.size() - 1);
                } else {
                    clients << ti.text;
                }
            }
        }
        QCOMPARE(totals, 1);
        // Every client must be printed once, in order, with no row lost or repeated at a page
        // break.
        QCOMPARE(clients.size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(clients[i], QStringLiteral("Cliente %1").arg(i + 1, 3, 10, QLatin1Char('0')));
        // 2023: 1 + ... + 200 = 20.100; 2024 twice as much; both 60.300.
        const PreparedPage& last = r.pages.last();
        QVERIFY(findText(last, QStringLiteral("20.100,00")) && findText(last, QStringLiteral("40.200,00")) &&
                findText(last, QStringLiteral("60.300,00")));
        // What was below the table follows its end.
        const TextItem* end = findText(last, QStringLiteral("fim da tabela"));
        // The text after the table must start no higher than the bottom of the grand total cell.
        QVERIFY(end && end->rect.top() >= findText(last, QStringLiteral("60.300,00"))->rect.bottom() - 0.01);

        const QStringList pdf = pdfPages(r, QStringLiteral("cruzada-%1").arg(bandType));
        if (pdf.isEmpty())
            QSKIP("poppler-utils missing");
        QString missing;
        // The second PDF page must again start with the header row, read back from the PDF itself.
        QVERIFY2(inOrder(pdf[1], {QStringLiteral("CLIENTE"), QStringLiteral("2023"), QStringLiteral("2024")}, &missing),
                 qPrintable(missing));
        QVERIFY2(inOrder(pdf.join(QLatin1Char(' ')), {QStringLiteral("Cliente 001"), QStringLiteral("Cliente 100"),
                                                      QStringLiteral("Cliente 200"), QStringLiteral("60.300,00"),
                                                      QStringLiteral("fim da tabela")},
                         &missing),
                 qPrintable(missing));
    }

    void crossTabWiderThanPage()
    {
        QVector<QVector<V>> rows;
        // Every one of the 10 clients has a value in each of the 30 months, and that value is the
        // client's own number. For example, C03 has 3 in every month.
        for (int c = 1; c <= 10; ++c)
            for (int m = 1; m <= 30; ++m)
                rows.append({V(QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'))),
                             V(QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0'))), V(double(c))});
        MemoryData data(QStringLiteral("Vendas"), {QStringLiteral("CLIENTE"), QStringLiteral("MES"), QStringLiteral("VALOR")},
                        rows);
        ReportObject cross = object(ObjectKind::CrossTab, QStringLiteral("Cruzada"), 0, 0, 1000, 100);
        cross.crossTab.dataSet = QStringLiteral("Vendas");
        cross.crossTab.rowFields = QStringList{QStringLiteral("CLIENTE")};
        cross.crossTab.columnFields = QStringList{QStringLiteral("MES")};
        cross.crossTab.valueField = QStringLiteral("VALOR");
        // 30 month columns plus a total column are too wide for one page, so the columns are split
        // into blocks.
        cross.crossTab.cellWidth = 250;
        Template t;
        t.bands << band(BandType::ReportTitle, QStringLiteral("Titulo"), 100, {cross});
        const PreparedReport r = prepare(t, {&data});
        // 190 mm of room: the row headers and six months per block; 31 columns (with the total) in six blocks.
        constexpr int blocks = 6;
        const double right = pt(t.page.pageWidth() - t.page.marginRight);
        QHash<QString, int> seen;
        for (const PreparedPage& page : r.pages) {
            for (const TextItem& ti : page.texts) {
                // Neither texts nor cell rectangles may cross the right margin in any block.
                QVERIFY2(ti.rect.right() <= right + 0.01, qPrintable(ti.text));
                ++seen[ti.text];
            }
            for (const RectItem& ri : page.rects)
                QVERIFY(ri.rect.right() <= right + 0.01);
        }
        for (int m = 1; m <= 30; ++m)
            QCOMPARE(seen.value(QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0'))), 1);
        for (int c = 1; c <= 10; ++c)
            QCOMPARE(seen.value(QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'))), blocks);
        // The corner is checked with at least six, since a block could also repeat it on a further
        // page.
        QVERIFY(seen.value(QStringLiteral("CLIENTE")) >= blocks);
        // the grand total (10 clients x 30 months x their number: 30 x 55) once, in the last block
        QCOMPARE(seen.value(QStringLiteral("1.650,00")), 1);
    }

    // A chart and a cross-tab over the dataset of their group cover the group's rows; in a
    // footer of a detail band the master row's detail rows; in the summary every row.
    void chartAndCrossTabCoverTheirGroup_data()
    {
        QTest::addColumn<int>("bandType");
        QTest::addColumn<QStringList>("charts");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("group header") << int(BandType::GroupHeader)
                                      << QStringList{"2023=5;2024=7", "2023=11.5;2024=20"}
                                      << QStringList{"2023|2024|Total Geral|Norte|5,00|7,00|12,00|Total Geral|5,00|7,00|12,00",
                                                     "2023|2024|Total Geral|Sul|11,50|20,00|31,50|Total Geral|11,50|20,00|31,50"};
        QTest::newRow("group footer") << int(BandType::GroupFooter)
                                      << QStringList{"2023=5;2024=7", "2023=11.5;2024=20"}
                                      << QStringList{"2023|2024|Total Geral|Norte|5,00|7,00|12,00|Total Geral|5,00|7,00|12,00",
                                                     "2023|2024|Total Geral|Sul|11,50|20,00|31,50|Total Geral|11,50|20,00|31,50"};
        QTest::newRow("summary") << int(BandType::ReportSummary) << QStringList{"2023=16.5;2024=27"}
                                 << QStringList{"2023|2024|Total Geral|Norte|5,00|7,00|12,00|Sul|11,50|20,00|31,50|"
                                                "Total Geral|16,50|27,00|43,50"};
        QTest::newRow("detail footer") << int(BandType::DetailFooter)
                                       << QStringList{"2023=5;2024=7", "2023=11.5;2024=20"}
                                       << QStringList{"2023|2024|Total Geral|Norte|5,00|7,00|12,00|Total Geral|5,00|7,00|12,00",
                                                      "2023|2024|Total Geral|Sul|11,50|20,00|31,50|Total Geral|11,50|20,00|31,50"};
    }

    void chartAndCrossTabCoverTheirGroup()
    {
        QFETCH(int, bandType);
        QFETCH(QStringList, charts);
        QFETCH(QStringList, tables);
        // The Sul 2023 values 10 and 1.5 must add up to 11.5 in the chart and to "11,50" in the
        // table.
        MemoryData sales(QStringLiteral("Vendas"), {QStringLiteral("REGIAO"), QStringLiteral("ANO"), QStringLiteral("VALOR")},
                         {{V("Norte"), V(2023), V(5.0)},
                          {V("Norte"), V(2024), V(7.0)},
                          {V("Sul"), V(2023), V(10.0)},
                          {V("Sul"), V(2024), V(20.0)},
                          {V("Sul"), V(2023), V(1.5)}});
        // The three regions include "Oeste", which has no sales rows. The expected lists have no
        // entry for it.
        MemoryData regions(QStringLiteral("Regioes"), {QStringLiteral("NOME")}, {{V("Norte")}, {V("Oeste")}, {V("Sul")}});
        ReportObject chart = object(ObjectKind::Chart, QStringLiteral("Grafico"), 0, 0, 600, 300);
        chart.chart.dataSet = QStringLiteral("Vendas");
        chart.chart.categoryField = QStringLiteral("ANO");
        chart.chart.valueFields = QStringList{QStringLiteral("VALOR")};
        // The table stands to the right of the 600-wide chart. With 200-wide cells it keeps its
        // corner cell first in text order.
        ReportObject cross = object(ObjectKind::CrossTab, QStringLiteral("Cruzada"), 700, 0, 1000, 100);
        cross.crossTab.dataSet = QStringLiteral("Vendas");
        cross.crossTab.rowFields = QStringList{QStringLiteral("REGIAO")};
        cross.crossTab.columnFields = QStringList{QStringLiteral("ANO")};
        cross.crossTab.valueField = QStringLiteral("VALOR");
        cross.crossTab.cellWidth = 200;
        cross.font.size = 7; // its texts told apart by their font
        const QVector<ReportObject> objects{chart, cross};
        // The data band prints each row's value at size 8, so it is not counted among the table's
        // size-7 cells.
        const ReportObject row = object(ObjectKind::Text, QStringLiteral("Linha"), 0, 0, 500, 40, QStringLiteral("[<Vendas.\"VALOR\">]"));

        Template t;
        const BandType type = BandType(bandType);
        // The detail footer case links sales to regions by NOME = REGIAO. The footer's master is
        // the detail band "Itens", so it should cover only the current region's sales.
        if (type == BandType::DetailFooter) {
            Band master = band(BandType::MasterData, QStringLiteral("Regioes"), 50,
                               {object(ObjectKind::Text, QStringLiteral("Nome"), 0, 0, 500, 40, QStringLiteral("[<Regioes.\"NOME\">]"))},
                               QStringLiteral("Regioes"));
            Band detail = band(BandType::DetailData, QStringLiteral("Itens"), 50, {row}, QStringLiteral("Vendas"));
            detail.master = QStringLiteral("Regioes");
            detail.links << BandLink{QStringLiteral("NOME"), QStringLiteral("REGIAO"), QString()};
            Band footer = band(BandType::DetailFooter, QStringLiteral("FimItens"), 350, objects);
            footer.master = QStringLiteral("Itens");
            t.bands << master << detail << footer;
        } else {
            // The 350-high version of a band only holds the chart and the table; the other bands
            // stay 50 high and empty.
            Band header = band(BandType::GroupHeader, QStringLiteral("Grupo"), type == BandType::GroupHeader ? 350 : 50,
                               type == BandType::GroupHeader ? objects : QVector<ReportObject>{});
            header.condition = QStringLiteral("<Vendas.\"REGIAO\">");
            t.bands << header << band(BandType::MasterData, QStringLiteral("Dados"), 50, {row}, QStringLiteral("Vendas"))
                    << band(BandType::GroupFooter, QStringLiteral("FimGrupo"), type == BandType::GroupFooter ? 350 : 50,
                            type == BandType::GroupFooter ? objects : QVector<ReportObject>{})
                    << band(BandType::ReportSummary, QStringLiteral("Resumo"), type == BandType::ReportSummary ? 350 : 50,
                            type == BandType::ReportSummary ? objects : QVector<ReportObject>{});
        }
        const PreparedReport r = prepare(t, {&sales, &regions});
        QStringList gotCharts;
        QStringList gotTables;
        for (const PreparedPage& p : r.pages) {
            for (const ChartItem& c : p.charts)
                gotCharts << chartText(c);
            QStringList cells;
            for (const TextItem& ti : p.texts)
                if (r.fonts[ti.font].pointSize == 7)
                    cells << ti.text;
            // one table after the other: each starts with its corner cell, the region's field name
            for (const QString& cell : cells) {
                // The corner "REGIAO" starts a new table; the cells after it are joined with '|'.
                // Cells before the first corner are dropped.
                if (cell == QStringLiteral("REGIAO"))
                    gotTables << QString();
                else if (!gotTables.isEmpty())
                    gotTables.last() += (gotTables.last().isEmpty() ? QString() : QStringLiteral("|")) + cell;
            }
        }
        QCOMPARE(gotCharts, charts);
        QCOMPARE(gotTables, tables);
    }

    // The same over template queries on PostgreSQL: the group's rows come from the query.
    void groupFooterChartOnPostgres()
    {
        // Without a configured server the test is skipped. The database gets a fresh name from the
        // support code.
        testsupport::PgServer server;
        if (!testsupport::pgServer(&server))
            QSKIP("PostgreSQL not configured (GR_TEST_PG_HOST)");
        const QString name = testsupport::createPgDatabase(QStringLiteral("gr_limits"));
        QVERIFY(!name.isEmpty());
        QStringList got;
        {
            QSqlDatabase pg = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("limits_pg"));
            pg.setHostName(server.host);
            pg.setPort(server.port);
            pg.setUserName(server.user);
            pg.setDatabaseName(name);
            QVERIFY2(pg.open(), qPrintable(pg.lastError().text()));
            got = groupCharts(pg);
            pg.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("limits_pg"));
        // The expected values are the same as the memory group footer case: Norte 5 and 7; Sul
        // 11.5 and 20.
        QCOMPARE(got, QStringList({"2023=5;2024=7", "2023=11.5;2024=20"}));
    }

    // "TotalPages" inside a barcode and a rich text is the report's page count, also when the
    // pages are handed over one by one.
    void pageCountInBarcodeAndRichText_data()
    {
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("prepared whole") << false;
        QTest::newRow("handed over page by page") << true;
    }

    void pageCountInBarcodeAndRichText()
    {
        QFETCH(bool, handedOver);
        // Three rows in a 2000-high data band are expected to give one row per page, three pages
        // in all.
        MemoryData rows(QStringLiteral("Linhas"), {QStringLiteral("N")}, {{V(1)}, {V(2)}, {V(3)}});
        // The barcode's data holds the page number and the page count. Its bars therefore change
        // with the total, not only its printed line.
        ReportObject code = object(ObjectKind::Barcode, QStringLiteral("Codigo"), 0, 0, 800, 150,
                                   QStringLiteral("[Page] de [TotalPages]"));
        code.barcode.type = QStringLiteral("code128");
        ReportObject rich = object(ObjectKind::RichText, QStringLiteral("Rico"), 900, 0, 800, 100,
                                   QStringLiteral("<p>Folha <b>[Page]</b> de [TotalPages]</p>"));
        Template t;
        t.bands << band(BandType::MasterData, QStringLiteral("Dados"), 2000,
                        {object(ObjectKind::Text, QStringLiteral("N"), 0, 0, 500, 40, QStringLiteral("linha [<Linhas.\"N\">]"))},
                        QStringLiteral("Linhas"))
                << band(BandType::PageFooter, QStringLiteral("Rodape"), 200, {code, rich});
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("PAGINAS.FR3"));
        engine.addDataSet(&rows);
        PreparedReport r;
        if (handedOver) {
            QVector<PreparedPage> pages;
            // The callback gets the report and the index of each finished page, in order. The page
            // is copied at that moment, so its page count must already be final. On mismatch,
            // QCOMPARE records the failure and returns from the lambda only.
            r = engine.prepare([&](const PreparedReport& report, int page) {
                QCOMPARE(page, int(pages.size()));
                pages << report.pages[page];
            });
            // The checks below read the pages as they were handed over, not the report's final
            // pages.
            r.pages = pages;
        } else {
            r = engine.prepare();
        }
        QCOMPARE(r.pages.size(), 3);
        for (int p = 0; p < 3; ++p) {
            const PreparedPage& page = r.pages[p];
            const QString data = QStringLiteral("%1 de 3").arg(p + 1);
            QCOMPARE(page.richTexts.size(), 1);
            // For page 2 the markup must read "<p>Folha <b>2</b> de 3</p>", with both fields
            // replaced and the markup kept.
            QCOMPARE(page.richTexts[0].html, QStringLiteral("<p>Folha <b>%1</b> de 3</p>").arg(p + 1));
            QVERIFY2(findText(page, data), qPrintable(data)); // the readable line under the bars
            // The page has no rectangles other than the bars, so their count must equal the bar
            // count for "p de 3".
            QCOMPARE(page.rects.size(), encodeBarcode(QStringLiteral("code128"), data).bars.size());
        }
        const QStringList pdf = pdfPages(r, QStringLiteral("paginas-%1").arg(handedOver));
        if (pdf.isEmpty())
            QSKIP("poppler-utils missing");
        for (int p = 0; p < 3; ++p)
            QVERIFY2(pdf[p].contains(QStringLiteral("Folha %1 de 3").arg(p + 1)), qPrintable(pdf[p]));
    }
};

// The class is declared in this .cpp, so the moc output is included below. QTEST_MAIN runs every
// private slot in order.
QTEST_MAIN(TestEngineObjectsLimits)
#include "test_engine_objects_limits.moc"
