/*
 * Writes a PDF file front to back, buffering output and recording in m_offsets the byte offset of
 * each object as it begins. Objects 1 to 4 (catalogue, page tree, resources, information) are
 * reserved at the start and written only in finish; everything else gets the next number from
 * newObject. A page's drawing builds up in m_content between beginPage and the next beginPage or
 * finish, with a cached graphics state that skips repeated colour, alpha, width and font operators
 * and is pushed and popped together with q and Q. Images, shadings and alpha states are written as
 * soon as first asked for and named in shared resource lists. Fonts are written last because their
 * subsets depend on every glyph used across the document.
 */
#include "platform/report/export/PdfWriter.h"

#include "platform/report/PagePainter.h"
#include "platform/report/export/PdfFont.h"

#include <QGlyphRun>
#include <QGradient>
#include <QImage>
#include <QIODevice>
#include <QPainterPath>
#include <QRawFont>

#include <zlib.h>

#include <cmath>

namespace platform::report {

namespace {

// Objects known before the pages: catalogue, page tree, shared resources, information.
enum : int { kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4, kFirstFree = 5 };
// Buffered output is written out once it reaches 1 MiB; a single write at least that large skips
// the buffer.
constexpr int kFlushAt = 1 << 20;
// Page content is mostly short texts: a fast level compresses it nearly as well as the default.
constexpr int kDeflateLevel = 3;
// Glyph positions closer than this to where the reader puts them (points) are not adjusted.
constexpr double kLeastMove = 0.02;

QByteArray num(qint64 v) { return QByteArray::number(v); }

template <class Buffer>
void appendNumber(Buffer& b, double v)
{
    char buf[40];
    int n = 0;
    if (!std::isfinite(v))
        v = 0;
    long long m = std::llround(v * 1000);
    if (m < 0) {
        buf[n++] = '-';
        m = -m;
    }
    long long ip = m / 1000;
    const int fr = int(m % 1000);
    char tmp[24];
    int k = 0;
    do {
        tmp[k++] = char('0' + ip % 10);
        ip /= 10;
    } while (ip);
    while (k)
        buf[n++] = tmp[--k];
    if (fr) {
        buf[n++] = '.';
        buf[n++] = char('0' + fr / 100);
        if (fr % 100) {
            buf[n++] = char('0' + fr / 10 % 10);
            if (fr % 10)
                buf[n++] = char('0' + fr % 10);
        }
    }
    buf[n++] = ' ';
    b.append(buf, n);
}

// Writes the low 16 bits of v as four uppercase hex digits.
void appendHex4(QByteArray& b, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char out[4] = {digits[(v >> 12) & 0xF], digits[(v >> 8) & 0xF], digits[(v >> 4) & 0xF], digits[v & 0xF]};
    b.append(out, 4);
}

// A glyph number as two bytes of a literal string.
void appendGlyph(PdfContent& b, quint32 g)
{
    char out[4];
    int n = 0;
    for (const char c : {char((g >> 8) & 0xFF), char(g & 0xFF)}) {
        if (c == '(' || c == ')' || c == '\\') {
            out[n++] = '\\';
            out[n++] = c;
        } else if (c == '\r') {
            out[n++] = '\\';
            out[n++] = 'r';
        } else {
            out[n++] = c;
        }
    }
    b.append(out, n);
}

// Rounds exactly as appendNumber does, so moveText tracks the position the reader actually
// computes.
double rounded(double v) { return std::isfinite(v) ? std::llround(v * 1000) / 1000.0 : 0; }

QByteArray colorComponents(const QColor& c)
{
    QByteArray b;
    appendNumber(b, c.redF());
    appendNumber(b, c.greenF());
    appendNumber(b, c.blueF());
    return b;
}

} // namespace

// Printable ASCII becomes a literal string with escapes; anything else becomes UTF-16BE in hex
// behind the FEFF byte order mark. Characters outside the basic plane arrive as two QChars and so
// as a valid surrogate pair.
QByteArray pdfTextString(const QString& text)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii) {
        QByteArray out("(");
        for (const QChar c : text) {
            const char b = char(c.unicode());
            if (b == '(' || b == ')' || b == '\\')
                out += '\\';
            out += b;
        }
        return out + ')';
    }
    QByteArray out("<FEFF");
    for (const QChar c : text)
        appendHex4(out, c.unicode());
    return out + '>';
}

