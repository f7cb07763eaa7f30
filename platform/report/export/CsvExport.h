#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report's texts as a table, one line per printed row: fields separated by ";",
// Windows-1252 (ANSI), CRLF line ends, quotes only where a field needs them.
class CsvExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo CSV"); }
    QString defaultExtension() const override { return QStringLiteral("csv"); }
    void run(const PreparedReport& report) override;

    QString separator = QStringLiteral(";");

    // The file's bytes, for the given report.
    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
