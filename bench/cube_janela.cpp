// The cube widgets on large slices, offscreen: the chart page kept beside the grid while the
// layout changes (a city field in rows by a date in columns, one measure), a drill-through of
// the grand total, and a row axis of 1,000,000 distinct values shown in the grid.
//
//   cube_janela [ROWS] [PARTS]   (default 1,000,000 rows; the drill-through uses 818,660 of them;
//                                PARTS: any of "c", "d", "a", default all)
//
// Prints one JSON line: chart_s and chart_mb (moving the fields into place with the chart page
// kept but hidden, then showing it; chart_show_s the showing alone), drill_s and drill_mb (the
// source-row window of the grand total, opened and painted), axis_s and axis_mb (the grid of one
// row per distinct value, with the chart page kept but hidden, built and painted), peak_mb.
#include "platform/cube/Cube.h"
#include "platform/cube/Slice.h"
#include "platform/cube/widgets/CubeChart.h"
#include "platform/cube/widgets/PivotGrid.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableView>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>

using namespace platform::cube;

namespace {

double rssMb()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * 4096.0 / (1024 * 1024);
}

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// CIDADE (5,000 values), DATA (730 days), CODIGO (one per row), VALOR.
void fill(Cube& cube, int rows)
{
    std::mt19937 rng(7);
    Cube::ColumnData cidade{QStringLiteral("CIDADE"), platform::DataType::String, {}};
    Cube::ColumnData data{QStringLiteral("DATA"), platform::DataType::Date, {}};
    Cube::ColumnData codigo{QStringLiteral("CODIGO"), platform::DataType::String, {}};
    Cube::ColumnData valor{QStringLiteral("VALOR"), platform::DataType::Float, {}};
    QStringList cidades;
    for (int i = 0; i < 5000; ++i)
        cidades << QStringLiteral("Cidade %1").arg(i, 4, 10, QLatin1Char('0'));
    const QDate start(2023, 1, 1);
    for (int r = 0; r < rows; ++r) {
        cidade.values.emplace_back(cidades[int(rng() % 5000)]);
        data.values.emplace_back(start.addDays(int(rng() % 730)));
        codigo.values.emplace_back(QStringLiteral("C%1").arg(r, 7, 10, QLatin1Char('0')));
        valor.values.emplace_back(double(rng() % 100000) / 100.0);
    }
    cube.setRows({cidade, data, codigo, valor});
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const QString parts = QString::fromLatin1(argc > 2 ? argv[2] : "cda");
    platform::ui::ScriptedInteraction seam;
    QElapsedTimer t;

    // Chart beside the grid, on a hidden page; the layout is made in three moves.
    double chartS = 0, chartMb = 0, chartShowS = 0;
    if (parts.contains(QLatin1Char('c'))) {
        Cube cube;
        fill(cube, rows);
        Slice slice(&cube);
        slice.clear();
        QTabWidget tabs;
        auto* grid = new PivotGrid(&slice);
        auto* chart = new CubeChart(&slice);
        tabs.addTab(grid, QStringLiteral("Grade"));
        tabs.addTab(chart, QStringLiteral("Gráfico"));
        tabs.resize(1200, 800);
        tabs.show();
        settle();
        const double before = rssMb();
        t.start();
        slice.addMeasure(QStringLiteral("VALOR"), Aggregate::Sum);
        slice.moveField(QStringLiteral("CIDADE"), Area::Rows);
        slice.moveField(QStringLiteral("DATA"), Area::Columns);
        settle();
        const qint64 shown = t.nsecsElapsed();
        tabs.setCurrentIndex(1);
        settle();
        chart->grab();
        chartS = t.nsecsElapsed() / 1e9;
        chartShowS = (t.nsecsElapsed() - shown) / 1e9;
        chartMb = rssMb() - before;
    }

    // Drill-through of the grand total of 818,660 rows.
    double drillS = 0, drillMb = 0;
    int drillRows = 0;
    if (parts.contains(QLatin1Char('d'))) {
        Cube cube;
        fill(cube, std::min(rows, 818660));
        Slice slice(&cube);
        slice.clear();
        slice.addMeasure(QStringLiteral("VALOR"), Aggregate::Sum);
        PivotGrid grid(&slice);
        grid.resize(1000, 700);
        grid.show();
        settle();
        const double before = rssMb();
        double during = 0;
        seam.onModal([&](QDialog* d) {
            d->show();
            settle();
            d->grab();
            during = rssMb();
            return int(QDialog::Rejected);
        });
        t.start();
        const PivotTable& tb = grid.model()->table();
        drillRows = grid.drillThrough(tb.rowCount() - 1, tb.columnCount() - 1);
        drillS = t.nsecsElapsed() / 1e9;
        drillMb = during - before;
    }

    // A row axis of one line per distinct value.
    double axisS = 0, axisMb = 0;
    if (parts.contains(QLatin1Char('a'))) {
        Cube cube;
        fill(cube, rows);
        Slice slice(&cube);
        slice.clear();
        slice.addMeasure(QStringLiteral("VALOR"), Aggregate::Sum);
        QTabWidget tabs;
        auto* grid = new PivotGrid(&slice);
        tabs.addTab(grid, QStringLiteral("Grade"));
        tabs.addTab(new CubeChart(&slice), QStringLiteral("Gráfico"));
        tabs.resize(1000, 700);
        tabs.show();
        settle();
        cube.dimension(cube.fieldIndex(QStringLiteral("CODIGO")));
        const double before = rssMb();
        t.start();
        slice.moveField(QStringLiteral("CODIGO"), Area::Rows);
        settle();
        grid->grab();
        axisS = t.nsecsElapsed() / 1e9;
        axisMb = rssMb() - before;
    }
    std::printf("{\"rows\": %d, \"chart_s\": %.3f, \"chart_show_s\": %.3f, \"chart_mb\": %.1f, \"drill_s\": %.3f, \"drill_mb\": %.1f, "
                "\"drill_rows\": %d, \"axis_s\": %.3f, \"axis_mb\": %.1f, \"peak_mb\": %.1f}\n",
                rows, chartS, chartShowS, chartMb, drillS, drillMb, drillRows, axisS, axisMb, peakMb());
    return 0;
}
