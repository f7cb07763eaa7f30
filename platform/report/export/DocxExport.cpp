#include "platform/report/export/DocxExport.h"

#include "platform/report/export/DocumentItems.h"
#include "platform/report/export/ExportPictures.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/ZipPackage.h"

namespace platform::report {

namespace {
QString tw(double points) { return QString::number(qRound(points * 20)); }
QString emu(double points) { return QString::number(qRound64(points * 12700)); }

QString runProperties(const FontSpec& f, const QColor& color)
{
    QString props = QStringLiteral("<w:rPr><w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>").arg(xmlEscaped(f.family));
    if (f.bold)
        props += QStringLiteral("<w:b/>");
    if (f.italic)
        props += QStringLiteral("<w:i/>");
    if (f.strikeOut)
        props += QStringLiteral("<w:strike/>");
    props += QStringLiteral("<w:color w:val=\"%1\"/><w:sz w:val=\"%2\"/>").arg(hexRgb(color)).arg(qRound(f.pointSize * 2));
    if (f.underline)
        props += QStringLiteral("<w:u w:val=\"single\"/>");
    props += QStringLiteral("</w:rPr>");
    return props;
}

QString runsOf(const QString& text, const QString& props)
{
    QString out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    out += QStringLiteral("<w:r>") + props;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("<w:br/>");
        QString line = lines[i];
        line.remove(QLatin1Char('\r'));
        out += QStringLiteral("<w:t xml:space=\"preserve\">") + xmlEscaped(line) + QStringLiteral("</w:t>");
    }
    out += QStringLiteral("</w:r>");
    return out;
}

QString justification(int alignment)
{
    return byHorizontalAlignment(alignment, QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center"),
                                 QStringLiteral("both"));
}

// A paragraph of a text box with its alignment.
QString boxParagraph(int alignment)
{
    return QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
                          "<w:jc w:val=\"%1\"/></w:pPr>")
        .arg(justification(alignment));
}

// The paragraph of texts side by side (a row, left to right) in a box whose left edge is at
// `left`: each text after the tabs to its stops.
QString rowParagraph(const PreparedReport& report, const PreparedPage& page, const QVector<int>& row, double left)
{
    QString stops, runs;
    const QVector<QVector<RowStop>> textStops = rowStops(page, row, left);
    for (int k = 0; k < row.size(); ++k) {
        const TextItem& t = page.texts[row[k]];
        const QString props = runProperties(fontOf(report, t.font), t.color);
        for (const RowStop& stop : textStops[k]) {
            stops += QStringLiteral("<w:tab w:val=\"%1\" w:pos=\"%2\"/>").arg(QLatin1String(stop.kind)).arg(stop.twips);
            runs += QStringLiteral("<w:r>") + props + QStringLiteral("<w:tab/></w:r>");
        }
        runs += runsOf(t.text, props);
    }
    return QStringLiteral("<w:p><w:pPr><w:tabs>") + stops +
           QStringLiteral("</w:tabs><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
                          "<w:jc w:val=\"left\"/></w:pPr>") +
           runs + QStringLiteral("</w:p>");
}

// A text box without fill or outline and without insets: `paragraphs` at the top, centre or
// bottom of the box as the text's vertical alignment says.
QString textBoxGraphic(const QRectF& r, int alignment, const QString& paragraphs)
{
    return QStringLiteral("<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
                          "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                          "<a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
                          "<a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent>%3</w:txbxContent>"
                          "</wps:txbx><wps:bodyPr rot=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" "
                          "bIns=\"0\" anchor=\"%4\" anchorCtr=\"0\"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData>")
        .arg(emu(r.width()), emu(r.height()), paragraphs,
             byVerticalAlignment(alignment, QStringLiteral("t"), QStringLiteral("ctr"), QStringLiteral("b")));
}

