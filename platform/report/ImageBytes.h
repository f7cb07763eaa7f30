#pragma once
#include <QByteArray>
#include <QImage>

namespace platform::report {

// A picture as PNG bytes (empty for a null picture).
QByteArray pngBytes(const QImage& image);

} // namespace platform::report
