#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as an Excel XML spreadsheet (the XML workbook format of Excel 2002/2003):
// one worksheet, texts in cells placed by position, frame fills as cell backgrounds,
// a page break after every page, no row limit, not split into sheets.
class ExcelXmlExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo Excel XML"); }
    QString defaultExtension() const override { return QStringLiteral("xls"); }
    void run(const PreparedReport& report) override;

    bool background = true;

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