QString sectionOf(const PreparedPage& page)
{
    return QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"%3/><w:pgMar w:top=\"0\" w:right=\"0\" "
                          "w:bottom=\"0\" w:left=\"0\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>")
        .arg(tw(page.size.width()), tw(page.size.height()),
             page.size.width() > page.size.height() ? QStringLiteral(" w:orient=\"landscape\"") : QString());
}

// A drawing anchored to the page at `r`: behind the text unless `front`, stacked by `z`.
QString anchor(int id, int z, bool front, const QRectF& r, const QString& graphic)
{
    return QStringLiteral("<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" "
                          "relativeHeight=\"%1\" behindDoc=\"%2\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
                          "<wp:simplePos x=\"0\" y=\"0\"/>"
                          "<wp:positionH relativeFrom=\"page\"><wp:posOffset>%3</wp:posOffset></wp:positionH>"
                          "<wp:positionV relativeFrom=\"page\"><wp:posOffset>%4</wp:posOffset></wp:positionV>"
                          "<wp:extent cx=\"%5\" cy=\"%6\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
                          "<wp:wrapNone/><wp:docPr id=\"%7\" name=\"Desenho %7\"/><wp:cNvGraphicFramePr/>"
                          "<a:graphic>%8</a:graphic></wp:anchor></w:drawing></w:r>")
        .arg(z)
        .arg(front ? 0 : 1)
        .arg(emu(r.left()), emu(r.top()), emu(r.width()), emu(r.height()))
        .arg(id)
        .arg(graphic);
}

QString pictureGraphic(int id, const QString& rid, const QRectF& r)
{
    return QStringLiteral("<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                          "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%1\" name=\"Imagem %1\"/><pic:cNvPicPr/></pic:nvPicPr>"
                          "<pic:blipFill><a:blip r:embed=\"%2\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                          "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%3\" cy=\"%4\"/></a:xfrm>"
                          "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>")
        .arg(id)
        .arg(rid, emu(r.width()), emu(r.height()));
}

QString lineFill(double width, const QColor& color)
{
    return QStringLiteral("<a:ln w=\"%1\"><a:solidFill><a:srgbClr val=\"%2\"/></a:solidFill></a:ln>")
        .arg(emu(width), hexRgb(color));
}

// A drawing shape: `flip` and `fillAndLine` go into its xfrm and shape properties.
QString shapeGraphic(const QString& geometry, const QString& flip, const QRectF& r, const QString& fillAndLine,
                     bool connector)
{
    return QStringLiteral("<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
                          "<wps:wsp>%1<wps:spPr><a:xfrm%2><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%3\" cy=\"%4\"/></a:xfrm>"
                          "<a:prstGeom prst=\"%5\"><a:avLst/></a:prstGeom>%6</wps:spPr><wps:bodyPr/></wps:wsp>"
                          "</a:graphicData>")
        .arg(connector ? QStringLiteral("<wps:cNvCnPr/>") : QStringLiteral("<wps:cNvSpPr/>"), flip,
             emu(r.width()), emu(r.height()), geometry, fillAndLine);
}
} // namespace

