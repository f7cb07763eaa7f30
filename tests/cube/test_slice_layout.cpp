// Slice layout files, cube files, display formats and the point-in-polygon test.
#include "CubeFixture.h"
#include "platform/cube/CubeFile.h"
#include "platform/cube/Geometry.h"
#include "platform/cube/Slice.h"
#include "platform/cube/SliceLayout.h"
#include "platform/cube/ValueFormat.h"
#include "platform/ui/ScriptedInteraction.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtTest>

using namespace platform;
using namespace platform::cube;

namespace {
QByteArray readAll(const QString& path)
{
    // The open result is not checked. An unreadable file gives an empty array, which then fails
    // the comparisons that use it.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failing QVERIFY here returns only from this helper. The failure is recorded, but the
    // caller goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets each kind of entry a layout can hold, so save and load are exercised on all of them. These
// include a filter field, a count measure with no field and a caption holding quotes and a
// backslash, a hidden null value, and no column grand total.
void arrange(Slice& s)
{
    s.moveField("REGIAO", Area::Rows);
    s.moveField("VENDEDOR", Area::Rows);
    s.moveField("CAT", Area::Columns);
    s.moveField("DATA", Area::Filter);
    s.addMeasure("VALOR", Aggregate::Sum);
    s.addMeasure("", Aggregate::Count, "Vendas \"todas\"\\n");
    s.setTotals("VENDEDOR", false);
    s.setSort("REGIAO", SortBy::Measure, 1, true);
    s.setValueVisible("CAT", QString("B"), false);
    s.setValueVisible("REGIAO", QVariant(), false);
    s.setGrandTotal(Area::Columns, false);
}
} // namespace

class TestSliceLayout : public QObject {
    Q_OBJECT
private slots:
    void roundTripIsByteExact();
    void repeatedOptionsReadAsTheyAreWritten();
    void missingFieldsAreDroppedAndNamed();
    void badFilesLeaveTheSliceAsItWas_data();
    void badFilesLeaveTheSliceAsItWas();
    void cubeFileKeepsRowsAndLayout();
    void damagedCubeFiles_data();
    void damagedCubeFiles();
    void numberFormats_data();
    void numberFormats();
    void displayTexts();
    void pointInPolygon_data();
    void pointInPolygon();
};

void TestSliceLayout::roundTripIsByteExact()
{
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    Slice a(&cube);
    arrange(a);
    const QString dir = testsupport::tempFolder();
    // The layout is saved, loaded into a second slice and saved again. The second file must be
    // byte for byte the first.
    QVERIFY(a.saveLayout(dir + "one.mds"));
    const QByteArray first = readAll(dir + "one.mds");
    QVERIFY(first.contains("field \"REGIAO\" rows"));
    // The null value hidden on REGIAO is written as the quoted token shown here.
    QVERIFY(first.contains("hide \"REGIAO\" \"\\\\N\""));

    Slice b(&cube);
    QVERIFY(b.loadLayout(dir + "one.mds"));
    // A clean load reports no message.
    QVERIFY(scripted.messages().isEmpty());
    QCOMPARE(b.settings(), a.settings());
    QVERIFY(b.saveLayout(dir + "two.mds"));
    QCOMPARE(readAll(dir + "two.mds"), first);
    // And the pivot is the same.
    QCOMPARE(b.result().rows.lines.size(), a.result().rows.lines.size());
    QCOMPARE(b.result().value(AxisLine{0, 0}, AxisLine{0, 0}, 0), a.result().value(AxisLine{0, 0}, AxisLine{0, 0}, 0));
}

// A field's options given twice: the last one holds, and what was read is what is written back.
void TestSliceLayout::repeatedOptionsReadAsTheyAreWritten()
{
    // Totals and sort are each given twice for CAT. Only the last ones are kept: totals=on and
    // sort=label, so sort=measure:5 is dropped from the text written back.
    const QByteArray text = "cube-slice-layout 1\n"
                            "field \"CAT\" columns totals=off sort=measure:5 totals=on sort=label order=asc\n"
                            "measure \"VALOR\" sum \"\"\n";
    const SliceLayoutRead read = readSliceLayout(text);
    QVERIFY2(read.ok, qPrintable(read.error));
    const QString saved = writeSliceLayout(read.settings);
    QVERIFY(saved.contains("field \"CAT\" columns totals=on sort=label order=asc"));
    const SliceLayoutRead back = readSliceLayout(saved.toUtf8());
    QVERIFY2(back.ok, qPrintable(back.error));
    QVERIFY(back.settings == read.settings);
}

void TestSliceLayout::missingFieldsAreDroppedAndNamed()
{
    ui::ScriptedInteraction scripted;
    const QString dir = testsupport::tempFolder();
    {
        Cube cube;
        cubefixture::load(cube);
        Slice s(&cube);
        arrange(s);
        s.addMeasure("QTD", Aggregate::Average);
        QVERIFY(s.saveLayout(dir + "full.mds"));
    }
    // The same query without VENDEDOR and QTD.
    Cube cube;
    cubefixture::load(cube);
    std::vector<Cube::ColumnData> cols;
    // Every column but VENDEDOR and QTD is copied row by row, and setRows replaces the cube's data
    // with them.
    for (int f = 0; f < cube.fieldCount(); ++f) {
        if (cube.fieldName(f) == "VENDEDOR" || cube.fieldName(f) == "QTD")
            continue;
        Cube::ColumnData c{cube.fieldName(f), cube.fieldType(f), {}};
        for (int r = 0; r < cube.rowCount(); ++r)
            c.values.push_back(cube.value(r, f));
        cols.push_back(c);
    }
    cube.setRows(cols);
    Slice s(&cube);
    // The load still succeeds. VENDEDOR leaves the rows and the QTD measure is dropped, leaving
    // two measures. A single message names both missing fields.
    QVERIFY(s.loadLayout(dir + "full.mds"));
    QCOMPARE(s.fields(Area::Rows), QStringList{"REGIAO"});
    QCOMPARE(s.fields(Area::Columns), QStringList{"CAT"});
    QCOMPARE(s.measureCount(), 2);
    QCOMPARE(scripted.messages().size(), 1);
    QVERIFY(scripted.messages()[0].text.contains("VENDEDOR, QTD"));
    QVERIFY(s.settings().find("CAT")->hiddenValues.contains("B"));
}

void TestSliceLayout::badFilesLeaveTheSliceAsItWas_data()
{
    // Each row pairs the bytes to load with a text that the single message must contain.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("another kind") << QByteArray("<?xml version=\"1.0\"?><cube/>") << "não é um layout";
    QTest::newRow("empty") << QByteArray() << "não é um layout";
    QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01", 4) << "não é um layout";
    QTest::newRow("newer version") << QByteArray("cube-slice-layout 2\nfield \"A\" rows\n") << "versão mais nova (2)";
    QTest::newRow("unknown statement") << QByteArray("cube-slice-layout 1\nrotate 90\n") << "linha 2";
    QTest::newRow("open quote") << QByteArray("cube-slice-layout 1\nfield \"REGIAO rows\n") << "linha 2";
    QTest::newRow("bad area") << QByteArray("cube-slice-layout 1\nfield \"REGIAO\" diagonal\n") << "linha 2";
    QTest::newRow("repeated field")
        << QByteArray("cube-slice-layout 1\nfield \"CAT\" rows\nfield \"CAT\" columns\n") << "repetido";
    QTest::newRow("bad aggregate") << QByteArray("cube-slice-layout 1\nmeasure \"VALOR\" median \"\"\n") << "linha 2";
    QTest::newRow("hide before field") << QByteArray("cube-slice-layout 1\nhide \"CAT\" \"A\"\n") << "linha 2";
}

void TestSliceLayout::badFilesLeaveTheSliceAsItWas()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    Slice s(&cube);
    arrange(s);
    const SliceSettings before = s.settings();
    const QString path = testsupport::tempFolder() + "bad.mds";
    writeAll(path, bytes);
    // The failed load must leave the settings equal to those saved before it and report exactly
    // one message. A path that does not exist must also fail without touching the settings.
    QVERIFY(!s.loadLayout(path));
    QCOMPARE(s.settings(), before);
    QCOMPARE(scripted.messages().size(), 1);
    QVERIFY2(scripted.messages()[0].text.contains(message), qPrintable(scripted.messages()[0].text));
    QVERIFY(!s.loadLayout(path + ".missing"));
    QCOMPARE(s.settings(), before);
}

