#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as a PowerPoint presentation (.pptx): one slide per page (the slide size is
// the first page's), every text and rich text a text box at its place, frames and lines as
// shapes, pictures, charts and gradients as PNG, in the order the page paints them.
class PptxExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo PowerPoint (PPTX)"); }
    QString defaultExtension() const override { return QStringLiteral("pptx"); }
    void run(const PreparedReport& report) override;

    bool pictures = true; // off: no pictures, charts or gradients
    bool openAfterExport = false;

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
