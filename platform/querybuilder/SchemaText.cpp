/*
 * Turns a QueryDesign into the tab-separated line format described in the header, and parses that
 * format back. writeSchemaText writes a header line with kSchemaVersion, one DISTINCT line, and
 * then every table, link and field in list order. It escapes text values with escape and spells
 * enums through joinKindText, aggregateText and sortText. readSchemaText checks each line with a
 * fresh Reader, which puts the 1-based line number into every exception and matches enums against
 * those same spellings. A stage counter keeps records in the writer's order, and table indices are
 * checked against the tables read so far.
 */
#include "platform/querybuilder/SchemaText.h"

#include "platform/core/Exception.h"

#include <QStringList>

namespace platform::querybuilder {

namespace {

const QString kHeader = QStringLiteral("GR-QUERY-DESIGN");
// Bound for table positions on read; 1000000 has seven digits, the most that number() accepts.
const int kMaxCoordinate = 1000000;

// Escaping the tab keeps a value from splitting into extra fields on read, and escaping newline
// and CR keeps each record on one line. Example: a value holding a, a tab and b is written as the
// four characters a, backslash, t, b.
QString escape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// Inner and any value outside the listed cases come out as INNER.
QString joinKindText(JoinKind k)
{
    switch (k) {
    case JoinKind::Left: return QStringLiteral("LEFT");
    case JoinKind::Right: return QStringLiteral("RIGHT");
    case JoinKind::Inner: break;
    }
    return QStringLiteral("INNER");
}

// None is spelt NONE here and every other aggregate uses aggregateName. Reader::aggregate reads
// back by comparing against this function, so the two directions share one spelling.
QString aggregateText(Aggregate a)
{
    return a == Aggregate::None ? QStringLiteral("NONE") : aggregateName(a);
}

QString sortText(SortOrder s)
{
    switch (s) {
    case SortOrder::Ascending: return QStringLiteral("ASC");
    case SortOrder::Descending: return QStringLiteral("DESC");
    case SortOrder::None: break;
    }
    return QStringLiteral("NONE");
}

// Converts the text fields of one line and throws with that line's number on any fault. It holds
// nothing but the number, so one is made per line.
class Reader {
public:
    explicit Reader(int line) : m_line(line) {}

    [[noreturn]] void fail(const QString& what) const
    {
        // Every fault surfaces as a platform Exception naming the line. It never returns, so
        // callers need no value after it.
        throw Exception(QStringLiteral("Desenho da consulta ilegível, linha %1: %2.").arg(m_line).arg(what));
    }

    // Undoes escape. A raw CR inside a field is refused because the writer never emits one, and a
    // backslash must be followed by one of the four known letters. Example: a, backslash, t, b
    // gives a, tab, b, while a lone trailing backslash fails as an incomplete escape.
    QString unescape(const QString& s) const
    {
        QString out;
        out.reserve(s.size());
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\r'))
                fail(QStringLiteral("caractere de retorno fora de escape"));
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (++i >= s.size())
                fail(QStringLiteral("escape incompleto"));
            switch (s.at(i).unicode()) {
            case '\\': out += QLatin1Char('\\'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            default: fail(QStringLiteral("escape desconhecido \\%1").arg(s.at(i)));
            }
        }
        return out;
    }

    // Canonical whole numbers only: no sign but a leading "-", no leading zeros.
    int number(const QString& s, int min, int max) const
    {
        int i = 0;
        bool negative = false;
        if (s.startsWith(QLatin1Char('-'))) {
            negative = true;
            i = 1;
        }
        // Allowing at most seven digits after the sign keeps the value far inside int before the
        // range check. A leading zero is allowed only for 0 itself and -0 is refused, so each
        // value has one spelling and rewriting gives the same bytes. Examples: 007 and +5 fail,
        // while -1000000 passes.
        if (i >= s.size() || s.size() - i > 7 || (s.at(i) == QLatin1Char('0') && s.size() - i > 1) ||
            (negative && s == QLatin1String("-0")))
            fail(QStringLiteral("número inválido \"%1\"").arg(s));
        long long v = 0;
        for (; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                fail(QStringLiteral("número inválido \"%1\"").arg(s));
            v = v * 10 + (c.unicode() - '0');
        }
        if (negative)
            v = -v;
        // The range is checked after the value is built, so a min above max rejects every input.
        if (v < min || v > max)
            fail(QStringLiteral("número fora da faixa \"%1\"").arg(s));
        return int(v);
    }

