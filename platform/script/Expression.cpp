/*
 * Compiles expression text into a tree of Node objects and evaluates that tree. Scope::compile
 * creates a Compiled holding the text and the root, and a recursive-descent Parser builds the tree
 * on four precedence levels: comparison, additive with or/xor, multiplicative with div/mod/and,
 * and factor. The Parser folds constant operations as it goes. Functions found in the Scope become
 * Call nodes, while references, variables and other names are resolved through the optional
 * binder. The binder is an EvaluationContext whose bind methods return slot numbers, which are
 * later passed back to field, variable and callFunction. Evaluation recurses through
 * Compiled::eval, which turns any failure into a ScriptError carrying the text and the 1-based
 * position of the innermost failing node.
 */
#include "platform/script/Expression.h"

#include "platform/script/Scope.h"

#include <vector>

namespace platform::script {

// ---------------------------------------------------------------------------------------
// Tree

namespace detail {

// Which fields matter depends on kind: constant for Constant; slot for Field, Variable and
// ContextCall; function and argCount for Call; op for Binary, And and Or.
struct Node {
    enum class Kind { Constant, Field, Variable, Call, ContextCall, Negate, Not, Binary, And, Or };
    Kind kind = Kind::Constant;
    int pos = 1;       // 1-based position reported by errors
    int textStart = 0; // 0-based start of the node's source text
    int length = 0;    // source characters
    Value constant;
    // Number returned by the binder's bind methods and handed back to the context at evaluation
    // time; it stays -1 until bound.
    int slot = -1;
    const Function* function = nullptr;
    ops::Binary op = ops::Binary::Add;
    int argCount = 0; // actual arguments of a call; further children are defaults
    int depth = 1;    // height of the subtree
    std::vector<std::unique_ptr<Node>> children;
};

// Subexpression and ArgumentExpressions hold plain pointers to this object and to its nodes, so
// those handles depend on the Compiled staying alive.
struct Compiled {
    QString text;
    std::unique_ptr<Node> root;

