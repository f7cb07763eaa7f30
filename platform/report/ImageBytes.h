#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform::report {

// A picture as PNG bytes (empty for a null picture).
QByteArray pngBytes(const QImage& image);

// The pixels all the pictures of one file (template or prepared report) may hold together:
// 4 bytes each once read, so what a hostile file can make the program allocate stays bounded.
constexpr qint64 maxPicturePixels = qint64(128) * 1000 * 1000;
// The size a picture's header gives (format from its bytes, or `format`), without reading
// the picture; invalid when there is none.
QSize pictureSize(const QByteArray& bytes, const char* format = nullptr);

} // namespace platform::report