// One compressor for every stream of the document (setting one up costs more than a page).
struct PdfWriter::Deflater {
    z_stream stream{};
    bool ready = false;
    QByteArray out;

    // Set up once at construction; pack reuses it with deflateReset.
    Deflater() { ready = deflateInit(&stream, kDeflateLevel) == Z_OK; }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    // Null when zlib fails (the data is then stored plain).
    const QByteArray* pack(const char* data, qint64 size)
    {
        if (!ready || deflateReset(&stream) != Z_OK)
            return nullptr;
        out.resize(int(deflateBound(&stream, uLong(size))));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = uInt(size);
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            return nullptr;
        out.resize(int(stream.total_out));
        return &out;
    }
};

// object stays 0 for a face without TrueType outlines; such a face never gets a font object and
// its glyphs are drawn as paths.
struct PdfWriter::Face {
    explicit Face(const QRawFont& raw) : face(raw) {}
    PdfFontFace face;
    int object = 0;
    QByteArray name; // "/Fn"
};

// The second header line holds bytes above 127, the usual sign that the file is binary. m_offsets
// starts with kFirstFree slots: slot 0 for the free entry and slots 1 to 4 for the reserved
// objects.
PdfWriter::PdfWriter(QIODevice* out, const PdfSettings& settings)
    : m_out(out), m_settings(settings), m_deflater(std::make_unique<Deflater>())
{
    m_created = QDateTime::currentDateTimeUtc();
    m_offsets.assign(kFirstFree, 0);
    m_buffer.reserve(kFlushAt + 65536);
    writeRaw(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
}

PdfWriter::~PdfWriter() = default;

// Numbers are handed out in order; the offset stays 0 until beginObject writes the object.
int PdfWriter::newObject()
{
    m_offsets.push_back(0);
    return int(m_offsets.size()) - 1;
}

// m_position also counts bytes still buffered, so it is the object's true file offset even before
// flush.
void PdfWriter::beginObject(int id)
{
    m_offsets[size_t(id)] = m_position;
    writeRaw(num(id) + " 0 obj\n");
}

void PdfWriter::writeRaw(const QByteArray& bytes) { writeRaw(bytes.constData(), bytes.size()); }

// Flushing before a large direct write keeps the bytes in order. After a failure nothing more is
// written, but m_position keeps counting, so later offsets stay consistent.
void PdfWriter::writeRaw(const char* data, qint64 size)
{
    m_position += size;
    if (size >= kFlushAt) {
        flush();
        if (!m_failed && m_out->write(data, size) != size)
            m_failed = true;
        return;
    }
    m_buffer.append(data, int(size));
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void PdfWriter::flush()
{
    if (!m_failed && !m_buffer.isEmpty() && m_out->write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.resize(0);
}

// /Length is the number of bytes stored, which is the compressed size when packing succeeded.
void PdfWriter::writeStream(int id, const QByteArray& dictionary, const char* data, qint64 size)
{
    const QByteArray* packed = m_settings.compressed ? m_deflater->pack(data, size) : nullptr;
    const char* body = packed ? packed->constData() : data;
    const qint64 length = packed ? packed->size() : size;
    beginObject(id);
    writeRaw("<< " + dictionary + (packed ? " /Filter /FlateDecode" : "") + " /Length " + num(length) +
             " >>\nstream\n");
    writeRaw(body, length);
    writeRaw(QByteArray("\nendstream\nendobj\n"));
}

// Calling beginPage while a page is open ends that page first. The size is rounded to whole points
// with a minimum of 1: for example, 595.3 by 841.9 gives 595 by 842. m_state is reset to match the
// graphics state a reader starts each page with.
void PdfWriter::beginPage(const QSizeF& size)
{
    if (m_inPage)
        endPage();
    m_inPage = true;
    // Sheets of whole points, as the printing system names them.
    m_pageSize = QSizeF(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())));
    m_content.clear();
    m_state = State();
    m_saved.clear();
    m_inText = false;
    // y downwards from the top-left corner; corners of frames cut as the screen draws them.
    m_content += "1 0 0 -1 0 ";
    appendNumber(m_content, m_pageSize.height());
    m_content += "cm 2 j\n";
    if (m_settings.background) {
        m_content += "1 g\n";
        appendRect(QRectF(QPointF(0, 0), size));
        m_content += "f\n";
    }
}

// Open text and any unmatched saves are closed first so the content stream is balanced. The
// content stream takes its number before the page object, and every page points at the shared page
// tree (2) and resources (3).
void PdfWriter::endPage()
{
    if (!m_inPage)
        return;
    endText();
    while (!m_saved.isEmpty())
        restore();
    m_inPage = false;
    const int contents = newObject();
    writeStream(contents, QByteArray(), m_content.data(), qint64(m_content.size()));
    const int page = newObject();
    beginObject(page);
    QByteArray dict = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 ";
    appendNumber(dict, m_pageSize.width());
    appendNumber(dict, m_pageSize.height());
    dict += "] /Contents " + num(contents) + " 0 R >>\nendobj\n";
    writeRaw(dict);
    m_pages.append(page);
    // Above 4 MiB of capacity the buffer's memory is released instead of only cleared.
    if (m_content.capacity() > 4 * size_t(kFlushAt))
        m_content.release(); // one huge page does not hold its memory to the end
}

// Writes a Type0 font over a CIDFontType2 descendant. The Identity CIDToGIDMap is used because
// content strings carry glyph numbers directly. f.object was reserved in faceOf so pages could
// refer to the font before it exists. /Length1 gives the uncompressed length of the font program.
void PdfWriter::writeFont(const Face& f)
{
    const PdfFontFace& face = f.face;
    const QByteArray base = face.baseFont();
    const int descendant = newObject(), descriptor = newObject(), file = newObject(), toUnicode = newObject();
    const QByteArray program = face.subset();
    writeStream(file, "/Length1 " + num(program.size()), program);
    writeStream(toUnicode, QByteArray(), face.toUnicode());
    beginObject(descriptor);
    writeRaw("<< " + face.descriptor() + " /FontFile2 " + num(file) + " 0 R >>\nendobj\n");
    beginObject(descendant);
    writeRaw("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base +
             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
             num(descriptor) + " 0 R /CIDToGIDMap /Identity " + face.widths() + " >>\nendobj\n");
    beginObject(f.object);
    writeRaw("<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts [" +
             num(descendant) + " 0 R] /ToUnicode " + num(toUnicode) + " 0 R >>\nendobj\n");
}

// Ends the last page, then writes the fonts, the shared resources, the page tree, the catalogue,
// the information and the cross-reference table, in that order, because the table must come after
// every object it lists.
bool PdfWriter::finish()
{
    endPage();
    for (const auto& f : m_faces)
        if (f->object)
            writeFont(*f);

    beginObject(kResources);
    // A single resources dictionary serves every page, so it lists every font, image, alpha state
    // and shading written.
    QByteArray resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!m_fontResources.isEmpty())
        resources += " /Font <<" + m_fontResources + " >>";
    if (!m_imageResources.isEmpty())
        resources += " /XObject <<" + m_imageResources + " >>";
    if (!m_stateResources.isEmpty())
        resources += " /ExtGState <<" + m_stateResources + " >>";
    if (!m_shadingResources.isEmpty())
        resources += " /Shading <<" + m_shadingResources + " >>";
    writeRaw(resources + " >>\nendobj\n");

    beginObject(kPages);
    QByteArray kids;
    kids.reserve(m_pages.size() * 10);
    for (int p : std::as_const(m_pages))
        kids += num(p) + " 0 R ";
    writeRaw("<< /Type /Pages /Kids [" + kids + "] /Count " + num(m_pages.size()) + " >>\nendobj\n");

    beginObject(kCatalog);
    writeRaw(QByteArray("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"));

    beginObject(kInfo);
    QByteArray info("<<\n");
    auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            info += QByteArray(key) + ' ' + pdfTextString(value) + '\n';
    };
    add("/Title", m_settings.title);
    add("/Author", m_settings.author);
    add("/Subject", m_settings.subject);
    add("/Creator", m_settings.creator);
    add("/Producer", QStringLiteral("Gerador de Relatórios"));
    info += "/CreationDate (D:" + m_created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)\n>>\nendobj\n";
    writeRaw(info);

    // The table starts at the current offset. Each entry is exactly 20 bytes, ten digits, a space,
    // five digits, " n" and a space with a newline, as the format requires, so the entry's length
    // is appended without a terminator.
    const qint64 xref = m_position;
    QByteArray table = "xref\n0 " + num(qint64(m_offsets.size())) + "\n0000000000 65535 f \n";
    table.reserve(int(m_offsets.size()) * 20 + 64);
    char entry[24];
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(m_offsets[i]));
        table.append(entry, 20);
    }
    table += "trailer\n<< /Size " + num(qint64(m_offsets.size())) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
             num(xref) + "\n%%EOF\n";
    writeRaw(table);
    // Returns false when any write to the device failed.
    flush();
    return !m_failed;
}

