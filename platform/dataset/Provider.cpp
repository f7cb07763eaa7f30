/*
 * Routes a client dataset's data request either to a user handler or into the linked query's SQL
 * text, and picks the table that applied changes go to. resolveTableName tries the set update
 * table, then onGetTableName, then the first table after FROM in the query's text, and stops at
 * the first non-empty answer.
 */
#include "platform/dataset/Provider.h"

#include "platform/core/Exception.h"
#include "platform/dataset/Query.h"

#include <QRegularExpression>

namespace platform {

Provider::Provider(Query* query, const QString& name) : m_name(name), m_query(query) {}

// A handler, when set, takes the whole request and its answer is returned. Otherwise the request's
// text becomes the query's SQL (setSql closes the query) and an invalid QVariant comes back.
QVariant Provider::dataRequest(const QVariant& input)
{
    if (onDataRequest)
        return onDataRequest(*this, input);
    if (!m_query)
        throw Exception(QStringLiteral("%1: nenhuma consulta ligada ao provedor.").arg(m_name));
    m_query->setSql(input.toString());
    return QVariant();
}

QString Provider::resolveTableName()
{
    QString t = m_updateTable;
    if (t.isEmpty() && onGetTableName)
        onGetTableName(*this, t);
    if (t.isEmpty() && m_query)
        t = tableNameFromSql(m_query->sql());
    return t;
}

QString tableNameFromSql(const QString& sql)
{
    // Skips comments and string literals; takes the first identifier after the first FROM.
    QString s = sql;
    s.replace(QRegularExpression(QStringLiteral("--[^\n]*")), QStringLiteral(" "));
    s.replace(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption),
              QStringLiteral(" "));
    s.replace(QRegularExpression(QStringLiteral("'(?:[^']|'')*'")), QStringLiteral("''"));
    // Example: "select a from dbo.[Order Items] x" captures "dbo.[Order Items]"; a FROM inside a
    // blanked literal or comment is no longer seen.
    static const QRegularExpression re(
        QStringLiteral("\\bFROM\\s+((?:\\[[^\\]]+\\]|\"[^\"]+\"|[A-Za-z_][\\w$#]*)(?:\\.(?:\\[[^\\]]+\\]|\"[^\"]+\"|[A-Za-z_][\\w$#]*))*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(s);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace platform
