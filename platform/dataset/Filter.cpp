/*
 * Compiles a filter text into a tree of FilterExpr nodes, which is then evaluated against one row
 * slot of a RowStore. The Lexer hands out one token per call, and the Parser reads them by
 * recursive descent: OR over AND, over NOT and parentheses, over comparisons. It builds Compare
 * leaves joined by Logic nodes. Each Compare resolves field names to column indexes and converts
 * its constants to the field's type once, at compile time, so eval only reads values. The parser
 * limits nesting and tree height, which keeps the recursion of both compiling and evaluating
 * bounded.
 */
#include "platform/dataset/Filter.h"

#include "platform/core/Decimal.h"

#include "platform/core/Exception.h"

#include <QRegularExpression>

namespace platform::detail {

namespace {

// Once the text is used up, every call returns End, and parseAll relies on that to detect trailing
// input.
enum class Tok { End, Ident, String, Number, Op, LParen, RParen };

struct Token {
    Tok kind = Tok::End;
    QString text;
};

class Lexer {
public:
    explicit Lexer(const QString& t) : s(t) {}
    // The order of the tests matters: a leading '-' or '.' is a number only when a digit follows
    // it. Otherwise it reaches the operator table and is rejected as an unexpected character.
    Token next()
    {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        Token t;
        if (i >= s.size())
            return t;
        const QChar c = s.at(i);
        if (c == QLatin1Char('(')) { ++i; t.kind = Tok::LParen; return t; }
        if (c == QLatin1Char(')')) { ++i; t.kind = Tok::RParen; return t; }
        // Either quote opens a text, and only the same quote closes it; a doubled quote inside
        // stands for one literal quote, so 'it''s' yields it's.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            t.kind = Tok::String;
            while (true) {
                if (i >= s.size())
                    throw Exception(QStringLiteral("Filtro inválido: texto sem aspas de fechamento em \"%1\".").arg(s));
                if (s.at(i) == c) {
                    if (i + 1 < s.size() && s.at(i + 1) == c) {
                        t.text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += s.at(i++);
            }
            return t;
        }
        if (c == QLatin1Char('[')) {
            // Everything up to the first ']' is the name, taken as is, so names with spaces or
            // operators in them can be written in brackets.
            const int close = s.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                throw Exception(QStringLiteral("Filtro inválido: \"[\" sem fechamento em \"%1\".").arg(s));
            t.kind = Tok::Ident;
            t.text = s.mid(i + 1, close - i - 1);
            i = close + 1;
            return t;
        }
        // Only digits and dots are taken, with no exponent, so "1.2.3" is one Number token;
        // parseOperand decides whether it is an integer or a double.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < s.size() && s.at(i + 1).isDigit())) {
            const int st = i++;
            while (i < s.size() && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.')))
                ++i;
            t.kind = Tok::Number;
            t.text = s.mid(st, i - st);
            return t;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int st = i++;
            // Dots are allowed after the first letter, so a qualified name such as t.col stays one
            // identifier.
            while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_') || s.at(i) == QLatin1Char('.')))
                ++i;
            t.kind = Tok::Ident;
            t.text = s.mid(st, i - st);
            return t;
        }
        // The two-character operators come first, so "<=" is not split into "<" and "=".
        static const char* const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
        for (const char* op : ops) {
            const QLatin1String o(op);
            if (s.mid(i, o.size()) == o) {
                i += o.size();
                t.kind = Tok::Op;
                t.text = o;
                return t;
            }
        }
        throw Exception(QStringLiteral("Filtro inválido: caractere \"%1\" inesperado em \"%2\".").arg(c).arg(s));
    }

private:
    QString s;
    int i = 0;
};

// One side of a comparison: a field when column >= 0, otherwise a constant. text keeps the literal
// as written so a decimal column can read it exactly.
struct Operand {
    int column = -1;   // a field
    QVariant constant; // otherwise (invalid: NULL)
    QString text;      // a constant as written
    // Set only by the NULL keyword; column stays -1 and constant stays invalid.
    bool isNull = false;
};

class Compare : public FilterExpr {
public:
    enum Op { Eq, Ne, Lt, Gt, Le, Ge, Like, IsNull, NotNull };
    Compare(Operand a, Op op, Operand b, const RowStore& store) : m_a(std::move(a)), m_op(op), m_b(std::move(b))
    {
        // A constant compared with a field is read in the field's type.
        if (m_a.column >= 0 && m_b.column < 0 && !m_b.isNull && op != Like)
            m_b.constant = typedOrUnits(store, m_a.column, m_b);
        if (m_b.column >= 0 && m_a.column < 0 && !m_a.isNull && op != Like)
            m_a.constant = typedOrUnits(store, m_b.column, m_a);
        // The LIKE pattern is built once here and anchored, so it must match the whole value, not
        // a part of it.
        if (op == Like)
            m_like = QRegularExpression(QRegularExpression::anchoredPattern(likePattern(m_b.constant.toString())));
    }

