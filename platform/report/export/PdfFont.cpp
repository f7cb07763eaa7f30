/*
 * Reads a TrueType font through QRawFont and builds the parts a PDF needs to embed it as a subset:
 * the font program, the /W widths array, a ToUnicode CMap and the font descriptor. The constructor
 * parses the tables once, scales metrics to 1000 units per em and marks only glyph 0 in m_used.
 * The output methods all read m_used, and the subset tag in baseFont hashes it. Glyphs should
 * therefore be marked before any output is written, so that the descriptor's name matches the
 * embedded subset.
 */
#include "platform/report/export/PdfFont.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

qint16 s16(quint16 v) { return qint16(v); }

// Big-endian, as TrueType and this file's parsing expect.
void put16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

void put32(QByteArray& b, quint32 v)
{
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xFFFF));
}

// Overwrites in place, so b must already hold at + 4 bytes.
void set32(QByteArray& b, int at, quint32 v)
{
    b[at] = char(v >> 24);
    b[at + 1] = char((v >> 16) & 0xFF);
    b[at + 2] = char((v >> 8) & 0xFF);
    b[at + 3] = char(v & 0xFF);
}

// TrueType table checksum: the sum of big-endian 32-bit words, wrapping modulo 2^32, with the last
// word padded with zeros. For bytes 00 00 00 01 02 the sum is 1 + 0x02000000.
quint32 checksum(const QByteArray& data)
{
    quint32 sum = 0;
    const int n = int(data.size());
    for (int i = 0; i < n; i += 4) {
        quint32 v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < n ? quint8(data[i + k]) : 0);
        sum += v;
    }
    return sum;
}

// Four uppercase hex digits of the low 16 bits; 0x3A gives "003A".
QByteArray hex4(quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4)
        out[i] = digits[v & 0xF];
    return out;
}

// Code points above the BMP become a surrogate pair. U+1F600 leaves 0xF600, giving D83D then DE00.
QByteArray utf16Hex(quint32 cp)
{
    if (cp < 0x10000)
        return hex4(cp);
    cp -= 0x10000;
    return hex4(0xD800 + (cp >> 10)) + hex4(0xDC00 + (cp & 0x3FF));
}

} // namespace

quint16 PdfFontFace::u16(const QByteArray& t, int at) const
{
    // Out-of-range reads give 0, so missing or short tables yield zeros instead of failing;
    // several checks below rely on this.
    if (at < 0 || at + 2 > t.size())
        return 0;
    return quint16((quint8(t[at]) << 8) | quint8(t[at + 1]));
}

quint32 PdfFontFace::u32(const QByteArray& t, int at) const
{
    return (quint32(u16(t, at)) << 16) | u16(t, at + 2);
}

