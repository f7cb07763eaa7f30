#include "platform/report/export/TextExport.h"

#include "platform/core/TextDecoding.h"
#include "platform/report/export/ReportExportSupport.h"

namespace platform::report {

namespace {

// The lines of a cell's text, blanks at their ends off.
QStringList cellLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    return lines;
}

int longest(const QStringList& lines)
{
    int n = 0;
    for (const QString& l : lines)
        n = qMax(n, int(l.size()));
    return n;
}

// The next column of the row holding a text, after `c` (the row's column count when none).
int nextFilled(const QVector<TextGrid::Cell>& row, int c)
{
    int n = c + 1;
    while (n < row.size() && row[n].text.isEmpty())
        ++n;
    return n;
}

} // namespace

QByteArray TextExport::render(const PreparedReport& report) const
{
    const TextGrid grid = buildTextGrid(report);
    // Column widths over the whole report keep the columns aligned from page to page. A text
    // whose row is empty to its right spans those columns and does not widen its own: a long
    // text beside short values (a paragraph over the IDs' column) runs over the empty columns
    // and is broken between words at the end of the table.
    QVector<int> width(grid.columns, 0);
    for (const auto& page : grid.pages)
        for (const auto& row : page)
            for (int c = 0; c < grid.columns; ++c)
                if (!row[c].text.isEmpty() && nextFilled(row, c) == c + 1)
                    width[c] = qMax(width[c], longest(cellLines(row[c].text)));
    auto spanWidth = [&](int from, int to) {
        int w = 0, used = 0;
        for (int c = from; c < to; ++c)
            if (width[c] > 0) {
                w += width[c];
                ++used;
            }
        return w + qMax(0, used - 1);
    };
    // A text that spans up to another one gets room enough: the last spanned column widens.
    for (const auto& page : grid.pages)
        for (const auto& row : page)
            for (int c = 0; c < grid.columns; ++c) {
                const int n = nextFilled(row, c);
                if (row[c].text.isEmpty() || n == c + 1 || n >= grid.columns)
                    continue;
                const int missing = longest(cellLines(row[c].text)) - spanWidth(c, n);
                if (missing > 0)
                    width[n - 1] += width[n - 1] == 0 && spanWidth(c, n) > 0 ? missing + 1 : missing;
            }
    const int tableWidth = qMax(40, spanWidth(0, grid.columns));

    QString out;
    bool firstPage = true;
    for (const auto& page : grid.pages) {
        if (!firstPage)
            out += QLatin1Char('\f');
        firstPage = false;
        for (const auto& row : page) {
            // A text of several lines makes its row as tall.
            QVector<QStringList> cells(grid.columns);
            QVector<int> span(grid.columns, 0); // characters each text's field takes
            int height = 1;
            int offset = 0; // where the field starts in the line
            for (int c = 0; c < grid.columns; ++c) {
                if (!row[c].text.isEmpty()) {
                    const int n = nextFilled(row, c);
                    cells[c] = cellLines(row[c].text);
                    span[c] = spanWidth(c, qMin(n, int(grid.columns)));
                    if (n >= grid.columns && n > c + 1 && longest(cells[c]) > span[c])
                        cells[c] = wrappedLines(cells[c], qMax(span[c], tableWidth - offset));
                    span[c] = qMax(span[c], longest(cells[c]));
                }
                height = qMax(height, int(cells[c].size()));
                if (width[c] > 0)
                    offset += width[c] + 1;
            }
            for (int l = 0; l < height; ++l) {
                QString line;
                for (int c = 0; c < grid.columns;) {
                    if (width[c] == 0 && row[c].text.isEmpty()) {
                        ++c;
                        continue; // empty column
                    }
                    const int n = row[c].text.isEmpty() ? c + 1 : nextFilled(row, c);
                    const QString t = l < cells[c].size() ? cells[c][l] : QString();
                    const int field = row[c].text.isEmpty() ? width[c] : span[c];
                    const int pad = qMax(0, field - int(t.size()));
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
                    c = row[c].text.isEmpty() ? c + 1 : qMin(n, int(grid.columns));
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
