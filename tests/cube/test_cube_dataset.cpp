// The cube over a client dataset, on SQLite and PostgreSQL: it opens the dataset, takes every
// row with its column types and leaves the dataset closed.
#include "dataset/DatasetFixture.h"
#include "platform/cube/Cube.h"
#include "platform/cube/PivotTable.h"
#include "platform/cube/Slice.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QtTest>

using namespace platform;
using namespace platform::cube;

class TestCubeDataset : public QObject {
    Q_OBJECT
private slots:
    void opensReadsAndClosesTheDataSet_data() { BACKENDS_DATA(); }
    void opensReadsAndClosesTheDataSet();
    void queryErrorLeavesTheCubeClosed_data() { BACKENDS_DATA(); }
    void queryErrorLeavesTheCubeClosed();
    void openCubeKeepsItsRows_data() { BACKENDS_DATA(); }
    void openCubeKeepsItsRows();
    void pendingEditsNullsAndEmptyTexts_data() { BACKENDS_DATA(); }
    void pendingEditsNullsAndEmptyTexts();
};

void TestCubeDataset::opensReadsAndClosesTheDataSet()
{
    SETUP_ITEMS(items);
    ui::ScriptedInteraction scripted;
    // Sets the query only; the dataset is not opened here but by the cube.
    items.cds.dataRequest(QStringLiteral("SELECT NOME, QTD, PRECO, DATA FROM ITENS ORDER BY ID"));
    Cube cube;
    cube.setDataSet(&items.cds);
    QSignalSpy opened(&cube, &Cube::opened);
    // open() emits opened once, and the dataset is closed again after its rows are taken.
    QVERIFY(cube.open());
    QCOMPARE(opened.count(), 1);
    QVERIFY(cube.active());
    QVERIFY(!items.cds.active());
    QCOMPARE(cube.rowCount(), 3);
    QCOMPARE(cube.fieldNames().join(',').toUpper(), QString("NOME,QTD,PRECO,DATA"));
    QCOMPARE(cube.fieldType(0), DataType::String);
    QCOMPARE(cube.fieldType(1), DataType::Integer);
    QCOMPARE(cube.fieldType(2), DataType::Float);
    // value takes the row first: row 1 is Lápis, the second by ID.
    QCOMPARE(cube.value(1, 0).toString(), QString("Lápis"));
    // The third row's QTD is null.
    QVERIFY(cube.isNull(2, 1));
    Slice slice(&cube);
    slice.moveField(cube.fieldName(0), Area::Rows);
    slice.addMeasure(cube.fieldName(2), Aggregate::Sum);
    slice.addMeasure(cube.fieldName(1), Aggregate::Average);
    const PivotTable t(slice);
    // The last pivot row is the grand total: PRECO summed is 4,50 and QTD averaged is 15,00, so
    // the average divides by the two non-null QTD values, not by three rows.
    QCOMPARE(t.text(t.rowCount() - 1, 1), QString("4,50"));
    QCOMPARE(t.text(t.rowCount() - 1, 2), QString("15,00")); // the null QTD is left out
    QCOMPARE(t.text(1, 0), QString("Borracha"));
    // Borracha's only QTD is null, so its average is empty text.
    QCOMPARE(t.text(1, 2), QString());
    QVERIFY(scripted.messages().isEmpty());
    cube.close();
    QVERIFY(!cube.active());
    // After close() the pivot of the same slice has no rows.
    QCOMPARE(PivotTable(slice).rowCount(), 0);
}

