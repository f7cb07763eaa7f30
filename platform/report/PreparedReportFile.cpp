/*
 * Turns a PreparedReport into bytes and back. Writer appends little-endian fields to a buffer, and
 * serializePreparedReport writes the fonts, images, pages and optional parts in a fixed order,
 * then puts the magic and a big-endian version before the gzip-packed body. parsePreparedReport
 * checks that header, unpacks the body within a size limit and walks it with Reader in the same
 * order, checking each count, index, enum and number against what it has already read. Any field
 * added therefore goes into both sides, at the same place and under the same version test.
 * savePreparedReport and loadPreparedReport move those bytes to and from a file.
 */
#include "platform/report/PreparedReportFile.h"

#include "platform/core/Exception.h"
#include "platform/report/ImageBytes.h"
#include "platform/report/TemplateProtection.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace platform::report {

namespace {
// The size is passed explicitly, so the array holds exactly these eight bytes; parse compares them
// and then reads the 16-bit version right after them.
const QByteArray kMagic("GRPREP\r\n", 8);
// Limits that keep a damaged or hostile file from asking for absurd amounts of memory or time.
// The body unpacks to at most kBodyRatio times the packed size (the program's own files stay
// far below it), never less than kBodyFloor and never more than kMaxBody.
constexpr qsizetype kMaxBody = qsizetype(1) << 30;
constexpr qsizetype kBodyFloor = qsizetype(64) << 20;
constexpr qsizetype kBodyRatio = 200;
// Upper bound on any count read; Reader::count also requires that the items fit in the bytes left.
constexpr quint32 kMaxCount = 50000000;
constexpr double kMaxLength = 1e6;     // points
constexpr double kMaxPageSide = 14400; // points (200 inches, the largest page a PDF may have)
// Outline entries with a deeper level make the file count as damaged.
constexpr quint32 kMaxOutlineLevel = 1000;

// Appends fields back to back with no padding or tags, so only the order of calls tells the reader
// what each byte is. take() hands the buffer over by move, so it is called once, after the last
// field.
class Writer {
public:
    void u8(quint8 v) { m_out.append(char(v)); }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_out.append(b, 4);
    }
    // The double is copied bit for bit through memcpy, so every value read back is identical to
    // the one written, including the sign of zero.
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        m_out.append(b, 8);
    }
    // Length-prefixed: a 4-byte size and then the raw bytes, so even an empty array or text takes
    // 4 bytes, the minimum the reader's item sizes assume.
    void bytes(const QByteArray& b)
    {
        u32(quint32(b.size()));
        m_out.append(b);
    }
    void text(const QString& s) { bytes(s.toUtf8()); }
    // Five bytes: the rgba value and a validity flag. An invalid colour is written as 0 with flag
    // 0, so the reader can return an invalid QColor rather than transparent black.
    void color(const QColor& c) { u32(c.isValid() ? c.rgba() : 0u), u8(c.isValid()); }
    // 32 bytes (four doubles), the 32 in the reader's minimum item sizes; a point takes 16.
    void rect(const QRectF& r) { f64(r.x()), f64(r.y()), f64(r.width()), f64(r.height()); }
    void point(const QPointF& p) { f64(p.x()), f64(p.y()); }
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