void TestSliceLayout::cubeFileKeepsRowsAndLayout()
{
    Cube cube;
    cubefixture::load(cube);
    Slice s(&cube);
    arrange(s);
    const QString path = testsupport::tempFolder() + "vendas.mdc";
    QString error;
    // The file keeps the cube's rows and the slice's layout text together. A fresh cube loads
    // them, and the layout it hands back, applied to a new slice, must give the same settings.
    QVERIFY2(cube.saveToFile(path, s.layoutText(), &error), qPrintable(error));

    Cube other;
    Slice t(&other);
    QString layout;
    QVERIFY2(other.loadFromFile(path, &layout, &error), qPrintable(error));
    QVERIFY(other.active());
    QCOMPARE(other.fileName(), path);
    QCOMPARE(other.rowCount(), cube.rowCount());
    QCOMPARE(other.fieldNames(), cube.fieldNames());
    // Types and values are compared cell by cell for every row and field.
    for (int r = 0; r < cube.rowCount(); ++r)
        for (int f = 0; f < cube.fieldCount(); ++f) {
            QCOMPARE(other.fieldType(f), cube.fieldType(f));
            QCOMPARE(other.value(r, f), cube.value(r, f));
        }
    QVERIFY(t.applyLayoutText(layout.toUtf8()));
    QCOMPARE(t.settings(), s.settings());
}

