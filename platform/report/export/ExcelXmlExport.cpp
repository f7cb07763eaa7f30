/*
 * Writes the report as a single-sheet SpreadsheetML 2003 XML workbook built from the report's text
 * grid. The rows of all pages are stacked on one sheet, each with a fixed height, and a row break
 * is set after each page but the last. Each distinct cell look gets one style, defined the first
 * time a cell uses it. The style definitions are collected while the table is built, so the
 * document is assembled afterwards: header, styles, column widths, rows, page setup and breaks.
 */
#include "platform/report/export/ExcelXmlExport.h"

#include "platform/report/export/CellStyles.h"
#include "platform/report/export/CellValues.h"

namespace platform::report {

namespace {
// Lengths are written with two decimals.
QString num(double v) { return QString::number(v, 'f', 2); }

// The text is escaped, and line breaks become the &#10; character reference so they stay as breaks
// in the cell. '\r' is removed, so CRLF gives one break.
QString cellText(const QString& text)
{
    QString out = xmlEscaped(text);
    out.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    out.remove(QLatin1Char('\r'));
    return out;
}
} // namespace

QByteArray ExcelXmlExport::render(const PreparedReport& report) const
{
    const TextGrid grid = buildTextGrid(report);

    // Styles, one per look.
    CellStyles<QString> styleIds;
    QString styles;
    // Style ids are numbered from s21: look number 0 gives "s21" and number 3 gives "s24". Each id
    // is appended to styles together with its alignment, font, fill and number format.
    auto defineStyle = [&](const CellLook& look, int number) {
        const QString id = QStringLiteral("s%1").arg(number + 21);
        const QString h = byHorizontalAlignment(look.alignment, QStringLiteral("Left"), QStringLiteral("Right"),
                                                QStringLiteral("Center"), QStringLiteral("Justify"));
        const QString v =
            byVerticalAlignment(look.alignment, QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom"));
        const FontSpec& f = look.font;
        styles += QStringLiteral("<Style ss:ID=\"%1\"><Alignment ss:Horizontal=\"%2\" ss:Vertical=\"%3\"%4/>")
                      .arg(id, h, v, look.wrap ? QStringLiteral(" ss:WrapText=\"1\"") : QString());
        styles += QStringLiteral("<Font ss:FontName=\"%1\" ss:Size=\"%2\"").arg(xmlEscaped(f.family), QString::number(f.pointSize));
        if (f.bold)
            styles += QStringLiteral(" ss:Bold=\"1\"");
        if (f.italic)
            styles += QStringLiteral(" ss:Italic=\"1\"");
        if (f.underline)
            styles += QStringLiteral(" ss:Underline=\"Single\"");
        if (f.strikeOut)
            styles += QStringLiteral(" ss:StrikeThrough=\"1\"");
        if (look.color.isValid())
            styles += QStringLiteral(" ss:Color=\"%1\"").arg(look.color.name().toUpper());
        styles += QStringLiteral("/>");
        if (look.background.isValid())
            styles += QStringLiteral("<Interior ss:Color=\"%1\" ss:Pattern=\"Solid\"/>").arg(look.background.name().toUpper());
        if (!look.numberFormat.isEmpty())
            styles += QStringLiteral("<NumberFormat ss:Format=\"%1\"/>").arg(xmlEscaped(look.numberFormat));
        styles += QStringLiteral("</Style>\n");
        return id;
    };
    auto styleOf = [&](const TextGrid::Cell& cell) {
        // Looks up the cell's look in styleIds, passing defineStyle to produce the id of a look.
        return styleIds.of(cellLook(report, cell, background), defineStyle);
    };

    QString table;
    int rowCount = 0;
    QVector<int> breaks;
    for (int p = 0; p < grid.pages.size(); ++p) {
        const auto& page = grid.pages[p];
        for (int r = 0; r < page.size(); ++r) {
            // rowCount runs on across pages, so every row gets a distinct 1-based index on the one
            // sheet.
            ++rowCount;
            table += QStringLiteral("<Row ss:Index=\"%1\" ss:AutoFitHeight=\"0\" ss:Height=\"%2\">")
                         .arg(rowCount)
                         .arg(num(qBound(1.0, grid.rowHeights[p][r], 409.0)));
            for (int c = 0; c < page[r].size(); ++c) {
                const TextGrid::Cell& cell = page[r][c];
                // Empty cells are skipped. The explicit ss:Index of c + 1 puts each written cell
                // at its column despite the gaps.
                if (cell.text.isEmpty())
                    continue;
                QString merge;
                // Merges count the extra cells: a span of 3 gives MergeAcross 2, and a rowSpan of
                // 2 gives MergeDown 1.
                if (cell.span > 1)
                    merge += QStringLiteral(" ss:MergeAcross=\"%1\"").arg(cell.span - 1);
                if (cell.rowSpan > 1)
                    merge += QStringLiteral(" ss:MergeDown=\"%1\"").arg(cell.rowSpan - 1);
                QString data;
                // Cells that are not numeric are written as text. Numbers use 17 significant
                // digits, so they keep their full double value. Other numeric cells are dates,
                // written in ISO form with milliseconds.
                if (!numericCell(report, cell))
                    data = QStringLiteral("<Data ss:Type=\"String\">%1</Data>").arg(cellText(cell.text));
                else if (cell.valueType == ValueType::Number)
                    data = QStringLiteral("<Data ss:Type=\"Number\">%1</Data>").arg(QString::number(cell.value, 'g', 17));
                else
                    data = QStringLiteral("<Data ss:Type=\"DateTime\">%1</Data>")
                               .arg(cellDateTime(cell).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
                table += QStringLiteral("<Cell ss:Index=\"%1\"%2 ss:StyleID=\"%3\">%4</Cell>")
                             .arg(c + 1)
                             .arg(merge, styleOf(cell), data);
            }
            table += QStringLiteral("</Row>\n");
        }
        // The break goes after the last row of each page but the last, and only once at least one
        // row exists.
        if (p + 1 < grid.pages.size() && rowCount > 0)
            breaks.append(rowCount);
    }

    QString columns;
    // Each column of the grid gets its width, at least 1 point.
    for (int c = 0; c < grid.columns; ++c)
        columns += QStringLiteral("<Column ss:Index=\"%1\" ss:AutoFitWidth=\"0\" ss:Width=\"%2\"/>\n")
                       .arg(c + 1)
                       .arg(num(qMax(1.0, gridColumnWidth(grid, c))));

    // The orientation comes from the first page only, and is A4 portrait when there are no pages.
    const QSizeF size = report.pages.isEmpty() ? QSizeF(595, 842) : report.pages.first().size;
    QString x;
    x += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
                        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                        "xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n");
    x += QStringLiteral("<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\"><Title>%1</Title>"
                        "</DocumentProperties>\n")
             .arg(xmlEscaped(report.title));
    x += QStringLiteral("<Styles>\n<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Top\"/></Style>\n");
    x += styles;
    x += QStringLiteral("</Styles>\n");
    const QString sheet = excelSheetName(report);
    // The expanded counts are at least 1, so a report with no rows or columns still declares one.
    x += QStringLiteral("<Worksheet ss:Name=\"%1\">\n<Table ss:ExpandedColumnCount=\"%2\" ss:ExpandedRowCount=\"%3\" "
                        "x:FullColumns=\"1\" x:FullRows=\"1\">\n")
             .arg(xmlEscaped(sheet))
             .arg(qMax(1, grid.columns))
             .arg(qMax(1, rowCount));
    x += columns;
    x += table;
    x += QStringLiteral("</Table>\n<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"><PageSetup>");
    if (size.width() > size.height())
        x += QStringLiteral("<Layout x:Orientation=\"Landscape\"/>");
    x += QStringLiteral("</PageSetup></WorksheetOptions>\n");
    // The PageBreaks element is written only when there is a break.
    if (!breaks.isEmpty()) {
        x += QStringLiteral("<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\"><RowBreaks>");
        for (int b : breaks)
            x += QStringLiteral("<RowBreak><Row>%1</Row></RowBreak>").arg(b);
        x += QStringLiteral("</RowBreaks></PageBreaks>\n");
    }
    x += QStringLiteral("</Worksheet>\n</Workbook>\n");
    return x.toUtf8();
}

void ExcelXmlExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("Excel XML (*.xls *.xml)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
