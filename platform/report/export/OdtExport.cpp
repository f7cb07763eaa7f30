/*
 * Writes the report as an OpenDocument text document in which every report item is a frame or
 * shape placed absolutely on its page. TextContent turns each prepared page into draw elements:
 * boxes, lines, pictures, plain and formatted text. It collects the automatic styles they need
 * into `styles` and the pictures into `media`. render calls TextContent::page twice per page,
 * first without output so every style is defined before content.xml's style block, then with
 * output a page at a time. Afterwards one empty paragraph per page creates the pages the frames
 * are anchored to. The page size and orientation come from the first page.
 */
#include "platform/report/export/OdtExport.h"

#include "platform/report/export/DocumentItems.h"
#include "platform/report/export/ExportPictures.h"
#include "platform/report/export/OpenDocumentPackage.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/XmlBytes.h"
#include "platform/report/export/ZipPackage.h"

#include <QHash>

#include <array>
#include <cstring>

namespace platform::report {

namespace {
// Two decimals and a unit, for example "12.50pt"; points() caches exactly this text.
QString pt(double v) { return QString::number(v, 'f', 2) + QStringLiteral("pt"); }

// The report's horizontal alignment as an OpenDocument text-align value.
QString textAlign(int alignment)
{
    return byHorizontalAlignment(alignment, QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("center"),
                                 QStringLiteral("justify"));
}

// content.xml of a text document, page by page: every item a frame or shape anchored to its
// page, and the automatic styles they use (one per look, named in the order met).
class TextContent {
public:
    // The flags say whether pictures are exported and whether rectangle fills are kept.
    TextContent(const PreparedReport& report, bool pictures, bool background)
        : m_report(report), m_pictures(pictures), m_background(background), m_pictureStore(report)
    {
    }
    // With `out`, appends the frames of page `p`; without, only meets the styles they use
    // (the styles come before the frames in the file).
    void page(int p, QByteArray* out);

    // Starts with two fixed styles. fr1 is a borderless, unfilled frame placed from the page's
    // top-left corner and run through by text, which every picture and text frame uses. PB is an
    // empty paragraph that begins a new page.
    QString styles = QStringLiteral(
        "<style:style style:name=\"fr1\" style:family=\"graphic\"><style:graphic-properties fo:border=\"none\" "
        "fo:padding=\"0pt\" style:wrap=\"run-through\" style:run-through=\"foreground\" style:vertical-pos=\"from-top\" "
        "style:vertical-rel=\"page\" style:horizontal-pos=\"from-left\" style:horizontal-rel=\"page\" draw:fill=\"none\" "
        "draw:stroke=\"none\"/></style:style>\n"
        "<style:style style:name=\"PB\" style:family=\"paragraph\"><style:paragraph-properties fo:break-before=\"page\"/>"
        "</style:style>\n");
    // Each picture appears once, in the order the writing pass first places it, as its path in the
    // package and its PNG bytes.
    QList<QPair<QString, QByteArray>> media; // the pictures, as the pages meet them

private:
    // The style of `key`, named `prefix`N and defined by `define(name)` the first time it is asked for.
    template <typename Define>
    QByteArray styleFor(const QString& key, const QString& prefix, const Define& define)
    {
        // A key met before returns the name it was given, so equal looks share one style.
        auto it = m_named.constFind(key);
        if (it != m_named.constEnd())
            return *it;
        // One counter serves every prefix, so numbers are shared across kinds. A first paragraph
        // style is P1, and a shape style met next is gr2, not gr1.
        const QString name = prefix + QString::number(m_named.size() + 1);
        m_named.insert(key, name.toLatin1());
        styles += define(name);
        return name.toLatin1();
    }
    const QByteArray& paragraphStyle(const TextItem& t);
    QByteArray shapeStyle(const QColor& fill, const QColor& stroke, double width);
    QByteArray richParagraphStyle(int alignment);
    QByteArray runStyle(const RichRun& run);
    // A length in points, as pt() writes it.
    void points(XmlBytes& x, double v);
    // A frame anchored to page `p`; what it holds goes between frameBegin and frameEnd.
    void frameBegin(XmlBytes& x, int p, const QByteArray& style, const QRectF& r);
    static void frameEnd(XmlBytes& x) { x << "</draw:frame>\n"; }
    // Opens a shape (or frame) `element` anchored to page `p`: its style, its name (`name` and
    // its number), page, place and size (or ends) as `names` say, and z; the caller ends the tag.
    void shapeBegin(XmlBytes& x, int p, const char* element, const char* name, const QByteArray& style,
                    const char* const (&names)[4], const double (&values)[4]);
    static constexpr const char* kBox[4] = {"svg:x", "svg:y", "svg:width", "svg:height"};
    static constexpr const char* kEnds[4] = {"svg:x1", "svg:y1", "svg:x2", "svg:y2"};