// Reads fields in the Writer's order from a cursor into the body. Every read checks the bytes left
// first and throws the "damaged" Exception through fail(), so parsing either completes or throws
// and never returns partial data. It keeps a reference to the array, which must outlive the
// Reader.
class Reader {
public:
    Reader(const QByteArray& data, const QString& source) : m_data(data), m_source(source) {}
    [[noreturn]] void fail() const
    {
        throw Exception(QStringLiteral("O relatório preparado \"%1\" está danificado.").arg(m_source));
    }
    void need(qsizetype n) const
    {
        // Compares n with the bytes left instead of adding it to m_pos, so a huge n cannot make
        // the sum wrap; a negative n fails as well.
        if (n < 0 || m_data.size() - m_pos < n)
            fail();
    }
    quint8 u8()
    {
        need(1);
        return quint8(m_data[m_pos++]);
    }
    quint32 u32()
    {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    double f64()
    {
        need(8);
        const quint64 bits = qFromLittleEndian<quint64>(m_data.constData() + m_pos);
        m_pos += 8;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    // A length within the page's reach.
    double length()
    {
        // Non-finite values, or values beyond ±1e6 points, fail, so the sums and clamps that
        // follow stay finite.
        const double v = f64();
        if (!std::isfinite(v) || std::fabs(v) > kMaxLength)
            fail();
        return v;
    }
    // A count of items that each take at least `itemSize` bytes of what is left.
    quint32 count(qsizetype itemSize)
    {
        // Because each item needs at least itemSize bytes, a forged count cannot ask for more
        // items than the rest can hold. Example: with 1000 bytes left and 43-byte items, 23 passes
        // (989 bytes) and 24 fails (1032).
        const quint32 n = u32();
        if (n > kMaxCount || qsizetype(n) * itemSize > m_data.size() - m_pos)
            fail();
        return n;
    }
    QByteArray bytes()
    {
        const quint32 n = u32();
        // The size prefix is checked against what is left before mid copies anything.
        need(qsizetype(n));
        const QByteArray b = m_data.mid(m_pos, qsizetype(n));
        m_pos += n;
        return b;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    QColor color()
    {
        const quint32 rgba = u32();
        // Any nonzero flag byte counts as valid.
        const bool valid = u8() != 0;
        return valid ? QColor::fromRgba(rgba) : QColor();
    }
    // Rectangles and points of a page are kept within a page's size of its edges: what lies
    // further out is never seen and would only cost time to draw.
    void setPage(const QSizeF& size)
    {
        // Bounds reach one page side past each edge: for a 595×842 page, x runs from -595 to 1190
        // and y from -842 to 1684.
        m_bounds = QRectF(-size.width(), -size.height(), 3 * size.width(), 3 * size.height());
    }
    QRectF rect()
    {
        const double x = length(), y = length(), w = length(), h = length();
        // The two edges are clamped, not the size, so a rectangle lying wholly outside collapses
        // onto the border. On that page x=2000 with w=100 gives left=right=1190 and width 0; a
        // negative width keeps its sign (x=100, w=-50 gives width -50).
        const double left = clampX(x), right = clampX(x + w), top = clampY(y), bottom = clampY(y + h);
        return QRectF(left, top, right - left, bottom - top);
    }
    QPointF point()
    {
        const double x = length(), y = length();
        return QPointF(clampX(x), clampY(y));
    }
    // A pen's width: at most the page's shorter side.
    double penWidth()
    {
        const double v = qMax(0.0, length());
        // m_bounds is three page sides wide, so a third of its smaller side is the page's shorter
        // side. Negative widths become 0. Before setPage the bounds are null and only the sign is
        // fixed.
        return m_bounds.isNull() ? v : qMin(v, qMin(m_bounds.width(), m_bounds.height()) / 3);
    }
    bool atEnd() const { return m_pos == m_data.size(); }

private:
    // Clamping applies only after setPage; with null bounds, coordinates pass through as read.
    double clampX(double x) const { return m_bounds.isNull() ? x : qBound(m_bounds.left(), x, m_bounds.right()); }
    double clampY(double y) const { return m_bounds.isNull() ? y : qBound(m_bounds.top(), y, m_bounds.bottom()); }

    const QByteArray& m_data;
    QString m_source;
    qsizetype m_pos = 0;
    QRectF m_bounds;
};

// Version 3: the gradients, charts and rich texts of a page, after its texts.
void writeAddedItems(Writer& w, const PreparedPage& p)
{
    // The field order here must match readAddedItems exactly.
    w.u32(quint32(p.gradients.size()));
    for (const GradientItem& g : p.gradients) {
        w.rect(g.rect);
        w.color(g.start);
        w.color(g.end);
        // Written as one byte; the reader accepts only 0 to 3.
        w.u8(quint8(g.direction));
    }
    w.u32(quint32(p.charts.size()));
    for (const ChartItem& c : p.charts) {
        w.rect(c.rect);
        w.u8(quint8(c.type));
        w.text(c.title);
        w.u8(c.legend);
        w.u32(quint32(c.categories.size()));
        for (const QString& s : c.categories)
            w.text(s);
        w.u32(quint32(c.series.size()));
        for (int s = 0; s < c.series.size(); ++s) {
            w.text(c.series[s]);
            // value() gives an empty vector for a series with no values, and 0.0 for a missing
            // category. Each series therefore always writes exactly categories.size() doubles,
            // which the reader depends on because no per-series count is stored.
            const QVector<double> values = c.values.value(s);
            for (int k = 0; k < c.categories.size(); ++k)
                w.f64(values.value(k));
        }
    }
    w.u32(quint32(p.richTexts.size()));
    for (const RichTextItem& t : p.richTexts) {
        w.rect(t.rect);
        w.text(t.html);
    }
}

void readAddedItems(Reader& r, PreparedPage& p)
{
    // Minimum bytes per gradient: 32 for the rect, 5 for each of the two colours and 1 for the
    // direction, 43 in all.
    const quint32 gradients = r.count(32 + 5 + 5 + 1);
    for (quint32 i = 0; i < gradients; ++i) {
        GradientItem g;
        g.rect = r.rect();
        g.start = r.color();
        g.end = r.color();
        g.direction = r.u8();
        if (g.direction > 3)
            r.fail();
        p.gradients.append(g);
    }
    // Minimum chart, with an empty title and no categories or series: rect 32, type 1, title 4,
    // legend 1 and the two counts, 46 in all.
    const quint32 charts = r.count(32 + 1 + 4 + 1 + 4 + 4);
    for (quint32 i = 0; i < charts; ++i) {
        ChartItem c;
        c.rect = r.rect();
        c.type = r.u8();
        if (c.type > 2)
            r.fail();
        c.title = r.text();
        c.legend = r.u8() != 0;
        const quint32 categories = r.count(4);
        for (quint32 k = 0; k < categories; ++k)
            c.categories.append(r.text());
        // Each series needs its name prefix plus 8 bytes per category; with 3 categories a series
        // takes at least 28 bytes.
        const quint32 series = r.count(4 + 8 * qsizetype(categories));
        for (quint32 s = 0; s < series; ++s) {
            c.series.append(r.text());
            QVector<double> values;
            values.reserve(int(categories));
            for (quint32 k = 0; k < categories; ++k) {
                const double v = r.f64();
                if (!std::isfinite(v))
                    r.fail();
                values.append(v);
            }
            c.values.append(values);
        }
        p.charts.append(c);
    }
    // Rect plus the html's length prefix.
    const quint32 richTexts = r.count(32 + 4);
    for (quint32 i = 0; i < richTexts; ++i) {
        RichTextItem t;
        t.rect = r.rect();
        t.html = r.text();
        p.richTexts.append(t);
    }
}
// Version 5, after the outline: the value formats, then per page the texts that show one value.
void writeTextValues(Writer& w, const PreparedReport& report)
{
    // Formats come before the per-page lists because each typed text refers to a format by index,
    // which the reader checks against the count it has already read.
    w.u32(quint32(report.valueFormats.size()));
    for (const ValueFormat& f : report.valueFormats) {
        w.u32(quint32(f.decimals));
        w.u8(f.thousands);
        w.text(f.pattern);
    }
    for (const PreparedPage& p : report.pages) {
        // The count is written first, because only texts whose valueType is not Text are written,
        // each with its index in p.texts.
        quint32 typed = 0;
        for (const TextItem& t : p.texts)
            typed += t.valueType != ValueType::Text;
        w.u32(typed);
        for (int i = 0; i < p.texts.size(); ++i) {
            const TextItem& t = p.texts[i];
            if (t.valueType == ValueType::Text)
                continue;
            w.u32(quint32(i));
            w.u8(quint8(t.valueType));
            w.u32(quint32(t.valueFormat));
            w.f64(t.value);
        }
    }
}

void readTextValues(Reader& r, PreparedReport& report)
{
    // Minimum format: decimals, thousands flag and an empty pattern.
    const quint32 formats = r.count(4 + 1 + 4);
    for (quint32 i = 0; i < formats; ++i) {
        ValueFormat f;
        const qint32 decimals = qint32(r.u32());
        // Read as signed, so 0xFFFFFFFF becomes -1, which is accepted together with 0 to 30.
        if (decimals < -1 || decimals > 30)
            r.fail();
        f.decimals = decimals;
        f.thousands = r.u8() != 0;
        f.pattern = r.text();
        report.valueFormats.append(f);
    }
    for (PreparedPage& p : report.pages) {
        // The pages were read before this, so p.texts is filled and the indexes below can be
        // checked; each entry takes 17 bytes.
        const quint32 typed = r.count(4 + 1 + 4 + 8);
        qint64 last = -1;
        for (quint32 k = 0; k < typed; ++k) {
            const quint32 index = r.u32();
            // Indexes must rise strictly, as the writer emits them in text order. last starts at
            // -1 so that index 0 passes; a repeated or out-of-range index fails.
            if (qint64(index) <= last || index >= quint32(p.texts.size()))
                r.fail();
            last = index;
            TextItem& t = p.texts[int(index)];
            const quint8 type = r.u8();
            const quint32 format = r.u32();
            const double value = r.f64();
            // Type 0 is rejected because plain texts are never written here, and the format must
            // index one of the formats read above.
            if (type == 0 || type >= valueTypeCount || format >= formats || !std::isfinite(value))
                r.fail();
            t.valueType = ValueType(type);
            t.valueFormat = int(format);
            t.value = value;
        }
    }
}
} // namespace

QByteArray serializePreparedReport(const PreparedReport& report)
{
    // One pass over the pages finds which optional parts the report uses; the inner loop stops at
    // the first typed text.
    bool ordered = false, added = false, typed = false;
    for (const PreparedPage& p : report.pages) {
        ordered = ordered || !p.order.isEmpty();
        added = added || !p.gradients.isEmpty() || !p.charts.isEmpty() || !p.richTexts.isEmpty();
        for (int i = 0; i < p.texts.size() && !typed; ++i)
            typed = p.texts[i].valueType != ValueType::Text;
    }
    // The lowest version that holds what the report has, so older programs read what they can.
    const quint16 version = typed ? 5 : !report.outline.isEmpty() ? 4 : added ? 3 : ordered ? 2 : 1;
    Writer w;
    w.text(report.title);
    w.u32(quint32(report.fonts.size()));
    for (const FontSpec& f : report.fonts) {
        w.text(f.family);
        w.f64(f.pointSize);
        // Style bits: bold 1, italic 2, underline 4, strike-out 8, the same masks the parser
        // tests.
        w.u8(quint8(int(f.bold) | int(f.italic) << 1 | int(f.underline) << 2 | int(f.strikeOut) << 3));
    }
    w.u32(quint32(report.images.size()));
    for (const QImage& img : report.images)
        w.bytes(pngBytes(img));
    w.u32(quint32(report.pages.size()));
    for (const PreparedPage& p : report.pages) {
        w.f64(p.size.width());
        w.f64(p.size.height());
        w.u32(quint32(p.rects.size()));
        for (const RectItem& r : p.rects) {
            w.rect(r.rect);
            w.color(r.fill);
            w.color(r.frame);
            w.f64(r.frameWidth);
        }
        w.u32(quint32(p.images.size()));
        for (const ImageItem& i : p.images) {
            w.rect(i.rect);
            w.u32(quint32(i.image));
        }
        w.u32(quint32(p.lines.size()));
        for (const LineItem& l : p.lines) {
            w.point(l.from);
            w.point(l.to);
            w.f64(l.width);
            w.color(l.color);
        }
        w.u32(quint32(p.texts.size()));
        for (const TextItem& t : p.texts) {
            w.rect(t.rect);
            w.text(t.text);
            w.u32(quint32(t.font));
            w.color(t.color);
            w.u32(quint32(t.alignment));
            w.u8(t.wordWrap);
        }
        if (version >= 3)
            writeAddedItems(w, p);
        if (version >= 2) { // every version from 2 has the runs
            w.u32(quint32(p.order.size()));
            for (const PaintRun& run : p.order) {
                w.u8(quint8(run.list));
                // Negative counts are written as 0; the reader accepts 0 up to the size of the
                // named list.
                w.u32(quint32(qMax(0, run.count)));
            }
        }
    }
    if (version >= 4) {
        w.u32(quint32(report.outline.size()));
        for (const OutlineEntry& e : report.outline) {
            w.text(e.text);
            w.u32(quint32(e.page));
            w.f64(e.y);
            w.u32(quint32(e.level));
        }
    }
    if (version >= 5)
        writeTextValues(w, report);
    // The header stays uncompressed, so parse can check the magic and version without unpacking
    // anything.
    QByteArray out = kMagic;
    char versionBytes[2];
    qToBigEndian(version, versionBytes);
    out.append(versionBytes, 2);
    out += gzipCompress(w.take());
    return out;
}

PreparedReport parsePreparedReport(const QByteArray& bytes, const QString& sourceName)
{
    // Checks both the magic and that the two version bytes exist before reading them.
    if (!bytes.startsWith(kMagic) || bytes.size() < kMagic.size() + 2)
        throw Exception(QStringLiteral("O arquivo \"%1\" não é um relatório preparado.").arg(sourceName));
    const quint16 version = qFromBigEndian<quint16>(bytes.constData() + kMagic.size());
    // Version 0, or anything above preparedReportFormatVersion, is refused; older versions are
    // read with their later parts absent.
    if (version == 0 || version > preparedReportFormatVersion)
        throw Exception(QStringLiteral("O relatório preparado \"%1\" é de uma versão mais nova do programa (formato %2).")
                            .arg(sourceName)
                            .arg(version));
    QByteArray body;
    const QByteArray packed = bytes.mid(kMagic.size() + 2);
    const qsizetype limit = qBound(kBodyFloor, packed.size() * kBodyRatio, kMaxBody);
    try {
        // GzipTooLarge is caught before the general Exception so that it gets its own message; any
        // other Exception from unpacking becomes the "damaged" message.
        body = gzipDecompress(packed, limit);
    } catch (const GzipTooLarge&) {
        throw Exception(QStringLiteral("O relatório preparado \"%1\" foi recusado: descompactado, ele passaria de "
                                       "%2 MB, mais do que os relatórios gravados pelo programa ocupam.")
                                .arg(sourceName)
                                .arg(limit >> 20));
    } catch (const Exception&) {
        throw Exception(QStringLiteral("O relatório preparado \"%1\" está danificado.").arg(sourceName));
    }
    // body lives until parsing ends, as the Reader's reference requires.
    Reader r(body, sourceName);
    PreparedReport report;
    report.title = r.text();
    // Minimum font: empty family, 8-byte size and style byte.
    const quint32 fonts = r.count(4 + 8 + 1);
    for (quint32 i = 0; i < fonts; ++i) {
        FontSpec f;
        f.family = r.text();
        f.pointSize = r.f64();
        // The point size must be finite and in (0, 10000].
        if (!std::isfinite(f.pointSize) || f.pointSize <= 0 || f.pointSize > 10000)
            r.fail();
        const quint8 style = r.u8();
        // Bits above the four style bits are ignored.
        f.bold = style & 1;
        f.italic = style & 2;
        f.underline = style & 4;
        f.strikeOut = style & 8;
        report.fonts.append(f);
    }
    // The pictures' sizes are added up from their headers before any is read.
    const quint32 images = r.count(4);
    QVector<QByteArray> pictures;
    qint64 pixels = 0;
    for (quint32 i = 0; i < images; ++i) {
        pictures.append(r.bytes());
        // Empty entries skip the size check and become null images below, which keeps the image
        // indexes of later pictures aligned.
        if (pictures.constLast().isEmpty())
            continue;
        const QSize size = pictureSize(pictures.constLast(), "PNG");
        // Each side reported by the header must be between 1 and 20000.
        if (size.width() <= 0 || size.height() <= 0 || size.width() > 20000 || size.height() > 20000)
            r.fail();
        // Summed in 64 bits so that many large pictures add up without wrapping.
        pixels += qint64(size.width()) * size.height();
    }
    // Checked before any picture is decoded, so an oversized total is refused without paying for
    // the decoding.
    if (pixels > maxPicturePixels)
        throw Exception(QStringLiteral("O relatório preparado \"%1\" foi recusado: as suas figuras passam de %2 milhões "
                                       "de pontos ao todo.")
                            .arg(sourceName)
                            .arg(maxPicturePixels / 1000000));
    for (QByteArray& data : pictures) {
        QImage img;
        if (!data.isEmpty()) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            // A picture that does not decode as PNG makes the file count as damaged.
            if (!QImageReader(&buffer, "PNG").read(&img))
                r.fail();
        }
        report.images.append(img);
        // Each packed copy is dropped once decoded, so the packed and decoded forms of all
        // pictures are never held together.
        data.clear();
    }
    // Minimum page: two 8-byte sides and four 4-byte item counts, 32 bytes.
    const quint32 pages = r.count(16 + 16);
    report.pages.reserve(int(pages));
    for (quint32 n = 0; n < pages; ++n) {
        PreparedPage p;
        const double w = r.length(), h = r.length();
        // Both sides must be in (0, 14400] points.
        if (w <= 0 || h <= 0 || w > kMaxPageSide || h > kMaxPageSide)
            r.fail();
        p.size = QSizeF(w, h);
        // Must precede every rect and point of this page so that the clamps and pen widths use
        // this page's size.
        r.setPage(p.size);
        const quint32 rects = r.count(32 + 5 + 5 + 8);
        p.rects.reserve(int(rects));
        for (quint32 i = 0; i < rects; ++i) {
            RectItem item;
            item.rect = r.rect();
            item.fill = r.color();
            item.frame = r.color();
            item.frameWidth = r.penWidth();
            p.rects.append(item);
        }
        const quint32 imageItems = r.count(32 + 4);
        for (quint32 i = 0; i < imageItems; ++i) {
            ImageItem item;
            item.rect = r.rect();
            const quint32 index = r.u32();
            if (index >= quint32(report.images.size()))
                r.fail();
            item.image = int(index);
            p.images.append(item);
        }
        const quint32 lines = r.count(32 + 8 + 5);
        p.lines.reserve(int(lines));
        for (quint32 i = 0; i < lines; ++i) {
            LineItem item;
            item.from = r.point();
            item.to = r.point();
            item.width = r.penWidth();
            item.color = r.color();
            p.lines.append(item);
        }
        const quint32 texts = r.count(32 + 4 + 4 + 5 + 4 + 1);
        p.texts.reserve(int(texts));
        for (quint32 i = 0; i < texts; ++i) {
            TextItem item;
            item.rect = r.rect();
            item.text = r.text();
            const quint32 font = r.u32();
            // The font index must be below the font count; with no fonts, index 0 still passes.
            if (font >= quint32(qMax(1, int(report.fonts.size()))))
                r.fail();
            item.font = int(font);
            item.color = r.color();
            // Only the low 16 bits of the alignment are kept.
            item.alignment = int(r.u32() & 0xFFFF);
            item.wordWrap = r.u8() != 0;
            p.texts.append(item);
        }
        // These version gates mirror the ones in serializePreparedReport.
        if (version >= 3)
            readAddedItems(r, p);
        if (version >= 2) {
            const quint32 runs = r.count(1 + 4);
            // Item counts in the order rects, images, lines, texts, gradients, charts, rich texts,
            // indexed by the run's list byte.
            const quint32 sizes[itemListCount] = {quint32(p.rects.size()),     quint32(p.images.size()),
                                                  quint32(p.lines.size()),     quint32(p.texts.size()),
                                                  quint32(p.gradients.size()), quint32(p.charts.size()),
                                                  quint32(p.richTexts.size())};
            for (quint32 i = 0; i < runs; ++i) {
                const quint8 list = r.u8();
                const quint32 count = r.u32();
                // Files older than version 3 know only the first four lists. The list is checked
                // before sizes[list] is read, and a run may not name more items than its list
                // holds.
                if (list >= (version >= 3 ? itemListCount : 4) || count > sizes[list])
                    r.fail();
                p.order.append({ItemList(list), int(count)});
            }
        }
        report.pages.append(p);
    }
    if (version >= 4) {
        const quint32 entries = r.count(4 + 4 + 8 + 4);
        report.outline.reserve(int(entries));
        for (quint32 i = 0; i < entries; ++i) {
            OutlineEntry e;
            e.text = r.text();
            const quint32 page = r.u32();
            // The page must be one read above, which is why the outline follows the pages.
            if (page >= quint32(report.pages.size()))
                r.fail();
            e.page = int(page);
            e.y = r.length();
            const quint32 level = r.u32();
            if (level > kMaxOutlineLevel)
                r.fail();
            e.level = int(level);
            report.outline.append(e);
        }
    }
    if (version >= 5)
        readTextValues(r, report);
    // Bytes left over after the last part count as damage.
    if (!r.atEnd())
        r.fail();
    return report;
}

void savePreparedReport(const PreparedReport& report, const QString& path)
{
    const QByteArray bytes = serializePreparedReport(report);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file in place; the fallback writes the file directly where no temporary
    // file can be made in its directory.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o relatório preparado \"%1\": %2").arg(path, file.errorString()));
}

PreparedReport loadPreparedReport(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o relatório preparado \"%1\": %2").arg(path, file.errorString()));
    // The whole file is read at once, and parse errors name the path.
    return parsePreparedReport(file.readAll(), path);
}

} // namespace platform::report
