#include "platform/report/export/GifExport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QPainter>

#include <gif_lib.h>

#include <cstring>

namespace platform::report {

namespace {
int appendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

[[noreturn]] void fail(int error)
{
    throw Exception(QStringLiteral("Não foi possível gerar a imagem GIF: %1")
                        .arg(QString::fromLatin1(GifErrorString(error))));
}
} // namespace

QByteArray GifExport::encode(const QImage& source)
{
    if (source.isNull() || source.width() > 65535 || source.height() > 65535)
        throw Exception(QStringLiteral("Não foi possível gerar a imagem GIF: tamanho inválido."));
    // Up to 256 colours; a page of few colours keeps them exactly.
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QVector<QRgb> table = image.colorTable();
    if (table.isEmpty())
        table.append(qRgb(255, 255, 255));
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map)
        fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }

    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendBytes, &error);
    if (!gif) {
        GifFreeMapObject(map);
        fail(error);
    }
    auto check = [&](int result) {
        if (result == GIF_ERROR) {
            const int e = gif->Error;
            GifFreeMapObject(map);
            int ignored = 0;
            EGifCloseFile(gif, &ignored);
            fail(e);
        }
    };
    check(EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map));
    check(EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr));
    for (int y = 0; y < image.height(); ++y)
        check(EGifPutLine(gif, const_cast<GifByteType*>(image.constScanLine(y)), image.width()));
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        fail(error);
    return out;
}

QByteArray GifExport::renderPage(const PreparedReport& report, int pageIndex) const
{
    const PreparedPage& page = report.pages.at(pageIndex);
    const double scale = resolution / 72.0;
    QImage image(QSize(qMax(1, qRound(page.size.width() * scale)), qMax(1, qRound(page.size.height() * scale))),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::beginPage(painter, resolution);
    PagePainter().drawPage(painter, report, pageIndex);
    painter.end();
    return encode(image);
}

void GifExport::run(const PreparedReport& report)
{
    m_written.clear();
    const QString path = exportTarget(*this, report, QStringLiteral("GIF (*.gif)"));
    if (path.isEmpty() || report.pages.isEmpty())
        return;
    writePageFiles(*this, report, path, defaultExtension(), [&](int page) { return renderPage(report, page); },
                   m_written);
}

} // namespace platform::report
