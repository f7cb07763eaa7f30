// Every value keeps its database type on its way to reports, cubes and the key filter: one table
// of column types a real schema uses (exact decimals, 64-bit integers, money, dates, an
// expression column whose first row is a whole number, empty texts beside nulls), on SQLite and
// PostgreSQL, checked against the database's own SUM/MIN/MAX/AVG/COUNT.
#include "dataset/DatasetFixture.h"
#include "platform/core/Decimal.h"
#include "platform/cube/Cube.h"
#include "platform/cube/PivotTable.h"
#include "platform/cube/Slice.h"
#include "platform/dataset/Field.h"
#include "platform/report/ClientDataSetReportData.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/export/PdfExport.h"
#include "platform/ui/ScriptedInteraction.h"
#include "reports/URelatorioComandos.h"

#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// Default locale set in initTestCase and used by twoPlaces; its separators are "." for thousands
// and "," for decimals, so 25002.54 is written "25.002,54".
const QLocale kBrazil(QLocale::Portuguese, QLocale::Brazil);

// One fresh database per backend with table V and five rows; create must succeed before load,
// select or aggregate are used, and conn, cds, provider and connectionString come from
// fixture::Items.
struct Table : fixture::Items {
    bool create(const QString& backend)
    {
        connectionString = fixture::newDatabase(backend);
        // An empty connection string means the backend is not available; every test then skips
        // instead of failing.
        if (connectionString.isEmpty())
            return false;
        conn.setConnectionString(connectionString);
        conn.open();
        const bool pg = conn.kind() == DatabaseKind::PostgreSQL;
        // DTT is TIMESTAMP on PostgreSQL and DATETIME elsewhere, so both backends get a date-time
        // column.
        fixture::exec(conn, QStringLiteral("CREATE TABLE V (ID INTEGER PRIMARY KEY, GRUPO VARCHAR(5), VAL DECIMAL(12,2), "
                                           "BIG NUMERIC(20,0), MON MONEY, BI BIGINT, SI SMALLINT, DP DOUBLE PRECISION, "
                                           "DT DATE, DTT %1, TXT VARCHAR(10))")
                                .arg(pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME")));
        // The rows set up each edge case: row 1 has VAL NULL and TXT '', row 2 TXT NULL; rows 1
        // and 3 share BIG, and 12345678901234568 in row 2 differs from it by one; rows 1 and 4
        // share DT and TXT ''; BIG and BI exceed the integers a double holds exactly.
        const char* rows[] = {
            "1, 'A', NULL, 12345678901234567, 1234.50, 9007199254740993, 7, 0.1, '2024-01-31', '2024-01-31 10:20:30', ''",
            "2, 'A', 2501.28, 12345678901234568, 0.10, 1, -3, 0.2, '2023-12-01', '2023-12-01 08:00:00', NULL",
            "3, 'A', 2501.29, 12345678901234567, 0.20, 2, 5, 0.3, NULL, NULL, 'x'",
            "4, 'B', 10000.00, NULL, NULL, NULL, NULL, NULL, '2024-01-31', '2024-02-29 23:59:59', ''",
            "5, 'B', 9999.97, 5, 10.00, 3, 0, 1.5, '2022-05-05', NULL, 'y'",
        };
        for (const char* r : rows)
            fixture::exec(conn, QStringLiteral("INSERT INTO V VALUES (%1)").arg(QLatin1String(r)));
        cds.setProvider(&provider);
        return true;
    }

    bool pg() const { return conn.kind() == DatabaseKind::PostgreSQL; }

    // ORDER BY GRUPO, ID makes the rows come as ID 1 to 5 with group A first, which the group
    // band, the row-by-row checks and the cube rows rely on; MIX exists only on SQLite.
    QString select() const
    {
        // EXPR has no declared type on SQLite, and its first row is the whole number 0.
        return QStringLiteral("SELECT ID, GRUPO, VAL, BIG, MON, BI, SI, DP, DT, DTT, TXT, COALESCE(VAL, 0) AS EXPR%1 "
                              "FROM V ORDER BY GRUPO, ID")
            .arg(pg() ? QString() : QStringLiteral(", CASE WHEN ID = 1 THEN 'x' ELSE ID END AS MIX"));
    }

    // The database's own aggregate, as text (exact for PostgreSQL's numerics).
    QString aggregate(const QString& expr)
    {
        QSqlQuery q(conn.database());
        // High precision keeps numeric results as text, so a 64-bit sum or an exact decimal is not
        // passed through a double.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // On PostgreSQL a money aggregate is cast to numeric so the result is a plain number, e.g.
        // "SUM(MON)" becomes "SUM(MON::numeric)".
        const QString money = pg() && expr.contains(QLatin1String("MON")) ? QStringLiteral("::numeric") : QString();
        QString e = expr;
        e.replace(QLatin1String("MON"), QStringLiteral("MON") + money);
        // EXPR is an alias, not a column of V, so it is expanded: "SUM(EXPR)" becomes
        // "SUM(COALESCE(VAL, 0))".
        e.replace(QLatin1String("EXPR"), QLatin1String("COALESCE(VAL, 0)"));
        // On failure the result is "?" plus the error text, which then shows up in the failed
        // comparison.
        if (!q.exec(QStringLiteral("SELECT ") + e + QStringLiteral(" FROM V")) || !q.next())
            return QStringLiteral("?") + q.lastError().text();
        return q.value(0).toString();
    }
};

// A number as the reports and the cube show it with two places.
QString twoPlaces(const QString& number)
{
    // Parses the database text, rounds half away from zero and formats with the default locale's
    // separators: "25002.54" gives "25.002,54".
    return kBrazil.toString(decimal::roundHalfAway(number.toDouble(), 2), 'f', 2);
}

// The number flag selects the Number display format, which the report prints with two places and
// Brazilian separators.
ReportObject textItem(const QString& text, Length top, bool number)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = QStringLiteral("T%1").arg(top);
    o.text = text;
    o.top = top;
    o.width = 1900;
    o.height = 40;
    if (number)
        o.format.kind = DisplayFormat::Number;
    return o;
}

} // namespace

