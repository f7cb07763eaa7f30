/*
 * Renders each report page to an image and writes it as a GIF file of 256 colours. giflib and
 * libimagequant are loaded at run time through the shared-library macros. indexed() turns a page
 * into palette indexes: if it has at most 256 colours they are kept exactly, otherwise
 * libimagequant reduces them with dithering. encode() pads that palette into a 256-entry global
 * colour map and streams the header and rows through giflib into a QByteArray. run() picks the
 * target path and lets writePageFiles() call renderPage() once per page, collecting the written
 * names in m_written.
 */
#include "platform/report/export/GifExport.h"

#include "platform/core/Exception.h"
#include "platform/core/SharedLibrary.h"
#include "platform/report/PagePainter.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QHash>
#include <QPainter>

#include <gif_lib.h>
#include <libimagequant.h>

#include <cstring>

// The GIF writer and the palette quantizer, loaded with the first GIF export.
#define GR_LIBGIF_FUNCTIONS(X)                                                                                         \
    X(EGifCloseFile) X(EGifOpen) X(EGifPutImageDesc) X(EGifPutLine) X(EGifPutScreenDesc) X(GifErrorString)             \
    X(GifFreeMapObject) X(GifMakeMapObject)
GR_SHARED_LIBRARY(LibGif, libgif, "libgif.so.7", GR_LIBGIF_FUNCTIONS)
#define GR_LIBIMAGEQUANT_FUNCTIONS(X)                                                                                  \
    X(liq_attr_create) X(liq_attr_destroy) X(liq_get_palette) X(liq_image_create_rgba_rows) X(liq_image_destroy)       \
    X(liq_image_quantize) X(liq_result_destroy) X(liq_set_dithering_level) X(liq_set_speed)                            \
    X(liq_write_remapped_image)
GR_SHARED_LIBRARY(LibImageQuant, libimagequant, "libimagequant.so.0", GR_LIBIMAGEQUANT_FUNCTIONS)

namespace platform::report {

namespace {
// giflib's output callback: EGifOpen stores the destination QByteArray as UserData, and each chunk
// is appended to it. Returning the full length reports that every byte was written.
int appendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// GifErrorString turns a giflib error code into text for the message; this never returns.
[[noreturn]] void fail(int error)
{
    throw Exception(QStringLiteral("Não foi possível gerar a imagem GIF: %1")
                        .arg(QString::fromLatin1(libgif().GifErrorString(error))));
}
} // namespace

namespace {

// A page as palette indexes and its palette of up to 256 colours.
struct Indexed {
    QVector<uchar> pixels; // width * height
    QVector<QRgb> palette;
};

// A page of few colours keeps them exactly; one of more (a gradient, a picture) is quantised
// to the 256 colours that serve it best, dithered.
Indexed indexed(const QImage& source)
{
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    Indexed out;
    // Each pixel holds one palette index, row after row.
    out.pixels.resize(qsizetype(w) * h);
    QHash<QRgb, uchar> seen;
    // The exact pass stops as soon as a 257th distinct colour shows up; the pixels written so far
    // are then overwritten by the quantiser below.
    bool few = true;
    for (int y = 0; y < h && few; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgba.constScanLine(y)); // RGBA bytes, read as keys
        for (int x = 0; x < w; ++x) {
            auto it = seen.constFind(line[x]);
            if (it == seen.constEnd()) {
                if (seen.size() == 256) {
                    few = false;
                    break;
                }
                // Indexes are given in the order colours are first met, so the first distinct
                // colour is 0.
                it = seen.insert(line[x], uchar(seen.size()));
                const uchar* c = rgba.constScanLine(y) + x * 4;
                // The palette keeps red, green and blue from the RGBA bytes; alpha is dropped, and
                // the source pages are opaque RGB32.
                out.palette.append(qRgb(c[0], c[1], c[2]));
            }
            out.pixels[qsizetype(y) * w + x] = *it;
        }
    }
    if (few)
        return out;

