// The SQL text editor: which pieces are coloured, across lines too.
#include "platform/querybuilder/SqlHighlighter.h"
#include "platform/querybuilder/SqlTextEditor.h"

#include <QFontInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace platform::querybuilder;

namespace {
// Tokens written as "K:SELECT" (keyword), "S:'x'" (string), "N:10", "C:-- x", "Q:\"a b\"".
QStringList describe(const QString& line, const QList<SqlToken>& tokens)
{
    // Each token becomes its kind letter, a colon and the slice of the line it covers, so a wrong
    // start or length shows as wrong text in the failure message.
    QStringList out;
    for (const SqlToken& t : tokens) {
        // Every kind not tested here falls through to 'Q', the letter used for quoted names.
        const char kind = t.kind == SqlTokenKind::Keyword  ? 'K'
                          : t.kind == SqlTokenKind::String ? 'S'
                          : t.kind == SqlTokenKind::Number ? 'N'
                          : t.kind == SqlTokenKind::Comment ? 'C'
                                                            : 'Q';
        out.append(QString(QLatin1Char(kind)) + QLatin1Char(':') + line.mid(t.start, t.length));
    }
    return out;
}
} // namespace

class TestSqlTextEditor : public QObject {
    Q_OBJECT
private slots:
    void scan_data();
    void scan();
    void editor();
};

// Each row gives a line, the state left by the line before it, the expected tokens in order, and
// the state this line leaves. Plain names and operators produce no token, so they are absent from
// the lists.
void TestSqlTextEditor::scan_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("startState");
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<int>("endState");
    QTest::newRow("keywords any case, names plain")
        << "select Nome from VENDAS where" << int(SqlNormal) << QStringList{"K:select", "K:from", "K:where"} << int(SqlNormal);
    QTest::newRow("numbers") << "x > 10 AND y < 2.5e-3 OR z = .5" << int(SqlNormal)
                             << QStringList{"N:10", "K:AND", "N:2.5e-3", "K:OR", "N:.5"} << int(SqlNormal);
    // Digits joined to letters stay part of the name, so neither "T1", "COL2" nor "1abc" gives a
    // number.
    QTest::newRow("digits inside names are not numbers") << "T1.COL2 + 1abc" << int(SqlNormal) << QStringList{} << int(SqlNormal);
    // A doubled quote does not close the string, and the FROM and "--" inside it are neither a
    // keyword nor a comment.
    QTest::newRow("string with doubled quote and keyword inside")
        << "WHERE a = 'it''s FROM -- x' AND" << int(SqlNormal) << QStringList{"K:WHERE", "S:'it''s FROM -- x'", "K:AND"}
        << int(SqlNormal);
    QTest::newRow("line comment") << "SELECT 1 -- total 'x' FROM" << int(SqlNormal)
                                  << QStringList{"K:SELECT", "N:1", "C:-- total 'x' FROM"} << int(SqlNormal);
    QTest::newRow("block comment closed") << "a /* x */ FROM" << int(SqlNormal) << QStringList{"C:/* x */", "K:FROM"} << int(SqlNormal);
    QTest::newRow("block comment left open") << "FROM /* x" << int(SqlNormal) << QStringList{"K:FROM", "C:/* x"} << int(SqlInComment);
    QTest::newRow("comment continued and closed") << "still */ SELECT" << int(SqlInComment) << QStringList{"C:still */", "K:SELECT"} << int(SqlNormal);
    QTest::newRow("comment continued") << "SELECT" << int(SqlInComment) << QStringList{"C:SELECT"} << int(SqlInComment);
    QTest::newRow("string left open") << "= 'abc" << int(SqlNormal) << QStringList{"S:'abc"} << int(SqlInString);
    QTest::newRow("string continued") << "def' AND" << int(SqlInString) << QStringList{"S:def'", "K:AND"} << int(SqlNormal);
    // Double quotes and square brackets both give Q tokens, and a doubled double quote stays
    // inside the name.
    QTest::newRow("quoted names are not keywords") << "\"ORDER\" [Valor Total] \"a\"\"b\"" << int(SqlNormal)
                                                  << QStringList{"Q:\"ORDER\"", "Q:[Valor Total]", "Q:\"a\"\"b\""} << int(SqlNormal);
    // Words with accented letters give no token, and those letters do not split a keyword out of
    // them.
    QTest::newRow("accented words") << "SELECT preço FROM ação" << int(SqlNormal) << QStringList{"K:SELECT", "K:FROM"} << int(SqlNormal);
    QTest::newRow("empty") << "" << int(SqlNormal) << QStringList{} << int(SqlNormal);
}

void TestSqlTextEditor::scan()
{
    QFETCH(QString, line);
    QFETCH(int, startState);
    QFETCH(QStringList, tokens);
    QFETCH(int, endState);
    // The end state starts at -1, so a scan that never writes it fails the second compare.
    int end = -1;
    QCOMPARE(describe(line, scanSqlLine(line, startState, &end)), tokens);
    QCOMPARE(end, endState);
}

void TestSqlTextEditor::editor()
{
    SqlTextEditor e;
    e.resize(400, 200);
    QVERIFY(!e.isReadOnly());
    QVERIFY(QFontInfo(e.font()).fixedPitch());
    e.setSqlText(QStringLiteral("SELECT 'a\nb' FROM T /* c\nd */ WHERE"));
    QCOMPARE(e.sqlText(), QStringLiteral("SELECT 'a\nb' FROM T /* c\nd */ WHERE"));
    // The document's blocks carry the colours, strings and comments running over line ends.
    auto formatAt = [&](int blockNo, int pos) {
        // Default format when no range covers pos, so its foreground matches none of the
        // highlighter's colours.
        const QTextBlock b = e.document()->findBlockByNumber(blockNo);
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (pos >= r.start && pos < r.start + r.length)
                return r.format;
        return QTextCharFormat();
    };
    const SqlHighlighter* h = e.highlighter();
    // Colours come from the editor's own highlighter, so the checks hold whatever palette it uses.
    QCOMPARE(formatAt(0, 0).foreground(), h->format(SqlTokenKind::Keyword).foreground());
    QCOMPARE(formatAt(1, 0).foreground(), h->format(SqlTokenKind::String).foreground());
    QCOMPARE(formatAt(1, 3).foreground(), h->format(SqlTokenKind::Keyword).foreground());
    QCOMPARE(formatAt(2, 0).foreground(), h->format(SqlTokenKind::Comment).foreground());
    QCOMPARE(formatAt(2, 6).foreground(), h->format(SqlTokenKind::Keyword).foreground());
    // Typing is allowed; the footer follows the cursor.
    QTextCursor c = e.textCursor();
    // The cursor goes to the end so the typed keys append after WHERE.
    c.movePosition(QTextCursor::End);
    e.setTextCursor(c);
    QTest::keyClicks(&e, QStringLiteral(" 1"));
    QVERIFY(e.sqlText().endsWith(QStringLiteral("WHERE 1")));
    QCOMPARE(e.footerText(), QStringLiteral("Linha 3, Coluna 13"));
    QVERIFY(e.gutterWidth() > 0);
}

QTEST_MAIN(TestSqlTextEditor)
#include "test_sql_text_editor.moc"