// Each slot with a _data companion runs once per backend from BACKENDS_DATA; decimals has none and
// runs once without a database.
class TestColumnTypes : public QObject {
    Q_OBJECT
private slots:
    // The expected texts below use Brazilian separators, so the report and the cube must format
    // with this locale.
    void initTestCase() { QLocale::setDefault(kBrazil); }
    void types_data() { BACKENDS_DATA(); }
    void types();
    void report_data() { BACKENDS_DATA(); }
    void report();
    void cube_data() { BACKENDS_DATA(); }
    void cube();
    void keyFilter_data() { BACKENDS_DATA(); }
    void keyFilter();
    void decimals();
};

// Each column's type, and the values that would be lost on the way.
void TestColumnTypes::types()
{
    QFETCH(QString, backend);
    Table t;
    if (!t.create(backend))
        QSKIP("PostgreSQL not configured");
    t.load(t.select());
    // Exact decimals and money must come out as BCD, every integer width as Integer and DP as
    // Float.
    const struct {
        const char* field;
        DataType type;
    } expected[] = {{"ID", DataType::Integer}, {"GRUPO", DataType::String}, {"VAL", DataType::BCD},
                    {"BIG", DataType::BCD},    {"MON", DataType::BCD},      {"BI", DataType::Integer},
                    {"SI", DataType::Integer}, {"DP", DataType::Float},     {"DT", DataType::Date},
                    {"DTT", DataType::DateTime}, {"TXT", DataType::String}};
    for (const auto& e : expected)
        QVERIFY2(t.cds.fieldByName(QLatin1String(e.field))->dataType() == e.type, e.field);
    // The expression is a number column that keeps its fractions.
    const DataType expr = t.cds.fieldByName(QStringLiteral("EXPR"))->dataType();
    // On SQLite EXPR has no declared type and its first value is the integer 0; it must still not
    // become Integer, since row 2 reads 2501.28 below.
    QVERIFY(expr == DataType::Float || expr == DataType::BCD);
    t.cds.first();
    // Both 64-bit values must come back exactly, which a conversion through double would not give.
    QCOMPARE(t.cds.fieldByName(QStringLiteral("BIG"))->asLargeInt(), Q_INT64_C(12345678901234567));
    QCOMPARE(t.cds.fieldByName(QStringLiteral("BI"))->asLargeInt(), Q_INT64_C(9007199254740993));
    // Money is shown with the default locale's comma and no trailing zero.
    QCOMPARE(t.cds.fieldByName(QStringLiteral("MON"))->asString(), QStringLiteral("1234,5"));
    QCOMPARE(t.cds.fieldByName(QStringLiteral("DT"))->value().toDate(), QDate(2024, 1, 31));
    QCOMPARE(t.cds.fieldByName(QStringLiteral("DTT"))->value().toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)));
    QVERIFY(t.cds.fieldByName(QStringLiteral("VAL"))->isNull());
    // An empty text is no null.
    QVERIFY(!t.cds.fieldByName(QStringLiteral("TXT"))->isNull());
    QCOMPARE(t.cds.fieldByName(QStringLiteral("TXT"))->asString(), QString());
    // Row 2 (ID 2), where TXT is NULL, unlike the empty text of row 1.
    t.cds.next();
    QVERIFY(t.cds.fieldByName(QStringLiteral("TXT"))->isNull());
    QCOMPARE(t.cds.fieldByName(QStringLiteral("EXPR"))->asFloat(), 2501.28);
    if (!t.pg()) {
        // Numbers and texts in one expression column: shown as they are.
        QCOMPARE(t.cds.fieldByName(QStringLiteral("MIX"))->dataType(), DataType::String);
        // Row 2's MIX is the integer 2, shown as the text "2" because the column is a string
        // column.
        QCOMPARE(t.cds.fieldByName(QStringLiteral("MIX"))->asString(), QStringLiteral("2"));
    }
}

