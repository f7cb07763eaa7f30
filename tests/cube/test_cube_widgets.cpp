// The pivot grid, its tool bar, the chart and the grid report, offscreen, driven through their
// handlers and actions with the scripted interaction seam.
#include "CubeFixture.h"
#include "platform/cube/Slice.h"
#include "platform/cube/widgets/CubeChart.h"
#include "platform/cube/widgets/FieldArea.h"
#include "platform/cube/widgets/GridReport.h"
#include "platform/cube/widgets/PivotGrid.h"
#include "platform/cube/widgets/PivotToolBar.h"
#include "platform/cube/widgets/SourceRowsModel.h"
#include "platform/report/export/PdfExport.h"
#include "platform/ui/ScriptedInteraction.h"
#include "support/TestSupport.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

using namespace platform;
using namespace platform::cube;

namespace {
using testsupport::pdfText;

QStringList row(const PivotModel& m, int r)
{
    // The display text of every column in one model row.
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c)
        out << m.index(r, c).data().toString();
    return out;
}
} // namespace

class TestCubeWidgets : public QObject {
    Q_OBJECT
private slots:
    void gridShowsThePivotAndFollowsDrops();
    void saveLayoutButtonRaisesTheEventOnly();
    void toolBarLoadsAndClearsLayouts();
    void toolBarSavesAndOpensCubeFiles();
    void doubleClickListsSourceRows();
    void valueFilterWindowAppliesTicks();
    void chartBarsFollowTheSlice();
    void chartKeepsEveryCategoryAndLabel();
    void chartIsBuiltWhenShownAndBounded();
    void chartShowsCaptionAsTyped();
    void gridTipsShowValuesAsTyped();
    void gridReportPrintsTheGrid();
    void gridReportContinuesWideGridsInColumnBlocks();
    void autoRowHeightFitsMultiLineLabels();
    void fieldMenuActionsOutliveTheirButton_data();
    void fieldMenuActionsOutliveTheirButton();
};

void TestCubeWidgets::gridShowsThePivotAndFollowsDrops()
{
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    cube.setCaption("01.02 - Vendas");
    Slice slice(&cube);
    PivotGrid grid(&slice);
    grid.resize(900, 600);
    grid.show();
    QCOMPARE(grid.captionText(), QString("01.02 - Vendas"));
    // Default column width is 100 and rows are at least 20 high.
    QCOMPARE(grid.view()->horizontalHeader()->defaultSectionSize(), 100);
    QVERIFY(grid.view()->verticalHeader()->defaultSectionSize() >= 20);
    grid.dropField("REGIAO", Area::Rows);
    grid.dropField("CAT", Area::Columns);
    grid.addMeasure("VALOR", Aggregate::Sum);
    PivotModel& m = *grid.model();
    // Row 0 is the header: the row field's name, the column values in order, then the grand total.
    QCOMPARE(row(m, 0), (QStringList{"REGIAO", "A", "B", "C", "Total Geral"}));
    // Worked: A = 10 + 30 + 100 + 7.25 = 147.25, B = 20 + 50 + 1.5 + 0.5 + 2 = 74, C = 8 (Carla's
    // C is null), total 229.25.
    QCOMPARE(row(m, m.rowCount() - 1), (QStringList{"Total Geral", "147,25", "74,00", "8,00", "229,25"}));
    // Drag CAT before REGIAO on the rows: two row levels, no column field.
    grid.dropField("CAT", Area::Rows, 0);
    // Dropping at index 0 takes CAT out of the columns, so the model has two row-header columns
    // and one measure column.
    QCOMPARE(slice.fields(Area::Rows), (QStringList{"CAT", "REGIAO"}));
    QCOMPARE(m.columnCount(), 3);
    // Row 1 is the first data row: CAT A, then its first region, Norte.
    QCOMPARE(row(m, 1).mid(0, 2), (QStringList{"A", "Norte"}));
    // Field areas are found by the object name "FieldArea" followed by the area kind's number.
    auto* rowsArea = grid.findChild<FieldArea*>(QString("FieldArea%1").arg(int(FieldArea::RowArea)));
    QVERIFY(rowsArea);
    QCOMPARE(rowsArea->buttonTexts(), (QStringList{"CAT", "REGIAO"}));
    // The grid's switches.
    grid.toolBar()->findChild<QAction*>(); // built
    // Hiding the service regions is read back through serviceRegionsVisible.
    grid.setServiceRegionsVisible(false);
    QVERIFY(!grid.serviceRegionsVisible());
    slice.setGrandTotal(Area::Rows, false);
    // Turning off the row grand total drops the last "Total Geral" row; the model follows the
    // slice with no refresh call.
    QVERIFY(row(m, m.rowCount() - 1)[0] != "Total Geral");
}

