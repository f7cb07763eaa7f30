/*
 * Writes the report as RTF. Each page becomes a section of its own size with zero margins, and
 * everything on it a shape anchored to the page: text boxes for texts and rich texts, rectangles
 * and lines for frames and lines, and PNG pictures for images, charts and gradients. documentItems
 * and joinTextRows decide the order of the items and which texts share a row. The body is built
 * first because the colour and font tables fill up while it is written; the header holding those
 * tables is put in front afterwards.
 */
#include "platform/report/export/RtfExport.h"

#include "platform/core/TextDecoding.h"
#include "platform/report/export/DocumentItems.h"
#include "platform/report/export/ExportPictures.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QHash>

namespace platform::report {

namespace {
// Twentieths of a point: 10.5 points give 210.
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
            // Other control characters are dropped.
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
QByteArray num(qint64 v) { return QByteArray::number(v); }

QByteArray alignmentWord(int alignment)
{
    return byHorizontalAlignment<QByteArray>(alignment, "\\ql", "\\qr", "\\qc", "\\qj");
}

// A paragraph of a text box with its alignment.
QByteArray boxParagraph(int alignment)
{
    return "\\pard\\plain" + alignmentWord(alignment) + "\\sb0\\sa0";
}

QByteArray fontWords(int fontIndex, const FontSpec& f, int color)
{
    // \fs counts half-points, so a 10.5-point font is \fs21. Starting from \plain keeps the flags
    // of an earlier run from carrying over.
    QByteArray out = "\\plain\\f" + num(fontIndex) + "\\fs" + num(qRound(f.pointSize * 2)) + "\\cf" + num(color);
    if (f.bold)
        out += "\\b";
    if (f.italic)
        out += "\\i";
    if (f.underline)
        out += "\\ul";
    if (f.strikeOut)
        out += "\\strike";
    return out;
}

QByteArray property(const char* name, const QByteArray& value)
{
    return QByteArray("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
}

// A colour as shape properties hold it: red + green * 256 + blue * 65536.
QByteArray shapeColor(const QColor& c)
{
    const QRgb rgb = c.rgb();
    // Red 255 gives 255 and blue 255 gives 16711680.
    return num(qRed(rgb) + (qGreen(rgb) << 8) + (qBlue(rgb) << 16));
}

// A shape anchored to the page at `r` (twips), behind the text unless `front`. Shapes stack in
// the order of the file (with explicit z-orders an office suite shows some below others).
QByteArray shape(const QRectF& r, int z, bool front, const QByteArray& properties)
{
    // z grows across the whole document, so \shplid 1024 + z gives every shape its own id.
    // \shpfblwtxt is 1 for shapes behind the text.
    return "{\\shp{\\*\\shpinst\\shpleft" + num(twips(r.left())) + "\\shptop" + num(twips(r.top())) + "\\shpright" +
           num(twips(r.right())) + "\\shpbottom" + num(twips(r.bottom())) +
           "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt" +
           (front ? "0" : "1") + "\\shplid" + num(1024 + z) + properties + "}}";
}
// A text box at `r` in front of the text, without fill, outline or insets, holding the
// paragraphs `text`, placed at the top, centre or bottom as `alignment` says.
QByteArray textShape(const QRectF& r, int z, int alignment, const QByteArray& text)
{
    const QByteArray anchor = byVerticalAlignment<QByteArray>(alignment, "0", "1", "2");
    return shape(r, z, true,
                 property("shapeType", "202") + property("fFilled", "0") + property("fLine", "0") +
                     property("dxTextLeft", "0") + property("dyTextTop", "0") + property("dxTextRight", "0") +
                     property("dyTextBottom", "0") + property("anchorText", anchor) + property("fFitShapeToText", "0") +
                     "{\\shptxt " + text + "}");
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
        // Indexes start at 1 because 0 is the "auto" entry. Alpha is masked off, so colours that
        // differ only in transparency share an entry.
        colorIndex.insert(rgb, colors.size());
        return int(colors.size());
    };
    // Font table: the report's fonts by their index, then the families only formatted texts use.
    const int reportFonts = qMax(1, int(report.fonts.size()));
    QStringList extraFamilies;
    QHash<QString, int> familyIndex;
    // Filled from the last font back, so a family that several report fonts share maps to its
    // lowest index.
    for (int i = report.fonts.size() - 1; i >= 0; --i)
        familyIndex.insert(report.fonts[i].family, i);
    auto fontOfFamily = [&](const QString& family) {
        auto it = familyIndex.constFind(family);
        if (it != familyIndex.constEnd())
            return *it;
        extraFamilies.append(family);
        const int index = reportFonts + extraFamilies.size() - 1;
        familyIndex.insert(family, index);
        return index;
    };
    ExportPictures pictureStore(report);
    int z = 0;
    QByteArray body;
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        // \sect closes the previous page's section. Each new section sets its own size and zero
        // margins and is marked landscape when wider than tall.
        if (p > 0)
            body += "\\sect";
        body += "\\sectd\\sbkpage\\pgwsxn" + num(twips(page.size.width())) + "\\pghsxn" + num(twips(page.size.height())) +
                "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0";
        if (page.size.width() > page.size.height())
            body += "\\lndscpsxn";
        body += '\n';
        QByteArray shapes;
        QVector<DocumentItem> items = documentItems(report, page, pictures);
        joinTextRows(report, page, items);
        for (const DocumentItem& d : items) {
            const int at = d.item.index;
            switch (d.kind()) {
            case ItemList::Texts: {
                const TextItem& t = page.texts[at];
                // A row that joinTextRows merged goes into one left-aligned paragraph over the
                // row's rectangle, placed vertically by the first text's alignment. Each stop that
                // rowStops gives a part adds one tab and one tab stop; a stop that is neither
                // right nor center is a left stop.
                if (d.row.size() > 1) {
                    // Texts side by side: one paragraph, each text after the tabs to its stops.
                    QByteArray stops, text;
                    const QVector<QVector<RowStop>> textStops = rowStops(page, d.row, d.rect.left());
                    for (int k = 0; k < d.row.size(); ++k) {
                        const TextItem& part = page.texts[d.row[k]];
                        for (const RowStop& stop : textStops[k]) {
                            stops += (qstrcmp(stop.kind, "right") == 0    ? "\\tqr"
                                      : qstrcmp(stop.kind, "center") == 0 ? "\\tqc"
                                                                          : "") +
                                     QByteArray("\\tx") + num(stop.twips);
                            text += "\\tab ";
                        }
                        text += '{' +
                                fontWords(qMax(0, qMin(part.font, int(report.fonts.size()) - 1)), fontOf(report, part.font),
                                          colorOf(part.color)) +
                                ' ' + rtfText(part.text) + '}';
                    }
                    shapes += textShape(d.rect, ++z, t.alignment, boxParagraph(Qt::AlignLeft) + stops + ' ' + text + "\\par") + '\n';
                    break;
                }
                shapes += textShape(t.rect, ++z, t.alignment,
                                    boxParagraph(t.alignment) +
                                        fontWords(qMax(0, qMin(t.font, int(report.fonts.size()) - 1)),
                                                  fontOf(report, t.font), colorOf(t.color)) +
                                        ' ' + rtfText(t.text) + "\\par") +
                          '\n';
                break;
            }
            case ItemList::RichTexts: {
                const RichTextItem& rt = page.richTexts[at];
                QVector<RichParagraph> paragraphs = richParagraphs(rt.html);
                // An empty rich text still gets one paragraph, so its box holds a \par.
                if (paragraphs.isEmpty())
                    paragraphs.append(RichParagraph());
                QByteArray text;
                for (const RichParagraph& par : paragraphs) {
                    text += boxParagraph(par.alignment);
                    for (const RichRun& run : par.runs)
                        text += '{' + fontWords(fontOfFamily(run.font.family), run.font, colorOf(run.color)) + ' ' +
                                rtfText(run.text) + '}';
                    text += "\\par";
                }
                shapes += textShape(rt.rect, ++z, Qt::AlignTop, text) + '\n';
                break;
            }
            case ItemList::Rects: {
                const RectItem& r = page.rects[at];
                // Fill and outline stay off unless the fill is visible or the frame colour is
                // valid. The line width is points times 12700, so 0.5 points give 6350.
                const bool filled = r.fill.isValid() && r.fill.alpha() > 0;
                QByteArray props = property("shapeType", "1") + property("fFilled", filled ? "1" : "0");
                if (filled)
                    props += property("fillColor", shapeColor(r.fill));
                props += property("fLine", r.frame.isValid() ? "1" : "0");
                if (r.frame.isValid())
                    props += property("lineColor", shapeColor(r.frame)) +
                             property("lineWidth", num(qRound64(r.frameWidth * 12700)));
                // overText puts the shape in front of the text; otherwise it stays behind.
                shapes += shape(r.rect, ++z, d.overText, props) + '\n';
                break;
            }
            case ItemList::Lines: {
                const LineItem& l = page.lines[at];
                const bool flip = lineFlipped(l);
                // The normalized rectangle between the ends loses the line's direction. fFlipV, as
                // lineFlipped decides, draws the other diagonal.
                shapes += shape(QRectF(l.from, l.to).normalized(), ++z, d.overText,
                                property("shapeType", "20") + property("fFlipV", flip ? "1" : "0") +
                                    property("lineColor", shapeColor(l.color)) +
                                    property("lineWidth", num(qRound64(l.width * 12700)))) +
                          '\n';
                break;
            }
            case ItemList::Images:
            case ItemList::Charts:
            case ItemList::Gradients: {
                const ExportPictures::Placed pic = pictureStore.place(page, d.item, d.bars);
                // An item without PNG bytes gets no shape at all.
                if (pic.png.isEmpty())
                    break;
                const QRectF& r = d.rect;
                // \picw and \pich give the PNG's pixel size and \picwgoal and \pichgoal its size
                // on the page in twips; the PNG follows as hex digits.
                const QByteArray picture = "{\\pict\\pngblip\\picw" + num(pic.pixels.width()) + "\\pich" +
                                           num(pic.pixels.height()) + "\\picwgoal" + num(twips(r.width())) +
                                           "\\pichgoal" + num(twips(r.height())) + '\n' + pic.png.toHex() + '}';
                shapes += shape(r, ++z, d.overText, property("shapeType", "75") + property("pib", picture)) + '\n';
                break;
            }
            }
        }
        // The page's drawings and text boxes sit in one paragraph of their own, placed on the page.
        if (!shapes.isEmpty())
            body += "{\\pard\\plain\\sb0\\sa0\\fs2 " + shapes + "\\par}\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    // Without report fonts, a default family is written as \f0, so the \f0 that texts refer to
    // exists.
    if (report.fonts.isEmpty())
        out += "{\\f0\\fswiss\\fcharset0 Liberation Sans;}";
    for (int i = 0; i < report.fonts.size(); ++i)
        out += "{\\f" + num(i) + "\\fnil\\fcharset0 " + rtfText(report.fonts[i].family) + ";}";
    for (int i = 0; i < extraFamilies.size(); ++i)
        out += "{\\f" + num(reportFonts + i) + "\\fnil\\fcharset0 " + rtfText(extraFamilies[i]) + ";}";
    // The empty entry before the first semicolon is colour 0, "auto". The rest follow in the order
    // colorOf met them, matching its indexes.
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
