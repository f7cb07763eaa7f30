#pragma once
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportData.h"
#include "platform/report/Template.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Connection;
}
namespace platform::script {
class Scope;
}

namespace platform::report {

class TextLayoutCache;

// Prepares a template into pages of drawing items.
//
// Texts hold [expressions] of the script language: fields <DataSet."Field">, the
// variables Page, Page#, TotalPages, TotalPages#, Date, Time, Line, Line#, the functions
// of the scope, and the aggregates SUM, AVG, MIN, MAX (expression[, data band]) and COUNT
// ([data band] or expression[, data band]), summed per group in group footers, per page
// in page bands and over the whole report elsewhere.
// Every error throws platform::Exception naming the template's file (and the expression).
class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // The template and the file it was loaded from (named in error messages).
    void setTemplate(const Template& t, const QString& fileName = QString());
    const Template& reportTemplate() const { return m_template; }
    QString fileName() const { return m_fileName; }

    // Datasets the caller gives (not owned), found by name; the template's own queries
    // come first and run on the connection.
    void addDataSet(ReportDataSet* dataSet);
    void removeDataSet(ReportDataSet* dataSet);
    void clearDataSets() { m_dataSets.clear(); }
    QList<ReportDataSet*> dataSets() const { return m_dataSets; }
    void setConnection(const QSqlDatabase& connection) { m_connection = connection; }
    // The program's connection, opened when a query of the template first runs
    // (not owned; takes the place of a QSqlDatabase given above).
    void setConnection(Connection* connection) { m_programConnection = connection; }
    QSqlDatabase connection() const { return m_connection; }

    // The functions expressions may call (not owned; must outlive prepare()). Without one
    // the engine uses a scope of its own with every listed function module.
    void setScope(const script::Scope* scope) { m_scope = scope; }

    // Text shaping shared with the painter (grow-to-fit heights); the shared cache by default.
    void setLayoutCache(TextLayoutCache* cache) { m_cache = cache; }

    // Prepares the pages. With no data rows and printIfEmpty off the result has no pages.
    PreparedReport prepare();

    // Prepares the pages and hands each one over, in order, as soon as it is final: at once
    // when nothing on it waits for the page count, else at the end (kept packed until then).
    // After the handler returns the page's items are dropped: the result holds the fonts,
    // images and every page's size, with no items. Memory follows the pages, not the rows.
    using PageHandler = std::function<void(const PreparedReport& report, int pageIndex)>;
    PreparedReport prepare(const PageHandler& handler);

    // Called as each page starts, with its number (1-based). It may throw (a cancel) to stop
    // the preparation there.
    using PageStartHandler = std::function<void(int pageNumber)>;
    void setPageStartHandler(PageStartHandler handler) { m_pageStart = std::move(handler); }

private:
    PageStartHandler m_pageStart;
    Template m_template;
    QString m_fileName;
    QList<ReportDataSet*> m_dataSets;
    QSqlDatabase m_connection;
    Connection* m_programConnection = nullptr;
    const script::Scope* m_scope = nullptr;
    std::unique_ptr<script::Scope> m_ownScope;
    TextLayoutCache* m_cache = nullptr;
};

} // namespace platform::report