void TestCubeWidgets::saveLayoutButtonRaisesTheEventOnly()
{
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    PivotGrid grid(&slice);
    QSignalSpy spy(&grid, &PivotGrid::saveSchemeRequested);
    // The save-layout action only emits saveSchemeRequested and opens no file dialog of its own.
    grid.toolBar()->saveLayoutAction()->trigger();
    QCOMPARE(spy.count(), 1);
    QVERIFY(scripted.fileRequests().isEmpty()); // no dialog of its own
    // The context menu's "Salvar layout" item emits the same signal, a second time.
    QMenu* menu = grid.contextMenuFor(0, 0);
    for (QAction* a : menu->actions())
        if (a->text() == "Salvar layout")
            a->trigger();
    QCOMPARE(spy.count(), 2);
}

void TestCubeWidgets::toolBarLoadsAndClearsLayouts()
{
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    PivotGrid grid(&slice);
    slice.moveField("VENDEDOR", Area::Columns);
    slice.addMeasure("QTD", Aggregate::Max);
    const QString path = testsupport::tempFolder() + "LAYOUT.MDS";
    // The layout is saved first, so clearing empties columns and measures and loading from the
    // picked file restores them.
    QVERIFY(slice.saveLayout(path));
    grid.toolBar()->clearLayoutAction()->trigger();
    QVERIFY(slice.fields(Area::Columns).isEmpty());
    QCOMPARE(slice.measureCount(), 0);
    scripted.pickFile(path);
    grid.toolBar()->loadLayoutAction()->trigger();
    QCOMPARE(slice.fields(Area::Columns), QStringList{"VENDEDOR"});
    QCOMPARE(slice.measureCount(), 1);
    QCOMPARE(scripted.fileRequests().size(), 1);
    // The open dialog's filters offer *.mds.
    QVERIFY(scripted.fileRequests()[0].filters.join(' ').contains("*.mds"));
    // Cancelled dialog: nothing changes.
    grid.toolBar()->loadLayoutAction()->trigger();
    QCOMPARE(slice.measureCount(), 1);
}

void TestCubeWidgets::toolBarSavesAndOpensCubeFiles()
{
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    PivotGrid grid(&slice);
    slice.moveField("REGIAO", Area::Rows);
    slice.addMeasure("VALOR", Aggregate::Sum);
    const QString path = testsupport::tempFolder() + "vendas.mdc";
    scripted.pickFile(path);
    // Save cube writes the cube to the picked .mdc path.
    grid.toolBar()->saveCubeAction()->trigger();
    QVERIFY(QFile::exists(path));

    Cube other;
    Slice otherSlice(&other);
    PivotGrid otherGrid(&otherSlice);
    scripted.pickFile(path);
    // Opening the file into an empty cube restores its rows and its layout; the grand-total rows
    // of both grids then match.
    otherGrid.toolBar()->openCubeAction()->trigger();
    QVERIFY(other.active());
    QCOMPARE(other.fileName(), path);
    QCOMPARE(otherSlice.fields(Area::Rows), QStringList{"REGIAO"});
    QCOMPARE(row(*otherGrid.model(), otherGrid.model()->rowCount() - 1), row(*grid.model(), grid.model()->rowCount() - 1));
    // A file of another kind: a message, the cube as it was.
    const QString bad = testsupport::tempFolder() + "not.mdc";
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The header line of a layout file, not of a cube file.
    f.write("cube-slice-layout 1\n");
    f.close();
    scripted.pickFile(bad);
    otherGrid.toolBar()->openCubeAction()->trigger();
    // The cube keeps the earlier file, and the message says the file is not a cube file.
    QCOMPARE(other.fileName(), path);
    QVERIFY(scripted.texts().join('\n').contains("não é um arquivo de cubo"));
}