// ------------------------------------------------------------------ page content

void PdfWriter::number(double v) { appendNumber(m_content, v); }

void PdfWriter::endText()
{
    if (m_inText) {
        m_content += "ET\n";
        m_inText = false;
    }
}

// The start of the next text: the first one of a text object placed, the others moved to
// from the one before (from where the reader puts it, so that roundings do not add up).
void PdfWriter::moveText(double x, double y)
{
    if (!m_textPlaced) {
        m_content += "1 0 0 -1 ";
        m_textX = rounded(x);
        m_textY = rounded(y);
        appendNumber(m_content, m_textX);
        appendNumber(m_content, m_textY);
        m_content += "Tm ";
        m_textPlaced = true;
        return;
    }
    const double dx = rounded(x - m_textX), dy = rounded(m_textY - y);
    m_textX += dx;
    m_textY -= dy;
    appendNumber(m_content, dx);
    appendNumber(m_content, dy);
    m_content += "Td ";
}

// q is not allowed inside a text object, so text is ended first; the cached state is pushed so
// that restore brings back what Q restores.
void PdfWriter::save()
{
    endText();
    m_content += "q\n";
    m_saved.append(m_state);
}

void PdfWriter::restore()
{
    // A restore with no matching save is ignored, so q and Q stay balanced.
    if (m_saved.isEmpty())
        return;
    endText();
    m_content += "Q\n";
    m_state = m_saved.takeLast();
}

