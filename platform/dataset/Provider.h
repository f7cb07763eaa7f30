#pragma once
#include <QString>
#include <QVariant>

#include <functional>

namespace platform {

class Query;

// How an UPDATE or DELETE finds its row: by the old values of every field flagged InWhere
// (WhereAll, the default), of the fields flagged InKey (KeyOnly), or of the key and changed fields.
enum class UpdateMode { WhereAll, KeyOnly, WhereChanged };

// Links a query to client datasets: a data request sets the query's text, opening reads every
// row of the query, and pending changes are applied as SQL statements on the update table.
class Provider {
public:
    explicit Provider(Query* query = nullptr, const QString& name = QString());

    QString name() const { return m_name; }
    Query* dataSet() const { return m_query; }
    void setDataSet(Query* q) { m_query = q; }

    UpdateMode updateMode() const { return m_updateMode; }
    void setUpdateMode(UpdateMode m) { m_updateMode = m; }
    // The table that applied changes go to; when empty, onGetTableName is asked, and then the
    // first table after FROM in the query's text is taken.
    QString updateTableName() const { return m_updateTable; }
    void setUpdateTableName(const QString& t) { m_updateTable = t; }

    // A client dataset's data request. Without a handler the request text replaces the query text.
    std::function<QVariant(Provider& sender, const QVariant& input)> onDataRequest;
    std::function<void(Provider& sender, QString& tableName)> onGetTableName;

    QVariant dataRequest(const QVariant& input);
    QString resolveTableName();

private:
    QString m_name;
    Query* m_query;
    UpdateMode m_updateMode = UpdateMode::WhereAll;
    QString m_updateTable;
};

// The first table named after FROM in a SELECT ("" when none).
QString tableNameFromSql(const QString& sql);

} // namespace platform
