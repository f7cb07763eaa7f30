#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as an Excel workbook (.xlsx): one sheet, texts in cells placed by their
// position on the page (one column per left edge, one row per line of texts), fonts,
// alignment and frame fills kept, a page break after every page, pictures as PNG.
class XlsxExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo Excel (XLSX)"); }
    QString defaultExtension() const override { return QStringLiteral("xlsx"); }
    void run(const PreparedReport& report) override;

    bool pictures = true;
    bool openAfterExport = false;

    // Writes the workbook to `path` (replacing it). Throws on failure.
    void write(const PreparedReport& report, const QString& path) const;
    // The file's bytes.
    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
