/*
 * Splits SQL text, line by line, into coloured tokens and applies them through QSyntaxHighlighter.
 * scanSqlLine first finishes any block comment, string or quoted name left open by the previous
 * line. It then walks the rest of the line and reports through endState what is still open at its
 * end. highlightBlock feeds each block the previous block's state and stores the state the scan
 * returns, which lets comments and strings keep their colour across lines. isSqlKeyword decides
 * which plain words are coloured as keywords.
 */
#include "platform/querybuilder/SqlHighlighter.h"

#include <QSet>

namespace platform::querybuilder {

namespace {

// Characters that can form part of a name or keyword; including $, @ and # makes such names scan
// as one word.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('@') ||
           c == QLatin1Char('#');
}

// Index just past the closing quote, doubled quotes standing for one; -1 when the line ends first.
int closeQuoted(const QString& line, int from, QChar quote)
{
    // Example: for 'it''s' scanned from index 1, the quote pair at 3 and 4 is skipped and the
    // quote at 6 closes the string, giving 7. For bracket names the same rule makes ]] a literal
    // bracket.
    for (int i = from; i < line.size(); ++i) {
        if (line.at(i) != quote)
            continue;
        if (i + 1 < line.size() && line.at(i + 1) == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

} // namespace

bool isSqlKeyword(const QString& word)
{
    // Built once on the first call. Lookup upper-cases the word, so matching ignores case.
    static const QSet<QString> words = [] {
        const char* list[] = {
            "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AVG", "BEGIN", "BETWEEN", "BY", "CASE", "CAST",
            "COALESCE", "COLLATE", "COMMIT", "COUNT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME",
            "CURRENT_TIMESTAMP", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "ESCAPE",
            "EXCEPT", "EXISTS", "FALSE", "FETCH", "FIRST", "FROM", "FULL", "GROUP", "HAVING", "ILIKE", "IN",
            "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "LEFT", "LIKE", "LIMIT", "MAX", "MIN", "NEXT",
            "NOT", "NULL", "NULLIF", "OFFSET", "ON", "ONLY", "OR", "ORDER", "OUTER", "OVER", "PARTITION",
            "RIGHT", "ROLLBACK", "ROWS", "SELECT", "SET", "SOME", "SUM", "TABLE", "THEN", "TOP", "TRUE", "UNION",
            "UPDATE", "USING", "VALUES", "VIEW", "WHEN", "WHERE", "WITH"};
        QSet<QString> s;
        for (const char* w : list)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words.contains(word.toUpper());
}

QList<SqlToken> scanSqlLine(const QString& line, int startState, int* endState)
{
    QList<SqlToken> tokens;
    // Only a construct left unclosed at the line's end changes this, so anything that closes on
    // this line leaves the next line in Normal.
    int state = SqlNormal;
    int i = 0;
    const int n = line.size();
    auto continued = [&](SqlTokenKind kind, int end, int openState) {
        if (end < 0) {
            tokens.append({kind, 0, n});
            state = openState;
            i = n;
        } else {
            tokens.append({kind, 0, end});
            i = end;
        }
    };
    switch (startState) {
    case SqlInComment: {
        const int e = line.indexOf(QLatin1String("*/"));
        continued(SqlTokenKind::Comment, e < 0 ? -1 : e + 2, SqlInComment);
        break;
    }
    case SqlInString: continued(SqlTokenKind::String, closeQuoted(line, 0, QLatin1Char('\'')), SqlInString); break;
    case SqlInQuotedName: continued(SqlTokenKind::QuotedName, closeQuoted(line, 0, QLatin1Char('"')), SqlInQuotedName); break;
    case SqlInBracketName: continued(SqlTokenKind::QuotedName, closeQuoted(line, 0, QLatin1Char(']')), SqlInBracketName); break;
    // Normal, or any unknown state value, starts scanning at column 0.
    default: break;
    }
    while (i < n) {
        const QChar c = line.at(i);
        auto open = [&](SqlTokenKind kind, int end, int openState) {
            if (end < 0) {
                tokens.append({kind, i, n - i});
                state = openState;
                i = n;
            } else {
                tokens.append({kind, i, end - i});
                i = end;
            }
        };
        if (c == QLatin1Char('-') && i + 1 < n && line.at(i + 1) == QLatin1Char('-')) {
            tokens.append({SqlTokenKind::Comment, i, n - i});
            i = n;
        } else if (c == QLatin1Char('/') && i + 1 < n && line.at(i + 1) == QLatin1Char('*')) {
            const int e = line.indexOf(QLatin1String("*/"), i + 2);
            open(SqlTokenKind::Comment, e < 0 ? -1 : e + 2, SqlInComment);
        } else if (c == QLatin1Char('\'')) {
            open(SqlTokenKind::String, closeQuoted(line, i + 1, c), SqlInString);
        } else if (c == QLatin1Char('"')) {
            open(SqlTokenKind::QuotedName, closeQuoted(line, i + 1, c), SqlInQuotedName);
        } else if (c == QLatin1Char('[')) {
            open(SqlTokenKind::QuotedName, closeQuoted(line, i + 1, QLatin1Char(']')), SqlInBracketName);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && line.at(i + 1).isDigit())) {
            int j = i;
            while (j < n && line.at(j).isDigit())
                ++j;
            if (j < n && line.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && line.at(j).isDigit())
                    ++j;
            }
            if (j < n && (line.at(j) == QLatin1Char('e') || line.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (line.at(k) == QLatin1Char('+') || line.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && line.at(k).isDigit()) {
                    j = k;
                    while (j < n && line.at(j).isDigit())
                        ++j;
                }
            }
            if (j < n && isWordChar(line.at(j))) { // "1abc": part of a name
                while (j < n && isWordChar(line.at(j)))
                    ++j;
            } else {
                tokens.append({SqlTokenKind::Number, i, j - i});
            }
            i = j;
        } else if (isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(line.at(j)))
                ++j;
            // Words that are not keywords give no token and keep the default format.
            if (isSqlKeyword(line.mid(i, j - i)))
                tokens.append({SqlTokenKind::Keyword, i, j - i});
            i = j;
        } else {
            // Operators, blanks and any other characters are skipped one at a time.
            ++i;
        }
    }
    // endState may be null when only the tokens are wanted.
    if (endState)
        *endState = state;
    return tokens;
}

SqlHighlighter::SqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    // m_formats is indexed by the SqlTokenKind value, so its five slots follow the enum order.
    m_formats[int(SqlTokenKind::Keyword)].setForeground(QColor(0x00, 0x00, 0xA0));
    m_formats[int(SqlTokenKind::Keyword)].setFontWeight(QFont::Bold);
    m_formats[int(SqlTokenKind::String)].setForeground(QColor(0xA0, 0x10, 0x10));
    m_formats[int(SqlTokenKind::Number)].setForeground(QColor(0x00, 0x80, 0x80));
    m_formats[int(SqlTokenKind::Comment)].setForeground(QColor(0x00, 0x80, 0x00));
    m_formats[int(SqlTokenKind::Comment)].setFontItalic(true);
    m_formats[int(SqlTokenKind::QuotedName)].setForeground(QColor(0x60, 0x30, 0x00));
}

QTextCharFormat SqlHighlighter::format(SqlTokenKind kind) const
{
    return m_formats[int(kind)];
}

void SqlHighlighter::highlightBlock(const QString& text)
{
    int end = SqlNormal;
    // QSyntaxHighlighter reports -1 for the first block or an unhighlighted one, which is read as
    // Normal.
    const int start = previousBlockState() < 0 ? SqlNormal : previousBlockState();
    for (const SqlToken& t : scanSqlLine(text, start, &end))
        setFormat(t.start, t.length, m_formats[int(t.kind)]);
    // When the stored state changes, QSyntaxHighlighter rehighlights the next block, so an opened
    // or closed comment spreads down the document.
    setCurrentBlockState(end);
}

} // namespace platform::querybuilder
