// The pivot grid as a user drives it, offscreen: fields dragged between the service regions with
// the mouse, a click that opens a field's menu, filtering fields marked and cleared, a column
// header to resize columns fitted to their texts, and header rows and columns that stay in view.
#include "CubeFixture.h"
#include "platform/cube/Slice.h"
#include "platform/cube/widgets/FieldArea.h"
#include "platform/cube/widgets/FrozenPanes.h"
#include "platform/cube/widgets/PivotGrid.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using namespace platform::cube;

namespace {

// Looks the region up by object name, the text "FieldArea" followed by the kind's integer value,
// so it finds a region only if the grid names its regions that way; it gives null when none
// matches.
FieldArea* areaOf(PivotGrid& grid, FieldArea::Kind kind)
{
    return grid.findChild<FieldArea*>(QString("FieldArea%1").arg(int(kind)));
}

QToolButton* buttonOf(PivotGrid& grid, FieldArea::Kind kind, const QString& text)
{
    // A missing region gives null, not a crash, so the caller's QVERIFY on the result reports the
    // failure.
    FieldArea* area = areaOf(grid, kind);
    if (!area)
        return nullptr;
    // Only visible buttons count, and the first one in findChildren order whose text matches
    // exactly is returned; null when none does.
    for (QToolButton* b : area->findChildren<QToolButton*>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// The texts of a menu's actions, sub-menus left out.
QStringList actionTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu())
            out << a->text();
    return out;
}

// A grid on screen over the sales fixture (or the columns given), with a field in the rows, one
// in the columns (optional) and the sum of VALOR.
struct ShownGrid {
    // Members are destroyed in reverse order, so the grid goes first, then the slice it was built
    // on, then the cube the slice reads.
    Cube cube;
    std::unique_ptr<Slice> slicePtr;
    std::unique_ptr<PivotGrid> gridPtr;
    // With no columns given the shared sales fixture is loaded; otherwise the cube's rows are
    // replaced by the given columns. The grid is sized and shown at once.
    explicit ShownGrid(const std::vector<Cube::ColumnData>& columns = {}, QSize size = QSize(900, 600))
    {
        if (columns.empty())
            cubefixture::load(cube);
        else
            cube.setRows(columns);
        slicePtr = std::make_unique<Slice>(&cube);
        gridPtr = std::make_unique<PivotGrid>(slicePtr.get());
        gridPtr->resize(size);
        gridPtr->show();
        // The wait gives up after 5000 ms and yields false; the outcome is kept in a field so each
        // test can fail with QVERIFY on it.
        exposed = QTest::qWaitForWindowExposed(gridPtr.get(), 5000);
    }
    // The column field may be left out with an empty string, as the click test does; the sum of
    // VALOR is always added.
    void arrange(const QString& rows, const QString& columns)
    {
        slicePtr->moveField(rows, Area::Rows);
        if (!columns.isEmpty())
            slicePtr->moveField(columns, Area::Columns);
        slicePtr->addMeasure("VALOR", Aggregate::Sum);
        // A zero wait runs pending events, so the grid has rebuilt its field buttons before a test
        // looks for them.
        QTest::qWait(0);
    }
    bool exposed = false;
};

} // namespace

class TestPivotGridUse : public QObject {
    Q_OBJECT
private slots:
    void mouseDragMovesFields_data();
    void mouseDragMovesFields();
    void clickWithoutDragOpensTheMenu();
    void filteringFieldIsMarkedAndCleared();
    void columnsFitTheirTextsAndResize();
    void headersStayInViewWhileScrolling();
};

