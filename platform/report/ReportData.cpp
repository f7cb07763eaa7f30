/*
 * Gives datasets a case-blind field lookup and implements the SQL-query dataset. open() runs the
 * query forward-only and copies every row into one Column per field. When any link or fixed
 * parameter names are set, it prepares the query and binds them first. value() then reads back
 * from those columns by row and field, giving null outside the range. Each Column keeps a type tag
 * and eight payload bytes per row, with equal texts stored once and referred to by index. close()
 * empties the columns, so a later open() reruns the query from scratch.
 */
#include "platform/report/ReportData.h"

#include "platform/core/Exception.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstring>

namespace platform::report {

using script::Value;

// A linear scan that returns the first match, so when two fields differ only in case the earlier
// one wins.
int ReportDataSet::fieldIndex(const QString& name) const
{
    const int n = fieldCount();
    for (int i = 0; i < n; ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList ReportDataSet::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < fieldCount(); ++i)
        names << fieldName(i);
    return names;
}

// ---------------------------------------------------------------- SQL query

struct SqlQueryReportData::Column {
    std::vector<Value::Type> types;
    std::vector<qint64> payload; // integer, scaled currency, boolean, text index, or a real's bits
    QVector<QString> texts;
    QHash<QString, int> textIndex;

    // The variant is converted through Value so the stored tag is the script type; a null value
    // keeps payload 0.
    void add(const QVariant& v)
    {
        const Value value = Value::fromVariant(v);
        qint64 bits = 0;
        switch (value.type()) {
        case Value::Type::Null: break;
        case Value::Type::Boolean: bits = value.rawBoolean() ? 1 : 0; break;
        case Value::Type::Integer:
        case Value::Type::Int64:
        case Value::Type::Currency: bits = value.rawInteger(); break;
        case Value::Type::Real:
        case Value::Type::DateTime: {
            const double d = value.rawReal();
            // Reals and date-times keep their double's bit pattern, copied with memcpy rather than
            // converted, so get() gives back the exact value.
            std::memcpy(&bits, &d, sizeof bits);
            break;
        }
        case Value::Type::Text: {
            // Texts are interned per column: the first "A" gets index texts.size(), say 0, and
            // every later "A" stores that same 0, so a repeated text costs one payload slot.
            auto it = textIndex.constFind(value.rawText());
            if (it == textIndex.constEnd()) {
                it = textIndex.insert(value.rawText(), texts.size());
                texts.append(value.rawText());
            }
            bits = *it;
            break;
        }
        }
        types.push_back(value.type());
        payload.push_back(bits);
    }

    // Expects a row below the number added; value() checks the range before calling.
    Value get(int row) const
    {
        const qint64 bits = payload[row];
        double d;
        switch (types[row]) {
        case Value::Type::Null: return Value();
        case Value::Type::Boolean: return Value(bits != 0);
        case Value::Type::Integer: return Value(int(bits));
        case Value::Type::Int64: return Value(qint64(bits));
        case Value::Type::Currency: return Value::fromCurrencyScaled(bits);
        case Value::Type::Real:
            std::memcpy(&d, &bits, sizeof d);
            return Value(d);
        case Value::Type::DateTime:
            std::memcpy(&d, &bits, sizeof d);
            return Value::fromDateTime(d);
        case Value::Type::Text: return Value(texts[int(bits)]);
        }
        return Value();
    }
};

SqlQueryReportData::SqlQueryReportData(const QString& name, const QString& sql, const QSqlDatabase& connection)
    : m_sql(sql), m_db(connection)
{
    setName(name);
}

SqlQueryReportData::~SqlQueryReportData() = default;

void SqlQueryReportData::open()
{
    // Drops the rows and names of any earlier run before running again.
    close();
    if (!m_db.isValid())
        throw Exception(QStringLiteral("Consulta \"%1\": não há conexão com o banco de dados.").arg(name()));
    if (!m_db.isOpen() && !m_db.open())
        throw Exception(QStringLiteral("Consulta \"%1\": %2").arg(name(), m_db.lastError().text()));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ran = false;
    // With no parameter names at all the SQL is executed directly, without prepare().
    if (m_paramNames.isEmpty() && m_fixedNames.isEmpty()) {
        ran = q.exec(m_sql);
    } else if (q.prepare(m_sql)) {
        // A values list shorter than the names, such as the empty list dataset() passes, binds a
        // default QVariant, that is null, for the missing ones.
        for (int i = 0; i < m_paramNames.size(); ++i)
            q.bindValue(QLatin1Char(':') + m_paramNames[i], m_paramValues.value(i));
        // Fixed parameters are bound after the link parameters, so a name in both lists would end
        // with the fixed value.
        for (int i = 0; i < m_fixedNames.size(); ++i)
            q.bindValue(QLatin1Char(':') + m_fixedNames[i], m_fixedValues.value(i));
        ran = q.exec();
    }
    // A failed prepare() also lands here, with ran still false.
    if (!ran)
        throw Exception(QStringLiteral("Erro na consulta \"%1\": %2").arg(name(), q.lastError().text()));
    // Names and columns come from the result's record, so a query with no rows still has its
    // fields.
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i) {
        m_names << rec.fieldName(i);
        m_columns.push_back(std::make_unique<Column>());
    }
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            m_columns[i]->add(q.value(i));
        ++m_rows;
    }
    // A fetch error ends the loop just as the last row does, so it is checked after the loop.
    if (q.lastError().isValid())
        throw Exception(QStringLiteral("Erro na consulta \"%1\": %2").arg(name(), q.lastError().text()));
    // The index only speeds up interning in add(); get() reads texts by their stored position.
    for (auto& c : m_columns)
        c->textIndex = QHash<QString, int>(); // only needed while reading
}

void SqlQueryReportData::setParameters(const QStringList& names, const QVariantList& values)
{
    m_paramNames = names;
    m_paramValues = values;
}

void SqlQueryReportData::setFixedParameters(const QStringList& names, const QVariantList& values)
{
    m_fixedNames = names;
    m_fixedValues = values;
}

void SqlQueryReportData::close()
{
    m_names.clear();
    m_columns.clear();
    m_rows = 0;
}

Value SqlQueryReportData::value(int row, int field) const
{
    // An out-of-range row or field reads as null instead of failing.
    if (field < 0 || field >= int(m_columns.size()) || row < 0 || row >= m_rows)
        return Value();
    return m_columns[field]->get(row);
}

std::size_t SqlQueryReportData::memoryUsed() const
{
    // Counts reserved capacity rather than used size, plus each distinct text once; container
    // overhead is not counted.
    std::size_t total = 0;
    for (const auto& c : m_columns) {
        total += c->types.capacity() * sizeof(Value::Type) + c->payload.capacity() * sizeof(qint64);
        for (const QString& s : c->texts)
            total += sizeof(QString) + s.capacity() * sizeof(QChar);
    }
    return total;
}

} // namespace platform::report