void TestCubeWidgets::doubleClickListsSourceRows()
{
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    PivotGrid grid(&slice);
    slice.moveField("REGIAO", Area::Rows);
    slice.moveField("CAT", Area::Columns);
    // Count with no field name counts rows.
    slice.addMeasure("", Aggregate::Count);
    int listed = -1;
    QStringList firstRow, headers;
    // Records how many rows the drill window lists, its first row and its headers, then closes it.
    scripted.onModalNamed("DrillThroughWindow", [&](QDialog* d) {
        auto* t = d->findChild<QTableView*>("DrillThroughTable");
        listed = t->model()->rowCount();
        for (int c = 0; c < t->model()->columnCount(); ++c)
            firstRow << t->model()->index(0, c).data().toString();
        headers.clear();
        for (int c = 0; c < t->model()->columnCount(); ++c)
            headers << t->model()->headerData(c, Qt::Horizontal).toString();
        return int(QDialog::Rejected);
    });
    // Norte's total (row 3, last column): five rows.
    const PivotModel& m = *grid.model();
    // Row 0 is the header, then [Null], Leste and Norte, so Norte is row 3.
    QCOMPARE(m.index(3, 0).data().toString(), QString("Norte"));
    // The last column is the row total, so the drill covers every Norte row across all categories:
    // five.
    emit grid.view()->doubleClicked(m.index(3, m.columnCount() - 1));
    QCOMPARE(listed, 5);
    // The first row as the cube holds it, formatted: boolean as True, date as dd/MM/yyyy, float
    // with two decimals after a comma.
    QCOMPARE(firstRow, (QStringList{"Norte", "Ana", "A", "True", "05/01/2024", "1", "10,00"}));
    QCOMPARE(headers, cube.fieldNames());
    // A header cell returns -1.
    QCOMPARE(grid.drillThrough(0, 0), -1); // a header: nothing
}

void TestCubeWidgets::valueFilterWindowAppliesTicks()
{
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    PivotGrid grid(&slice);
    slice.moveField("CAT", Area::Rows);
    slice.addMeasure("", Aggregate::Count);
    scripted.onModalNamed("ValueFilterWindow", [](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("ValueList");
        list->item(0)->setCheckState(Qt::Unchecked); // "A"
        return int(QDialog::Accepted);
    });
    grid.showValueFilter("CAT");
    // Accepting stores the unticked value in the field's hiddenValues, and the first data row
    // becomes B.
    QCOMPARE(slice.settings().find("CAT")->hiddenValues, QStringList{"A"});
    QCOMPARE(grid.model()->index(1, 0).data().toString(), QString("B"));
    // Cancel keeps the ticks.
    scripted.onModalNamed("ValueFilterWindow", [](QDialog*) { return int(QDialog::Rejected); });
    grid.showValueFilter("CAT");
    QCOMPARE(slice.settings().find("CAT")->hiddenValues, QStringList{"A"});
}

void TestCubeWidgets::chartBarsFollowTheSlice()
{
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    CubeChart chart(&slice);
    chart.resize(600, 400);
    chart.show();
    // The chart is shown first and then follows each change of the slice.
    slice.moveField("REGIAO", Area::Rows);
    slice.moveField("VENDEDOR", Area::Rows);
    slice.moveField("CAT", Area::Columns);
    slice.addMeasure("VALOR", Aggregate::Sum);
    slice.addMeasure("QTD", Aggregate::Sum);
    // Categories are the values of the outer row field only, null first; VENDEDOR adds none.
    // Series are the column field's values.
    QCOMPARE(chart.categories(), (QStringList{"[Null]", "Leste", "Norte", "Sul"}));
    QCOMPARE(chart.seriesNames(), (QStringList{"A", "B", "C"}));
    // value takes series, then category: series 0 is A, category 2 Norte, 10 + 30 + 100 = 140; B
    // for Norte is 20 + 50 = 70. Only VALOR, the first measure, is drawn.
    QCOMPARE(chart.value(0, 2), 140.0);  // Norte, A: the first measure
    QCOMPARE(chart.value(1, 2), 70.0);
    QVERIFY(std::isnan(chart.value(0, 0))); // [Null] has no A: the point is kept, empty
    QVERIFY(!chart.marksVisible());
    // No column field: one series, the measure.
    slice.moveField("CAT", Area::Hidden);
    QCOMPARE(chart.seriesNames(), QStringList{"Soma de VALOR"});
    // With CAT hidden the one series is named after the measure, and Norte is 140 + 70 = 210.
    QCOMPARE(chart.value(0, 2), 210.0);
    const QString png = testsupport::tempFolder() + "chart.png";
    scripted.pickFile(png);
    // savePicture writes to the picked file.
    QVERIFY(chart.savePicture());
    QVERIFY(QFile(png).size() > 0);
}

