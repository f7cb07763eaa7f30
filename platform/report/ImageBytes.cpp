/*
 * Passes pictures through in-memory buffers: one function encodes an image as PNG bytes, the other
 * reads only the header for the picture's size.
 */
#include "platform/report/ImageBytes.h"

#include <QBuffer>
#include <QImageReader>

namespace platform::report {

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QSize pictureSize(const QByteArray& bytes, const char* format)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.size();
}

} // namespace platform::report
