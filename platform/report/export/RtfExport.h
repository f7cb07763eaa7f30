#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as a Rich Text document: one section per page with the page's size, every
// text and rich text in a text box at its place (no fill, outline or insets), fonts and
// colours kept; lines, frames and pictures (charts, gradients and barcodes as PNG) as shapes
// placed on the page, behind the texts unless painted over one; all in the order painted.
class RtfExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo RTF"); }
    QString defaultExtension() const override { return QStringLiteral("rtf"); }
    void run(const PreparedReport& report) override;

    bool pictures = true; // off: no pictures, charts or gradients

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