void TestSliceLayout::damagedCubeFiles_data()
{
    Cube cube;
    cubefixture::load(cube);
    // A valid encoding is cut in half or altered to make the damaged rows.
    const QByteArray good = encodeCubeFile(cube, "cube-slice-layout 1\n");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("layout file") << QByteArray("cube-slice-layout 1\n");
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QByteArray newer = good;
    newer[7] = 9;
    QTest::newRow("newer") << newer;
    QByteArray huge = good.left(8);
    huge.append("\0\0\0\0\xff\xff\xff\x0f\xff\xff\xff\x0f", 12); // no layout, 2^28 columns and rows
    QTest::newRow("huge counts") << huge;
}

void TestSliceLayout::damagedCubeFiles()
{
    QFETCH(QByteArray, bytes);
    std::vector<Cube::ColumnData> cols;
    QString layout, error;
    // Decoding must fail with a message that names the decision cube.
    QVERIFY(!decodeCubeFile(bytes, &cols, &layout, &error));
    QVERIFY(error.contains("cubo de decisão"));
    // A cube left open stays as it was.
    Cube cube;
    cubefixture::load(cube);
    const QString path = testsupport::tempFolder() + "bad.mdc";
    writeAll(path, bytes);
    // Loading a damaged file into a cube that already has data fails, and the cube stays active
    // with the fixture's row count.
    QVERIFY(!cube.loadFromFile(path, &layout, &error));
    QVERIFY(cube.active());
    QCOMPARE(cube.rowCount(), static_cast<int>(cubefixture::sales().size()));
}

void TestSliceLayout::numberFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Brazilian Portuguese grouping and decimal marks: 1234567.891 with %2.2n gives
    // "1.234.567,89", and 41.6 with %d is rounded to 42.
    QTest::newRow("n") << "%2.2n" << 1234.5 << "1.234,50";
    QTest::newRow("n negative") << "%2.2n" << -0.005 << "-0,01";
    QTest::newRow("n millions") << "%2.2n" << 1234567.891 << "1.234.567,89";
    QTest::newRow("m") << "%2.2m" << 1234.5 << "R$\u00a01.234,50";
    QTest::newRow("g whole") << "%g" << 12345.0 << "12345";
    QTest::newRow("g fraction") << "%g" << 0.125 << "0,125";
    QTest::newRow("f") << "%0.3f" << 1234.5 << "1234,500";
    QTest::newRow("d") << "%d" << 41.6 << "42";
    // A width of 8 pads on the left with blanks, so "2,0" gets five spaces in front. A doubled %
    // gives one %, and a format with no directive is returned as it is.
    QTest::newRow("width") << "%8.1n" << 2.0 << "     2,0";
    QTest::newRow("text around") << "Total: %2.2n un." << 3.0 << "Total: 3,00 un.";
    QTest::newRow("percent sign") << "%2.0n%%" << 15.0 << "15%";
    QTest::newRow("no directive") << "fixo" << 1.0 << "fixo";
}

