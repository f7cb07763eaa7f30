#include "platform/report/export/OdsExport.h"

#include "platform/report/export/OpenDocumentPackage.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QHash>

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
    QHash<QString, QString> cellStyles;
    auto styleOf = [&](const TextGrid::Cell& cell) {
        const FontSpec f = fontOf(report, cell.font);
        const QColor back = background ? cell.background : QColor();
        const QString key = lookKey(f, cell.alignment, cell.color, back, cell.text.contains(QLatin1Char('\n')));
        auto it = cellStyles.constFind(key);
        if (it != cellStyles.constEnd())
            return *it;
        const QString name = QStringLiteral("ce%1").arg(cellStyles.size() + 1);
        cellStyles.insert(key, name);
        QString align = QStringLiteral("start"), valign = QStringLiteral("top");
        if (cell.alignment & Qt::AlignRight)
            align = QStringLiteral("end");
        else if (cell.alignment & Qt::AlignHCenter)
            align = QStringLiteral("center");
        else if (cell.alignment & Qt::AlignJustify)
            align = QStringLiteral("justify");
        if (cell.alignment & Qt::AlignVCenter)
            valign = QStringLiteral("middle");
        else if (cell.alignment & Qt::AlignBottom)
            valign = QStringLiteral("bottom");
        styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-cell\">"
                                 "<style:table-cell-properties style:vertical-align=\"%2\"%3%4/>"
                                 "<style:paragraph-properties fo:text-align=\"%5\"/>%6</style:style>\n")
                      .arg(name, valign,
                           back.isValid() ? QStringLiteral(" fo:background-color=\"%1\"").arg(back.name()) : QString(),
                           cell.text.contains(QLatin1Char('\n')) ? QStringLiteral(" fo:wrap-option=\"wrap\"") : QString(),
                           align, textProperties(f, cell.color));
        return name;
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
    bool anyRow = false;
    for (int p = 0; p < grid.pages.size(); ++p) {
        const auto& page = grid.pages[p];
        for (int r = 0; r < page.size(); ++r) {
            table += p > 0 && r == 0 ? QStringLiteral("<table:table-row table:style-name=\"ro1\">")
                                     : QStringLiteral("<table:table-row>");
            anyRow = true;
            int empty = 0;
            for (const TextGrid::Cell& cell : page[r]) {
                if (cell.text.isEmpty()) {
                    ++empty;
                    continue;
                }
                if (empty > 0)
                    table += QStringLiteral("<table:table-cell table:number-columns-repeated=\"%1\"/>").arg(empty);
                empty = 0;
                table += QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"string\">%2"
                                        "</table:table-cell>")
                             .arg(styleOf(cell), paragraphs(cell.text));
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