    const PreparedReport& m_report;
    const bool m_pictures;
    const bool m_background;
    ExportPictures m_pictureStore;
    QHash<QString, QByteArray> m_named;
    // A faster lookup in front of styleFor for plain texts, keyed by font index, alignment and RGB
    // value.
    QHash<QPair<QPair<int, int>, QRgb>, QByteArray> m_textStyles; // by font, alignment and colour
    // The lengths written last, by their bits (pages repeat the same few places and sizes).
    struct Points {
        quint64 bits = 0;
        bool used = false;
        char text[30];
        qsizetype size = 0;
    };
    // A cache of formatted lengths with one entry per slot; a new value in a taken slot replaces
    // the old one.
    std::array<Points, 1024> m_points;
    int m_frameNo = 0;
};

void TextContent::points(XmlBytes& x, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The top 10 bits of the mixed product pick one of the 1024 slots. The key is the double's bit
    // pattern, so values that compare equal but differ in bits, such as 0.0 and -0.0, are cached
    // apart.
    Points& known = m_points[((bits ^ (bits >> 31)) * 0x9E3779B97F4A7C15ULL) >> 54];
    if (!known.used || known.bits != bits) {
        const QByteArray text = pt(v).toLatin1();
        // Text longer than the slot's buffer is written directly and not cached.
        if (text.size() > qsizetype(sizeof known.text)) {
            x << text;
            return;
        }
        std::memcpy(known.text, text.constData(), size_t(text.size()));
        known.size = text.size();
        known.bits = bits;
        known.used = true;
    }
    // On a hit the stored text is copied out without formatting the number again.
    x.put(known.text, known.size);
}

const QByteArray& TextContent::paragraphStyle(const TextItem& t)
{
    // The reference into the hash is filled on the first miss; later texts with the same font,
    // alignment and colour return it directly.
    QByteArray& style = m_textStyles[qMakePair(qMakePair(t.font, t.alignment), t.color.rgb())];
    if (!style.isEmpty())
        return style;
    const QString align = textAlign(t.alignment);
    const QString props = textProperties(fontOf(m_report, t.font), t.color);
    // Different font indices that resolve to the same look share one P style, because styleFor is
    // keyed by the style's text.
    style = styleFor(align + props, QStringLiteral("P"), [&](const QString& name) {
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:paragraph-properties "
                              "fo:text-align=\"%2\" fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/>%3</style:style>\n")
            .arg(name, align, props);
    });
    return style;
}

// Graphic styles of frames and lines: fill (or none) and stroke (or none).
QByteArray TextContent::shapeStyle(const QColor& fill, const QColor& stroke, double width)
{
    // A fully transparent fill counts as no fill.
    const bool filled = fill.isValid() && fill.alpha() > 0;
    // The key holds fill, stroke colour and width, so each combination gets one gr style. An
    // invalid stroke colour means no stroke, whatever the width.
    const QString key = QStringLiteral("shape%1|%2|%3")
                            .arg(filled ? fill.name() : QString(), stroke.isValid() ? stroke.name() : QString())
                            .arg(width);
    return styleFor(key, QStringLiteral("gr"), [&](const QString& name) {
        QString props = filled ? QStringLiteral("draw:fill=\"solid\" draw:fill-color=\"%1\"").arg(fill.name())
                               : QStringLiteral("draw:fill=\"none\"");
        props += stroke.isValid()
                     ? QStringLiteral(" draw:stroke=\"solid\" svg:stroke-width=\"%1\" svg:stroke-color=\"%2\"")
                           .arg(pt(width), stroke.name())
                     : QStringLiteral(" draw:stroke=\"none\"");
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"graphic\"><style:graphic-properties %2 "
                              "style:wrap=\"run-through\" style:run-through=\"foreground\" "
                              "style:vertical-pos=\"from-top\" style:vertical-rel=\"page\" "
                              "style:horizontal-pos=\"from-left\" style:horizontal-rel=\"page\"/></style:style>\n")
            .arg(name, props);
    });
}

// Paragraph (by alignment) and text (by look) styles of formatted text.
QByteArray TextContent::richParagraphStyle(int alignment)
{
    const QString align = textAlign(alignment);
    // The "rich" prefix keeps these keys apart from plain paragraph keys, which start with the
    // same alignment text.
    return styleFor(QStringLiteral("rich") + align, QStringLiteral("RP"), [&](const QString& name) {
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:paragraph-properties "
                              "fo:text-align=\"%2\" fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/></style:style>\n")
            .arg(name, align);
    });
}