    // Null forms are settled first, then both values are ordered and the operator picks its result
    // from that order.
    bool eval(const RowStore& store, int slot) const override
    {
        const QVariant a = value(store, slot, m_a);
        if (m_op == IsNull)
            return a.isNull();
        if (m_op == NotNull)
            return !a.isNull();
        const QVariant b = value(store, slot, m_b);
        if (m_b.isNull) // "= NULL" reads as IS NULL, "<> NULL" as IS NOT NULL
            return m_op == Eq ? a.isNull() : (m_op == Ne ? !a.isNull() : false);
        // Apart from the NULL keyword, a null on either side makes every operator false, so "x <>
        // 5" also leaves out rows where x is null.
        if (a.isNull() || b.isNull())
            return false;
        if (m_op == Like)
            return m_like.match(a.toString()).hasMatch();
        // QVariant::compare reports Unordered for values it cannot order; those are ordered by
        // their texts instead, case-sensitively.
        const QPartialOrdering c = QVariant::compare(a, b);
        int r;
        if (c == QPartialOrdering::Less) r = -1;
        else if (c == QPartialOrdering::Greater) r = 1;
        else if (c == QPartialOrdering::Equivalent) r = 0;
        else {
            const int sc = a.toString().compare(b.toString());
            r = sc < 0 ? -1 : (sc > 0 ? 1 : 0);
        }
        switch (m_op) {
        case Eq: return r == 0;
        case Ne: return r != 0;
        case Lt: return r < 0;
        case Gt: return r > 0;
        case Le: return r <= 0;
        case Ge: return r >= 0;
        default: return false;
        }
    }

private:
    // SQL wildcards become regex: % and * become .*, _ becomes one character, and everything else
    // is escaped. For example, "A_%" gives "A..*", which matches "AB" and "ABC" but not "A".
    static QString likePattern(const QString& p)
    {
        QString out;
        for (QChar ch : p) {
            if (ch == QLatin1Char('%'))
                out += QLatin1String(".*");
            else if (ch == QLatin1Char('_'))
                out += QLatin1Char('.');
            else if (ch == QLatin1Char('*'))
                out += QLatin1String(".*");
            else
                out += QRegularExpression::escape(QString(ch));
        }
        return out;
    }
    // Tries the column's own type first. For an Integer column it then tries Float, so 2.5 against
    // an integer field compares as 2.5. If neither works, the constant is kept as parsed, and eval
    // may end up ordering it by text.
    static QVariant typed(const RowStore& store, int col, const QVariant& v)
    {
        bool ok = false;
        const DataType type = store.cols[col].type();
        const QVariant c = convertTo(type, v, &ok);
        if (ok)
            return c;
        // a number that is no 64-bit integer (a fraction, 1e300) compares as a real
        if (type == DataType::Integer) {
            const QVariant d = convertTo(DataType::Float, v, &ok);
            if (ok)
                return d;
        }
        return v;
    }
    // An exact decimal column against a constant compares their scaled integers, so that
    // 12345678901234567 and 12345678901234568 stay apart.
    QVariant typedOrUnits(const RowStore& store, int col, const Operand& o)
    {
        // Runs only from the constructor, before any eval. If a BCD column's literal parses and
        // rescales to the column's scale, the constant becomes that scaled integer and m_units is
        // set. After that, value() reads the column's raw integers, so both sides are in the same
        // units. Otherwise typed() applies.
        const Column& c = store.cols[col];
        qint64 units = 0, scaled = 0;
        int scale = 0;
        if (c.type() == DataType::BCD && decimal::parse(o.text, &units, &scale) &&
            decimal::rescale(units, scale, c.scale(), &scaled)) {
            m_units = true;
            return QVariant(static_cast<qlonglong>(scaled));
        }
        return typed(store, col, o.constant);
    }
    QVariant value(const RowStore& store, int slot, const Operand& o) const
    {
        // With m_units, a non-null cell is read as its stored integer; a null cell still goes
        // through store.value.
        if (o.column >= 0) {
            if (m_units && !store.cols[o.column].isNull(slot))
                return QVariant(static_cast<qlonglong>(store.cols[o.column].intAt(slot)));
            return store.value(slot, o.column);
        }
        return o.constant;
    }
    bool m_units = false;
    Operand m_a;
    Op m_op;
    Operand m_b;
    QRegularExpression m_like;
};

class Logic : public FilterExpr {
public:
    enum Op { And, Or, Not };
    Logic(Op op, std::shared_ptr<FilterExpr> a, std::shared_ptr<FilterExpr> b = nullptr)
        : m_op(op), m_a(std::move(a)), m_b(std::move(b)) {}
    // And and Or short-circuit, so the right side is not evaluated once the left side decides. Not
    // uses only m_a.
    bool eval(const RowStore& store, int slot) const override
    {
        switch (m_op) {
        case And: return m_a->eval(store, slot) && m_b->eval(store, slot);
        case Or: return m_a->eval(store, slot) || m_b->eval(store, slot);
        case Not: return !m_a->eval(store, slot);
        }
        return false;
    }

private:
    Op m_op;
    std::shared_ptr<FilterExpr> m_a, m_b;
};

// A condition with its height: evaluation recurses that deep, so the parser limits it.
struct Parsed {
    std::shared_ptr<FilterExpr> expr;
    int height = 1;
};

// Holds one token of lookahead in m_tok, which the constructor primes. Chains are
// left-associative: a OR b OR c becomes Or(Or(a, b), c).
class Parser {
public:
    Parser(const QString& text, const RowStore& store) : m_text(text), m_lex(text), m_store(store) { advance(); }

