/*
 * Builds a cross-tab as a grid of texts using the cube's pivot engine. The fields named in the
 * settings are checked against the dataset, each is taken once, and its selected values are copied
 * into a cube column. A slice then places the row and column fields, sets totals and adds one
 * measure. The pivot table is then read cell by cell, with each cell flagged as header, value and
 * total. A column's type comes from its first non-null selected value.
 */
#include "platform/report/CrossTab.h"

#include "platform/core/Exception.h"
#include "platform/cube/PivotTable.h"
#include "platform/cube/Slice.h"
#include "platform/report/ReportData.h"

namespace platform::report {

namespace {

// The first non-null value decides the type. For example, null, 3, "x" gives Integer. When there
// are no rows, or all values are null, the type is String.
DataType typeOf(const ReportDataSet& ds, int field, const RowSelection& rows)
{
    const int n = rows.size(ds);
    for (int i = 0; i < n; ++i) {
        const script::Value v = ds.value(rows.at(i), field);
        switch (v.type()) {
        case script::Value::Type::Null: continue;
        case script::Value::Type::Boolean: return DataType::Boolean;
        case script::Value::Type::Integer:
        case script::Value::Type::Int64: return DataType::Integer;
        case script::Value::Type::Real:
        case script::Value::Type::Currency: return DataType::Float;
        case script::Value::Type::DateTime: return DataType::DateTime;
        case script::Value::Type::Text: return DataType::String;
        }
    }
    return DataType::String;
}

// The return after the switch covers values outside the enum.
cube::Aggregate aggregateOf(CrossTabSettings::Aggregate a)
{
    switch (a) {
    case CrossTabSettings::Sum: return cube::Aggregate::Sum;
    case CrossTabSettings::Count: return cube::Aggregate::Count;
    case CrossTabSettings::Average: return cube::Aggregate::Average;
    case CrossTabSettings::Min: return cube::Aggregate::Min;
    case CrossTabSettings::Max: return cube::Aggregate::Max;
    }
    return cube::Aggregate::Sum;
}

} // namespace

CrossTabGrid buildCrossTab(const CrossTabSettings& settings, const ReportDataSet& ds, const RowSelection& rows)
{
    const int rowCount = rows.size(ds);
    // The fields the cross-tab uses, each once, in the cube.
    QStringList names;
    // Names are trimmed and blanks ignored. A name the dataset lacks throws. Duplicates are
    // dropped case-insensitively, keeping the first spelling, so row field "Cliente" and value
    // field "cliente" make one cube column.
    auto use = [&](const QString& name) {
        const QString n = name.trimmed();
        if (n.isEmpty())
            return;
        if (ds.fieldIndex(n) < 0)
            throw Exception(QStringLiteral("a tabela cruzada usa o campo \"%1\", que o conjunto de dados \"%2\" não tem")
                                .arg(n, ds.name()));
        for (const QString& have : names)
            if (have.compare(n, Qt::CaseInsensitive) == 0)
                return;
        names << n;
    };
    for (const QString& f : settings.rowFields)
        use(f);
    for (const QString& f : settings.columnFields)
        use(f);
    use(settings.valueField);

    std::vector<cube::Cube::ColumnData> columns;
    // Column names take the dataset's own spelling. Values follow the selection order.
    for (const QString& n : names) {
        const int field = ds.fieldIndex(n);
        cube::Cube::ColumnData c;
        c.name = ds.fieldName(field);
        c.type = typeOf(ds, field, rows);
        c.values.reserve(std::size_t(rowCount));
        for (int i = 0; i < rowCount; ++i)
            c.values.push_back(ds.value(rows.at(i), field).toVariant());
        columns.push_back(std::move(c));
    }
    cube::Cube cube;
    cube.setRows(columns);
    cube::Slice slice(&cube);
    for (const QString& f : settings.rowFields)
        if (!f.trimmed().isEmpty())
            slice.moveField(f.trimmed(), cube::Area::Rows);
    // A column field already placed in rows is skipped, so a field named both ways stays a row
    // field.
    for (const QString& f : settings.columnFields)
        if (!f.trimmed().isEmpty() && slice.area(f.trimmed()) == cube::Area::Hidden)
            slice.moveField(f.trimmed(), cube::Area::Columns);
    // Every field's subtotals and both grand totals follow the single totals switch.
    for (const QString& n : names) {
        slice.setTotals(n, settings.totals);
    }
    slice.setGrandTotal(cube::Area::Rows, settings.totals);
    slice.setGrandTotal(cube::Area::Columns, settings.totals);
    slice.setAutoFilter(false);
    const QString value = settings.valueField.trimmed();
    // An empty value field is accepted only for Count. The earlier use() ignored it, so no cube
    // column exists for it.
    if (value.isEmpty() && settings.aggregate != CrossTabSettings::Count)
        throw Exception(QStringLiteral("a tabela cruzada não indica o campo dos valores"));
    slice.addMeasure(value, aggregateOf(settings.aggregate));

    const cube::PivotTable table(slice);
    CrossTabGrid grid;
    grid.rows = table.rowCount();
    grid.columns = table.columnCount();
    // Header counts are clamped to the grid so that at() stays inside the cells.
    grid.headerRows = qMin(table.headerRows(), grid.rows);
    grid.headerColumns = qMin(table.headerColumns(), grid.columns);
    grid.cells.resize(grid.rows * grid.columns);
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c) {
            // Row-major indexing, the same as CrossTabGrid::at.
            CrossTabCell& cell = grid.cells[r * grid.columns + c];
            const auto kind = table.kind(r, c);
            cell.text = table.text(r, c);
            // header and number are exact opposites. total is set independently, so a total can be
            // either a header or a value.
            cell.header = kind != cube::PivotTable::Kind::Value;
            cell.number = kind == cube::PivotTable::Kind::Value;
            cell.total = table.isTotal(r, c);
        }
    return grid;
}

} // namespace platform::report
