/*
 * Reads and writes the line-based text format of slice layouts. writeSliceLayout emits a version
 * header, then one keyword line per setting, field, hidden value and measure, passing names and
 * captions through quoted() so any text fits on one line. readSliceLayout decodes UTF-8, splits
 * each line with tokenize(), which undoes quoted()'s escapes, and checks every keyword line
 * against fixed forms and ranges. It stops at the first bad line with an error that names it. The
 * header must be the first line that is not blank or a comment, and a hide line must come after
 * the field line it refers to.
 */
#include "platform/cube/SliceLayout.h"

#include <QStringDecoder>

namespace platform::cube {

namespace {

QString quoted(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\'), out += c;
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

struct Token {
    QString text;
    bool quoted = false;
};

// Splits a line into bare words and quoted texts; false on an unterminated text or bad escape.
bool tokenize(const QString& line, QVector<Token>* out)
{
    int i = 0;
    const int n = line.size();
    while (i < n) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == QLatin1Char('"')) {
            // The flag lets readers tell a quoted text, even "", from a bare word.
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = line[i++];
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (c == QLatin1Char('\\')) {
                    // A backslash as the last character has nothing to escape.
                    if (i >= n)
                        return false;
                    const QChar e = line[i++];
                    // Only the escapes quoted() writes are accepted; any other is an error.
                    if (e == QLatin1Char('n'))
                        t.text += QLatin1Char('\n');
                    else if (e == QLatin1Char('t'))
                        t.text += QLatin1Char('\t');
                    else if (e == QLatin1Char('r'))
                        t.text += QLatin1Char('\r');
                    else if (e == QLatin1Char('"') || e == QLatin1Char('\\'))
                        t.text += e;
                    else
                        return false;
                } else {
                    t.text += c;
                }
            }
            if (!closed)
                return false;
            // A closing quote must be followed by a space or the end of the line, so "a"b is
            // rejected.
            if (i < n && !line[i].isSpace())
                return false;
        } else {
            const int start = i;
            // A bare word stops at a quote: a"b" gives the word a, then the quoted text b.
            while (i < n && !line[i].isSpace() && line[i] != QLatin1Char('"'))
                ++i;
            t.text = line.mid(start, i - start);
        }
        out->push_back(t);
    }
    return true;
}

bool parseOnOff(const QString& s, bool* out)
{
    // Only the exact lowercase words are accepted.
    if (s == QLatin1String("on"))
        *out = true;
    else if (s == QLatin1String("off"))
        *out = false;
    else
        return false;
    return true;
}

bool parseInt(const QString& s, int lo, int hi, int* out)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    // Bounds are inclusive; on failure *out keeps its value.
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

} // namespace

QString writeSliceLayout(const SliceSettings& s)
{
    QString out;
    // A comment line, skipped by the reader.
    out += QStringLiteral("# Layout de cubo de decisão\n");
    out += QStringLiteral("cube-slice-layout %1\n").arg(kSliceLayoutVersion);
    out += QStringLiteral("grand-totals rows=%1 columns=%2\n").arg(onOff(s.rowGrandTotal), onOff(s.columnGrandTotal));
    out += QStringLiteral("auto-filter %1\n").arg(onOff(s.autoFilter));
    out += QStringLiteral("column-width %1\n").arg(s.columnWidth);
    out += QStringLiteral("row-height %1\n").arg(s.rowHeight);
    // Areas in a fixed order so that equal settings give equal files.
    static const Area order[] = {Area::Rows, Area::Columns, Area::Filter, Area::Hidden};
    // Fields are written area by area, and within an area in list order, which the reader keeps by
    // appending.
    for (Area a : order)
        for (const FieldSettings& f : s.fields) {
            if (f.area != a)
                continue;
            // The measure index is written only for a sort by measure.
            out += QStringLiteral("field %1 %2 totals=%3 sort=%4 order=%5\n")
                       .arg(quoted(f.name), areaName(f.area), onOff(f.totals),
                            f.sortBy == SortBy::Label ? QStringLiteral("label")
                                                      : QStringLiteral("measure:%1").arg(f.sortMeasure),
                            f.descending ? QStringLiteral("desc") : QStringLiteral("asc"));
        }
    // Hide lines follow all field lines, so the reader already knows each field when its hidden
    // values come.
    for (Area a : order)
        for (const FieldSettings& f : s.fields)
            if (f.area == a)
                for (const QString& v : f.hiddenValues)
                    out += QStringLiteral("hide %1 %2\n").arg(quoted(f.name), quoted(v));
    for (const MeasureSettings& m : s.measures)
        out += QStringLiteral("measure %1 %2 %3\n").arg(quoted(m.field), aggregateName(m.aggregate), quoted(m.caption));
    return out;
}

