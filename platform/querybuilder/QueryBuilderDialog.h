#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform::querybuilder {

class QueryBuilderEngine;
class QueryBuilderWindow;

// The query builder as the program uses it: give it the SQL text and the schema (the design
// kept beside the SQL text), run it modally, read both back.
//
// OK gives back the generated SQL text and the new schema when the user changed the design;
// otherwise (Cancel, or OK without a change) both come back exactly as they were given, so a
// SQL text typed by hand is never lost. A change of table positions alone gives back the new
// schema with the SQL text unchanged.
class QueryBuilderDialog : public QObject {
    Q_OBJECT
public:
    explicit QueryBuilderDialog(QueryBuilderEngine* engine = nullptr, QObject* parent = nullptr);

    QueryBuilderEngine* engine() const { return m_engine; }
    void setEngine(QueryBuilderEngine* engine) { m_engine = engine; }

    QString sqlText() const { return m_sql; }
    void setSqlText(const QString& text) { m_sql = text; }
    QString schema() const { return m_schema; }
    void setSchema(const QString& text) { m_schema = text; }

    // Opens the builder window (object name "QueryBuilderWindow") modally through the
    // user-interaction seam. Problems met while opening (a schema that cannot be read, tables or
    // columns that no longer exist, a catalogue that cannot be read) are told in one warning
    // before the window shows. Returns true when the window was closed with OK.
    bool execute(QWidget* parent = nullptr);

private:
    QueryBuilderEngine* m_engine;
    QString m_sql;
    QString m_schema;
};

} // namespace platform::querybuilder
