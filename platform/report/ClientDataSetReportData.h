#pragma once
#include "platform/report/ReportData.h"

namespace platform {
class ClientDataSet;
}

namespace platform::report {

// The rows of a ClientDataSet as they are visible (filter included), under its field
// aliases: lines "FIELD=NAME" give the name the report sees for a field; without
// aliases every field is seen under its own name. The dataset's cursor is not moved.
class ClientDataSetReportData : public ReportDataSet {
public:
    ClientDataSetReportData(const QString& name = QString(), ClientDataSet* dataSet = nullptr);

    ClientDataSet* dataSet() const { return m_dataSet; }
    void setDataSet(ClientDataSet* dataSet) { m_dataSet = dataSet; }
    QStringList fieldAliases() const { return m_aliases; }
    void setFieldAliases(const QStringList& lines) { m_aliases = lines; }

    void open() override; // maps the aliases to the dataset's columns
    int fieldCount() const override { return m_columns.size(); }
    QString fieldName(int index) const override { return m_names.value(index); }
    int rowCount() const override;
    script::Value value(int row, int field) const override;

private:
    ClientDataSet* m_dataSet = nullptr;
    QStringList m_aliases;
    QStringList m_names;
    QVector<int> m_columns;
};

} // namespace platform::report