void PdfWriter::clipRect(const QRectF& r)
{
    endText();
    appendRect(r);
    m_content += "W n\n";
}

// One ExtGState object for each pair of alphas, reused through the key with the fill alpha in the
// high byte: for example, (128, 255) gives 0x80FF. Names are /G0, /G1 and so on in the order first
// asked for.
QByteArray PdfWriter::alphaState(int fillAlpha, int strokeAlpha)
{
    const int key = (fillAlpha << 8) | strokeAlpha;
    auto it = m_states.constFind(key);
    if (it != m_states.constEnd())
        return *it;
    const int id = newObject();
    beginObject(id);
    QByteArray dict = "<< /Type /ExtGState /ca ";
    appendNumber(dict, fillAlpha / 255.0);
    dict += "/CA ";
    appendNumber(dict, strokeAlpha / 255.0);
    writeRaw(dict + ">>\nendobj\n");
    const QByteArray name = "/G" + num(m_states.size());
    m_stateResources += ' ' + name + ' ' + num(id) + " 0 R";
    m_states.insert(key, name);
    return name;
}

void PdfWriter::alpha(int fill, int stroke)
{
    if (fill == m_state.fillAlpha && stroke == m_state.strokeAlpha)
        return;
    m_content += alphaState(fill, stroke) + " gs\n";
    m_state.fillAlpha = fill;
    m_state.strokeAlpha = stroke;
}

// An equal red, green and blue is written as one grey value with g or G, and op's first letter
// tells fill from stroke. Example: (128, 128, 128) gives "0.502 g".
void PdfWriter::color(const QColor& c, const char* op)
{
    if (c.red() == c.green() && c.green() == c.blue()) {
        appendNumber(m_content, c.redF());
        m_content += op[0] == 'r' ? "g\n" : "G\n";
        return;
    }
    m_content += colorComponents(c);
    m_content += op;
    m_content += '\n';
}