SliceLayoutRead readSliceLayout(const QByteArray& bytes)
{
    SliceLayoutRead res;
    const QString notLayout = QStringLiteral("O arquivo não é um layout de cubo de decisão.");
    QStringDecoder dec(QStringDecoder::Utf8);
    QString text = dec(bytes);
    // Bytes that are not valid UTF-8 mean the file is not a layout.
    if (dec.hasError()) {
        res.error = notLayout;
        return res;
    }
    // A leading byte-order mark is dropped so that the header matches.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool headerSeen = false;
    SliceSettings s;
    for (int ln = 0; ln < lines.size(); ++ln) {
        QString line = lines[ln];
        // Lines ending in CR LF read like lines ending in LF.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Only whole lines are comments; a '#' later in a line is part of a token.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        auto bad = [&](const QString& why) {
            // Before the header any error is reported as not a layout. After it, the message gives
            // the 1-based line number and the reason.
            res.error = headerSeen ? QStringLiteral("Layout de cubo de decisão danificado na linha %1: %2.").arg(ln + 1).arg(why)
                                   : notLayout;
            res.ok = false;
            return res;
        };
        QVector<Token> t;
        if (!tokenize(trimmed, &t) || t.isEmpty())
            return bad(QStringLiteral("texto entre aspas malformado"));
        // A quoted first token gives an empty keyword, which falls through to an unknown
        // instruction.
        const QString kw = t[0].quoted ? QString() : t[0].text;
        if (!headerSeen) {
            // The header must be exactly the keyword and a version number.
            if (kw != QLatin1String("cube-slice-layout") || t.size() != 2)
                return bad(QString());
            int version = 0;
            if (!parseInt(t[1].text, 1, 1000000, &version))
                return bad(QString());
            // Versions up to kSliceLayoutVersion are read; a newer one gets its own message.
            if (version > kSliceLayoutVersion) {
                res.error = QStringLiteral("O layout de cubo de decisão é de uma versão mais nova (%1) que este programa lê (%2).")
                                .arg(version)
                                .arg(kSliceLayoutVersion);
                return res;
            }
            headerSeen = true;
            continue;
        }
        if (kw == QLatin1String("grand-totals")) {
            // The prefixes rows= and columns= are 5 and 8 characters long; example: rows=on
            // columns=off.
            if (t.size() != 3 || !t[1].text.startsWith(QLatin1String("rows=")) ||
                !t[2].text.startsWith(QLatin1String("columns=")) || !parseOnOff(t[1].text.mid(5), &s.rowGrandTotal) ||
                !parseOnOff(t[2].text.mid(8), &s.columnGrandTotal))
                return bad(QStringLiteral("totais gerais inválidos"));
        } else if (kw == QLatin1String("auto-filter")) {
            if (t.size() != 2 || !parseOnOff(t[1].text, &s.autoFilter))
                return bad(QStringLiteral("filtro automático inválido"));
        } else if (kw == QLatin1String("column-width")) {
            // Widths and heights must be within 1 to 10000.
            if (t.size() != 2 || !parseInt(t[1].text, 1, 10000, &s.columnWidth))
                return bad(QStringLiteral("largura de coluna inválida"));
        } else if (kw == QLatin1String("row-height")) {
            if (t.size() != 2 || !parseInt(t[1].text, 1, 10000, &s.rowHeight))
                return bad(QStringLiteral("altura de linha inválida"));
        } else if (kw == QLatin1String("field")) {
            FieldSettings f;
            // The name must be quoted and non-empty, and the area must be one areaFromName knows.
            if (t.size() < 3 || !t[1].quoted || t[1].text.isEmpty() || !areaFromName(t[2].text, &f.area))
                return bad(QStringLiteral("campo inválido"));
            f.name = t[1].text;
            // A name that s.find already matches is a repeated field.
            if (s.find(f.name))
                return bad(QStringLiteral("campo \"%1\" repetido").arg(f.name));
            // Options may come in any order; a repeated option keeps its last value, and a missing
            // one keeps the FieldSettings default.
            for (int i = 3; i < t.size(); ++i) {
                const QString& o = t[i].text;
                if (o.startsWith(QLatin1String("totals="))) {
                    if (!parseOnOff(o.mid(7), &f.totals))
                        return bad(QStringLiteral("opção de campo inválida"));
                } else if (o == QLatin1String("sort=label")) {
                    f.sortBy = SortBy::Label;
                    f.sortMeasure = 0; // what the writer keeps for a sort by label
                } else if (o.startsWith(QLatin1String("sort=measure:"))) {
                    f.sortBy = SortBy::Measure;
                    // 13 is the length of sort=measure:. The index is checked only against 0 to
                    // 1000 here, not against the measure count.
                    if (!parseInt(o.mid(13), 0, 1000, &f.sortMeasure))
                        return bad(QStringLiteral("opção de campo inválida"));
                } else if (o == QLatin1String("order=asc") || o == QLatin1String("order=desc")) {
                    f.descending = o.endsWith(QLatin1String("desc"));
                } else {
                    return bad(QStringLiteral("opção de campo inválida"));
                }
            }
            s.fields.push_back(f);
        } else if (kw == QLatin1String("hide")) {
            if (t.size() != 3 || !t[1].quoted || !t[2].quoted)
                return bad(QStringLiteral("valor oculto inválido"));
            // The field must be declared on an earlier line.
            FieldSettings* f = s.find(t[1].text);
            if (!f)
                return bad(QStringLiteral("valor oculto de um campo não declarado"));
            f->hiddenValues << t[2].text;
        } else if (kw == QLatin1String("measure")) {
            MeasureSettings m;
            // Exactly four tokens, with field and caption quoted; an empty field is allowed only
            // for Count.
            if (t.size() != 4 || !t[1].quoted || !t[3].quoted || !aggregateFromName(t[2].text, &m.aggregate) ||
                (t[1].text.isEmpty() && m.aggregate != Aggregate::Count))
                return bad(QStringLiteral("medida inválida"));
            m.field = t[1].text;
            m.caption = t[3].text;
            s.measures.push_back(m);
        } else {
            return bad(QStringLiteral("instrução desconhecida"));
        }
    }
    // A file of only blank or comment lines is not a layout.
    if (!headerSeen) {
        res.error = notLayout;
        return res;
    }
    res.ok = true;
    // The settings reach the result only when every line was read.
    res.settings = s;
    return res;
}

} // namespace platform::cube
