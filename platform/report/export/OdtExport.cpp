#include "platform/report/export/OdtExport.h"

#include "platform/report/export/OpenDocumentPackage.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QHash>

namespace platform::report {

namespace {
QString pt(double v) { return QString::number(v, 'f', 2) + QStringLiteral("pt"); }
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
    QHash<QString, QString> named;
    auto paragraphStyle = [&](const TextItem& t) {
        const FontSpec f = fontOf(report, t.font);
        QString align = QStringLiteral("start");
        if (t.alignment & Qt::AlignRight)
            align = QStringLiteral("end");
        else if (t.alignment & Qt::AlignHCenter)
            align = QStringLiteral("center");
        else if (t.alignment & Qt::AlignJustify)
            align = QStringLiteral("justify");
        const QString props = textProperties(f, t.color);
        const QString key = align + props;
        auto it = named.constFind(key);
        if (it != named.constEnd())
            return *it;
        const QString name = QStringLiteral("P%1").arg(named.size() + 1);
        named.insert(key, name);
        styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:paragraph-properties "
                                 "fo:text-align=\"%2\" fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/>%3</style:style>\n")
                      .arg(name, align, props);
        return name;
    };
    auto boxStyle = [&](const QColor& fill) {
        const QString key = QStringLiteral("box") + fill.name();
        auto it = named.constFind(key);
        if (it != named.constEnd())
            return *it;
        const QString name = QStringLiteral("fb%1").arg(named.size() + 1);
        named.insert(key, name);
        styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"graphic\" style:parent-style-name=\"fr1\">"
                                 "<style:graphic-properties draw:fill=\"solid\" draw:fill-color=\"%2\" "
                                 "fo:background-color=\"%2\" style:run-through=\"background\"/></style:style>\n")
                      .arg(name, fill.name());
        return name;
    };

    QList<QPair<QString, QByteArray>> media;
    QVector<QString> pictureName(report.images.size());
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
                          .arg(frameNo)
                          .arg(inner);
        };
        if (background)
            for (const RectItem& r : page.rects)
                if (r.fill.isValid() && r.fill.alpha() > 0)
                    frame(boxStyle(r.fill), r.rect, QStringLiteral("<draw:text-box><text:p/></draw:text-box>"));
        if (pictures)
            for (const ImageItem& item : page.images) {
                if (item.image < 0 || item.image >= report.images.size() || report.images[item.image].isNull())
                    continue;
                if (pictureName[item.image].isEmpty()) {
                                        const QByteArray png = pngBytes(report.images[item.image]);
                    pictureName[item.image] = QStringLiteral("Pictures/img%1.png").arg(item.image + 1);
                    media.append({pictureName[item.image], png});
                }
                frame(QStringLiteral("fr1"), item.rect,
                      QStringLiteral("<draw:image xlink:href=\"%1\" xlink:type=\"simple\" xlink:show=\"embed\" "
                                     "xlink:actuate=\"onLoad\"/>")
                          .arg(pictureName[item.image]));
            }
        for (const TextItem& t : page.texts) {
            if (t.text.isEmpty())
                continue;
            const QString style = paragraphStyle(t);
            QString inner = QStringLiteral("<draw:text-box>");
            for (QString line : t.text.split(QLatin1Char('\n'))) {
                line.remove(QLatin1Char('\r'));
                inner += QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>").arg(style, xmlEscaped(line));
            }
            inner += QStringLiteral("</draw:text-box>");
            frame(QStringLiteral("fr1"), t.rect, inner);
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
