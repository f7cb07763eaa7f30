/*
 * Writes the report as an OpenDocument spreadsheet with one table, built from the text grid that
 * buildTextGrid lays the report's texts on. Each grid page becomes a run of table rows, and every
 * page after the first starts with a row whose style breaks the page. Pictures are anchored as
 * frames to the cell at their top-left corner. Because content.xml lists automatic styles before
 * the table, render walks the pages twice. The first pass only defines the cell, data and row
 * styles into `styles`. The second pass writes the rows a page at a time into the package, reusing
 * the names the first pass gave.
 */
#include "platform/report/export/OdsExport.h"

#include "platform/report/export/OpenDocumentPackage.h"
#include "platform/report/export/ZipPackage.h"
#include "platform/report/export/CellStyles.h"
#include "platform/report/export/CellValues.h"
#include "platform/report/export/ExportPictures.h"

namespace platform::report {

namespace {
// Two decimals and a unit, so 12.5 is written as "12.50pt"; equal lengths give equal strings,
// which the row style keys rely on.
QString pt(double v) { return QString::number(v, 'f', 2) + QStringLiteral("pt"); }

// The data style that shows a cell's number or date as the report did; empty for texts and
// numbers shown as they come.
QString dataStyle(const QString& name, const PreparedReport& report, const TextGrid::Cell& cell)
{
    const ValueFormat* f = cellValueFormat(report, cell);
    if (!f)
        return QString();
    if (cell.valueType == ValueType::Number) {
        // A negative decimal count means the number is shown as it comes, so the cell needs no
        // data style.
        if (f->decimals < 0)
            return QString();
        // For example, 2 decimals with thousands on gives a style showing 1234.5 as 1,234.50; the
        // minimum of one integer digit keeps 0.5 from losing its leading zero.
        return QStringLiteral("<number:number-style style:name=\"%1\"><number:number number:decimal-places=\"%2\" "
                              "number:min-decimal-places=\"%2\" number:min-integer-digits=\"1\"%3/>"
                              "</number:number-style>\n")
            .arg(name)
            .arg(f->decimals)
            .arg(f->thousands ? QStringLiteral(" number:grouping=\"true\"") : QString());
    }
    // A date part is written in its long form once its pattern letter repeats at least `longFrom`
    // times; for example "dd" gives a two-digit day and "d" a short one.
    auto style = [](int width, int longFrom) {
        return width >= longFrom ? QStringLiteral(" number:style=\"long\"") : QString();
    };
    QString parts;
    // Traced for "dd/MM/yyyy": a long day, the literal "/", a long numeric month, "/" again, then
    // a long year. Pattern letters not handled below add nothing.
    for (const DatePart& part : datePatternParts(f->pattern)) {
        switch (part.what) {
        case 'd': parts += QStringLiteral("<number:day%1/>").arg(style(part.width, 2)); break;
        case 'E': parts += QStringLiteral("<number:day-of-week%1/>").arg(style(part.width, 4)); break;
        // Three or more M's name the month in words, short at three and long from four; fewer give
        // the month number.
        case 'M':
            parts += part.width >= 3 ? QStringLiteral("<number:month number:textual=\"true\"%1/>").arg(style(part.width, 4))
                                     : QStringLiteral("<number:month%1/>").arg(style(part.width, 2));
            break;
        case 'y': parts += QStringLiteral("<number:year%1/>").arg(style(part.width, 4)); break;
        case 'h':
        case 'H': parts += QStringLiteral("<number:hours%1/>").arg(style(part.width, 2)); break;
        case 'm': parts += QStringLiteral("<number:minutes%1/>").arg(style(part.width, 2)); break;
        case 's': parts += QStringLiteral("<number:seconds%1/>").arg(style(part.width, 2)); break;
        case 'a': parts += QStringLiteral("<number:am-pm/>"); break;
        // Parts with no pattern letter are literal text between the fields, escaped for XML.
        case 0: parts += QStringLiteral("<number:text>%1</number:text>").arg(xmlEscaped(part.text)); break;
        default: break;
        }
    }
    return QStringLiteral("<number:date-style style:name=\"%1\">%2</number:date-style>\n").arg(name, parts);
}

// The value attributes of a number or date cell; a text cell's otherwise.
QString valueAttributes(const PreparedReport& report, const TextGrid::Cell& cell)
{
    // Seventeen significant digits are enough for the written value to read back as the same
    // double.
    if (cell.valueType == ValueType::Number)
        return QStringLiteral("office:value-type=\"float\" office:value=\"%1\"")
            .arg(QString::number(cell.value, 'g', 17));
    // A cell that is not a number but still has a value format is taken as a date. Its value is
    // written in ISO form without time zone.
    if (cellValueFormat(report, cell))
        return QStringLiteral("office:value-type=\"date\" office:date-value=\"%1\"")
            .arg(cellDateTime(cell).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    return QStringLiteral("office:value-type=\"string\"");
}

// Each line of the text becomes its own paragraph, and carriage returns are dropped so CRLF ends
// leave no stray character; "a\r\nb" gives paragraphs "a" and "b".
QString paragraphs(const QString& text)
{
    QString out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        out += QStringLiteral("<text:p>") + xmlEscaped(line) + QStringLiteral("</text:p>");
    }
    return out;
}
} // namespace

QByteArray OdsExport::render(const PreparedReport& report) const
{
    // The pages of cells, their column left edges and per-page row heights drive everything below.
    const TextGrid grid = buildTextGrid(report, true);
    QString styles;
    CellStyles<QString> cellStyles;
    // The CellStyles callback only gets a look and a number, so the cell it is styling is passed
    // through this pointer. styleOf sets it right before each call.
    const TextGrid::Cell* styled = nullptr; // the cell whose style is being made
    // Called once per new look, numbered from 0 in the order met. It defines data style N<n+1>
    // when the cell needs one, then cell style ce<n+1> that refers to it, and returns the cell
    // style's name.
    auto defineStyle = [&](const CellLook& look, int number) {
        const QString name = QStringLiteral("ce%1").arg(number + 1);
        const QString data = dataStyle(QStringLiteral("N%1").arg(number + 1), report, *styled);
        styles += data;
        const QString align = byHorizontalAlignment(look.alignment, QStringLiteral("start"), QStringLiteral("end"),
                                                    QStringLiteral("center"), QStringLiteral("justify"));
        const QString valign = byVerticalAlignment(look.alignment, QStringLiteral("top"), QStringLiteral("middle"),
                                                   QStringLiteral("bottom"));
        styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-cell\"%7>"
                                 "<style:table-cell-properties style:vertical-align=\"%2\"%3%4/>"
                                 "<style:paragraph-properties fo:text-align=\"%5\"/>%6</style:style>\n")
                      .arg(name, valign,
                           look.background.isValid()
                               ? QStringLiteral(" fo:background-color=\"%1\"").arg(look.background.name())
                               : QString(),
                           look.wrap ? QStringLiteral(" fo:wrap-option=\"wrap\"") : QString(), align,
                           textProperties(look.font, look.color),
                           data.isEmpty() ? QString()
                                          : QStringLiteral(" style:data-style-name=\"N%1\"").arg(number + 1));
        return name;
    };
    // Gives the cell's style name, defining it the first time its look is met; `background`
    // decides whether frame fills count in the look.
    auto styleOf = [&](const TextGrid::Cell& cell) {
        styled = &cell;
        return cellStyles.of(cellLook(report, cell, background), defineStyle);
    };
    // One row style per height (and page break before it).
    QHash<QString, QString> rowStyles;
    // The key is the formatted height, plus "b" when the row starts a new page, so at most two
    // styles exist per height. For example, 14.5 pt after a break keys as "14.50ptb".
    auto rowStyle = [&](double height, bool pageBreak) {
        const QString key = pt(height) + (pageBreak ? QStringLiteral("b") : QString());
        QString& name = rowStyles[key];
        if (name.isEmpty()) {
            // operator[] has already added the entry, so the first row style is named ro1, the
            // second ro2, and so on.
            name = QStringLiteral("ro%1").arg(rowStyles.size());
            styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-row\"><style:table-row-properties "
                                     "style:row-height=\"%2\" style:use-optimal-row-height=\"false\"%3/></style:style>\n")
                          .arg(name, pt(height), pageBreak ? QStringLiteral(" fo:break-before=\"page\"") : QString());
        }
        return name;
    };

    QString table;
    for (int c = 0; c < grid.columns; ++c) {
        // A column's width is the distance to the next column's left edge; the last column gets
        // 100 pt. With lefts 0 and 72, widths are 72 pt and 100 pt. At least 1 pt is kept even for
        // equal edges.
        const double next = c + 1 < grid.columns ? grid.columnLefts[c + 1] : grid.columnLefts[c] + 100;
        styles += QStringLiteral("<style:style style:name=\"co%1\" style:family=\"table-column\">"
                                 "<style:table-column-properties style:column-width=\"%2\"/></style:style>\n")
                      .arg(c + 1)
                      .arg(pt(qMax(1.0, next - grid.columnLefts[c])));
        table += QStringLiteral("<table:table-column table:style-name=\"co%1\"/>").arg(c + 1);
    }
    // A table needs at least one column, so an empty grid still declares one.
    if (grid.columns == 0)
        table += QStringLiteral("<table:table-column/>");
    table += QLatin1Char('\n');
    // Pictures (report images, charts, gradients) anchored to the cell at their top-left
    // corner, in paint order; gradients go to the background, under the cells' texts.
    ExportPictures pictures(report);
    // Counts frames over every page of the file, giving each a distinct name and a z-index from 0
    // up.
    int frameNo = 0;
    auto framesOf = [&](int p) {
        // One hash per row, keyed by column, holding that cell's frame markup; it has at least one
        // entry even for a page with no rows.
        QVector<QHash<int, QString>> frames(qMax(1, int(grid.pages[p].size())));
        for (const GridPicture& picture : gridPictures(grid, p, pictures, true)) {
            const QRectF& rect = picture.rect;
            const GridAnchor& at = picture.at;
            const int id = picture.id;
            const PaintedItem& item = picture.item;
            ++frameNo;
            // Several pictures anchored to the same cell are concatenated in paint order.
            frames[at.row][at.column] +=
                QStringLiteral("<draw:frame draw:name=\"Imagem%1\" draw:z-index=\"%2\" svg:x=\"%3\" svg:y=\"%4\" "
                               "svg:width=\"%5\" svg:height=\"%6\"%7><draw:image xlink:href=\"Pictures/%8\" "
                               "xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>")
                    .arg(frameNo)
                    .arg(frameNo - 1)
                    .arg(pt(at.offset.x()), pt(at.offset.y()), pt(rect.width()), pt(rect.height()),
                         item.list == ItemList::Gradients ? QStringLiteral(" table:table-background=\"true\"")
                                                          : QString(),
                         ExportPictures::fileName(id));
        }
        return frames;
    };

    // At least one column, matching the declared one when the grid has none.
    const int columns = qMax(1, grid.columns);
    // Set once any row reaches the file; the package is finished with a filler row otherwise.
    bool anyRow = false;
    // The rows of page `p` into `out`; without `out`, only the styles they use are met (the
    // styles come before the table in the file).
    auto pageRows = [&](int p, QString* out) {
        const auto& page = grid.pages[p];
        QVector<QHash<int, QString>> frames;
        bool framesOnTop = false; // pictures at the page's first row
        if (out) {
            frames = framesOf(p);
            // Frames on the first row can exist even when the page has no cells, and then that row
            // is still written.
            framesOnTop = !frames.first().isEmpty();
        } else if (page.isEmpty()) {
            // In the style pass an empty page still needs to know whether it has pictures, so that
            // its row style is met. A separate picture store is used so the file's store numbers
            // pictures only in the writing pass.
            ExportPictures look(report); // the pictures are made for the file later, in the order they are met there
            framesOnTop = !gridPictures(grid, p, look, true).isEmpty();
        }
        const QVector<QBitArray> covered = coveredCells(page, columns);
        // A page of pictures only still has a row to hold them.
        const int rows = framesOnTop ? qMax(1, int(page.size())) : int(page.size());
        for (int r = 0; r < rows; ++r) {
            // Rows beyond the known heights default to 12 pt.
            const double height = r < grid.rowHeights[p].size() ? grid.rowHeights[p][r] : 12.0;
            // The first row of every page but the first carries the page break.
            const QString rowStyleName = rowStyle(height, p > 0 && r == 0);
            // Style pass: meets the style of every cell that will be written with text, skipping
            // cells covered by another cell's span. It also meets the row style above.
            if (!out) {
                for (int c = 0; r < page.size() && c < columns && c < page[r].size(); ++c)
                    if (!page[r][c].text.isEmpty() && !(r < covered.size() && covered[r].testBit(c)))
                        styleOf(page[r][c]);
                continue;
            }
            QString& table = *out;
            table += QStringLiteral("<table:table-row table:style-name=\"%1\">").arg(rowStyleName);
            anyRow = true;
            const QHash<int, QString>& rowFrames = frames[r];
            // Counts a run of blank cells so it can be written as a single repeated cell instead
            // of one element each.
            int empty = 0;
            for (int c = 0; c < columns; ++c) {
                static const TextGrid::Cell none;
                const TextGrid::Cell& cell = r < page.size() && c < page[r].size() ? page[r][c] : none;
                const QString framed = rowFrames.isEmpty() ? QString() : rowFrames.value(c);
                const bool isCovered = r < covered.size() && covered[r].testBit(c);
                if (cell.text.isEmpty() && framed.isEmpty() && !isCovered) {
                    ++empty;
                    continue;
                }
                // The pending run of blanks is written before the next real cell, and again after
                // the last column.
                if (empty > 0)
                    table += QStringLiteral("<table:table-cell table:number-columns-repeated=\"%1\"/>").arg(empty);
                empty = 0;
                // A cell inside another cell's span must still be present as a covered cell, and
                // may hold frames anchored there.
                if (isCovered) {
                    table += QStringLiteral("<table:covered-table-cell>%1</table:covered-table-cell>").arg(framed);
                } else if (cell.text.isEmpty()) {
                    table += QStringLiteral("<table:table-cell>%1</table:table-cell>").arg(framed);
                } else {
                    QString spans;
                    // Spans of 1 are the default and are left out.
                    if (cell.span > 1)
                        spans += QStringLiteral(" table:number-columns-spanned=\"%1\"").arg(cell.span);
                    if (cell.rowSpan > 1)
                        spans += QStringLiteral(" table:number-rows-spanned=\"%1\"").arg(cell.rowSpan);
                    table += QStringLiteral("<table:table-cell table:style-name=\"%1\"%2 %3>%4%5</table:table-cell>")
                                 .arg(styleOf(cell), spans, valueAttributes(report, cell), framed, paragraphs(cell.text));
                }
            }
            if (empty > 0)
                table += QStringLiteral("<table:table-cell table:number-columns-repeated=\"%1\"/>").arg(empty);
            table += QStringLiteral("</table:table-row>\n");
        }
    };
    // The style pass over every page, before the styles are written ahead of the table.
    for (int p = 0; p < grid.pages.size(); ++p)
        pageRows(p, nullptr);

    // A blank title still needs a sheet name, so a fixed one is used.
    QString sheet = report.title.trimmed();
    if (sheet.isEmpty())
        sheet = QStringLiteral("Relatorio");
    OpenDocumentParts parts;
    parts.mimeType = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");
    parts.title = report.title;
    parts.creator = creator;
    parts.language = language;
    parts.styles = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles %1>"
                                  "<office:styles/></office:document-styles>\n")
                       .arg(openDocumentNamespaces());
    // Streams content.xml into the package part. The head carries the styles the first pass
    // collected and the column definitions, then the rows follow page by page.
    return openDocumentPackage(parts, [&](ZipPackage& zip, int part) {
        // The table goes into the file a page at a time.
        zip.write(part, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content %1>"
                                       "<office:automatic-styles>\n%2</office:automatic-styles><office:body>"
                                       "<office:spreadsheet><table:table table:name=\"%3\">%4")
                            .arg(openDocumentNamespaces(), styles, xmlEscaped(sheet), table));
        QString rows;
        for (int p = 0; p < grid.pages.size(); ++p) {
            rows.clear();
            pageRows(p, &rows);
            zip.write(part, rows);
        }
        // A table with no rows at all still gets one empty row and cell.
        if (!anyRow)
            zip.write(part, QStringLiteral("<table:table-row><table:table-cell/></table:table-row>\n"));
        zip.write(part, QStringLiteral("</table:table></office:spreadsheet></office:body></office:document-content>\n"));
        // The picture store only holds the pictures once the writing pass has met them, so they
        // are added to the package here, after the rows.
        for (int id = 0; id < pictures.count(); ++id)
            parts.pictures.append({QStringLiteral("Pictures/") + ExportPictures::fileName(id), pictures.png(id)});
    });
}

// Lets the shared export runner handle the file choice and writing, with render producing the
// bytes.
void OdsExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("OpenDocument (*.ods)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
