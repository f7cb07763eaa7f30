// Band features of the engine: groups that start a page, headers shown again on a new
// page, parts kept together, master-detail bands, objects pushed down by a growing text
// and the paint order of overlapping objects. Each case is prepared into pages, checked
// item by item, and written to a PDF that pdftotext reads back.
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/export/PdfExport.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

constexpr Length kRow = 50; // every band of the page cases: 5 mm

// Builds an 8-point text object at the given place. Its name comes from its position, so "T100_0"
// for left 100 and top 0, and two texts at the same spot get the same name. The default 800×40 box
// fits inside a kRow band.
ReportObject text(const QString& content, Length left = 0, Length top = 0, Length width = 800, Length height = 40)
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

// Every band is kRow high. A band holds one text at its top-left corner when content is given and
// no object when content is empty. The `condition` argument is only set on the group header in
// groupTemplate.
Band band(BandType type, const QString& name, const QString& content, const QString& dataSet = QString(),
          const QString& condition = QString())
{
    Band b;
    b.type = type;
    b.name = name;
    b.height = kRow;
    // An empty content leaves `objects` empty. The bare page footer in the growth test relies on
    // this, and detail() and detailBand() must never be given empty content because they index
    // objects[0].
    if (!content.isEmpty())
        b.objects << text(content);
    b.dataSet = dataSet;
    b.condition = condition;
    return b;
}

Band detail(const QString& name, const QString& master, const QString& content, const QString& dataSet)
{
    Band b = band(BandType::DetailData, name, content, dataSet);
    b.master = master;
    // Moves the text 100 units right of its master's text. masterDetail checks this indent against
    // pt(100) + pt(100).
    b.objects[0].left = 100; // indented under the master
    return b;
}

// Builds a header or footer for a detail band. Its `master` holds the name of the detail band it
// belongs to, not the master data band.
Band detailBand(BandType type, const QString& name, const QString& detailName, const QString& content)
{
    Band b = band(type, name, content);
    b.master = detailName;
    b.objects[0].left = 100;
    return b;
}

// The texts of each page top to bottom, "|" between texts and " / " between pages.
QString pagesText(const PreparedReport& r)
{
    // Reads each page as a short string that can be compared with a literal. The texts are sorted
    // by their top edge, and tops within 0.01 count as one row and are ordered by their left edge.
    // The stable sort keeps the item order when both edges match.
    QStringList pages;
    for (const PreparedPage& p : r.pages) {
        QVector<TextItem> items = p.texts;
        std::stable_sort(items.begin(), items.end(), [](const TextItem& a, const TextItem& b) {
            return qAbs(a.rect.top() - b.rect.top()) > 0.01 ? a.rect.top() < b.rect.top()
                                                            : a.rect.left() < b.rect.left();
        });
        QStringList texts;
        for (const TextItem& t : items)
            texts << t.text;
        pages << texts.join(QLatin1Char('|'));
    }
    return pages.join(QStringLiteral(" / "));
}

// Texts of one page must sit one band below the other from the top margin.
bool stackedFromTop(const PreparedPage& page, double top, double step, QString* why)
{
    // Passes only when each text starts at its band's top and bands follow without gaps. The
    // sorted i-th top must be top + i*step: with top pt(100) and step pt(50), the third text (i =
    // 2) must sit at pt(200). A band holding two texts would fail.
    QVector<double> tops;
    for (const TextItem& t : page.texts)
        tops << t.rect.top();
    std::sort(tops.begin(), tops.end());
    for (int i = 0; i < tops.size(); ++i)
        if (qAbs(tops[i] - (top + i * step)) > 0.01) {
            *why = QStringLiteral("text %1 at %2, expected %3").arg(i).arg(tops[i]).arg(top + i * step);
            return false;
        }
    return true;
}