void TestSliceLayout::numberFormats()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, text);
    const QString got = formatNumber(format, value, QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The currency's blank may be a plain or a no-break space depending on the locale data.
    QCOMPARE(QString(got).replace(QChar(' '), QChar(0xa0)), QString(text).replace(QChar(' '), QChar(0xa0)));
}

void TestSliceLayout::displayTexts()
{
    Cube cube;
    // Defaults: a null value reads "[Null]", and a time drops its seconds. A date and time puts
    // the time first, a float gets two decimals with a comma, and an integer gets no grouping.
    QCOMPARE(cube.displayText(QVariant(), DataType::String), QString("[Null]"));
    QCOMPARE(cube.displayText(true, DataType::Boolean), QString("True"));
    QCOMPARE(cube.displayText(false, DataType::Boolean), QString("False"));
    QCOMPARE(cube.displayText(QDate(2024, 3, 9), DataType::Date), QString("09/03/2024"));
    QCOMPARE(cube.displayText(QTime(14, 5, 30), DataType::Time), QString("14:05"));
    QCOMPARE(cube.displayText(QDateTime(QDate(2024, 3, 9), QTime(8, 7)), DataType::DateTime), QString("08:07 09/03/2024"));
    QCOMPARE(cube.displayText(2.5, DataType::Float), QString("2,50"));
    QCOMPARE(cube.displayText(qlonglong(1500), DataType::Integer), QString("1500"));
    // In "Não,Sim" the second entry is the text used for true.
    cube.displayFormats().booleans = "Não,Sim";
    QCOMPARE(cube.displayText(true, DataType::Boolean), QString("Sim"));
}

void TestSliceLayout::pointInPolygon_data()
{
    QTest::addColumn<QPolygonF>("polygon");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    // Points on the edge or at a corner count as inside.
    const QPolygonF button({{10, 10}, {110, 10}, {110, 35}, {10, 35}});
    QTest::newRow("centre") << button << QPointF(60, 20) << true;
    QTest::newRow("left of it") << button << QPointF(5, 20) << false;
    QTest::newRow("below") << button << QPointF(60, 40) << false;
    QTest::newRow("on the edge") << button << QPointF(110, 20) << true;
    QTest::newRow("corner") << button << QPointF(10, 10) << true;
    const QPolygonF skew({{0, 0}, {100, 20}, {80, 100}, {-10, 60}});
    QTest::newRow("skew inside") << skew << QPointF(40, 50) << true;
    QTest::newRow("skew outside") << skew << QPointF(95, 90) << false;
    // The vertex at 50,40 cuts a notch up from the bottom edge. 50,80 lies in the notch, so it is
    // outside, while 10,80 is in the left arm, so it is inside. An empty polygon contains nothing.
    const QPolygonF concave({{0, 0}, {100, 0}, {100, 100}, {50, 40}, {0, 100}});
    QTest::newRow("concave notch") << concave << QPointF(50, 80) << false;
    QTest::newRow("concave arm") << concave << QPointF(10, 80) << true;
    QTest::newRow("empty polygon") << QPolygonF() << QPointF(0, 0) << false;
}

void TestSliceLayout::pointInPolygon()
{
    QFETCH(QPolygonF, polygon);
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    // The name is qualified because inside this class pointInPolygon means the test method of the
    // same name.
    QCOMPARE(platform::cube::pointInPolygon(point, polygon), inside);
}

QTEST_MAIN(TestSliceLayout)
#include "test_slice_layout.moc"
