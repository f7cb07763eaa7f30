#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Text from another program: a byte-order mark decides (UTF-16 LE/BE, UTF-8);
// otherwise valid UTF-8 is read as UTF-8 and anything else as Windows-1252.
QString decodeText(const QByteArray& bytes);

// Reads a whole file with decodeText; false when it cannot be read.
bool readTextFile(const QString& path, QString* text, QString* error = nullptr);

// Offset of the first byte that is not part of valid UTF-8, -1 when every byte is.
qsizetype invalidUtf8At(const QByteArray& bytes);

QString fromWindows1252(const QByteArray& bytes);
// Characters outside Windows-1252 become '?'.
QByteArray toWindows1252(const QString& text);

} // namespace platform