// An empty text beside a null, and two numbers that read alike: every category has its own
// label on the axis and its own bar, in the slice's order.
void TestCubeWidgets::chartKeepsEveryCategoryAndLabel()
{
    ui::ScriptedInteraction scripted;
    using C = Cube::ColumnData;
    C nome{"NOME", DataType::String, {}}, taxa{"TAXA", DataType::Float, {}}, valor{"VALOR", DataType::Float, {}};
    // Null beside empty text; the rates 1.001 and 1.004 both show as "1,00".
    const QList<QVariant> nomes{QVariant(), QString(""), QString("A"), QString("B")};
    const QList<double> taxas{1.001, 1.004, 2.0, 3.0};
    for (int i = 0; i < 4; ++i) {
        nome.values.push_back(nomes[i]);
        taxa.values.push_back(taxas[i]);
        valor.values.push_back(10.0 * (i + 1));
    }
    Cube cube;
    cube.setRows({nome, taxa, valor});
    Slice slice(&cube);
    CubeChart chart(&slice);
    chart.resize(600, 400);
    chart.show();
    slice.addMeasure("VALOR", Aggregate::Sum);
    struct Case {
        const char* field;
        QStringList labels;
    };
    const Case cases[] = {{"NOME", {"[Null]", "", "A", "B"}}, {"TAXA", {"1,00", "1,00", "2,00", "3,00"}}};
    for (const Case& c : cases) {
        // Both fields are hidden before each case so only the case's field is on the rows.
        slice.moveField("NOME", Area::Hidden);
        slice.moveField("TAXA", Area::Hidden);
        slice.moveField(c.field, Area::Rows);
        QCOMPARE(chart.categories(), c.labels);
        auto* axis = qobject_cast<QBarCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->count(), 4);
        QStringList shown;
        for (const QString& label : axis->categories())
            shown << QString(label).remove(QChar(0x200B));
        QCOMPARE(shown, c.labels);
        auto* bars = qobject_cast<QBarSeries*>(chart.chart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 1);
        QCOMPARE(bars->barSets()[0]->count(), 4);
        for (int i = 0; i < 4; ++i) {
            // Bar i is 10 × (i + 1): null 10, empty 20, A 30, B 40, in the cube's order.
            QCOMPARE(bars->barSets()[0]->at(i), 10.0 * (i + 1));
            QCOMPARE(chart.value(0, i), 10.0 * (i + 1));
        }
    }
}

// A hidden chart is not built on every change of the slice; it is built when shown, and draws a
// bounded part of a large slice with a note that says so.
void TestCubeWidgets::chartIsBuiltWhenShownAndBounded()
{
    ui::ScriptedInteraction scripted;
    using C = Cube::ColumnData;
    C cidade{"CIDADE", DataType::String, {}}, dia{"DIA", DataType::Integer, {}}, valor{"VALOR", DataType::Float, {}};
    // 1000 cities over 40 days, one row per city.
    for (int i = 0; i < 1000; ++i) {
        cidade.values.push_back(QStringLiteral("Cidade %1").arg(i, 4, 10, QLatin1Char('0')));
        dia.values.push_back(i % 40);
        valor.values.push_back(1.0);
    }
    Cube cube;
    cube.setRows({cidade, dia, valor});
    Slice slice(&cube);
    QTabWidget tabs;
    auto* grid = new PivotGrid(&slice);
    auto* chart = new CubeChart(&slice);
    tabs.addTab(grid, "Grade");
    tabs.addTab(chart, "Gráfico");
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs, 5000));
    slice.addMeasure("VALOR", Aggregate::Sum);
    slice.moveField("CIDADE", Area::Rows);
    slice.moveField("DIA", Area::Columns);
    // Queued events run, yet the chart in the hidden tab stays unbuilt.
    QTest::qWait(0);
    QVERIFY(!chart->isBuilt());
    QVERIFY(chart->chart()->series().isEmpty());
    // Making its tab current builds the chart.
    tabs.setCurrentWidget(chart);
    QVERIFY(chart->isBuilt());
    QCOMPARE(chart->totalCategories(), 1000);
    QCOMPARE(chart->totalSeries(), 40);
    // Drawn parts stop at maxCategories and maxSeries; the note shows them as 200 of 1.000
    // categories and 30 of 40 series.
    QCOMPARE(chart->categories().size(), CubeChart::maxCategories);
    QCOMPARE(chart->seriesNames().size(), CubeChart::maxSeries);
    // The drawn part starts at the first category in order.
    QCOMPARE(chart->categories().first(), QString("Cidade 0000"));
    QCOMPARE(chart->noteText(), QString("Gráfico parcial: 200 de 1.000 categorias e 30 de 40 séries."));
    auto* note = chart->findChild<QLabel*>("ChartNote");
    QVERIFY(note && note->isVisible());
    // A slice that fits: no note.
    SliceSettings settings = slice.settings();
    // Hiding DIA leaves one series; hiding cities 10 to 999 leaves ten categories.
    settings.find("DIA")->area = Area::Hidden;
    for (int i = 10; i < 1000; ++i)
        settings.find("CIDADE")->hiddenValues << valueKey(QStringLiteral("Cidade %1").arg(i, 4, 10, QLatin1Char('0')),
                                                          DataType::String);
    slice.setSettings(settings);
    QTest::qWait(0);
    // The chart is visible now, so setSettings rebuilds it.
    QVERIFY(chart->isBuilt());
    QCOMPARE(chart->categories().size(), 10);
    QVERIFY(chart->noteText().isEmpty());
    QVERIFY(!note->isVisible());
}

