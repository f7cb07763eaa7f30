/*
 * Renders report pages to raster images and writes them as PNG, JPEG, BMP or TIFF. One table,
 * indexed by the format enum, gives each format's caption, extension and Qt writer name. run
 * checks that the writer is available, then has renderPage draw each page. Each page is encoded in
 * memory before writePageFiles saves it.
 */
#include "platform/report/export/ImageExport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace platform::report {

namespace {
// Per format, in the order of ImageExport::Format: menu text, file extension, picture writer.
struct FormatNames {
    const char* caption;
    const char* extension;
    const char* writer;
};
// Rows must stay in the order of ImageExport::Format, because the enum's value is used as the
// index.
constexpr FormatNames kFormats[] = {{"Imagem PNG", "png", "PNG"},
                                    {"Imagem JPEG", "jpg", "JPEG"},
                                    {"Imagem BMP", "bmp", "BMP"},
                                    {"Imagem TIFF", "tif", "TIFF"}};
} // namespace

QString ImageExport::caption() const { return QString::fromLatin1(kFormats[int(m_format)].caption); }

QString ImageExport::defaultExtension() const { return QString::fromLatin1(kFormats[int(m_format)].extension); }

QImage ImageExport::renderPage(const PreparedReport& report, int pageIndex) const
{
    const PreparedPage& page = report.pages.at(pageIndex);
    // Report sizes are in points, 72 to the inch. For example, a 595 × 842 pt page at 96 dpi
    // becomes 793 × 1123 pixels.
    const double scale = resolution / 72.0;
    // At least one pixel each way, so a zero-size page still gives a valid image.
    const QSize pixels(qMax(1, qRound(page.size.width() * scale)), qMax(1, qRound(page.size.height() * scale)));
    QImage image(pixels, QImage::Format_RGB32);
    // Stores the resolution in the image, e.g. 96 dpi as 3780 dots per metre.
    image.setDotsPerMeterX(qRound(resolution / 0.0254));
    image.setDotsPerMeterY(qRound(resolution / 0.0254));
    // A new image's pixels are not initialised, so it is painted white first.
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::beginPage(painter, resolution);
    PagePainter().drawPage(painter, report, pageIndex);
    // Ends painting so the image is complete before it is returned.
    painter.end();
    return image;
}

void ImageExport::run(const PreparedReport& report)
{
    // Cleared first, so a cancelled run reports no files.
    m_written.clear();
    const QString ext = defaultExtension();
    const QString filter = QStringLiteral("%1 (*.%2)").arg(caption(), ext);
    const QString path = exportTarget(*this, report, filter);
    if (path.isEmpty() || report.pages.isEmpty())
        return;
    const char* format = kFormats[int(m_format)].writer;
    // Qt lists its image formats in lower case, so the writer name is compared in lower case.
    if (!QImageWriter::supportedImageFormats().contains(QByteArray(format).toLower()))
        throw Exception(QStringLiteral("O formato de imagem %1 não está disponível nesta instalação.")
                            .arg(QString::fromLatin1(format)));
    writePageFiles(*this, report, path, ext, [&](int page) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        // The quality setting applies only to JPEG.
        if (m_format == Format::Jpeg)
            writer.setQuality(jpegQuality);
        if (!writer.write(renderPage(report, page)))
            throw Exception(QStringLiteral("Não foi possível gerar a imagem da página %1: %2")
                                .arg(page + 1)
                                .arg(writer.errorString()));
        return bytes;
    }, m_written);
}

} // namespace platform::report
