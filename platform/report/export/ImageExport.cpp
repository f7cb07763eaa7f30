#include "platform/report/export/ImageExport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

namespace platform::report {

QString ImageExport::caption() const
{
    switch (m_format) {
    case Format::Png:
        return QStringLiteral("Imagem PNG");
    case Format::Jpeg:
        return QStringLiteral("Imagem JPEG");
    case Format::Bmp:
        return QStringLiteral("Imagem BMP");
    case Format::Tiff:
        return QStringLiteral("Imagem TIFF");
    }
    return QString();
}

QString ImageExport::defaultExtension() const
{
    switch (m_format) {
    case Format::Png:
        return QStringLiteral("png");
    case Format::Jpeg:
        return QStringLiteral("jpg");
    case Format::Bmp:
        return QStringLiteral("bmp");
    case Format::Tiff:
        return QStringLiteral("tif");
    }
    return QString();
}

QImage ImageExport::renderPage(const PreparedReport& report, int pageIndex) const
{
    const PreparedPage& page = report.pages.at(pageIndex);
    const double scale = resolution / 72.0;
    const QSize pixels(qMax(1, qRound(page.size.width() * scale)), qMax(1, qRound(page.size.height() * scale)));
    QImage image(pixels, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(resolution / 0.0254));
    image.setDotsPerMeterY(qRound(resolution / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::beginPage(painter, resolution);
    PagePainter().drawPage(painter, report, pageIndex);
    painter.end();
    return image;
}

void ImageExport::run(const PreparedReport& report)
{
    m_written.clear();
    const QString ext = defaultExtension();
    const QString filter = QStringLiteral("%1 (*.%2)").arg(caption(), ext);
    const QString path = exportTarget(*this, report, filter);
    if (path.isEmpty() || report.pages.isEmpty())
        return;
    static const char* const formats[] = {"PNG", "JPEG", "BMP", "TIFF"};
    const char* format = formats[int(m_format)];
    if (!QImageWriter::supportedImageFormats().contains(QByteArray(format).toLower()))
        throw Exception(QStringLiteral("O formato de imagem %1 não está disponível nesta instalação.")
                            .arg(QString::fromLatin1(format)));
    const QFileInfo fi(path);
    const QString stem = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? ext : fi.suffix();
    const int count = report.pages.size();
    Progress progress(showProgress, caption(), count);
    try {
        for (int i = 0; i < count; ++i) {
            const QString file = count == 1 ? stem + QLatin1Char('.') + suffix
                                            : QStringLiteral("%1.%2.%3").arg(stem).arg(i + 1).arg(suffix);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, format);
            if (m_format == Format::Jpeg)
                writer.setQuality(jpegQuality);
            if (!writer.write(renderPage(report, i)))
                throw Exception(QStringLiteral("Não foi possível gerar a imagem da página %1: %2")
                                    .arg(i + 1)
                                    .arg(writer.errorString()));
            writeExportFile(file, bytes);
            m_written << file;
            progress.page(i + 1, count);
        }
    } catch (const SilentAbort&) {
        // Cancelled: the pages written so far are taken away again.
        for (const QString& file : std::as_const(m_written))
            QFile::remove(file);
        m_written.clear();
        throw;
    }
}

} // namespace platform::report