PdfFontFace::PdfFontFace(const QRawFont& raw) : m_raw(raw)
{
    const QByteArray head = raw.fontTable("head");
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray maxp = raw.fontTable("maxp");
    const QByteArray hmtx = raw.fontTable("hmtx");
    m_loca = raw.fontTable("loca");
    m_glyf = raw.fontTable("glyf");
    m_cmap = raw.fontTable("cmap");
    // These sizes cover every fixed field read below. On an early return m_valid is not set.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || m_loca.isEmpty() || m_glyf.isEmpty())
        return;
    // unitsPerEm, floored at 16 so the scaling divisions never divide by zero.
    m_unitsPerEm = qMax(16, int(u16(head, 18)));
    // xMin, yMin, xMax, yMax scaled to 1000 units; -200 at 2048 units per em gives -97.66, rounded
    // to -98.
    for (int i = 0; i < 4; ++i)
        m_bbox[i] = int(std::lround(s16(u16(head, 36 + 2 * i)) * 1000.0 / m_unitsPerEm));
    // indexToLocFormat: nonzero means 32-bit loca offsets.
    m_longLoca = s16(u16(head, 50)) != 0;
    m_numGlyphs = u16(maxp, 4);
    // loca must hold numGlyphs + 1 offsets, because glyph g spans offset(g) to offset(g+1).
    if (m_loca.size() < (m_numGlyphs + 1) * (m_longLoca ? 4 : 2))
        return;
    m_ascent = int(std::lround(s16(u16(hhea, 4)) * 1000.0 / m_unitsPerEm));
    m_descent = int(std::lround(s16(u16(hhea, 6)) * 1000.0 / m_unitsPerEm));
    m_capHeight = m_ascent;
    const QByteArray os2 = raw.fontTable("OS/2");
    if (u16(os2, 0) >= 2 && os2.size() >= 90)
        m_capHeight = int(std::lround(s16(u16(os2, 88)) * 1000.0 / m_unitsPerEm));
    const QByteArray post = raw.fontTable("post");
    if (post.size() >= 12) {
        // italicAngle is a 16.16 fixed-point value: a signed integer part plus a fraction over
        // 65536.
        m_italicAngle = s16(u16(post, 4)) + u16(post, 6) / 65536.0;
    }
    // Only numberOfHMetrics 4-byte entries exist; later glyphs repeat the last advance. 1229 at
    // 2048 units per em gives 600.098.
    const int metrics = qMin(int(u16(hhea, 34)), int(hmtx.size() / 4));
    m_widths.resize(m_numGlyphs);
    double last = 0;
    for (int g = 0; g < m_numGlyphs; ++g) {
        if (g < metrics)
            last = std::round(u16(hmtx, 4 * g) * 1e6 / m_unitsPerEm) / 1000.0; // as written: three decimals
        m_widths[g] = last;
    }
    // Glyph 0 is always kept, so every subset includes the fallback glyph.
    m_used.assign(size_t(m_numGlyphs), 0);
    if (m_numGlyphs > 0)
        m_used[0] = true;

    // The PostScript name (name 6), Windows (UTF-16) or Macintosh (Latin) record.
    const QByteArray name = raw.fontTable("name");
    // Count at offset 2, string storage offset at 4, 12-byte records from offset 6; the loop stops
    // at the first usable name 6.
    const int count = u16(name, 2), strings = u16(name, 4);
    for (int i = 0; i < count && m_postScriptName.isEmpty(); ++i) {
        const int rec = 6 + 12 * i;
        const int platform = u16(name, rec), id = u16(name, rec + 6), length = u16(name, rec + 8);
        const int offset = strings + u16(name, rec + 10);
        if (id != 6 || offset + length > name.size())
            continue;
        QByteArray ps;
        if (platform == 3 || platform == 0) {
            // UTF-16 code units keep only their low seven bits.
            for (int k = 0; k + 1 < length; k += 2)
                ps.append(char(u16(name, offset + k) & 0x7F));
        } else if (platform == 1) {
            ps = name.mid(offset, length);
        }
        m_postScriptName = ps;
    }
    // Drops spaces, controls and characters that delimit PDF names. If nothing is left, family
    // plus style name without spaces is used instead.
    QByteArray clean;
    for (char c : std::as_const(m_postScriptName))
        if (c > 32 && c < 127 && !strchr("[](){}<>/%#", c))
            clean.append(c);
    m_postScriptName = clean.isEmpty() ? (raw.familyName() + raw.styleName()).toLatin1().replace(' ', "") : clean;
    m_valid = true;
}

double PdfFontFace::width(quint32 glyph) const
{
    // Out-of-range glyphs get the last width, or 0 when no widths were read.
    if (glyph < quint32(m_widths.size()))
        return m_widths[int(glyph)];
    return m_widths.isEmpty() ? 0 : m_widths.last();
}

QByteArray PdfFontFace::baseFont() const
{
    // The six-letter tag depends only on the marked glyph numbers and the name, so the same subset
    // always gets the same tag. The numbers are hashed in native byte order.
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int g = 0; g < int(m_used.size()); ++g)
        if (m_used[size_t(g)])
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&g), sizeof g));
    hash.addData(m_postScriptName);
    const QByteArray h = hash.result();
    QByteArray tag(6, 'A');
    for (int i = 0; i < 6; ++i)
        tag[i] = char('A' + quint8(h[i]) % 26);
    return tag + '+' + m_postScriptName;
}

