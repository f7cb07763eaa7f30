/*
 * Writes a whole report as one HTML 4.01 page of absolutely positioned blocks, plus a style sheet
 * and a folder of PNG pictures. render() walks every page's items in paint order and turns frames,
 * lines, pictures, rich texts and texts into div or img elements placed in points. Text looks are
 * collected into shared CSS classes, and pictures are numbered by one ExportPictures store so that
 * each distinct picture is listed once. run() asks for the target path, renders, and writes the
 * pictures, the style sheet and the page beside each other under the page's base name.
 */
#include "platform/report/export/Html4DivExport.h"

#include "platform/core/Exception.h"
#include "platform/report/RichText.h"
#include "platform/report/export/ExportPictures.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/preview/ProgressWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <QtMath>

#include <cmath>

namespace platform::report {

namespace {
// All lengths are written in points with two decimals, e.g. 12.5 becomes "12.50".
QString num(double v) { return QString::number(v, 'f', 2); }

QString textHtml(const QString& text)
{
    // Escaping comes before the line-break replacement, so the inserted <br> tags are not escaped.
    // Carriage returns are dropped so that "\r\n" yields one break.
    QString out = text.toHtmlEscaped();
    out.remove(QLatin1Char('\r'));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}
} // namespace

Html4DivExport::Output Html4DivExport::render(const PreparedReport& report, const QString& baseName) const
{
    Output out;
    // The base name is percent-encoded for use in the href and src links; the files on disk keep
    // the plain name.
    const QString link = QString::fromLatin1(QUrl::toPercentEncoding(baseName));
    QString css = QStringLiteral(".page{position:relative;overflow:hidden;margin:0 0 12pt 0;border:1px solid #c0c0c0;"
                                 "background:#ffffff}\n.t{position:absolute;overflow:hidden;white-space:pre;margin:0;"
                                 "padding:0}\n.b{position:absolute;overflow:hidden;margin:0;padding:0}\n"
                                 ".i{position:absolute;border:0}\n"
                                 ".r{position:absolute;overflow:hidden;margin:0;padding:0;font-family:Arial,'Liberation Sans',"
                                 "sans-serif;font-size:10pt;color:#000000}\n.r p{margin:12pt 0}\n");
    QHash<QString, QString> classes;
    // Texts of the same look share one class. The key takes the font, the horizontal alignment
    // flags (alignment & 0x0F), the colour and word wrap, and names run s1, s2, … in the order
    // first met. Each new class appends its rule to the style sheet.
    auto classOf = [&](const TextItem& t) {
        const FontSpec f = fontOf(report, t.font);
        const QString key = lookKey(f, t.alignment & 0x0F, t.color, QColor(), t.wordWrap);
        auto it = classes.constFind(key);
        if (it != classes.constEnd())
            return *it;
        const QString name = QStringLiteral("s%1").arg(classes.size() + 1);
        classes.insert(key, name);
        QString rule = QStringLiteral(".%1{font-family:'%2';font-size:%3pt;color:%4;")
                           .arg(name, richTextFamilyName(f.family),
                                num(f.pointSize), t.color.name());
        if (f.bold)
            rule += QStringLiteral("font-weight:bold;");
        if (f.italic)
            rule += QStringLiteral("font-style:italic;");
        // With only underline, the joined list is "underline " and trimming leaves "underline";
        // with both it is "underline line-through".
        if (f.underline || f.strikeOut)
            rule += QStringLiteral("text-decoration:%1;")
                        .arg(QStringList{f.underline ? QStringLiteral("underline") : QString(),
                                         f.strikeOut ? QStringLiteral("line-through") : QString()}
                                 .join(QLatin1Char(' '))
                                 .trimmed());
        // Left alignment adds nothing, since left is the browser default.
        rule += byHorizontalAlignment(t.alignment, QString(), QStringLiteral("text-align:right;"),
                                      QStringLiteral("text-align:center;"), QStringLiteral("text-align:justify;"));
        if (t.wordWrap)
            rule += QStringLiteral("white-space:normal;");
        css += rule + QStringLiteral("}\n");
        return name;
    };

    // One file per distinct picture (of the report's images, charts, gradients).
    ExportPictures store(report);
    // The picture list is filled up to the given number, so entry i is always picture i and a
    // repeated number adds no file. An id of -1 draws nothing.
    auto picture = [&](QString& h, const QRectF& rect, int id) {
        if (id < 0)
            return;
        while (out.pictures.size() <= id)
            out.pictures.append({ExportPictures::fileName(int(out.pictures.size())), store.png(int(out.pictures.size()))});
        h += QStringLiteral("<img class=\"i\" src=\"%1.files/%2\" alt=\"\" style=\"left:%3pt;top:%4pt;width:%5pt;"
                            "height:%6pt\">")
                 .arg(link.toHtmlEscaped(), ExportPictures::fileName(id), num(rect.left()), num(rect.top()),
                      num(rect.width()), num(rect.height()));
    };
    QString h;
    // The style sheet is linked by the same encoded base name that run() uses for the .css file.
    h += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
                        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                        "<title>%1</title><link rel=\"stylesheet\" type=\"text/css\" href=\"%2.css\"></head><body>\n")
             .arg(report.title.toHtmlEscaped(), link.toHtmlEscaped());
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        h += QStringLiteral("<a name=\"page%1\"></a><div class=\"page\" style=\"width:%2pt;height:%3pt\">")
                 .arg(p + 1)
                 .arg(num(page.size.width()), num(page.size.height()));
        // In paint order: a later block lies over the earlier ones.
        for (const PaintedItem& item : paintSequence(page)) {
            switch (item.list) {
            case ItemList::Rects: {
                const RectItem& r = page.rects[item.index];
                QString style = QStringLiteral("left:%1pt;top:%2pt;width:%3pt;height:%4pt;")
                                    .arg(num(r.rect.left()), num(r.rect.top()), num(r.rect.width()), num(r.rect.height()));
                // A fill that is invalid or fully transparent gets no background, so what is under
                // the frame shows through.
                if (r.fill.isValid() && r.fill.alpha() > 0)
                    style += QStringLiteral("background:%1;").arg(r.fill.name());
                // The border is drawn outside the box's width and height; the negative margin of
                // half the frame width moves the block back up and left by that half.
                if (r.frame.isValid())
                    style += QStringLiteral("border:%1pt solid %2;margin:-%3pt;")
                                 .arg(num(r.frameWidth), r.frame.name(), num(r.frameWidth / 2));
                h += QStringLiteral("<div class=\"b\" style=\"%1\"></div>").arg(style.toHtmlEscaped());
                break;
            }
            case ItemList::Lines: {
                // Lines as thin blocks; a slanted one (a check box's tick) turned about its start.
                const LineItem& l = page.lines[item.index];
                const double x = qMin(l.from.x(), l.to.x()), y = qMin(l.from.y(), l.to.y());
                const double w = qAbs(l.to.x() - l.from.x()), hgt = qAbs(l.to.y() - l.from.y());
                // A line slanted in both directions is drawn as a block as long as the line,
                // rotated about its start. From (0,0) to (3,4) it is 5 pt long, turned by
                // atan2(4,3) ≈ 53.13°. Its top is raised by half the line width so the thickness
                // straddles the line.
                if (w > 0.01 && hgt > 0.01) {
                    const QPointF d = l.to - l.from;
                    h += QStringLiteral("<div class=\"b\" style=\"left:%1pt;top:%2pt;width:%3pt;height:%4pt;background:%5;"
                                        "transform-origin:0 50%;transform:rotate(%6deg)\"></div>")
                             .arg(num(l.from.x()), num(l.from.y() - l.width / 2), num(std::hypot(d.x(), d.y())),
                                  num(l.width), l.color.name(), num(qRadiansToDegrees(std::atan2(d.y(), d.x()))));
                    break;
                }
                // A straight line's zero extent is replaced by its width, centred on the line. A
                // horizontal line at y = 10 with width 2 becomes a block 2 pt high from y = 9.
                h += QStringLiteral("<div class=\"b\" style=\"left:%1pt;top:%2pt;width:%3pt;height:%4pt;background:%5\"></div>")
                         .arg(num(w > 0.01 ? x : x - l.width / 2), num(hgt > 0.01 ? y : y - l.width / 2),
                              num(w > 0.01 ? w : l.width), num(hgt > 0.01 ? hgt : l.width), l.color.name());
                break;
            }
            // The three picture kinds are numbered by the shared store, so a gradient repeated on
            // every page links to one file.
            case ItemList::Images: picture(h, page.images[item.index].rect, store.ofImage(page.images[item.index])); break;
            case ItemList::Charts: picture(h, page.charts[item.index].rect, store.ofChart(page.charts[item.index])); break;
            case ItemList::Gradients:
                picture(h, page.gradients[item.index].rect, store.ofGradient(page.gradients[item.index]));
                break;
            case ItemList::RichTexts: {
                const RichTextItem& t = page.richTexts[item.index];
                const QString body = richTextExportHtml(t.html);
                // Rich text that converts to nothing is left out; otherwise its HTML is inserted
                // as the block's content.
                if (!body.isEmpty())
                    h += QStringLiteral("<div class=\"r\" style=\"left:%1pt;top:%2pt;width:%3pt;height:%4pt\">%5</div>")
                             .arg(num(t.rect.left()), num(t.rect.top()), num(t.rect.width()), num(t.rect.height()), body);
                break;
            }
            case ItemList::Texts: {
                const TextItem& t = page.texts[item.index];
                if (t.text.isEmpty())
                    break;
                QString style = QStringLiteral("left:%1pt;top:%2pt;width:%3pt;height:%4pt")
                                    .arg(num(t.rect.left()), num(t.rect.top()), num(t.rect.width()), num(t.rect.height()));
                // One line centred or at the bottom: its line box is the frame's height.
                if (!t.text.contains(QLatin1Char('\n')) && (t.alignment & (Qt::AlignVCenter | Qt::AlignBottom))) {
                    // Taking a line's content as 1.2 × the point size: centred, the line box is
                    // the frame's height. At the bottom it is 2h − 1.2 × size. With h = 20 and 10
                    // pt that is 28 pt, whose 12 pt content sits from 8 to 20, ending on the
                    // frame's bottom.
                    if (t.alignment & Qt::AlignVCenter)
                        style += QStringLiteral(";line-height:%1pt").arg(num(t.rect.height()));
                    else
                        style += QStringLiteral(";line-height:%1pt").arg(num(2 * t.rect.height() - fontOf(report, t.font).pointSize * 1.2));
                }
                // Each text gets the base class "t" plus its look class.
                h += QStringLiteral("<div class=\"t %1\" style=\"%2\">%3</div>").arg(classOf(t), style.toHtmlEscaped(), textHtml(t.text));
                break;
            }
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    out.page = h.toUtf8();
    out.styleSheet = css.toUtf8();
    return out;
}

void Html4DivExport::run(const PreparedReport& report)
{
    const QString path = exportTarget(*this, report, QStringLiteral("HTML (*.html *.htm)"));
    if (path.isEmpty())
        return;
    // Two progress steps: rendering, then writing the files.
    Progress progress(showProgress, caption(), 2);
    const QFileInfo fi(path);
    const Output out = render(report, fi.completeBaseName());
    progress.step(1, QStringLiteral("Gravando arquivo..."));
    // Style sheet, picture folder and page share the path and base name of the chosen file, e.g.
    // "report.css" and "report.files" beside "report.html".
    const QString stem = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName();
    // The picture folder is created only when there are pictures; failing to create it throws
    // before any file is written.
    if (!out.pictures.isEmpty()) {
        const QString folder = stem + QStringLiteral(".files");
        if (!QDir().mkpath(folder))
            throw Exception(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
        for (const auto& pic : out.pictures)
            writeExportFile(folder + QLatin1Char('/') + pic.first, pic.second);
    }
    writeExportFile(stem + QStringLiteral(".css"), out.styleSheet);
    // The page is written last, after the pictures and style sheet it links to.
    writeExportFile(path, out.page);
    progress.step(2, QString());
}

} // namespace platform::report