// Every row starts from REGIAO in rows, CAT in columns and the sum of VALOR; the four lists are
// the layout expected after the drop. A destination of -1 drops over the grid's body. A text field
// dropped on the measures becomes a count ("Contagem de VENDEDOR"), while a number becomes a sum
// ("Soma de QTD").
void TestPivotGridUse::mouseDragMovesFields_data()
{
    QTest::addColumn<int>("from");     // FieldArea::Kind
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("to");       // FieldArea::Kind
    QTest::addColumn<bool>("atStart"); // let go at the region's left end (before its buttons)
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QStringList>("measures");
    const QStringList soma{"Soma de VALOR"};
    QTest::newRow("rows to columns, first") << int(FieldArea::RowArea) << "REGIAO" << int(FieldArea::ColumnArea) << true
                                            << QStringList{} << QStringList{"REGIAO", "CAT"} << QStringList{} << soma;
    QTest::newRow("columns to rows, last") << int(FieldArea::ColumnArea) << "CAT" << int(FieldArea::RowArea) << false
                                           << QStringList{"REGIAO", "CAT"} << QStringList{} << QStringList{} << soma;
    QTest::newRow("rows to the filter") << int(FieldArea::RowArea) << "REGIAO" << int(FieldArea::FilterArea) << false
                                        << QStringList{} << QStringList{"CAT"} << QStringList{"REGIAO"} << soma;
    QTest::newRow("columns to hidden") << int(FieldArea::ColumnArea) << "CAT" << int(FieldArea::HiddenArea) << false
                                       << QStringList{"REGIAO"} << QStringList{} << QStringList{} << soma;
    QTest::newRow("hidden number to the measures")
        << int(FieldArea::HiddenArea) << "QTD" << int(FieldArea::MeasureArea) << false << QStringList{"REGIAO"}
        << QStringList{"CAT"} << QStringList{} << QStringList{"Soma de VALOR", "Soma de QTD"};
    QTest::newRow("text to the measures is counted")
        << int(FieldArea::HiddenArea) << "VENDEDOR" << int(FieldArea::MeasureArea) << false << QStringList{"REGIAO"}
        << QStringList{"CAT"} << QStringList{} << QStringList{"Soma de VALOR", "Contagem de VENDEDOR"};
    QTest::newRow("let go outside the regions") << int(FieldArea::RowArea) << "REGIAO" << -1 << false
                                                << QStringList{"REGIAO"} << QStringList{"CAT"} << QStringList{} << soma;
}

void TestPivotGridUse::mouseDragMovesFields()
{
    QFETCH(int, from);
    QFETCH(QString, field);
    QFETCH(int, to);
    QFETCH(bool, atStart);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, filter);
    QFETCH(QStringList, measures);
    ui::ScriptedInteraction scripted;
    ShownGrid onScreen;
    QVERIFY(onScreen.exposed);
    onScreen.arrange("REGIAO", "CAT");
    Slice& slice = *onScreen.slicePtr;
    PivotGrid& grid = *onScreen.gridPtr;
    QToolButton* b = buttonOf(grid, FieldArea::Kind(from), field);
    QVERIFY(b);
    QPoint target; // in the button's coordinates
    // The target is worked out in the button's coordinates, because every mouse event below is
    // sent to the button. Inside a region it is 2 px from the left edge, or 4 px from the right
    // edge, at half the region's height.
    if (to >= 0) {
        FieldArea* area = areaOf(grid, FieldArea::Kind(to));
        const QPoint inArea = atStart ? QPoint(2, area->height() / 2) : QPoint(area->width() - 4, area->height() / 2);
        target = b->mapFromGlobal(area->mapToGlobal(inArea));
    } else {
        // The point 50,50 of the view's viewport lies outside every field region, so that row's
        // layout must stay unchanged.
        target = b->mapFromGlobal(grid.view()->viewport()->mapToGlobal(QPoint(50, 50)));
    }
    const QPoint start = b->rect().center();
    QTest::mousePress(b, Qt::LeftButton, {}, start);
    QVERIFY(!QApplication::activePopupWidget()); // a press opens no menu
    // The first move goes two pixels past the platform's drag distance, so the press turns into a
    // drag before the move to the target.
    QTest::mouseMove(b, start + QPoint(QApplication::startDragDistance() + 2, 0));
    QTest::mouseMove(b, target);
    QTest::mouseRelease(b, Qt::LeftButton, {}, target);
    // A zero wait lets the layout change queued by the drop run before the slice is checked.
    QTest::qWait(0);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(slice.fields(Area::Rows), rows);
    QCOMPARE(slice.fields(Area::Columns), columns);
    QCOMPARE(slice.fields(Area::Filter), filter);
    QStringList captions;
    for (int m = 0; m < slice.measureCount(); ++m)
        captions << slice.measureCaption(m);
    QCOMPARE(captions, measures);
    // A drag that ends, whether inside a region or outside, must leave no override cursor behind.
    QVERIFY(!QApplication::overrideCursor());
}

