/*
 * Turns a PivotGrid's current table into a report template and runs it through the report engine.
 * prepare() measures every grid column with a bold 8-point Arial and picks portrait or landscape
 * from the total width. It then splits the value columns into blocks that fit beside the
 * row-header columns. For each block it builds a Block data set, a group-header band and a
 * master-data band, whose objects refer to the Block's fields by name. A Data set carries the
 * caption for the title band. The data sets are owned here and registered with the engine by raw
 * pointer, so prepare() unregisters the old ones before replacing them.
 */
#include "platform/cube/widgets/GridReport.h"

#include "platform/cube/widgets/PivotGrid.h"

#include <QFont>
#include <QFontMetrics>

namespace platform::cube {

// Rows of texts handed to the report engine.
class GridReport::Data : public report::ReportDataSet {
public:
    QStringList names;
    std::vector<QStringList> rows;
    int fieldCount() const override { return names.size(); }
    QString fieldName(int index) const override { return names.value(index); }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    // A missing field gives an empty text through QStringList::value, but row must lie within
    // rows.
    script::Value value(int row, int field) const override { return script::Value(rows[row].value(field)); }
};

// One block of columns of the grid, read from the pivot table as the engine asks: a field "G"
// that is the same on every line (the block's one group, whose header holds the column
// headers), the cells "C<i>" of the body lines and the header cells "T<line>_<i>", where i
// runs over the row-header columns and then the block's value columns.
class GridReport::Block : public report::ReportDataSet {
public:
    Block(const PivotTable& table, QVector<int> columns) : m_table(table), m_columns(std::move(columns)) {}
    // With 2 row-header and 3 value columns (n = 5) and 2 header rows, the count is 1 + 5 * (1 +
    // 2) = 16 fields.
    int fieldCount() const override { return 1 + m_columns.size() * (1 + m_table.headerRows()); }
    QString fieldName(int index) const override
    {
        if (index == 0)
            return QStringLiteral("G");
        const int n = m_columns.size();
        --index;
        if (index < n)
            return QStringLiteral("C%1").arg(index);
        index -= n;
        // Trace with n = 5: index 7 becomes 6, then 1 after subtracting n, giving "T0_1". Index 12
        // becomes 11, then 6, giving "T1_1".
        return QStringLiteral("T%1_%2").arg(index / n).arg(index % n);
    }
    // Only body lines count; the header rows reach the report through the T fields instead.
    int rowCount() const override { return m_table.rowCount() - m_table.headerRows(); }
    script::Value value(int row, int field) const override
    {
        // G is the same on every line, so the group condition never changes within a block. The
        // header prints once at the start and again on each new page.
        if (field == 0)
            return script::Value(QStringLiteral("1"));
        const int n = m_columns.size();
        --field;
        if (field < n)
            return script::Value(m_table.text(m_table.headerRows() + row, m_columns[field]));
        field -= n;
        // This decodes T<line>_<i> the same way fieldName encodes it: grid row field / n, column
        // m_columns[field % n].
        return script::Value(m_table.text(field / n, m_columns[field % n]));
    }

private:
    // A reference member: values are read from the referenced table at the moment the engine asks
    // for them.
    const PivotTable& m_table;
    QVector<int> m_columns;
};

namespace {
// 96 px per inch against 254 units per inch, the same tenth-of-mm unit the margins use when
// multiplied by 10. The result is rounded: 90 px is 238.125 + 0.5, which gives 238.
report::Length fromPixels(int px) { return static_cast<report::Length>(px * 254.0 / 96.0 + 0.5); }
} // namespace

GridReport::GridReport(PivotGrid* grid, QObject* parent)
    : QObject(parent), m_grid(grid), m_report(std::make_unique<report::Report>()), m_title(std::make_unique<Data>())
{
    m_title->setName(QStringLiteral("Titulo"));
}

GridReport::~GridReport() = default;

bool GridReport::prepare()
{
    const PivotTable& table = m_grid->model()->table();
    const bool active = m_grid->cube()->active();
    // An inactive cube yields no widths and no blocks, so only the title band is printed.
    const int nRows = active ? table.rowCount() : 0;
    const int nCols = active ? table.columnCount() : 0;
    const int headerColumns = std::min(nCols, table.headerColumns());
    m_title->names = QStringList{QStringLiteral("CAPTION")};
    m_title->rows = {QStringList{m_grid->cube()->caption()}};

    report::Font font;
    font.family = QStringLiteral("Arial");
    font.size = 8;
    QFont qf(font.family);
    qf.setPointSizeF(font.size);
    qf.setBold(true); // the widest of the cells' fonts
    const QFontMetrics fm(qf);

    report::Template t;
    t.settings.title = m_grid->cube()->caption();
    t.settings.printIfEmpty = true;
    t.page.marginLeft = marginLeft * 10;
    t.page.marginTop = marginTop * 10;
    t.page.marginRight = marginRight * 10;
    t.page.marginBottom = marginBottom * 10;
    // The printable width in portrait. The landscape figure below is used when the columns do not
    // fit.
    const report::Length portrait = t.page.width - t.page.marginLeft - t.page.marginRight;
    const report::Length landscape = t.page.height - t.page.marginLeft - t.page.marginRight;

    // Widths: a value column as wide as its longest text (a number is never cut), a row-header
    // column fitted up to the cap.
    m_widths.clear();
    for (int c = 0; c < nCols; ++c) {
        // Each text needs its advance plus 10 px, with at least 8 px overall. A 50 px text needs
        // 60 px.
        int need = 8;
        for (int r = 0; r < nRows; ++r)
            need = std::max(need, fm.horizontalAdvance(table.text(r, c)) + 10);
        int w = need;
        // A row-header column is fitted as min(need, maxColumnWidth), so need 120 with a cap of 80
        // gives 80, or takes defaultColumnWidth when not fitted. A value column never drops below
        // its need.
        if (c < headerColumns)
            w = autoColumnWidth ? std::min(need, maxColumnWidth) : defaultColumnWidth;
        else if (!autoColumnWidth)
            w = std::max(need, defaultColumnWidth);
        m_widths << w;
    }
    report::Length rowHeaders = 0, total = 0;
    for (int c = 0; c < nCols; ++c) {
        total += fromPixels(m_widths[c]);
        if (c < headerColumns)
            rowHeaders += fromPixels(m_widths[c]);
    }
    if (total > portrait)
        t.page.orientation = report::Orientation::Landscape;
    const report::Length avail = total > portrait ? landscape : portrait;
    // Blocks of value columns beside the row headers, at least one column each.
    m_blocks.clear();
    // Blocks are filled greedily, and each block takes its first column even if that column is too
    // wide. With avail 1900, row headers 500 and widths 600, 600, 600, the total goes 1100, then
    // 1700, and 2300 no longer fits, so the block holds two columns.
    for (int c = headerColumns; c < nCols;) {
        int end = c + 1;
        report::Length x = rowHeaders + fromPixels(m_widths[c]);
        while (end < nCols && x + fromPixels(m_widths[end]) <= avail)
            x += fromPixels(m_widths[end++]);
        m_blocks.append({c, end});
        c = end;
    }
    // When every column is a row-header column the loop adds no block. The empty range {nCols,
    // nCols} still prints the row headers once.
    if (m_blocks.isEmpty() && nCols > 0)
        m_blocks.append({nCols, nCols});

    report::Band title;
    title.type = report::BandType::ReportTitle;
    title.name = QStringLiteral("Titulo");
    title.height = 80;
    report::ReportObject cap;
    cap.name = QStringLiteral("Caption");
    // The expression names the Titulo data set and its CAPTION field. Both must match the set name
    // given in the constructor and the names list filled above.
    cap.text = QStringLiteral("[<Titulo.\"CAPTION\">]");
    cap.width = avail;
    cap.height = 60;
    cap.font = font;
    cap.font.size = 12;
    cap.font.bold = true;
    title.objects << cap;
    t.bands << title;

    // The old sets are unregistered first, so the engine is not left holding blocks that
    // m_blockData.clear() destroys.
    for (auto& b : m_blockData)
        m_report->removeDataSet(b.get());
    m_report->removeDataSet(m_title.get());
    m_blockData.clear();
    const report::Length lineHeight = fromPixels(rowHeight);
    for (int b = 0; b < m_blocks.size(); ++b) {
        QVector<int> columns;
        for (int c = 0; c < headerColumns; ++c)
            columns << c;
        for (int c = m_blocks[b].first; c < m_blocks[b].second; ++c)
            columns << c;
        auto data = std::make_unique<Block>(table, columns);
        const QString name = QStringLiteral("Bloco%1").arg(b + 1);
        data->setName(name);
        // Builds one framed cell whose object name and text both combine the block's data set name
        // with the field. Row-header columns are aligned left and value columns right.
        auto cell = [&](int i, const QString& field, report::Length top, bool bold) {
            const int c = columns[i];
            report::ReportObject o;
            o.name = QStringLiteral("%1_%2").arg(name, field);
            o.top = top;
            o.height = lineHeight;
            o.text = QStringLiteral("[<%1.\"%2\">]").arg(name, field);
            o.font = font;
            o.font.bold = bold;
            o.vAlign = report::VAlign::Center;
            o.hAlign = c < headerColumns ? report::HAlign::Left : report::HAlign::Right;
            o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
            o.frame.color = QColor(0x90, 0x90, 0x90);
            return o;
        };
        // The column headers: the block's group header, printed again on every new page.
        report::Band header;
        header.type = report::BandType::GroupHeader;
        header.name = QStringLiteral("Cabecalho%1").arg(b + 1);
        // The condition is on the constant G field, so each block forms exactly one group.
        header.condition = QStringLiteral("<%1.\"G\">").arg(name);
        header.reprintOnNewPage = true;
        // Every block after the first starts on a new page, with the row headers repeated at its
        // left.
        header.startNewPage = b > 0;
        // The header band holds one line per header row, and header row r sits at lineHeight * r.
        header.height = lineHeight * table.headerRows();
        report::Band lines;
        lines.type = report::BandType::MasterData;
        lines.name = QStringLiteral("Linhas%1").arg(b + 1);
        lines.dataSet = name;
        lines.height = lineHeight;
        report::Length x = 0;
        for (int i = 0; i < columns.size(); ++i) {
            const report::Length w = fromPixels(m_widths[columns[i]]);
            for (int r = 0; r < table.headerRows(); ++r) {
                report::ReportObject o = cell(i, QStringLiteral("T%1_%2").arg(r).arg(i), lineHeight * r, true);
                o.left = x;
                o.width = w;
                header.objects << o;
            }
            // Body cells are bold only in the row-header columns, matching the grid's label style.
            report::ReportObject o = cell(i, QStringLiteral("C%1").arg(i), 0, columns[i] < headerColumns);
            o.left = x;
            o.width = w;
            lines.objects << o;
            x += w;
        }
        t.bands << header << lines;
        m_blockData.push_back(std::move(data));
    }
    // The engine is cleared and given the fresh data sets and template; the result of prepare() is
    // the engine's own success flag.
    m_report->clear();
    m_report->addDataSet(m_title.get());
    for (auto& b : m_blockData)
        m_report->addDataSet(b.get());
    m_report->reportTemplate() = t;
    m_report->showProgress = false;
    return m_report->prepare();
}

void GridReport::showReport(QWidget* parent)
{
    if (prepare())
        m_report->showPreparedReport(parent);
    // The report is cleared even when preparation failed.
    m_report->clear();
}

} // namespace platform::cube
