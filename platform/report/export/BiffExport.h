#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as an Excel 97-2003 workbook (.xls, BIFF8 in an OLE2 compound file): the cell
// grid of the other spreadsheets (numbers and dates as typed cells in the report's format,
// texts spanning their frame's cells, fonts, alignment and fills, rows as tall as on the page,
// a page break after every page), pictures as PNG at their cell. A report past the format's
// 65,536 rows or 256 columns goes on in further sheets.
class BiffExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Excel (BIFF)"); }
    QString defaultExtension() const override { return QStringLiteral("xls"); }
    void run(const PreparedReport& report) override;

    double rowHeightScale = 1.0; // row heights as on the page times this
    bool fitToPages = false;     // print scaled to one page wide
    bool pictures = true;
    double inaccuracy = 10.0;    // pixels (96 a inch): edges closer than this share a column or row
    QString company;             // the document's company property

    // Limits of a sheet (the format's; tests make them smaller).
    int maxRows = 65536;
    int maxColumns = 256;

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