    Value eval(const Node& n, EvaluationContext& ctx) const;
    Value evalNode(const Node& n, EvaluationContext& ctx) const;
    Subexpression sub(const Node* n) const { return Subexpression(n, this); }
    ArgumentExpressions args(const Node* n) const { return ArgumentExpressions(n, this); }
};

} // namespace detail

using detail::Compiled;
using detail::Node;

namespace {

// Calls with up to this many children, defaults included, evaluate their arguments into a stack
// array instead of a heap vector.
constexpr int kInlineArgs = 8;

// Uses only the base-class behaviour: every bind returns -1 and every read gives a null Value. It
// serves constant folding and evaluation without a context.
class NoReferences : public EvaluationContext {};

} // namespace

Value Compiled::eval(const Node& n, EvaluationContext& ctx) const
{
    // Each node's eval wraps its children's evals. So a ScriptError that already has a location
    // passes up unchanged and reports the innermost node's position, while errors without a
    // location get this node's position.
    try {
        return evalNode(n, ctx);
    } catch (const ScriptError& e) {
        if (e.hasLocation())
            throw;
        throw ScriptError(e.reason(), text, n.pos);
    } catch (const platform::SilentAbort&) {
        throw;
    } catch (const platform::Exception& e) {
        throw ScriptError(e.message(), text, n.pos);
    } catch (const std::exception& e) {
        throw ScriptError(QString::fromLocal8Bit(e.what()), text, n.pos);
    }
}

Value Compiled::evalNode(const Node& n, EvaluationContext& ctx) const
{
    switch (n.kind) {
    case Node::Kind::Constant:
        return n.constant;
    case Node::Kind::Field:
        return ctx.field(n.slot);
    case Node::Kind::Variable:
        return ctx.variable(n.slot);
    case Node::Kind::Call: {
        // The count includes the default children that callNode appends, so a call written with
        // fewer arguments still passes the declared defaults to the handler.
        const int count = int(n.children.size());
        if (count <= kInlineArgs) {
            Value buf[kInlineArgs];
            for (int i = 0; i < count; ++i)
                buf[i] = eval(*n.children[size_t(i)], ctx);
            // Arguments is a view over buf, which lives only for the duration of this call.
            return n.function->handler(n.function->declaration.upperName, Arguments(buf, count));
        }
        std::vector<Value> buf(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            buf[size_t(i)] = eval(*n.children[size_t(i)], ctx);
        return n.function->handler(n.function->declaration.upperName, Arguments(buf.data(), count));
    }
    // Arguments are not evaluated here; the context receives the argument subexpressions and can
    // evaluate any of them itself.
    case Node::Kind::ContextCall:
        return ctx.callFunction(n.slot, args(&n));
    case Node::Kind::Negate:
        return ops::negate(eval(*n.children[0], ctx));
    case Node::Kind::Not:
        return ops::logicalNot(eval(*n.children[0], ctx));
    case Node::Kind::Binary:
        return ops::binary(n.op, eval(*n.children[0], ctx), eval(*n.children[1], ctx));
    case Node::Kind::And:
    // Short-circuiting happens only when the left value is Boolean: "False and X" returns false
    // without evaluating X. Any other left value has both sides evaluated and combined by
    // ops::binary.
    case Node::Kind::Or: {
        Value a = eval(*n.children[0], ctx);
        if (a.type() == Value::Type::Boolean) {
            if (n.kind == Node::Kind::And && !a.rawBoolean())
                return Value(false);
            if (n.kind == Node::Kind::Or && a.rawBoolean())
                return Value(true);
        }
        return ops::binary(n.op, a, eval(*n.children[1], ctx));
    }
    }
    return Value();
}

// ---------------------------------------------------------------------------------------
// Public pieces

Value Subexpression::evaluate(EvaluationContext& context) const
{
    // A default-constructed Subexpression evaluates to null, has empty text and reports position
    // 0.
    if (!m_node)
        return Value();
    return m_owner->eval(*m_node, context);
}

QString Subexpression::text() const
{
    // The text is cut from the compiled source, so it keeps the spacing and comments as written.
    return m_node ? m_owner->text.mid(m_node->textStart, m_node->length) : QString();
}

int Subexpression::position() const { return m_node ? m_node->pos : 0; }

// argCount excludes the defaults appended to Call nodes, so only arguments written in the text are
// exposed.
int ArgumentExpressions::size() const { return m_call ? m_call->argCount : 0; }

Subexpression ArgumentExpressions::at(int i) const
{
    // Out-of-range indexes give an empty Subexpression rather than throwing.
    if (i < 0 || i >= size())
        return Subexpression();
    return Subexpression(m_call->children[size_t(i)].get(), m_owner);
}

// The default binds return -1, meaning not found, and the default readers return null, so a
// context overrides only what it supports.
int EvaluationContext::bindField(const QString&, const QString&) { return -1; }
int EvaluationContext::bindVariable(const QString&) { return -1; }
int EvaluationContext::bindFunction(const QString&, const ArgumentExpressions&) { return -1; }
Value EvaluationContext::field(int) { return Value(); }
Value EvaluationContext::variable(int) { return Value(); }
Value EvaluationContext::callFunction(int, const ArgumentExpressions&) { return Value(); }

QString Expression::text() const { return m_d ? m_d->text : QString(); }

// Also true after folding; for example, "2 * (3 + 4)" can compile to a single Constant node.
bool Expression::isConstant() const { return m_d && m_d->root->kind == Node::Kind::Constant; }

Value Expression::evaluate(EvaluationContext& context) const
{
    if (!m_d)
        return Value();
    return m_d->eval(*m_d->root, context);
}

// With no context, every field, variable or context call reads as null through NoReferences.
Value Expression::evaluate() const
{
    NoReferences none;
    return evaluate(none);
}

// ---------------------------------------------------------------------------------------
// Parser

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
// Accepts only ASCII 0-9, so digits from other scripts are not read as numbers.
bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

class Parser {
public:
    // m_s is a reference to out.text, so the text must be set on the Compiled before the Parser is
    // built.
    Parser(const Scope& scope, Compiled& out, EvaluationContext* binder)
        : m_scope(scope), m_out(out), m_s(out.text), m_binder(binder)
    {
    }

    std::unique_ptr<Node> parse()
    {
        skipBlanks();
        // Blank or comment-only text fails at position 1.
        if (m_i >= m_s.size())
            fail(QStringLiteral("Expressão vazia"), 0);
        auto n = parseRelational();
        skipBlanks();
        // Leftover text is reported with up to 20 of its characters.
        if (m_i < m_s.size())
            fail(QStringLiteral("Texto inesperado: %1").arg(m_s.mid(m_i, 20)), m_i);
        return n;
    }

private:
    const Scope& m_scope;
    Compiled& m_out;
    const QString& m_s;
    EvaluationContext* m_binder;
    int m_i = 0;

    [[noreturn]] void fail(const QString& reason, int index) const
    {
        // index is 0-based. The reported position is 1-based and clamped to 1..length+1, so an
        // error at the end of the text points just past its last character.
        throw ScriptError(reason, m_s, qBound(1, index + 1, int(m_s.size()) + 1));
    }

    // Runs a binding of the context; its errors become compile errors at `start`.
    template <class F>
    int bound(int start, F&& bind)
    {
        // Binder errors without a location become compile errors at start, so they point at the
        // reference being bound.
        try {
            return bind();
        } catch (const ScriptError& e) {
            if (e.hasLocation())
                throw;
            fail(e.reason(), start);
        } catch (const platform::SilentAbort&) {
            throw;
        } catch (const platform::Exception& e) {
            fail(e.message(), start);
        }
    }

    // Height of a node from its children; evaluation recurses that deep, so it is limited.
    void setDepth(Node& n, int at)
    {
        // Constants keep depth 1 and are never checked.
        if (n.kind == Node::Kind::Constant)
            return;
        int d = 0;
        for (const auto& c : n.children)
            d = qMax(d, c->depth);
        n.depth = d + 1;
        // parseSimple and parseTerm build left-leaning chains in a loop, so "a+a+a..." grows the
        // tree without raising the parser's nesting count. This limit keeps evaluation recursion
        // bounded for such chains.
        if (n.depth > 1000)
            fail(QStringLiteral("Expressão aninhada demais"), at);
    }

    // Nesting depth of factors, limited so that a pathological text cannot exhaust the stack.
    int m_depth = 0;
    // Counts nested parseFactor calls (parentheses, unary signs and NOT), so the 257th level
    // fails. The destructor undoes the count even when parsing throws.
    struct DepthGuard {
        Parser& p;
        DepthGuard(Parser& parser, int at) : p(parser)
        {
            if (++p.m_depth > 256)
                p.fail(QStringLiteral("Expressão aninhada demais"), at);
        }
        ~DepthGuard() { --p.m_depth; }
    };

    void skipBlanks()
    {
        for (;;) {
            // Control characters count as blanks alongside spaces.
            while (m_i < m_s.size() && (m_s.at(m_i).isSpace() || m_s.at(m_i).unicode() < 32))
                ++m_i;
            // "//" comments run to the end of the line. "{...}" comments run to the next '}', and
            // an unclosed one fails at its '{'.
            if (m_i + 1 < m_s.size() && m_s.at(m_i) == QLatin1Char('/') && m_s.at(m_i + 1) == QLatin1Char('/')) {
                while (m_i < m_s.size() && m_s.at(m_i) != QLatin1Char('\n'))
                    ++m_i;
                continue;
            }
            if (m_i < m_s.size() && m_s.at(m_i) == QLatin1Char('{')) {
                const int end = m_s.indexOf(QLatin1Char('}'), m_i);
                if (end < 0)
                    fail(QStringLiteral("Comentário sem '}'"), m_i);
                m_i = end + 1;
                continue;
            }
            break;
        }
    }

    bool peekChar(char c) const { return m_i < m_s.size() && m_s.at(m_i) == QLatin1Char(c); }

    // Keyword (whole word, case-blind) at the current position; consumed when found.
    bool acceptWord(const char* word)
    {
        // word must be upper case, because only the text side is folded.
        const int len = int(qstrlen(word));
        if (m_i + len > m_s.size())
            return false;
        for (int k = 0; k < len; ++k) {
            const ushort c = m_s.at(m_i + k).unicode();
            const ushort u = (c >= 'a' && c <= 'z') ? ushort(c - 32) : c;
            if (u != ushort(word[k]))
                return false;
        }
        // Rejects a prefix of a longer name: "ORDER" does not match OR, and "AND#" does not match
        // AND, since identifiers may end in '#'.
        if (m_i + len < m_s.size() && (isIdentChar(m_s.at(m_i + len)) || m_s.at(m_i + len) == QLatin1Char('#')))
            return false;
        m_i += len;
        return true;
    }

    std::unique_ptr<Node> make(Node::Kind kind, int start)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        // pos is 1-based for error reports, while textStart stays 0-based for slicing.
        n->pos = start + 1;
        n->textStart = start;
        return n;
    }

    void finish(Node& n, int start) { n.length = m_i - start; }

    std::unique_ptr<Node> binaryNode(ops::Binary op, std::unique_ptr<Node> a, std::unique_ptr<Node> b, int start,
                                     int opIndex)
    {
        Node::Kind kind = Node::Kind::Binary;
        // And and Or get their own kinds so evalNode can short-circuit them; they still carry op
        // for the fallback to ops::binary.
        if (op == ops::Binary::And)
            kind = Node::Kind::And;
        else if (op == ops::Binary::Or)
            kind = Node::Kind::Or;
        // In "a + b", with start 0 and the operator at index 2, the node reports position 3 and
        // its text covers all 5 characters.
        auto n = make(kind, opIndex);
        n->op = op;
        n->children.push_back(std::move(a));
        n->children.push_back(std::move(b));
        // The node reports errors at its operator; its text is the whole operation.
        n->textStart = start;
        n->length = m_i - start;
        // Folding runs before the depth check, and a folded node already has depth 1.
        fold(*n, start);
        setDepth(*n, opIndex);
        return n;
    }

    // Operations on constants are computed once.
    void fold(Node& n, int start)
    {
        // Only nodes whose children are all constants are folded. Because fold runs on every new
        // operator node, constant subtrees collapse from the bottom up.
        for (const auto& c : n.children)
            if (c->kind != Node::Kind::Constant)
                return;
        try {
            NoReferences none;
            // evalNode is called directly rather than eval, so no position is attached here.
            Value v = m_out.evalNode(n, none);
            n.kind = Node::Kind::Constant;
            n.constant = v;
            n.children.clear();
            n.depth = 1;
            // Once folded, the node reports the start of its text instead of its operator.
            n.pos = start + 1;
            n.textStart = start;
            n.length = m_i - start;
        } catch (const std::exception&) {
            // left for evaluation time, which reports the error with its position
        }
    }

    // One comparison at most, as in Pascal: "a < b < c" and "a > 0 and b > 0" (which reads
    // a > (0 and b) > 0) are refused rather than evaluated to a surprise.
    std::unique_ptr<Node> parseRelational()
    {
        skipBlanks();
        const int start = m_i;
        auto left = parseSimple();
        // The first iteration may read one comparison. The second, with compared set, fails if
        // another comparison follows and otherwise returns. In "a < b < c" the second '<' fails.
        for (bool compared = false;; compared = true) {
            skipBlanks();
            if (compared) {
                if (peekChar('=') || peekChar('<') || peekChar('>'))
                    fail(QStringLiteral("Comparações seguidas precisam de parênteses"), m_i);
                return left;
            }
            const int opIndex = m_i;
            ops::Binary op;
            // Two-character operators are tested first, so "<=" is not read as '<' followed by
            // '='.
            if (m_s.mid(m_i, 2) == QLatin1String("<>")) {
                op = ops::Binary::NotEqual;
                m_i += 2;
            } else if (m_s.mid(m_i, 2) == QLatin1String("<=")) {
                op = ops::Binary::LessEqual;
                m_i += 2;
            } else if (m_s.mid(m_i, 2) == QLatin1String(">=")) {
                op = ops::Binary::GreaterEqual;
                m_i += 2;
            } else if (peekChar('=')) {
                op = ops::Binary::Equal;
                ++m_i;
            } else if (peekChar('<')) {
                op = ops::Binary::Less;
                ++m_i;
            } else if (peekChar('>')) {
                op = ops::Binary::Greater;
                ++m_i;
            } else
                return left;
            auto right = parseSimple();
            left = binaryNode(op, std::move(left), std::move(right), start, opIndex);
        }
    }

    std::unique_ptr<Node> parseSimple()
    {
        skipBlanks();
        const int start = m_i;
        auto left = parseTerm();
        for (;;) {
            skipBlanks();
            const int opIndex = m_i;
            ops::Binary op;
            // A '-' here is always binary; unary minus is handled in parseFactor.
            if (peekChar('+')) {
                op = ops::Binary::Add;
                ++m_i;
            } else if (peekChar('-')) {
                op = ops::Binary::Subtract;
                ++m_i;
            } else if (acceptWord("OR"))
                op = ops::Binary::Or;
            else if (acceptWord("XOR"))
                op = ops::Binary::Xor;
            else
                return left;
            auto right = parseTerm();
            left = binaryNode(op, std::move(left), std::move(right), start, opIndex);
        }
    }

    std::unique_ptr<Node> parseTerm()
    {
        skipBlanks();
        const int start = m_i;
        auto left = parseFactor();
        for (;;) {
            skipBlanks();
            const int opIndex = m_i;
            ops::Binary op;
            // skipBlanks has already consumed any "//" comment, so a '/' seen here is division.
            if (peekChar('*')) {
                op = ops::Binary::Multiply;
                ++m_i;
            } else if (peekChar('/')) {
                op = ops::Binary::Divide;
                ++m_i;
            } else if (acceptWord("DIV"))
                op = ops::Binary::IntDiv;
            else if (acceptWord("MOD"))
                op = ops::Binary::Mod;
            else if (acceptWord("AND"))
                op = ops::Binary::And;
            else
                return left;
            auto right = parseFactor();
            left = binaryNode(op, std::move(left), std::move(right), start, opIndex);
        }
    }

    std::unique_ptr<Node> parseFactor()
    {
        skipBlanks();
        const int start = m_i;
        // The guard lives for the whole factor, including the recursive calls below it.
        const DepthGuard guard(*this, start);
        if (m_i >= m_s.size())
            fail(QStringLiteral("Fim inesperado da expressão"), m_i);
        const QChar c = m_s.at(m_i);

        if (c == QLatin1Char('(')) {
            ++m_i;
            auto inner = parseRelational();
            skipBlanks();
            if (!peekChar(')'))
                fail(QStringLiteral("Esperado ')'"), m_i);
            ++m_i;
            return inner;
        }
        // Unary '+' adds no node. '-' builds a Negate node, which fold turns into a constant when
        // the operand is one and ops::negate succeeds.
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            ++m_i;
            auto operand = parseFactor();
            if (c == QLatin1Char('+'))
                return operand;
            auto n = make(Node::Kind::Negate, start);
            n->children.push_back(std::move(operand));
            setDepth(*n, start);
            finish(*n, start);
            fold(*n, start);
            return n;
        }
        // NOT is accepted only as a whole word, so an identifier such as "NOTE" goes on to
        // parseIdentifier.
        if (acceptWord("NOT")) {
            auto operand = parseFactor();
            auto n = make(Node::Kind::Not, start);
            n->children.push_back(std::move(operand));
            setDepth(*n, start);
            finish(*n, start);
            fold(*n, start);
            return n;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            return parseString();
        // ".5" starts a number, but a lone '.' does not.
        if (isDigit(c) || c == QLatin1Char('$') ||
            (c == QLatin1Char('.') && m_i + 1 < m_s.size() && isDigit(m_s.at(m_i + 1))))
            return parseNumber();
        // A '<' at the start of a factor opens a reference; as an operator it is handled in
        // parseRelational.
        if (c == QLatin1Char('<'))
            return parseReference();
        if (isIdentStart(c))
            return parseIdentifier();
        fail(QStringLiteral("Caractere inesperado: %1").arg(c), m_i);
    }

    std::unique_ptr<Node> constantNode(Value v, int start)
    {
        auto n = make(Node::Kind::Constant, start);
        n->constant = std::move(v);
        finish(*n, start);
        return n;
    }

    std::unique_ptr<Node> parseString()
    {
        const int start = m_i;
        QString v;
        // Adjacent pieces concatenate into one constant, so 'x'#65 yields xA.
        for (;;) {
            if (peekChar('\'')) {
                ++m_i;
                for (;;) {
                    if (m_i >= m_s.size())
                        fail(QStringLiteral("Texto sem aspas de fechamento"), start);
                    const QChar ch = m_s.at(m_i++);
                    if (ch == QLatin1Char('\'')) {
                        if (peekChar('\'')) {
                            v += QLatin1Char('\'');
                            ++m_i;
                            continue;
                        }
                        break;
                    }
                    v += ch;
                }
            } else if (peekChar('#')) {
                const int at = m_i++;
                int code = 0;
                int digits = 0;
                if (peekChar('$')) {
                    ++m_i;
                    // "#$" reads hexadecimal digits. toLatin1 maps characters outside Latin-1 to
                    // 0, which isxdigit rejects.
                    while (m_i < m_s.size() && isxdigit(m_s.at(m_i).toLatin1())) {
                        code = code * 16 + QString(m_s.at(m_i)).toInt(nullptr, 16);
                        ++m_i;
                        ++digits;
                        // The check runs after every digit, so a long code fails at its '#' before
                        // it can overflow int.
                        if (code > 0xFFFF)
                            fail(QStringLiteral("Código de caractere inválido"), at);
                    }
                } else {
                    while (m_i < m_s.size() && isDigit(m_s.at(m_i))) {
                        code = code * 10 + (m_s.at(m_i).unicode() - '0');
                        ++m_i;
                        ++digits;
                        if (code > 0xFFFF)
                            fail(QStringLiteral("Código de caractere inválido"), at);
                    }
                }
                // A "#" or "#$" with no digits fails.
                if (digits == 0)
                    fail(QStringLiteral("Código de caractere inválido"), at);
                v += QChar(char16_t(code));
            } else
                break;
        }
        return constantNode(Value(v), start);
    }

    std::unique_ptr<Node> parseNumber()
    {
        const int start = m_i;
        if (peekChar('$')) {
            ++m_i;
            const int from = m_i;
            while (m_i < m_s.size() && isxdigit(m_s.at(m_i).toLatin1()))
                ++m_i;
            bool ok = false;
            // A "$" without hex digits gives an empty string, which toLongLong rejects. Values
            // above int range keep a 64-bit Value, so $FFFFFFFF (4294967295) becomes Int64.
            const qint64 v = m_s.mid(from, m_i - from).toLongLong(&ok, 16);
            if (!ok)
                fail(QStringLiteral("Número hexadecimal inválido"), start);
            return constantNode(v >= INT_MIN && v <= INT_MAX ? Value(int(v)) : Value(v), start);
        }
        while (m_i < m_s.size() && isDigit(m_s.at(m_i)))
            ++m_i;
        bool isReal = false;
        // A '.' is part of the number only when a digit follows it, so "1." leaves the dot unread.
        if (peekChar('.') && m_i + 1 < m_s.size() && isDigit(m_s.at(m_i + 1))) {
            isReal = true;
            ++m_i;
            while (m_i < m_s.size() && isDigit(m_s.at(m_i)))
                ++m_i;
        }
        // The exponent is taken only when at least one digit follows the optional sign. "2e" stops
        // before the 'e', which the check below then rejects.
        if (m_i < m_s.size() && (m_s.at(m_i) == QLatin1Char('e') || m_s.at(m_i) == QLatin1Char('E'))) {
            int k = m_i + 1;
            if (k < m_s.size() && (m_s.at(k) == QLatin1Char('+') || m_s.at(k) == QLatin1Char('-')))
                ++k;
            if (k < m_s.size() && isDigit(m_s.at(k))) {
                isReal = true;
                m_i = k;
                while (m_i < m_s.size() && isDigit(m_s.at(m_i)))
                    ++m_i;
            }
        }
        const QString lit = m_s.mid(start, m_i - start);
        // A letter, digit or underscore right after the literal fails, as in "12abc".
        if (m_i < m_s.size() && isIdentChar(m_s.at(m_i)))
            fail(QStringLiteral("Número inválido: %1").arg(lit + m_s.at(m_i)), start);
        bool ok = false;
        if (!isReal) {
            const qint64 v = lit.toLongLong(&ok);
            if (ok)
                return constantNode(v >= INT_MIN && v <= INT_MAX ? Value(int(v)) : Value(v), start);
        }
        const double d = lit.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("Número inválido: %1").arg(lit), start);
        return constantNode(Value(d), start);
    }