    liq_attr* attr = libimagequant().liq_attr_create();
    if (!attr)
        throw Exception(QStringLiteral("Não foi possível gerar a imagem GIF: memória insuficiente."));
    libimagequant().liq_set_speed(attr, 6);
    // libimagequant reads the rows in place, so `rgba` must stay alive until the remapped image
    // has been written.
    QVector<void*> rows(h);
    for (int y = 0; y < h; ++y)
        rows[y] = const_cast<uchar*>(rgba.constScanLine(y));
    liq_image* image = libimagequant().liq_image_create_rgba_rows(attr, rows.data(), w, h, 0);
    liq_result* result = nullptr;
    // On failure, whatever libimagequant objects already exist are released before throwing.
    if (!image || libimagequant().liq_image_quantize(image, attr, &result) != LIQ_OK) {
        if (image)
            libimagequant().liq_image_destroy(image);
        libimagequant().liq_attr_destroy(attr);
        throw Exception(QStringLiteral("Não foi possível gerar a imagem GIF: a página não pôde ser reduzida a 256 cores."));
    }
    // Full dithering, so a gradient or photo spreads its error rather than showing bands.
    libimagequant().liq_set_dithering_level(result, 1.0f);
    const liq_error written =
        libimagequant().liq_write_remapped_image(result, image, out.pixels.data(), size_t(out.pixels.size()));
    const liq_palette* palette = libimagequant().liq_get_palette(result);
    out.palette.clear();
    // The palette is copied only when remapping succeeded; in both cases the libimagequant objects
    // are destroyed before the result is checked and a failure is thrown.
    for (unsigned i = 0; written == LIQ_OK && i < palette->count; ++i)
        out.palette.append(qRgb(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b));
    libimagequant().liq_result_destroy(result);
    libimagequant().liq_image_destroy(image);
    libimagequant().liq_attr_destroy(attr);
    if (written != LIQ_OK)
        throw Exception(QStringLiteral("Não foi possível gerar a imagem GIF: a página não pôde ser reduzida a 256 cores."));
    return out;
}

} // namespace

QByteArray GifExport::encode(const QImage& source)
{
    // GIF stores width and height in 16 bits, so anything larger than 65535, like a null image, is
    // refused before any work.
    if (source.isNull() || source.width() > 65535 || source.height() > 65535)
        throw Exception(QStringLiteral("Não foi possível gerar a imagem GIF: tamanho inválido."));
    const Indexed image = indexed(source);
    const int width = source.width(), height = source.height();
    QVector<QRgb> table = image.palette;
    // An empty palette is given one white entry so the map has a defined first colour.
    if (table.isEmpty())
        table.append(qRgb(255, 255, 255));
    ColorMapObject* map = libgif().GifMakeMapObject(256, nullptr);
    if (!map)
        fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    // The global map always has 256 entries; unused ones are black, and no pixel index points at
    // them.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }

    QByteArray out;
    int error = 0;
    GifFileType* gif = libgif().EGifOpen(&out, appendBytes, &error);
    if (!gif) {
        libgif().GifFreeMapObject(map);
        fail(error);
    }
    // On a giflib error, gif->Error is read first because closing the file frees `gif`. The map
    // and file are released before fail() throws.
    auto check = [&](int result) {
        if (result == GIF_ERROR) {
            const int e = gif->Error;
            libgif().GifFreeMapObject(map);
            int ignored = 0;
            libgif().EGifCloseFile(gif, &ignored);
            fail(e);
        }
    };
    // Screen descriptor with 8 bits of colour resolution, background index 0 and the full map as
    // the global colour table. The image descriptor that follows covers the whole screen, not
    // interlaced, with no local map.
    check(libgif().EGifPutScreenDesc(gif, width, height, 8, 0, map));
    check(libgif().EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr));
    for (int y = 0; y < height; ++y)
        check(libgif().EGifPutLine(
            gif, const_cast<GifByteType*>(image.pixels.constData() + qsizetype(y) * width), width));
    // The map was only needed for writing the screen descriptor, so it can be freed before the
    // file is closed.
    libgif().GifFreeMapObject(map);
    if (libgif().EGifCloseFile(gif, &error) == GIF_ERROR)
        fail(error);
    return out;
}

QByteArray GifExport::renderPage(const PreparedReport& report, int pageIndex) const
{
    const PreparedPage& page = report.pages.at(pageIndex);
    // Page sizes are in points, so at 96 dpi an A4 page of 595 × 842 pt becomes 793 × 1123 pixels
    // (595 × 96 / 72 ≈ 793.3 and 842 × 96 / 72 ≈ 1122.7, rounded); each side is kept at 1 pixel or
    // more.
    const double scale = resolution / 72.0;
    QImage image(QSize(qMax(1, qRound(page.size.width() * scale)), qMax(1, qRound(page.size.height() * scale))),
                 QImage::Format_RGB32);
    // The page is painted over white, because RGB32 has no transparency and the page itself may
    // leave areas unpainted.
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::beginPage(painter, resolution);
    PagePainter().drawPage(painter, report, pageIndex);
    // Painting must end before the image is encoded.
    painter.end();
    return encode(image);
}

void GifExport::run(const PreparedReport& report)
{
    // Cleared first, so writtenFiles() lists only this run's files, and is empty when nothing is
    // written.
    m_written.clear();
    const QString path = exportTarget(*this, report, QStringLiteral("GIF (*.gif)"));
    // When the path comes back empty or the report has no pages, no file is written.
    if (path.isEmpty() || report.pages.isEmpty())
        return;
    writePageFiles(*this, report, path, defaultExtension(), [&](int page) { return renderPage(report, page); },
                   m_written);
}

} // namespace platform::report