QByteArray DocxExport::render(const PreparedReport& report) const
{
    ZipPackage zip;
    QString rels;
    ExportPictures pictureStore(report);
    QList<QPair<QString, QByteArray>> media;
    int drawingId = 0;

    QString body;
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        QString anchors;
        QVector<DocumentItem> items = documentItems(report, page, pictures);
        joinTextRows(report, page, items);
        for (const DocumentItem& d : items) {
            const int at = d.item.index;
            switch (d.kind()) {
            case ItemList::Texts: {
                const TextItem& t = page.texts[at];
                ++drawingId;
                if (d.row.size() > 1) {
                    anchors += anchor(drawingId, drawingId, true, d.rect,
                                      textBoxGraphic(d.rect, t.alignment, rowParagraph(report, page, d.row, d.rect.left())));
                    break;
                }
                anchors += anchor(drawingId, drawingId, true, t.rect,
                                  textBoxGraphic(t.rect, t.alignment,
                                                 boxParagraph(t.alignment) +
                                                     runsOf(t.text, runProperties(fontOf(report, t.font), t.color)) +
                                                     QStringLiteral("</w:p>")));
                break;
            }
            case ItemList::RichTexts: {
                const RichTextItem& rt = page.richTexts[at];
                QVector<RichParagraph> paragraphs = richParagraphs(rt.html);
                if (paragraphs.isEmpty())
                    paragraphs.append(RichParagraph());
                QString content;
                for (const RichParagraph& par : paragraphs) {
                    content += boxParagraph(par.alignment);
                    for (const RichRun& run : par.runs)
                        content += runsOf(run.text, runProperties(run.font, run.color));
                    content += QStringLiteral("</w:p>");
                }
                ++drawingId;
                anchors += anchor(drawingId, drawingId, true, rt.rect,
                                  textBoxGraphic(rt.rect, Qt::AlignTop, content));
                break;
            }
            case ItemList::Rects: {
                const RectItem& r = page.rects[at];
                const QString fill = r.fill.isValid() && r.fill.alpha() > 0
                                         ? QStringLiteral("<a:solidFill><a:srgbClr val=\"%1\"/></a:solidFill>").arg(hexRgb(r.fill))
                                         : QStringLiteral("<a:noFill/>");
                const QString line = r.frame.isValid() ? lineFill(r.frameWidth, r.frame) : QStringLiteral("<a:ln><a:noFill/></a:ln>");
                ++drawingId;
                anchors += anchor(drawingId, drawingId, d.overText, r.rect,
                                  shapeGraphic(QStringLiteral("rect"), QString(), r.rect, fill + line, false));
                break;
            }
            case ItemList::Lines: {
                const LineItem& l = page.lines[at];
                const QRectF r = QRectF(l.from, l.to).normalized();
                const bool flip = lineFlipped(l);
                ++drawingId;
                anchors += anchor(drawingId, drawingId, d.overText, r,
                                  shapeGraphic(QStringLiteral("line"), flip ? QStringLiteral(" flipV=\"1\"") : QString(), r,
                                               lineFill(l.width, l.color), true));
                break;
            }
            case ItemList::Images:
            case ItemList::Charts:
            case ItemList::Gradients: {
                const ExportPictures::Placed pic = pictureStore.place(page, d.item, d.bars);
                if (pic.png.isEmpty())
                    break;
                const QString rid = QStringLiteral("rIdImg%1").arg(pic.id);
                if (pic.added) {
                    const QString name = QStringLiteral("image%1.png").arg(pic.id);
                    media.append({name, pic.png});
                    rels += QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/"
                                           "officeDocument/2006/relationships/image\" Target=\"media/%2\"/>")
                                .arg(rid, name);
                }
                const QRectF r = d.rect;
                ++drawingId;
                anchors += anchor(drawingId, drawingId, d.overText, r, pictureGraphic(drawingId, rid, r));
                break;
            }
            }
        }
        if (!anchors.isEmpty())
            body += QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr>") + anchors +
                    QStringLiteral("</w:p>\n");
        if (p + 1 < report.pages.size())
            body += QStringLiteral("<w:p><w:pPr>") + sectionOf(page) + QStringLiteral("</w:pPr></w:p>\n");
    }
    const PreparedPage last = report.pages.isEmpty() ? PreparedPage{QSizeF(595, 842), {}, {}, {}, {}, {}, {}, {}, {}}
                                                     : report.pages.last();
    QString doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><w:body>\n");
    doc += body;
    doc += sectionOf(last);
    doc += QStringLiteral("</w:body></w:document>\n");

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
    zip.add(QStringLiteral("word/document.xml"), doc);
    zip.add(QStringLiteral("word/_rels/document.xml.rels"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
                rels + QStringLiteral("</Relationships>\n"));
    for (const auto& m : media)
        zip.add(QStringLiteral("word/media/") + m.first, m.second, true);
    return zip.finish();
}

void DocxExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("Word (*.docx)"), [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