// A cube's caption naming a picture shows as text; the picture is never read.
void TestCubeWidgets::chartShowsCaptionAsTyped()
{
    const QString picture = testsupport::tempFolder() + "vermelho.png";
    QImage red(300, 300, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QVERIFY(red.save(picture));
    Cube cube;
    cubefixture::load(cube);
    // The caption is an img tag pointing at the red picture.
    cube.setCaption(QStringLiteral("<img src=\"%1\">").arg(picture));
    Slice slice(&cube);
    CubeChart chart(&slice);
    chart.resize(600, 400);
    slice.moveField("REGIAO", Area::Rows);
    slice.addMeasure("VALOR", Aggregate::Sum);
    chart.ensureBuilt(); // a chart never shown is built when asked
    QVERIFY(chart.isBuilt());
    // No pure red pixel in the grab means the caption was drawn as plain text.
    QCOMPARE(testsupport::pixelsOf(chart.grab().toImage(), qRgb(255, 0, 0)), 0);
}

// A value that looks like HTML shows as typed in the grid's tips.
void TestCubeWidgets::gridTipsShowValuesAsTyped()
{
    using C = Cube::ColumnData;
    const QString hostile = QStringLiteral("<img src=\"/dev/zero\"><b>Norte</b>");
    // One value that reads as HTML, one plain.
    C regiao{"REGIAO", platform::DataType::String, {hostile, QStringLiteral("Sul")}};
    C valor{"VALOR", platform::DataType::Float, {1.0, 2.0}};
    Cube cube;
    cube.setRows({regiao, valor});
    Slice slice(&cube);
    PivotGrid grid(&slice);
    grid.dropField("REGIAO", Area::Rows);
    grid.addMeasure("VALOR", Aggregate::Sum);
    PivotModel& m = *grid.model();
    bool found = false;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QModelIndex at = m.index(r, 0);
        if (m.data(at, Qt::DisplayRole).toString() != hostile)
            continue;
        const QString tip = m.data(at, Qt::ToolTipRole).toString();
        QTextDocument shown;
        // The tip is parsed as HTML; reading back the raw value proves the value was escaped.
        shown.setHtml(tip);
        QCOMPARE(shown.toPlainText(), hostile);
        found = true;
    }
    QVERIFY(found);
    // and so do the source rows listed from a cell
    SourceRowsModel rows(&cube, {0, 1});
    QTextDocument listed;
    listed.setHtml(rows.data(rows.index(0, 0), Qt::ToolTipRole).toString());
    QCOMPARE(listed.toPlainText(), hostile);
}

void TestCubeWidgets::gridReportPrintsTheGrid()
{
    // The text of the PDF is read with pdftotext, so the test is skipped without it.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext missing");
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    cube.setCaption("01.02 - Vendas por região");
    Slice slice(&cube);
    PivotGrid grid(&slice);
    slice.moveField("REGIAO", Area::Rows);
    slice.moveField("CAT", Area::Columns);
    slice.addMeasure("VALOR", Aggregate::Sum);
    GridReport report(&grid);
    // Report defaults: rows 18 high, columns 90 wide.
    QCOMPARE(report.rowHeight, 18);
    QCOMPARE(report.defaultColumnWidth, 90);
    QVERIFY(report.prepare());
    // After prepare() every column is at most 80 wide.
    for (int w : report.columnWidths())
        QVERIFY(w <= 80);
    const QString pdf = testsupport::tempFolder() + "grade.pdf";
    report::PdfExport::write(report.report().preparedReport(), pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("01.02 - Vendas por região"), qPrintable(text));
    QStringList lines;
    // simplified() collapses the spacing pdftotext puts between columns.
    for (const QString& l : text.split('\n'))
        lines << l.simplified();
    QVERIFY2(lines.contains("REGIAO A B C Total Geral"), qPrintable(text));
    // Norte has no C value, so its line has three numbers: 140, 70 and its total 210.
    QVERIFY2(lines.contains("Norte 140,00 70,00 210,00"), qPrintable(text));
    QVERIFY2(lines.contains("Total Geral 147,25 74,00 8,00 229,25"), qPrintable(text));
    // The preview runs modally through the seam and the prepared report is cleared afterwards.
    report.showReport();
    // One modal window went through the seam, and the prepared report is gone afterwards.
    QVERIFY(scripted.modalWindows().size() == 1);
    QVERIFY(!report.report().isPrepared());
}

