/*
 * Reads a Pascal-style function or procedure header into a Declaration. A small lexer (DeclLexer)
 * splits the text into identifier, quoted text, number and one-character symbol tokens. parse then
 * walks those tokens once, left to right, filling in the name, the parameter list with types and
 * defaults, and the result kind. Type names map to a Kind through kindFromTypeName, which compares
 * names without regard to case, on ASCII letters only, via asciiUpper. Every reading error goes
 * through DeclLexer::fail, so the thrown ScriptError always quotes the whole declaration text.
 */
#include "platform/script/Declaration.h"

namespace platform::script {

// Only a-z are shifted, so 'q' (113) becomes 'Q' (81). Letters outside ASCII, such as accented
// ones, are left as they are, so the result does not depend on the locale.
QString asciiUpper(const QString& text)
{
    QString r = text;
    for (QChar& c : r) {
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 32);
    }
    return r;
}

// Mirrors asciiUpper: only A-Z move up by 32 to their lower-case codes, and every other character
// is copied unchanged.
QString asciiLower(const QString& text)
{
    QString r = text;
    for (QChar& c : r) {
        const ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            c = QChar(u + 32);
    }
    return r;
}

Kind kindFromTypeName(const QString& typeName)
{
    // Surrounding blanks are ignored and case does not matter, so " Word " and "WORD" both give
    // Integer. Multi-word names, which parse joins with spaces, never match and fall through to
    // Variant.
    const QString t = asciiUpper(typeName.trimmed());
    if (t == QLatin1String("STRING") || t == QLatin1String("ANSISTRING") || t == QLatin1String("WIDESTRING") ||
        t == QLatin1String("CHAR") || t == QLatin1String("SHORTSTRING"))
        return Kind::Text;
    if (t == QLatin1String("INTEGER") || t == QLatin1String("LONGINT") || t == QLatin1String("WORD") ||
        t == QLatin1String("CARDINAL") || t == QLatin1String("BYTE") || t == QLatin1String("SMALLINT") ||
        t == QLatin1String("SHORTINT") || t == QLatin1String("LONGWORD"))
        return Kind::Integer;
    if (t == QLatin1String("INT64"))
        return Kind::Int64;
    if (t == QLatin1String("REAL") || t == QLatin1String("DOUBLE") || t == QLatin1String("EXTENDED") ||
        t == QLatin1String("SINGLE"))
        return Kind::Real;
    if (t == QLatin1String("CURRENCY"))
        return Kind::Currency;
    if (t == QLatin1String("BOOLEAN"))
        return Kind::Boolean;
    if (t == QLatin1String("TDATETIME") || t == QLatin1String("TDATE") || t == QLatin1String("TTIME"))
        return Kind::DateTime;
    // Any unlisted name, including an empty one, yields Variant rather than an error.
    return Kind::Variant;
}

namespace {

struct Token {
    // End is the default, so a Token that next leaves untouched means the input is exhausted.
    enum Type { End, Ident, Text, Number, Symbol } type = End;
    QString text;
    // Offset of the token's first character; for End it equals the text length.
    int pos = 0;
};

class DeclLexer {
public:
    // Holds a reference to the caller's text, which must outlive the lexer.
    explicit DeclLexer(const QString& s) : m_s(s) {}