// A report's totals against the database's: SUM, MAX, MIN and COUNT of every number column,
// a group's average at a half cent, arithmetic on decimals and dates formatted as dates.
void TestColumnTypes::report()
{
    QFETCH(QString, backend);
    Table t;
    if (!t.create(backend))
        QSKIP("PostgreSQL not configured");
    // Collects any message the code would show; the test ends requiring that there were none.
    ui::ScriptedInteraction seam;
    t.load(t.select());
    // The name "V" is what the band's dataSet and every <V."..."> reference resolve to.
    ClientDataSetReportData data(QStringLiteral("V"), &t.cds);

    Template tpl;
    Band group;
    group.type = BandType::GroupHeader;
    group.name = QStringLiteral("G");
    // A new group starts whenever GRUPO changes, which works because the rows come ordered by
    // GRUPO.
    group.condition = QStringLiteral("<V.\"GRUPO\">");
    group.height = 40;
    Band detail;
    detail.type = BandType::MasterData;
    detail.name = QStringLiteral("Dados");
    detail.dataSet = QStringLiteral("V");
    detail.height = 50;
    // Row 1 gives 1234,50 × 2 = "2.469,00"; this item and the date item share top 0 and sit side
    // by side through left and width.
    ReportObject twice = textItem(QStringLiteral("dobro [<V.\"MON\"> * 2] id [<V.\"ID\">]"), 0, true);
    ReportObject date = textItem(QStringLiteral("data [<V.\"DT\">]"), 0, false);
    date.left = 1000;
    date.width = 800;
    date.format.kind = DisplayFormat::Date;
    date.format.pattern = QStringLiteral("dd/MM/yyyy");
    twice.width = 900;
    detail.objects << twice << date;
    Band footer;
    footer.type = BandType::GroupFooter;
    footer.name = QStringLiteral("GF");
    footer.height = 40;
    // Group A's AVG must skip the NULL: (2501,28 + 2501,29) / 2 = 2501,285, shown 2.501,29,
    // whereas counting the NULL as zero would give 1667,52.
    footer.objects << textItem(QStringLiteral("media [<V.\"GRUPO\">] [AVG(<V.\"VAL\">)]"), 0, true);
    Band summary;
    summary.type = BandType::ReportSummary;
    summary.name = QStringLiteral("Total");
    const QStringList decimals = {QStringLiteral("VAL"), QStringLiteral("MON"), QStringLiteral("DP"), QStringLiteral("EXPR")};
    // Integer columns are printed without a number format and compared with the database text as
    // it is, e.g. SUM(BI) must be exactly 9007199254740999.
    const QStringList integers = {QStringLiteral("BIG"), QStringLiteral("BI"), QStringLiteral("SI")};
    Length top = 0;
    // One summary line per column, 50 apart, each reading "column SUM | MAX | MIN".
    for (const QString& c : decimals + integers) {
        summary.objects << textItem(QStringLiteral("%1 [SUM(<V.\"%1\">)] | [MAX(<V.\"%1\">)] | [MIN(<V.\"%1\">)]").arg(c), top,
                                    decimals.contains(c));
        top += 50;
    }
    // COUNT(Dados) counts the detail band's rows, expected equal to COUNT(*), i.e. 5.
    summary.objects << textItem(QStringLiteral("linhas [COUNT(Dados)]"), top, false);
    summary.height = top + 50;
    tpl.bands << group << detail << footer << summary;
    const QString folder = testsupport::tempFolder();
    // The template is saved and read back, so every expression also passes through the file
    // format.
    saveTemplate(tpl, folder + QStringLiteral("TIPOS.FR3"));

    Report report;
    report.showProgress = false;
    report.addDataSet(&data);
    QVERIFY(report.loadFromFile(folder + QStringLiteral("TIPOS.FR3")));
    QVERIFY2(report.prepare(), qPrintable(report.lastError()));
    PdfExport pdf;
    pdf.fileName = folder + QStringLiteral("TIPOS.PDF");
    pdf.showDialog = false;
    pdf.showProgress = false;
    QVERIFY2(report.exportTo(pdf), qPrintable(report.lastError()));
    // simplified() collapses the PDF's whitespace so a whole line can be matched as one string.
    const QString text = testsupport::pdfText(pdf.fileName).simplified();

    for (const QString& c : decimals + integers) {
        const QString sum = t.aggregate(QStringLiteral("SUM(%1)").arg(c));
        const QString max = t.aggregate(QStringLiteral("MAX(%1)").arg(c));
        const QString min = t.aggregate(QStringLiteral("MIN(%1)").arg(c));
        // Decimal lines use two places, e.g. "VAL 25.002,54 | 10.000,00 | 2.501,28"; MIN ignores
        // row 1's NULL.
        const QString line = decimals.contains(c)
                                 ? QStringLiteral("%1 %2 | %3 | %4").arg(c, twoPlaces(sum), twoPlaces(max), twoPlaces(min))
                                 : QStringLiteral("%1 %2 | %3 | %4").arg(c, sum, max, min);
        QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral("\n") + text));
    }
    QVERIFY(text.contains(QStringLiteral("linhas ") + t.aggregate(QStringLiteral("COUNT(*)"))));
    QVERIFY2(text.contains(QStringLiteral("media A 2.501,29")), qPrintable(text)); // (2501,28 + 2501,29) / 2
    QVERIFY(text.contains(QStringLiteral("media B 9.999,99"))); // (10000 + 9999,97) / 2 = 9999,985
    QVERIFY(text.contains(QStringLiteral("dobro 2.469,00 id 1")));
    QVERIFY(text.contains(QStringLiteral("data 31/01/2024")));
    QVERIFY(seam.messages().isEmpty());
}

