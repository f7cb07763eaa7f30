// The pivot engine against a brute-force reference over a small cube: every cell, total and
// subtotal of many layouts; and the grid's texts for one layout.
#include "CubeFixture.h"
#include "platform/cube/PivotTable.h"
#include "platform/cube/Slice.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QtTest>

#include <cmath>
#include <set>

using namespace platform;
using namespace platform::cube;

namespace {

// One entry of the data-driven table for cellsMatchTheRows: the fields placed on each axis in
// level order, the measures to add, and per field the value keys to untick before pivoting.
struct Layout {
    const char* name;
    QStringList rows;
    QStringList columns;
    std::vector<MeasureSettings> measures;
    QMap<QString, QStringList> hidden; // field -> value keys unticked
    QStringList noTotals;
};

// Expected aggregate over the rows that match, computed straight from the cube's values.
QVariant reference(const Cube& cube, const std::vector<int>& rows, const MeasureSettings& m)
{
    // An empty measure field gives f = -1, and Count then counts the rows themselves; an empty row
    // set yields null rather than 0, so an empty cell is expected to be blank.
    const int f = m.field.isEmpty() ? -1 : cube.fieldIndex(m.field);
    if (m.aggregate == Aggregate::Count && f < 0)
        return rows.empty() ? QVariant() : QVariant(double(rows.size()));
    std::vector<double> vals;
    std::set<QString> distinct;
    for (int r : rows) {
        const QVariant v = cube.value(r, f);
        // Null values are skipped, so a Count on a field counts non-null values only, and
        // DistinctCount compares the values by their string form.
        if (v.isNull())
            continue;
        vals.push_back(cube.number(r, f));
        distinct.insert(v.toString());
    }
    // With no matching rows every aggregate is null, Count and DistinctCount included.
    if (rows.empty())
        return QVariant();
    switch (m.aggregate) {
    case Aggregate::Count: return double(vals.size());
    case Aggregate::DistinctCount: return double(distinct.size());
    default: break;
    }
    // Rows matched but all nulls: Count gives 0 while Sum, Average, Min and Max give null.
    if (vals.empty())
        return QVariant();
    double sum = 0, mn = vals[0], mx = vals[0];
    for (double v : vals) {
        sum += v;
        mn = std::min(mn, v);
        mx = std::max(mx, v);
    }
    switch (m.aggregate) {
    case Aggregate::Sum: return sum;
    // The average is taken over the raw values of all matching rows, never as an average of
    // lower-level averages.
    case Aggregate::Average: return sum / vals.size();
    case Aggregate::Min: return mn;
    case Aggregate::Max: return mx;
    default: return QVariant();
    }
}

// The (field, value) pairs a line fixes.
std::vector<std::pair<int, QVariant>> constraints(const Cube& cube, const PivotAxis& axis, const AxisLine& line)
{
    // For each level the line fixes, the ancestor at depth l + 1 gives the index into that level's
    // codes, and the code selects the dimension value. A depth-0 line fixes nothing, so it matches
    // every visible row.
    std::vector<std::pair<int, QVariant>> out;
    for (int l = 0; l < line.depth; ++l) {
        const int p = axis.ancestor(line, l + 1);
        const int f = axis.fields[l];
        out.emplace_back(f, cube.dimension(f).values[axis.code[l + 1][p]]);
    }
    return out;
}

// The layouts live in a static vector; only an index passes through QtTest's data table. QtTest
// runs the _data function before the test, so the pointer is set by the time it is read.
const std::vector<Layout>* m_layouts = nullptr; // the table of cellsMatchTheRows_data

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Two nulls match and a null never matches a non-null; this lets rows with a null value fall
    // under a null-valued line.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

// Lays a slice of the small cube out: the fields on the rows and columns, then one measure.
void layOut(Slice& slice, const QStringList& rows, const QStringList& columns, const QString& measure,
            Aggregate aggregate)
{
    // Fields are moved in list order, so the first name becomes the outermost level.
    for (const QString& f : rows)
        slice.moveField(f, Area::Rows);
    for (const QString& f : columns)
        slice.moveField(f, Area::Columns);
    slice.addMeasure(measure, aggregate);
}

} // namespace