    Token next()
    {
        // Every character at or below the space code counts as a blank, control characters
        // included.
        while (m_i < m_s.size() && m_s.at(m_i).unicode() <= ' ')
            ++m_i;
        Token t;
        t.pos = m_i;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s.at(m_i);
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_i;
            while (m_i < m_s.size() && (m_s.at(m_i).isLetterOrNumber() || m_s.at(m_i) == QLatin1Char('_')))
                ++m_i;
            t.type = Token::Ident;
            t.text = m_s.mid(start, m_i - start);
            return t;
        }
        // Quoted text uses Pascal doubling, so 'it''s' yields it's. Reaching the end before the
        // closing quote fails.
        if (c == QLatin1Char('\'')) {
            ++m_i;
            QString v;
            for (;;) {
                if (m_i >= m_s.size())
                    fail();
                if (m_s.at(m_i) == QLatin1Char('\'')) {
                    if (m_i + 1 < m_s.size() && m_s.at(m_i + 1) == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                v += m_s.at(m_i++);
            }
            t.type = Token::Text;
            t.text = v;
            return t;
        }
        if (c.isDigit() || c == QLatin1Char('-')) {
            const int start = m_i++;
            while (m_i < m_s.size() && (m_s.at(m_i).isDigit() || m_s.at(m_i) == QLatin1Char('.')))
                ++m_i;
            t.type = Token::Number;
            t.text = m_s.mid(start, m_i - start);
            return t;
        }
        // Any other character becomes a token of exactly one character, which is why isSymbol can
        // read text.at(0) without a size check.
        t.type = Token::Symbol;
        t.text = QString(c);
        ++m_i;
        return t;
    }

    [[noreturn]] void fail() const
    {
        throw ScriptError(QStringLiteral("Declaração de função inválida: %1").arg(m_s));
    }

private:
    const QString& m_s;
    int m_i = 0;
};

bool isWord(const Token& t, const char* word)
{
    // word must be given in upper case, since only the token side is upper-cased.
    return t.type == Token::Ident && asciiUpper(t.text) == QLatin1String(word);
}

bool isSymbol(const Token& t, char c)
{
    return t.type == Token::Symbol && t.text.at(0) == QLatin1Char(c);
}

} // namespace

int Declaration::requiredCount() const
{
    // Counts only the leading run of parameters without defaults. For LeftZero(Text, Tam,
    // RetQdoVazio = '') the first default is at index 2, so 2 arguments are required.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters.at(i).hasDefault)
            return i;
    return parameters.size();
}

Declaration Declaration::parse(const QString& text)
{
    Declaration d;
    d.text = text;
    DeclLexer lex(text);
    Token t = lex.next();
    // Without a leading FUNCTION or PROCEDURE keyword the header is read as a function, so a ":
    // Type" result is then required.
    bool isFunction = true;
    if (isWord(t, "FUNCTION"))
        t = lex.next();
    else if (isWord(t, "PROCEDURE")) {
        isFunction = false;
        t = lex.next();
    }
    if (t.type != Token::Ident)
        lex.fail();
    d.name = t.text;
    d.upperName = asciiUpper(t.text);
    t = lex.next();

    if (isSymbol(t, '(')) {
        QVector<int> untyped; // indexes waiting for the next type
        t = lex.next();
        // Separators are skipped wherever they appear, so "," and ";" are interchangeable. For "X,
        // Y: Real", X is queued in untyped, and Y's type Real is then applied to X and Y alike.
        while (!isSymbol(t, ')')) {
            if (t.type == Token::End)
                lex.fail();
            if (isSymbol(t, ',') || isSymbol(t, ';')) {
                t = lex.next();
                continue;
            }
            // CONST, VAR and OUT are skipped and not recorded on the Parameter.
            if (isWord(t, "CONST") || isWord(t, "VAR") || isWord(t, "OUT"))
                t = lex.next();
            if (t.type != Token::Ident)
                lex.fail();
            Parameter p;
            p.name = t.text;
            d.parameters.append(p);
            t = lex.next();
            // A name without ':' keeps the default Variant kind and an empty typeName until a
            // later typed name fills them in. Names still queued when ')' arrives stay Variant.
            if (!isSymbol(t, ':')) {
                untyped.append(d.parameters.size() - 1);
                continue;
            }
            // type: words up to , ; ) =
            t = lex.next();
            QString typeName;
            // All consecutive identifiers form the type name, joined by single spaces.
            while (t.type == Token::Ident) {
                if (!typeName.isEmpty())
                    typeName += QLatin1Char(' ');
                typeName += t.text;
                t = lex.next();
            }
            if (typeName.isEmpty())
                lex.fail();
            const Kind kind = kindFromTypeName(typeName);
            for (int i : untyped) {
                d.parameters[i].typeName = typeName;
                d.parameters[i].kind = kind;
            }
            untyped.clear();
            Parameter& last = d.parameters.last();
            last.typeName = typeName;
            last.kind = kind;
            // A default attaches only to the last name of a group: in "A, B: Integer = 0" only B
            // gets hasDefault.
            if (isSymbol(t, '=')) {
                t = lex.next();
                last.hasDefault = true;
                if (t.type == Token::Text)
                    last.defaultValue = Value(t.text);
                else if (t.type == Token::Number) {
                    // Integer text is tried first, so "3" stores an int and "2.5" a double.
                    bool ok = false;
                    const int i = t.text.toInt(&ok);
                    if (ok)
                        last.defaultValue = Value(i);
                    else {
                        const double v = t.text.toDouble(&ok);
                        if (!ok)
                            lex.fail();
                        last.defaultValue = Value(v);
                    }
                } else if (isWord(t, "TRUE"))
                    last.defaultValue = Value(true);
                else if (isWord(t, "FALSE"))
                    last.defaultValue = Value(false);
                else if (isWord(t, "NULL") || isWord(t, "NIL"))
                    last.defaultValue = Value();
                else
                    lex.fail();
                t = lex.next();
            }
        }
        // Consumes the ')' that ended the loop.
        t = lex.next();
    }
    // Procedures skip this step, leaving result at Kind::None and resultTypeName empty.
    if (isFunction) {
        if (!isSymbol(t, ':'))
            lex.fail();
        t = lex.next();
        if (t.type != Token::Ident)
            lex.fail();
        d.resultTypeName = t.text;
        d.result = kindFromTypeName(t.text);
        t = lex.next();
    }
    // One trailing ';' is allowed; any other leftover token fails.
    if (isSymbol(t, ';'))
        t = lex.next();
    if (t.type != Token::End)
        lex.fail();
    // A parameter without a default after one with a default cannot be left out.
    return d;
}

} // namespace platform::script
