/*
 * Helpers that the file export filters share: choosing and writing the target file, laying a
 * report's texts out as a grid of cells, and small converters for text, XML, fonts and pictures of
 * charts and gradients. buildTextGrid is the main path. It clusters the left and top edges into
 * columns and rows, drops each text into its cell and colours the cell from the fill under it.
 * spanCells then widens cells over empty neighbours, and gridAnchor and gridColumnWidth place
 * pictures against the result. A failure to read or write throws Exception with the path and the
 * device's error text.
 */
#include "platform/report/export/ReportExportSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/SaveFile.h"
#include "platform/report/AddedObjects.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportChart.h"
#include "platform/report/RichText.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/ui/UserInteraction.h"

#include <QBitArray>
#include <QFile>
#include <QPainter>
#include <QFileInfo>
#include <QtMath>

#include <algorithm>
#include <map>

namespace platform::report {

QString reportBaseName(const PreparedReport& report)
{
    QString name = report.title.trimmed();
    // Characters Windows forbids in file names, and control characters, become '_'. The empty
    // check comes after trimming, so a title of only spaces gives "Relatorio".
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : name)
        if (bad.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("Relatorio") : name;
}

QString exportTarget(const ExportFilter& filter, const PreparedReport& report, const QString& filterText)
{
    // Without the dialog the filter's file name is used exactly as given, with no default
    // extension added.
    if (!filter.showDialog) {
        if (filter.fileName.trimmed().isEmpty())
            throw Exception(QStringLiteral("Informe o nome do arquivo para exportar o relatório (%1).")
                                .arg(filter.caption()));
        filter.lastFileName = filter.fileName;
        return filter.fileName;
    }
    ui::FileRequest request;
    request.title = filter.caption();
    // An empty file name proposes the cleaned title with the default extension, e.g. "Sales: Q1"
    // becomes "Sales_ Q1.pptx" for a pptx filter. Otherwise the dialog opens in the named file's
    // folder with its name.
    if (filter.fileName.trimmed().isEmpty()) {
        request.fileName = reportBaseName(report) + QLatin1Char('.') + filter.defaultExtension();
    } else {
        const QFileInfo fi(filter.fileName);
        request.folder = fi.path();
        request.fileName = fi.fileName();
    }
    request.filters << filterText;
    request.defaultSuffix = filter.defaultExtension();
    request.confirmOverwrite = filter.overwritePrompt;
    const QString chosen = ui::current().saveFileName(request);
    // A cancelled dialog leaves lastFileName unchanged and returns the empty string, which
    // runFileExport takes as a cancel.
    if (!chosen.isEmpty())
        filter.lastFileName = chosen;
    return chosen;
}

void writeExportFile(const QString& path, const QByteArray& bytes)
{
    SaveFile file(path);
    file.setDirectWriteFallback(true);
    // A short write counts as a failure too. The conditions short-circuit, so commit runs only
    // after the whole buffer was accepted.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, file.errorString()));
}

namespace {
// Positions within this distance (points) count as the same column or row.
// Maps sorted positions to cluster indexes.
QVector<double> clusterStarts(QVector<double> values, double tolerance)
{
    // Each value is compared with the start of the current cluster, not the previous value, so a
    // chain of close values cannot drift. With tolerance 2, the values 10, 11.5, 13 and 20 give
    // the starts 10, 13 and 20.
    std::sort(values.begin(), values.end());
    QVector<double> starts;
    for (double v : values)
        if (starts.isEmpty() || v - starts.last() > tolerance)
            starts.append(v);
    return starts;
}

int clusterOf(const QVector<double>& starts, double v)
{
    // the last start at or before v
    auto it = std::upper_bound(starts.begin(), starts.end(), v);
    // Values below the first start, and any value on an empty list, give cluster 0. With starts
    // 10, 13 and 20, the value 12.9 gives 0 and 13 gives 1.
    return it == starts.begin() ? 0 : int(it - starts.begin()) - 1;
}
} // namespace

namespace {

// A filled area of a page: a frame's fill or a gradient's middle colour.
struct Fill {
    QRectF rect;
    QColor color;
};

QColor middleColor(const GradientItem& g)
{
    // Each channel is the average rounded up, so 0 and 255 give 128. Alpha is averaged too, so a
    // gradient fading to transparent yields a half-transparent colour.
    auto mid = [](int a, int b) { return (a + b + 1) / 2; };
    return QColor(mid(g.start.red(), g.end.red()), mid(g.start.green(), g.end.green()),
                  mid(g.start.blue(), g.end.blue()), mid(g.start.alpha(), g.end.alpha()));
}

bool visibleFill(const QColor& c) { return c.isValid() && c.alpha() > 0; }

// The page's fills from the bottom one up, in the order they are painted.
QVector<Fill> fillsOf(const PreparedPage& page)
{
    QVector<Fill> fills;
    // A page without a paint order lists all gradients before all frames, so any frame fill lies
    // above any gradient. Otherwise paintSequence gives the painting order.
    if (page.order.isEmpty()) {
        for (const GradientItem& g : page.gradients)
            if (visibleFill(g.start) || visibleFill(g.end))
                fills.append({g.rect, middleColor(g)});
        for (const RectItem& r : page.rects)
            if (visibleFill(r.fill))
                fills.append({r.rect, r.fill});
        return fills;
    }
    for (const PaintedItem& item : paintSequence(page)) {
        if (item.list == ItemList::Rects) {
            const RectItem& r = page.rects[item.index];
            if (visibleFill(r.fill))
                fills.append({r.rect, r.fill});
        } else if (item.list == ItemList::Gradients) {
            const GradientItem& g = page.gradients[item.index];
            if (visibleFill(g.start) || visibleFill(g.end))
                fills.append({g.rect, middleColor(g)});
        }
    }
    return fills;
}

QColor topFillAt(const QVector<Fill>& fills, const QPointF& point)
{
    // Walking from the last fill back lets the fill painted last win where several overlap.
    for (int i = fills.size() - 1; i >= 0; --i)
        if (fills[i].rect.contains(point))
            return fills[i].color;
    return QColor();
}

} // namespace

namespace {

// Each text's cell spans the columns, then the rows, that its frame covers, as far as
// cells without text that no other span holds go.
void spanCells(QVector<QVector<TextGrid::Cell>>& page, const QVector<double>& columns, const QVector<double>& rows,
               const QVector<QVector<QPointF>>& corners, double tolerance)
{
    const int columnCount = columns.size();
    // taken marks the cells that a text or a span already holds, so no later span runs into them.
    QVector<QBitArray> taken(rows.size(), QBitArray(columnCount));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columnCount; ++c) {
            TextGrid::Cell& cell = page[r][c];
            if (cell.text.isEmpty())
                continue;
            taken[r].setBit(c);
            // A span grows while the next column starts more than the tolerance left of the cell's
            // right edge and holds no text. Columns at 0, 100 and 200 with a text reaching 250
            // span all 3. The outer loop then visits the spanned columns, but they are empty and
            // are skipped.
            while (c + cell.span < columnCount && columns[c + cell.span] < corners[r][c].x() - tolerance &&
                   page[r][c + cell.span].text.isEmpty())
                taken[r].setBit(c + cell.span++);
        }
    // Row spans come after every column span is known, so a downward step checks all columns the
    // cell covers and stops at the first row where any of them is taken.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columnCount; ++c) {
            TextGrid::Cell& cell = page[r][c];
            if (cell.text.isEmpty())
                continue;
            for (;;) {
                const int below = r + cell.rowSpan;
                if (below >= rows.size() || rows[below] >= corners[r][c].y() - tolerance)
                    break;
                bool free = true;
                for (int k = c; k < c + cell.span && free; ++k)
                    free = !taken[below].testBit(k);
                if (!free)
                    break;
                for (int k = c; k < c + cell.span; ++k)
                    taken[below].setBit(k);
                ++cell.rowSpan;
            }
        }
}

} // namespace