void TestCubeDataset::queryErrorLeavesTheCubeClosed()
{
    SETUP_ITEMS(items);
    ui::ScriptedInteraction scripted;
    // A query on a missing table: open fails, one error message goes through the seam, lastError
    // is filled and the dataset stays closed.
    items.cds.dataRequest(QStringLiteral("SELECT NADA FROM TABELA_QUE_NAO_EXISTE"));
    Cube cube;
    cube.setDataSet(&items.cds);
    QVERIFY(!cube.open());
    QVERIFY(!cube.active());
    QVERIFY(!items.cds.active());
    QCOMPARE(scripted.messages().size(), 1);
    QCOMPARE(scripted.messages()[0].type, ui::ScriptedInteraction::Recorded::Type::Error);
    QVERIFY(!cube.lastError().isEmpty());
    // A cube with no dataset fails to open as well.
    Cube none;
    QVERIFY(!none.open());
}

void TestCubeDataset::openCubeKeepsItsRows()
{
    SETUP_ITEMS(items);
    ui::ScriptedInteraction scripted;
    items.cds.dataRequest(QStringLiteral("SELECT * FROM ITENS"));
    Cube cube;
    cube.setDataSet(&items.cds);
    QVERIFY(cube.open());
    // Inserted after the cube has read its rows.
    fixture::exec(items.conn, QStringLiteral("INSERT INTO ITENS (NOME, QTD) VALUES ('Régua', 4)"));
    QVERIFY(cube.open()); // already open: the rows it holds
    QCOMPARE(cube.rowCount(), 3);
    cube.close();
    // Only after close() does open() read the dataset again and see the fourth row.
    QVERIFY(cube.open());
    QCOMPARE(cube.rowCount(), 4);
}

// The rows of a dataset with pending edits (a deleted row, a text that came after the load), and
// texts that are empty beside texts that are null: each its own value, counted apart.
void TestCubeDataset::pendingEditsNullsAndEmptyTexts()
{
    SETUP_ITEMS(items);
    ui::ScriptedInteraction scripted;
    // Three more rows: an empty name, a null name and a second Caneta.
    fixture::exec(items.conn, QStringLiteral("INSERT INTO ITENS (NOME, QTD) VALUES ('', 1)"));
    fixture::exec(items.conn, QStringLiteral("INSERT INTO ITENS (NOME, QTD) VALUES (NULL, 2)"));
    fixture::exec(items.conn, QStringLiteral("INSERT INTO ITENS (NOME, QTD) VALUES ('Caneta', 3)"));
    items.load();
    items.cds.first();
    items.cds.next(); // Lápis
    // Deletes Lápis.
    items.cds.deleteRecord();
    items.cds.first(); // Caneta
    items.cds.edit();
    // The first row, the seeded Caneta, is renamed Apontador and left pending.
    items.cds.fieldByName(QStringLiteral("NOME"))->setValue(QStringLiteral("Apontador"));
    items.cds.post();
    Cube cube;
    cube.setDataSet(&items.cds);
    QVERIFY(cube.open());
    // Worked: 3 seeded + 3 inserted - 1 deleted = 5, the pending delete and edit taken as they
    // stand.
    QCOMPARE(cube.rowCount(), 5);
    Slice slice(&cube);
    slice.moveField(QStringLiteral("NOME"), Area::Rows);
    // Count with no field name counts rows.
    slice.addMeasure(QString(), Aggregate::Count);
    slice.addMeasure(QStringLiteral("QTD"), Aggregate::Sum);
    const PivotTable t(slice);
    QStringList lines;
    for (int r = 1; r < t.rowCount(); ++r)
        lines << t.text(r, 0) + QLatin1Char('=') + t.text(r, 1) + QLatin1Char('/') + t.text(r, 2);
    // Worked: null and empty text are separate groups; Apontador's 10 is the seeded Caneta's QTD,
    // the inserted Caneta has 3, Borracha's null QTD sums to empty; totals 5 rows and 2 + 1 + 10 +
    // 3 = 16.
    QCOMPARE(lines, (QStringList{"[Null]=1/2", "=1/1", "Apontador=1/10", "Borracha=1/", "Caneta=1/3", "Total Geral=5/16"}));
    QVERIFY(scripted.messages().isEmpty());
}

QTEST_MAIN(TestCubeDataset)
#include "test_cube_dataset.moc"
