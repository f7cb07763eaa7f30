/*
 * Flattens the report's text grid into CSV text and encodes it as Windows-1252. Pages follow one
 * another with no marker between them.
 */
#include "platform/report/export/CsvExport.h"

#include "platform/core/TextDecoding.h"
#include "platform/report/export/ReportExportSupport.h"

namespace platform::report {

namespace {
// A field is quoted only when it holds the separator, a quote, CR or LF, and its inner quotes are
// doubled: a"b becomes "a""b".
QString field(const QString& text, const QString& separator)
{
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

QByteArray CsvExport::render(const PreparedReport& report) const
{
    const TextGrid grid = buildTextGrid(report);
    QString out;
    // Rows are not padded, so a row with fewer cells gives a line with fewer fields.
    for (const auto& page : grid.pages)
        for (const auto& row : page) {
            QStringList fields;
            for (const auto& cell : row)
                fields << field(cell.text, separator);
            out += fields.join(separator) + QStringLiteral("\r\n");
        }
    return toWindows1252(out);
}

void CsvExport::run(const PreparedReport& report)
{
    // The file dialog and writing are left to runFileExport, which is handed render to make the
    // bytes.
    runFileExport(*this, report, QStringLiteral("CSV (*.csv)"), [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