void TestPivotGridUse::clickWithoutDragOpensTheMenu()
{
    ui::ScriptedInteraction scripted;
    ShownGrid onScreen;
    QVERIFY(onScreen.exposed);
    onScreen.arrange("REGIAO", QString());
    Slice& slice = *onScreen.slicePtr;
    PivotGrid& grid = *onScreen.gridPtr;
    QToolButton* b = buttonOf(grid, FieldArea::RowArea, "REGIAO");
    QVERIFY(b);
    QStringList shown;
    // The zero timer is queued before the press. It must run before mouseRelease returns, because
    // shown is checked right after with no wait. It then reads the open popup's entries and closes
    // the popup. If no menu is open, shown stays empty and the failure prints the empty joined
    // list.
    QTimer::singleShot(0, &grid, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = actionTexts(menu);
            menu->close();
        }
    });
    // A small shake under the drag distance is still a click.
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    QTest::mouseMove(b, b->rect().center() + QPoint(1, 0));
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center() + QPoint(1, 0));
    QVERIFY2(shown.contains("Mover para colunas"), qPrintable(shown.join('|')));
    // The click only opened the menu; it moved nothing.
    QCOMPARE(slice.fields(Area::Rows), QStringList{"REGIAO"});
}

// With automatic filtering off the filter still applies: the field shows it and its menu
// always opens and clears it.
void TestPivotGridUse::filteringFieldIsMarkedAndCleared()
{
    ui::ScriptedInteraction scripted;
    ShownGrid onScreen;
    QVERIFY(onScreen.exposed);
    onScreen.arrange("REGIAO", "CAT");
    Slice& slice = *onScreen.slicePtr;
    PivotGrid& grid = *onScreen.gridPtr;
    // Hiding the value "A" makes CAT filter. Automatic filtering is then turned off, and the zero
    // wait lets the buttons be rebuilt.
    slice.setValueVisible("CAT", QString("A"), false);
    slice.setAutoFilter(false);
    QTest::qWait(0);
    QToolButton* cat = buttonOf(grid, FieldArea::ColumnArea, "CAT");
    QToolButton* regiao = buttonOf(grid, FieldArea::RowArea, "REGIAO");
    QVERIFY(cat && regiao);
    // A filtering field is marked three ways: the dynamic property "filtering", a bold font and a
    // tool tip naming the filtered values. The row field REGIAO, which has no hidden values,
    // carries neither the property nor the bold font.
    QVERIFY(cat->property("filtering").toBool());
    QVERIFY(cat->font().bold());
    QVERIFY(cat->toolTip().contains("filtrados"));
    QVERIFY(!regiao->property("filtering").toBool());
    QVERIFY(!regiao->font().bold());
    // The grid's own menu on the column header offers the filter too.
    const PivotTable& t = grid.model()->table();
    bool offered = false;
    // The cell at row 0 and column headerColumns() is a column header cell. The loop reads every
    // entry, so offered ends true if any entry matches.
    for (QAction* a : grid.contextMenuFor(0, t.headerColumns())->actions())
        offered = offered || a->text() == "Filtrar CAT...";
    QVERIFY(offered);

    QStringList shown;
    bool cleared = false;
    // The entry is triggered only when it is enabled, and cleared records that it was reached.
    // This is what shows the menu clears the filter even with automatic filtering off.
    QTimer::singleShot(0, &grid, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = actionTexts(menu);
            for (QAction* a : menu->actions())
                if (a->text() == "Limpar filtro" && a->isEnabled()) {
                    a->trigger();
                    cleared = true;
                }
            menu->close();
        }
    });
    // A press and a release at the same point with no move is a click, so the menu opens.
    QTest::mouseClick(cat, Qt::LeftButton);
    QVERIFY2(shown.contains("Filtrar valores..."), qPrintable(shown.join('|')));
    QVERIFY(cleared);
    QTest::qWait(0);
    QVERIFY(!slice.isFiltered("CAT"));
    // The button is found again, so the check holds even if clearing rebuilt the buttons.
    cat = buttonOf(grid, FieldArea::ColumnArea, "CAT");
    QVERIFY(cat && !cat->property("filtering").toBool());
    // A hidden field does not filter: no mark.
    slice.setValueVisible("VENDEDOR", QString("Ana"), false);
    QVERIFY(!slice.isFiltered("VENDEDOR"));
}

