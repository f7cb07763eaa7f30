#pragma once
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

class QGlyphRun;
class QGradient;
class QImage;
class QIODevice;
class QRawFont;

namespace platform::report {

class PdfFontFace;

// How a PDF document is written.
struct PdfSettings {
    bool compressed = true;   // streams compressed (off: page content, fonts and pictures stored plain)
    bool background = false;  // an opaque white page behind the content (off: transparent pages)
    QString title;
    QString author;
    QString subject;
    QString creator;
};

// A PDF text string: printable ASCII as a literal string with ( ) \ escaped, anything else as
// UTF-16BE with its byte-order mark in hexadecimal.
QByteArray pdfTextString(const QString& text);

// Operators of a page being written: a byte buffer with cheap appends.
class PdfContent {
public:
    PdfContent() = default;
    PdfContent(const PdfContent&) = delete;
    PdfContent& operator=(const PdfContent&) = delete;
    ~PdfContent() { std::free(m_data); }

    PdfContent& operator+=(const char* s) { return append(s, std::strlen(s)); }
    PdfContent& operator+=(char c) { return append(&c, 1); }
    PdfContent& operator+=(const QByteArray& b) { return append(b.constData(), size_t(b.size())); }
    PdfContent& append(const char* s, size_t n)
    {
        if (m_size + n > m_capacity)
            grow(m_size + n);
        std::memcpy(m_data + m_size, s, n);
        m_size += n;
        return *this;
    }
    const char* data() const { return m_data ? m_data : ""; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    void clear() { m_size = 0; }
    void release()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    void grow(size_t needed)
    {
        const size_t capacity = std::max(needed, std::max<size_t>(2 * m_capacity, 65536));
        char* data = static_cast<char*>(std::realloc(m_data, capacity));
        if (!data)
            throw std::bad_alloc();
        m_data = data;
        m_capacity = capacity;
    }
    char* m_data = nullptr;
    size_t m_size = 0, m_capacity = 0;
};

// Writes a PDF file in one pass, page after page: each page's content is written when the page
// ends; pictures when first drawn; the fonts, as subsets of the glyphs used, at the end.
// Page coordinates are points from the page's top-left corner, y downwards.
class PdfWriter {
public:
    PdfWriter(QIODevice* out, const PdfSettings& settings);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    void beginPage(const QSizeF& size);
    void endPage();
    int pageCount() const { return int(m_pages.size()); }
    // The fonts, page tree, document information and cross-reference table. False when the
    // output refused a write (the device's error tells why).
    bool finish();

    // Drawing on the current page.
    void fillRect(const QRectF& r, const QColor& color);
    void strokeRect(const QRectF& r, const QColor& color, double width);
    void line(const QPointF& from, const QPointF& to, const QColor& color, double width);
    // A shaped run: positions in units of 1/scale points, placed at origin (points).
    void glyphs(const QGlyphRun& run, const QPointF& origin, double scale, const QColor& color);
    // A picture stretched over the rectangle of the current user space; key names the picture for reuse.
    void image(const QImage& image, qint64 key, const QRectF& target);
    void save();
    void restore();
    void clipRect(const QRectF& r);

    // For a paint engine: raw operators after endText(), resources by name.
    PdfContent& content() { return m_content; }
    void endText();
    void number(double v); // appends the number and a space
    QByteArray alphaState(int fillAlpha, int strokeAlpha);         // "/Gn" (alphas 0-255)
    QByteArray shading(const QGradient& gradient);                 // "/Shn", null when not a gradient
    QByteArray imageName(const QImage& image, qint64 key);        // "/In"

private:
    struct Face;
    struct Deflater;
    struct State {
        QRgb fill = 0, stroke = 0;
        bool fillSet = false, strokeSet = false;
        double lineWidth = -1;
        int font = -1;
        double fontSize = 0;
        int fillAlpha = 255, strokeAlpha = 255;
    };
    int newObject();
    void beginObject(int id);
    void writeRaw(const QByteArray& bytes);
    void writeRaw(const char* data, qint64 size);
    void flush();
    void writeStream(int id, const QByteArray& dictionary, const char* data, qint64 size);
    void writeStream(int id, const QByteArray& dictionary, const QByteArray& data)
    {
        writeStream(id, dictionary, data.constData(), data.size());
    }
    void writeFont(const Face& face);
    int faceOf(const QRawFont& raw);
    void moveText(double x, double y);
    void glyphPaths(const QGlyphRun& run, const QPointF& origin, double scale, const QColor& color);
    void setColor(const QColor& c, bool fill);
    void setLineWidth(double width);
    void appendRect(const QRectF& r);
    void color(const QColor& c, const char* op);
    void alpha(int fill, int stroke);

    QIODevice* m_out;
    PdfSettings m_settings;
    std::unique_ptr<Deflater> m_deflater;
    QDateTime m_created;
    QByteArray m_buffer;
    qint64 m_position = 0;
    bool m_failed = false;
    std::vector<qint64> m_offsets; // by object number (0 unused)
    QVector<int> m_pages;           // page objects
    PdfContent m_content;
    QSizeF m_pageSize;
    bool m_inPage = false;
    bool m_inText = false;
    bool m_textPlaced = false; // the text object's line matrix is set
    double m_textX = 0, m_textY = 0;
    State m_state;
    QVector<State> m_saved;
    // Resources shared by every page.
    QByteArray m_fontResources, m_imageResources, m_stateResources, m_shadingResources;
    std::vector<std::unique_ptr<Face>> m_faces;
    QVector<QPair<QRawFont, int>> m_rawFaces; // raw fonts met so far and their face
    QHash<qint64, QByteArray> m_images;
    QHash<int, QByteArray> m_states;
    int m_shadings = 0;
};

} // namespace platform::report
