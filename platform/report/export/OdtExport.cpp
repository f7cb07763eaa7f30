#include "platform/report/export/OdtExport.h"

#include "platform/report/export/DocumentItems.h"
#include "platform/report/export/ExportPictures.h"
#include "platform/report/export/OpenDocumentPackage.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QHash>

namespace platform::report {

namespace {
QString pt(double v) { return QString::number(v, 'f', 2) + QStringLiteral("pt"); }

QString textAlign(int alignment)
{
    return byHorizontalAlignment(alignment, QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("center"),
                                 QStringLiteral("justify"));
}
} // namespace

QByteArray OdtExport::render(const PreparedReport& report) const
{
    const QSizeF size = report.pages.isEmpty() ? QSizeF(595, 842) : report.pages.first().size;
    QString styles = QStringLiteral(
        "<style:style style:name=\"fr1\" style:family=\"graphic\"><style:graphic-properties fo:border=\"none\" "
        "fo:padding=\"0pt\" style:wrap=\"run-through\" style:run-through=\"foreground\" style:vertical-pos=\"from-top\" "
        "style:vertical-rel=\"page\" style:horizontal-pos=\"from-left\" style:horizontal-rel=\"page\" draw:fill=\"none\" "
        "draw:stroke=\"none\"/></style:style>\n"
        "<style:style style:name=\"PB\" style:family=\"paragraph\"><style:paragraph-properties fo:break-before=\"page\"/>"
        "</style:style>\n");
    // Automatic styles, one per look: the style of `key` is named `prefix`N and defined by
    // `define(name)` the first time it is asked for.
    QHash<QString, QString> named;
    auto styleFor = [&](const QString& key, const QString& prefix, const auto& define) {
        auto it = named.constFind(key);
        if (it != named.constEnd())
            return *it;
        const QString name = prefix + QString::number(named.size() + 1);
        named.insert(key, name);
        styles += define(name);
        return name;
    };
    auto paragraphStyle = [&](const TextItem& t) {
        const QString align = textAlign(t.alignment);
        const QString props = textProperties(fontOf(report, t.font), t.color);
        return styleFor(align + props, QStringLiteral("P"), [&](const QString& name) {
            return QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:paragraph-properties "
                                  "fo:text-align=\"%2\" fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/>%3</style:style>\n")
                .arg(name, align, props);
        });
    };
    // Graphic styles of frames and lines: fill (or none) and stroke (or none).
    auto shapeStyle = [&](const QColor& fill, const QColor& stroke, double width) {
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
    };
    // Paragraph (by alignment) and text (by look) styles of formatted text.
    auto richParagraphStyle = [&](int alignment) {
        const QString align = textAlign(alignment);
        return styleFor(QStringLiteral("rich") + align, QStringLiteral("RP"), [&](const QString& name) {
            return QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:paragraph-properties "
                                  "fo:text-align=\"%2\" fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/></style:style>\n")
                .arg(name, align);
        });
    };
    auto runStyle = [&](const RichRun& run) {
        const QString props = textProperties(run.font, run.color);
        return styleFor(QStringLiteral("run") + props, QStringLiteral("T"), [&](const QString& name) {
            return QStringLiteral("<style:style style:name=\"%1\" style:family=\"text\">%2</style:style>\n").arg(name, props);
        });
    };

    QList<QPair<QString, QByteArray>> media;
    ExportPictures pictureStore(report);
    QString frames;
    int frameNo = 0;
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        auto frame = [&](const QString& style, const QRectF& r, const QString& inner) {
            ++frameNo;
            frames += QStringLiteral("<draw:frame draw:style-name=\"%1\" draw:name=\"Quadro%2\" text:anchor-type=\"page\" "
                                     "text:anchor-page-number=\"%3\" svg:x=\"%4\" svg:y=\"%5\" svg:width=\"%6\" "
                                     "svg:height=\"%7\" draw:z-index=\"%8\">%9</draw:frame>\n")
                          .arg(style)
                          .arg(frameNo)
                          .arg(p + 1)
                          .arg(pt(r.left()), pt(r.top()), pt(r.width()), pt(r.height()))
                          .arg(frameNo - 1) // z from 0 without gaps, or office suites hide frames
                          .arg(inner);
        };
        for (const DocumentItem& d : documentItems(report, page, pictures)) {
            const int at = d.item.index;
            switch (d.kind()) {
            case ItemList::Rects: {
                const RectItem& r = page.rects[at];
                const QColor fill = background ? r.fill : QColor();
                if (!(fill.isValid() && fill.alpha() > 0) && !r.frame.isValid())
                    break;
                ++frameNo;
                frames += QStringLiteral("<draw:rect draw:style-name=\"%1\" draw:name=\"Quadro%2\" text:anchor-type=\"page\" "
                                         "text:anchor-page-number=\"%3\" svg:x=\"%4\" svg:y=\"%5\" svg:width=\"%6\" "
                                         "svg:height=\"%7\" draw:z-index=\"%8\"/>\n")
                              .arg(shapeStyle(fill, r.frame, r.frameWidth))
                              .arg(frameNo)
                              .arg(p + 1)
                              .arg(pt(r.rect.left()), pt(r.rect.top()), pt(r.rect.width()), pt(r.rect.height()))
                              .arg(frameNo - 1);
                break;
            }
            case ItemList::Lines: {
                const LineItem& l = page.lines[at];
                ++frameNo;
                frames += QStringLiteral("<draw:line draw:style-name=\"%1\" draw:name=\"Linha%2\" text:anchor-type=\"page\" "
                                         "text:anchor-page-number=\"%3\" svg:x1=\"%4\" svg:y1=\"%5\" svg:x2=\"%6\" "
                                         "svg:y2=\"%7\" draw:z-index=\"%8\"/>\n")
                              .arg(shapeStyle(QColor(), l.color, l.width))
                              .arg(frameNo)
                              .arg(p + 1)
                              .arg(pt(l.from.x()), pt(l.from.y()), pt(l.to.x()), pt(l.to.y()))
                              .arg(frameNo - 1);
                break;
            }
            case ItemList::Images:
            case ItemList::Charts:
            case ItemList::Gradients: {
                const ExportPictures::Placed pic = pictureStore.place(page, d.item, d.bars);
                if (pic.png.isEmpty())
                    break;
                const QString name = QStringLiteral("Pictures/img%1.png").arg(pic.id);
                if (pic.added)
                    media.append({name, pic.png});
                frame(QStringLiteral("fr1"), d.rect,
                      QStringLiteral("<draw:image xlink:href=\"%1\" xlink:type=\"simple\" xlink:show=\"embed\" "
                                     "xlink:actuate=\"onLoad\"/>")
                          .arg(name));
                break;
            }
            case ItemList::Texts: {
                const TextItem& t = page.texts[at];
                const QString style = paragraphStyle(t);
                QString inner = QStringLiteral("<draw:text-box>");
                for (QString line : t.text.split(QLatin1Char('\n'))) {
                    line.remove(QLatin1Char('\r'));
                    inner += QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>").arg(style, xmlEscaped(line));
                }
                inner += QStringLiteral("</draw:text-box>");
                frame(QStringLiteral("fr1"), t.rect, inner);
                break;
            }
            case ItemList::RichTexts: {
                const RichTextItem& rt = page.richTexts[at];
                QString inner = QStringLiteral("<draw:text-box>");
                for (const RichParagraph& par : richParagraphs(rt.html)) {
                    inner += QStringLiteral("<text:p text:style-name=\"%1\">").arg(richParagraphStyle(par.alignment));
                    for (const RichRun& run : par.runs) {
                        const QStringList lines = run.text.split(QLatin1Char('\n'));
                        inner += QStringLiteral("<text:span text:style-name=\"%1\">").arg(runStyle(run));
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
                frame(QStringLiteral("fr1"), rt.rect, inner);
                break;
            }
            }
        }
    }
    // One empty paragraph per page makes the pages the frames are anchored to.
    QString flow;
    for (int p = 0; p < qMax(1, int(report.pages.size())); ++p)
        flow += p == 0 ? QStringLiteral("<text:p/>") : QStringLiteral("<text:p text:style-name=\"PB\"/>");

    OpenDocumentParts parts;
    parts.mimeType = QStringLiteral("application/vnd.oasis.opendocument.text");
    parts.title = report.title;
    parts.creator = creator;
    parts.language = language;
    parts.pictures = media;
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
    parts.content = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content %1>"
                                   "<office:automatic-styles>\n%2</office:automatic-styles><office:body><office:text>\n"
                                   "%3%4</office:text></office:body></office:document-content>\n")
                        .arg(openDocumentNamespaces(), styles, frames, flow);
    return openDocumentPackage(parts);
}

void OdtExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("OpenDocument (*.odt)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