void TestPivotGridUse::columnsFitTheirTextsAndResize()
{
    ui::ScriptedInteraction scripted;
    using C = Cube::ColumnData;
    C nome{"NOME", DataType::String, {}}, grupo{"GRUPO", DataType::String, {}}, valor{"VALOR", DataType::Float, {}};
    const QString longo = QString("Distribuidora de Materiais de Construção e Acabamentos Finos do Vale Ltda");
    const QStringList nomes{"Ana", longo, "Bia"};
    for (int i = 0; i < 3; ++i) {
        nome.values.push_back(nomes[i]);
        grupo.values.push_back(QStringLiteral("G"));
        valor.values.push_back(333333333.33 * (i + 1));
    }
    ShownGrid onScreen({nome, grupo, valor});
    QVERIFY(onScreen.exposed);
    onScreen.arrange("NOME", "GRUPO");
    PivotGrid& grid = *onScreen.gridPtr;
    QTableView* v = grid.view();
    QHeaderView* hh = v->horizontalHeader();
    QVERIFY(hh->isVisible());
    // Interactive mode on section 1 lets the user drag its width on the header.
    QCOMPARE(hh->sectionResizeMode(1), QHeaderView::Interactive);
    PivotModel& m = *grid.model();
    const int last = m.rowCount() - 1;
    // Widths are measured with the view's font made bold, so every text must fit even at its bold
    // width.
    QFont bold = v->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // Every value (the grand total too) fits its column whole.
    for (int c = 1; c < m.columnCount(); ++c)
        for (int r = 0; r <= last; ++r) {
            const QString text = m.index(r, c).data().toString();
            QVERIFY2(hh->sectionSize(c) >= fm.horizontalAdvance(text), qPrintable(QString("%1 %2 %3 %4").arg(text).arg(c).arg(hh->sectionSize(c)).arg(fm.horizontalAdvance(text))));
        }
    QCOMPARE(m.index(last, m.columnCount() - 1).data().toString(), QString("1.999.999.999,98"));
    // The long name is capped; its whole text is the tool tip.
    QCOMPARE(hh->sectionSize(0), PivotGrid::maxFittedColumnWidth);
    int longRow = -1;
    for (int r = 0; r <= last; ++r)
        if (m.index(r, 0).data().toString() == longo)
            longRow = r;
    // The long name has to be found, and on a row after row 0.
    QVERIFY(longRow > 0);
    QCOMPARE(m.index(longRow, 0).data(Qt::ToolTipRole).toString(), longo);
    // The user widens a column on the header; the frozen left pane follows.
    hh->resizeSection(0, 500);
    QCOMPARE(grid.frozenPanes()->leftView()->horizontalHeader()->sectionSize(0), 500);
    QCOMPARE(grid.frozenPanes()->leftView()->width(), 500);
}

