#include "platform/report/export/HtmlExport.h"

#include "platform/core/Exception.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace platform::report {

namespace {

QString num(double v) { return QString::number(v, 'f', 2); }

QString cssColor(const QColor& c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

QString fontCss(const FontSpec& f)
{
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;").arg(QString(f.family).remove(QLatin1Char('\'')),
                                                                          num(f.pointSize));
    if (f.bold)
        css += QStringLiteral("font-weight:bold;");
    if (f.italic)
        css += QStringLiteral("font-style:italic;");
    if (f.underline || f.strikeOut)
        css += QStringLiteral("text-decoration:%1%2;")
                   .arg(f.underline ? QStringLiteral("underline ") : QString(),
                        f.strikeOut ? QStringLiteral("line-through") : QString());
    return css;
}

} // namespace

QByteArray HtmlExport::render(const PreparedReport& report, const QString& pictureFolder,
                              QList<QPair<QString, QByteArray>>* pictures) const
{
    // Each picture of the report is written once, however often it is drawn.
    QVector<QString> pictureSource(report.images.size());
    auto source = [&](int index) -> QString {
        if (index < 0 || index >= report.images.size())
            return QString();
        if (pictureSource[index].isEmpty()) {
            const QByteArray png = pngBytes(report.images[index]);
            if (embedPictures) {
                pictureSource[index] = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
            } else {
                const QString name = QStringLiteral("img%1.png").arg(index + 1);
                if (pictures)
                    pictures->append({name, png});
                pictureSource[index] = pictureFolder + QLatin1Char('/') + name;
            }
        }
        return pictureSource[index];
    };

    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n")
             .arg(report.title.toHtmlEscaped());
    h += QStringLiteral(
        "<style>\n"
        "body{margin:8px;}\n"
        ".page{position:relative;overflow:hidden;margin:0 0 12pt 0;border:1px solid #c0c0c0;}\n"
        ".page svg{position:absolute;left:0;top:0;}\n"
        ".t{position:absolute;display:flex;flex-direction:column;overflow:hidden;line-height:1.15;}\n"
        ".i{position:absolute;}\n"
        "</style>\n</head>\n<body>\n");

    for (int pageNo = 0; pageNo < report.pages.size(); ++pageNo) {
        const PreparedPage& p = report.pages[pageNo];
        h += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2pt;height:%3pt\">\n")
                 .arg(pageNo + 1)
                 .arg(num(p.size.width()), num(p.size.height()));
        if (!p.rects.isEmpty() || !p.lines.isEmpty()) {
            h += QStringLiteral("<svg width=\"%1pt\" height=\"%2pt\" viewBox=\"0 0 %1 %2\">\n")
                     .arg(num(p.size.width()), num(p.size.height()));
            for (const RectItem& r : p.rects) {
                h += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"")
                         .arg(num(r.rect.x()), num(r.rect.y()), num(r.rect.width()), num(r.rect.height()),
                              r.fill.isValid() ? cssColor(r.fill) : QStringLiteral("none"));
                if (r.frame.isValid())
                    h += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"").arg(cssColor(r.frame), num(r.frameWidth));
                h += QStringLiteral("/>\n");
            }
            for (const LineItem& l : p.lines)
                h += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>\n")
                         .arg(num(l.from.x()), num(l.from.y()), num(l.to.x()), num(l.to.y()), cssColor(l.color),
                              num(l.width));
            h += QStringLiteral("</svg>\n");
        }
        for (const ImageItem& i : p.images) {
            const QString src = source(i.image);
            if (src.isEmpty())
                continue;
            h += QStringLiteral("<img class=\"i\" src=\"%1\" style=\"left:%2pt;top:%3pt;width:%4pt;height:%5pt\" alt=\"\">\n")
                     .arg(src.toHtmlEscaped(), num(i.rect.x()), num(i.rect.y()), num(i.rect.width()),
                          num(i.rect.height()));
        }
        for (const TextItem& t : p.texts) {
            if (t.text.isEmpty())
                continue;
            const FontSpec font = t.font >= 0 && t.font < report.fonts.size() ? report.fonts[t.font] : FontSpec();
            QString style = QStringLiteral("left:%1pt;top:%2pt;width:%3pt;height:%4pt;color:%5;")
                                .arg(num(t.rect.x()), num(t.rect.y()), num(t.rect.width()), num(t.rect.height()),
                                     cssColor(t.color));
            style += fontCss(font);
            if (t.alignment & Qt::AlignVCenter)
                style += QStringLiteral("justify-content:center;");
            else if (t.alignment & Qt::AlignBottom)
                style += QStringLiteral("justify-content:flex-end;");
            if (t.alignment & Qt::AlignRight)
                style += QStringLiteral("text-align:right;");
            else if (t.alignment & Qt::AlignHCenter)
                style += QStringLiteral("text-align:center;");
            else if (t.alignment & Qt::AlignJustify)
                style += QStringLiteral("text-align:justify;");
            style += t.wordWrap ? QStringLiteral("white-space:pre-wrap;") : QStringLiteral("white-space:pre;");
            h += QStringLiteral("<div class=\"t\" style=\"%1\"><span>%2</span></div>\n")
                     .arg(style, t.text.toHtmlEscaped());
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    return h.toUtf8();
}

void HtmlExport::run(const PreparedReport& report)
{
    const QString path = exportTarget(*this, report, QStringLiteral("HTML (*.html *.htm)"));
    if (path.isEmpty())
        return;
    Progress progress(showProgress, caption(), 2);
    const QFileInfo fi(path);
    const QString folderName = fi.completeBaseName() + QStringLiteral(".files");
    QList<QPair<QString, QByteArray>> pictures;
    const QByteArray page = render(report, QString::fromLatin1(QUrl::toPercentEncoding(folderName)), &pictures);
    progress.step(1, QStringLiteral("Gravando arquivo..."));
    if (!pictures.isEmpty()) {
        const QString folder = fi.absolutePath() + QLatin1Char('/') + folderName;
        if (!QDir().mkpath(folder))
            throw Exception(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
        for (const auto& pic : pictures)
            writeExportFile(folder + QLatin1Char('/') + pic.first, pic.second);
    }
    writeExportFile(path, page);
    progress.step(2, QString());
}

} // namespace platform::report