// The PDF of the report, read back page by page: each page holds its texts (in the order
// they were placed, from the top, unless told otherwise).
void checkPdf(const PreparedReport& r, const QString& name, bool inOrder = true)
{
    // Without pdftotext the check is skipped instead of failing, so machines without poppler-utils
    // still run the layout checks.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils missing");
    const QString file = testsupport::tempFolder() + QLatin1Char('/') + name + QStringLiteral(".pdf");
    PdfExport::write(r, file);
    // `-raw` keeps the strings in content-stream order, and form feeds separate the pages. The
    // split can leave a trailing empty entry, which is why the size check below uses >=.
    const QStringList pdfPages = testsupport::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")})
                                     .split(QLatin1Char('\f'));
    const QStringList expected = pagesText(r).split(QStringLiteral(" / "));
    QVERIFY2(pdfPages.size() >= expected.size(), qPrintable(pdfPages.join(QStringLiteral("\\f"))));
    for (int p = 0; p < expected.size(); ++p) {
        // simplified() collapses the PDF's line breaks and spacing, so a text is found however
        // pdftotext wrapped it.
        const QString page = pdfPages[p].simplified();
        qsizetype from = 0;
        for (const QString& want : expected[p].split(QLatin1Char('|'), Qt::SkipEmptyParts))
            for (const QString& piece : want.split(QLatin1Char('\r'))) {
                // In order, each search starts after the previous match, so the texts must appear
                // in reading order. Otherwise every search starts at 0 and only checks that the
                // text is present.
                const qsizetype at = page.indexOf(piece.simplified(), inOrder ? from : 0);
                QVERIFY2(at >= 0, qPrintable(QStringLiteral("page %1: \"%2\" missing in \"%3\"")
                                                 .arg(p + 1)
                                                 .arg(piece, page.mid(from))));
                from = at + piece.simplified().size();
            }
    }
}

} // namespace

// Tests the engine's band layout. `db` is the in-memory SQLite connection opened in initTestCase.
// It is shared by every case that does not pass its own connection.
class TestEngineBands : public QObject {
    Q_OBJECT
    QSqlDatabase db;