    std::unique_ptr<Node> bindFieldNode(const QString& dataSet, const QString& field, int start, const QString& shown,
                                        bool quoted)
    {
        // The field binding is tried first. If it gives no slot and the field name was not quoted,
        // "DataSet.Field" is tried as one dotted variable name.
        int slot = m_binder ? bound(start, [&] { return m_binder->bindField(dataSet, field); }) : -1;
        if (slot >= 0) {
            auto n = make(Node::Kind::Field, start);
            n->slot = slot;
            finish(*n, start);
            return n;
        }
        if (!quoted && m_binder) {
            slot = bound(start, [&] { return m_binder->bindVariable(dataSet + QLatin1Char('.') + field); });
            if (slot >= 0) {
                auto n = make(Node::Kind::Variable, start);
                n->slot = slot;
                finish(*n, start);
                return n;
            }
        }
        fail(QStringLiteral("Campo desconhecido: %1").arg(shown), start);
    }

    // <DataSet."Field">, <DataSet.Field> or <Variable>
    std::unique_ptr<Node> parseReference()
    {
        const int start = m_i;
        ++m_i;
        int end = m_i;
        bool inQuote = false;
        // A '>' inside double quotes does not end the reference, so <DS."a>b"> is read as one
        // reference.
        while (end < m_s.size() && (inQuote || m_s.at(end) != QLatin1Char('>'))) {
            if (m_s.at(end) == QLatin1Char('"'))
                inQuote = !inQuote;
            ++end;
        }
        if (end >= m_s.size())
            fail(QStringLiteral("Referência sem '>'"), start);
        const QString inner = m_s.mid(m_i, end - m_i).trimmed();
        m_i = end + 1;
        const QString shown = QLatin1Char('<') + inner + QLatin1Char('>');
        if (inner.isEmpty())
            fail(QStringLiteral("Referência vazia"), start);
        // Split at the first dot outside quotes.
        int dot = -1;
        inQuote = false;
        for (int k = 0; k < inner.size(); ++k) {
            if (inner.at(k) == QLatin1Char('"'))
                inQuote = !inQuote;
            else if (inner.at(k) == QLatin1Char('.') && !inQuote) {
                dot = k;
                break;
            }
        }
        // A dot at index 0 leaves dot at 0, so "<.x>" is looked up as a whole variable name.
        if (dot > 0) {
            const QString dataSet = unquote(inner.left(dot).trimmed());
            QString field = inner.mid(dot + 1).trimmed();
            // Only the field's quoting decides whether the variable fallback is allowed.
            const bool quoted = field.startsWith(QLatin1Char('"'));
            field = unquote(field);
            return bindFieldNode(dataSet, field, start, shown, quoted);
        }
        const QString name = unquote(inner);
        const int slot = m_binder ? bound(start, [&] { return m_binder->bindVariable(name); }) : -1;
        if (slot < 0)
            fail(QStringLiteral("Variável desconhecida: %1").arg(shown), start);
        auto n = make(Node::Kind::Variable, start);
        n->slot = slot;
        finish(*n, start);
        return n;
    }