class TestPivotEngine : public QObject {
    Q_OBJECT
private slots:
    void cellsMatchTheRows_data();
    void cellsMatchTheRows();
    void gridTexts();
    void averageOfSubtotalComesFromRows();
    void filterHidingEveryValue();
    void drillThroughOfTotals_data();
    void drillThroughOfTotals();
    void datesBooleansAndNullsAsDimensions();
    void subtotalsSwitchAndSorting();
};

void TestPivotEngine::cellsMatchTheRows_data()
{
    QTest::addColumn<int>("index");
    static const std::vector<Layout> layouts = {
        {"no fields", {}, {}, {{"VALOR", Aggregate::Sum, ""}, {"", Aggregate::Count, ""}}, {}, {}},
        {"rows only", {"REGIAO"}, {}, {{"VALOR", Aggregate::Sum, ""}}, {}, {}},
        {"two row levels, one column",
         {"REGIAO", "VENDEDOR"},
         {"CAT"},
         {{"VALOR", Aggregate::Sum, ""}, {"", Aggregate::Count, ""}},
         {},
         {}},
        {"every aggregate",
         {"VENDEDOR"},
         {"ATIVO"},
         {{"VALOR", Aggregate::Sum, ""},
          {"VALOR", Aggregate::Count, ""},
          {"VALOR", Aggregate::Average, ""},
          {"VALOR", Aggregate::Min, ""},
          {"VALOR", Aggregate::Max, ""},
          {"REGIAO", Aggregate::DistinctCount, ""},
          {"QTD", Aggregate::Sum, ""}},
         {},
         {}},
        {"two levels on both axes",
         {"REGIAO", "VENDEDOR"},
         {"ATIVO", "CAT"},
         {{"QTD", Aggregate::Average, ""}, {"CAT", Aggregate::DistinctCount, ""}},
         {},
         {}},
        {"filtered values",
         {"REGIAO"},
         {"CAT"},
         {{"VALOR", Aggregate::Sum, ""}, {"", Aggregate::Count, ""}},
         {{"CAT", {"B"}}, {"REGIAO", {"\\N"}}},
         {}},
        {"filter on a page field", {"VENDEDOR"}, {}, {{"VALOR", Aggregate::Max, ""}}, {{"DATA", {"2024-01-05"}}}, {}},
        {"date dimension", {"DATA"}, {"REGIAO"}, {{"VALOR", Aggregate::Min, ""}}, {}, {}},
        // More value combinations than cells summed by key: the cells are summed row by row.
        {"many levels on both axes",
         {"REGIAO", "VENDEDOR", "CAT", "DATA"},
         {"QTD", "VALOR", "ATIVO"},
         {{"VALOR", Aggregate::Sum, ""},
          {"VALOR", Aggregate::Count, ""},
          {"VALOR", Aggregate::Average, ""},
          {"VALOR", Aggregate::Min, ""},
          {"VALOR", Aggregate::Max, ""},
          {"REGIAO", Aggregate::DistinctCount, ""},
          {"", Aggregate::Count, ""}},
         {{"CAT", {"C"}}},
         {}},
    };
    // Each row of the table carries only the index into layouts.
    for (int i = 0; i < static_cast<int>(layouts.size()); ++i)
        QTest::newRow(layouts[i].name) << i;
    m_layouts = &layouts;
}


