/*
 * Builds a fixed sales report for the export tests. Sales supplies 96 generated rows,
 * salesTemplate lays out the bands and objects that show them, and salesReport gives both to a
 * ReportEngine and returns what prepare produces. The object and band helpers give every object
 * one font and every band a type, name and height, so the template code only sets what differs.
 * Rows come in ascending month order and the group header's condition is the month field, so each
 * month gets its own header, rows and footer. The engine is given the dataset's address, so
 * prepare runs before Sales goes out of scope.
 */
#pragma once
// The report a user would try the exports with: sales grouped by month over six pages, each
// row with a date, product, quantity, amount, a check box (quantity over 20) and a barcode of
// its ID; a gradient title with a white caption and a formatted text; column titles and group
// headers on filled bars; a chart and totals in each group's footer. Prepared by the engine.
#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/Template.h"

#include <QDate>

namespace qareport {

// Rows held in memory. Each row's six values follow the order of fieldName, so value(row, field)
// indexes straight into m_rows.
class Sales : public platform::report::ReportDataSet {
public:
    Sales()
    {
        setName(QStringLiteral("Vendas"));
        static const char* const products[] = {"Maçã", "Banana", "Laranja", "Uva", "Pera"};
        // Row i falls in month 7 + i / 32, giving three months of 32 rows each in ascending order,
        // which the month grouping relies on. The day 1 + (i % 32) * 27 / 32 stays within 1..27,
        // which is valid in any month. For example, i = 40 gives month 8 and day 1 + 216 / 32 = 7.
        for (int i = 0; i < 96; ++i) {
            const QDate day(2024, 7 + i / 32, 1 + (i % 32) * 27 / 32);
            // Quantity 5 + (i * 7) % 31 spans 5..35, so the "over 20" box is on for some rows and
            // off for others. Amount 100 + (i * 37) % 900 + 0.5 spans 100.5..999.5. For i = 3:
            // product index 3, quantity 26 (box on), amount 211.5. The last value is the month as
            // text, which is the grouping key.
            m_rows.append({platform::script::Value(17470 + i), platform::script::Value::fromDate(day),
                           platform::script::Value(QString::fromUtf8(products[i % 5])),
                           platform::script::Value(5 + (i * 7) % 31),
                           platform::script::Value(100.0 + (i * 37) % 900 + 0.5),
                           platform::script::Value(day.toString(QStringLiteral("MM/yyyy")))});
        }
    }
    int fieldCount() const override { return 6; }
    QString fieldName(int i) const override
    {
        // Same order as the values appended in the constructor. The template refers to fields by
        // these names.
        static const char* const names[] = {"ID", "DATA", "PRODUTO", "QTD", "VALOR", "MES"};
        return QString::fromLatin1(names[i]);
    }
    int rowCount() const override { return int(m_rows.size()); }
    platform::script::Value value(int row, int field) const override { return m_rows[row][field]; }

private:
    QVector<QVector<platform::script::Value>> m_rows;
};

// Every object starts in Liberation Sans at size 9 with no text unless one is given. Callers
// change font, fill or format on the returned copy afterwards.
inline platform::report::ReportObject object(platform::report::ObjectKind kind, const QString& name,
                                             platform::report::Length left, platform::report::Length top,
                                             platform::report::Length width, platform::report::Length height,
                                             const QString& text = QString())
{
    platform::report::ReportObject o;
    o.kind = kind;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.text = text;
    o.font.family = QStringLiteral("Liberation Sans");
    o.font.size = 9;
    return o;
}

inline platform::report::Band band(platform::report::BandType type, const QString& name, platform::report::Length height,
                                   QVector<platform::report::ReportObject> objects)
{
    platform::report::Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.objects = std::move(objects);
    return b;
}

// Five bands in print order: title, page header, month group header, data rows and group footer.
// Each page-header caption uses the same left and width as the data cell below it, so the columns
// line up.
inline platform::report::Template salesTemplate()
{
    using namespace platform::report;
    Template t;
    t.settings.title = QStringLiteral("Vendas por mês");
    // The gradient covers the top 150 of the 290 title band, and the white title sits on it from
    // 30 to 120. The note starts at 170, below both, and ends at 270.
    ReportObject gradient = object(ObjectKind::Rectangle, QStringLiteral("Fundo"), 0, 0, 1900, 150);
    gradient.gradient.start = QColor(0, 32, 128);
    gradient.gradient.end = QColor(120, 170, 255);
    ReportObject title = object(ObjectKind::Text, QStringLiteral("Titulo"), 50, 30, 1800, 90, QStringLiteral("Vendas por mês"));
    title.font.size = 18;
    title.font.bold = true;
    title.font.color = Qt::white;
    ReportObject rich = object(ObjectKind::RichText, QStringLiteral("Nota"), 0, 170, 1900, 100,
                               QStringLiteral("<p>Relatório de <b>vendas</b> com os <span style=\"color:#c00000\">totais</span> "
                                              "de cada mês e o gráfico das quantidades.</p>"));
    ReportObject bar = object(ObjectKind::Rectangle, QStringLiteral("Barra"), 0, 0, 1900, 60);
    bar.fill = QColor(200, 220, 255);
    // Each header is named "Cab" plus its caption, so header names stay distinct as long as the
    // captions do.
    auto header = [&](Length left, Length width, const QString& text) {
        ReportObject o = object(ObjectKind::Text, QStringLiteral("Cab") + text, left, 5, width, 50, text);
        o.font.bold = true;
        return o;
    };
    ReportObject groupBar = object(ObjectKind::Rectangle, QStringLiteral("BarraGrupo"), 0, 0, 1900, 60);
    groupBar.fill = QColor(255, 230, 160);
    ReportObject groupText = object(ObjectKind::Text, QStringLiteral("Mes"), 20, 5, 800, 50,
                                    QStringLiteral("Mês [<Vendas.\"MES\">]"));
    groupText.font.bold = true;
    // Every cell sits at top 20 with height 50, inside the 95 data band.
    auto cell = [&](const QString& name, Length left, Length width, const QString& text, HAlign align = HAlign::Left) {
        ReportObject o = object(ObjectKind::Text, name, left, 20, width, 50, text);
        o.hAlign = align;
        return o;
    };
    ReportObject date = cell(QStringLiteral("Data"), 200, 250, QStringLiteral("[<Vendas.\"DATA\">]"));
    date.format.kind = DisplayFormat::Date;
    date.format.pattern = QStringLiteral("dd/MM/yyyy");
    ReportObject value = cell(QStringLiteral("Valor"), 1000, 250, QStringLiteral("[<Vendas.\"VALOR\">]"), HAlign::Right);
    value.format.kind = DisplayFormat::Number;
    // Checked when the row's QTD exceeds 20, with a frame drawn on all four sides.
    ReportObject check = object(ObjectKind::CheckBox, QStringLiteral("Mais20"), 1300, 15, 60, 60);
    check.checkBox.expression = QStringLiteral("<Vendas.\"QTD\"> > 20");
    check.frame.left = check.frame.top = check.frame.right = check.frame.bottom = true;
    // Encodes the row's ID without printed digits. Its 5 + 80 = 85 fits the 95 data band.
    ReportObject code = object(ObjectKind::Barcode, QStringLiteral("Codigo"), 1450, 5, 420, 80, QStringLiteral("[<Vendas.\"ID\">]"));
    code.barcode.showText = false;
    // Categories and values come directly from the Vendas dataset: products along one axis,
    // quantities as values. It spans 80..580 of the 600 footer, beside and below the total at
    // 10..60.
    ReportObject chart = object(ObjectKind::Chart, QStringLiteral("Grafico"), 0, 80, 800, 500);
    chart.chart.dataSet = QStringLiteral("Vendas");
    chart.chart.categoryField = QStringLiteral("PRODUTO");
    chart.chart.valueFields = QStringList{QStringLiteral("QTD")};
    chart.chart.title = QStringLiteral("Quantidades");
    ReportObject total = object(ObjectKind::Text, QStringLiteral("Total"), 900, 10, 600, 50,
                                QStringLiteral("Total do mês: [SUM(<Vendas.\"VALOR\">)]"));
    total.font.bold = true;

    Band groupHeader = band(BandType::GroupHeader, QStringLiteral("Grupo"), 70, {groupBar, groupText});
    // The header repeats when the month text changes. With rows sorted by month, this makes three
    // groups.
    groupHeader.condition = QStringLiteral("<Vendas.\"MES\">");
    Band data = band(BandType::MasterData, QStringLiteral("Dados"), 95,
                     {cell(QStringLiteral("Id"), 20, 170, QStringLiteral("[<Vendas.\"ID\">]")), date,
                      cell(QStringLiteral("Produto"), 470, 300, QStringLiteral("[<Vendas.\"PRODUTO\">]")),
                      cell(QStringLiteral("Qtd"), 780, 200, QStringLiteral("[<Vendas.\"QTD\">] un."), HAlign::Right), value,
                      check, code});
    // Must match the name given in the Sales constructor, which is also the dataset prefix used in
    // every field reference above.
    data.dataSet = QStringLiteral("Vendas");
    t.bands << band(BandType::ReportTitle, QStringLiteral("Titulo"), 290, {gradient, title, rich})
            << band(BandType::PageHeader, QStringLiteral("Cabecalho"), 70,
                    {bar, header(20, 170, QStringLiteral("ID")), header(200, 250, QStringLiteral("Data")),
                     header(470, 300, QStringLiteral("Produto")), header(780, 200, QStringLiteral("Qtd")),
                     header(1000, 250, QStringLiteral("Valor")), header(1290, 150, QStringLiteral(">20")),
                     header(1450, 400, QStringLiteral("Código"))})
            << groupHeader << data
            << band(BandType::GroupFooter, QStringLiteral("Rodape"), 600, {chart, total});
    return t;
}

// The prepared sales report (the caller keeps the dataset alive while preparing).
inline platform::report::PreparedReport salesReport()
{
    platform::report::ReportEngine engine;
    engine.setTemplate(salesTemplate(), QStringLiteral("VENDAS.FR3"));
    // Created after the template is set. It stays on the stack until after prepare has returned
    // its result.
    Sales sales;
    engine.addDataSet(&sales);
    return engine.prepare();
}

} // namespace qareport