QByteArray TextContent::runStyle(const RichRun& run)
{
    const QString props = textProperties(run.font, run.color);
    // One T style per distinct font and colour of a run.
    return styleFor(QStringLiteral("run") + props, QStringLiteral("T"), [&](const QString& name) {
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"text\">%2</style:style>\n").arg(name, props);
    });
}

void TextContent::shapeBegin(XmlBytes& x, int p, const char* element, const char* name, const QByteArray& style,
                             const char* const (&names)[4], const double (&values)[4])
{
    // Frames are only opened in the writing pass, so the first one written is number 1 with
    // z-index 0.
    ++m_frameNo;
    x << "<";
    x.raw(element);
    x << " draw:style-name=\"" << style << "\" draw:name=\"";
    x.raw(name);
    // Page numbers in the file count from 1.
    x << m_frameNo << "\" text:anchor-type=\"page\" text:anchor-page-number=\"" << (p + 1) << "\"";
    for (int i = 0; i < 4; ++i) {
        x << " ";
        x.raw(names[i]);
        x << "=\"";
        points(x, values[i]);
        x << "\"";
    }
    x << " draw:z-index=\"" << (m_frameNo - 1) << "\""; // z from 0 without gaps, or office suites hide frames
}

void TextContent::frameBegin(XmlBytes& x, int p, const QByteArray& style, const QRectF& r)
{
    // A frame's place and size come from the rectangle's left, top, width and height.
    shapeBegin(x, p, "draw:frame", "Quadro", style, kBox, {r.left(), r.top(), r.width(), r.height()});
    x << ">";
}

void TextContent::page(int p, QByteArray* out)
{
    const PreparedPage& page = m_report.pages[p];
    QByteArray none;
    // The style pass has no output, so a throwaway buffer gives the writer a target.
    XmlBytes x(out ? *out : none);
    for (const DocumentItem& d : documentItems(m_report, page, m_pictures)) {
        const int at = d.item.index;
        switch (d.kind()) {
        case ItemList::Rects: {
            const RectItem& r = page.rects[at];
            // With backgrounds off, rectangles keep only their frame lines.
            const QColor fill = m_background ? r.fill : QColor();
            // A rectangle with neither a visible fill nor a frame draws nothing and gets no
            // element.
            if (!(fill.isValid() && fill.alpha() > 0) && !r.frame.isValid())
                break;
            const QByteArray style = shapeStyle(fill, r.frame, r.frameWidth);
            // In the style pass only the style is met; the same shape style is found again when
            // writing.
            if (!out)
                break;
            shapeBegin(x, p, "draw:rect", "Quadro", style, kBox,
                       {r.rect.left(), r.rect.top(), r.rect.width(), r.rect.height()});
            x << "/>\n";
            break;
        }
        case ItemList::Lines: {
            const LineItem& l = page.lines[at];
            const QByteArray style = shapeStyle(QColor(), l.color, l.width);
            if (!out)
                break;
            shapeBegin(x, p, "draw:line", "Linha", style, kEnds, {l.from.x(), l.from.y(), l.to.x(), l.to.y()});
            x << "/>\n";
            break;
        }
        case ItemList::Images:
        case ItemList::Charts:
        case ItemList::Gradients: {
            if (!out)
                break;
            // Pictures are placed only in the writing pass, because they need no style beyond the
            // fixed fr1.
            const ExportPictures::Placed pic = m_pictureStore.place(page, d.item, d.bars);
            if (pic.png.isEmpty())
                break;
            const QString name = QStringLiteral("Pictures/img%1.png").arg(pic.id);
            // A picture placed again reuses its earlier id and file, so only the first placement
            // adds it to the package.
            if (pic.added)
                media.append({name, pic.png});
            frameBegin(x, p, QByteArrayLiteral("fr1"), d.rect);
            x << "<draw:image xlink:href=\"" << name.toUtf8()
              << "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>";
            frameEnd(x);
            break;
        }
        case ItemList::Texts: {
            const TextItem& t = page.texts[at];
            const QByteArray& style = paragraphStyle(t);
            if (!out)
                break;
            frameBegin(x, p, QByteArrayLiteral("fr1"), t.rect);
            x << "<draw:text-box>";
            // Each line of the text becomes a paragraph with the text's style.
            for (QStringView line : QStringView(t.text).split(QLatin1Char('\n'))) {
                x << "<text:p text:style-name=\"" << style << "\">";
                // Carriage returns are removed, and only lines containing one are copied to do so.
                if (line.contains(QLatin1Char('\r')))
                    x.text(line.toString().remove(QLatin1Char('\r')));
                else
                    x.text(line);
                x << "</text:p>";
            }
            x << "</draw:text-box>";
            frameEnd(x);
            break;
        }
        case ItemList::RichTexts: {
            const RichTextItem& rt = page.richTexts[at];
            // The HTML is parsed into paragraphs and runs in both passes, so both meet the same
            // styles.
            const QVector<RichParagraph> paragraphs = richParagraphs(rt.html);
            // Style pass: defines the paragraph and run styles the writing pass will look up.
            if (!out) {
                for (const RichParagraph& par : paragraphs) {
                    richParagraphStyle(par.alignment);
                    for (const RichRun& run : par.runs)
                        runStyle(run);
                }
                break;
            }
            frameBegin(x, p, QByteArrayLiteral("fr1"), rt.rect);
            x << "<draw:text-box>";
            for (const RichParagraph& par : paragraphs) {
                x << "<text:p text:style-name=\"" << richParagraphStyle(par.alignment) << "\">";
                for (const RichRun& run : par.runs) {
                    x << "<text:span text:style-name=\"" << runStyle(run) << "\">";
                    const QStringList lines = run.text.split(QLatin1Char('\n'));
                    // Line breaks inside a run stay in its paragraph as explicit line breaks
                    // instead of starting new paragraphs.
                    for (int i = 0; i < lines.size(); ++i) {
                        if (i > 0)
                            x << "<text:line-break/>";
                        x.text(lines[i]);
                    }
                    x << "</text:span>";
                }
                x << "</text:p>";
            }
            x << "</draw:text-box>";
            frameEnd(x);
            break;
        }
        }
    }
}
} // namespace