void TestPivotEngine::cellsMatchTheRows()
{
    QFETCH(int, index);
    const Layout& L = (*m_layouts)[index];
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    QVERIFY(slice.result().valid()); // pivoted once before: the next pivot reuses its storage
    for (const QString& f : L.rows)
        slice.moveField(f, Area::Rows);
    for (const QString& f : L.columns)
        slice.moveField(f, Area::Columns);
    // A field that is still hidden is first moved to the filter area. Its settings are then read,
    // edited and written back whole.
    for (auto it = L.hidden.begin(); it != L.hidden.end(); ++it) {
        if (slice.area(it.key()) == Area::Hidden)
            slice.moveField(it.key(), Area::Filter);
        SliceSettings s = slice.settings();
        s.find(it.key())->hiddenValues = it.value();
        slice.setSettings(s);
    }
    for (const MeasureSettings& m : L.measures)
        slice.addMeasure(m.field, m.aggregate, m.caption);
    const PivotResult& res = slice.result();
    QVERIFY(res.valid());
    QCOMPARE(res.measureCount(), static_cast<int>(L.measures.size()));

    // Rows that pass the value filters.
    std::vector<int> visible;
    // A row is kept unless, for some filtered field, its value key is among that field's unticked
    // keys; valueKey is the same key form that the hidden lists use.
    for (int r = 0; r < cube.rowCount(); ++r) {
        bool keep = true;
        for (auto it = L.hidden.begin(); it != L.hidden.end(); ++it) {
            const int f = cube.fieldIndex(it.key());
            keep = keep && !it.value().contains(valueKey(cube.value(r, f), cube.fieldType(f)));
        }
        if (keep)
            visible.push_back(r);
    }
    // Every line combination present in the visible rows appears as a leaf line.
    std::set<QString> leafCombos;
    // Keys use the row fields only, joined with "|". In "no fields" every row yields the empty
    // key, so exactly one leaf line is expected.
    for (int r : visible) {
        QString k;
        for (const QString& f : L.rows)
            k += valueKey(cube.value(r, cube.fieldIndex(f)), cube.fieldType(cube.fieldIndex(f))) + "|";
        leafCombos.insert(k);
    }
    int leafLines = 0;
    for (const AxisLine& l : res.rows.lines)
        leafLines += l.depth == res.rows.levels() ? 1 : 0;
    QCOMPARE(leafLines, static_cast<int>(leafCombos.size()));

    int checked = 0;
    // Every pair of lines is checked, subtotals and grand totals included, and each pair's
    // constraints are the union of both lines' constraints.
    for (const AxisLine& rl : res.rows.lines)
        for (const AxisLine& cl : res.columns.lines) {
            auto cons = constraints(cube, res.rows, rl);
            auto cc = constraints(cube, res.columns, cl);
            cons.insert(cons.end(), cc.begin(), cc.end());
            std::vector<int> match;
            for (int r : visible) {
                bool ok = true;
                for (const auto& [f, v] : cons)
                    ok = ok && sameValue(cube.value(r, f), v);
                if (ok)
                    match.push_back(r);
            }
            // visible is ascending, so drill-through must return exactly these row indices in
            // ascending order.
            QCOMPARE(slice.drillThrough(rl, cl), match);
            for (int m = 0; m < res.measureCount(); ++m) {
                const QVariant want = reference(cube, match, res.measures[m]);
                const QVariant got = res.value(rl, cl, m);
                // Nullness must agree exactly; numbers may differ by up to 1e-9 so that a
                // different summing order does not fail.
                if (want.isNull() != got.isNull() ||
                    (!want.isNull() && std::abs(want.toDouble() - got.toDouble()) > 1e-9))
                {
                    // The message gives both lines' depth and prefix, the measure index, then the
                    // expected and the actual value.
                    const QString why = QStringList{QString::number(rl.depth), QString::number(rl.prefix),
                                                    QString::number(cl.depth), QString::number(cl.prefix),
                                                    QString::number(m), want.toString(), got.toString()}
                                            .join(' ');
                    QFAIL(qPrintable(why));
                }
                ++checked;
            }
        }
    // Guards against an empty loop passing silently.
    QVERIFY(checked > 0 || res.measureCount() == 0);
}

