/*
 * Builds a PowerPoint package in memory, with one slide per prepared page and each page item
 * turned into a DrawingML shape. render walks the pages in order; for each one it builds the shape
 * XML and that slide's relationship list, then adds both parts to the ZipPackage. Along the way it
 * collects the per-slide content-type overrides, the presentation relationships and the slide ids,
 * and writes those after the loop together with the fixed parts: master, blank layout, theme,
 * package relationships and core properties. Pictures pass through ExportPictures, so a picture
 * drawn more than once is stored as a single media part. run gives render to runFileExport
 * together with the file filter.
 */
#include "platform/report/export/PptxExport.h"

#include "platform/report/export/DocumentItems.h"
#include "platform/report/export/ExportPictures.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/ZipPackage.h"


namespace platform::report {

namespace {
constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kNs = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                            "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// DrawingML measures in EMU, at 914400 per inch or 12700 per point, rounded to whole units; for
// example 72 points becomes 914400 and 10.25 points becomes 130175.
QString emu(double points) { return QString::number(qRound64(points * 12700)); }

// Passes the four DrawingML paragraph alignment values for byHorizontalAlignment to choose from,
// based on the item's alignment flags.
QString paragraphAlign(int alignment)
{
    return byHorizontalAlignment(alignment, QStringLiteral("l"), QStringLiteral("r"), QStringLiteral("ctr"),
                                 QStringLiteral("just"));
}

// The sz attribute is in hundredths of a point, so 10.5 points gives 1050. The underline and
// strike attributes are present only when set; when unset, %4 and %5 become empty and no attribute
// is written. The family name is XML-escaped because it goes inside an attribute.
QString runProperties(const FontSpec& f, const QColor& color)
{
    return QStringLiteral("<a:rPr lang=\"pt-BR\" sz=\"%1\" b=\"%2\" i=\"%3\"%4%5 dirty=\"0\">"
                          "<a:solidFill><a:srgbClr val=\"%6\"/></a:solidFill><a:latin typeface=\"%7\"/></a:rPr>")
        .arg(qRound(f.pointSize * 100))
        .arg(f.bold ? 1 : 0)
        .arg(f.italic ? 1 : 0)
        .arg(f.underline ? QStringLiteral(" u=\"sng\"") : QString(),
             f.strikeOut ? QStringLiteral(" strike=\"sngStrike\"") : QString(), hexRgb(color), xmlEscaped(f.family));
}

// All insets are zero, so text starts at the rectangle's edge, and noAutofit keeps the box at the
// report's size. The wrap value "square" breaks lines at the box width, while "none" leaves them
// unbroken. The anchor argument sets vertical placement. The id is used both as the shape id and
// in its name.
QString textBox(int id, const QRectF& r, bool wrap, const QString& anchor, const QString& paragraphs)
{
    return QStringLiteral("<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"Texto %1\"/><p:cNvSpPr txBox=\"1\"/>"
                          "<p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"%2\" y=\"%3\"/>"
                          "<a:ext cx=\"%4\" cy=\"%5\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
                          "</a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap=\"%6\" lIns=\"0\" "
                          "tIns=\"0\" rIns=\"0\" bIns=\"0\" anchor=\"%7\"><a:noAutofit/></a:bodyPr>"
                          "<a:lstStyle/>%8</p:txBody></p:sp>")
        .arg(id)
        .arg(emu(r.left()), emu(r.top()), emu(r.width()), emu(r.height()),
             wrap ? QStringLiteral("square") : QStringLiteral("none"), anchor, paragraphs);
}

QString head() { return QString::fromLatin1(kXmlHead); }
QString ns() { return QString::fromLatin1(kNs); }
// The relationship type is appended to the common officeDocument relationships namespace, so
// "slide" becomes that namespace followed by "slide".
QString rel(const QString& id, const QString& type, const QString& target)
{
    return QStringLiteral("<Relationship Id=\"%1\" Type=\"%2%3\" Target=\"%4\"/>")
        .arg(id, QString::fromLatin1(kRelNs), type, target);
}
// Wraps relationship elements in a complete .rels part, including the XML declaration.
QString rels(const QString& content)
{
    return head() + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
           content + QStringLiteral("</Relationships>\n");
}

// A shape tree holding only the group shape with id 1, used by the master and the layout, which
// carry no shapes of their own.
QString emptyTree()
{
    return QStringLiteral("<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                          "</p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld>");
}

// The colour scheme needs all twelve named slots. Each style list in the format scheme gets three
// identical entries of fill, line, effect and background fill. Arial serves as both the major and
// the minor Latin font.
QString theme()
{
    QString clr;
    const char* const names[] = {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3",
                                 "accent4", "accent5", "accent6", "hlink", "folHlink"};
    const char* const values[] = {"000000", "FFFFFF", "1F497D", "EEECE1", "4F81BD", "C0504D",
                                  "9BBB59", "8064A2", "4BACC6", "F79646", "0000FF", "800080"};
    // The names and values arrays are parallel; entry i of one pairs with entry i of the other.
    for (int i = 0; i < 12; ++i)
        clr += QStringLiteral("<a:%1><a:srgbClr val=\"%2\"/></a:%1>")
                   .arg(QString::fromLatin1(names[i]), QString::fromLatin1(values[i]));
    const QString fill = QStringLiteral("<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>");
    const QString line = QStringLiteral("<a:ln w=\"9525\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>");
    const QString effect = QStringLiteral("<a:effectStyle><a:effectLst/></a:effectStyle>");
    return head() + QStringLiteral("<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                   "name=\"Relatorio\"><a:themeElements><a:clrScheme name=\"Relatorio\">") +
           clr +
           QStringLiteral("</a:clrScheme><a:fontScheme name=\"Relatorio\"><a:majorFont><a:latin typeface=\"Arial\"/>"
                          "<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Arial\"/>"
                          "<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
                          "<a:fmtScheme name=\"Relatorio\"><a:fillStyleLst>") +
           fill + fill + fill + QStringLiteral("</a:fillStyleLst><a:lnStyleLst>") + line + line + line +
           QStringLiteral("</a:lnStyleLst><a:effectStyleLst>") + effect + effect + effect +
           QStringLiteral("</a:effectStyleLst><a:bgFillStyleLst>") + fill + fill + fill +
           QStringLiteral("</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>\n");
}
} // namespace

QByteArray PptxExport::render(const PreparedReport& report) const
{
    ZipPackage zip;
    // All slides share the size of the first page. With no pages, 595 by 842 points is used.
    const QSizeF size = report.pages.isEmpty() ? QSizeF(595, 842) : report.pages.first().size;
    // Slide sizes are limited to 1 to 56 inches.
    const double w = qBound(72.0, size.width(), 4032.0), h = qBound(72.0, size.height(), 4032.0);

    ExportPictures pictureStore(report);
    QString types;
    // The master and theme take rId1 and rId2, and slides are added later as rIdS1, rIdS2 and so
    // on, so the ids never clash.
    QString presRels = rel(QStringLiteral("rId1"), QStringLiteral("slideMaster"),
                           QStringLiteral("slideMasters/slideMaster1.xml"));
    presRels += rel(QStringLiteral("rId2"), QStringLiteral("theme"), QStringLiteral("theme/theme1.xml"));
    QString slideIds;
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        QString slideRels = rel(QStringLiteral("rId1"), QStringLiteral("slideLayout"),
                                QStringLiteral("../slideLayouts/slideLayout1.xml"));
        QString shapes;
        // Id 1 belongs to the slide's group shape, and each written shape pre-increments, so
        // shapes get 2, 3 and onwards, unique within the slide. Skipped pictures use no id.
        int id = 1;
        // Shapes are appended in the order the items come, and later shapes in a shape tree are
        // drawn on top of earlier ones.
        for (const DocumentItem& d : documentItems(report, page, pictures)) {
            const int at = d.item.index;
            switch (d.kind()) {
            case ItemList::Rects: {
                const RectItem& r = page.rects[at];
                shapes += QStringLiteral("<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"Quadro %1\"/><p:cNvSpPr/><p:nvPr/>"
                                         "</p:nvSpPr><p:spPr><a:xfrm><a:off x=\"%2\" y=\"%3\"/><a:ext cx=\"%4\" cy=\"%5\"/>"
                                         "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>")
                              .arg(++id)
                              .arg(emu(r.rect.left()), emu(r.rect.top()), emu(r.rect.width()), emu(r.rect.height()));
                // A fill that is invalid or has zero alpha becomes noFill; otherwise a solid
                // colour is written from hexRgb.
                shapes += r.fill.isValid() && r.fill.alpha() > 0
                              ? QStringLiteral("<a:solidFill><a:srgbClr val=\"%1\"/></a:solidFill>").arg(hexRgb(r.fill))
                              : QStringLiteral("<a:noFill/>");
                // Without a valid frame colour the outline is written explicitly as noFill, so no
                // line is drawn. The frame width is converted to EMU like the geometry.
                shapes += r.frame.isValid()
                              ? QStringLiteral("<a:ln w=\"%1\"><a:solidFill><a:srgbClr val=\"%2\"/></a:solidFill></a:ln>")
                                    .arg(emu(r.frameWidth), hexRgb(r.frame))
                              : QStringLiteral("<a:ln><a:noFill/></a:ln>");
                shapes += QStringLiteral("</p:spPr></p:sp>");
                break;
            }
            case ItemList::Lines: {
                const LineItem& l = page.lines[at];
                // The preset line runs from the top-left to the bottom-right of its box, so the
                // box is the line's bounding rectangle. For example, from (10,50) to (40,20) gives
                // an offset of (10,20) and an extent of (30,30). When lineFlipped reports it,
                // flipV mirrors the line so it rises instead.
                const double x = qMin(l.from.x(), l.to.x()), y = qMin(l.from.y(), l.to.y());
                QString flip;
                if (lineFlipped(l))
                    flip = QStringLiteral(" flipV=\"1\"");
                shapes += QStringLiteral("<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"%1\" name=\"Linha %1\"/><p:cNvCxnSpPr/><p:nvPr/>"
                                         "</p:nvCxnSpPr><p:spPr><a:xfrm%2><a:off x=\"%3\" y=\"%4\"/><a:ext cx=\"%5\" cy=\"%6\"/>"
                                         "</a:xfrm><a:prstGeom prst=\"line\"><a:avLst/></a:prstGeom><a:ln w=\"%7\"><a:solidFill>"
                                         "<a:srgbClr val=\"%8\"/></a:solidFill></a:ln></p:spPr></p:cxnSp>")
                              .arg(++id)
                              .arg(flip, emu(x), emu(y), emu(qAbs(l.to.x() - l.from.x())),
                                   emu(qAbs(l.to.y() - l.from.y())), emu(l.width), hexRgb(l.color));
                break;
            }
            case ItemList::Images:
            case ItemList::Charts:
            case ItemList::Gradients: {
                // An empty PNG means the item produced no picture; it is skipped with no shape, no
                // relationship and no id used.
                const ExportPictures::Placed pic = pictureStore.place(page, d.item, d.bars);
                if (pic.png.isEmpty())
                    break;
                const QString name = QStringLiteral("image%1.png").arg(pic.id);
                // The media part is written only when place reports the picture as newly added, so
                // repeats across slides share one file named by its id.
                if (pic.added)
                    zip.add(QStringLiteral("ppt/media/") + name, pic.png, true);
                const QString rid = QStringLiteral("rIdImg%1").arg(pic.id);
                // Each picture gets its relationship once per slide. The quotes in the search stop
                // rIdImg1 from matching inside rIdImg12.
                if (!slideRels.contains(QLatin1Char('"') + rid + QLatin1Char('"')))
                    slideRels += rel(rid, QStringLiteral("image"), QStringLiteral("../media/") + name);
                const QRectF r = d.rect;
                shapes += QStringLiteral("<p:pic><p:nvPicPr><p:cNvPr id=\"%1\" name=\"Imagem %1\"/><p:cNvPicPr/><p:nvPr/>"
                                         "</p:nvPicPr><p:blipFill><a:blip r:embed=\"%2\"/><a:stretch><a:fillRect/></a:stretch>"
                                         "</p:blipFill><p:spPr><a:xfrm><a:off x=\"%3\" y=\"%4\"/><a:ext cx=\"%5\" cy=\"%6\"/>"
                                         "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>")
                              .arg(++id)
                              .arg(rid, emu(r.left()), emu(r.top()), emu(r.width()), emu(r.height()));
                break;
            }
            case ItemList::Texts: {
                const TextItem& t = page.texts[at];
                // Vertical alignment maps to the body anchor: top, centred or bottom.
                const QString anchor =
                    byVerticalAlignment(t.alignment, QStringLiteral("t"), QStringLiteral("ctr"), QStringLiteral("b"));
                const QString runProps = runProperties(fontOf(report, t.font), t.color);
                const QString algn = paragraphAlign(t.alignment);
                QString paragraphs;
                // Each line of plain text becomes its own paragraph with the same alignment and
                // run properties. Carriage returns are removed so that CRLF text does not leave \r
                // characters inside a:t.
                for (QString line : t.text.split(QLatin1Char('\n'))) {
                    line.remove(QLatin1Char('\r'));
                    paragraphs += QStringLiteral("<a:p><a:pPr algn=\"%1\"/><a:r>%2<a:t>%3</a:t></a:r></a:p>")
                                      .arg(algn, runProps, xmlEscaped(line));
                }
                shapes += textBox(++id, t.rect, t.wordWrap, anchor, paragraphs);
                break;
            }
            case ItemList::RichTexts: {
                const RichTextItem& rt = page.richTexts[at];
                QString paragraphs;
                // Each rich paragraph becomes an a:p. Inside a run, newlines become a:br line
                // breaks, and empty pieces add no run; for example, "a\n\nb" gives a run, two
                // breaks and another run.
                for (const RichParagraph& par : richParagraphs(rt.html)) {
                    paragraphs += QStringLiteral("<a:p><a:pPr algn=\"%1\"/>").arg(paragraphAlign(par.alignment));
                    for (const RichRun& run : par.runs) {
                        const QString props = runProperties(run.font, run.color);
                        const QStringList lines = run.text.split(QLatin1Char('\n'));
                        for (int i = 0; i < lines.size(); ++i) {
                            if (i > 0)
                                paragraphs += QStringLiteral("<a:br/>");
                            if (!lines[i].isEmpty())
                                paragraphs += QStringLiteral("<a:r>%1<a:t>%2</a:t></a:r>").arg(props, xmlEscaped(lines[i]));
                        }
                    }
                    paragraphs += QStringLiteral("</a:p>");
                }
                // A text body needs at least one paragraph, so HTML that yields none produces a
                // single empty paragraph.
                if (paragraphs.isEmpty())
                    paragraphs = QStringLiteral("<a:p/>");
                // Rich text is always wrapped and anchored at the top, whatever its source
                // alignment.
                shapes += textBox(++id, rt.rect, true, QStringLiteral("t"), paragraphs);
                break;
            }
            }
        }
        // The slide's shape tree opens with the same group header as emptyTree, followed by this
        // page's shapes.
        const QString slide = head() + QStringLiteral("<p:sld ") + ns() +
                              QStringLiteral("><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/>"
                                             "<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>") +
                              shapes + QStringLiteral("</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>"
                                                      "</p:clrMapOvr></p:sld>\n");
        // Slide part numbers are 1-based: page index p becomes slide p + 1.
        zip.add(QStringLiteral("ppt/slides/slide%1.xml").arg(p + 1), slide);
        zip.add(QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(p + 1), rels(slideRels));
        // Each slide needs an override, since the default for .xml parts is plain application/xml.
        types += QStringLiteral("<Override PartName=\"/ppt/slides/slide%1.xml\" ContentType=\"application/"
                                "vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>")
                     .arg(p + 1);
        presRels += rel(QStringLiteral("rIdS%1").arg(p + 1), QStringLiteral("slide"),
                        QStringLiteral("slides/slide%1.xml").arg(p + 1));
        // Slide ids in sldIdLst must be at least 256, so page p gets 256 + p.
        slideIds += QStringLiteral("<p:sldId id=\"%1\" r:id=\"rIdS%2\"/>").arg(256 + p).arg(p + 1);
    }

