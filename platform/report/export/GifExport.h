#pragma once
#include "platform/report/export/ExportFilter.h"

#include <QImage>
#include <QStringList>

namespace platform::report {

// Pages as GIF pictures (256 colours): one file per page, named as the picture exports
// name theirs ("name.gif" for one page, "name.1.gif", "name.2.gif", ... for more).
class GifExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Imagem GIF"); }
    QString defaultExtension() const override { return QStringLiteral("gif"); }
    void run(const PreparedReport& report) override;

    int resolution = 96;

    // One page as a GIF file's bytes.
    QByteArray renderPage(const PreparedReport& report, int pageIndex) const;
    // A picture as a GIF file's bytes (reduced to 256 colours). Throws on failure.
    static QByteArray encode(const QImage& image);
    const QStringList& writtenFiles() const { return m_written; }

private:
    QStringList m_written;
};

} // namespace platform::report