// The colour operator is skipped when the cached colour already matches; the alpha is compared
// separately and emitted through an ExtGState, because PDF colours carry no alpha.
void PdfWriter::setColor(const QColor& c, bool fill)
{
    const QRgb rgb = c.rgba();
    QRgb& current = fill ? m_state.fill : m_state.stroke;
    bool& set = fill ? m_state.fillSet : m_state.strokeSet;
    if (!set || current != rgb) {
        color(c, fill ? "rg" : "RG");
        current = rgb;
        set = true;
    }
    if (fill && c.alpha() != m_state.fillAlpha)
        alpha(c.alpha(), m_state.strokeAlpha);
    else if (!fill && c.alpha() != m_state.strokeAlpha)
        alpha(m_state.fillAlpha, c.alpha());
}

// Written only when the width changes; the cached width is restored along with Q.
void PdfWriter::setLineWidth(double width)
{
    if (width != m_state.lineWidth) {
        appendNumber(m_content, width);
        m_content += "w\n";
        m_state.lineWidth = width;
    }
}

void PdfWriter::appendRect(const QRectF& r)
{
    appendNumber(m_content, r.x());
    appendNumber(m_content, r.y());
    appendNumber(m_content, r.width());
    appendNumber(m_content, r.height());
    m_content += "re ";
}

void PdfWriter::fillRect(const QRectF& r, const QColor& c)
{
    endText();
    setColor(c, true);
    appendRect(r);
    m_content += "f\n";
}

void PdfWriter::strokeRect(const QRectF& r, const QColor& c, double width)
{
    endText();
    setColor(c, false);
    setLineWidth(width);
    appendRect(r);
    m_content += "S\n";
}

void PdfWriter::line(const QPointF& from, const QPointF& to, const QColor& c, double width)
{
    endText();
    setColor(c, false);
    setLineWidth(width);
    appendNumber(m_content, from.x());
    appendNumber(m_content, from.y());
    m_content += "m ";
    appendNumber(m_content, to.x());
    appendNumber(m_content, to.y());
    m_content += "l S\n";
}

// An exact QRawFont seen before returns its index at once. Otherwise a face with the same family,
// style name, weight and style shares the entry, so one subset serves every size. The index is the
// face's position in m_faces and also its /F name.
int PdfWriter::faceOf(const QRawFont& raw)
{
    for (const auto& known : std::as_const(m_rawFaces))
        if (known.first == raw)
            return known.second;
    // Other sizes of a face share its embedded font.
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName();
    int index = -1;
    for (size_t i = 0; i < m_faces.size() && index < 0; ++i) {
        const QRawFont& other = m_faces[i]->face.rawFont();
        if (other.familyName() + QLatin1Char('|') + other.styleName() == key && other.weight() == raw.weight() &&
            other.style() == raw.style())
            index = int(i);
    }
    if (index < 0) {
        m_faces.push_back(std::make_unique<Face>(raw));
        index = int(m_faces.size()) - 1;
        Face& f = *m_faces.back();
        if (f.face.isValid()) {
            f.object = newObject();
            f.name = "/F" + num(index);
            m_fontResources += ' ' + f.name + ' ' + num(f.object) + " 0 R";
        }
    }
    m_rawFaces.append({raw, index});
    return index;
}