    // The defaults cover relationships, XML and PNG media. The overrides cover the fixed parts,
    // with the per-slide overrides collected in the loop added at the end.
    zip.add(QStringLiteral("[Content_Types].xml"),
            head() + QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                    "<Default Extension=\"rels\" ContentType=\"application/"
                                    "vnd.openxmlformats-package.relationships+xml\"/>"
                                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                                    "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"application/"
                                    "vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
                                    "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"application/"
                                    "vnd.openxmlformats-officedocument.presentationml.slideMaster+xml\"/>"
                                    "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"application/"
                                    "vnd.openxmlformats-officedocument.presentationml.slideLayout+xml\"/>"
                                    "<Override PartName=\"/ppt/theme/theme1.xml\" ContentType=\"application/"
                                    "vnd.openxmlformats-officedocument.theme+xml\"/>"
                                    "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
                                    "vnd.openxmlformats-package.core-properties+xml\"/>") +
                types + QStringLiteral("</Types>\n"));
    // The package root points at the presentation as rId1 and at the core properties as rId2.
    zip.add(QStringLiteral("_rels/.rels"),
            rels(rel(QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("ppt/presentation.xml")) +
                 QStringLiteral("<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                                "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>")));
    // Only the title comes from the report and it is XML-escaped; the creator is a fixed text.
    zip.add(QStringLiteral("docProps/core.xml"),
            head() + QStringLiteral("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
                                    "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                    "<dc:title>%1</dc:title><dc:creator>Gerador de Relatórios</dc:creator>"
                                    "</cp:coreProperties>\n")
                         .arg(xmlEscaped(report.title)));
    // Master ids start at 2147483648, and the layout below takes the next value. The slide size is
    // the clamped page size in EMU, and the notes size is fixed.
    zip.add(QStringLiteral("ppt/presentation.xml"),
            head() + QStringLiteral("<p:presentation ") + ns() +
                QStringLiteral("><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                               "<p:sldIdLst>%1</p:sldIdLst><p:sldSz cx=\"%2\" cy=\"%3\"/><p:notesSz cx=\"6858000\" "
                               "cy=\"9144000\"/></p:presentation>\n")
                    .arg(slideIds, emu(w), emu(h)));
    zip.add(QStringLiteral("ppt/_rels/presentation.xml.rels"), rels(presRels));
    // The master maps background and text colours to the theme's light and dark slots and lists
    // the single layout as its rId1.
    zip.add(QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
            head() + QStringLiteral("<p:sldMaster ") + ns() + QStringLiteral(">") + emptyTree() +
                QStringLiteral("<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
                               "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
                               "accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst>"
                               "<p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>\n"));
    zip.add(QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
            rels(rel(QStringLiteral("rId1"), QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")) +
                 rel(QStringLiteral("rId2"), QStringLiteral("theme"), QStringLiteral("../theme/theme1.xml"))));
    // A single blank layout with no shapes; every slide points to it as rId1.
    zip.add(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
            head() + QStringLiteral("<p:sldLayout ") + ns() + QStringLiteral(" type=\"blank\">") + emptyTree() +
                QStringLiteral("<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>\n"));
    zip.add(QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
            rels(rel(QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("../slideMasters/slideMaster1.xml"))));
    zip.add(QStringLiteral("ppt/theme/theme1.xml"), theme());
    // Returns the bytes of the finished archive.
    return zip.finish();
}

// Hands the file filter and a call to render to runFileExport, which performs the export.
void PptxExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("PowerPoint (*.pptx)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