// A grid wider than the page: blocks of columns, each on pages of its own with the row headers
// and the column headers on every page, and every number whole.
void TestCubeWidgets::gridReportContinuesWideGridsInColumnBlocks()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext missing");
    ui::ScriptedInteraction scripted;
    using C = Cube::ColumnData;
    C cliente{"CLIENTE", DataType::String, {}}, mes{"MES", DataType::String, {}}, valor{"VALOR", DataType::Float, {}};
    // Worked: 70 clients × 24 months = 1680 rows, one per cell, so the grid has the row-header
    // column, 24 months and a total: 26 columns. Values of 199804.49 + 1000i + j are wide enough
    // to need several pages across.
    for (int i = 0; i < 70; ++i)
        for (int j = 0; j < 24; ++j) {
            cliente.values.push_back(QStringLiteral("Cliente %1").arg(i + 1, 3, 10, QLatin1Char('0')));
            mes.values.push_back(QStringLiteral("Mês %1").arg(j + 1, 2, 10, QLatin1Char('0')));
            valor.values.push_back(199804.49 + i * 1000 + j);
        }
    Cube cube;
    cube.setRows({cliente, mes, valor});
    cube.setCaption("Vendas por cliente e mês");
    Slice slice(&cube);
    PivotGrid grid(&slice);
    slice.moveField("CLIENTE", Area::Rows);
    slice.moveField("MES", Area::Columns);
    slice.addMeasure("VALOR", Aggregate::Sum);
    GridReport report(&grid);
    QVERIFY(report.prepare());
    const QVector<QPair<int, int>> blocks = report.columnBlocks();
    QVERIFY(blocks.size() >= 2);
    const PivotModel& m = *grid.model();
    // Column 0, the row headers, is in no block: the blocks start at 1 and the last ends at the
    // model's column count.
    QCOMPARE(blocks.first().first, 1);
    QCOMPARE(blocks.last().second, m.columnCount());
    const QString pdf = testsupport::tempFolder() + "grade_larga.pdf";
    report::PdfExport::write(report.report().preparedReport(), pdf);
    // pdftotext separates pages with form feeds.
    const QStringList pages = pdfText(pdf).split('\f', Qt::SkipEmptyParts);
    // At least two pages per block are expected.
    QVERIFY2(pages.size() >= 2 * blocks.size(), qPrintable(QString::number(pages.size())));
    // Every number on the pages is one of the grid's texts, never a cut one, and each of the
    // grid's values is printed.
    QSet<QString> values;
    // The grid's values: data rows after the header rows, from column 1.
    for (int r = m.table().headerRows(); r < m.rowCount(); ++r)
        for (int c = 1; c < m.columnCount(); ++c)
            values << m.index(r, c).data().toString();
    QSet<QString> printed;
    // Matches a formatted number such as 199.804,49; a number split at a page edge would not be
    // among the grid's texts.
    const QRegularExpression number("[0-9][0-9.]*,[0-9]+");
    for (const QString& page : pages)
        for (auto it = number.globalMatch(page); it.hasNext();) {
            const QString n = it.next().captured();
            QVERIFY2(values.contains(n), qPrintable(n));
            printed << n;
        }
    // Equal sets: every grid value was printed somewhere.
    QCOMPARE(printed, values);
    // Each page: the column headers of its block and the row headers of its lines.
    for (const QString& page : pages) {
        // Each page carries the CLIENTE header followed by a month or the total column, and client
        // rows or the total row.
        QVERIFY2(page.contains(QRegularExpression("CLIENTE +(Mês \\d\\d|Total Geral)")), qPrintable(page));
        QVERIFY2(page.contains(QRegularExpression("Cliente \\d\\d\\d|Total Geral")), qPrintable(page));
    }
    // The last block ends with the grand total column; a block's pages hold no other block's months.
    const QString last = pages.last();
    QVERIFY(last.contains("Total Geral"));
    // The first page, the top of the first block, has neither the total column nor the total row.
    QVERIFY(!pages.first().contains("Total Geral"));
}

