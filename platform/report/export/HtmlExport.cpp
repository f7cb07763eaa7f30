/*
 * Writes a prepared report as one HTML page: each page is a fixed-size block positioned relative
 * to the body, and each item inside it is placed absolutely in points, in paint order. render
 * builds the markup. Runs of rectangles and lines share one SVG layer. Images, charts and
 * gradients become img elements whose sources come from a per-call cache over ExportPictures.
 * Texts become flex boxes styled by the helper functions. run asks for the target path, renders
 * with the encoded folder name as the picture prefix, and writes any collected PNGs into
 * "<base>.files" beside the page before writing the page itself.
 */
#include "platform/report/export/HtmlExport.h"

#include "platform/core/Exception.h"
#include "platform/report/RichText.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/report/export/ExportPictures.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace platform::report {

namespace {

// Every coordinate and size gets two fixed decimals, so 12.5 becomes "12.50" and no exponent form
// appears.
QString num(double v) { return QString::number(v, 'f', 2); }

// Opaque colours are written as "#rrggbb"; any other alpha is written as rgba() with the alpha
// fraction to three places, e.g. alpha 128 gives 0.502.
QString cssColor(const QColor& c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// Builds the inline CSS for a text's font. Underline and strike-out share one text-decoration, so
// both together give "underline line-through".
QString fontCss(const FontSpec& f)
{
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;").arg(richTextFamilyName(f.family), num(f.pointSize));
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
    // Each picture (of the report's images, charts, gradients) is written once, however often it is drawn.
    ExportPictures store(report);
    QVector<QString> pictureSource;
    // Turns a picture id into an img source on first use and caches it by id, growing the cache as
    // needed (id 3 on an empty cache resizes it to 4). An empty entry means the source is not yet
    // produced, so each picture's PNG is fetched, encoded or appended to `pictures` once, however
    // often it is drawn.
    auto source = [&](int id) -> QString {
        if (pictureSource.size() <= id)
            pictureSource.resize(id + 1);
        if (pictureSource[id].isEmpty()) {
            const QByteArray& png = store.png(id);
            if (embedPictures) {
                // Embedded pictures become base64 data URIs, so the page needs no side files.
                pictureSource[id] = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
            } else {
                const QString name = ExportPictures::fileName(id);
                if (pictures)
                    pictures->append({name, png});
                // Pictures that are not embedded get a relative path under the picture folder, and
                // their bytes go back through `pictures` when the caller passed a list.
                pictureSource[id] = pictureFolder + QLatin1Char('/') + name;
            }
        }
        return pictureSource[id];
    };

    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n")
             .arg(report.title.toHtmlEscaped());
    // The .t class is a column flex box, so justify-content in a text's style places its span
    // vertically. The .r class gives rich texts a base font and paragraph spacing.
    h += QStringLiteral(
        "<style>\n"
        "body{margin:8px;}\n"
        ".page{position:relative;overflow:hidden;margin:0 0 12pt 0;border:1px solid #c0c0c0;}\n"
        ".page svg{position:absolute;left:0;top:0;}\n"
        ".t{position:absolute;display:flex;flex-direction:column;overflow:hidden;line-height:1.15;}\n"
        ".i{position:absolute;}\n"
        ".r{position:absolute;overflow:hidden;font-family:Arial,'Liberation Sans',sans-serif;font-size:10pt;"
        "color:#000000;}\n.r p{margin:12pt 0;}\n"
        "</style>\n</head>\n<body>\n");

    for (int pageNo = 0; pageNo < report.pages.size(); ++pageNo) {
        const PreparedPage& p = report.pages[pageNo];
        // Each page block is sized in points and numbered from 1 in its id; hidden overflow keeps
        // items from spilling outside the page.
        h += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2pt;height:%3pt\">\n")
                 .arg(pageNo + 1)
                 .arg(num(p.size.width()), num(p.size.height()));
        // In paint order: later elements lie over earlier ones. Frames and lines in a row share
        // one drawing.
        bool inSvg = false;
        // Closes the open SVG layer, if any. Every item that is not a shape calls this first, so
        // it lands above the shapes drawn before it.
        auto endSvg = [&] {
            if (inSvg)
                h += QStringLiteral("</svg>\n");
            inSvg = false;
        };
        // Opens an SVG layer over the whole page whose viewBox matches its size in points, so one
        // user unit is one point and shape coordinates are written unscaled. A run of shapes
        // reuses the open layer.
        auto beginSvg = [&] {
            if (!inSvg)
                h += QStringLiteral("<svg width=\"%1pt\" height=\"%2pt\" viewBox=\"0 0 %1 %2\">\n")
                         .arg(num(p.size.width()), num(p.size.height()));
            inSvg = true;
        };
        // A negative id stands for an item with no picture and produces no markup.
        auto picture = [&](const QRectF& rect, int id) {
            if (id < 0)
                return;
            h += QStringLiteral("<img class=\"i\" src=\"%1\" style=\"left:%2pt;top:%3pt;width:%4pt;height:%5pt\" alt=\"\">\n")
                     .arg(source(id).toHtmlEscaped(), num(rect.x()), num(rect.y()), num(rect.width()), num(rect.height()));
        };
        for (const PaintedItem& item : paintSequence(p)) {
            switch (item.list) {
            case ItemList::Rects: {
                const RectItem& r = p.rects[item.index];
                beginSvg();
                // An invalid fill colour becomes fill "none". A stroke is added only when the
                // frame colour is valid, so a frameless rectangle gets no outline.
                h += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"")
                         .arg(num(r.rect.x()), num(r.rect.y()), num(r.rect.width()), num(r.rect.height()),
                              r.fill.isValid() ? cssColor(r.fill) : QStringLiteral("none"));
                if (r.frame.isValid())
                    h += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"").arg(cssColor(r.frame), num(r.frameWidth));
                h += QStringLiteral("/>\n");
                break;
            }
            case ItemList::Lines: {
                const LineItem& l = p.lines[item.index];
                beginSvg();
                h += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>\n")
                         .arg(num(l.from.x()), num(l.from.y()), num(l.to.x()), num(l.to.y()), cssColor(l.color),
                              num(l.width));
                break;
            }
            case ItemList::Images:
                endSvg();
                picture(p.images[item.index].rect, store.ofImage(p.images[item.index]));
                break;
            case ItemList::Charts:
                endSvg();
                picture(p.charts[item.index].rect, store.ofChart(p.charts[item.index]));
                break;
            case ItemList::Gradients:
                endSvg();
                picture(p.gradients[item.index].rect, store.ofGradient(p.gradients[item.index]));
                break;
            case ItemList::RichTexts: {
                // A rich text closes the SVG layer even when its body turns out empty and nothing
                // is written for it.
                endSvg();
                const RichTextItem& t = p.richTexts[item.index];
                const QString body = richTextExportHtml(t.html);
                if (body.isEmpty())
                    break;
                h += QStringLiteral("<div class=\"r\" style=\"left:%1pt;top:%2pt;width:%3pt;height:%4pt\">%5</div>\n")
                         .arg(num(t.rect.x()), num(t.rect.y()), num(t.rect.width()), num(t.rect.height()), body);
                break;
            }
            case ItemList::Texts: {
                const TextItem& t = p.texts[item.index];
                // An empty text is skipped before endSvg, so the shapes on both sides of it stay
                // in one SVG layer.
                if (t.text.isEmpty())
                    break;
                endSvg();
                // A font index outside the report's font list falls back to a default FontSpec.
                const FontSpec font = t.font >= 0 && t.font < report.fonts.size() ? report.fonts[t.font] : FontSpec();
                QString style = QStringLiteral("left:%1pt;top:%2pt;width:%3pt;height:%4pt;color:%5;")
                                    .arg(num(t.rect.x()), num(t.rect.y()), num(t.rect.width()), num(t.rect.height()),
                                         cssColor(t.color));
                style += fontCss(font);
                style += byVerticalAlignment(t.alignment, QString(), QStringLiteral("justify-content:center;"),
                                             QStringLiteral("justify-content:flex-end;"));
                style += byHorizontalAlignment(t.alignment, QString(), QStringLiteral("text-align:right;"),
                                               QStringLiteral("text-align:center;"), QStringLiteral("text-align:justify;"));
                // pre-wrap keeps the text's spaces and line breaks but lets long lines wrap. pre
                // keeps each line whole, and the hidden overflow clips it.
                style += t.wordWrap ? QStringLiteral("white-space:pre-wrap;") : QStringLiteral("white-space:pre;");
                // Both the style and the text are escaped for HTML, so characters such as < or &
                // in them stay literal.
                h += QStringLiteral("<div class=\"t\" style=\"%1\"><span>%2</span></div>\n")
                         .arg(style.toHtmlEscaped(), t.text.toHtmlEscaped());
                break;
            }
            }
        }
        // Closes any layer still open from shapes at the end of the page, before the page block
        // ends.
        endSvg();
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    // Encoded as UTF-8 to match the charset declared in the head.
    return h.toUtf8();
}