QString richTextExportHtml(const QString& html)
{
    if (html.trimmed().isEmpty())
        return QString();
    return normalizeRichText(html);
}

QString richTextCellText(const QString& html)
{
    // Separators become '\n' and no-break spaces become plain spaces, so cells and text files hold
    // ordinary characters. Object replacement characters are removed.
    QString text = richTextPlain(html);
    for (QChar& c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    }
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

TextGrid buildTextGrid(const PreparedReport& report, bool pictureRows, double tolerance)
{
    TextGrid grid;
    // Rich texts take part as plain texts (their paragraphs on lines of their own).
    QVector<QVector<TextItem>> richTexts(report.pages.size());
    for (int i = 0; i < report.pages.size(); ++i)
        for (const RichTextItem& rt : report.pages[i].richTexts) {
            TextItem t;
            t.rect = rt.rect;
            t.text = richTextCellText(rt.html);
            // Font -1 makes fontOf fall back to its default font. A blank rich text is left out,
            // like a blank plain text.
            t.font = -1;
            t.wordWrap = true;
            if (!t.text.trimmed().isEmpty())
                richTexts[i].append(t);
        }
    // Left edges come from every page, so a column index means the same position on each page.
    // Tops are clustered per page below.
    QVector<double> lefts;
    for (int i = 0; i < report.pages.size(); ++i) {
        for (const TextItem& t : report.pages[i].texts)
            if (!t.text.trimmed().isEmpty())
                lefts.append(t.rect.left());
        for (const TextItem& t : richTexts[i])
            lefts.append(t.rect.left());
    }
    const QVector<double> columns = clusterStarts(lefts, tolerance);
    grid.columns = columns.size();
    grid.columnLefts = columns;

    for (int i = 0; i < report.pages.size(); ++i) {
        const PreparedPage& p = report.pages[i];
        QVector<const TextItem*> items;
        QVector<double> tops;
        for (const TextItem& t : p.texts)
            if (!t.text.trimmed().isEmpty()) {
                items.append(&t);
                tops.append(t.rect.top());
            }
        for (const TextItem& t : richTexts[i]) {
            items.append(&t);
            tops.append(t.rect.top());
        }
        // Bottoms of the pictures that start rows, to size the rows they start.
        QVector<QRectF> pictures;
        if (pictureRows) {
            for (const ImageItem& im : p.images)
                pictures.append(im.rect);
            for (const ChartItem& ch : p.charts)
                pictures.append(ch.rect);
            for (const GradientItem& g : p.gradients)
                pictures.append(g.rect);
            for (const QRectF& r : std::as_const(pictures))
                tops.append(r.top());
        }
        const QVector<double> rows = clusterStarts(tops, tolerance);
        // Fills are built only for pages with frames or gradients; on other pages every background
        // stays invalid.
        const QVector<Fill> fills = p.rects.isEmpty() && p.gradients.isEmpty() ? QVector<Fill>() : fillsOf(p);
        QVector<QVector<TextGrid::Cell>> page(rows.size(), QVector<TextGrid::Cell>(grid.columns));
        // Left to right inside a cell when two texts share it.
        std::stable_sort(items.begin(), items.end(),
                         [](const TextItem* a, const TextItem* b) { return a->rect.left() < b->rect.left(); });
        // bottoms holds each row's lowest text or picture bottom, used only for the last row's
        // height. corners holds the furthest right and bottom edge of the texts in each cell, for
        // spanCells.
        QVector<double> bottoms(rows.size(), 0.0);
        QVector<QVector<QPointF>> corners(rows.size(), QVector<QPointF>(grid.columns)); // bottom-right
        for (const TextItem* t : items) {
            const int row = clusterOf(rows, t->rect.top());
            const int column = clusterOf(columns, t->rect.left());
            TextGrid::Cell& cell = page[row][column];
            bottoms[row] = qMax(bottoms[row], t->rect.bottom());
            QPointF& corner = corners[row][column];
            corner = QPointF(qMax(corner.x(), t->rect.right()), qMax(corner.y(), t->rect.bottom()));
            QString text = t->text.trimmed();
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            // The first text in a cell, the leftmost after the sort, fixes its look, value and
            // background, taken from the fill under its centre. Later texts are appended after a
            // space and turn the cell into plain text, since the joined text no longer shows one
            // value.
            if (cell.text.isEmpty()) {
                cell.text = text;
                cell.alignment = t->alignment;
                cell.font = t->font;
                cell.color = t->color;
                cell.valueType = t->valueType;
                cell.valueFormat = t->valueFormat;
                cell.value = t->value;
                if (!fills.isEmpty())
                    cell.background = topFillAt(fills, t->rect.center());
            } else {
                cell.text += QLatin1Char(' ') + text;
                cell.valueType = ValueType::Text;
            }
        }
        spanCells(page, columns, rows, corners, tolerance);
        for (const QRectF& rect : std::as_const(pictures)) {
            const int row = clusterOf(rows, rect.top());
            if (row < bottoms.size())
                bottoms[row] = qMax(bottoms[row], rect.bottom());
        }
        QVector<double> heights(rows.size());
        for (int r = 0; r < rows.size(); ++r)
            heights[r] = r + 1 < rows.size() ? rows[r + 1] - rows[r] : qMax(1.0, bottoms[r] - rows[r]);
        grid.pages.append(page);
        grid.rowTops.append(rows);
        grid.rowHeights.append(heights);
    }
    return grid;
}

double gridColumnWidth(const TextGrid& grid, int column)
{
    // With lefts 10, 60 and 120, column 0 is 50 wide and column 2, the last, is 100.
    return column + 1 < grid.columns ? grid.columnLefts[column + 1] - grid.columnLefts[column] : 100.0;
}

GridAnchor gridAnchor(const TextGrid& grid, int page, const QPointF& topLeft)
{
    GridAnchor a;
    // value() gives an empty list for a page past the grid's end, which then anchors to row 0 with
    // the point's own y as offset.
    const QVector<double>& tops = grid.rowTops.value(page);
    if (grid.columns > 0) {
        // Steps right while the next column starts at or before the point. With lefts 10, 60 and
        // 120 and x 75 this gives column 1 and offset 15; a point left of the first column gets
        // column 0 and offset 0.
        while (a.column + 1 < grid.columns && grid.columnLefts[a.column + 1] <= topLeft.x())
            ++a.column;
        a.offset.setX(qMax(0.0, topLeft.x() - grid.columnLefts[a.column]));
    } else {
        a.offset.setX(qMax(0.0, topLeft.x()));
    }
    if (!tops.isEmpty()) {
        while (a.row + 1 < tops.size() && tops[a.row + 1] <= topLeft.y())
            ++a.row;
        a.offset.setY(qMax(0.0, topLeft.y() - tops[a.row]));
    } else {
        a.offset.setY(qMax(0.0, topLeft.y()));
    }
    return a;
}

FontSpec fontOf(const PreparedReport& report, int index)
{
    if (index >= 0 && index < report.fonts.size())
        return report.fonts[index];
    return FontSpec{QStringLiteral("Liberation Sans"), 10};
}

void runFileExport(const ExportFilter& filter, const PreparedReport& report, const QString& filterText,
                   const std::function<QByteArray(const PreparedReport&)>& render)
{
    const QString path = exportTarget(filter, report, filterText);
    // An empty path is a cancelled dialog: nothing is rendered or written.
    if (path.isEmpty())
        return;
    Progress progress(filter.showProgress, filter.caption(), 2);
    progress.step(0, QStringLiteral("Exportando %1 página(s)...").arg(report.pages.size()));
    // Rendering finishes before the file is touched, so a throw here leaves any existing file as
    // it was.
    const QByteArray bytes = render(report);
    progress.step(1, QStringLiteral("Gravando arquivo..."));
    writeExportFile(path, bytes);
    progress.step(2, QString());
}

void writePageFiles(const ExportFilter& filter, const PreparedReport& report, const QString& path,
                    const QString& defaultSuffix, const std::function<QByteArray(int page)>& pageBytes,
                    QStringList& written)
{
    const QFileInfo fi(path);
    // completeBaseName keeps every dot but the last. "/out/rep.v2.png" with three pages gives
    // "/out/rep.v2.1.png" to "/out/rep.v2.3.png".
    const QString stem = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? defaultSuffix : fi.suffix();
    const int count = report.pages.size();
    Progress progress(filter.showProgress, filter.caption(), count);
    // Only SilentAbort removes files, and it removes every name in written, including any the list
    // held before the call. Other exceptions leave the written files in place.
    try {
        for (int i = 0; i < count; ++i) {
            const QString file = count == 1 ? stem + QLatin1Char('.') + suffix
                                            : QStringLiteral("%1.%2.%3").arg(stem).arg(i + 1).arg(suffix);
            writeExportFile(file, pageBytes(i));
            written << file;
            progress.page(i + 1, count);
        }
    } catch (const SilentAbort&) {
        // Cancelled: the pages written so far are taken away again.
        for (const QString& file : std::as_const(written))
            QFile::remove(file);
        written.clear();
        throw;
    }
}

QString lookKey(const FontSpec& f, int alignment, const QColor& color, const QColor& background, bool wrap)
{
    // Fields are joined with U+001F. The style flags form one number (bold 1, italic 2, underline
    // 4, strike-out 8), so bold and underlined gives 5. An invalid colour is an empty field.
    return QStringList{f.family,
                       QString::number(f.pointSize),
                       QString::number(int(f.bold) | int(f.italic) << 1 | int(f.underline) << 2 | int(f.strikeOut) << 3),
                       QString::number(alignment),
                       color.isValid() ? color.name(QColor::HexArgb) : QString(),
                       background.isValid() ? background.name(QColor::HexArgb) : QString(),
                       wrap ? QStringLiteral("w") : QString()}
        .join(QChar(0x1F));
}

QColor backgroundAt(const PreparedPage& page, const QPointF& point)
{
    // Without gradients the frames are scanned from the last stored one back, without building the
    // fill list. With gradients, fillsOf decides, in paint order when the page has one.
    if (page.gradients.isEmpty()) {
        for (int i = page.rects.size() - 1; i >= 0; --i) {
            const RectItem& r = page.rects[i];
            if (visibleFill(r.fill) && r.rect.contains(point))
                return r.fill;
        }
        return QColor();
    }
    return topFillAt(fillsOf(page), point);
}

namespace {
// Surrogate halves are at least 0x20 and pass, so characters outside the basic plane survive as
// pairs.
bool xmlCharacter(ushort u) { return (u >= 0x20 || u == '\t' || u == '\n' || u == '\r') && u != 0xFFFE && u != 0xFFFF; }
} // namespace

QString xmlCharacters(const QString& text)
{
    QString out = text;
    out.removeIf([](QChar c) { return !xmlCharacter(c.unicode()); });
    return out;
}

QString xmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default:
            if (xmlCharacter(u))
                out += c;
        }
    }
    return out;
}