// The cube's cells against the database: sums and averages of decimals, the last of a
// decimal column, the first and last of dates shown as dates; no sum of a text.
void TestColumnTypes::cube()
{
    QFETCH(QString, backend);
    Table t;
    if (!t.create(backend))
        QSKIP("PostgreSQL not configured");
    ui::ScriptedInteraction seam;
    t.cds.dataRequest(t.select());
    cube::Cube c;
    c.setDataSet(&t.cds);
    QVERIFY(c.open());
    // Text and date columns are not numeric, which is why the sum of TXT and the average of DT
    // below are not added.
    QVERIFY(!c.isNumeric(c.fieldIndex(QStringLiteral("TXT"))));
    QVERIFY(!c.isNumeric(c.fieldIndex(QStringLiteral("DT"))));
    cube::Slice slice(&c);
    slice.moveField(QStringLiteral("GRUPO"), cube::Area::Rows);
    slice.addMeasure(QStringLiteral("VAL"), cube::Aggregate::Sum);
    slice.addMeasure(QStringLiteral("VAL"), cube::Aggregate::Average);
    slice.addMeasure(QStringLiteral("VAL"), cube::Aggregate::Max);
    slice.addMeasure(QStringLiteral("DT"), cube::Aggregate::Min);
    slice.addMeasure(QStringLiteral("DTT"), cube::Aggregate::Max);
    slice.addMeasure(QStringLiteral("EXPR"), cube::Aggregate::Sum);
    slice.addMeasure(QStringLiteral("MON"), cube::Aggregate::Sum);
    slice.addMeasure(QStringLiteral("SI"), cube::Aggregate::Sum);
    slice.addMeasure(QStringLiteral("TXT"), cube::Aggregate::Sum);     // not offered: left out
    slice.addMeasure(QStringLiteral("DT"), cube::Aggregate::Average); // nor this
    const cube::PivotTable p(slice);
    // Ten measures requested, two refused, eight kept.
    QCOMPARE(slice.result().measureCount(), 8);
    // The last row holds the totals; column 0 holds the row label and measures follow from column
    // 1 in the order added.
    const int total = p.rowCount() - 1;
    QCOMPARE(p.text(total, 1), twoPlaces(t.aggregate(QStringLiteral("SUM(VAL)"))));
    QCOMPARE(p.text(total, 2), twoPlaces(t.aggregate(QStringLiteral("AVG(VAL)"))));
    QCOMPARE(p.text(total, 3), QStringLiteral("10.000,00"));
    // Minimum DT over all rows, with row 3's NULL ignored; dates are shown as dates, not numbers.
    QCOMPARE(p.text(total, 4), QStringLiteral("05/05/2022"));
    // The latest DTT, 2024-02-29 23:59:59, is shown to the minute, time before date.
    QCOMPARE(p.text(total, 5), QStringLiteral("23:59 29/02/2024"));
    QCOMPARE(p.text(total, 6), twoPlaces(t.aggregate(QStringLiteral("SUM(COALESCE(VAL, 0))"))));
    QCOMPARE(p.text(total, 7), twoPlaces(t.aggregate(QStringLiteral("SUM(MON)"))));
    QCOMPARE(p.text(total, 8), t.aggregate(QStringLiteral("SUM(SI)")));
    // Group A: the average of 2501,28 and 2501,29.
    QCOMPARE(p.text(1, 0), QStringLiteral("A"));
    QCOMPARE(p.text(1, 2), QStringLiteral("2.501,29"));
    // Group A's earliest date of 2024-01-31, 2023-12-01 and NULL.
    QCOMPARE(p.text(1, 4), QStringLiteral("01/12/2023"));
}

