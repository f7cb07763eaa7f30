#include "platform/report/export/OdtExport.h"

#include "platform/report/export/DocumentItems.h"
#include "platform/report/export/ExportPictures.h"
#include "platform/report/export/OpenDocumentPackage.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/ZipPackage.h"

#include <QHash>

namespace platform::report {

namespace {
QString pt(double v) { return QString::number(v, 'f', 2) + QStringLiteral("pt"); }

QString textAlign(int alignment)
{
    return byHorizontalAlignment(alignment, QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("center"),
                                 QStringLiteral("justify"));
}

// content.xml of a text document, page by page: every item a frame or shape anchored to its
// page, and the automatic styles they use (one per look, named in the order met).
class TextContent {
public:
    TextContent(const PreparedReport& report, bool pictures, bool background)
        : m_report(report), m_pictures(pictures), m_background(background), m_pictureStore(report)
    {
    }
    // With `out`, appends the frames of page `p`; without, only meets the styles they use
    // (the styles come before the frames in the file).
    void page(int p, QString* out);

    QString styles = QStringLiteral(
        "<style:style style:name=\"fr1\" style:family=\"graphic\"><style:graphic-properties fo:border=\"none\" "
        "fo:padding=\"0pt\" style:wrap=\"run-through\" style:run-through=\"foreground\" style:vertical-pos=\"from-top\" "
        "style:vertical-rel=\"page\" style:horizontal-pos=\"from-left\" style:horizontal-rel=\"page\" draw:fill=\"none\" "
        "draw:stroke=\"none\"/></style:style>\n"
        "<style:style style:name=\"PB\" style:family=\"paragraph\"><style:paragraph-properties fo:break-before=\"page\"/>"
        "</style:style>\n");
    QList<QPair<QString, QByteArray>> media; // the pictures, as the pages meet them

private:
    // The style of `key`, named `prefix`N and defined by `define(name)` the first time it is asked for.
    template <typename Define>
    QString styleFor(const QString& key, const QString& prefix, const Define& define)
    {
        auto it = m_named.constFind(key);
        if (it != m_named.constEnd())
            return *it;
        const QString name = prefix + QString::number(m_named.size() + 1);
        m_named.insert(key, name);
        styles += define(name);
        return name;
    }
    QString paragraphStyle(const TextItem& t);
    QString shapeStyle(const QColor& fill, const QColor& stroke, double width);
    QString richParagraphStyle(int alignment);
    QString runStyle(const RichRun& run);
    void frame(QString& out, int p, const QString& style, const QRectF& r, const QString& inner);

    const PreparedReport& m_report;
    const bool m_pictures;
    const bool m_background;
    ExportPictures m_pictureStore;
    QHash<QString, QString> m_named;
    int m_frameNo = 0;
};

QString TextContent::paragraphStyle(const TextItem& t)
{
    const QString align = textAlign(t.alignment);
    const QString props = textProperties(fontOf(m_report, t.font), t.color);
    return styleFor(align + props, QStringLiteral("P"), [&](const QString& name) {
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:paragraph-properties "
                              "fo:text-align=\"%2\" fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/>%3</style:style>\n")
            .arg(name, align, props);
    });
}

// Graphic styles of frames and lines: fill (or none) and stroke (or none).
QString TextContent::shapeStyle(const QColor& fill, const QColor& stroke, double width)
{
    const bool filled = fill.isValid() && fill.alpha() > 0;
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
QString TextContent::richParagraphStyle(int alignment)
{
    const QString align = textAlign(alignment);
    return styleFor(QStringLiteral("rich") + align, QStringLiteral("RP"), [&](const QString& name) {
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:paragraph-properties "
                              "fo:text-align=\"%2\" fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/></style:style>\n")
            .arg(name, align);
    });
}

QString TextContent::runStyle(const RichRun& run)
{
    const QString props = textProperties(run.font, run.color);
    return styleFor(QStringLiteral("run") + props, QStringLiteral("T"), [&](const QString& name) {
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"text\">%2</style:style>\n").arg(name, props);
    });
}

void TextContent::frame(QString& out, int p, const QString& style, const QRectF& r, const QString& inner)
{
    ++m_frameNo;
    out += QStringLiteral("<draw:frame draw:style-name=\"%1\" draw:name=\"Quadro%2\" text:anchor-type=\"page\" "
                          "text:anchor-page-number=\"%3\" svg:x=\"%4\" svg:y=\"%5\" svg:width=\"%6\" "
                          "svg:height=\"%7\" draw:z-index=\"%8\">%9</draw:frame>\n")
               .arg(style)
               .arg(m_frameNo)
               .arg(p + 1)
               .arg(pt(r.left()), pt(r.top()), pt(r.width()), pt(r.height()))
               .arg(m_frameNo - 1) // z from 0 without gaps, or office suites hide frames
               .arg(inner);
}

