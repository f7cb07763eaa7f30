#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as a Word document (.docx): one section per page with the page's size and
// no margins, every text and rich text a text box at its place, without fill, outline or insets
// (fonts, colours and alignment kept); lines and frames as drawing shapes and pictures (charts,
// gradients, barcodes) as PNG, anchored to the page at their place, behind the texts unless
// painted over one; all stacked in the order the page paints them.
class DocxExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo Word (DOCX)"); }
    QString defaultExtension() const override { return QStringLiteral("docx"); }
    void run(const PreparedReport& report) override;

    bool pictures = true; // off: no pictures, charts or gradients
    bool openAfterExport = false;

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