void TestPivotEngine::gridTexts()
{
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    layOut(slice, {"REGIAO"}, {"CAT"}, "VALOR", Aggregate::Sum);
    const PivotTable t(slice);
    // A header row, one row per region with the grand-total row and column, numbers with two
    // decimals and a decimal comma, and an empty text where no rows match; for example Norte is
    // 140,00 + 70,00 = 210,00.
    const QList<QStringList> want = {
        {"REGIAO", "A", "B", "C", "Total Geral"},
        {"[Null]", "", "", "8,00", "8,00"},
        {"Leste", "", "2,50", "", "2,50"},
        {"Norte", "140,00", "70,00", "", "210,00"},
        {"Sul", "7,25", "1,50", "", "8,75"},
        {"Total Geral", "147,25", "74,00", "8,00", "229,25"},
    };
    QCOMPARE(t.rowCount(), want.size());
    QCOMPARE(t.columnCount(), want[0].size());
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList got;
        for (int c = 0; c < t.columnCount(); ++c)
            got << t.text(r, c);
        QCOMPARE(got, want[r]);
    }
    // (5, 1) lies on the grand-total row and (1, 4) in the grand-total column, while (3, 1) is an
    // ordinary cell.
    QVERIFY(t.isTotal(5, 1));
    QVERIFY(t.isTotal(1, 4));
    QVERIFY(!t.isTotal(3, 1));
}

void TestPivotEngine::averageOfSubtotalComesFromRows()
{
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    layOut(slice, {"REGIAO", "VENDEDOR"}, {}, "VALOR", Aggregate::Average);
    const PivotResult& res = slice.result();
    // Norte: Ana 10, 20 (15) and Bruno 30, 100, 50 (60): the rows give 42, the averages 37.5.
    const PivotTable t(slice);
    int norteTotal = -1;
    QString region;
    // A region's label appears only on the first line of its group, so the last non-empty text in
    // column 0 is carried down to find the "Total" line of Norte.
    for (int r = t.headerRows(); r < t.rowCount(); ++r) {
        if (!t.text(r, 0).isEmpty())
            region = t.text(r, 0);
        if (t.text(r, 1) == "Total" && region == "Norte")
            norteTotal = r;
    }
    QVERIFY(norteTotal > 0);
    QCOMPARE(t.text(norteTotal, 2), QString("42,00"));
    QCOMPARE(res.measureCount(), 1);
}

void TestPivotEngine::filterHidingEveryValue()
{
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    layOut(slice, {"REGIAO"}, {"CAT"}, "VALOR", Aggregate::Sum);
    // With every CAT value unticked, no row passes the filter.
    slice.setAllValuesVisible("CAT", false);
    const PivotTable t(slice);
    // Only the grand totals remain, empty.
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.columnCount(), 2);
    QCOMPARE(t.text(1, 0), QString("Total Geral"));
    // The grand-total sum over no rows is null and prints as an empty text.
    QCOMPARE(t.text(1, 1), QString());
    QVERIFY(slice.drillThrough(AxisLine{0, 0}, AxisLine{0, 0}).empty());
    slice.setAllValuesVisible("CAT", true);
    // Ticking the values again restores the full grand total of 229,25.
    QCOMPARE(PivotTable(slice).text(PivotTable(slice).rowCount() - 1, PivotTable(slice).columnCount() - 1),
             QString("229,25"));
}

void TestPivotEngine::drillThroughOfTotals_data()
{
    QTest::addColumn<QString>("rowLabel");
    QTest::addColumn<QString>("columnLabel");
    QTest::addColumn<int>("rows");
    // Each count is checked twice: as the size of the drill-through and as the text of the Count
    // cell, which prints with no decimals.
    QTest::newRow("grand total") << "Total Geral" << "Total Geral" << 11;
    QTest::newRow("region total") << "Norte" << "Total Geral" << 5;
    QTest::newRow("category total") << "Total Geral" << "B" << 5;
    QTest::newRow("cell") << "Norte" << "A" << 3;
    QTest::newRow("null region") << "[Null]" << "C" << 1;
}