void TextContent::page(int p, QString* out)
{
    const PreparedPage& page = m_report.pages[p];
    for (const DocumentItem& d : documentItems(m_report, page, m_pictures)) {
        const int at = d.item.index;
        switch (d.kind()) {
        case ItemList::Rects: {
            const RectItem& r = page.rects[at];
            const QColor fill = m_background ? r.fill : QColor();
            if (!(fill.isValid() && fill.alpha() > 0) && !r.frame.isValid())
                break;
            const QString style = shapeStyle(fill, r.frame, r.frameWidth);
            if (!out)
                break;
            ++m_frameNo;
            *out += QStringLiteral("<draw:rect draw:style-name=\"%1\" draw:name=\"Quadro%2\" text:anchor-type=\"page\" "
                                   "text:anchor-page-number=\"%3\" svg:x=\"%4\" svg:y=\"%5\" svg:width=\"%6\" "
                                   "svg:height=\"%7\" draw:z-index=\"%8\"/>\n")
                        .arg(style)
                        .arg(m_frameNo)
                        .arg(p + 1)
                        .arg(pt(r.rect.left()), pt(r.rect.top()), pt(r.rect.width()), pt(r.rect.height()))
                        .arg(m_frameNo - 1);
            break;
        }
        case ItemList::Lines: {
            const LineItem& l = page.lines[at];
            const QString style = shapeStyle(QColor(), l.color, l.width);
            if (!out)
                break;
            ++m_frameNo;
            *out += QStringLiteral("<draw:line draw:style-name=\"%1\" draw:name=\"Linha%2\" text:anchor-type=\"page\" "
                                   "text:anchor-page-number=\"%3\" svg:x1=\"%4\" svg:y1=\"%5\" svg:x2=\"%6\" "
                                   "svg:y2=\"%7\" draw:z-index=\"%8\"/>\n")
                        .arg(style)
                        .arg(m_frameNo)
                        .arg(p + 1)
                        .arg(pt(l.from.x()), pt(l.from.y()), pt(l.to.x()), pt(l.to.y()))
                        .arg(m_frameNo - 1);
            break;
        }
        case ItemList::Images:
        case ItemList::Charts:
        case ItemList::Gradients: {
            if (!out)
                break;
            const ExportPictures::Placed pic = m_pictureStore.place(page, d.item, d.bars);
            if (pic.png.isEmpty())
                break;
            const QString name = QStringLiteral("Pictures/img%1.png").arg(pic.id);
            if (pic.added)
                media.append({name, pic.png});
            frame(*out, p, QStringLiteral("fr1"), d.rect,
                  QStringLiteral("<draw:image xlink:href=\"%1\" xlink:type=\"simple\" xlink:show=\"embed\" "
                                 "xlink:actuate=\"onLoad\"/>")
                      .arg(name));
            break;
        }
        case ItemList::Texts: {
            const TextItem& t = page.texts[at];
            const QString style = paragraphStyle(t);
            if (!out)
                break;
            QString inner = QStringLiteral("<draw:text-box>");
            for (QString line : t.text.split(QLatin1Char('\n'))) {
                line.remove(QLatin1Char('\r'));
                inner += QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>").arg(style, xmlEscaped(line));
            }
            inner += QStringLiteral("</draw:text-box>");
            frame(*out, p, QStringLiteral("fr1"), t.rect, inner);
            break;
        }
        case ItemList::RichTexts: {
            const RichTextItem& rt = page.richTexts[at];
            QString inner = QStringLiteral("<draw:text-box>");
            for (const RichParagraph& par : richParagraphs(rt.html)) {
                inner += QStringLiteral("<text:p text:style-name=\"%1\">").arg(richParagraphStyle(par.alignment));
                for (const RichRun& run : par.runs) {
                    inner += QStringLiteral("<text:span text:style-name=\"%1\">").arg(runStyle(run));
                    if (!out)
                        continue;
                    const QStringList lines = run.text.split(QLatin1Char('\n'));
                    for (int i = 0; i < lines.size(); ++i) {
                        if (i > 0)
                            inner += QStringLiteral("<text:line-break/>");
                        inner += xmlEscaped(lines[i]);
                    }
                    inner += QStringLiteral("</text:span>");
                }
                inner += QStringLiteral("</text:p>");
            }
            inner += QStringLiteral("</draw:text-box>");
            if (out)
                frame(*out, p, QStringLiteral("fr1"), rt.rect, inner);
            break;
        }
        }
    }
}
} // namespace

QByteArray OdtExport::render(const PreparedReport& report) const
{
    const QSizeF size = report.pages.isEmpty() ? QSizeF(595, 842) : report.pages.first().size;
    OpenDocumentParts parts;
    parts.mimeType = QStringLiteral("application/vnd.oasis.opendocument.text");
    parts.title = report.title;
    parts.creator = creator;
    parts.language = language;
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
        for (int p = 0; p < report.pages.size(); ++p)
            content.page(p, nullptr);
        zip.write(part, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content %1>"
                                       "<office:automatic-styles>\n%2</office:automatic-styles><office:body><office:text>\n")
                            .arg(openDocumentNamespaces(), content.styles));
        QString frames;
        for (int p = 0; p < report.pages.size(); ++p) {
            frames.clear();
            content.page(p, &frames);
            zip.write(part, frames);
        }
        // One empty paragraph per page makes the pages the frames are anchored to.
        QString flow;
        for (int p = 0; p < qMax(1, int(report.pages.size())); ++p)
            flow += p == 0 ? QStringLiteral("<text:p/>") : QStringLiteral("<text:p text:style-name=\"PB\"/>");
        zip.write(part, flow + QStringLiteral("</office:text></office:body></office:document-content>\n"));
        parts.pictures = content.media;
    });
}

void OdtExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("OpenDocument (*.odt)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
