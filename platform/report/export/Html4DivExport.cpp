#include "platform/report/export/Html4DivExport.h"

#include "platform/core/Exception.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/preview/ProgressWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace platform::report {

namespace {
QString num(double v) { return QString::number(v, 'f', 2); }

QString textHtml(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.remove(QLatin1Char('\r'));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}
} // namespace

Html4DivExport::Output Html4DivExport::render(const PreparedReport& report, const QString& baseName) const
{
    Output out;
    const QString link = QString::fromLatin1(QUrl::toPercentEncoding(baseName));
    QString css = QStringLiteral(".page{position:relative;overflow:hidden;margin:0 0 12pt 0;border:1px solid #c0c0c0;"
                                 "background:#ffffff}\n.t{position:absolute;overflow:hidden;white-space:pre;margin:0;"
                                 "padding:0}\n.b{position:absolute;overflow:hidden;margin:0;padding:0}\n"
                                 ".i{position:absolute;border:0}\n");
    QHash<QString, QString> classes;
    auto classOf = [&](const TextItem& t) {
        const FontSpec f = fontOf(report, t.font);
        const QString key = lookKey(f, t.alignment & 0x0F, t.color, QColor(), t.wordWrap);
        auto it = classes.constFind(key);
        if (it != classes.constEnd())
            return *it;
        const QString name = QStringLiteral("s%1").arg(classes.size() + 1);
        classes.insert(key, name);
        QString rule = QStringLiteral(".%1{font-family:'%2';font-size:%3pt;color:%4;")
                           .arg(name, QString(f.family).remove(QLatin1Char('\'')).remove(QLatin1Char('}')),
                                num(f.pointSize), t.color.name());
        if (f.bold)
            rule += QStringLiteral("font-weight:bold;");
        if (f.italic)
            rule += QStringLiteral("font-style:italic;");
        if (f.underline || f.strikeOut)
            rule += QStringLiteral("text-decoration:%1;")
                        .arg(QStringList{f.underline ? QStringLiteral("underline") : QString(),
                                         f.strikeOut ? QStringLiteral("line-through") : QString()}
                                 .join(QLatin1Char(' '))
                                 .trimmed());
        if (t.alignment & Qt::AlignRight)
            rule += QStringLiteral("text-align:right;");
        else if (t.alignment & Qt::AlignHCenter)
            rule += QStringLiteral("text-align:center;");
        else if (t.alignment & Qt::AlignJustify)
            rule += QStringLiteral("text-align:justify;");
        if (t.wordWrap)
            rule += QStringLiteral("white-space:normal;");
        css += rule + QStringLiteral("}\n");
        return name;
    };

    QVector<QString> pictureFile(report.images.size());
    QString h;
    h += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
                        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                        "<title>%1</title><link rel=\"stylesheet\" type=\"text/css\" href=\"%2.css\"></head><body>\n")
             .arg(report.title.toHtmlEscaped(), link.toHtmlEscaped());
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        h += QStringLiteral("<a name=\"page%1\"></a><div class=\"page\" style=\"width:%2pt;height:%3pt\">")
                 .arg(p + 1)
                 .arg(num(page.size.width()), num(page.size.height()));
        for (const RectItem& r : page.rects) {
            QString style = QStringLiteral("left:%1pt;top:%2pt;width:%3pt;height:%4pt;")
                                .arg(num(r.rect.left()), num(r.rect.top()), num(r.rect.width()), num(r.rect.height()));
            if (r.fill.isValid() && r.fill.alpha() > 0)
                style += QStringLiteral("background:%1;").arg(r.fill.name());
            if (r.frame.isValid())
                style += QStringLiteral("border:%1pt solid %2;margin:-%3pt;")
                             .arg(num(r.frameWidth), r.frame.name(), num(r.frameWidth / 2));
            h += QStringLiteral("<div class=\"b\" style=\"%1\"></div>").arg(style);
        }
        // Lines: horizontal and vertical ones as thin blocks (a div cannot draw a slanted line).
        for (const LineItem& l : page.lines) {
            const double x = qMin(l.from.x(), l.to.x()), y = qMin(l.from.y(), l.to.y());
            const double w = qAbs(l.to.x() - l.from.x()), hgt = qAbs(l.to.y() - l.from.y());
            if (w > 0.01 && hgt > 0.01)
                continue;
            h += QStringLiteral("<div class=\"b\" style=\"left:%1pt;top:%2pt;width:%3pt;height:%4pt;background:%5\"></div>")
                     .arg(num(w > 0.01 ? x : x - l.width / 2), num(hgt > 0.01 ? y : y - l.width / 2),
                          num(w > 0.01 ? w : l.width), num(hgt > 0.01 ? hgt : l.width), l.color.name());
        }
        for (const ImageItem& item : page.images) {
            if (item.image < 0 || item.image >= report.images.size() || report.images[item.image].isNull())
                continue;
            if (pictureFile[item.image].isEmpty()) {
                                const QByteArray png = pngBytes(report.images[item.image]);
                pictureFile[item.image] = QStringLiteral("img%1.png").arg(item.image + 1);
                out.pictures.append({pictureFile[item.image], png});
            }
            h += QStringLiteral("<img class=\"i\" src=\"%1.files/%2\" alt=\"\" style=\"left:%3pt;top:%4pt;width:%5pt;"
                                "height:%6pt\">")
                     .arg(link.toHtmlEscaped(), pictureFile[item.image], num(item.rect.left()), num(item.rect.top()),
                          num(item.rect.width()), num(item.rect.height()));
        }
        for (const TextItem& t : page.texts) {
            if (t.text.isEmpty())
                continue;
            QString style = QStringLiteral("left:%1pt;top:%2pt;width:%3pt;height:%4pt")
                                .arg(num(t.rect.left()), num(t.rect.top()), num(t.rect.width()), num(t.rect.height()));
            // One line centred or at the bottom: its line box is the frame's height.
            if (!t.text.contains(QLatin1Char('\n')) && (t.alignment & (Qt::AlignVCenter | Qt::AlignBottom))) {
                if (t.alignment & Qt::AlignVCenter)
                    style += QStringLiteral(";line-height:%1pt").arg(num(t.rect.height()));
                else
                    style += QStringLiteral(";line-height:%1pt").arg(num(2 * t.rect.height() - fontOf(report, t.font).pointSize * 1.2));
            }
            h += QStringLiteral("<div class=\"t %1\" style=\"%2\">%3</div>").arg(classOf(t), style, textHtml(t.text));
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
    Progress progress(showProgress, caption(), 2);
    const QFileInfo fi(path);
    const Output out = render(report, fi.completeBaseName());
    progress.step(1, QStringLiteral("Gravando arquivo..."));
    const QString stem = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName();
    if (!out.pictures.isEmpty()) {
        const QString folder = stem + QStringLiteral(".files");
        if (!QDir().mkpath(folder))
            throw Exception(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
        for (const auto& pic : out.pictures)
            writeExportFile(folder + QLatin1Char('/') + pic.first, pic.second);
    }
    writeExportFile(stem + QStringLiteral(".css"), out.styleSheet);
    writeExportFile(path, out.page);
    progress.step(2, QString());
}

} // namespace platform::report
