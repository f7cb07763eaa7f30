#include "platform/report/export/DocxExport.h"

#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/ZipPackage.h"


namespace platform::report {

namespace {
QString tw(double points) { return QString::number(qRound(points * 20)); }
QString emu(double points) { return QString::number(qRound64(points * 12700)); }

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

QString sectionOf(const PreparedPage& page)
{
    return QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"%3/><w:pgMar w:top=\"0\" w:right=\"0\" "
                          "w:bottom=\"0\" w:left=\"0\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>")
        .arg(tw(page.size.width()), tw(page.size.height()),
             page.size.width() > page.size.height() ? QStringLiteral(" w:orient=\"landscape\"") : QString());
}
} // namespace

QByteArray DocxExport::render(const PreparedReport& report) const
{
    ZipPackage zip;
    QString rels;
    QVector<QString> pictureIds(report.images.size());
    QList<QPair<QString, QByteArray>> media;
    int drawingId = 0;

    QString body;
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        for (const TextItem& t : page.texts) {
            if (t.text.isEmpty())
                continue;
            const FontSpec f = fontOf(report, t.font);
            QString jc = QStringLiteral("left");
            if (t.alignment & Qt::AlignRight)
                jc = QStringLiteral("right");
            else if (t.alignment & Qt::AlignHCenter)
                jc = QStringLiteral("center");
            else if (t.alignment & Qt::AlignJustify)
                jc = QStringLiteral("both");
            QString props = QStringLiteral("<w:rPr><w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>")
                                .arg(xmlEscaped(f.family));
            if (f.bold)
                props += QStringLiteral("<w:b/>");
            if (f.italic)
                props += QStringLiteral("<w:i/>");
            if (f.strikeOut)
                props += QStringLiteral("<w:strike/>");
            props += QStringLiteral("<w:color w:val=\"%1\"/><w:sz w:val=\"%2\"/>")
                         .arg(t.color.name().mid(1).toUpper())
                         .arg(qRound(f.pointSize * 2));
            if (f.underline)
                props += QStringLiteral("<w:u w:val=\"single\"/>");
            props += QStringLiteral("</w:rPr>");
            body += QStringLiteral("<w:p><w:pPr><w:framePr w:w=\"%1\" w:h=\"%2\" w:hRule=\"exact\" w:wrap=\"around\" "
                                   "w:hAnchor=\"page\" w:vAnchor=\"page\" w:x=\"%3\" w:y=\"%4\"/>"
                                   "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
                                   "<w:jc w:val=\"%5\"/></w:pPr>")
                        .arg(tw(t.rect.width()), tw(t.rect.height()), tw(t.rect.left()), tw(t.rect.top()), jc);
            body += runsOf(t.text, props);
            body += QStringLiteral("</w:p>\n");
        }
        if (pictures) {
            QString anchors;
            for (const ImageItem& item : page.images) {
                if (item.image < 0 || item.image >= report.images.size() || report.images[item.image].isNull())
                    continue;
                if (pictureIds[item.image].isEmpty()) {
                                        const QByteArray png = pngBytes(report.images[item.image]);
                    pictureIds[item.image] = QStringLiteral("rIdImg%1").arg(item.image + 1);
                    const QString name = QStringLiteral("image%1.png").arg(item.image + 1);
                    media.append({name, png});
                    rels += QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/"
                                           "officeDocument/2006/relationships/image\" Target=\"media/%2\"/>")
                                .arg(pictureIds[item.image], name);
                }
                ++drawingId;
                anchors += QStringLiteral(
                               "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
                               "simplePos=\"0\" relativeHeight=\"%1\" behindDoc=\"1\" locked=\"0\" layoutInCell=\"1\" "
                               "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
                               "<wp:positionH relativeFrom=\"page\"><wp:posOffset>%2</wp:posOffset></wp:positionH>"
                               "<wp:positionV relativeFrom=\"page\"><wp:posOffset>%3</wp:posOffset></wp:positionV>"
                               "<wp:extent cx=\"%4\" cy=\"%5\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
                               "<wp:wrapNone/><wp:docPr id=\"%1\" name=\"Imagem %1\"/><wp:cNvGraphicFramePr/>"
                               "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                               "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                               "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                               "<pic:nvPicPr><pic:cNvPr id=\"%1\" name=\"Imagem %1\"/><pic:cNvPicPr/></pic:nvPicPr>"
                               "<pic:blipFill><a:blip r:embed=\"%6\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                               "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%4\" cy=\"%5\"/></a:xfrm>"
                               "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                               "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>")
                               .arg(drawingId)
                               .arg(emu(item.rect.left()), emu(item.rect.top()), emu(item.rect.width()),
                                    emu(item.rect.height()), pictureIds[item.image]);
            }
            if (!anchors.isEmpty())
                body += QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr>") + anchors +
                        QStringLiteral("</w:p>\n");
        }
        if (p + 1 < report.pages.size())
            body += QStringLiteral("<w:p><w:pPr>") + sectionOf(page) + QStringLiteral("</w:pPr></w:p>\n");
    }
    const PreparedPage last = report.pages.isEmpty() ? PreparedPage{QSizeF(595, 842), {}, {}, {}, {}, {}, {}, {}, {}}
                                                     : report.pages.last();
    QString doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:body>\n");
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