void PdfWriter::glyphs(const QGlyphRun& run, const QPointF& origin, double scale, const QColor& color)
{
    const QList<quint32> ids = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const int n = int(qMin(ids.size(), positions.size()));
    if (n == 0)
        return;
    const QRawFont raw = run.rawFont();
    const int fontIndex = faceOf(raw);
    Face& f = *m_faces[size_t(fontIndex)];
    if (!f.face.isValid()) {
        glyphPaths(run, origin, scale, color);
        return;
    }
    PdfFontFace& face = f.face;
    const double size = raw.pixelSize() * scale;
    if (size <= 0)
        return;
    if (!m_inText) {
        m_content += "BT\n";
        m_inText = true;
        m_textPlaced = false;
    }
    setColor(color, true);
    if (fontIndex != m_state.font || size != m_state.fontSize) {
        m_content += f.name + ' ';
        appendNumber(m_content, size);
        m_content += "Tf\n";
        m_state.font = fontIndex;
        m_state.fontSize = size;
    }
    const double perUnit = size / 1000.0;
    double penX = 0, lineY = 0;
    bool open = false; // inside "(...)"
    for (int i = 0; i < n; ++i) {
        const double x = origin.x() + positions[i].x() * scale;
        const double y = origin.y() + positions[i].y() * scale;
        if (i == 0 || std::abs(y - lineY) > 0.001) {
            if (i > 0)
                m_content += open ? ")] TJ\n" : "] TJ\n";
            moveText(x, y);
            m_content += "[(";
            open = true;
            penX = m_textX;
            lineY = y;
        } else {
            // Kerning and the like. Differences under a fiftieth of a point (the roundings of the
            // layout's advances) stay unwritten: the next glyph is measured from where the reader's
            // pen is, so they do not add up.
            const double adjust = std::round(-(x - penX) / perUnit);
            if (adjust != 0 && std::abs(x - penX) >= kLeastMove) {
                if (open)
                    m_content += ") ";
                appendNumber(m_content, adjust);
                m_content += '(';
                open = true;
                penX -= adjust * perUnit;
            }
        }
        const quint32 g = ids[i];
        // Marking the glyph as used puts its outline into the subset written by finish.
        face.use(g);
        appendGlyph(m_content, g);
        penX += face.width(g) * perUnit;
    }
    m_content += ")] TJ\n";

    // Decoration rectangles are offset and scaled exactly like glyph positions; fillRect ends the
    // text object before drawing them.
    for (const QRectF& l : textDecorations(run))
        fillRect(QRectF(origin + l.topLeft() * scale, l.size() * scale), color);
}

// A face without TrueType outlines: its glyphs as filled paths.
void PdfWriter::glyphPaths(const QGlyphRun& run, const QPointF& origin, double scale, const QColor& color)
{
    endText();
    setColor(color, true);
    const QRawFont raw = run.rawFont();
    const QList<quint32> ids = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (int i = 0; i < qMin(ids.size(), positions.size()); ++i) {
        const QPainterPath path = raw.pathForGlyph(ids[i]);
        const QPointF at = origin + positions[i] * scale;
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPainterPath::Element el = path.elementAt(e);
            if (el.type == QPainterPath::CurveToDataElement)
                continue;
            auto put = [&](const QPainterPath::Element& p) {
                appendNumber(m_content, at.x() + p.x * scale);
                appendNumber(m_content, at.y() + p.y * scale);
            };
            if (el.type == QPainterPath::MoveToElement) {
                put(el);
                m_content += "m\n";
            } else if (el.type == QPainterPath::LineToElement) {
                put(el);
                m_content += "l\n";
            } else if (e + 2 < path.elementCount()) {
                put(el);
                put(path.elementAt(e + 1));
                put(path.elementAt(e + 2));
                m_content += "c\n";
            }
        }
        m_content += "f\n";
    }
}

// ------------------------------------------------------------------ pictures and gradients