void TestCubeWidgets::autoRowHeightFitsMultiLineLabels()
{
    ui::ScriptedInteraction scripted;
    using C = Cube::ColumnData;
    C nome{"NOME", DataType::String, {}}, grupo{"GRUPO", DataType::String, {}}, valor{"VALOR", DataType::Float, {}};
    // Many one-line names, then two with line breaks that sort last (off screen at first).
    for (int i = 0; i < 300; ++i) {
        nome.values.push_back(QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')));
        grupo.values.push_back(QStringLiteral("Um"));
        valor.values.push_back(1.0);
    }
    // Zeta has three lines; its group "Dois\r\nlinhas" has two, the CRLF being one break.
    nome.values.push_back(QStringLiteral("Zeta Ltda\nRua A, 1\nCentro"));
    grupo.values.push_back(QStringLiteral("Dois\r\nlinhas"));
    valor.values.push_back(2.0);
    nome.values.push_back(QStringLiteral("Zulu\nRua B"));
    grupo.values.push_back(QStringLiteral("Um"));
    valor.values.push_back(3.0);
    Cube cube;
    cube.setRows({nome, grupo, valor});
    Slice slice(&cube);
    PivotGrid grid(&slice);
    grid.resize(700, 400);
    grid.show();
    grid.dropField("NOME", Area::Rows);
    grid.dropField("GRUPO", Area::Columns);
    grid.addMeasure("VALOR", Aggregate::Sum);
    QTableView* view = grid.view();
    QHeaderView* vh = view->verticalHeader();
    const PivotModel& m = *grid.model();
    auto rowOf = [&](const QString& label) {
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.index(r, 0).data().toString() == label)
                return r;
        return -1;
    };
    // Rows found by label; each must be a data row after the header.
    const int zeta = rowOf("Zeta Ltda\nRua A, 1\nCentro"), zulu = rowOf("Zulu\nRua B"), first = rowOf("Cliente 000");
    QVERIFY(zeta > 0 && zulu > 0 && first > 0);
    // The standard height with auto height on is at least the slice's default.
    const int standard = vh->defaultSectionSize();
    QVERIFY(standard >= slice.defaultRowHeight());
    // One line of the view's font: the unit for multi-line heights.
    const int line = QFontMetrics(view->font()).lineSpacing();

    struct Case {
        const char* name;
        bool autoHeight;
        bool scrolled;
        int headerLines, zetaLines, zuluLines; // 0: the standard height
    };
    // Auto height sizes only rows in view: at the top the header row grows to two lines while Zeta
    // and Zulu, off screen, keep the standard height; scrolled to the end they grow to three and
    // two lines and the header row shrinks back.
    const Case cases[] = {
        {"top of the grid", true, false, 2, 0, 0},   // the column label "Dois\r\nlinhas" on the header row
        {"scrolled to the end", true, true, 0, 3, 2}, // the header row is out of view
        {"switched off", false, true, 0, 0, 0},
        {"switched on again", true, true, 0, 3, 2},
    };
    for (const Case& c : cases) {
        grid.setAutoRowHeight(c.autoHeight);
        if (c.scrolled)
            view->scrollToBottom();
        else
            view->scrollToTop();
        // Lets the grid size the rows now in view.
        QCoreApplication::processEvents();
        const int plain = vh->defaultSectionSize();
        // With auto height off the default height is the slice's default row height.
        QCOMPARE(plain, c.autoHeight ? standard : slice.defaultRowHeight());
        auto check = [&](int row, int lines) {
            if (lines == 0)
                return vh->sectionSize(row) == plain;
            // A grown row is at least lines × line spacing and taller than plain.
            return vh->sectionSize(row) >= lines * line && vh->sectionSize(row) > plain;
        };
        QVERIFY2(check(0, c.headerLines), c.name);
        QVERIFY2(check(zeta, c.zetaLines), c.name);
        QVERIFY2(check(zulu, c.zuluLines), c.name);
        QVERIFY2(check(first, 0), c.name);
        if (c.zetaLines)
            QVERIFY2(vh->sectionSize(zeta) > vh->sectionSize(zulu), c.name);
    }

    // Another layout: no height is left over from the rows of the one before.
    grid.dropField("NOME", Area::Hidden);
    grid.dropField("GRUPO", Area::Hidden);
    QCoreApplication::processEvents();
    QVERIFY(m.rowCount() > 0);
    for (int r = 0; r < m.rowCount(); ++r)
        QCOMPARE(vh->sectionSize(r), standard);
}


