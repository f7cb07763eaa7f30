#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as one HTML file (UTF-8): each page a fixed-size block at the left,
// texts positioned where they print, frames and lines drawn as SVG, pictures as PNG.
// Without embedded pictures they are written beside the page, in the folder
// "<name>.files"; with them the file stands alone.
class HtmlExport : public ExportFilter {
public:
    explicit HtmlExport(bool embedded = false) : embedPictures(embedded) {}
    QString caption() const override
    {
        return embedPictures ? QStringLiteral("Arquivo HTML 5 (arquivo único)") : QStringLiteral("Arquivo HTML");
    }
    QString defaultExtension() const override { return QStringLiteral("html"); }
    void run(const PreparedReport& report) override;

    bool embedPictures = false;

    // The page for the given report; `pictureFolder` is the relative folder of the pictures,
    // and `pictures` receives their PNG bytes by file name when they are not embedded.
    QByteArray render(const PreparedReport& report, const QString& pictureFolder,
                      QList<QPair<QString, QByteArray>>* pictures) const;
};

} // namespace platform::report