    static QString unquote(const QString& s)
    {
        // Strips one pair of quotes, and only when both ends have one; a string with only a
        // leading quote stays unchanged.
        if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
            return s.mid(1, s.size() - 2);
        return s;
    }

    std::unique_ptr<Node> parseIdentifier()
    {
        const int start = m_i;
        while (m_i < m_s.size() && isIdentChar(m_s.at(m_i)))
            ++m_i;
        // A trailing '#' belongs to the identifier.
        if (peekChar('#'))
            ++m_i;
        const QString name = m_s.mid(start, m_i - start);
        const int afterName = m_i;
        skipBlanks();

        // DataSet."Field"
        if (peekChar('.') && m_i + 1 < m_s.size() && m_s.at(m_i + 1) == QLatin1Char('"')) {
            // This form is passed as quoted, so it binds only to a field, never to a variable.
            m_i += 2;
            const int close = m_s.indexOf(QLatin1Char('"'), m_i);
            if (close < 0)
                fail(QStringLiteral("Nome de campo sem aspas de fechamento"), start);
            const QString field = m_s.mid(m_i, close - m_i);
            m_i = close + 1;
            return bindFieldNode(name, field, start, m_s.mid(start, m_i - start), true);
        }

        // Blanks and comments may appear between a name and its '('.
        if (peekChar('('))
            return parseCall(name, start);
        // Returns to the end of the name so the node's length excludes trailing blanks or
        // comments.
        m_i = afterName;

        const QString upper = asciiUpper(name);
        // TRUE, FALSE and NULL are matched before any binding, so no variable can override them.
        if (upper == QLatin1String("TRUE"))
            return constantNode(Value(true), start);
        if (upper == QLatin1String("FALSE"))
            return constantNode(Value(false), start);
        if (upper == QLatin1String("NULL"))
            return constantNode(Value(), start);

        // A bare name is tried as a binder variable first, then as a Scope function needing no
        // arguments, then as a context function with zero arguments. So a variable shadows a
        // function of the same name.
        if (m_binder) {
            const int slot = bound(start, [&] { return m_binder->bindVariable(name); });
            if (slot >= 0) {
                auto n = make(Node::Kind::Variable, start);
                n->slot = slot;
                finish(*n, start);
                return n;
            }
        }
        if (const Function* f = m_scope.find(name)) {
            // A function with required parameters is not called here; the name falls through to
            // the context.
            if (f->declaration.requiredCount() == 0)
                return callNode(f, {}, start);
        }
        // The node is completed before bindFunction, so the binder sees its text and an empty
        // argument list.
        auto n = make(Node::Kind::ContextCall, start);
        n->argCount = 0;
        finish(*n, start);
        if (m_binder) {
            n->slot = bound(start, [&] { return m_binder->bindFunction(upper, m_out.args(n.get())); });
            if (n->slot >= 0)
                return n;
        }
        fail(QStringLiteral("Identificador desconhecido: %1").arg(name), start);
    }