QByteArray PdfFontFace::subset() const
{
    // Short loca stores offsets divided by two.
    auto offset = [&](int g) -> quint32 { return m_longLoca ? u32(m_loca, 4 * g) : quint32(u16(m_loca, 2 * g)) * 2; };
    // Glyphs used, with the parts of composite glyphs.
    std::vector<char> keep = m_used;
    QVector<int> pending;
    for (int g = 0; g < int(keep.size()); ++g)
        if (keep[size_t(g)])
            pending.append(g);
    while (!pending.isEmpty()) {
        const int g = pending.takeLast();
        const quint32 from = offset(g), to = offset(g + 1);
        // Skips empty glyphs, glyphs outside glyf and simple glyphs (numberOfContours >= 0).
        // Composite data begins after the 10-byte glyph header.
        if (to <= from || to > quint32(m_glyf.size()) || s16(u16(m_glyf, int(from))) >= 0)
            continue;
        int at = int(from) + 10;
        for (;;) {
            if (at + 4 > int(to))
                break;
            const quint16 flags = u16(m_glyf, at);
            const quint16 part = u16(m_glyf, at + 2);
            // Glyphs already kept are not queued again, so cyclic references still end; indexes
            // beyond the glyph count are ignored.
            if (part < keep.size() && !keep[part]) {
                keep[part] = 1;
                pending.append(part);
            }
            // Arguments take 4 bytes when ARG_1_AND_2_ARE_WORDS is set, else 2. A scale adds 2,
            // x/y scales add 4, a 2x2 matrix adds 8; 0x20 means another component follows.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020))
                break;
        }
    }
    // Every glyph keeps its number, so glyph IDs used as character codes stay valid; unkept glyphs
    // become empty. loca is always written in long form, and each glyph is padded to four bytes.
    QByteArray glyf, loca;
    loca.reserve(4 * (m_numGlyphs + 1));
    for (int g = 0; g < m_numGlyphs; ++g) {
        put32(loca, quint32(glyf.size()));
        const quint32 from = offset(g), to = offset(g + 1);
        if (keep[size_t(g)] && to > from && to <= quint32(m_glyf.size())) {
            glyf.append(m_glyf.constData() + from, int(to - from));
            while (glyf.size() % 4)
                glyf.append('\0');
        }
    }
    put32(loca, quint32(glyf.size()));

    struct Table {
        const char* tag;
        QByteArray data;
    };
    QVector<Table> tables;
    // Tags are in ascending order, as the table directory requires; only these tables are
    // embedded.
    for (const char* tag : {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}) {
        QByteArray data = qstrcmp(tag, "glyf") == 0 ? glyf : qstrcmp(tag, "loca") == 0 ? loca : m_raw.fontTable(tag);
        if (data.isEmpty())
            continue;
        if (qstrcmp(tag, "head") == 0) {
            // head is patched to match: checkSumAdjustment zero while checksums are taken, and
            // indexToLocFormat 1 for the long loca.
            set32(data, 8, 0);      // checkSumAdjustment, set below
            data[50] = 0;           // long offsets in loca
            data[51] = 1;
        }
        tables.append({tag, data});
    }
    const int n = int(tables.size());
    // Directory search fields: for n = 9, power 8 and log2 3 give searchRange 128, entrySelector
    // 3, rangeShift 16.
    int power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, quint16(n));
    put16(out, quint16(power * 16));
    put16(out, quint16(log2));
    put16(out, quint16(n * 16 - power * 16));
    // Table data starts after the 12-byte header and the 16-byte directory records; each offset is
    // rounded up to four bytes, matching the padding written below.
    quint32 at = 12 + 16 * n;
    int headAt = -1;
    for (const Table& t : tables) {
        out.append(t.tag, 4);
        put32(out, checksum(t.data));
        put32(out, at);
        put32(out, quint32(t.data.size()));
        if (qstrcmp(t.tag, "head") == 0)
            headAt = int(at);
        at += quint32((t.data.size() + 3) & ~3);
    }
    for (const Table& t : tables) {
        out.append(t.data);
        while (out.size() % 4)
            out.append('\0');
    }
    if (headAt >= 0)
        set32(out, headAt + 8, 0xB1B0AFBA - checksum(out));
    return out;
}

QByteArray PdfFontFace::widths() const
{
    // Each run of consecutive used glyphs is written once: used 0, 3, 4 gives "/W [0 [w0 ] 3 [w3
    // w4 ] ]".
    QByteArray out("/W [");
    size_t g = 0;
    while (g < m_used.size()) {
        if (!m_used[g]) {
            ++g;
            continue;
        }
        out += QByteArray::number(qulonglong(g)) + " [";
        for (; g < m_used.size() && m_used[g]; ++g)
            out += QByteArray::number(m_widths[int(g)], 'g', 9) + ' ';
        out += "] ";
    }
    out += "]";
    return out;
}