void HtmlExport::run(const PreparedReport& report)
{
    // An empty path means no target was chosen, and nothing is written.
    const QString path = exportTarget(*this, report, QStringLiteral("HTML (*.html *.htm)"));
    if (path.isEmpty())
        return;
    Progress progress(showProgress, caption(), 2);
    const QFileInfo fi(path);
    // The picture folder is named after the file's complete base name, so "sales.q1.html" gives
    // "sales.q1.files".
    const QString folderName = fi.completeBaseName() + QStringLiteral(".files");
    QList<QPair<QString, QByteArray>> pictures;
    // The folder name is percent-encoded because it becomes part of each img URL, so a name with
    // spaces still resolves.
    const QByteArray page = render(report, QString::fromLatin1(QUrl::toPercentEncoding(folderName)), &pictures);
    progress.step(1, QStringLiteral("Gravando arquivo..."));
    // The folder is created only when there are pictures to write, which never happens when
    // pictures are embedded.
    if (!pictures.isEmpty()) {
        const QString folder = fi.absolutePath() + QLatin1Char('/') + folderName;
        if (!QDir().mkpath(folder))
            throw Exception(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
        for (const auto& pic : pictures)
            writeExportFile(folder + QLatin1Char('/') + pic.first, pic.second);
    }
    // The page is written only after all of its pictures.
    writeExportFile(path, page);
    progress.step(2, QString());
}

} // namespace platform::report
