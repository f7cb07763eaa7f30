/*
 * Converts between raw bytes and text. Windows-1252 is handled both ways through one 32-entry
 * table for the bytes 0x80 to 0x9F. decodeText picks an encoding from a byte-order mark or from
 * UTF-8 validity, falling back to Windows-1252, and readTextFile applies it to a whole file.
 * invalidUtf8At scans for the first byte that breaks UTF-8.
 */
#include "platform/core/TextDecoding.h"

#include <QFile>
#include <QStringDecoder>

namespace platform {

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five undefined codes (kept as the C1 control).
const char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
} // namespace

QString fromWindows1252(const QByteArray& bytes)
{
    QString out;
    // One character per byte, written in place. Bytes below 0x80 and from 0xA0 up keep their value
    // as the code point, as in Latin-1.
    out.resize(bytes.size());
    QChar* d = out.data();
    for (int i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        char16_t u = c;
        if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80])
            u = kHigh[c - 0x80];
        d[i] = QChar(u);
    }
    return out;
}

QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so a character outside the basic plane gives two '?' bytes.
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        // Anything else is searched for in the table; a match at index i gives back the byte 0x80
        // + i.
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        out.append(mapped);
    }
    return out;
}

QString decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Stateless decoding makes hasError cover the whole input. On any error the same bytes are
    // read again as Windows-1252, which accepts every byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

bool readTextFile(const QString& path, QString* text, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    *text = decodeText(f.readAll());
    return true;
}

qsizetype invalidUtf8At(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Worked case: C3 A9 gives code 0x03 << 6 | 0x29 = 0xE9, at least the two-byte minimum 0x80,
    // so i moves on by 2. C0 80 gives 0, which is below that minimum (an overlong form), so its
    // offset is returned.
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        int extra = 0;
        unsigned min = 0, code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return i;
        }
        if (i + extra >= n)
            return i; // cut short
        for (int k = 1; k <= extra; ++k) {
            if ((b[i + k] & 0xC0) != 0x80)
                return i;
            code = code << 6 | (b[i + k] & 0x3F);
        }
        // Rejects overlong forms, values beyond U+10FFFF and the UTF-16 surrogate range.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += extra + 1;
    }
    return -1;
}

} // namespace platform
