#pragma once
#include <QList>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace platform::querybuilder {

enum class SqlTokenKind { Keyword, String, Number, Comment, QuotedName };

struct SqlToken {
    SqlTokenKind kind;
    int start;
    int length;
    bool operator==(const SqlToken& o) const { return kind == o.kind && start == o.start && length == o.length; }
};

// Scanner states carried from one line to the next.
enum SqlLineState { SqlNormal = 0, SqlInComment = 1, SqlInString = 2, SqlInQuotedName = 3, SqlInBracketName = 4 };

// The coloured pieces of one line of SQL, given the state the line before ended in.
// Plain words, operators and blanks give no token.
QList<SqlToken> scanSqlLine(const QString& line, int startState, int* endState);
bool isSqlKeyword(const QString& word);

// Colours keywords, strings, numbers and comments of a SQL text (block comments and strings
// may span lines).
class SqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SqlHighlighter(QTextDocument* document);
    QTextCharFormat format(SqlTokenKind kind) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat m_formats[5];
};

} // namespace platform::querybuilder
