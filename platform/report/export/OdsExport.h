#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as an OpenDocument spreadsheet (.ods): one table, texts in cells placed by
// position, fonts, alignment and frame fills kept, a page break before every page.
class OdsExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Planilha OpenDocument (ODS)"); }
    QString defaultExtension() const override { return QStringLiteral("ods"); }
    void run(const PreparedReport& report) override;

    bool background = true;
    QString language = QStringLiteral("en");
    QString creator = QStringLiteral("Gerador de Relatórios");

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
