/*
 * Writes the report as a .docx package: fixed content-type, package-relationship and core-property
 * parts, then word/document.xml streamed page by page, then its relationships and the PNG media.
 * DocumentBody carries the state shared across pages: the drawing id counter, the cache of run
 * properties, the pictures placed so far, and the relationship and media lists they add to. For
 * each page, page() turns the items from documentItems and joinTextRows into drawings anchored to
 * the page, all in one paragraph, and ends each page but the last with a section break that
 * carries its size. The calls must go begin(), page() for each page in order, end(), and only then
 * relationships() and media, which are complete only after the last page.
 */
#include "platform/report/export/DocxExport.h"

#include "platform/report/export/DocumentItems.h"
#include "platform/report/export/ExportPictures.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/XmlBytes.h"
#include "platform/report/export/ZipPackage.h"

#include <QHash>

namespace platform::report {

namespace {
// Twips are 20 per point, so 12.5 pt gives 250.
qint64 tw(double points) { return qRound(points * 20); }
// English Metric Units are 12700 per point, so an A4 width of 595 pt gives 7556500.
qint64 emu(double points) { return qRound64(points * 12700); }

// The same family is set for the ascii, hAnsi and cs ranges so every script uses it. The size is
// in half-points (10.5 pt gives 21). The elements follow the order the WordprocessingML schema
// gives rPr children (fonts, b, i, strike, color, sz, u), so keep that order when adding any.
QByteArray runProperties(const FontSpec& f, const QColor& color)
{
    QByteArray props;
    XmlBytes x(props);
    const QByteArray family = xmlEscaped(f.family).toUtf8();
    x << "<w:rPr><w:rFonts w:ascii=\"" << family << "\" w:hAnsi=\"" << family << "\" w:cs=\"" << family << "\"/>";
    if (f.bold)
        x << "<w:b/>";
    if (f.italic)
        x << "<w:i/>";
    if (f.strikeOut)
        x << "<w:strike/>";
    x << "<w:color w:val=\"" << hexRgb(color).toLatin1() << "\"/><w:sz w:val=\"" << qRound(f.pointSize * 2) << "\"/>";
    if (f.underline)
        x << "<w:u w:val=\"single\"/>";
    x << "</w:rPr>";
    return props;
}

// A run of `text` (line breaks as breaks) with the run properties `props`.
void runsOf(XmlBytes& x, const QString& text, const QByteArray& props)
{
    x << "<w:r>" << props;
    qsizetype from = 0;
    for (bool first = true;; first = false) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        QStringView line = QStringView(text).mid(from, end < 0 ? -1 : end - from);
        if (!first)
            x << "<w:br/>";
        x << "<w:t xml:space=\"preserve\">";
        if (line.contains(QLatin1Char('\r')))
            x.text(line.toString().remove(QLatin1Char('\r')));
        else
            x.text(line);
        x << "</w:t>";
        if (end < 0)
            break;
        from = end + 1;
    }
    x << "</w:r>";
}

// Maps the alignment bits to w:jc values, with "both" for justified text.
const char* justification(int alignment)
{
    return byHorizontalAlignment(alignment, "left", "right", "center", "both");
}

// A paragraph of a text box with its alignment (opened: the caller closes it).
void boxParagraph(XmlBytes& x, int alignment)
{
    x << "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"";
    x.raw(justification(alignment));
    x << "\"/></w:pPr>";
}

// The paragraph of texts side by side (a row, left to right) in a box whose left edge is at
// `left`: each text after the tabs to its stops. `props` gives a text's run properties.
template <typename Props>
void rowParagraph(XmlBytes& x, const PreparedPage& page, const QVector<int>& row, double left, const Props& props)
{
    const QVector<QVector<RowStop>> textStops = rowStops(page, row, left);
    x << "<w:p><w:pPr><w:tabs>";
    for (const QVector<RowStop>& stops : textStops)
        for (const RowStop& stop : stops) {
            x << "<w:tab w:val=\"";
            x.raw(stop.kind);
            x << "\" w:pos=\"" << stop.twips << "\"/>";
        }
    x << "</w:tabs><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"left\"/></w:pPr>";
    for (int k = 0; k < row.size(); ++k) {
        const TextItem& t = page.texts[row[k]];
        const QByteArray& p = props(t);
        for (int tab = 0; tab < textStops[k].size(); ++tab)
            x << "<w:r>" << p << "<w:tab/></w:r>";
        runsOf(x, t.text, p);
    }
    x << "</w:p>";
}

// A text box without fill or outline and without insets: its paragraphs go between
// textBoxBegin and textBoxEnd, at the top, centre or bottom of the box as the text's vertical
// alignment says.
void textBoxBegin(XmlBytes& x, const QRectF& r)
{
    x << "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
         "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"" << emu(r.width()) << "\" cy=\"" << emu(r.height()) << "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
         "<a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent>";
}

// Zero insets make the text start at the frame's edge. The anchor follows the vertical alignment
// bits, and noAutofit keeps the box the size of the frame even when the text overflows it.
void textBoxEnd(XmlBytes& x, int alignment)
{
    x << "</w:txbxContent></wps:txbx><wps:bodyPr rot=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" "
         "bIns=\"0\" anchor=\"";
    x.raw(byVerticalAlignment(alignment, "t", "ctr", "b"));
    x << "\" anchorCtr=\"0\"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData>";
}

// The page size is in twips, with landscape set when the page is wider than tall. All margins and
// header and footer distances are 0.
void section(XmlBytes& x, const PreparedPage& page)
{
    x << "<w:sectPr><w:pgSz w:w=\"" << tw(page.size.width()) << "\" w:h=\"" << tw(page.size.height()) << "\"";
    if (page.size.width() > page.size.height())
        x << " w:orient=\"landscape\"";
    x << "/><w:pgMar w:top=\"0\" w:right=\"0\" w:bottom=\"0\" w:left=\"0\" w:header=\"0\" w:footer=\"0\" "
         "w:gutter=\"0\"/></w:sectPr>";
}

// A drawing anchored to the page at `r`: behind the text unless `front`, stacked by `z`; its
// graphic goes between anchorBegin and anchorEnd.
void anchorBegin(XmlBytes& x, int id, int z, bool front, const QRectF& r)
{
    x << "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" "
         "relativeHeight=\"" << z << "\" behindDoc=\"" << (front ? 0 : 1) << "\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
         "<wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"page\"><wp:posOffset>" << emu(r.left()) << "</wp:posOffset></wp:positionH>"
         "<wp:positionV relativeFrom=\"page\"><wp:posOffset>" << emu(r.top()) << "</wp:posOffset></wp:positionV>"
         "<wp:extent cx=\"" << emu(r.width()) << "\" cy=\"" << emu(r.height()) << "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
         "<wp:wrapNone/><wp:docPr id=\"" << id << "\" name=\"Desenho " << id << "\"/><wp:cNvGraphicFramePr/>"
         "<a:graphic>";
}

void anchorEnd(XmlBytes& x) { x << "</a:graphic></wp:anchor></w:drawing></w:r>"; }

// r:embed names the image relationship that page() adds to rels, and stretch/fillRect scales the
// PNG to the rectangle.
void pictureGraphic(XmlBytes& x, int id, const QByteArray& rid, const QRectF& r)
{
    x << "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" << id << "\" name=\"Imagem " << id << "\"/><pic:cNvPicPr/></pic:nvPicPr>"
         "<pic:blipFill><a:blip r:embed=\"" << rid << "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
         "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" << emu(r.width()) << "\" cy=\"" << emu(r.height()) << "\"/></a:xfrm>"
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>";
}

// The width is converted to EMU like every other length.
void lineFill(XmlBytes& x, double width, const QColor& color)
{
    x << "<a:ln w=\"" << emu(width) << "\"><a:solidFill><a:srgbClr val=\"" << hexRgb(color).toLatin1()
      << "\"/></a:solidFill></a:ln>";
}

// A drawing shape: `flip` goes into its xfrm, its fill and line (written by `fillAndLine`)
// into its shape properties.
template <typename FillAndLine>
void shapeGraphic(XmlBytes& x, const char* geometry, bool flip, const QRectF& r, const FillAndLine& fillAndLine,
                  bool connector)
{
    x << "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>";
    if (connector)
        x << "<wps:cNvCnPr/>";
    else
        x << "<wps:cNvSpPr/>";
    x << "<wps:spPr><a:xfrm";
    if (flip)
        x << " flipV=\"1\"";
    x << "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" << emu(r.width()) << "\" cy=\"" << emu(r.height())
      << "\"/></a:xfrm><a:prstGeom prst=\"";
    x.raw(geometry);
    x << "\"><a:avLst/></a:prstGeom>";
    fillAndLine();
    x << "</wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData>";
}

// The body of document.xml, page by page, and what it finds on the way: the pictures and
// their relationships.
struct DocumentBody {
    DocumentBody(const PreparedReport& r, bool p) : report(r), withPictures(p), pictures(r) {}
    // Appends page `p` to `out`.
    void page(int p, QByteArray& out);
    static QByteArray begin();
    QByteArray end() const;
    QString relationships() const;