QByteArray OdtExport::render(const PreparedReport& report) const
{
    // With no pages, 595 by 842 points is used.
    const QSizeF size = report.pages.isEmpty() ? QSizeF(595, 842) : report.pages.first().size;
    OpenDocumentParts parts;
    parts.mimeType = QStringLiteral("application/vnd.oasis.opendocument.text");
    parts.title = report.title;
    parts.creator = creator;
    parts.language = language;
    // One page layout with zero margins, so frames anchored from the page's corner land at the
    // report's coordinates. It is landscape when the first page is wider than tall.
    parts.styles = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles %1><office:styles>"
                                  "<style:default-style style:family=\"paragraph\"><style:paragraph-properties "
                                  "fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/></style:default-style></office:styles>"
                                  "<office:automatic-styles><style:page-layout style:name=\"pm1\">"
                                  "<style:page-layout-properties fo:page-width=\"%2\" fo:page-height=\"%3\" "
                                  "style:print-orientation=\"%4\" fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\" "
                                  "fo:margin-left=\"0pt\" fo:margin-right=\"0pt\"/></style:page-layout>"
                                  "</office:automatic-styles><office:master-styles><style:master-page "
                                  "style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles>"
                                  "</office:document-styles>\n")
                       .arg(openDocumentNamespaces(), pt(size.width()), pt(size.height()),
                            size.width() > size.height() ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    return openDocumentPackage(parts, [&](ZipPackage& zip, int part) {
        // The styles the frames use come first: met in a pass of their own, then the frames
        // go into the file a page at a time.
        TextContent content(report, pictures, background);
        // Style pass over every page, so content.styles is complete before it is written.
        for (int p = 0; p < report.pages.size(); ++p)
            content.page(p, nullptr);
        zip.write(part, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content %1>"
                                       "<office:automatic-styles>\n%2</office:automatic-styles><office:body><office:text>\n")
                            .arg(openDocumentNamespaces(), content.styles));
        // Truncating keeps the buffer's memory between pages.
        QByteArray frames; // one buffer for every page
        for (int p = 0; p < report.pages.size(); ++p) {
            frames.truncate(0);
            content.page(p, &frames);
            zip.write(part, frames);
        }
        // One empty paragraph per page makes the pages the frames are anchored to.
        QString flow;
        // At least one paragraph is written even with no pages. Each later one starts a new page,
        // so there are as many pages as the report has.
        for (int p = 0; p < qMax(1, int(report.pages.size())); ++p)
            flow += p == 0 ? QStringLiteral("<text:p/>") : QStringLiteral("<text:p text:style-name=\"PB\"/>");
        zip.write(part, flow + QStringLiteral("</office:text></office:body></office:document-content>\n"));
        // content.media is filled only by the writing pass above, so it is handed to the package
        // here.
        parts.pictures = content.media;
    });
}

// Lets the shared export runner handle the file choice and writing, with render producing the
// bytes.
void OdtExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("OpenDocument (*.odt)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
