#pragma once
#include "platform/report/export/ExportFilter.h"

#include <QImage>

namespace platform::report {

// Pages as pictures: one file per page ("name.png" for a single page, "name.1.png",
// "name.2.png", ... for more), drawn by PagePainter on white at `resolution` dots per inch.
class ImageExport : public ExportFilter {
public:
    enum class Format { Png, Jpeg, Bmp, Tiff };
    explicit ImageExport(Format format) : m_format(format) {}
    QString caption() const override;
    QString defaultExtension() const override;
    void run(const PreparedReport& report) override;

    Format format() const { return m_format; }
    int resolution = 96;
    int jpegQuality = 90;

    // One page as a picture.
    QImage renderPage(const PreparedReport& report, int pageIndex) const;
    // The files written by the last run.
    const QStringList& writtenFiles() const { return m_written; }

private:
    Format m_format;
    QStringList m_written;
};

} // namespace platform::report