void TestPivotGridUse::headersStayInViewWhileScrolling()
{
    ui::ScriptedInteraction scripted;
    using C = Cube::ColumnData;
    C cliente{"CLIENTE", DataType::String, {}}, mes{"MES", DataType::String, {}}, valor{"VALOR", DataType::Float, {}};
    // There are 400 clients with three months each. The month number is (i + 7j) mod 40, so for i
    // = 5 and j = 2 it is 19, giving "Mês 19". The offsets 0, 7 and 14 keep each client's three
    // months distinct, so the pivot has 400 body lines and up to 40 month columns.
    for (int i = 0; i < 400; ++i)
        for (int j = 0; j < 3; ++j) {
            cliente.values.push_back(QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')));
            mes.values.push_back(QStringLiteral("Mês %1").arg((i + j * 7) % 40, 2, 10, QLatin1Char('0')));
            valor.values.push_back(1.0 + i);
        }
    ShownGrid onScreen({cliente, mes, valor}, QSize(700, 500));
    QVERIFY(onScreen.exposed);
    onScreen.arrange("CLIENTE", "MES");
    PivotGrid& grid = *onScreen.gridPtr;
    FrozenPanes* panes = grid.frozenPanes();
    const PivotTable& t = grid.model()->table();
    // The frozen panes hold exactly as many rows and columns as the pivot's header.
    QCOMPARE(panes->frozenRows(), t.headerRows());
    QCOMPARE(panes->frozenColumns(), t.headerColumns());
    QTableView* v = grid.view();
    // To the far end: columns fit as they come into view, which moves the end further.
    for (int i = 0; i < 3; ++i) {
        v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum());
        v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum());
        QTest::qWait(20);
    }
    // Row 100 and column 10 are well past the start, so these show the body really scrolled.
    QVERIFY(v->rowAt(0) > 100);
    QVERIFY(v->columnAt(0) > 10);
    // The header rows are on top of the scrolled body, showing the columns under them.
    QTableView* top = panes->topView();
    QVERIFY(top->isVisible());
    // The top pane lies over the viewport, starting at its top-left corner.
    QCOMPARE(top->geometry().topLeft(), v->viewport()->geometry().topLeft());
    // A point 5 px inside the viewport's right edge must fall on header row 0 of the top pane, in
    // the same column the body shows there.
    const int x = v->viewport()->width() - 5;
    QCOMPARE(top->indexAt(QPoint(x, 1)).row(), 0);
    QCOMPARE(top->indexAt(QPoint(x, 1)).column(), v->columnAt(x));
    // The row labels on the left, level with the rows under them.
    QTableView* left = panes->leftView();
    QVERIFY(left->isVisible());
    // A point 5 px above the viewport's bottom must fall on the label column, on the same row as
    // the body, and with the same text.
    const int y = v->viewport()->height() - 5;
    QCOMPARE(left->indexAt(QPoint(1, y)).column(), 0);
    QCOMPARE(left->indexAt(QPoint(1, y)).row(), v->rowAt(y));
    QCOMPARE(left->indexAt(QPoint(1, y)).data().toString(), grid.model()->index(v->rowAt(y), 0).data().toString());
    // The arrow keys bring the current cell out from under the panes.
    v->setFocus();
    // The walk starts from the bottom-right visible cell. The 60 and 500 caps end the loops even
    // if a key stops moving the current cell.
    v->setCurrentIndex(grid.model()->index(v->rowAt(y), v->columnAt(x)));
    for (int i = 0; i < 60 && v->currentIndex().column() > t.headerColumns(); ++i)
        QTest::keyClick(v, Qt::Key_Left);
    for (int i = 0; i < 500 && v->currentIndex().row() > t.headerRows(); ++i)
        QTest::keyClick(v, Qt::Key_Up);
    QTest::qWait(0);
    const QModelIndex current = v->currentIndex();
    QCOMPARE(current.column(), t.headerColumns()); // the first value column
    QCOMPARE(current.row(), t.headerRows());      // the first body line
    // The first body cell must lie right of the left pane and below the top pane, so the view
    // scrolled it out from under both.
    const QRect cell = v->visualRect(current);
    QVERIFY2(cell.left() >= left->width() && cell.top() >= top->height(),
             qPrintable(QString("%1,%2").arg(cell.left()).arg(cell.top())));
    // The corner shows the first header cell.
    QVERIFY(panes->cornerView()->isVisible());
    // The corner pane's point 1,1 shows model cell 0,0.
    QCOMPARE(panes->cornerView()->indexAt(QPoint(1, 1)), grid.model()->index(0, 0));
}

QTEST_MAIN(TestPivotGridUse)
#include "test_pivot_grid_use.moc"