QByteArray PdfWriter::imageName(const QImage& source, qint64 key)
{
    auto it = m_images.constFind(key);
    if (it != m_images.constEnd())
        return *it;
    const int w = source.width(), h = source.height();
    const bool gray = source.isGrayscale();
    const bool alpha = source.hasAlphaChannel();
    const QImage img = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray pixels, mask;
    pixels.reserve(w * h * (gray ? 1 : 3));
    bool translucent = false;
    if (alpha)
        mask.reserve(w * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            if (gray) {
                pixels.append(char(qRed(p)));
            } else {
                const char rgb[3] = {char(qRed(p)), char(qGreen(p)), char(qBlue(p))};
                pixels.append(rgb, 3);
            }
            if (alpha) {
                mask.append(char(qAlpha(p)));
                translucent = translucent || qAlpha(p) != 255;
            }
        }
    }
    const QByteArray size = "/Width " + num(w) + " /Height " + num(h) + " /BitsPerComponent 8";
    int maskObject = 0;
    if (translucent) {
        maskObject = newObject();
        writeStream(maskObject, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray", mask);
    }
    const int id = newObject();
    writeStream(id,
                "/Type /XObject /Subtype /Image " + size + (gray ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB") +
                    " /Interpolate true" + (maskObject ? " /SMask " + num(maskObject) + " 0 R" : QByteArray()),
                pixels);
    const QByteArray name = "/I" + num(m_images.size());
    m_imageResources += ' ' + name + ' ' + num(id) + " 0 R";
    m_images.insert(key, name);
    return name;
}

// The matrix maps the image's unit square onto r, with the height negated and y shifted by the
// height because image space starts at the bottom-left while the page's y points down. Example: r
// of (10, 20, 100, 50) gives "100 0 0 -50 10 70 cm".
void PdfWriter::image(const QImage& img, qint64 key, const QRectF& r)
{
    if (img.isNull() || r.isEmpty())
        return;
    const QByteArray name = imageName(img, key);
    save();
    appendNumber(m_content, r.width());
    m_content += "0 0 ";
    appendNumber(m_content, -r.height());
    appendNumber(m_content, r.x());
    appendNumber(m_content, r.y() + r.height());
    m_content += "cm " + name + " Do\n";
    restore();
}

QByteArray PdfWriter::shading(const QGradient& g)
{
    // Only linear and radial gradients become shadings; for any other type an empty name comes
    // back, and the paint engine then falls back to the brush colour.
    if (g.type() != QGradient::LinearGradient && g.type() != QGradient::RadialGradient)
        return QByteArray();
    QGradientStops stops = g.stops();
    if (stops.isEmpty())
        return QByteArray();
    // Stops are padded to 0 and 1 so the function covers its whole domain.
    if (stops.first().first > 0)
        stops.prepend({0.0, stops.first().second});
    if (stops.last().first < 1)
        stops.append({1.0, stops.last().second});
    auto interpolation = [](const QColor& a, const QColor& b) {
        return "<< /FunctionType 2 /Domain [0 1] /C0 [" + colorComponents(a) + "] /C1 [" + colorComponents(b) +
               "] /N 1 >>";
    };
    QByteArray function;
    // Two stops need one interpolation; more need a stitching function. Example: stops at 0, 0.3
    // and 1 give two functions, /Bounds [0.3] and /Encode [0 1 0 1].
    if (stops.size() <= 2) {
        function = interpolation(stops.first().second, stops.last().second);
    } else {
        QByteArray functions, bounds, encode;
        for (int i = 0; i + 1 < stops.size(); ++i) {
            functions += interpolation(stops[i].second, stops[i + 1].second) + ' ';
            if (i > 0)
                appendNumber(bounds, stops[i].first);
            encode += "0 1 ";
        }
        function = "<< /FunctionType 3 /Domain [0 1] /Functions [" + functions + "] /Bounds [" + bounds +
                   "] /Encode [" + encode + "] >>";
    }
    QByteArray coords;
    if (g.type() == QGradient::LinearGradient) {
        const auto& l = static_cast<const QLinearGradient&>(g);
        appendNumber(coords, l.start().x());
        appendNumber(coords, l.start().y());
        appendNumber(coords, l.finalStop().x());
        appendNumber(coords, l.finalStop().y());
    } else {
        // The focal circle is the starting circle and the outer circle the ending one, matching
        // the order of a radial shading's coordinates.
        const auto& r = static_cast<const QRadialGradient&>(g);
        appendNumber(coords, r.focalPoint().x());
        appendNumber(coords, r.focalPoint().y());
        appendNumber(coords, r.focalRadius());
        appendNumber(coords, r.center().x());
        appendNumber(coords, r.center().y());
        appendNumber(coords, r.radius());
    }
    // Shadings are not cached, so each call writes a new object; /Extend carries the end colours
    // beyond both ends of the gradient.
    const int id = newObject();
    beginObject(id);
    writeRaw("<< /ShadingType " + QByteArray(g.type() == QGradient::LinearGradient ? "2" : "3") +
             " /ColorSpace /DeviceRGB /Coords [" + coords + "] /Function " + function +
             " /Extend [true true] >>\nendobj\n");
    const QByteArray name = "/S" + num(m_shadings++);
    m_shadingResources += ' ' + name + ' ' + num(id) + " 0 R";
    return name;
}

} // namespace platform::report
