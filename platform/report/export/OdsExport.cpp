#include "platform/report/export/OdsExport.h"

#include "platform/report/export/OpenDocumentPackage.h"
#include "platform/report/export/CellStyles.h"
#include "platform/report/export/ExportPictures.h"

namespace platform::report {

namespace {
QString pt(double v) { return QString::number(v, 'f', 2) + QStringLiteral("pt"); }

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
    const TextGrid grid = buildTextGrid(report);
    QString styles;
    CellStyles<QString> cellStyles;
    auto defineStyle = [&](const CellLook& look, int number) {
        const QString name = QStringLiteral("ce%1").arg(number + 1);
        const QString align = byHorizontalAlignment(look.alignment, QStringLiteral("start"), QStringLiteral("end"),
                                                    QStringLiteral("center"), QStringLiteral("justify"));
        const QString valign = byVerticalAlignment(look.alignment, QStringLiteral("top"), QStringLiteral("middle"),
                                                   QStringLiteral("bottom"));
        styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-cell\">"
                                 "<style:table-cell-properties style:vertical-align=\"%2\"%3%4/>"
                                 "<style:paragraph-properties fo:text-align=\"%5\"/>%6</style:style>\n")
                      .arg(name, valign,
                           look.background.isValid()
                               ? QStringLiteral(" fo:background-color=\"%1\"").arg(look.background.name())
                               : QString(),
                           look.wrap ? QStringLiteral(" fo:wrap-option=\"wrap\"") : QString(), align,
                           textProperties(look.font, look.color));
        return name;
    };
    auto styleOf = [&](const TextGrid::Cell& cell) {
        return cellStyles.of(cellLook(report, cell, background), defineStyle);
    };

    QString table;
    for (int c = 0; c < grid.columns; ++c) {
        const double next = c + 1 < grid.columns ? grid.columnLefts[c + 1] : grid.columnLefts[c] + 100;
        styles += QStringLiteral("<style:style style:name=\"co%1\" style:family=\"table-column\">"
                                 "<style:table-column-properties style:column-width=\"%2\"/></style:style>\n")
                      .arg(c + 1)
                      .arg(pt(qMax(6.0, next - grid.columnLefts[c])));
        table += QStringLiteral("<table:table-column table:style-name=\"co%1\"/>").arg(c + 1);
    }
    if (grid.columns == 0)
        table += QStringLiteral("<table:table-column/>");
    styles += QStringLiteral("<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties "
                             "fo:break-before=\"page\"/></style:style>\n");
    table += QLatin1Char('\n');
    // Pictures (report images, charts, gradients) anchored to the cell at their top-left
    // corner, in paint order; gradients go to the background, under the cells' texts.
    ExportPictures pictures(report);
    int frameNo = 0;
    auto framesOf = [&](int p) {
        QVector<QHash<int, QString>> frames(qMax(1, int(grid.pages[p].size())));
        const PreparedPage& page = report.pages[p];
        if (page.images.isEmpty() && page.charts.isEmpty() && page.gradients.isEmpty())
            return frames;
        for (const PaintedItem& item : paintSequence(page)) {
            const int id = pictures.of(page, item);
            if (id < 0)
                continue;
            const QRectF rect = pictureRect(page, item);
            const GridAnchor at = gridAnchor(grid, p, rect.topLeft());
            ++frameNo;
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

    const int columns = qMax(1, grid.columns);
    bool anyRow = false;
    for (int p = 0; p < grid.pages.size(); ++p) {
        const auto& page = grid.pages[p];
        const QVector<QHash<int, QString>> frames = framesOf(p);
        // A page of pictures only still has a row to hold them.
        const int rows = frames.first().isEmpty() ? int(page.size()) : qMax(1, int(page.size()));
        for (int r = 0; r < rows; ++r) {
            table += p > 0 && r == 0 ? QStringLiteral("<table:table-row table:style-name=\"ro1\">")
                                     : QStringLiteral("<table:table-row>");
            anyRow = true;
            const QHash<int, QString>& rowFrames = frames[r];
            int empty = 0;
            for (int c = 0; c < columns; ++c) {
                static const TextGrid::Cell none;
                const TextGrid::Cell& cell = r < page.size() && c < page[r].size() ? page[r][c] : none;
                const QString framed = rowFrames.isEmpty() ? QString() : rowFrames.value(c);
                if (cell.text.isEmpty() && framed.isEmpty()) {
                    ++empty;
                    continue;
                }
                if (empty > 0)
                    table += QStringLiteral("<table:table-cell table:number-columns-repeated=\"%1\"/>").arg(empty);
                empty = 0;
                if (cell.text.isEmpty())
                    table += QStringLiteral("<table:table-cell>%1</table:table-cell>").arg(framed);
                else
                    table += QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"string\">%2%3"
                                            "</table:table-cell>")
                                 .arg(styleOf(cell), framed, paragraphs(cell.text));
            }
            if (empty > 0)
                table += QStringLiteral("<table:table-cell table:number-columns-repeated=\"%1\"/>").arg(empty);
            table += QStringLiteral("</table:table-row>\n");
        }
    }
    if (!anyRow)
        table += QStringLiteral("<table:table-row><table:table-cell/></table:table-row>\n");

    QString sheet = report.title.trimmed();
    if (sheet.isEmpty())
        sheet = QStringLiteral("Relatorio");
    OpenDocumentParts parts;
    parts.mimeType = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");
    parts.title = report.title;
    parts.creator = creator;
    for (int id = 0; id < pictures.count(); ++id)
        parts.pictures.append({QStringLiteral("Pictures/") + ExportPictures::fileName(id), pictures.png(id)});
    parts.language = language;
    parts.styles = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles %1>"
                                  "<office:styles/></office:document-styles>\n")
                       .arg(openDocumentNamespaces());
    parts.content = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content %1>"
                                   "<office:automatic-styles>\n%2</office:automatic-styles><office:body>"
                                   "<office:spreadsheet><table:table table:name=\"%3\">%4</table:table>"
                                   "</office:spreadsheet></office:body></office:document-content>\n")
                        .arg(openDocumentNamespaces(), styles, xmlEscaped(sheet), table);
    return openDocumentPackage(parts);
}

void OdsExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("OpenDocument (*.ods)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
