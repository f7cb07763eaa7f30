#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as an OpenDocument text (.odt): the page size of the first page, no margins,
// every text and rich text a frame anchored to its page at its place, lines and frames as
// drawing shapes (fills only with `background`), pictures, charts and gradients as PNG; all
// stacked in the order the page paints them.
class OdtExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Texto OpenDocument (ODT)"); }
    QString defaultExtension() const override { return QStringLiteral("odt"); }
    void run(const PreparedReport& report) override;

    bool pictures = true; // off: no pictures, charts or gradients
    bool background = true;
    QString language = QStringLiteral("en");
    QString creator = QStringLiteral("Gerador de Relatórios");

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
