/*
 * Turns a QueryDesign into SELECT text for one DatabaseKind, and keeps the design's index-based
 * cross references consistent as tables, fields and links are added or removed. Identifiers go
 * through SqlDialect, which leaves a name bare only when it is a plain ASCII identifier that is
 * not in the reserved list or among SQLite's keywords and, on PostgreSQL, is already lower case.
 * generateSql builds each field's expression, decides whether the query is grouped and which
 * fields are shown, and picks output names with outputNames. It then writes SELECT, FROM with its
 * joins, WHERE, GROUP BY, HAVING and ORDER BY, in that order. Links and fields refer to tables by
 * their position in design.tables, which is why removeTable renumbers them.
 */
#include "platform/querybuilder/QueryDesign.h"

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

namespace platform::querybuilder {

namespace {

// Words that cannot stand unquoted as a name in PostgreSQL or SQL Server (SQLite's keywords
// come from the library itself).
const QSet<QString>& reservedWords()
{
    // The lambda builds the set once, on the first call, and the static keeps it afterwards.
    // Lookups upper-case the name first, so every entry here must be written in upper case.
    static const QSet<QString> words = [] {
        const char* list[] = {
            "ABORT", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "ANY", "AS", "ASC", "ATTACH", "AUTHORIZATION",
            "AUTOINCREMENT", "BACKUP", "BEGIN", "BETWEEN", "BOTH", "BREAK", "BROWSE", "BULK", "BY", "CASCADE",
            "CASE", "CAST", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED", "COALESCE", "COLLATE", "COLUMN",
            "COMMIT", "COMPUTE", "CONFLICT", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE", "CONTINUE", "CONVERT",
            "CREATE", "CROSS", "CURRENT", "CURRENT_CATALOG", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_SCHEMA",
            "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE",
            "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DENY", "DESC", "DETACH", "DISK",
            "DISTINCT", "DISTRIBUTED", "DO", "DOUBLE", "DROP", "DUMP", "EACH", "ELSE", "END", "ERRLVL", "ESCAPE",
            "EXCEPT", "EXCLUSIVE", "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXPLAIN", "EXTERNAL", "FALSE", "FETCH",
            "FILE", "FILLFACTOR", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE", "FROM", "FULL", "FUNCTION",
            "GLOB", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITYCOL", "IDENTITY_INSERT",
            "IF", "IGNORE", "ILIKE", "IMMEDIATE", "IN", "INDEX", "INDEXED", "INITIALLY", "INNER", "INSERT",
            "INSTEAD", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "KILL", "LATERAL", "LEADING", "LEFT",
            "LIKE", "LIMIT", "LINENO", "LOAD", "LOCALTIME", "LOCALTIMESTAMP", "MATCH", "MERGE", "NATIONAL",
            "NATURAL", "NOCHECK", "NONCLUSTERED", "NOT", "NOTNULL", "NULL", "NULLIF", "OF", "OFF", "OFFSET",
            "OFFSETS", "ON", "ONLY", "OPEN", "OPENDATASOURCE", "OPENQUERY", "OPENROWSET", "OPENXML", "OPTION",
            "OR", "ORDER", "OUTER", "OVER", "OVERLAPS", "PERCENT", "PIVOT", "PLACING", "PLAN", "PRAGMA",
            "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "PUBLIC", "QUERY", "RAISE", "RAISERROR",
            "READ", "READTEXT", "RECONFIGURE", "RECURSIVE", "REFERENCES", "REGEXP", "REINDEX", "RELEASE",
            "RENAME", "REPLACE", "REPLICATION", "RESTORE", "RESTRICT", "RETURN", "RETURNING", "REVERT",
            "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SAVEPOINT",
            "SCHEMA", "SECURITYAUDIT", "SELECT", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SIMILAR",
            "SOME", "STATISTICS", "SYMMETRIC", "SYSTEM_USER", "TABLE", "TABLESAMPLE", "TEMP", "TEMPORARY",
            "TEXTSIZE", "THEN", "TO", "TOP", "TRAILING", "TRAN", "TRANSACTION", "TRIGGER", "TRUE", "TRUNCATE",
            "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE", "UPDATETEXT", "USE", "USER", "USING", "VACUUM",
            "VALUES", "VARIADIC", "VARYING", "VERBOSE", "VIEW", "VIRTUAL", "WAITFOR", "WHEN", "WHERE", "WHILE",
            "WINDOW", "WITH", "WITHIN", "WITHOUT", "WRITETEXT",
            // PostgreSQL: reserved, or no function or type name
            "ANALYSE", "ARRAY", "ASYMMETRIC", "BIGINT", "BINARY", "BIT", "BOOLEAN", "CHAR", "CHARACTER",
            "COLLATION", "CONCURRENTLY", "DEC", "DECIMAL", "EXTRACT", "FLOAT", "FREEZE", "GREATEST", "GROUPING",
            "INOUT", "INT", "INTEGER", "INTERVAL", "LEAST", "NCHAR", "NONE", "NORMALIZE", "NUMERIC", "OUT",
            "OVERLAY", "POSITION", "REAL", "SETOF", "SMALLINT", "SUBSTRING", "TIME", "TIMESTAMP", "TREAT", "TRIM",
            "VARCHAR", "XMLATTRIBUTES", "XMLCONCAT", "XMLELEMENT", "XMLEXISTS", "XMLFOREST", "XMLNAMESPACES",
            "XMLPARSE", "XMLPI", "XMLROOT", "XMLSERIALIZE", "XMLTABLE", "JSON_ARRAY", "JSON_ARRAYAGG",
            "JSON_OBJECT", "JSON_OBJECTAGG",
            // SQL Server
            "SEMANTICKEYPHRASETABLE", "SEMANTICSIMILARITYDETAILSTABLE", "SEMANTICSIMILARITYTABLE", "TRY_CONVERT"};
        QSet<QString> s;
        for (const char* w : list)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// Accepts only ASCII letters, underscore and digits. An empty name, or one with any other
// character such as a space or an accented letter, returns false, so such names are always quoted.
bool isPlainIdentifier(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Digits pass only after the first character: "T1" is plain, "1T" is not.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Both strings stay empty when the field's table index is out of range. Every later step tests for
// an empty plain to skip such a field.
struct Expr {
    QString plain;      // the column, qualified
    QString aggregated; // with its aggregate, or the same as plain
};

} // namespace

// The checks run from cheapest to most specific. The name needs quotes if it is not plain, if it
// is in the reserved list, if it is an SQLite keyword, or if it is mixed or upper case on
// PostgreSQL.
bool SqlDialect::needsQuotes(const QString& identifier) const
{
    if (!isPlainIdentifier(identifier))
        return true;
    // The comparison is in upper case, so "order", "Order" and "ORDER" all get quoted.
    if (reservedWords().contains(identifier.toUpper()))
        return true;
    // By this point the name is plain ASCII, so its Latin-1 bytes match its characters one for
    // one. sqlite3_keyword_check returns non-zero when those bytes spell an SQLite keyword.
    const QByteArray latin = identifier.toLatin1();
    if (sqlite3_keyword_check(latin.constData(), int(latin.size())))
        return true;
    // PostgreSQL folds unquoted names to lower case.
    if (m_kind == DatabaseKind::PostgreSQL && identifier != identifier.toLower())
        return true;
    return false;
}

QString SqlDialect::quote(const QString& identifier) const
{
    if (!needsQuotes(identifier))
        return identifier;
    // SQL Server brackets the name and doubles any "]" inside it: a]b becomes [a]]b].
    if (m_kind == DatabaseKind::SqlServer) {
        QString s = identifier;
        s.replace(QLatin1Char(']'), QLatin1String("]]"));
        return QLatin1Char('[') + s + QLatin1Char(']');
    }
    // Other kinds use double quotes and double any embedded quote character.
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString SqlDialect::tableName(const QString& schema, const QString& name) const
{
    // Each part is quoted on its own. On PostgreSQL, schema "vendas" with table "Itens" gives
    // vendas."Itens".
    return schema.isEmpty() ? quote(name) : quote(schema) + QLatin1Char('.') + quote(name);
}

QString aggregateName(Aggregate a)
{
    switch (a) {
    case Aggregate::Sum: return QStringLiteral("SUM");
    case Aggregate::Count: return QStringLiteral("COUNT");
    case Aggregate::Avg: return QStringLiteral("AVG");
    case Aggregate::Min: return QStringLiteral("MIN");
    case Aggregate::Max: return QStringLiteral("MAX");
    case Aggregate::None: break;
    }
    return QString();
}

QString joinKeyword(JoinKind k)
{
    switch (k) {
    case JoinKind::Left: return QStringLiteral("LEFT JOIN");
    case JoinKind::Right: return QStringLiteral("RIGHT JOIN");
    case JoinKind::Inner: break;
    }
    // Inner, and any value the switch does not list, gives INNER JOIN.
    return QStringLiteral("INNER JOIN");
}

// Aliases compare without regard to case. Placing VENDAS three times gives VENDAS, VENDAS_2 and
// VENDAS_3, and placing "vendas" after "VENDAS" gives "vendas_2". The returned index is the new
// table's position in tables.
int QueryDesign::addTable(const QString& schema, const QString& name, const QPoint& position)
{
    QString alias = name;
    auto taken = [this](const QString& a) {
        for (const DesignTable& t : tables)
            if (t.alias.compare(a, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Counting starts at 2, so the first copy gets "_2". The loop keeps going while a candidate
    // such as VENDAS_2 is already taken as an alias.
    for (int n = 2; taken(alias); ++n)
        alias = name + QLatin1Char('_') + QString::number(n);
    tables.append(DesignTable{schema, name, alias, position});
    return tables.size() - 1;
}

void QueryDesign::removeTable(int index)
{
    // An out-of-range index leaves the design unchanged.
    if (index < 0 || index >= tables.size())
        return;
    tables.removeAt(index);
    // The walk runs backwards so that removeAt does not skip an entry. Links touching the removed
    // table go, and higher indexes move down: after removing table 1, a link 0→2 becomes 0→1.
    for (int i = links.size() - 1; i >= 0; --i) {
        DesignLink& l = links[i];
        if (l.fromTable == index || l.toTable == index) {
            links.removeAt(i);
            continue;
        }
        if (l.fromTable > index)
            --l.fromTable;
        if (l.toTable > index)
            --l.toTable;
    }
    // Fields get the same treatment: those of the removed table are dropped and later table
    // indexes shift down by one.
    for (int i = fields.size() - 1; i >= 0; --i) {
        if (fields[i].table == index)
            fields.removeAt(i);
        else if (fields[i].table > index)
            --fields[i].table;
    }
}

int QueryDesign::fieldIndex(int table, const QString& column) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].table == table && fields[i].column == column)
            return i;
    return -1;
}

void QueryDesign::setColumnChecked(int table, const QString& column, bool checked)
{
    // Ticking a column that already has a field adds nothing. Unticking removes every field of
    // that column, scanning backwards.
    if (checked) {
        if (fieldIndex(table, column) < 0) {
            DesignField f;
            f.table = table;
            f.column = column;
            fields.append(f);
        }
        return;
    }
    for (int i = fields.size() - 1; i >= 0; --i)
        if (fields[i].table == table && fields[i].column == column)
            fields.removeAt(i);
}

int QueryDesign::addLink(int fromTable, const QString& fromColumn, int toTable, const QString& toColumn, JoinKind kind)
{
    // A link with the same two columns, in either direction, returns the existing index. The
    // existing link keeps its own kind, whatever kind is passed.
    for (int i = 0; i < links.size(); ++i) {
        const DesignLink& l = links[i];
        if ((l.fromTable == fromTable && l.fromColumn == fromColumn && l.toTable == toTable &&
             l.toColumn == toColumn) ||
            (l.fromTable == toTable && l.fromColumn == toColumn && l.toTable == fromTable &&
             l.toColumn == fromColumn))
            return i;
    }
    links.append(DesignLink{fromTable, fromColumn, toTable, toColumn, kind});
    return links.size() - 1;
}

namespace {

// The output name of each shown field, or "" where the database's own name will do. Names
// compare without regard to case; a field whose name an earlier one already has (two tables'
// NOME, two SUMs on PostgreSQL) gets one of its own: table_column, function_column, then _2...
QStringList outputNames(const QueryDesign& design, const QVector<bool>& shown, DatabaseKind kind)
{
    // Works in two passes over the fields. For example, with CLIENTES.NOME and VENDEDORES.NOME
    // both shown and neither aliased, the first NOME keeps its natural name (out stays "") and the
    // second becomes VENDEDORES_NOME.
    QStringList out;
    QSet<QString> taken;
    auto key = [](const QString& name) { return name.toUpper(); };
    // the names typed by the user first: they change only when two are alike
    QVector<bool> fixed(design.fields.size(), false);
    for (int i = 0; i < design.fields.size(); ++i) {
        out.append(QString());
        const DesignField& f = design.fields.at(i);
        // An alias that an earlier alias already took is not fixed here. The second pass renames
        // that field.
        if (!shown[i] || f.alias.isEmpty() || taken.contains(key(f.alias)))
            continue;
        out[i] = f.alias;
        fixed[i] = true;
        taken.insert(key(f.alias));
    }
    for (int i = 0; i < design.fields.size(); ++i) {
        const DesignField& f = design.fields.at(i);
        if (!shown[i] || fixed[i])
            continue;
        const bool aggregated = f.aggregate != Aggregate::None;
        // what the database calls the column by itself
        QString natural;
        // A field that is not fixed but has an alias reaches this point only when its alias
        // clashed, so natural is already taken and the field is renamed below. If two fields are
        // aliased TOTAL and the second is a SUM on VALOR, the second becomes SUM_VALOR.
        if (!f.alias.isEmpty())
            natural = f.alias;
        else if (!aggregated)
            natural = f.column;
        else if (kind == DatabaseKind::PostgreSQL)
            natural = aggregateName(f.aggregate).toLower();
        // On PostgreSQL two unaliased SUMs both name themselves "sum", so the second is renamed,
        // for example SUM_DESCONTO.
        if (natural.isEmpty())
            continue; // SQLite names it by its text, SQL Server leaves it unnamed
        if (!taken.contains(key(natural))) {
            taken.insert(key(natural));
            continue;
        }
        const QString prefix = aggregated ? aggregateName(f.aggregate)
                                          : design.tables.value(f.table).alias;
        QString base = prefix + QLatin1Char('_') + f.column;
        QString name = base;
        // If SUM_VALOR is taken as well, the loop tries SUM_VALOR_2, then _3, and so on.
        for (int n = 2; taken.contains(key(name)); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        out[i] = name;
        taken.insert(key(name));
    }
    return out;
}

// Matches, after any leading spaces, a comparison sign or one of the listed words as a whole word,
// in any case. "> 100", "like 'A%'" and "IS NULL" match. "'SP'", "100" and "INNER" do not, because
// in "INNER" no word boundary follows "IN".
bool startsWithOperator(const QString& criterion)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(=|<|>|!|(NOT|IN|LIKE|ILIKE|BETWEEN|IS|SIMILAR)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(criterion).hasMatch();
}

} // namespace

QString generateSql(const QueryDesign& design, DatabaseKind kind)
{
    // A design with no tables gives "", even if it holds links or fields.
    if (design.tables.isEmpty())
        return QString();
    const SqlDialect d(kind);
    const int n = design.tables.size();
    auto column = [&](int table, const QString& col) {
        // Columns are qualified by the placement's alias, not the table name, so two placements of
        // one table stay apart.
        return d.quote(design.tables.at(table).alias) + QLatin1Char('.') + d.quote(col);
    };
    auto validTable = [&](int t) { return t >= 0 && t < n; };

    // exprs has one entry per field, at the same index, so later loops can index fields and exprs
    // together.
    QList<Expr> exprs;
    for (const DesignField& f : design.fields) {
        Expr e;
        if (validTable(f.table)) {
            e.plain = column(f.table, f.column);
            e.aggregated = f.aggregate == Aggregate::None
                               ? e.plain
                               : aggregateName(f.aggregate) + QLatin1Char('(') + e.plain + QLatin1Char(')');
        }
        exprs.append(e);
    }

    // A design with an aggregate anywhere is grouped by its other shown or sorted fields.
    bool grouped = false;
    // A hidden aggregate that neither sorts nor filters does not make the query grouped.
    for (int i = 0; i < design.fields.size(); ++i) {
        const DesignField& f = design.fields.at(i);
        if (f.aggregate != Aggregate::None && !exprs.at(i).plain.isEmpty() &&
            (f.visible || f.sort != SortOrder::None || !f.criterion.trimmed().isEmpty()))
            grouped = true;
    }
    // The fields in the select list. A grouped design with every field hidden cannot select
    // "*": it shows what it groups, filters or sorts by instead.
    QVector<bool> shown(design.fields.size(), false);
    bool anyShown = false;
    for (int i = 0; i < design.fields.size(); ++i) {
        shown[i] = design.fields.at(i).visible && !exprs.at(i).plain.isEmpty();
        anyShown = anyShown || shown[i];
    }
    // Example: a hidden SUM on VALOR with criterion "> 100" and a hidden CLIENTE sorted ascending
    // are both selected. A design that is not grouped and has nothing shown falls through to "*".
    if (grouped && !anyShown)
        for (int i = 0; i < design.fields.size(); ++i) {
            const DesignField& f = design.fields.at(i);
            shown[i] = !exprs.at(i).plain.isEmpty() &&
                       (f.sort != SortOrder::None ||
                        (f.aggregate != Aggregate::None && !f.criterion.trimmed().isEmpty()));
        }
    const QStringList names = outputNames(design, shown, kind);

    QStringList lines;
    QStringList select, selected;
    for (int i = 0; i < design.fields.size(); ++i) {
        if (!shown[i])
            continue;
        QString item = exprs.at(i).aggregated;
        // selected keeps the expressions without their AS names. ORDER BY compares against it
        // under DISTINCT.
        selected.append(item);
        if (!names.at(i).isEmpty())
            item += QStringLiteral(" AS ") + d.quote(names.at(i));
        select.append(item);
    }
    lines.append(design.distinct ? QStringLiteral("SELECT DISTINCT") : QStringLiteral("SELECT"));
    if (select.isEmpty())
        lines.append(QStringLiteral("  *"));
    for (int i = 0; i < select.size(); ++i)
        lines.append(QStringLiteral("  ") + select.at(i) + (i + 1 < select.size() ? QStringLiteral(",") : QString()));

    // from and joins
    auto fromItem = [&](int t) {
        const DesignTable& tb = design.tables.at(t);
        QString s = d.tableName(tb.schema, tb.name);
        // The alias is written only when it differs from the name, compared case-sensitively:
        // "VENDAS AS VENDAS_2".
        if (tb.alias != tb.name)
            s += QStringLiteral(" AS ") + d.quote(tb.alias);
        return s;
    };
    auto condition = [&](const DesignLink& l) {
        return column(l.fromTable, l.fromColumn) + QStringLiteral(" = ") + column(l.toTable, l.toColumn);
    };
    QVector<bool> placed(n, false);
    QVector<bool> linkUsed(design.links.size(), false);
    QStringList where;
    // This pass runs before any join. Links with an out-of-range table are marked used so the
    // joins skip them. A link between two columns of the same placement becomes a parenthesised
    // WHERE condition.
    for (int i = 0; i < design.links.size(); ++i) {
        const DesignLink& l = design.links.at(i);
        if (!validTable(l.fromTable) || !validTable(l.toTable)) {
            linkUsed[i] = true;
            continue;
        }
        if (l.fromTable == l.toTable) {
            where.append(QLatin1Char('(') + condition(l) + QLatin1Char(')'));
            linkUsed[i] = true;
        }
    }
    // Table 0 always opens FROM. Each round of the loop below places exactly one more table.
    lines.append(QStringLiteral("FROM ") + fromItem(0));
    placed[0] = true;
    for (int count = 1; count < n; ++count) {
        int next = -1;
        // The next table is the lowest-indexed unplaced one that has an unused link to a placed
        // table.
        for (int t = 0; t < n && next < 0; ++t) {
            if (placed[t])
                continue;
            for (int i = 0; i < design.links.size(); ++i) {
                const DesignLink& l = design.links.at(i);
                if (linkUsed[i])
                    continue;
                if ((l.fromTable == t && placed[l.toTable]) || (l.toTable == t && placed[l.fromTable])) {
                    next = t;
                    break;
                }
            }
        }
        // When no unplaced table links to a placed one, the lowest-indexed unplaced table is cross
        // joined.
        if (next < 0) {
            for (int t = 0; t < n; ++t)
                if (!placed[t]) {
                    next = t;
                    break;
                }
            lines.append(QStringLiteral("  CROSS JOIN ") + fromItem(next));
            placed[next] = true;
            continue;
        }
        QStringList on;
        QString keyword;
        // Every unused link between the new table and any placed table goes into the ON, joined
        // with AND. The first such link alone picks the join keyword.
        for (int i = 0; i < design.links.size(); ++i) {
            const DesignLink& l = design.links.at(i);
            if (linkUsed[i])
                continue;
            const bool fromNew = l.fromTable == next && placed[l.toTable];
            const bool toNew = l.toTable == next && placed[l.fromTable];
            if (!fromNew && !toNew)
                continue;
            if (keyword.isEmpty()) {
                JoinKind k = l.kind;
                // Left keeps the rows of the link's first table. When that first table is the one
                // being joined, the keyword flips: a Left link from VENDAS to the placed CLIENTES
                // becomes "RIGHT JOIN VENDAS", which still keeps every VENDAS row.
                if (fromNew && k != JoinKind::Inner) // the new table is the link's first one
                    k = k == JoinKind::Left ? JoinKind::Right : JoinKind::Left;
                keyword = joinKeyword(k);
            }
            on.append(condition(l));
            linkUsed[i] = true;
        }
        lines.append(QStringLiteral("  ") + keyword + QLatin1Char(' ') + fromItem(next) + QStringLiteral(" ON ") +
                     on.join(QStringLiteral(" AND ")));
        placed[next] = true;
    }

    // criteria
    QStringList having;
    // Example: criterion "'SP'" on CLIENTES.UF gives (CLIENTES.UF = 'SP') in WHERE. "> 100" on a
    // SUM of VENDAS.VALOR gives (SUM(VENDAS.VALOR) > 100) in HAVING. Conditions from same-table
    // links come first in WHERE.
    for (int i = 0; i < design.fields.size(); ++i) {
        const DesignField& f = design.fields.at(i);
        const QString crit = f.criterion.trimmed();
        if (crit.isEmpty() || exprs.at(i).plain.isEmpty())
            continue;
        const QString text = QLatin1Char('(') + exprs.at(i).aggregated + QLatin1Char(' ') +
                             (startsWithOperator(crit) ? crit : QStringLiteral("= ") + crit) + QLatin1Char(')');
        (f.aggregate == Aggregate::None ? where : having).append(text);
    }
    // The first condition opens with WHERE and each later one goes on its own "  AND " line.
    for (int i = 0; i < where.size(); ++i)
        lines.append((i == 0 ? QStringLiteral("WHERE ") : QStringLiteral("  AND ")) + where.at(i));

    // grouping
    if (grouped) {
        // Only non-aggregated fields that are shown or sorted are grouped, each expression once. A
        // field that only filters stays in WHERE and is not grouped.
        QStringList group;
        for (int i = 0; i < design.fields.size(); ++i) {
            const DesignField& f = design.fields.at(i);
            if (f.aggregate != Aggregate::None || exprs.at(i).plain.isEmpty())
                continue;
            if ((shown[i] || f.sort != SortOrder::None) && !group.contains(exprs.at(i).plain))
                group.append(exprs.at(i).plain);
        }
        // When every shown field is aggregated, no GROUP BY line is written.
        if (!group.isEmpty())
            lines.append(QStringLiteral("GROUP BY ") + group.join(QStringLiteral(", ")));
    }
    for (int i = 0; i < having.size(); ++i)
        lines.append((i == 0 ? QStringLiteral("HAVING ") : QStringLiteral("  AND ")) + having.at(i));

    // order
    QStringList order;
    // Sort keys follow the grid's order. Ascending writes no keyword and Descending appends DESC.
    for (int i = 0; i < design.fields.size(); ++i) {
        const DesignField& f = design.fields.at(i);
        if (f.sort == SortOrder::None || exprs.at(i).plain.isEmpty())
            continue;
        // SELECT DISTINCT sorts only by what it selects
        if (design.distinct && !selected.isEmpty() && !selected.contains(exprs.at(i).aggregated))
            continue;
        order.append(exprs.at(i).aggregated + (f.sort == SortOrder::Descending ? QStringLiteral(" DESC") : QString()));
    }
    if (!order.isEmpty())
        lines.append(QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", ")));
    // Lines are joined with "\n", so the text has no trailing newline.
    return lines.join(QLatin1Char('\n'));
}

} // namespace platform::querybuilder