    const PreparedReport& report;
    const bool withPictures;
    ExportPictures pictures;
    QString rels;
    QList<QPair<QString, QByteArray>> media;
    int drawingId = 0;
    // The key is the font index and the colour's QRgb (alpha included), so each distinct pair is
    // formatted only once.
    QHash<QPair<int, QRgb>, QByteArray> textRunProperties; // by the text's font and colour
};

QByteArray DocumentBody::begin()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><w:body>\n");
}

void DocumentBody::page(int p, QByteArray& out)
{
    const PreparedPage& page = report.pages[p];
    XmlBytes x(out);
    bool any = false;
    // joinTextRows runs on the filtered list, so rows are built only from texts that are actually
    // written.
    QVector<DocumentItem> items = documentItems(report, page, withPictures);
    joinTextRows(report, page, items);
    // Returns a reference into the hash. An insertion can rehash and move stored values, so each
    // caller uses the result before the next lookup (rowParagraph does so per text).
    auto textProps = [&](const TextItem& t) -> const QByteArray& {
        QByteArray& props = textRunProperties[qMakePair(t.font, t.color.rgb())];
        if (props.isEmpty())
            props = runProperties(fontOf(report, t.font), t.color);
        return props;
    };
    for (const DocumentItem& d : items) {
        const int at = d.item.index;
        // The page's drawings go into one paragraph, opened by the first.
        auto open = [&] {
            if (!any)
                x << "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr>";
            any = true;
        };
        switch (d.kind()) {
        case ItemList::Texts: {
            const TextItem& t = page.texts[at];
            open();
            // Ids start at 1, and the z order equals the id, so each item stacks above the ones
            // painted before it.
            ++drawingId;
            // A row is written as one box over d.rect, which covers all its texts. The first
            // text's alignment picks the box's vertical anchor.
            if (d.row.size() > 1) {
                anchorBegin(x, drawingId, drawingId, true, d.rect);
                textBoxBegin(x, d.rect);
                rowParagraph(x, page, d.row, d.rect.left(), textProps);
                textBoxEnd(x, t.alignment);
                anchorEnd(x);
                break;
            }
            const QByteArray& props = textProps(t);
            // A single text uses its own frame and is always in front, so texts form the top
            // layer.
            anchorBegin(x, drawingId, drawingId, true, t.rect);
            textBoxBegin(x, t.rect);
            boxParagraph(x, t.alignment);
            runsOf(x, t.text, props);
            x << "</w:p>";
            textBoxEnd(x, t.alignment);
            anchorEnd(x);
            break;
        }
        case ItemList::RichTexts: {
            const RichTextItem& rt = page.richTexts[at];
            QVector<RichParagraph> paragraphs = richParagraphs(rt.html);
            // A rich text without paragraphs still gets one empty paragraph, so the box is never
            // left without one.
            if (paragraphs.isEmpty())
                paragraphs.append(RichParagraph());
            open();
            ++drawingId;
            anchorBegin(x, drawingId, drawingId, true, rt.rect);
            textBoxBegin(x, rt.rect);
            for (const RichParagraph& par : paragraphs) {
                boxParagraph(x, par.alignment);
                for (const RichRun& run : par.runs)
                    runsOf(x, run.text, runProperties(run.font, run.color));
                x << "</w:p>";
            }
            textBoxEnd(x, Qt::AlignTop);
            anchorEnd(x);
            break;
        }
        case ItemList::Rects: {
            const RectItem& r = page.rects[at];
            open();
            ++drawingId;
            // Frames and lines stay behind the texts unless they are painted over one (overText).
            anchorBegin(x, drawingId, drawingId, d.overText, r.rect);
            shapeGraphic(x, "rect", false, r.rect, [&] {
                // A fill that is invalid or fully transparent writes noFill. Otherwise only RRGGBB
                // is written and any partial alpha is dropped.
                if (r.fill.isValid() && r.fill.alpha() > 0)
                    x << "<a:solidFill><a:srgbClr val=\"" << hexRgb(r.fill).toLatin1() << "\"/></a:solidFill>";
                else
                    x << "<a:noFill/>";
                if (r.frame.isValid())
                    lineFill(x, r.frameWidth, r.frame);
                else
                    x << "<a:ln><a:noFill/></a:ln>";
            }, false);
            anchorEnd(x);
            break;
        }
        case ItemList::Lines: {
            const LineItem& l = page.lines[at];
            // The box comes from the endpoints, not from d.rect, which is widened to the pen. For
            // example, from (0,10) to (10,0) rises: lineFlipped is true and flipV mirrors the
            // diagonal. A horizontal line gets zero height.
            const QRectF r = QRectF(l.from, l.to).normalized();
            open();
            ++drawingId;
            anchorBegin(x, drawingId, drawingId, d.overText, r);
            shapeGraphic(x, "line", lineFlipped(l), r, [&] { lineFill(x, l.width, l.color); }, true);
            anchorEnd(x);
            break;
        }
        case ItemList::Images:
        case ItemList::Charts:
        case ItemList::Gradients: {
            // A picture without PNG bytes is skipped before drawingId grows, so it takes no id.
            const ExportPictures::Placed pic = pictures.place(page, d.item, d.bars);
            if (pic.png.isEmpty())
                break;
            const QString rid = QStringLiteral("rIdImg%1").arg(pic.id);
            // Only the first placement of a picture adds its media entry and relationship. Later
            // placements reuse the same rIdImg id.
            if (pic.added) {
                const QString name = QStringLiteral("image%1.png").arg(pic.id);
                media.append({name, pic.png});
                rels += QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/"
                                       "officeDocument/2006/relationships/image\" Target=\"media/%2\"/>")
                            .arg(rid, name);
            }
            open();
            ++drawingId;
            anchorBegin(x, drawingId, drawingId, d.overText, d.rect);
            pictureGraphic(x, drawingId, rid.toLatin1(), d.rect);
            anchorEnd(x);
            break;
        }
        }
    }
    // Closes the one drawing paragraph opened by open().
    if (any)
        x << "</w:p>\n";
    // Every page but the last ends with a paragraph whose sectPr carries that page's size. The
    // last page's section is the body-level sectPr that end() writes.
    if (p + 1 < report.pages.size()) {
        x << "<w:p><w:pPr>";
        section(x, page);
        x << "</w:pPr></w:p>\n";
    }
}

