#pragma once
#include "platform/script/Value.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

// The rows a report reads: a named dataset of fields and rows, read by position.
namespace platform::report {

class ReportDataSet {
public:
    virtual ~ReportDataSet() = default;

    // The name templates use ("DadosRelatorio", a query's name).
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // Makes the rows available; throws platform::Exception on failure.
    virtual void open() {}
    virtual void close() {}
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    virtual int rowCount() const = 0;
    virtual script::Value value(int row, int field) const = 0;

    // Case-blind; -1 when the dataset has no such field.
    int fieldIndex(const QString& name) const;
    QStringList fieldNames() const;

private:
    QString m_name;
};

// Some rows of a dataset, in order: the listed ones, or `count` rows from `first`
// (count -1: to the last row).
struct RowSelection {
    const QVector<int>* list = nullptr;
    int first = 0;
    int count = -1;
    int size(const ReportDataSet& ds) const { return list ? int(list->size()) : count < 0 ? ds.rowCount() - first : count; }
    int at(int i) const { return list ? list->at(i) : first + i; }
};

// A named SQL query run on a connection when the report is prepared, read forward-only
// into compact column storage (a type tag and eight bytes per value, texts shared).
class SqlQueryReportData : public ReportDataSet {
public:
    SqlQueryReportData(const QString& name, const QString& sql, const QSqlDatabase& connection);
    ~SqlQueryReportData() override;

    void open() override;
    void close() override;
    int fieldCount() const override { return m_names.size(); }
    QString fieldName(int index) const override { return m_names.value(index); }
    int rowCount() const override { return m_rows; }
    script::Value value(int row, int field) const override;

    std::size_t memoryUsed() const;

    // Values bound to the query's named parameters (":NAME" in the SQL) when it is opened;
    // none: the SQL runs as it is.
    void setParameters(const QStringList& names, const QVariantList& values);
    // Values bound besides those, every time (the dialog controls the SQL names).
    void setFixedParameters(const QStringList& names, const QVariantList& values);

private:
    struct Column;
    QStringList m_paramNames;
    QVariantList m_paramValues;
    QStringList m_fixedNames;
    QVariantList m_fixedValues;
    QString m_sql;
    QSqlDatabase m_db;
    QStringList m_names;
    std::vector<std::unique_ptr<Column>> m_columns;
    int m_rows = 0;
};

} // namespace platform::report
