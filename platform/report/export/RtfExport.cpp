#include "platform/report/export/RtfExport.h"

#include "platform/core/TextDecoding.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QBuffer>
#include <QHash>

namespace platform::report {

namespace {
int twips(double points) { return qRound(points * 20); }

// RTF text: control characters escaped, characters outside ASCII as \uN with a
// Windows-1252 fallback, line breaks as \line.
QByteArray rtfText(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + "\\'";
            const QByteArray fallback = toWindows1252(QString(c));
            out += QByteArray::number(uchar(fallback.isEmpty() ? '?' : fallback[0]), 16).rightJustified(2, '0');
        }
    }
    return out;
}
} // namespace

QByteArray RtfExport::render(const PreparedReport& report) const
{
    // Colour table: index 0 is "auto"; then every colour the texts use.
    QVector<QRgb> colors;
    QHash<QRgb, int> colorIndex;
    auto colorOf = [&](const QColor& c) {
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        auto it = colorIndex.constFind(rgb);
        if (it != colorIndex.constEnd())
            return *it;
        colors.append(rgb);
        colorIndex.insert(rgb, colors.size());
        return int(colors.size());
    };
    QByteArray body;
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        if (p > 0)
            body += "\\sect";
        body += "\\sectd\\sbkpage\\pgwsxn" + QByteArray::number(twips(page.size.width())) + "\\pghsxn" +
                QByteArray::number(twips(page.size.height())) + "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0";
        if (page.size.width() > page.size.height())
            body += "\\lndscpsxn";
        body += '\n';
        if (pictures)
            for (const ImageItem& item : page.images) {
                if (item.image < 0 || item.image >= report.images.size() || report.images[item.image].isNull())
                    continue;
                const QImage& img = report.images[item.image];
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                img.save(&buffer, "PNG");
                body += "{\\pard\\pvpg\\phpg\\posx" + QByteArray::number(twips(item.rect.left())) + "\\posy" +
                        QByteArray::number(twips(item.rect.top())) + "\\absw" +
                        QByteArray::number(twips(item.rect.width())) + "\\absh-" +
                        QByteArray::number(twips(item.rect.height())) + "{\\pict\\pngblip\\picw" +
                        QByteArray::number(img.width()) + "\\pich" + QByteArray::number(img.height()) + "\\picwgoal" +
                        QByteArray::number(twips(item.rect.width())) + "\\pichgoal" +
                        QByteArray::number(twips(item.rect.height())) + "\n" + png.toHex() + "}\\par}\n";
            }
        for (const TextItem& t : page.texts) {
            if (t.text.isEmpty())
                continue;
            const FontSpec f = fontOf(report, t.font);
            QByteArray align = "\\ql";
            if (t.alignment & Qt::AlignRight)
                align = "\\qr";
            else if (t.alignment & Qt::AlignHCenter)
                align = "\\qc";
            else if (t.alignment & Qt::AlignJustify)
                align = "\\qj";
            body += "{\\pard\\pvpg\\phpg\\posx" + QByteArray::number(twips(t.rect.left())) + "\\posy" +
                    QByteArray::number(twips(t.rect.top())) + "\\absw" + QByteArray::number(twips(t.rect.width())) +
                    "\\absh-" + QByteArray::number(twips(t.rect.height())) + "\\nowrap" + align + "\\sb0\\sa0";
            body += "\\plain\\f" + QByteArray::number(qMax(0, qMin(t.font, int(report.fonts.size()) - 1))) + "\\fs" +
                    QByteArray::number(qRound(f.pointSize * 2)) + "\\cf" + QByteArray::number(colorOf(t.color));
            if (f.bold)
                body += "\\b";
            if (f.italic)
                body += "\\i";
            if (f.underline)
                body += "\\ul";
            if (f.strikeOut)
                body += "\\strike";
            body += ' ' + rtfText(t.text) + "\\par}\n";
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    if (report.fonts.isEmpty())
        out += "{\\f0\\fswiss\\fcharset0 Liberation Sans;}";
    for (int i = 0; i < report.fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + rtfText(report.fonts[i].family) + ";}";
    out += "}\n{\\colortbl;";
    for (QRgb c : colors)
        out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
               QByteArray::number(qBlue(c)) + ";";
    out += "}\n{\\info{\\title " + rtfText(report.title) + "}}\n";
    out += body;
    out += "}\n";
    return out;
}

void RtfExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("RTF (*.rtf)"), [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