// The key filter keeps exactly the rows whose key equals the first row's.
void TestColumnTypes::keyFilter()
{
    QFETCH(QString, backend);
    Table t;
    if (!t.create(backend))
        QSKIP("PostgreSQL not configured");
    // Ordered by ID, so the first row, whose key is matched, is ID 1.
    t.load(QStringLiteral("SELECT * FROM V ORDER BY ID"));
    const struct {
        const char* key;
        int rows;
    } cases[] = {{"BIG", 2}, {"DT", 2}, {"MON", 1}, {"VAL", 1}, {"BI", 1}, {"TXT", 2}, {"DTT", 1}};
    for (const auto& k : cases) {
        TFiltroChave filtro;
        filtro.Aplicar(t.cds, QStringLiteral("S"), QLatin1String(k.key));
        QVERIFY2(t.cds.recordCount() == k.rows,
                 qPrintable(QStringLiteral("%1: %2 rows, filter %3").arg(k.key).arg(t.cds.recordCount()).arg(t.cds.filter())));
        // Undoing must bring back all five rows so each case starts from the full table.
        filtro.Desfazer();
        QCOMPARE(t.cds.recordCount(), 5);
    }
}

// Decimal texts read and written exactly; doubles rounded the way they read.
void TestColumnTypes::decimals()
{
    // A value equals units / 10^scale; "-2501.2850" gives -2501285 at scale 3 since the trailing
    // zero is dropped, and "1.5E-2" gives 15 at scale 3, i.e. 0.015.
    const struct {
        const char* text;
        bool ok;
        qint64 units;
        int scale;
    } cases[] = {{"12345678901234567", true, 12345678901234567LL, 0},
                 {"-2501.2850", true, -2501285, 3},
                 {" 0.10 ", true, 1, 1},
                 {"1e3", true, 1000, 0},
                 {"1.5E-2", true, 15, 3},
                 {"99999999999999999999", false, 0, 0},
                 {"abc", false, 0, 0},
                 {"", false, 0, 0},
                 {"1.2.3", false, 0, 0}};
    for (const auto& c : cases) {
        qint64 units = 0;
        int scale = 0;
        QCOMPARE(decimal::parse(c.text, int(qstrlen(c.text)), &units, &scale), c.ok);
        if (c.ok) {
            QCOMPARE(units, c.units);
            QCOMPARE(scale, c.scale);
        }
    }
    const struct {
        const char* text;
        const char* decimal;
    } money[] = {{"$1,234.50", "1234.50"}, {"-$5.00", "-5.00"}, {"($5.00)", "-5.00"}, {"1.234,50 €", "1234.50"},
                 {"¥1,234", "1234"}};
    for (const auto& m : money) {
        qint64 units = 0;
        int scale = 0;
        QVERIFY(decimal::parseMoney(m.text, int(qstrlen(m.text)), &units, &scale));
        qint64 expected = 0;
        int expectedScale = 0;
        QVERIFY(decimal::parse(m.decimal, int(qstrlen(m.decimal)), &expected, &expectedScale));
        QCOMPARE(decimal::toDouble(units, scale), decimal::toDouble(expected, expectedScale));
    }
    QCOMPARE(decimal::toText(-5, 2), QStringLiteral("-0.05"));
    // The most negative qint64 must print in full.
    QCOMPARE(decimal::toText(std::numeric_limits<qint64>::min(), 0), QStringLiteral("-9223372036854775808"));
    // 5002,57 / 2 is group A's average; as a double it must still round up to 2501,29.
    QCOMPARE(decimal::roundHalfAway(5002.57 / 2, 2), 2501.29);
    // Half away from zero: -0.125 goes to -0.13, and 9.995 carries to 10.0.
    QCOMPARE(decimal::roundHalfAway(-0.125, 2), -0.13);
    QCOMPARE(decimal::roundHalfAway(0.994, 2), 0.99);
    QCOMPARE(decimal::roundHalfAway(9.995, 2), 10.0);
    QCOMPARE(decimal::roundHalfAway(0.5, 0), 1.0);
    // A value too large to have two places must come back unchanged.
    QCOMPARE(decimal::roundHalfAway(1e300, 2), 1e300);
}

// Generates main(), which runs every private slot of TestColumnTypes.
QTEST_MAIN(TestColumnTypes)
#include "test_column_types.moc"