    std::unique_ptr<Node> callNode(const Function* f, std::vector<std::unique_ptr<Node>> args, int start)
    {
        try {
            // An argument-count error is rethrown at the call's start.
            Scope::checkArgumentCount(*f, int(args.size()));
        } catch (const ScriptError& e) {
            fail(e.reason(), start);
        }
        auto n = make(Node::Kind::Call, start);
        n->function = f;
        n->argCount = int(args.size());
        n->children = std::move(args);
        // Depth is computed before defaults are appended, from the written arguments only.
        setDepth(*n, start);
        const auto& params = f->declaration.parameters;
        // Each trailing parameter the call leaves out gets a Constant child holding its declared
        // defaultValue.
        for (int i = n->argCount; i < params.size(); ++i) {
            auto d = make(Node::Kind::Constant, start);
            d->constant = params.at(i).defaultValue;
            n->children.push_back(std::move(d));
        }
        finish(*n, start);
        return n;
    }

    std::unique_ptr<Node> parseCall(const QString& name, int start)
    {
        ++m_i; // '('
        std::vector<std::unique_ptr<Node>> args;
        skipBlanks();
        // "()" gives zero arguments.
        if (peekChar(')'))
            ++m_i;
        else {
            for (;;) {
                // Each argument is a full expression, comparisons included; arguments are
                // separated only by ','.
                args.push_back(parseRelational());
                skipBlanks();
                if (peekChar(',')) {
                    ++m_i;
                    continue;
                }
                if (peekChar(')')) {
                    ++m_i;
                    break;
                }
                fail(QStringLiteral("Esperado ',' ou ')' na chamada de %1").arg(name), m_i);
            }
        }
        // Scope functions take precedence over context functions of the same name.
        if (const Function* f = m_scope.find(name))
            return callNode(f, std::move(args), start);
        auto n = make(Node::Kind::ContextCall, start);
        n->argCount = int(args.size());
        n->children = std::move(args);
        setDepth(*n, start);
        finish(*n, start);
        if (m_binder) {
            // The binder receives the name in ASCII upper case together with the unevaluated
            // argument expressions.
            n->slot = bound(start, [&] { return m_binder->bindFunction(asciiUpper(name), m_out.args(n.get())); });
            if (n->slot >= 0)
                return n;
        }
        fail(QStringLiteral("Função desconhecida: %1").arg(name), start);
    }
};

} // namespace

Expression Scope::compile(const QString& text, EvaluationContext* binder) const
{
    // The tree is owned through a shared pointer handed to the Expression.
    auto compiled = std::make_shared<Compiled>();
    // This must happen before the Parser is built, because the Parser keeps a reference to this
    // text.
    compiled->text = text;
    Parser parser(*this, *compiled, binder);
    compiled->root = parser.parse();
    return Expression(std::move(compiled));
}

} // namespace platform::script