void TestPivotEngine::drillThroughOfTotals()
{
    QFETCH(QString, rowLabel);
    QFETCH(QString, columnLabel);
    QFETCH(int, rows);
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    // An empty measure field with Count counts the rows themselves.
    layOut(slice, {"REGIAO"}, {"CAT"}, "", Aggregate::Count);
    const PivotTable t(slice);
    int r = -1, c = -1;
    // Row labels are searched in column 0 and column labels in row 0; if a label occurs more than
    // once, the last match is used.
    for (int i = 0; i < t.rowCount(); ++i)
        if (t.text(i, 0) == rowLabel)
            r = i;
    for (int j = 0; j < t.columnCount(); ++j)
        if (t.text(0, j) == columnLabel)
            c = j;
    QVERIFY(r >= 0 && c >= 0);
    AxisLine rl, cl;
    // cellAt maps a grid position back to the row and column lines behind it.
    QVERIFY(t.cellAt(r, c, &rl, &cl, nullptr));
    QCOMPARE(static_cast<int>(slice.drillThrough(rl, cl).size()), rows);
    QCOMPARE(t.text(r, c), QString::number(rows));
}

void TestPivotEngine::datesBooleansAndNullsAsDimensions()
{
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    layOut(slice, {"DATA"}, {"ATIVO"}, "QTD", Aggregate::Sum);
    const PivotTable t(slice);
    QStringList rowLabels, colLabels;
    for (int r = t.headerRows(); r < t.rowCount(); ++r)
        rowLabels << t.text(r, 0);
    for (int c = t.headerColumns(); c < t.columnCount(); ++c)
        colLabels << t.text(0, c);
    // A null date comes first and the dates then follow in time order, shown as day/month/year;
    // False sorts before True.
    QCOMPARE(rowLabels, (QStringList{"[Null]", "05/01/2024", "01/02/2024", "09/03/2024", "Total Geral"}));
    QCOMPARE(colLabels, (QStringList{"False", "True", "Total Geral"}));
    QCOMPARE(t.text(t.rowCount() - 1, t.columnCount() - 1), QString("66")); // "%g" for integer sums
}

void TestPivotEngine::subtotalsSwitchAndSorting()
{
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    layOut(slice, {"REGIAO", "VENDEDOR"}, {}, "VALOR", Aggregate::Sum);
    // The table is rebuilt on each call so that it reflects the slice's current settings; each
    // line is rendered as "level 0/level 1".
    auto column0 = [&] {
        const PivotTable t(slice);
        QStringList out;
        for (int r = t.headerRows(); r < t.rowCount(); ++r)
            out << t.text(r, 0) + "/" + t.text(r, 1);
        return out;
    };
    // A region's name shows only on the first line of its group; its subtotal shows as "/Total"
    // and the grand total as "Total Geral/".
    QCOMPARE(column0(), (QStringList{"[Null]/Carla", "/Total", "Leste/Davi", "/Total", "Norte/Ana", "/Bruno", "/Total",
                                     "Sul/Ana", "/Carla", "/Total", "Total Geral/"}));
    // Turning off the REGIAO subtotals and the row grand total removes all five total lines.
    slice.setTotals("REGIAO", false);
    slice.setGrandTotal(Area::Rows, false);
    QCOMPARE(column0(), (QStringList{"[Null]/Carla", "Leste/Davi", "Norte/Ana", "/Bruno", "Sul/Ana", "/Carla"}));
    // With the flag true, regions are ordered by measure 0 from largest to smallest: Norte 210,
    // Sul 8,75, [Null] 8, Leste 2,5. Sellers within each region are ordered by label in reverse,
    // so Bruno comes before Ana.
    slice.setSort("REGIAO", SortBy::Measure, 0, true);
    slice.setSort("VENDEDOR", SortBy::Label, 0, true);
    QCOMPARE(column0(), (QStringList{"Norte/Bruno", "/Ana", "Sul/Carla", "/Ana", "[Null]/Carla", "Leste/Davi"}));
}

// The test class is declared in this .cpp with Q_OBJECT, so the moc output is included here.
QTEST_MAIN(TestPivotEngine)
#include "test_pivot_engine.moc"
