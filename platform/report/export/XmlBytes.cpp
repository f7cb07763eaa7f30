/*
 * Implements the two XmlBytes appenders that need more than a copy. Whole numbers are formatted
 * with std::to_chars into a stack buffer. Texts are scanned once to choose how to write them: any
 * character at or above 0x80, or a control character other than tab, newline or carriage return,
 * sends the whole text through xmlEscaped(); ASCII without markup characters is copied byte by
 * byte; ASCII with markup characters is escaped one character at a time.
 */
#include "platform/report/export/XmlBytes.h"

#include "platform/report/export/ReportExportSupport.h"

#include <charconv>

namespace platform::report {

XmlBytes& XmlBytes::operator<<(qint64 number)
{
    // The widest qint64, its minimum, takes 20 characters, so 24 bytes always leave to_chars
    // enough room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    put(digits, qsizetype(end - digits));
    return *this;
}

XmlBytes& XmlBytes::text(QStringView text)
{
    // Plain ASCII (the usual text) is escaped here; anything else as xmlEscaped() does it.
    bool escapes = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u < 0x20 && u != '\t' && u != '\n' && u != '\r')) {
            put(xmlEscaped(text.toString()).toUtf8());
            return *this;
        }
        escapes = escapes || u == '&' || u == '<' || u == '>' || u == '"' || u == '\'';
    }
    if (!escapes) {
        const qsizetype size = m_out.size();
        // With a null source put() only grows the array; the loop fills the new bytes, one per
        // code unit, each below 0x80.
        put(nullptr, text.size());
        char* to = m_out.data() + size;
        for (const QChar c : text)
            *to++ = char(c.unicode());
        return *this;
    }
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': put("&amp;", 5); break;
        case '<': put("&lt;", 4); break;
        case '>': put("&gt;", 4); break;
        case '"': put("&quot;", 6); break;
        case '\'': put("&apos;", 6); break;
        default: {
            const char b = char(c.unicode());
            put(&b, 1);
        }
        }
    }
    return *this;
}

} // namespace platform::report
