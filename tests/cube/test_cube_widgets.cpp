// The pivot grid, its tool bar, the chart and the grid report, offscreen, driven through their
// handlers and actions with the scripted interaction seam.
#include "CubeFixture.h"
#include "platform/cube/Slice.h"
#include "platform/cube/widgets/CubeChart.h"
#include "platform/cube/widgets/FieldArea.h"
#include "platform/cube/widgets/GridReport.h"
#include "platform/cube/widgets/PivotGrid.h"
#include "platform/cube/widgets/PivotToolBar.h"
#include "platform/report/export/PdfExport.h"
#include "platform/ui/ScriptedInteraction.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>

using namespace platform;
using namespace platform::cube;

namespace {
using testsupport::pdfText;

QStringList row(const PivotModel& m, int r)
{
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
    void chartShowsCaptionAsTyped();
    void gridReportPrintsTheGrid();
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
    QCOMPARE(grid.view()->horizontalHeader()->defaultSectionSize(), 100);
    QVERIFY(grid.view()->verticalHeader()->defaultSectionSize() >= 20);
    grid.dropField("REGIAO", Area::Rows);
    grid.dropField("CAT", Area::Columns);
    grid.addMeasure("VALOR", Aggregate::Sum);
    PivotModel& m = *grid.model();
    QCOMPARE(row(m, 0), (QStringList{"REGIAO", "A", "B", "C", "Total Geral"}));
    QCOMPARE(row(m, m.rowCount() - 1), (QStringList{"Total Geral", "147,25", "74,00", "8,00", "229,25"}));
    // Drag CAT before REGIAO on the rows: two row levels, no column field.
    grid.dropField("CAT", Area::Rows, 0);
    QCOMPARE(slice.fields(Area::Rows), (QStringList{"CAT", "REGIAO"}));
    QCOMPARE(m.columnCount(), 3);
    QCOMPARE(row(m, 1).mid(0, 2), (QStringList{"A", "Norte"}));
    auto* rowsArea = grid.findChild<FieldArea*>(QString("FieldArea%1").arg(int(FieldArea::RowArea)));
    QVERIFY(rowsArea);
    QCOMPARE(rowsArea->buttonTexts(), (QStringList{"CAT", "REGIAO"}));
    // The grid's switches.
    grid.toolBar()->findChild<QAction*>(); // built
    grid.setServiceRegionsVisible(false);
    QVERIFY(!grid.serviceRegionsVisible());
    slice.setGrandTotal(Area::Rows, false);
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
    grid.toolBar()->saveLayoutAction()->trigger();
    QCOMPARE(spy.count(), 1);
    QVERIFY(scripted.fileRequests().isEmpty()); // no dialog of its own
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
    QVERIFY(slice.saveLayout(path));
    grid.toolBar()->clearLayoutAction()->trigger();
    QVERIFY(slice.fields(Area::Columns).isEmpty());
    QCOMPARE(slice.measureCount(), 0);
    scripted.pickFile(path);
    grid.toolBar()->loadLayoutAction()->trigger();
    QCOMPARE(slice.fields(Area::Columns), QStringList{"VENDEDOR"});
    QCOMPARE(slice.measureCount(), 1);
    QCOMPARE(scripted.fileRequests().size(), 1);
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
    grid.toolBar()->saveCubeAction()->trigger();
    QVERIFY(QFile::exists(path));

    Cube other;
    Slice otherSlice(&other);
    PivotGrid otherGrid(&otherSlice);
    scripted.pickFile(path);
    otherGrid.toolBar()->openCubeAction()->trigger();
    QVERIFY(other.active());
    QCOMPARE(other.fileName(), path);
    QCOMPARE(otherSlice.fields(Area::Rows), QStringList{"REGIAO"});
    QCOMPARE(row(*otherGrid.model(), otherGrid.model()->rowCount() - 1), row(*grid.model(), grid.model()->rowCount() - 1));
    // A file of another kind: a message, the cube as it was.
    const QString bad = testsupport::tempFolder() + "not.mdc";
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("cube-slice-layout 1\n");
    f.close();
    scripted.pickFile(bad);
    otherGrid.toolBar()->openCubeAction()->trigger();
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
    slice.addMeasure("", Aggregate::Count);
    int listed = -1;
    QStringList firstRow;
    scripted.onModalNamed("DrillThroughWindow", [&](QDialog* d) {
        auto* t = d->findChild<QTableWidget*>("DrillThroughTable");
        listed = t->rowCount();
        for (int c = 0; c < t->columnCount(); ++c)
            firstRow << t->item(0, c)->text();
        return int(QDialog::Rejected);
    });
    // Norte's total (row 3, last column): five rows.
    const PivotModel& m = *grid.model();
    QCOMPARE(m.index(3, 0).data().toString(), QString("Norte"));
    emit grid.view()->doubleClicked(m.index(3, m.columnCount() - 1));
    QCOMPARE(listed, 5);
    QCOMPARE(firstRow, (QStringList{"Norte", "Ana", "A", "True", "05/01/2024", "1", "10,00"}));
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
    slice.moveField("REGIAO", Area::Rows);
    slice.moveField("VENDEDOR", Area::Rows);
    slice.moveField("CAT", Area::Columns);
    slice.addMeasure("VALOR", Aggregate::Sum);
    slice.addMeasure("QTD", Aggregate::Sum);
    QCOMPARE(chart.categories(), (QStringList{"[Null]", "Leste", "Norte", "Sul"}));
    QCOMPARE(chart.seriesNames(), (QStringList{"A", "B", "C"}));
    QCOMPARE(chart.value(0, 2), 140.0);  // Norte, A: the first measure
    QCOMPARE(chart.value(1, 2), 70.0);
    QVERIFY(std::isnan(chart.value(0, 0))); // [Null] has no A: the point is kept, empty
    QVERIFY(!chart.marksVisible());
    // No column field: one series, the measure.
    slice.moveField("CAT", Area::Hidden);
    QCOMPARE(chart.seriesNames(), QStringList{"Soma de VALOR"});
    QCOMPARE(chart.value(0, 2), 210.0);
    const QString png = testsupport::tempFolder() + "chart.png";
    scripted.pickFile(png);
    QVERIFY(chart.savePicture());
    QVERIFY(QFile(png).size() > 0);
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
    cube.setCaption(QStringLiteral("<img src=\"%1\">").arg(picture));
    Slice slice(&cube);
    CubeChart chart(&slice);
    chart.resize(600, 400);
    slice.moveField("REGIAO", Area::Rows);
    slice.addMeasure("VALOR", Aggregate::Sum);
    const QImage shot = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int redPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            redPixels += shot.pixel(x, y) == qRgb(255, 0, 0);
    QCOMPARE(redPixels, 0);
}

void TestCubeWidgets::gridReportPrintsTheGrid()
{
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
    QCOMPARE(report.rowHeight, 18);
    QCOMPARE(report.defaultColumnWidth, 90);
    QVERIFY(report.prepare());
    for (int w : report.columnWidths())
        QVERIFY(w <= 80);
    const QString pdf = testsupport::tempFolder() + "grade.pdf";
    report::PdfExport::write(report.report().preparedReport(), pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("01.02 - Vendas por região"), qPrintable(text));
    QStringList lines;
    for (const QString& l : text.split('\n'))
        lines << l.simplified();
    QVERIFY2(lines.contains("REGIAO A B C Total Geral"), qPrintable(text));
    QVERIFY2(lines.contains("Norte 140,00 70,00 210,00"), qPrintable(text));
    QVERIFY2(lines.contains("Total Geral 147,25 74,00 8,00 229,25"), qPrintable(text));
    // The preview runs modally through the seam and the prepared report is cleared afterwards.
    report.showReport();
    QVERIFY(scripted.modalWindows().size() == 1);
    QVERIFY(!report.report().isPrepared());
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
    const int zeta = rowOf("Zeta Ltda\nRua A, 1\nCentro"), zulu = rowOf("Zulu\nRua B"), first = rowOf("Cliente 000");
    QVERIFY(zeta > 0 && zulu > 0 && first > 0);
    const int standard = vh->defaultSectionSize();
    QVERIFY(standard >= slice.defaultRowHeight());
    const int line = QFontMetrics(view->font()).lineSpacing();

    struct Case {
        const char* name;
        bool autoHeight;
        bool scrolled;
        int headerLines, zetaLines, zuluLines; // 0: the standard height
    };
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
        QCoreApplication::processEvents();
        const int plain = vh->defaultSectionSize();
        QCOMPARE(plain, c.autoHeight ? standard : slice.defaultRowHeight());
        auto check = [&](int row, int lines) {
            if (lines == 0)
                return vh->sectionSize(row) == plain;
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
    QTest::newRow("field added as a measure") << int(FieldArea::ColumnArea) << "CAT" << "Adicionar como medida/Contagem"
                                              << QStringList{"REGIAO"} << QStringList{"CAT"} << 2;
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
    auto* fieldArea = grid.findChild<FieldArea*>(QString("FieldArea%1").arg(area));
    QVERIFY(fieldArea);
    QToolButton* b = nullptr;
    for (QToolButton* candidate : fieldArea->findChildren<QToolButton*>())
        if (candidate->text() == button)
            b = candidate;
    QVERIFY(b);

    bool triggered = false;
    bool menuAlive = false;
    QTimer::singleShot(0, &grid, [&] {
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QMenu* level = menu;
        QAction* action = nullptr;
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
    QTest::qWait(0);
    QCOMPARE(slice.fields(Area::Rows), rows);
    QCOMPARE(slice.fields(Area::Columns), columns);
    QCOMPARE(slice.measureCount(), measures);
}

QTEST_MAIN(TestCubeWidgets)
#include "test_cube_widgets.moc"