    std::shared_ptr<FilterExpr> parseAll()
    {
        auto e = parseOr();
        if (m_tok.kind != Tok::End)
            fail(QStringLiteral("\"%1\" inesperado").arg(m_tok.text));
        return e.expr;
    }

private:
    // maxNesting limits the parser's own recursion, one level per NOT or parenthesis. maxHeight
    // limits the tree height that eval recurses through, which grows with long AND/OR chains even
    // without nesting.
    static constexpr int maxNesting = 256;
    static constexpr int maxHeight = 1000;

    [[noreturn]] void fail(const QString& why)
    {
        // The message shows at most the first 200 characters of the filter text.
        const QString shown = m_text.size() > 200 ? m_text.left(200) + QStringLiteral("...") : m_text;
        throw Exception(QStringLiteral("Filtro inválido (%1): %2").arg(why, shown));
    }
    Parsed logic(Logic::Op op, const Parsed& a, const Parsed& b = {})
    {
        // Height is one more than the taller child, and a missing b counts as 1. For example, "a
        // AND b AND c" reaches height 3, so a chain of about a thousand comparisons is rejected.
        Parsed r{std::make_shared<Logic>(op, a.expr, b.expr), qMax(a.height, b.height) + 1};
        if (r.height > maxHeight)
            fail(QStringLiteral("condições encadeadas demais"));
        return r;
    }
    void advance() { m_tok = m_lex.next(); }
    bool keyword(const char* k) const
    {
        // Case-insensitive, so "and", "And" and "AND" are all the keyword.
        return m_tok.kind == Tok::Ident && m_tok.text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    }
    Parsed parseOr()
    {
        Parsed a = parseAnd();
        while (keyword("OR")) {
            advance();
            a = logic(Logic::Or, a, parseAnd());
        }
        return a;
    }
    Parsed parseAnd()
    {
        Parsed a = parseNot();
        while (keyword("AND")) {
            advance();
            a = logic(Logic::And, a, parseNot());
        }
        return a;
    }
    Parsed parseNot()
    {
        // The counter goes up on entry and down on return. A failure throws out of the whole
        // parse, so it is never needed again after that.
        if (++m_nesting > maxNesting)
            fail(QStringLiteral("parênteses ou NOT aninhados demais"));
        Parsed r = parseNotInner();
        --m_nesting;
        return r;
    }
    Parsed parseNotInner()
    {
        if (keyword("NOT")) {
            advance();
            // NOT binds tighter than AND: "NOT a AND b" is read as (NOT a) AND b.
            return logic(Logic::Not, parseNot());
        }
        if (m_tok.kind == Tok::LParen) {
            advance();
            auto e = parseOr();
            if (m_tok.kind != Tok::RParen)
                fail(QStringLiteral("falta \")\""));
            advance();
            return e;
        }
        // A comparison is a leaf of height 1.
        return {parseCompare()};
    }
    Operand parseOperand()
    {
        Operand o;
        switch (m_tok.kind) {
        case Tok::String:
            o.constant = m_tok.text;
            o.text = m_tok.text;
            break;
        case Tok::Number: {
            o.text = m_tok.text;
            bool ok = false;
            const qlonglong n = m_tok.text.toLongLong(&ok);
            // A number that fits in 64 bits becomes an integer constant; a fraction or an
            // oversized value becomes a double. The literal stays in text either way.
            o.constant = ok ? QVariant(n) : QVariant(m_tok.text.toDouble());
            break;
        }
        case Tok::Ident:
            if (keyword("NULL")) {
                o.isNull = true;
                break;
            }
            // Field names are resolved once, here, and an unknown name raises immediately.
            o.column = m_store.findColumn(m_tok.text);
            if (o.column < 0)
                throw Exception(QStringLiteral("Campo '%1' não encontrado.").arg(m_tok.text));
            break;
        default:
            fail(QStringLiteral("esperado um campo ou um valor"));
        }
        // Every case that does not fail consumes exactly one token.
        advance();
        return o;
    }
    std::shared_ptr<FilterExpr> parseCompare()
    {
        Operand a = parseOperand();
        if (keyword("IS")) {
            advance();
            bool negate = false;
            if (keyword("NOT")) {
                negate = true;
                advance();
            }
            if (!keyword("NULL"))
                fail(QStringLiteral("esperado NULL após IS"));
            advance();
            // "x IS [NOT] NULL" becomes a Compare with an empty right side, which eval never reads
            // for these two operators.
            return std::make_shared<Compare>(a, negate ? Compare::NotNull : Compare::IsNull, Operand(), m_store);
        }
        Compare::Op op;
        if (keyword("LIKE")) {
            op = Compare::Like;
        } else if (m_tok.kind == Tok::Op) {
            const QString& t = m_tok.text;
            // The lexer emits only the seven operators, so a token that matches none of the tests
            // above is ">=".
            op = t == QLatin1String("=") ? Compare::Eq
               : (t == QLatin1String("<>") || t == QLatin1String("!=")) ? Compare::Ne
               : t == QLatin1String("<") ? Compare::Lt
               : t == QLatin1String(">") ? Compare::Gt
               : t == QLatin1String("<=") ? Compare::Le : Compare::Ge;
        } else {
            fail(QStringLiteral("esperado um operador de comparação"));
        }
        advance();
        Operand b = parseOperand();
        return std::make_shared<Compare>(a, op, b, m_store);
    }

    QString m_text;
    Lexer m_lex;
    const RowStore& m_store;
    Token m_tok;
    int m_nesting = 0;
};

} // namespace

// Parses the whole text or throws. The tree refers to columns by index, so it fits a store whose
// columns sit at the same indexes.
std::shared_ptr<FilterExpr> FilterExpr::compile(const QString& text, const RowStore& store)
{
    return Parser(text, store).parseAll();
}

} // namespace platform::detail
