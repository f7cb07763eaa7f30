#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as a Rich Text document: one section per page with the page's size, every
// text in a frame at its place (as printed), fonts and colours kept, pictures as PNG.
class RtfExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo RTF"); }
    QString defaultExtension() const override { return QStringLiteral("rtf"); }
    void run(const PreparedReport& report) override;

    bool pictures = true;

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