    // Only the exact texts 0 and 1, as the writer produces them, are accepted.
    bool flag(const QString& s) const
    {
        if (s == QLatin1String("0"))
            return false;
        if (s == QLatin1String("1"))
            return true;
        fail(QStringLiteral("indicador inválido \"%1\"").arg(s));
    }

    JoinKind join(const QString& s) const
    {
        // Matches by producing each spelling with joinKindText, so reader and writer use the same
        // words.
        for (JoinKind k : {JoinKind::Inner, JoinKind::Left, JoinKind::Right})
            if (s == joinKindText(k))
                return k;
        fail(QStringLiteral("tipo de ligação desconhecido \"%1\"").arg(s));
    }

    Aggregate aggregate(const QString& s) const
    {
        for (Aggregate a : {Aggregate::None, Aggregate::Sum, Aggregate::Count, Aggregate::Avg, Aggregate::Min,
                            Aggregate::Max})
            if (s == aggregateText(a))
                return a;
        fail(QStringLiteral("agregação desconhecida \"%1\"").arg(s));
    }

    SortOrder sort(const QString& s) const
    {
        for (SortOrder o : {SortOrder::None, SortOrder::Ascending, SortOrder::Descending})
            if (s == sortText(o))
                return o;
        fail(QStringLiteral("ordem desconhecida \"%1\"").arg(s));
    }

private:
    int m_line;
};

} // namespace

// Emits records in the fixed order the reader's stage check expects: header, DISTINCT, tables,
// links, then fields, each ending in a newline. Links and fields name tables by their index in
// design.tables.
QString writeSchemaText(const QueryDesign& design)
{
    QString out;
    const QChar tab(QLatin1Char('\t'));
    out += kHeader + QLatin1Char(' ') + QString::number(kSchemaVersion) + QLatin1Char('\n');
    out += QStringLiteral("DISTINCT") + tab + (design.distinct ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('\n');
    for (const DesignTable& t : design.tables)
        out += QStringLiteral("TABLE") + tab + escape(t.schema) + tab + escape(t.name) + tab + escape(t.alias) + tab +
               QString::number(t.position.x()) + tab + QString::number(t.position.y()) + QLatin1Char('\n');
    for (const DesignLink& l : design.links)
        out += QStringLiteral("LINK") + tab + QString::number(l.fromTable) + tab + escape(l.fromColumn) + tab +
               QString::number(l.toTable) + tab + escape(l.toColumn) + tab + joinKindText(l.kind) + QLatin1Char('\n');
    for (const DesignField& f : design.fields)
        out += QStringLiteral("FIELD") + tab + QString::number(f.table) + tab + escape(f.column) + tab +
               (f.visible ? QLatin1Char('1') : QLatin1Char('0')) + tab + escape(f.alias) + tab +
               aggregateText(f.aggregate) + tab + escape(f.criterion) + tab + sortText(f.sort) + QLatin1Char('\n');
    return out;
}

QueryDesign readSchemaText(const QString& text)
{
    // A final newline leaves one empty trailing piece, which is dropped. Any other empty line
    // stays and later fails.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Only one trailing CR per line is removed; a CR anywhere else is still refused by unescape.
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) // written through a tool that turned line ends into CR LF
            l.chop(1);

    QueryDesign design;
    if (lines.isEmpty())
        Reader(1).fail(QStringLiteral("texto vazio"));
    {
        const Reader r(1);
        const QString& head = lines.first();
        // The header must be the exact tag, one space and a canonical number equal to
        // kSchemaVersion. Both newer and older versions are refused.
        if (!head.startsWith(kHeader + QLatin1Char(' ')))
            r.fail(QStringLiteral("não é um desenho de consulta"));
        const int version = r.number(head.mid(kHeader.size() + 1), 0, 9999999);
        if (version != kSchemaVersion)
            r.fail(QStringLiteral("versão %1 não suportada (esta versão do programa lê a %2)")
                       .arg(version)
                       .arg(kSchemaVersion));
    }
    // Records come in the writer's order: DISTINCT, TABLE..., LINK..., FIELD...
    int stage = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const Reader r(i + 1);
        const QStringList parts = lines.at(i).split(QLatin1Char('\t'));
        const QString& kind = parts.first();
        auto expect = [&](int count) {
            if (parts.size() != count)
                r.fail(QStringLiteral("%1 campos onde se esperavam %2").arg(parts.size()).arg(count));
        };
        // Since all TABLE lines come before LINK and FIELD lines, the tables read so far are the
        // full list. With no tables the range is 0 to -1, and every index fails.
        auto table = [&](const QString& s) { return r.number(s, 0, int(design.tables.size()) - 1); };
        auto order = [&](int s) {
            if (s < stage)
                r.fail(QStringLiteral("registro %1 fora de ordem").arg(kind));
            stage = s;
        };
        if (kind == QLatin1String("DISTINCT")) {
            // DISTINCT must be the line right after the header, which also rejects a second
            // DISTINCT.
            if (i != 1)
                r.fail(QStringLiteral("registro DISTINCT fora de ordem"));
            order(1);
            expect(2);
            design.distinct = r.flag(parts.at(1));
        } else if (stage < 1) {
            r.fail(QStringLiteral("falta o registro DISTINCT"));
        } else if (kind == QLatin1String("TABLE")) {
            order(2);
            expect(6);
            DesignTable t;
            t.schema = r.unescape(parts.at(1));
            t.name = r.unescape(parts.at(2));
            t.alias = r.unescape(parts.at(3));
            t.position = QPoint(r.number(parts.at(4), -kMaxCoordinate, kMaxCoordinate),
                                r.number(parts.at(5), -kMaxCoordinate, kMaxCoordinate));
            // The schema may be empty, but the name and alias may not.
            if (t.name.isEmpty() || t.alias.isEmpty())
                r.fail(QStringLiteral("tabela sem nome"));
            // Aliases must be unique ignoring case, so T1 followed by t1 fails.
            for (const DesignTable& o : design.tables)
                if (o.alias.compare(t.alias, Qt::CaseInsensitive) == 0)
                    r.fail(QStringLiteral("apelido de tabela repetido \"%1\"").arg(t.alias));
            design.tables.append(t);
        } else if (kind == QLatin1String("LINK")) {
            order(3);
            expect(6);
            DesignLink l;
            l.fromTable = table(parts.at(1));
            l.fromColumn = r.unescape(parts.at(2));
            l.toTable = table(parts.at(3));
            l.toColumn = r.unescape(parts.at(4));
            l.kind = r.join(parts.at(5));
            if (l.fromColumn.isEmpty() || l.toColumn.isEmpty())
                r.fail(QStringLiteral("ligação sem coluna"));
            design.links.append(l);
        } else if (kind == QLatin1String("FIELD")) {
            order(4);
            expect(8);
            DesignField f;
            f.table = table(parts.at(1));
            f.column = r.unescape(parts.at(2));
            f.visible = r.flag(parts.at(3));
            f.alias = r.unescape(parts.at(4));
            f.aggregate = r.aggregate(parts.at(5));
            f.criterion = r.unescape(parts.at(6));
            f.sort = r.sort(parts.at(7));
            if (f.column.isEmpty())
                r.fail(QStringLiteral("campo sem coluna"));
            design.fields.append(f);
        } else {
            // Only the first 40 characters of an unknown tag go into the message.
            r.fail(QStringLiteral("registro desconhecido \"%1\"").arg(kind.left(40)));
        }
    }
    // This is reached only when the text holds just the header line; the line number given is one
    // past the last.
    if (stage < 1)
        Reader(lines.size() + 1).fail(QStringLiteral("falta o registro DISTINCT"));
    return design;
}

} // namespace platform::querybuilder