// A field button's menu changes the slice, which rebuilds the areas and their buttons while that
// menu is still being shown: the menu must outlive its own action.
void TestCubeWidgets::fieldMenuActionsOutliveTheirButton_data()
{
    QTest::addColumn<int>("area");       // FieldArea::Kind of the button
    QTest::addColumn<QString>("button"); // its text
    QTest::addColumn<QString>("path");   // menu item, "/" into a sub-menu
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("measures");
    QTest::newRow("row field to the columns")
        << int(FieldArea::RowArea) << "REGIAO" << "Mover para colunas" << QStringList{} << QStringList{"CAT", "REGIAO"} << 1;
    QTest::newRow("hidden field to the rows") << int(FieldArea::HiddenArea) << "VALOR" << "Mover para linhas"
                                              << QStringList{"REGIAO", "VALOR"} << QStringList{"CAT"} << 1;
    QTest::newRow("row field sorted") << int(FieldArea::RowArea) << "REGIAO" << "Ordenar decrescente"
                                      << QStringList{"REGIAO"} << QStringList{"CAT"} << 1;
    // "/" steps into the "Adicionar como medida" sub-menu for "Contagem", adding a second measure.
    QTest::newRow("field added as a measure") << int(FieldArea::ColumnArea) << "CAT" << "Adicionar como medida/Contagem"
                                              << QStringList{"REGIAO"} << QStringList{"CAT"} << 2;
    // A measure's button text is the aggregate's name with the field's.
    QTest::newRow("measure removed") << int(FieldArea::MeasureArea) << "Soma de VALOR" << "Remover medida"
                                     << QStringList{"REGIAO"} << QStringList{"CAT"} << 0;
}

void TestCubeWidgets::fieldMenuActionsOutliveTheirButton()
{
    QFETCH(int, area);
    QFETCH(QString, button);
    QFETCH(QString, path);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, columns);
    QFETCH(int, measures);
    ui::ScriptedInteraction scripted;
    Cube cube;
    cubefixture::load(cube);
    Slice slice(&cube);
    PivotGrid grid(&slice);
    grid.resize(900, 600);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid, 5000));
    grid.dropField("REGIAO", Area::Rows);
    grid.dropField("CAT", Area::Columns);
    grid.addMeasure("VALOR", Aggregate::Sum);
    // Field areas are found by object name, "FieldArea" plus the kind number.
    auto* fieldArea = grid.findChild<FieldArea*>(QString("FieldArea%1").arg(area));
    QVERIFY(fieldArea);
    QToolButton* b = nullptr;
    for (QToolButton* candidate : fieldArea->findChildren<QToolButton*>())
        if (candidate->text() == button)
            b = candidate;
    QVERIFY(b);

    bool triggered = false;
    bool menuAlive = false;
    // mouseClick blocks while the popup runs its own loop; this zero-time timer runs inside that
    // loop, finds the active popup and triggers the item.
    QTimer::singleShot(0, &grid, [&] {
        // QPointer becomes null if the menu is deleted while its action rebuilds the areas, which
        // menuAlive records.
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QMenu* level = menu;
        QAction* action = nullptr;
        // Each path part is looked up in the current menu level; an item with a sub-menu moves the
        // search into it, and a missing part stops the walk with no action.
        for (const QString& text : path.split(u'/')) {
            action = nullptr;
            for (QAction* a : level->actions())
                if (a->text() == text)
                    action = a;
            if (!action)
                break;
            if (action->menu())
                level = action->menu();
        }
        if (action) {
            action->trigger();
            triggered = true;
        }
        menuAlive = !menu.isNull();
        if (menu)
            menu->close();
    });
    QTest::mouseClick(b, Qt::LeftButton); // the menu pops up and runs until the timer closes it
    QVERIFY(triggered);
    QVERIFY(menuAlive);
    // Lets any deferred rebuild of the areas finish before the slice is read.
    QTest::qWait(0);
    QCOMPARE(slice.fields(Area::Rows), rows);
    QCOMPARE(slice.fields(Area::Columns), columns);
    QCOMPARE(slice.measureCount(), measures);
}

QTEST_MAIN(TestCubeWidgets)
#include "test_cube_widgets.moc"