// The first character (lowest) that the face's character map sends to each glyph.
QVector<quint32> PdfFontFace::glyphUnicodes() const
{
    // 0 means no character, so glyph 0 is never given one.
    QVector<quint32> unicode(m_numGlyphs, 0);
    auto give = [&](quint32 cp, quint32 g) {
        if (g > 0 && g < quint32(unicode.size()) && (unicode[int(g)] == 0 || cp < unicode[int(g)]))
            unicode[int(g)] = cp;
    };
    const int count = u16(m_cmap, 2);
    int best = -1, bestRank = 0;
    for (int i = 0; i < count; ++i) {
        const int rec = 4 + 8 * i;
        const int platform = u16(m_cmap, rec), encoding = u16(m_cmap, rec + 2);
        const int at = int(u32(m_cmap, rec + 4));
        const int format = u16(m_cmap, at);
        int rank = 0;
        // A format 12 table covers all of Unicode and is preferred over a BMP-only format 4.
        if (format == 12 && (platform == 3 || platform == 0))
            rank = 3;
        else if (format == 4 && ((platform == 3 && encoding == 1) || platform == 0))
            rank = 2;
        if (rank > bestRank) {
            best = at;
            bestRank = rank;
        }
    }
    if (best < 0)
        return unicode;
    if (bestRank == 3) {
        const quint32 groups = u32(m_cmap, best + 12);
        for (quint32 i = 0; i < groups && best + 16 + 12 * qint64(i) + 12 <= m_cmap.size(); ++i) {
            const int rec = best + 16 + 12 * int(i);
            const quint32 first = u32(m_cmap, rec), last = u32(m_cmap, rec + 4), glyph = u32(m_cmap, rec + 8);
            // Each group is capped at 65536 codes and at U+10FFFF.
            for (quint32 cp = first; cp <= last && cp <= 0x10FFFF && cp - first < 0x10000; ++cp)
                give(cp, glyph + (cp - first));
        }
        return unicode;
    }
    // Format 4 layout: segCountX2 at 6, endCode from 14, a 2-byte pad, then startCode, idDelta and
    // idRangeOffset arrays.
    const int segments = u16(m_cmap, best + 6) / 2;
    const int ends = best + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
              ranges = deltas + 2 * segments;
    for (int s = 0; s < segments; ++s) {
        const quint32 end = u16(m_cmap, ends + 2 * s), start = u16(m_cmap, starts + 2 * s);
        const quint16 delta = u16(m_cmap, deltas + 2 * s);
        const int rangeAt = ranges + 2 * s;
        const quint16 range = u16(m_cmap, rangeAt);
        for (quint32 cp = start; cp <= end && cp < 0xFFFF; ++cp) {
            quint32 g;
            if (range == 0) {
                // The delta is added modulo 65536.
                g = quint16(cp + delta);
            } else {
                // idRangeOffset counts bytes from its own position into the glyph array; a zero
                // entry stays zero (missing).
                g = u16(m_cmap, rangeAt + range + 2 * int(cp - start));
                if (g != 0)
                    g = quint16(g + delta);
            }
            give(cp, g);
        }
    }
    return unicode;
}

QByteArray PdfFontFace::toUnicode() const
{
    const QVector<quint32> unicode = glyphUnicodes();
    QVector<QByteArray> entries;
    // Glyph IDs serve as the two-byte codes; glyphs without a character get no entry.
    for (int g = 1; g < int(m_used.size()); ++g)
        if (m_used[size_t(g)] && unicode[g] != 0)
            entries.append('<' + hex4(quint32(g)) + "> <" + utf16Hex(unicode[g]) + ">\n");
    QByteArray out("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    // Entries are written in blocks of at most 100 per beginbfchar.
    for (int i = 0; i < entries.size(); i += 100) {
        const int n = qMin(100, int(entries.size()) - i);
        out += QByteArray::number(n) + " beginbfchar\n";
        for (int k = 0; k < n; ++k)
            out += entries[i + k];
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

QByteArray PdfFontFace::descriptor() const
{
    // Flag 32 marks a nonsymbolic font, 64 an italic one.
    const bool italic = m_italicAngle != 0;
    return "/Type /FontDescriptor /FontName /" + baseFont() + " /Flags " + QByteArray::number(italic ? 32 + 64 : 32) +
           " /FontBBox [" + QByteArray::number(m_bbox[0]) + ' ' + QByteArray::number(m_bbox[1]) + ' ' +
           QByteArray::number(m_bbox[2]) + ' ' + QByteArray::number(m_bbox[3]) + "] /ItalicAngle " +
           QByteArray::number(m_italicAngle, 'f', 2) + " /Ascent " + QByteArray::number(m_ascent) + " /Descent " +
           QByteArray::number(m_descent) + " /CapHeight " + QByteArray::number(m_capHeight) + " /StemV 80";
}

} // namespace platform::report
