/*
 * Shows a ClientDataSet's rows to the report under configurable field names. open() turns the
 * alias lines into two parallel lists: the name the report sees and the dataset column behind it,
 * where -1 marks a field that was not found. value() reads through that mapping. It keeps exact
 * decimals exact where it can and otherwise converts the dataset's variant. Calls need open() to
 * have run after any change of dataset or aliases.
 */
#include "platform/report/ClientDataSetReportData.h"

#include "platform/core/Decimal.h"
#include "platform/dataset/ClientDataSet.h"

namespace platform::report {

using script::Value;

// ---------------------------------------------------------------- client dataset

ClientDataSetReportData::ClientDataSetReportData(const QString& name, ClientDataSet* dataSet) : m_dataSet(dataSet)
{
    setName(name);
}

void ClientDataSetReportData::open()
{
    // Cleared so that reopening after the aliases change does not keep stale entries.
    m_names.clear();
    m_columns.clear();
    // A null or inactive dataset gives no columns, so every alias maps to -1.
    const QStringList columns = m_dataSet && m_dataSet->active() ? m_dataSet->fieldNames() : QStringList();
    auto columnOf = [&](const QString& field) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    bool any = false;
    for (const QString& line : m_aliases) {
        if (line.trimmed().isEmpty())
            continue;
        any = true;
        // "CODIGO=Cliente" gives field CODIGO shown as Cliente. A line without '=' uses itself for
        // both. "CODIGO=" falls back to the field name.
        const int eq = line.indexOf(QLatin1Char('='));
        const QString field = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString alias = (eq < 0 ? line : line.mid(eq + 1)).trimmed();
        m_names << (alias.isEmpty() ? field : alias);
        // An unknown field still counts as a report field; its values come back null.
        m_columns << columnOf(field);
    }
    // All columns are exposed under their own names only when no non-blank alias line exists.
    if (!any)
        for (int i = 0; i < columns.size(); ++i) {
            m_names << columns[i];
            m_columns << i;
        }
}

int ClientDataSetReportData::rowCount() const
{
    return m_dataSet && m_dataSet->active() ? m_dataSet->recordCount() : 0;
}

Value ClientDataSetReportData::value(int row, int field) const
{
    if (!m_dataSet || field < 0 || field >= m_columns.size() || m_columns[field] < 0)
        return Value();
    // An exact decimal stays exact: a whole number, or currency (four places) when it fits.
    qint64 units = 0, scaled = 0;
    int scale = 0;
    // With units 12345 at scale 2, a rescale to four places that succeeds gives currency. Scale 0
    // gives an integer, and other scales give a double.
    if (m_dataSet->decimalAt(row, m_columns[field], &units, &scale)) {
        if (scale == 0)
            return Value(units);
        if (scale <= 4 && decimal::rescale(units, scale, 4, &scaled))
            return Value::fromCurrencyScaled(scaled);
        return Value(decimal::toDouble(units, scale));
    }
    return Value::fromVariant(m_dataSet->valueAt(row, m_columns[field]));
}

} // namespace platform::report
