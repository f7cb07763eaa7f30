#pragma once
#include "platform/report/export/ExportFilter.h"

#include <QList>
#include <QPair>

namespace platform::report {

// The report as one HTML 4.01 page laid out with positioned blocks (div layout): all pages
// in one file, an anchor "pageN" before each page, no navigation; the look of the texts in
// a separate style sheet ("name.css"); pictures as PNG files beside the page
// ("name.files/imgN.png"), one per distinct picture.
class Html4DivExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo HTML 4 (camadas)"); }
    QString defaultExtension() const override { return QStringLiteral("html"); }
    void run(const PreparedReport& report) override;

    struct Output {
        QByteArray page;
        QByteArray styleSheet;
        QList<QPair<QString, QByteArray>> pictures; // file name in the picture folder, PNG bytes
    };
    // `baseName`: the page's file name without extension; names the style sheet and picture folder.
    Output render(const PreparedReport& report, const QString& baseName) const;
};

} // namespace platform::report