    PreparedReport prepare(const Template& t, QSqlDatabase connection = QSqlDatabase())
    {
        // Each call uses a fresh engine, so no state from one preparation reaches the next.
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("BANDAS.FR3"));
        // A default QSqlDatabase is invalid, so callers that pass nothing use the shared SQLite
        // connection.
        engine.setConnection(connection.isValid() ? connection : db);
        return engine.prepare();
    }

    // A page of `rows` bands of kRow (no page header) with margins of 100.
    static PageSettings pageOf(int rows)
    {
        // The two margins take 200, so the printable height holds exactly `rows` bands. For
        // example, rows 5 gives height 450 and 250 printable, which is 5 × 50.
        PageSettings p;
        p.marginTop = p.marginBottom = 100;
        p.height = 200 + rows * kRow;
        return p;
    }

    // Prepared items are placed in points, while templates use Length units. Every position check
    // converts through this.
    static double pt(Length l) { return toPoints(l); }

    // Groups A (rows 1-3), B (4-6) and C (7-9).
    Template groupTemplate(int rowsPerPage, bool pageHeader)
    {
        // The group header's condition is the G column, so a new group starts whenever G changes.
        // The footer prints the group's sum, and the summary prints 1 + … + 9 = 45. When there is
        // a page header it is band 0 and pushes the group header to index 1, which
        // groupPageFeatures relies on.
        Template t;
        t.page = pageOf(rowsPerPage);
        // ORDER BY N yields 1..9, which keeps each group's rows together, A then B then C.
        t.queries << QueryDef{QStringLiteral("G"), QStringLiteral("SELECT G, N FROM GRUPOS ORDER BY N")};
        if (pageHeader)
            t.bands << band(BandType::PageHeader, QStringLiteral("Cab"), QStringLiteral("PH"));
        t.bands << band(BandType::GroupHeader, QStringLiteral("Grupo"), QStringLiteral("G [<G.\"G\">]"), QString(),
                        QStringLiteral("<G.\"G\">"))
                << band(BandType::MasterData, QStringLiteral("Dados"), QStringLiteral("[<G.\"N\">]"),
                        QStringLiteral("G"))
                << band(BandType::GroupFooter, QStringLiteral("Fim"), QStringLiteral("fim [<G.\"G\">] [SUM(<G.\"N\">)]"))
                << band(BandType::ReportSummary, QStringLiteral("Soma"), QStringLiteral("total [SUM(<G.\"N\">)]"));
        return t;
    }

    // Clients, their orders (detail) and the orders' items (sub-detail), linked by fields or
    // by parameters of the detail queries.
    Template orderTemplate(bool byParameter)
    {
        // The bands end up as 0 Clientes, 1 CabPedidos, 2 Pedidos, 3 Itens, 4 FimItens, 5
        // FimPedidos and 6 Geral. masterRowKeptWithItsDetails and detailErrors index into this
        // order.
        Template t;
        t.queries << QueryDef{QStringLiteral("C"), QStringLiteral("SELECT ID, NOME FROM CLIENTES ORDER BY ID")};
        // With parameters, the detail queries filter themselves through :NOME and :PED. Without
        // them, the queries return every row and the band links must pick the matching ones.
        if (byParameter) {
            t.queries << QueryDef{QStringLiteral("P"), QStringLiteral("SELECT ID, NUMERO FROM PEDIDOS WHERE "
                                                                      "CLIENTE_NOME = :NOME ORDER BY ID")}
                      << QueryDef{QStringLiteral("I"), QStringLiteral("SELECT PRODUTO, VALOR FROM ITENS WHERE PEDIDO = "
                                                                      ":PED ORDER BY PRODUTO DESC")};
        } else {
            t.queries << QueryDef{QStringLiteral("P"), QStringLiteral("SELECT * FROM PEDIDOS ORDER BY ID")}
                      << QueryDef{QStringLiteral("I"), QStringLiteral("SELECT * FROM ITENS ORDER BY PRODUTO DESC")};
        }
        Band pedidos = detail(QStringLiteral("Pedidos"), QStringLiteral("Clientes"),
                              QStringLiteral("Pedido [<P.\"NUMERO\">]"), QStringLiteral("P"));
        Band itens = detail(QStringLiteral("Itens"), QStringLiteral("Pedidos"),
                            QStringLiteral("[<I.\"PRODUTO\">] [<I.\"VALOR\">]"), QStringLiteral("I"));
        if (byParameter) {
            // The detail field is left empty and the third value names the query parameter that
            // receives the master's field.
            pedidos.links << BandLink{QStringLiteral("NOME"), QString(), QStringLiteral("NOME")};
            itens.links << BandLink{QStringLiteral("ID"), QString(), QStringLiteral("PED")};
        } else {
            // Field links match the master's ID against P.CLIENTE, and P.ID against I.PEDIDO.
            pedidos.links << BandLink{QStringLiteral("ID"), QStringLiteral("CLIENTE"), QString()};
            itens.links << BandLink{QStringLiteral("ID"), QStringLiteral("PEDIDO"), QString()};
        }
        // The summary sums VALOR over every printed item, 2 + 3 + 5 + 7 = 17. The item of order 99
        // has no order, so it is never printed or counted.
        t.bands << band(BandType::MasterData, QStringLiteral("Clientes"), QStringLiteral("[<C.\"NOME\">]"),
                        QStringLiteral("C"))
                << detailBand(BandType::DetailHeader, QStringLiteral("CabPedidos"), QStringLiteral("Pedidos"),
                              QStringLiteral("Pedidos de [<C.\"NOME\">]"))
                << pedidos << itens
                << detailBand(BandType::DetailFooter, QStringLiteral("FimItens"), QStringLiteral("Itens"),
                              QStringLiteral("itens [COUNT(Itens)] soma [SUM(<I.\"VALOR\">)]"))
                << detailBand(BandType::DetailFooter, QStringLiteral("FimPedidos"), QStringLiteral("Pedidos"),
                              QStringLiteral("total [SUM(<I.\"VALOR\">, Itens)] em [COUNT(Pedidos)]"))
                << band(BandType::ReportSummary, QStringLiteral("Geral"),
                        QStringLiteral("geral [SUM(<I.\"VALOR\">, Itens)]"));
        return t;
    }

    static void createTables(QSqlDatabase connection)
    {
        // The same statements build the SQLite and the PostgreSQL data, so both databases must
        // give the same report.
        QSqlQuery q(connection);
        // The second client has no orders, so only its name line prints. The third client's name
        // contains a doubled quote and an accented letter, and it must survive both field and
        // parameter linking.
        const QStringList statements = {
            QStringLiteral("CREATE TABLE GRUPOS (G VARCHAR(5), N INTEGER)"),
            QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER, NOME VARCHAR(40))"),
            QStringLiteral("CREATE TABLE PEDIDOS (ID INTEGER, CLIENTE INTEGER, CLIENTE_NOME VARCHAR(40), "
                           "NUMERO VARCHAR(10))"),
            QStringLiteral("CREATE TABLE ITENS (PEDIDO INTEGER, PRODUTO VARCHAR(20), VALOR INTEGER)"),
            QStringLiteral("INSERT INTO GRUPOS VALUES ('A',1),('A',2),('A',3),('B',4),('B',5),('B',6),"
                           "('C',7),('C',8),('C',9)"),
            QStringLiteral("INSERT INTO CLIENTES VALUES (1,'Ana'),(2,'Bia'),(3,'Caio D''Ávila')"),
            QStringLiteral("INSERT INTO PEDIDOS VALUES (10,1,'Ana','A-1'),(11,1,'Ana','A-2'),"
                           "(12,3,'Caio D''Ávila','C-1')"),
            QStringLiteral("INSERT INTO ITENS VALUES (10,'lapis',2),(10,'caneta',3),(11,'papel',5),(12,'cola',7),"
                           "(99,'orfao',100)")};
        for (const QString& s : statements)
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text() + QStringLiteral(": ") + s));
    }

    static QString ordersExpected()
    {
        // Worked totals: the first order has 2 + 3 = 5 over 2 items, and the second has 5 over 1
        // item. That gives the first client 10 in 2 orders. The third client has 7 in 1 order.
        return QStringLiteral("Ana|Pedidos de Ana|Pedido A-1|lapis 2|caneta 3|itens 2 soma 5|Pedido A-2|papel 5|"
                              "itens 1 soma 5|total 10 em 2|Bia|Caio D'Ávila|Pedidos de Caio D'Ávila|Pedido C-1|"
                              "cola 7|itens 1 soma 7|total 7 em 1|geral 17");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The Brazilian locale is set before any preparation, so numbers format with a decimal
        // comma, as in the "1,00" expected by initialCorpusTemplatePrepares.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // The named connection "bands" keeps this database apart from Qt's default connection.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bands"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        createTables(db);
    }

    void groupPageFeatures_data()
    {
        QTest::addColumn<int>("rowsPerPage");
        QTest::addColumn<bool>("pageHeader");
        QTest::addColumn<bool>("reprint");
        QTest::addColumn<bool>("newPage");
        QTest::addColumn<bool>("together");
        QTest::addColumn<QString>("expected");
        // With 5 rows and a page header taking one row, four bands follow it on each page: PH|G
        // A|1|2|3, then the footer of A opens page 2.
        QTest::newRow("plain") << 5 << true << false << false << false
                               << "PH|G A|1|2|3 / PH|fim A 6|G B|4|5 / PH|6|fim B 15|G C|7 / PH|8|9|fim C 24|total 45";
        // On each page a group continues onto, its header is printed again under PH. For example,
        // page 2 starts PH|G A before the footer of A.
        QTest::newRow("header shown again on each new page")
            << 5 << true << true << false << false
            << "PH|G A|1|2|3 / PH|G A|fim A 6|G B|4 / PH|G B|5|6|fim B 15 / PH|G C|7|8|9 / PH|G C|fim C 24|total 45";
        QTest::newRow("each group on a new page")
            << 20 << false << false << true << false
            << "G A|1|2|3|fim A 6 / G B|4|5|6|fim B 15 / G C|7|8|9|fim C 24|total 45";
        // With 7 rows, group A takes 5 bands. Group B also needs 5 bands but only 2 rows are left,
        // so B moves whole to the next page.
        QTest::newRow("group kept together moves whole")
            << 7 << false << false << false << true
            << "G A|1|2|3|fim A 6 / G B|4|5|6|fim B 15 / G C|7|8|9|fim C 24|total 45";
        // Without keeping together, the same 7 rows are filled to the end: the five bands of A
        // plus G B|4.
        QTest::newRow("without keeping together") << 7 << false << false << false << false
                                                  << "G A|1|2|3|fim A 6|G B|4 / 5|6|fim B 15|G C|7|8|9 / fim C 24|total 45";
        // A group of 5 bands cannot fit a 4-row page anywhere, so keeping it together has no
        // effect and the pages match a plain split.
        QTest::newRow("group taller than a page stays where it starts")
            << 4 << false << false << false << true
            << "G A|1|2|3 / fim A 6|G B|4|5 / 6|fim B 15|G C|7 / 8|9|fim C 24|total 45";
        // PH plus a group's 5 bands fill the 6 rows exactly, which leaves the summary alone on a
        // fourth page.
        QTest::newRow("kept together and shown again")
            << 6 << true << true << false << true
            << "PH|G A|1|2|3|fim A 6 / PH|G B|4|5|6|fim B 15 / PH|G C|7|8|9|fim C 24 / PH|total 45";
    }

    void groupPageFeatures()
    {
        QFETCH(int, rowsPerPage);
        QFETCH(bool, pageHeader);
        QFETCH(bool, reprint);
        QFETCH(bool, newPage);
        QFETCH(bool, together);
        QFETCH(QString, expected);
        Template t = groupTemplate(rowsPerPage, pageHeader);
        // The group header is band 1 when a page header comes first, and band 0 otherwise.
        Band& header = t.bands[pageHeader ? 1 : 0];
        header.reprintOnNewPage = reprint;
        header.startNewPage = newPage;
        header.keepTogether = together;
        const PreparedReport r = prepare(t);
        QCOMPARE(pagesText(r), expected);
        for (int p = 0; p < r.pages.size(); ++p) {
            QString why;
            QVERIFY2(stackedFromTop(r.pages[p], pt(100), pt(kRow), &why), qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(why)));
        }
        // The same pages when handed over one by one.
        ReportEngine engine;
        engine.setTemplate(t);
        engine.setConnection(db);
        QStringList handed;
        // The callback receives the whole report and the index of the finished page. Each page is
        // wrapped in a one-page report so pagesText renders just that page, and the joined pages
        // must equal the batch result.
        const PreparedReport streamed = engine.prepare([&](const PreparedReport& report, int page) {
            PreparedReport one;
            one.pages << report.pages[page];
            handed << pagesText(one);
        });
        QCOMPARE(handed.join(QStringLiteral(" / ")), expected);
        // The data tag becomes the PDF's file name, with its spaces turned into underscores.
        checkPdf(r, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    void masterDetail_data()
    {
        QTest::addColumn<bool>("byParameter");
        QTest::newRow("linked by fields") << false;
        QTest::newRow("linked by parameters") << true;
    }

    void masterDetail()
    {
        QFETCH(bool, byParameter);
        const PreparedReport r = prepare(orderTemplate(byParameter));
        QCOMPARE(r.pages.size(), 1);
        QCOMPARE(pagesText(r), ordersExpected());
        QString why;
        QVERIFY2(stackedFromTop(r.pages[0], pt(100), pt(kRow), &why), qPrintable(why));
        // Detail bands sit under their master, indented as designed.
        for (const TextItem& item : r.pages[0].texts) {
            // Client names and the summary belong to master-level bands at left 0. Every other
            // text comes from a detail, detail header or detail footer band at left 100.
            const bool master = item.text == QLatin1String("Ana") || item.text == QLatin1String("Bia") ||
                                item.text.startsWith(QLatin1String("Caio")) || item.text.startsWith(QLatin1String("geral"));
            QCOMPARE(item.rect.left(), pt(100) + (master ? 0 : pt(100)));
        }
        checkPdf(r, byParameter ? QStringLiteral("detail_parameter") : QStringLiteral("detail_fields"));
    }

    void masterDetailOnPostgres()
    {
        testsupport::PgServer pg;
        if (!testsupport::pgServer(&pg))
            QSKIP("PostgreSQL not configured (GR_TEST_PG_HOST)");
        const QString name = testsupport::createPgDatabase(QStringLiteral("gr_bands"));
        QVERIFY(!name.isEmpty());
        {
            QSqlDatabase pgdb = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bands_pg"));
            pgdb.setHostName(pg.host);
            pgdb.setPort(pg.port);
            pgdb.setUserName(pg.user);
            pgdb.setDatabaseName(name);
            QVERIFY2(pgdb.open(), qPrintable(pgdb.lastError().text()));
            createTables(pgdb);
            for (bool byParameter : {false, true})
                QCOMPARE(pagesText(prepare(orderTemplate(byParameter), pgdb)), ordersExpected());
            pgdb.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bands_pg"));
    }

    void masterRowKeptWithItsDetails()
    {
        Template t = orderTemplate(false);
        t.page = pageOf(7);
        // With 7 rows and no keeping, page 1 ends at the second order's header line, apart from
        // its item.
        PreparedReport plain = prepare(t);
        QCOMPARE(pagesText(plain), QStringLiteral("Ana|Pedidos de Ana|Pedido A-1|lapis 2|caneta 3|itens 2 soma 5|Pedido A-2 / "
                                                  "papel 5|itens 1 soma 5|total 10 em 2|Bia|Caio D'Ávila|"
                                                  "Pedidos de Caio D'Ávila|Pedido C-1 / cola 7|itens 1 soma 7|"
                                                  "total 7 em 1|geral 17"));
        // Keeps each order together with its items and footer. The second order (3 bands) no
        // longer fits the one row left after six bands, so it moves to page 2. There the reprinted
        // detail header comes first, giving seven bands.
        t.bands[2].keepTogether = true; // each order with its items
        t.bands[1].reprintOnNewPage = true;
        const PreparedReport r = prepare(t);
        QCOMPARE(pagesText(r), QStringLiteral("Ana|Pedidos de Ana|Pedido A-1|lapis 2|caneta 3|itens 2 soma 5 / "
                                              "Pedidos de Ana|Pedido A-2|papel 5|itens 1 soma 5|total 10 em 2|Bia|"
                                              "Caio D'Ávila / Pedidos de Caio D'Ávila|Pedido C-1|cola 7|itens 1 soma 7|"
                                              "total 7 em 1|geral 17"));
        checkPdf(r, QStringLiteral("detail_together"));
    }

    void detailErrors_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("message");
        // The change codes are: 0 breaks the master field, 1 breaks the detail field, and 2 links
        // a program-supplied dataset by parameter. Each message is checked as a substring of the
        // engine's error.
        QTest::newRow("missing master field") << 0 << "o campo \"NADA\", que não existe em \"C\"";
        QTest::newRow("missing detail field") << 1 << "o campo \"NADA\", que não existe em \"P\"";
        QTest::newRow("parameter on a dataset of the program") << 2 << "não é uma consulta do relatório";
    }

    void detailErrors()
    {
        QFETCH(int, change);
        QFETCH(QString, message);
        Template t = orderTemplate(false);
        // Band 2 is Pedidos, and its only link is changed in place.
        BandLink& link = t.bands[2].links[0];
        if (change == 0)
            link.masterField = QStringLiteral("NADA");
        else if (change == 1)
            link.detailField = QStringLiteral("NADA");
        // Declared before the engine, so it lives at least as long as the engine that receives its
        // address.
        ClientTable external;
        if (change == 2) {
            // Removing query P leaves the name P to ClientTable. That dataset is not a query, so
            // it cannot take the CLI parameter.
            t.queries.removeAt(1);
            link = BandLink{QStringLiteral("ID"), QString(), QStringLiteral("CLI")};
        }
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("BANDAS.FR3"));
        engine.setConnection(db);
        if (change == 2)
            engine.addDataSet(&external);
        QString error;
        try {
            engine.prepare();
        } catch (const Exception& e) {
            error = e.message();
        }
        // If prepare() does not throw, `error` stays empty and this check fails. The error must
        // also name the template given to setTemplate.
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(error.contains(QLatin1String("BANDAS.FR3")));
    }

    void grownTextPushesObjectsBelowAndStretchesNeighbours()
    {
        Template t;
        // 40 rows leave room for the grown title band, so everything stays on one page.
        t.page = pageOf(40);
        Band b;
        b.type = BandType::ReportTitle;
        b.name = QStringLiteral("Titulo");
        b.height = 120;
        // Twenty words in a 500-wide box wrap onto several lines, so this text grows well past its
        // designed height of 40.
        ReportObject grows = text(QStringLiteral("palavra ").repeated(20).trimmed(), 0, 0, 500, 40);
        grows.growToFit = true;
        grows.wordWrap = true;
        // Sits under the growing text, so it must move down by exactly the growth.
        ReportObject below = text(QStringLiteral("abaixo"), 0, 60, 500, 40);
        // Has the same bottom edge (0 + 40) as the growing text, so it stretches to the grown
        // height instead of moving.
        ReportObject frame; // beside it, same bottom: stretches
        frame.kind = ObjectKind::Rectangle;
        frame.left = 600;
        frame.width = 300;
        frame.height = 40;
        frame.frame = Frame{true, true, true, true, 1, QColor(0, 0, 0)};
        // Starts below the frame's bottom edge, so it moves down with the growth.
        ReportObject underFrame = text(QStringLiteral("sob a moldura"), 600, 50, 300, 40);
        // Nothing above it in its column grows, so it stays put.
        ReportObject aside = text(QStringLiteral("ao lado"), 1000, 60, 300, 40);
        ReportObject vline; // a vertical line down the side of the row
        vline.kind = ObjectKind::Line;
        vline.left = 550;
        vline.height = 40;
        b.objects << grows << below << frame << underFrame << aside << vline;
        t.bands << b << band(BandType::PageFooter, QStringLiteral("Rodape"), QString());
        Band after = band(BandType::ReportSummary, QStringLiteral("Depois"), QStringLiteral("depois"));
        t.bands << after;
        // The template has no dataset, and this setting is what gives a page with the title and
        // summary.
        t.settings.printIfEmpty = true;
        const PreparedReport r = prepare(t);
        QCOMPARE(r.pages.size(), 1);
        const PreparedPage& page = r.pages[0];
        // Returns an empty rect for a missing text, so a lookup that misses fails the comparisons
        // instead of crashing.
        auto item = [&](const QString& s) {
            for (const TextItem& i : page.texts)
                if (i.text == s)
                    return i.rect;
            return QRectF();
        };
        const QRectF g = item(grows.text), u = item(QStringLiteral("abaixo"));
        QVERIFY(g.height() > pt(100)); // five lines or more of 8 points
        const double growth = g.height() - pt(40);
        QCOMPARE(u.top(), pt(100) + pt(60) + growth);
        QCOMPARE(item(QStringLiteral("sob a moldura")).top(), pt(100) + pt(50) + growth);
        QCOMPARE(item(QStringLiteral("ao lado")).top(), pt(100) + pt(60)); // nothing above it grew
        QCOMPARE(page.rects.size(), 1);
        QCOMPARE(page.rects[0].rect.height(), g.height());
        QCOMPARE(page.lines.size(), 1);
        QCOMPARE(page.lines[0].to.y() - page.lines[0].from.y(), g.height());
        // The band grew by as much: the next band starts below the pushed objects.
        QCOMPARE(item(QStringLiteral("depois")).top(), pt(100) + qMax(pt(120), pt(100) + growth));
        // Order is not enforced because the grown text and the side texts share rows.
        checkPdf(r, QStringLiteral("stretch"), false);
    }

    void overlappingObjectsPaintInTemplateOrder_data()
    {
        QTest::addColumn<bool>("coverAfterText");
        QTest::newRow("filled rectangle over the text") << true;
        QTest::newRow("text over the filled rectangle") << false;
    }

    void overlappingObjectsPaintInTemplateOrder()
    {
        QFETCH(bool, coverAfterText);
        Template t;
        t.page = pageOf(10);
        t.settings.printIfEmpty = true;
        Band b;
        b.type = BandType::ReportTitle;
        b.name = QStringLiteral("Titulo");
        b.height = 100;
        // The text and the red rectangle cover the same 500×80 area. Their order in the band
        // decides which one is painted on top.
        ReportObject word = text(QStringLiteral("XXXXXXXX"), 0, 0, 500, 80);
        word.font.size = 20;
        ReportObject cover;
        cover.kind = ObjectKind::Rectangle;
        cover.width = 500;
        cover.height = 80;
        cover.fill = QColor(255, 0, 0);
        if (coverAfterText)
            b.objects << word << cover;
        else
            b.objects << cover << word;
        ReportObject apart = text(QStringLiteral("apart"), 600, 0, 300, 40); // touches nothing
        b.objects << apart;
        t.bands << b;
        const PreparedReport r = prepare(t);
        const PreparedPage& page = r.pages[0];
        // The page keeps an explicit paint order only when the text comes before the cover.
        QCOMPARE(page.order.isEmpty(), !coverAfterText); // the default order is already right
        // The image is twice the page size in points, which matches the 144 dpi given to beginPage
        // (2 pixels per point).
        QImage image(int(page.size.width()) * 2, int(page.size.height()) * 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PagePainter::beginPage(painter, 144);
            PagePainter().drawPage(painter, r, 0);
        }
        int dark = 0, red = 0;
        // Scans the shared area in pixels, 2 pixels in from each edge, so border antialiasing is
        // not counted.
        const QRect area = QRectF(2 * pt(100), 2 * pt(100), 2 * pt(500), 2 * pt(80)).toRect().adjusted(2, 2, -2, -2);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                // Black glyph pixels count as dark. The red fill has red 255, so it is never
                // counted dark.
                if (qRed(c) < 100 && qGreen(c) < 100)
                    ++dark;
                if (qRed(c) > 200 && qGreen(c) < 60)
                    ++red;
            }
        QVERIFY(red > 0);
        // When the cover is painted last it hides every glyph, so no dark pixel remains.
        QCOMPARE(dark > 0, !coverAfterText);
        // A saved prepared report keeps the order (a newer file version only when needed).
        const QByteArray saved = serializePreparedReport(r);
        QCOMPARE(int(saved[9]), coverAfterText ? 2 : 1);
        // Round trip: the reopened page must hold the same runs, each with the same list and
        // count.
        const PreparedReport opened = parsePreparedReport(saved, QStringLiteral("B.RPP"));
        QCOMPARE(opened.pages[0].order.size(), page.order.size());
        for (int i = 0; i < page.order.size(); ++i) {
            QCOMPARE(opened.pages[0].order[i].list, page.order[i].list);
            QCOMPARE(opened.pages[0].order[i].count, page.order[i].count);
        }
        if (!coverAfterText)
            checkPdf(r, QStringLiteral("paint_order"));
    }

    // The fuzzer's initial template with every band feature prepares over datasets of the
    // program, keeping the numbered pages and the details under their masters.
    void initialCorpusTemplatePrepares()
    {
        Template t = loadTemplate(testsupport::sourcePath(QStringLiteral("fuzz/corpus/template_pages/master_detail_bands.fr3")));
        // Three program datasets named Clientes, Itens and Sub, each with the rows described on
        // Rows.
        Rows clients(QStringLiteral("Clientes")), items(QStringLiteral("Itens")), sub(QStringLiteral("Sub"));
        ReportEngine engine;
        engine.setTemplate(t, QStringLiteral("BANDAS.FR3"));
        engine.addDataSet(&clients);
        engine.addDataSet(&items);
        engine.addDataSet(&sub);
        const PreparedReport r = engine.prepare();
        const QString all = pagesText(r);
        QCOMPARE(r.pages.size(), 3); // a page per group
        // The "1,00" here relies on the Brazilian locale set in initTestCase.
        QVERIFY2(all.startsWith(QStringLiteral("Página 1 de 3|A|A A A|1,00|Itens de A|1 1|d0|d3|2 2|d1|d4|2 itens, 3|"
                                               "A A A|2,00|Itens de A|1 1|d0|d3|2 2|d1|d4|2 itens, 3|6 / Página 2 de 3|B|")),
                 qPrintable(all));
    }

    // The fuzzer's initial prepared report with a paint order opens with its runs.
    void initialCorpusPreparedReportOpens()
    {
        const PreparedReport r =
            loadPreparedReport(testsupport::sourcePath(QStringLiteral("fuzz/corpus/prepared_report/paint_order.rpp")));
        QCOMPARE(r.pages.size(), 1);
        const QVector<PaintRun>& order = r.pages[0].order;
        QCOMPARE(order.size(), 3);
        // The three runs must come back in the order they were stored: texts, then rectangles,
        // then lines.
        QCOMPARE(order[0].list, ItemList::Texts);
        QCOMPARE(order[1].list, ItemList::Rects);
        QCOMPARE(order[2].list, ItemList::Lines);
        QCOMPARE(r.pages[0].texts.value(0).text, QStringLiteral("XXXXXXXX"));
    }

