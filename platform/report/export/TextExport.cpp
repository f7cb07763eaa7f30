#include "platform/report/export/TextExport.h"

#include "platform/core/TextDecoding.h"
#include "platform/report/export/ReportExportSupport.h"

namespace platform::report {

QByteArray TextExport::render(const PreparedReport& report) const
{
    const TextGrid grid = buildTextGrid(report);
    // Column widths over the whole report keep the columns aligned from page to page.
    QVector<int> width(grid.columns, 0);
    for (const auto& page : grid.pages)
        for (const auto& row : page)
            for (int c = 0; c < grid.columns; ++c)
                for (const QString& line : row[c].text.split(QLatin1Char('\n')))
                    width[c] = qMax(width[c], int(line.trimmed().size()));

    QString out;
    bool firstPage = true;
    for (const auto& page : grid.pages) {
        if (!firstPage)
            out += QLatin1Char('\f');
        firstPage = false;
        for (const auto& row : page) {
            // A text of several lines makes its row as tall.
            QVector<QStringList> cells(grid.columns);
            int height = 1;
            for (int c = 0; c < grid.columns; ++c) {
                if (!row[c].text.isEmpty())
                    cells[c] = row[c].text.split(QLatin1Char('\n'));
                height = qMax(height, int(cells[c].size()));
            }
            for (int l = 0; l < height; ++l) {
                QString line;
                for (int c = 0; c < grid.columns; ++c) {
                    if (width[c] == 0)
                        continue; // empty column
                    const QString t = l < cells[c].size() ? cells[c][l].trimmed() : QString();
                    const int pad = width[c] - int(t.size());
                    const int align = row[c].alignment;
                    QString cell;
                    if (align & Qt::AlignRight)
                        cell = QString(pad, QLatin1Char(' ')) + t;
                    else if (align & Qt::AlignHCenter)
                        cell = QString(pad / 2, QLatin1Char(' ')) + t + QString(pad - pad / 2, QLatin1Char(' '));
                    else
                        cell = t + QString(pad, QLatin1Char(' '));
                    if (!line.isEmpty())
                        line += QLatin1Char(' ');
                    line += cell;
                }
                while (line.endsWith(QLatin1Char(' ')))
                    line.chop(1);
                if (!line.isEmpty())
                    out += line + QStringLiteral("\r\n");
            }
        }
    }
    return toWindows1252(out);
}

void TextExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("Texto (*.txt)"), [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
