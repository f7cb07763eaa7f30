#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as a Word document (.docx): one section per page with the page's size and
// no margins, every text a frame at its place, fonts, colours and alignment kept,
// pictures as PNG anchored at their place.
class DocxExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo Word (DOCX)"); }
    QString defaultExtension() const override { return QStringLiteral("docx"); }
    void run(const PreparedReport& report) override;

    bool pictures = true;
    bool openAfterExport = false;

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