private:
    // Rows of the program: NOME A, A, B, B, C, C; QTD and VALOR 1, 2, 3, 1, 2, 3.
    class Rows : public ReportDataSet {
    public:
        explicit Rows(const QString& name) { setName(name); }
        int fieldCount() const override { return 4; }
        QString fieldName(int i) const override
        {
            // value(i) returns an empty name for an index outside the four fields.
            return QStringList{QStringLiteral("NOME"), QStringLiteral("VALOR"), QStringLiteral("QTD"),
                               QStringLiteral("DATA")}
                .value(i);
        }
        int rowCount() const override { return 6; }
        script::Value value(int row, int field) const override
        {
            switch (field) {
            // Rows 0 and 1 give A, rows 2 and 3 give B, and rows 4 and 5 give C.
            case 0: return script::Value(QString(QChar(u'A' + row / 2)));
            case 3: return script::Value(QStringLiteral("d%1").arg(row));
            // VALOR and QTD share the value row % 3 + 1, so rows 0..5 give 1, 2, 3, 1, 2, 3.
            default: return script::Value(row % 3 + 1);
            }
        }
    };

    // A dataset the program gives (not a query of the template).
    class ClientTable : public ReportDataSet {
    public:
        // Named P so it takes the place of the query removed in detailErrors. It has one row:
        // CLIENTE 1 and NUMERO "X".
        ClientTable() { setName(QStringLiteral("P")); }
        int fieldCount() const override { return 2; }
        QString fieldName(int i) const override { return i == 0 ? QStringLiteral("CLIENTE") : QStringLiteral("NUMERO"); }
        int rowCount() const override { return 1; }
        script::Value value(int, int field) const override { return field == 0 ? script::Value(1) : script::Value(QStringLiteral("X")); }
    };
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEngineBands)
#include "test_engine_bands.moc"
