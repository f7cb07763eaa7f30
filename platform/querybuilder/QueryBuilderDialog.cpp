/*
 * Runs the builder window modally over the kept SQL text and schema. Problems the window met while
 * opening are shown first in one warning. Only a close with OK replaces both texts with what the
 * window gives back.
 */
#include "platform/querybuilder/QueryBuilderDialog.h"

#include "platform/querybuilder/QueryBuilderWindow.h"
#include "platform/ui/UserInteraction.h"

namespace platform::querybuilder {

QueryBuilderDialog::QueryBuilderDialog(QueryBuilderEngine* engine, QObject* parent) : QObject(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("QueryBuilderDialog"));
}

bool QueryBuilderDialog::execute(QWidget* parent)
{
    QueryBuilderWindow window(m_engine, m_sql, m_schema, parent);
    if (!window.openingProblems().isEmpty()) {
        ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"),
                      window.openingProblems().join(QLatin1Char('\n')));
    }
    // On Cancel, m_sql and m_schema stay as they were, so a later execute starts from the same
    // inputs.
    const bool ok = ui::current().execModal(&window) == QDialog::Accepted;
    if (ok) {
        m_sql = window.resultSqlText();
        m_schema = window.resultSchema();
    }
    return ok;
}

} // namespace platform::querybuilder
