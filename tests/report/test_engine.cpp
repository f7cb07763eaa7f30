/*
 * Tests of the report engine: each test builds a Template in code with the text and band helpers,
 * prepares it with a fresh ReportEngine against an in-memory SQLite database filled once in
 * initTestCase, and checks the prepared pages' texts, rectangles, lines and images. Template
 * lengths are tenths of a millimetre while prepared items are in points, so expected positions are
 * written as millimetres times 72/25.4 and include the 10 mm page margins. The pt-BR default
 * locale set first makes numbers print with a decimal comma and a dot between thousands. Failures
 * are read through errorOf, which turns a thrown Exception into its message text.
 */
#include "support/TestSupport.h"

#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"
#include "platform/report/ClientDataSetReportData.h"
#include "platform/report/DisplayText.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateFile.h"
#include "platform/script/Scope.h"

#include <QBuffer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <numeric>

using namespace platform;
using namespace platform::report;

namespace {

// Builds a text object whose name comes from its position, so objects at the same left and top get
// the same name; sizes default to 50 x 4 mm (500 x 40 tenths of a millimetre) and the font to 8
// points.
ReportObject text(const QString& content, Length left = 0, Length top = 0, Length width = 500, Length height = 40)
{
    ReportObject o;
    o.name = QStringLiteral("T%1_%2").arg(left).arg(top);
    o.text = content;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.font.size = 8;
    return o;
}

// Builds a band; dataSet names the query a data band runs through, and condition is the expression
// whose change starts a new group, as the group tests use it.
Band band(BandType type, const QString& name, Length height, QVector<ReportObject> objects = {},
          const QString& dataSet = QString(), const QString& condition = QString())
{
    Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.objects = objects;
    b.dataSet = dataSet;
    b.condition = condition;
    return b;
}

// Every text of a page, top to bottom, left to right.
QStringList pageTexts(const PreparedPage& page)
{
    // Sorts a copy because the page is const; stable_sort keeps the engine's order for items that
    // compare equal.
    QVector<TextItem> items = page.texts;
    std::stable_sort(items.begin(), items.end(), [](const TextItem& a, const TextItem& b) {
        // Tops closer than 0.01 point count as one line and are ordered by left, so texts of one
        // band row read left to right; otherwise the higher item comes first.
        return qAbs(a.rect.top() - b.rect.top()) > 0.01 ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    QStringList out;
    for (const TextItem& t : items)
        out << t.text;
    return out;
}

// Joins the sorted texts page after page, so page breaks do not show in the result.
QStringList allTexts(const PreparedReport& r)
{
    QStringList out;
    for (const PreparedPage& p : r.pages)
        out << pageTexts(p);
    return out;
}

// Returns the message of an Exception thrown by f, or an empty string when f returns normally, so
// callers treat an empty result as success; exceptions of other types are not caught.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Every test shares the SQLite connection in db, which initTestCase opens and fills.
class TestEngine : public QObject {
    Q_OBJECT
    QSqlDatabase db;

    // A fresh engine for each call, so no state carries over between preparations; the file name
    // is what error messages quote, TESTE.FR3 unless a test passes its own.
    PreparedReport prepare(const Template& t, const QString& file = QStringLiteral("TESTE.FR3"))
    {
        ReportEngine engine;
        engine.setTemplate(t, file);
        engine.setConnection(db);
        return engine.prepare();
    }

    // One query named V; bands refer to it by that name and texts read its fields as <V."FIELD">.
    Template salesTemplate(const QString& sql)
    {
        Template t;
        t.queries << QueryDef{QStringLiteral("V"), sql};
        return t;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before anything is formatted, so the expected numbers and dates below use the pt-BR
        // separators.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // A named connection, so it does not clash with the default connection or with
        // "dados-create" used later.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("engine"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE VENDAS (ID INTEGER, DATA TEXT, CLIENTE TEXT, PRODUTO TEXT, "
                                      "REGIAO TEXT, VENDEDOR TEXT, QTD INTEGER, VALOR REAL)")));
        // Each row gives ID, DATA, CLIENTE and VALOR; the other columns get the same values for
        // every row in the INSERT below.
        const char* rows[][4] = {{"1", "2024-01-05", "Alfa", "10.5"},  {"2", "2024-02-10", "Alfa", "1000"},
                                 {"3", "2024-03-15", "Beta", "7.25"},  {"4", "2024-04-20", "Gama", "1"},
                                 {"5", "2024-05-25", "Gama", "2"},     {"6", "2024-06-30", "Gama", "3.333"}};
        for (auto& r : rows)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO VENDAS VALUES (%1, '%2', '%3', 'P', 'Sul', 'Ana', 1, %4)")
                               .arg(r[0], r[1], r[2], r[3])));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE MUITOS (N INTEGER)")));
        // The 100 inserts into MUITOS run in one transaction; N goes from 1 to 100.
        db.transaction();
        for (int i = 1; i <= 100; ++i)
            q.exec(QStringLiteral("INSERT INTO MUITOS VALUES (%1)").arg(i));
        db.commit();
    }

    void groupBreaksAndAggregates()
    {
        // Ordering by CLIENTE keeps each client's rows together, so a group on CLIENTE breaks once
        // per client: Alfa (IDs 1, 2), Beta (3), Gama (4, 5, 6).
        Template t = salesTemplate(QStringLiteral("SELECT * FROM VENDAS ORDER BY CLIENTE, ID"));
        t.bands << band(BandType::GroupHeader, QStringLiteral("G"), 40, {text(QStringLiteral("Cliente: [<V.\"CLIENTE\">]"))},
                        {}, QStringLiteral("<V.\"CLIENTE\">"));
        ReportObject valor = text(QStringLiteral("[<V.\"VALOR\">]"));
        valor.format.kind = DisplayFormat::Number;
        t.bands << band(BandType::MasterData, QStringLiteral("Dados"), 40, {valor}, QStringLiteral("V"));
        // The footer's aggregates cover only the group's rows, and the Number format applies to
        // every bracket, so the count and the last ID also print with two decimals, e.g. "n 2,00"
        // and "último 2,00" for Alfa; Gama's average is 6.333 / 3, printed 2,11.
        ReportObject sum = text(QStringLiteral("soma [SUM(<V.\"VALOR\">)] n [COUNT(Dados)] média [AVG(<V.\"VALOR\">)] "
                                               "[MIN(<V.\"VALOR\">)]..[MAX(<V.\"VALOR\">)] último [<V.\"ID\">]"),
                                0, 0, 1900);
        sum.format.kind = DisplayFormat::Number;
        t.bands << band(BandType::GroupFooter, QStringLiteral("RG"), 40, {sum});
        // With the band name the sum covers all six rows: 10.5 + 1000 + 7.25 + 1 + 2 + 3.333 =
        // 1024.083, printed "1.024,1" with one decimal.
        ReportObject total = text(QStringLiteral("total [SUM(<V.\"VALOR\">, Dados)] linhas [COUNT(Dados)]"), 0, 0, 1900);
        total.format.kind = DisplayFormat::Number;
        total.format.decimals = 1;
        t.bands << band(BandType::ReportSummary, QStringLiteral("S"), 40, {total});

        const PreparedReport r = prepare(t);
        // Thirteen 4 mm bands fit easily on one page of the default size.
        QCOMPARE(r.pages.size(), 1);
        QCOMPARE(pageTexts(r.pages[0]),
                 QStringList({"Cliente: Alfa", "10,50", "1.000,00",
                              "soma 1.010,50 n 2,00 média 505,25 10,50..1.000,00 último 2,00",
                              "Cliente: Beta", "7,25", "soma 7,25 n 1,00 média 7,25 7,25..7,25 último 3,00",
                              "Cliente: Gama", "1,00", "2,00", "3,33",
                              "soma 6,33 n 3,00 média 2,11 1,00..3,33 último 6,00",
                              "total 1.024,1 linhas 6,0"}));
    }

    void nestedGroupsBreakInnerWhenOuterChanges()
    {
        // The rows are (X, Alfa), (X, Beta), (Y, Beta): the client is Beta in the last two rows,
        // yet the inner group must break again there because the outer one changed.
        Template t = salesTemplate(QStringLiteral("SELECT 'X' AS A, CLIENTE FROM VENDAS WHERE ID IN (2, 3) "
                                                  "UNION ALL SELECT 'Y', 'Beta' ORDER BY 1, 2"));
        t.bands << band(BandType::GroupHeader, QStringLiteral("GA"), 40, {text(QStringLiteral("A=[<V.\"A\">]"))}, {},
                        QStringLiteral("<V.\"A\">"));
        t.bands << band(BandType::GroupHeader, QStringLiteral("GC"), 40, {text(QStringLiteral("C=[<V.\"CLIENTE\">]"))}, {},
                        QStringLiteral("<V.\"CLIENTE\">"));
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 40, {text(QStringLiteral("."))}, QStringLiteral("V"));
        // Footers close inner first, so the band order puts FC before FA.
        t.bands << band(BandType::GroupFooter, QStringLiteral("FC"), 40, {text(QStringLiteral("/C [COUNT(D)]"))});
        t.bands << band(BandType::GroupFooter, QStringLiteral("FA"), 40, {text(QStringLiteral("/A [COUNT(D)]"))});
        QCOMPARE(allTexts(prepare(t)), QStringList({"A=X", "C=Alfa", ".", "/C 1", "C=Beta", ".", "/C 1", "/A 2", "A=Y",
                                                    "C=Beta", ".", "/C 1", "/A 1"}));
    }

    void paginationPageHeaderAndPageXofY()
    {
        Template t = salesTemplate(QStringLiteral("SELECT N FROM MUITOS ORDER BY N"));
        t.page.height = 1000; // 100 mm: 80 mm printable with 10 mm margins
        t.bands << band(BandType::ReportTitle, QStringLiteral("T"), 100, {text(QStringLiteral("Título"))});
        t.bands << band(BandType::PageHeader, QStringLiteral("PH"), 50, {text(QStringLiteral("Cabeçalho [Page#]"))});
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 50, {text(QStringLiteral("[<V.\"N\">]"))},
                        QStringLiteral("V"));
        t.bands << band(BandType::PageFooter, QStringLiteral("PF"), 50,
                        {text(QStringLiteral("Página [Page#] de [TotalPages#] soma [SUM(<V.\"N\">)]"), 0, 0, 1900)});
        // Free height: page 1: 800 - 100 - 50 - 50 = 600 (12 rows); then 700 (14 rows).
        const PreparedReport r = prepare(t);
        // 1 + ceil(88 / 14) = 1 + 7 = 8 pages: 12 rows on page 1, the other 88 at 14 a page;
        // adding 13 before dividing rounds up.
        const int expectedPages = 1 + (100 - 12 + 13) / 14;
        QCOMPARE(r.pages.size(), expectedPages);
        // Points in one millimetre; prepared items are measured in points.
        const double mm = 72.0 / 25.4;
        int expectedRow = 1;
        for (int p = 0; p < r.pages.size(); ++p) {
            const QStringList texts = pageTexts(r.pages[p]);
            int index = 0;
            // The report title appears on the first page only, above that page's header.
            if (p == 0)
                QCOMPARE(texts[index++], QStringLiteral("Título"));
            QCOMPARE(texts[index++], QStringLiteral("Cabeçalho %1").arg(p + 1));
            // Later pages hold 14 rows except the last: after 12 + 6 x 14 = 96 rows, expectedRow
            // is 97 and the last page gets 4.
            const int rows = p == 0 ? 12 : qMin(14, 100 - expectedRow + 1);
            int sum = 0;
            for (int k = 0; k < rows; ++k, ++expectedRow) {
                QCOMPARE(texts[index++], QString::number(expectedRow));
                sum += expectedRow;
            }
            // The footer's SUM covers only the rows of its own page, e.g. 1 + ... + 12 = 78 on
            // page 1.
            QCOMPARE(texts[index++], QStringLiteral("Página %1 de %2 soma %3").arg(p + 1).arg(expectedPages).arg(sum));
            QCOMPARE(index, texts.size());
            // The footer sits at the bottom of the printable area; no row crosses it.
            for (const TextItem& item : r.pages[p].texts) {
                // Page 100 mm minus the 10 mm bottom margin minus the 5 mm footer puts the footer
                // top at 85 mm; every other item, 5 mm tall, must end at or above it.
                if (item.text.startsWith(QStringLiteral("Página")))
                    QVERIFY(qAbs(item.rect.top() - 85 * mm) < 0.01);
                else
                    QVERIFY(item.rect.top() + 5 * mm <= 85 * mm + 0.01);
            }
            // The page size is reported in points, 100 mm here.
            QCOMPARE(r.pages[p].size.height(), 100 * mm);
        }
        // Each of the 100 rows was seen exactly once, in order.
        QCOMPARE(expectedRow, 101);
    }

    // A row that moves to a new page shows that page's number; a text that waits for the
    // page count keeps the values of its own row.
    void pageNumbersOfRowsAndDeferredTexts()
    {
        // 80 mm printable on a 100 mm page with 10 mm bands gives 8 rows a page, so 30 rows make
        // pages of 8, 8, 8 and 6.
        Template t = salesTemplate(QStringLiteral("SELECT N FROM MUITOS WHERE N <= 30 ORDER BY N"));
        t.page.height = 1000;
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 100,
                        {text(QStringLiteral("[<V.\"N\">]/[Page#]/[TotalPages#]/[Line#]"), 0, 0, 1000)},
                        QStringLiteral("V"));
        const PreparedReport r = prepare(t);
        QCOMPARE(r.pages.size(), 4); // 8 rows a page
        for (int p = 0; p < r.pages.size(); ++p)
            for (const TextItem& item : r.pages[p].texts) {
                // Four parts: N, page number, page count and line number.
                const QStringList parts = item.text.split(QLatin1Char('/'));
                QCOMPARE(parts.size(), 4);
                QCOMPARE(parts[1].toInt(), p + 1);
                QCOMPARE(parts[2].toInt(), 4);
                // Line# counts rows from 1 in query order, so it equals N.
                QCOMPARE(parts[3], parts[0]);
                // Row N belongs to page index (N - 1) / 8; e.g. N = 9 is the first row of page 2.
                QCOMPARE((parts[0].toInt() - 1) / 8, p);
            }
    }

    void growToFitPushesTheNextBand()
    {
        // Three rows: a short text, 60 repetitions of "palavra " that need many lines at 30 mm,
        // and a final short text.
        Template t = salesTemplate(QStringLiteral("SELECT 'curto' AS T UNION ALL SELECT '") +
                                   QStringLiteral("palavra ").repeated(60) + QStringLiteral("' UNION ALL SELECT 'fim'"));
        // The object sits 2 mm down in a 6 mm band and is 4 mm tall.
        ReportObject o = text(QStringLiteral("[<V.\"T\">]"), 0, 20, 300, 40);
        o.wordWrap = true;
        o.growToFit = true;
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 60, {o}, QStringLiteral("V"));
        const PreparedReport r = prepare(t);
        const auto& texts = r.pages[0].texts;
        QCOMPARE(texts.size(), 3);
        // The band's 6 mm in points.
        const double band = 6 * 72.0 / 25.4;
        // The short text keeps the object's height; the long one grows and the band with it.
        QCOMPARE(texts[0].rect.height(), 4 * 72.0 / 25.4);
        QVERIFY(texts[1].rect.height() > 40);
        // The short row's band keeps its 6 mm, so the long text starts exactly one band lower.
        QCOMPARE(texts[1].rect.top() - texts[0].rect.top(), band);
        // The grown band ends at the object's bottom, so the next object starts its height plus
        // the 2 mm offset below the long text's top.
        QCOMPARE(texts[2].rect.top() - texts[1].rect.top(), texts[1].rect.height() + 2 * 72.0 / 25.4);
        // The height is the one the painter lays the text out with.
        const auto& layout = TextLayoutCache::shared().layout(texts[1].text, r.fonts[texts[1].font], texts[1].rect.width());
        QCOMPARE(texts[1].rect.height(), layout.height);
        QVERIFY(layout.lines.size() > 5);
    }

    void bandTallerThanThePageDoesNotLoop()
    {
        Template t = salesTemplate(QStringLiteral("SELECT N FROM MUITOS WHERE N <= 3"));
        // An 80 mm band on a 60 mm page: each of the 3 rows takes a page of its own instead of
        // making new pages forever.
        t.page.height = 600;
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 800, {text(QStringLiteral("[<V.\"N\">]"))},
                        QStringLiteral("V"));
        QCOMPARE(prepare(t).pages.size(), 3);
    }

    // Margins, page header and footer that leave no room for the content: the preparation
    // ends with a clear message instead of making pages without end.
    void pageWithoutRoomForContentEnds_data()
    {
        QTest::addColumn<int>("pageHeight");
        QTest::addColumn<bool>("wrappingGroupHeader");
        // A 1000 header and a 1000 footer on a 2100 page leave no room for content.
        QTest::newRow("header and footer fill the page") << 2100 << false;
        QTest::newRow("margins leave one millimetre, wrapping group header") << 210 << true;
        QTest::newRow("margins leave one millimetre, plain rows") << 210 << false;
    }
    void pageWithoutRoomForContentEnds()
    {
        QFETCH(int, pageHeight);
        QFETCH(bool, wrappingGroupHeader);
        Template t = salesTemplate(QStringLiteral("SELECT N, 'um texto longo que quebra em linhas' AS T FROM MUITOS WHERE N <= 7"));
        t.page.height = pageHeight;
        // The header and footer heights depend on the case: 50 and 49 on the short page, 1000 each
        // on the tall one.
        t.bands << band(BandType::PageHeader, QStringLiteral("Cab"), pageHeight == 210 ? 50 : 1000, {text(QStringLiteral("Cabeçalho"))});
        // The same long text three times in a 30 mm object, so with wrapping the group header
        // grows to many lines.
        ReportObject g = text(QStringLiteral("[<V.\"T\">] [<V.\"T\">] [<V.\"T\">]"), 0, 0, 300, 40);
        g.wordWrap = wrappingGroupHeader;
        g.growToFit = wrappingGroupHeader;
        // Grouping on N gives each row its own group header.
        t.bands << band(BandType::GroupHeader, QStringLiteral("Grupo"), 40, {g}, QString(), QStringLiteral("<V.\"N\">"));
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 40, {text(QStringLiteral("[<V.\"N\">]"))}, QStringLiteral("V"));
        t.bands << band(BandType::PageFooter, QStringLiteral("Rod"), pageHeight == 210 ? 49 : 1000, {text(QStringLiteral("Rodapé"))});
        int pages = 0;
        // Either ending passes: an error message containing "página", or at most 30 pages.
        const QString error = errorOf([&] { pages = prepare(t).pages.size(); });
        if (error.isEmpty())
            QVERIFY2(pages <= 30, qPrintable(QString::number(pages)));
        else
            QVERIFY2(error.contains(QStringLiteral("página")), qPrintable(error));
    }

    // A band taller than the room left continues on the next pages, split between text lines:
    // every word is kept, in order, no piece crosses the page footer, and the bands below follow.
    void tallBandContinuesOnNextPages_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<double>("secondFont"); // 0: one text column
        QTest::addColumn<bool>("shortFirst");   // a short row fills part of the first page
        QTest::addColumn<bool>("framed");
        QTest::newRow("alone") << 2000 << 0.0 << false << false;
        QTest::newRow("after a short band") << 2000 << 0.0 << true << false;
        QTest::newRow("two columns, two line heights") << 1500 << 14.0 << false << false;
        QTest::newRow("framed, after a short band") << 1500 << 0.0 << true << true;
    }
    void tallBandContinuesOnNextPages()
    {
        QFETCH(int, words);
        QFETCH(double, secondFont);
        QFETCH(bool, shortFirst);
        QFETCH(bool, framed);
        QStringList expected;
        // Words w0001 to w2000, zero-padded, so completeness and order can be checked by comparing
        // word lists.
        for (int i = 1; i <= words; ++i)
            expected << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString longText = expected.join(QLatin1Char(' '));
        // The whole text is one field of one row, so a single band must carry it across pages.
        QString sql = QStringLiteral("SELECT 2 AS N, '%1' AS T").arg(longText);
        if (shortFirst)
            sql = QStringLiteral("SELECT 1 AS N, 'curto' AS T UNION ALL ") + sql;
        Template t = salesTemplate(sql);
        // The body is 80 mm wide, 2 mm down in an 8 mm band, and grows with its text.
        ReportObject body = text(QStringLiteral("[<V.\"T\">]"), 0, 20, 800, 40);
        body.wordWrap = true;
        body.growToFit = true;
        if (framed)
            body.frame = Frame{true, true, true, true, 2, Qt::black};
        QVector<ReportObject> objects{body};
        // A second column at 100 mm with a different font size breaks into lines of another
        // height, so the two columns must split at different points.
        if (secondFont > 0) {
            ReportObject other = body;
            other.name = QStringLiteral("Outro");
            other.left = 1000;
            other.font.size = secondFont;
            objects << other;
        }
        t.bands << band(BandType::PageHeader, QStringLiteral("PH"), 100, {text(QStringLiteral("Cabeçalho"))});
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 80, objects, QStringLiteral("V"));
        t.bands << band(BandType::ReportSummary, QStringLiteral("S"), 60, {text(QStringLiteral("Fim"))});
        t.bands << band(BandType::PageFooter, QStringLiteral("PF"), 100, {text(QStringLiteral("Página [Page#]"))});
        const PreparedReport r = prepare(t);
        QVERIFY(r.pages.size() >= 3);

        // Content may lie below the top margin plus page header (200) and above page height 2970
        // minus the bottom margin and footer (200).
        const double contentTop = toPoints(100 + 100), footerTop = toPoints(2970 - 100 - 100);
        // Keyed by left edge, so each text object's pieces collect into one list, and a sorted
        // page order keeps words in sequence.
        QMap<double, QStringList> columns; // by x: the words of the pieces in page order
        double lastBodyBottom = 0, endTop = -1;
        int lastBodyPage = -1, endPage = -1;
        for (int p = 0; p < r.pages.size(); ++p) {
            QVector<TextItem> items = r.pages[p].texts;
            std::stable_sort(items.begin(), items.end(),
                             [](const TextItem& a, const TextItem& b) { return a.rect.top() < b.rect.top(); });
            for (const TextItem& item : items) {
                if (item.text == QLatin1String("Fim")) {
                    endPage = p;
                    endTop = item.rect.top();
                    continue;
                }
                // Header and footer texts are not part of the body.
                if (item.text.startsWith(QStringLiteral("Cabe")) || item.text.startsWith(QStringLiteral("Página")))
                    continue;
                QVERIFY2(item.rect.top() >= contentTop - 0.01 && item.rect.bottom() <= footerTop + 0.01,
                         qPrintable(QStringLiteral("page %1: %2..%3").arg(p + 1).arg(item.rect.top()).arg(item.rect.bottom())));
                // The painter draws every line of a piece inside its rectangle.
                const auto& layout = TextLayoutCache::shared().layout(item.text, r.fonts[item.font], item.rect.width());
                // Allows half a point of rounding between the laid-out height and the piece's
                // rectangle.
                QVERIFY(layout.height <= item.rect.height() + 0.5);
                columns[item.rect.left()] << item.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                // Keeps the bottom of the lowest body piece on the latest page, to check later
                // that the summary follows it.
                if (p > lastBodyPage || item.rect.bottom() > lastBodyBottom) {
                    lastBodyPage = p;
                    lastBodyBottom = item.rect.bottom();
                }
            }
            // Frames are cut with the text: none crosses the footer either.
            for (const RectItem& rect : r.pages[p].rects)
                QVERIFY(rect.rect.top() >= contentTop - 0.01 && rect.rect.bottom() <= footerTop + 0.01);
        }
        // One entry per text object of the data band.
        QCOMPARE(columns.size(), secondFont > 0 ? 2 : 1);
        for (QStringList got : columns) {
            // When the short row came first, its word precedes the long text in each column.
            if (shortFirst)
                QCOMPARE(got.takeFirst(), QStringLiteral("curto"));
            QCOMPARE(got, expected);
        }
        // The summary lands on the page where the body ends, not above its last piece.
        QCOMPARE(endPage, lastBodyPage);
        QVERIFY(endTop >= lastBodyBottom - 0.01);
        // On the second page the framed body is a single cut piece, drawn as one rectangle.
        if (framed)
            QVERIFY(r.pages[1].rects.size() == 1);
    }

    // Pages handed over as soon as they are final carry exactly the items of the whole
    // prepared report, in page order; those waiting for the page count come at the end.
    void pagesHandedOverInOrder_data()
    {
        QTest::addColumn<QString>("footer");
        QTest::addColumn<bool>("waits");
        QTest::newRow("page count: every page waits") << QStringLiteral("Página [Page#] de [TotalPages#]") << true;
        QTest::newRow("page number only: at once") << QStringLiteral("Página [Page#]") << false;
    }
    void pagesHandedOverInOrder()
    {
        QFETCH(QString, footer);
        QFETCH(bool, waits);
        // Every row has a Unicode text and a right-aligned, bold, coloured one, so font, colour
        // and alignment are compared too.
        Template t = salesTemplate(QStringLiteral("SELECT N, 'Ação ' || N AS T, 'x' || N AS U FROM MUITOS"));
        ReportObject unicode = text(QStringLiteral("[<V.\"T\">] ✓"), 0, 0, 400);
        ReportObject right = text(QStringLiteral("[<V.\"U\">]"), 500, 0, 300);
        right.hAlign = HAlign::Right;
        right.font.bold = true;
        right.font.color = QColor(10, 20, 30);
        t.bands << band(BandType::PageHeader, QStringLiteral("PH"), 60, {text(QStringLiteral("Cabeçalho"))});
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 120, {unicode, right}, QStringLiteral("V"));
        t.bands << band(BandType::PageFooter, QStringLiteral("PF"), 60, {text(footer)});
        const PreparedReport whole = prepare(t);
        QVERIFY(whole.pages.size() > 3);

        // A second engine prepares the same template with a callback, to compare against the whole
        // result.
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("TESTE.FR3"));
        engine.setConnection(db);
        QVector<int> order;
        QVector<int> made; // pages made when each page was handed over
        QVector<PreparedPage> got;
        // The callback receives the report as made so far and the index of the page just made
        // final; made records how many pages existed at that moment.
        const PreparedReport streamed = engine.prepare([&](const PreparedReport& r, int page) {
            order << page;
            made << int(r.pages.size());
            got << r.pages[page];
        });
        QCOMPARE(streamed.pages.size(), whole.pages.size());
        QVector<int> expected(whole.pages.size());
        std::iota(expected.begin(), expected.end(), 0);
        // Pages are handed over once each, in order 0, 1, 2 and so on.
        QCOMPARE(order, expected);
        // The font table is the same whether pages are handed over or not, so font indices compare
        // directly.
        QCOMPARE(streamed.fonts.size(), whole.fonts.size());
        for (int p = 0; p < whole.pages.size(); ++p) {
            QVERIFY(streamed.pages[p].texts.isEmpty()); // dropped once handed over
            QCOMPARE(got[p].texts.size(), whole.pages[p].texts.size());
            for (int i = 0; i < got[p].texts.size(); ++i) {
                const TextItem &a = got[p].texts[i], &b = whole.pages[p].texts[i];
                QCOMPARE(a.text, b.text);
                QCOMPARE(a.font, b.font);
                QCOMPARE(a.color, b.color);
                QCOMPARE(a.alignment, b.alignment);
                QCOMPARE(a.wordWrap, b.wordWrap);
                // Positions and sizes match within a thousandth of a point.
                QVERIFY(qAbs(a.rect.left() - b.rect.left()) < 0.001 && qAbs(a.rect.top() - b.rect.top()) < 0.001);
                QVERIFY(qAbs(a.rect.width() - b.rect.width()) < 0.001 && qAbs(a.rect.height() - b.rect.height()) < 0.001);
            }
            QCOMPARE(got[p].lines.size(), whole.pages[p].lines.size());
        }
        // A page that waits for nothing is handed over as soon as it is finished.
        for (int p = 0; p < made.size(); ++p)
            QCOMPARE(made[p], waits ? int(whole.pages.size()) : p + 1);
    }

    void emptyData_data()
    {
        QTest::addColumn<bool>("printIfEmpty");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void emptyData()
    {
        QFETCH(bool, printIfEmpty);
        // WHERE 1 = 0 returns the columns but no rows.
        Template t = salesTemplate(QStringLiteral("SELECT * FROM VENDAS WHERE 1 = 0"));
        t.settings.printIfEmpty = printIfEmpty;
        t.bands << band(BandType::ReportTitle, QStringLiteral("T"), 40, {text(QStringLiteral("Título"))});
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 40, {text(QStringLiteral("[<V.\"ID\">]"))},
                        QStringLiteral("V"));
        t.bands << band(BandType::ReportSummary, QStringLiteral("S"), 40,
                        {text(QStringLiteral("[COUNT(D)] [SUM(<V.\"VALOR\">)]"))});
        const PreparedReport r = prepare(t);
        if (!printIfEmpty) {
            // Without printIfEmpty there is no page at all, not even the title.
            QCOMPARE(r.pages.size(), 0);
        } else {
            // With it, the title and summary print and the aggregates over no rows give 0; the
            // data band prints nothing.
            QCOMPARE(allTexts(r), QStringList({"Título", "0 0"}));
        }
        // A report without data bands is printed.
        Template fixed;
        // No queries and no data band: the title is printed on its own.
        fixed.bands << band(BandType::ReportTitle, QStringLiteral("T"), 40, {text(QStringLiteral("Só texto"))});
        QCOMPARE(allTexts(prepare(fixed)), QStringList({"Só texto"}));
    }

    // A date pattern writes what QLocale writes for it, whichever way it is written.
    void datePatternsAsTheLocaleWritesThem()
    {
        // A leap day, a three-digit year and a midnight moment.
        const QList<QDateTime> moments = {QDateTime(QDate(2024, 2, 29), QTime(7, 5, 9), Qt::UTC),
                                          QDateTime(QDate(999, 12, 31), QTime(23, 59, 59), Qt::UTC),
                                          QDateTime(QDate(2025, 10, 1), QTime(0, 0), Qt::UTC)};
        const QStringList patterns = {QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yyyy HH:mm:ss"),
                                      QStringLiteral("yyyy-MM-dd hh.mm"), QStringLiteral("d/M/yy"),
                                      QStringLiteral("dd 'de' MMMM 'de' yyyy"), QStringLiteral("hh:mm AP"),
                                      QStringLiteral("ddd, dd/MM"), QStringLiteral("MM/yyyy (ss)")};
        for (const QDateTime& moment : moments)
            for (const QString& pattern : patterns) {
                const DisplayFormat format{DisplayFormat::DateTime, 2, true, pattern};
                // The reference is QLocale() with the pt-BR default set in initTestCase, so month
                // and day names follow that locale.
                QCOMPARE(displayText(script::Value::fromDateTime(moment), format), QLocale().toString(moment, pattern));
            }
    }

    void formatsVariablesAndFunctions()
    {
        // Fixes the clock so [Date] and [Time] print 07/03/2025 and 14:25:01.
        platform::setCurrentDateTime(QDateTime(QDate(2025, 3, 7), QTime(14, 25, 1)));
        Template t = salesTemplate(QStringLiteral("SELECT * FROM VENDAS WHERE ID = 2"));
        ReportObject date = text(QStringLiteral("[<V.\"DATA\">]"));
        date.format = DisplayFormat{DisplayFormat::Date, 2, true, QStringLiteral("dd/MM/yyyy")};
        // Without a format, 1000 x 1.5 prints "1500", the date field prints as stored, and Line#
        // is 1.
        ReportObject plain = text(QStringLiteral("[<V.\"VALOR\"> * 1.5] [<V.\"DATA\">] [Date] [Time] [Line#]"), 600, 0, 1200);
        // Aspas is registered in the scope below; ['[x]'] is a string literal holding brackets and
        // prints "[x]"; text outside brackets, including <b>&</b>, is copied as it is.
        ReportObject fn = text(QStringLiteral("[Aspas(<V.\"CLIENTE\">)][Page] <b>&</b> ['[x]']"), 0, 50, 1900);
        ReportObject noWrap = text(QStringLiteral("[1000000]"), 0, 100);
        // This format prints 1000000 with no thousands separator, unlike the dotted numbers of
        // groupBreaksAndAggregates.
        noWrap.format = DisplayFormat{DisplayFormat::Number, 0, false, {}};
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 150, {date, plain, fn, noWrap}, QStringLiteral("V"));

        script::Scope scope(false);
        // The function is declared by its signature text; its body wraps the first argument in
        // single quotes, giving "'Alfa'".
        scope.addFunction(QStringLiteral("function Aspas(const S: string): string"),
                          [](const QString&, const script::Arguments& a) {
                              return script::Value(QLatin1Char('\'') + a[0].toText() + QLatin1Char('\''));
                          },
                          QStringLiteral("Minhas Funções"), QString());
        ReportEngine engine;
        // No file name is passed here.
        engine.setTemplate(t);
        engine.setConnection(db);
        // The engine keeps a pointer; scope is a local that outlives prepare below.
        engine.setScope(&scope);
        const PreparedReport r = engine.prepare();
        // Passes a null QDateTime right after preparing, before any comparison can end the test.
        platform::setCurrentDateTime(QDateTime());
        QCOMPARE(allTexts(r), QStringList({"10/02/2024", "1500 2024-02-10 07/03/2025 14:25:01 1",
                                           "'Alfa'1 <b>&</b> [x]", "1000000"}));
    }

    void errorsNameTheFileAndExpression_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        // Each row gives the band's dataset, the object's text and a part the error message must
        // contain.
        QTest::newRow("unknown dataset of band") << "Nada" << "x" << "conjunto de dados \"Nada\", que não existe";
        QTest::newRow("unknown dataset in text") << "V" << "[<Outro.\"ID\">]" << "o conjunto de dados \"Outro\" não existe";
        QTest::newRow("unknown field") << "V" << "[<V.\"PRECO\">]" << "o campo \"PRECO\" não existe no conjunto de dados \"V\"";
        QTest::newRow("unknown function") << "V" << "[Inventada(1)]" << "Inventada";
        QTest::newRow("syntax") << "V" << "[1 + ]" << "[1 + ]";
        QTest::newRow("aggregate band") << "V" << "[SUM(<V.\"VALOR\">, Nenhuma)]" << "Nenhuma";
        // Multiplying a text field by 2 fails while evaluating, and the message names the object,
        // which the test renames "Campo".
        QTest::newRow("evaluation") << "V" << "[<V.\"CLIENTE\"> * 2]" << "objeto \"Campo\"";
    }
    void errorsNameTheFileAndExpression()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        Template t = salesTemplate(QStringLiteral("SELECT * FROM VENDAS"));
        ReportObject o = text(content);
        o.name = QStringLiteral("Campo");
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 40, {o}, dataSet);
        // The full path, in double quotes, must appear in the message.
        const QString message = errorOf([&] { prepare(t, QStringLiteral("/tmp/REL_X.FR3")); });
        QVERIFY2(message.contains(QStringLiteral("\"/tmp/REL_X.FR3\"")), qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void badQueryNamesTheQuery()
    {
        Template t = salesTemplate(QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE"));
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 40, {text(QStringLiteral("x"))}, QStringLiteral("V"));
        const QString message = errorOf([&] { prepare(t); });
        // The message names the file, the query in quotes and the missing table.
        QVERIFY2(message.contains(QStringLiteral("TESTE.FR3")) && message.contains(QStringLiteral("\"V\"")) &&
                     message.contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")),
                 qPrintable(message));
        // Without a connection.
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("SEM.FR3"));
        QVERIFY(errorOf([&] { engine.prepare(); }).contains(QStringLiteral("SEM.FR3")));
    }

    // The data module's way: a client dataset seen as "DadosRelatorio" under its field aliases,
    // filtered, and a query of the template on the program's connection (opened on demand).
    void clientDataSetAndProgramConnection()
    {
        // A file database, because the Connection below opens by connection string.
        const QString file = testsupport::tempFolder() + QStringLiteral("/dados.db");
        {
            // A scope of its own ends fdb before removeDatabase, which Qt needs so no handle still
            // uses the connection.
            QSqlDatabase fdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dados-create"));
            fdb.setDatabaseName(file);
            QVERIFY(fdb.open());
            QSqlQuery q(fdb);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (CODIGO INTEGER, NOME TEXT)")));
            // Two rows with CODIGO 15 and one with 20.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO T VALUES (15, 'Ana'), (15, 'Bia'), (20, 'Caio')")));
            fdb.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("dados-create"));

        Connection conn;
        conn.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
        Query query(&conn, QStringLiteral("QryDados"));
        Provider provider(&query, QStringLiteral("PDados"));
        ClientDataSet cds(QStringLiteral("CDDadosRelatorios"));
        cds.setProvider(&provider);
        cds.dataRequest(QStringLiteral("SELECT CODIGO, NOME FROM T ORDER BY NOME"));
        cds.open();
        // The filter keeps Ana and Bia; last() moves the cursor so the test can check that
        // preparing restores it.
        cds.setFilter(QStringLiteral("CODIGO=15"));
        cds.setFiltered(true);
        cds.last();
        const int recNo = cds.recNo();

        ClientDataSetReportData dados(QStringLiteral("DadosRelatorio"), &cds);
        // Each alias is "FIELD=Alias"; here the names are kept as they are.
        dados.setFieldAliases({QStringLiteral("CODIGO=CODIGO"), QStringLiteral("NOME=NOME")});

        Template t;
        // The template's own query runs on the program connection and counts all 3 rows, ignoring
        // the dataset's filter.
        t.queries << QueryDef{QStringLiteral("Total"), QStringLiteral("SELECT COUNT(*) AS N FROM T")};
        t.bands << band(BandType::MasterData, QStringLiteral("D"), 40,
                        {text(QStringLiteral("[<DadosRelatorio.\"CODIGO\">] [<DadosRelatorio.\"NOME\">] de "
                                             "[<Total.\"N\">]"))},
                        QStringLiteral("DadosRelatorio"));
        // The connection is closed before prepare, so reading Total must open it.
        conn.close();
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("DADOS.FR3"));
        engine.addDataSet(&dados);
        engine.setConnection(&conn);
        // Only the filtered rows, in NOME order, each with the total of 3.
        QCOMPARE(allTexts(engine.prepare()), QStringList({"15 Ana de 3", "15 Bia de 3"}));
        QCOMPARE(cds.recNo(), recNo); // the cursor was not moved

        // Aliases rename fields; a field without alias is not seen.
        dados.setFieldAliases({QStringLiteral("NOME=Cliente")});
        t.bands[0].objects[0].text = QStringLiteral("[<DadosRelatorio.\"Cliente\">]");
        engine.setTemplate(t, QStringLiteral("DADOS.FR3"));
        QCOMPARE(allTexts(engine.prepare()), QStringList({"Ana", "Bia"}));
        t.bands[0].objects[0].text = QStringLiteral("[<DadosRelatorio.\"CODIGO\">]");
        engine.setTemplate(t, QStringLiteral("DADOS.FR3"));
        QVERIFY(errorOf([&] { engine.prepare(); }).contains(QStringLiteral("\"CODIGO\" não existe")));

        // A closed dataset is a dataset without rows.
        cds.close();
        dados.setFieldAliases({});
        t.bands[0].objects[0].text = QStringLiteral("x");
        engine.setTemplate(t, QStringLiteral("DADOS.FR3"));
        QCOMPARE(engine.prepare().pages.size(), 0);
    }

    void framesFillsLinesAndPictures()
    {
        Template t;
        // 100, 100, 500, 100 is 10 mm, 10 mm, 50 x 10 mm.
        ReportObject boxed = text(QStringLiteral("caixa"), 100, 100, 500, 100);
        // Four sides, width 5, red, plus a green fill: drawn as one rectangle.
        boxed.frame = Frame{true, true, true, true, 5, QColor(255, 0, 0)};
        boxed.fill = QColor(0, 255, 0);
        ReportObject under = text(QStringLiteral("sublinhado"), 100, 300, 500, 100);
        // Only one side set, so it is drawn as a line, not a rectangle.
        under.frame = Frame{false, false, false, true, 2, QColor(0, 0, 255)};
        ReportObject line;
        line.kind = ObjectKind::Line;
        line.left = 0;
        line.top = 500;
        line.width = 1900;
        line.frame.width = 2;
        ReportObject pic;
        pic.kind = ObjectKind::Picture;
        pic.left = 0;
        pic.top = 600;
        pic.width = 400;
        pic.height = 100;
        // A 20 x 10 pixel image, 2:1, saved as PNG data.
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        pic.imageData = png;
        t.bands << band(BandType::ReportTitle, QStringLiteral("T"), 800, {boxed, under, line, pic});
        const PreparedReport r = prepare(t);
        const PreparedPage& p = r.pages[0];
        const double mm = 72.0 / 25.4;
        // Only the fully framed object gives a rectangle; the one-side frame and the line object
        // give the two lines.
        QCOMPARE(p.rects.size(), 1);
        QCOMPARE(p.rects[0].fill, QColor(0, 255, 0));
        QCOMPARE(p.rects[0].frame, QColor(255, 0, 0));
        // Positions gain the 10 mm margins: 10 mm + 10 mm = 20 mm on each axis.
        QCOMPARE(p.rects[0].rect, QRectF(20 * mm, 20 * mm, 50 * mm, 10 * mm));
        QCOMPARE(p.lines.size(), 2);
        // The bottom side lies at top 30 mm + height 10 mm + margin 10 mm = 50 mm.
        QCOMPARE(p.lines[0].from, QPointF(20 * mm, 50 * mm)); // bottom side of the frame
        QCOMPARE(p.lines[0].color, QColor(0, 0, 255));
        // The line starts at the 10 mm margin and, 190 mm long, ends at 200 mm, at top 50 mm + 10
        // mm = 60 mm.
        QCOMPARE(p.lines[1].to, QPointF(200 * mm, 60 * mm));
        QCOMPARE(p.images.size(), 1);
        // Page items index into the report's image table, which holds the decoded image.
        QCOMPARE(r.images[p.images[0].image].size(), QSize(20, 10));
        // Kept aspect: 2:1 inside 40 x 10 mm gives 20 x 10 mm, centred.
        QCOMPARE(p.images[0].rect, QRectF(20 * mm, 70 * mm, 20 * mm, 10 * mm));
    }
};

QTEST_MAIN(TestEngine)
#include "test_engine.moc"