QByteArray DocumentBody::end() const
{
    // With no pages, the final section falls back to A4 portrait, 595 × 842 points.
    const PreparedPage last = report.pages.isEmpty() ? PreparedPage{QSizeF(595, 842), {}, {}, {}, {}, {}, {}, {}, {}}
                                                     : report.pages.last();
    QByteArray out;
    XmlBytes x(out);
    section(x, last);
    x << "</w:body></w:document>\n";
    return out;
}

// Call this only after every page, since page() keeps adding picture relationships to rels.
QString DocumentBody::relationships() const
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
           rels + QStringLiteral("</Relationships>\n");
}
} // namespace

QByteArray DocxExport::render(const PreparedReport& report) const
{
    ZipPackage zip;
    zip.add(QStringLiteral("[Content_Types].xml"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                           "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
                           "vnd.openxmlformats-package.core-properties+xml\"/></Types>\n"));
    zip.add(QStringLiteral("_rels/.rels"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/officeDocument\" Target=\"word/document.xml\"/>"
                           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                           "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/></Relationships>\n"));
    zip.add(QStringLiteral("docProps/core.xml"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                           "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>%1</dc:title>"
                           "<dc:creator>Gerador de Relatórios</dc:creator></cp:coreProperties>\n")
                .arg(xmlEscaped(report.title)));
    // document.xml goes into the file as it is made, a page at a time; its relationships and
    // pictures follow it.
    DocumentBody body(report, pictures);
    // document.xml is written in pieces: begin, each page, end. That order is needed because the
    // pages go into a body that begin opens and end closes.
    const int document = zip.begin(QStringLiteral("word/document.xml"));
    zip.write(document, DocumentBody::begin());
    // Each page is cleared and refilled in one buffer, so only one page's XML is held at a time.
    QByteArray page; // one buffer for every page
    for (int p = 0; p < report.pages.size(); ++p) {
        page.truncate(0);
        body.page(p, page);
        zip.write(document, page);
    }
    zip.write(document, body.end());
    // The relationships and media are added after the document, once every page has been placed.
    zip.add(QStringLiteral("word/_rels/document.xml.rels"), body.relationships());
    for (const auto& m : body.media)
        zip.add(QStringLiteral("word/media/") + m.first, m.second, true);
    return zip.finish();
}

void DocxExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("Word (*.docx)"), [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