QByteArray readExportFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, file.errorString()));
    return file.readAll();
}

namespace {

template <typename Item, typename Draw>
QImage pictureOf(const Item& item, double dpi, Draw draw)
{
    const double scale = dpi / 72.0;
    // Whole pixels covering the rectangle (a rounding error of the scale adds none).
    auto pixels = [scale](double points) { return qBound(1, qCeil(points * scale - 1e-6), 8000); };
    const QSize size(pixels(item.rect.width()), pixels(item.rect.height()));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Stores the resolution in the image, e.g. 150 dpi as 5906 dots per metre.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The item stretched over the whole pixels (by under one): no transparent strip along the
    // right and bottom edges, which readers scaling the picture show as a grey line.
    painter.scale(size.width() / item.rect.width(), size.height() / item.rect.height());
    // Translating after scaling moves the item's top-left corner to pixel 0, so draw paints in
    // page coordinates; 100 points at 150 dpi become 209 pixels, drawn at 2.09 per point.
    painter.translate(-item.rect.topLeft());
    draw(painter, item);
    return image;
}

} // namespace

QImage itemPicture(const ChartItem& chart, double dpi)
{
    return pictureOf(chart, dpi, [](QPainter& p, const ChartItem& c) { drawChart(p, c); });
}

QImage itemPicture(const GradientItem& gradient, double dpi)
{
    return pictureOf(gradient, dpi, [](QPainter& p, const GradientItem& g) { drawGradient(p, g); });
}

QStringList wrappedLines(const QStringList& lines, int width)
{
    QStringList out;
    for (const QString& paragraph : lines) {
        QString line;
        // Runs of spaces collapse, and a paragraph with no words still gives one empty line. With
        // width 10, "aa bbb cccc" gives "aa bbb" and "cccc", because the last word would make 11
        // characters.
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (line.isEmpty())
                line = word;
            else if (line.size() + 1 + word.size() <= width)
                line += QLatin1Char(' ') + word;
            else {
                out << line;
                line = word;
            }
        }
        out << line;
    }
    return out;
}

} // namespace platform::report
