/*
 * Reads and rewrites PDF files at the byte level. A small scanner (skipSpace, skipValue,
 * readDictionary) measures values without building objects, and readXref with lastStartXref finds
 * objects through a classic cross-reference table. pdfInfoUpdate produces bytes to append after a
 * file, adding a new Info object with its own table and a /Prev link; writePdfUncompressed instead
 * streams a whole new file through a callback, replacing or adding the Info object, inflating
 * plain Flate streams and writing one fresh table and trailer. The rewrite throws
 * std::runtime_error on broken structure, while parsePdfTrailer returns false.
 */
#include "platform/report/export/PdfFileUpdate.h"

#include <QHash>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace platform::report {

namespace {

// ------------------------------------------------------------------ reading PDF syntax

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Comments count as space; a '%' runs to the line end, which is left for the next round to skip.
const char* skipSpace(const char* p, const char* end)
{
    while (p < end) {
        if (isSpace(*p)) {
            ++p;
        } else if (*p == '%') { // a comment runs to the end of its line
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
        } else {
            break;
        }
    }
    return p;
}

bool startsWith(const char* p, const char* end, const char* word)
{
    const size_t n = std::strlen(word);
    return size_t(end - p) >= n && std::memcmp(p, word, n) == 0;
}

// A keyword that is a whole token ("obj", "stream", "trailer").
bool atKeyword(const char* p, const char* end, const char* word)
{
    // The byte after the word must be space, a delimiter or the end, so "obj<<" matches obj while
    // "objx" does not.
    const size_t n = std::strlen(word);
    if (!startsWith(p, end, word))
        return false;
    return p + n == end || isSpace(p[n]) || isDelimiter(p[n]);
}

// An unsigned integer; nullptr when there is none or it does not fit.
const char* readUnsigned(const char* p, const char* end, qint64* value)
{
    // No sign is accepted, so "-5" gives nullptr. The check runs before each digit: v may grow
    // only while v*10+9 still fits in qint64.
    if (p >= end || !isDigit(*p))
        return nullptr;
    qint64 v = 0;
    while (p < end && isDigit(*p)) {
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            return nullptr;
        v = v * 10 + (*p - '0');
        ++p;
    }
    *value = v;
    return p;
}

const int kMaxDepth = 64;

// The end of the value that starts at p (skipped spaces first), or nullptr when it is malformed.
// A reference "N G R" is one value.
const char* skipValue(const char* p, const char* end, int depth = 0)
{
    // Depth counts nested dictionaries and arrays; past kMaxDepth the value is called malformed,
    // which bounds the recursion.
    if (depth > kMaxDepth)
        return nullptr;
    p = skipSpace(p, end);
    if (p >= end)
        return nullptr;
    if (startsWith(p, end, "<<")) {
        p += 2;
        for (;;) {
            p = skipSpace(p, end);
            if (p >= end)
                return nullptr;
            if (startsWith(p, end, ">>"))
                return p + 2;
            p = skipValue(p, end, depth + 1);
            if (!p)
                return nullptr;
        }
    }
    switch (*p) {
    case '<': { // hexadecimal string
        const char* q = static_cast<const char*>(std::memchr(p, '>', size_t(end - p)));
        return q ? q + 1 : nullptr;
    }
    case '(': { // literal string: balanced parentheses, backslash escapes
        // p starts on the opening '(' so open becomes 1 there; a backslash skips the byte after
        // it, so "\)" never closes the string. Unbalanced input reaches the end and fails.
        int open = 0;
        for (; p < end; ++p) {
            if (*p == '\\') {
                ++p;
            } else if (*p == '(') {
                ++open;
            } else if (*p == ')' && --open == 0) {
                return p + 1;
            }
        }
        return nullptr;
    }
    case '[':
        ++p;
        for (;;) {
            p = skipSpace(p, end);
            if (p >= end)
                return nullptr;
            if (*p == ']')
                return p + 1;
            p = skipValue(p, end, depth + 1);
            if (!p)
                return nullptr;
        }
    case '/':
        ++p;
        while (p < end && !isSpace(*p) && !isDelimiter(*p))
            ++p;
        return p;
    case ')':
    case '>':
    case ']':
    case '{':
    case '}':
        return nullptr;
    default:
        break;
    }
    // A number, a keyword (true, false, null) or a reference.
    const char* start = p;
    // The token runs to the next space or delimiter, so "1.5", "-3" or "true" are each one value.
    while (p < end && !isSpace(*p) && !isDelimiter(*p))
        ++p;
    qint64 n = 0;
    // Only an all-digit token can start a reference: "12 0 R" is consumed whole, while in "[12 0]"
    // the 12 alone is returned because no R follows the 0.
    if (readUnsigned(start, end, &n) == p) {
        const char* q = skipSpace(p, end);
        const char* r = readUnsigned(q, end, &n);
        if (r) {
            r = skipSpace(r, end);
            if (r < end && *r == 'R' && (r + 1 == end || isSpace(r[1]) || isDelimiter(r[1])))
                return r + 1;
        }
    }
    return p;
}

struct Entry {
    QByteArray key;  // with its slash
    QByteArray value; // as written
};

// The entries of the dictionary at p; `after` gets the position after its ">>".
bool readDictionary(const char* p, const char* end, std::vector<Entry>* entries, const char** after)
{
    // Keys must be names; each value is read one level deep. Entries stay in file order,
    // duplicates included, and find() returns the first.
    p = skipSpace(p, end);
    if (!startsWith(p, end, "<<"))
        return false;
    p += 2;
    for (;;) {
        p = skipSpace(p, end);
        if (p >= end)
            return false;
        if (startsWith(p, end, ">>")) {
            *after = p + 2;
            return true;
        }
        if (*p != '/')
            return false;
        const char* keyEnd = skipValue(p, end);
        if (!keyEnd)
            return false;
        const char* valueStart = skipSpace(keyEnd, end);
        const char* valueEnd = skipValue(valueStart, end, 1);
        if (!valueEnd)
            return false;
        entries->push_back({QByteArray(p, int(keyEnd - p)), QByteArray(valueStart, int(valueEnd - valueStart))});
        p = valueEnd;
    }
}

const Entry* find(const std::vector<Entry>& entries, const char* key)
{
    for (const Entry& e : entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

// "N G R": the object number; -1 when the value is no reference.
qint64 referenceNumber(const QByteArray& value)
{
    // The whole value must be "N G R" with R as its last byte; "5 0 R" gives 5, and "5 0" or "5"
    // give -1.
    qint64 n = -1, g = 0;
    const char* p = value.constData();
    const char* end = p + value.size();
    const char* q = readUnsigned(p, end, &n);
    if (!q)
        return -1;
    q = readUnsigned(skipSpace(q, end), end, &g);
    if (!q)
        return -1;
    q = skipSpace(q, end);
    return (q + 1 == end && *q == 'R') ? n : -1;
}

qint64 integerValue(const QByteArray& value)
{
    // The whole value must be digits: "42" gives 42, while "-1", "4.0" or a reference give -1.
    qint64 n = -1;
    const char* end = value.constData() + value.size();
    const char* q = readUnsigned(value.constData(), end, &n);
    return q == end ? n : -1;
}

// ------------------------------------------------------------------ writing

QByteArray number(qint64 n) { return QByteArray::number(n); }

QByteArray xrefEntry(qint64 offset, int generation, char kind)
{
    // Each entry is exactly 20 bytes: offset 1234, generation 0, kind 'n' gives "0000001234 00000
    // n " followed by a newline.
    char line[32];
    std::snprintf(line, sizeof line, "%010lld %05d %c \n", static_cast<long long>(offset), generation, kind);
    return QByteArray(line, 20);
}

struct XrefObject {
    qint64 number = 0;
    int generation = 0;
    qint64 offset = 0;
};

// The objects in use of the classic cross-reference section at `xref`, and its trailer entries.
void readXref(const char* data, const char* end, const char* xref, std::vector<XrefObject>* objects,
              std::vector<Entry>* trailer)
{
    // The table is a run of subsections, each "first count" followed by count entries, ended by
    // the trailer keyword. Only in-use entries inside the file are kept; free entries and offsets
    // past the end are dropped. A startxref that points at anything but "xref" throws.
    const char* p = skipSpace(xref, end);
    if (!atKeyword(p, end, "xref"))
        throw std::runtime_error("cross-reference table not found");
    p += 4;
    const qint64 fileSize = end - data;
    for (;;) {
        p = skipSpace(p, end);
        if (atKeyword(p, end, "trailer")) {
            const char* after = nullptr;
            if (!readDictionary(p + 7, end, trailer, &after))
                throw std::runtime_error("malformed trailer");
            return;
        }
        qint64 first = 0, count = 0;
        p = readUnsigned(p, end, &first);
        if (p)
            p = readUnsigned(skipSpace(p, end), end, &count);
        // Each entry takes 20 bytes: a count the file cannot hold is a damaged file.
        if (!p || first > fileSize || count > (end - p) / 18)
            throw std::runtime_error("malformed cross-reference table");
        for (qint64 i = 0; i < count; ++i) {
            qint64 offset = 0, generation = 0;
            p = readUnsigned(skipSpace(p, end), end, &offset);
            if (p)
                p = readUnsigned(skipSpace(p, end), end, &generation);
            if (p)
                p = skipSpace(p, end);
            // Each entry needs two numbers and an 'n' or 'f' kind; generations above 65535 are
            // refused.
            if (!p || p >= end || (*p != 'n' && *p != 'f') || generation > 65535)
                throw std::runtime_error("malformed cross-reference entry");
            if (*p == 'n' && offset < fileSize)
                objects->push_back({first + i, int(generation), offset});
            ++p;
        }
    }
}

qint64 lastStartXref(const char* data, qint64 size)
{
    // Only the last 1024 bytes are searched, for the last "startxref": a 5000-byte file is
    // searched from byte 3976. No keyword, or no number after it, gives -1.
    const qint64 from = std::max<qint64>(0, size - 1024);
    const QByteArray tail = QByteArray::fromRawData(data + from, int(size - from));
    const int at = tail.lastIndexOf("startxref");
    if (at < 0)
        return -1;
    qint64 offset = -1;
    const char* end = tail.constData() + tail.size();
    if (!readUnsigned(skipSpace(tail.constData() + at + 9, end), end, &offset))
        return -1;
    return offset;
}

// The decoded bytes of a Flate stream; false when they are not whole.
bool inflateAll(const char* data, qint64 size, QByteArray* out)
{
    // zlib's avail_in is a uInt, so a larger input is refused rather than truncated.
    if (size > qint64(std::numeric_limits<uInt>::max()))
        return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    // The first buffer is four times the input, at least 4096 bytes and at most 64 MiB: 100 bytes
    // start at 4096, 10000 at 40000.
    out->resize(int(std::min<qint64>(std::max<qint64>(size * 4, 4096), 64 * 1024 * 1024)));
    qint64 produced = 0;
    int rc = Z_OK;
    for (;;) {
        // A full buffer doubles before the next round, up to 1 GiB, where the loop stops with
        // Z_MEM_ERROR and the result is false.
        if (produced == out->size()) {
            if (out->size() >= (1 << 30)) {
                rc = Z_MEM_ERROR;
                break;
            }
            out->resize(out->size() * 2);
        }
        z.next_out = reinterpret_cast<Bytef*>(out->data() + produced);
        z.avail_out = uInt(out->size() - produced);
        rc = inflate(&z, Z_NO_FLUSH);
        produced = out->size() - z.avail_out;
        // Z_BUF_ERROR falls through to the room check below: with the buffer full the loop grows
        // it, otherwise the input is taken as cut short.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
        if (z.avail_out != 0) { // room left and no end: the input ran out
            rc = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&z);
    out->resize(int(produced));
    // Only a complete stream returns true; out is trimmed to the bytes produced either way.
    return rc == Z_STREAM_END;
}

} // namespace

QByteArray pdfTextString(const QString& text)
{
    // Text that is all printable ASCII becomes a literal string with '(', ')' and '\' escaped, so
    // "a(b" gives "(a\(b)" and empty text gives "()". Anything else becomes UTF-16BE hex after a
    // FEFF mark, each QChar as four digits: "Ação" gives "<FEFF0041006700E700E3006F>".
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii) {
        QByteArray out("(");
        for (const QChar c : text) {
            const char b = char(c.unicode());
            if (b == '(' || b == ')' || b == '\\')
                out += '\\';
            out += b;
        }
        return out + ')';
    }
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out("<FEFF");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(u >> shift) & 0xF];
    }
    return out + '>';
}

QByteArray pdfInfoDictionary(const PdfDocumentInfo& info)
{
    QByteArray out("<<\n");
    // Empty fields are left out entirely; the creation date, when valid, is written in UTC as
    // yyyyMMddHHmmss followed by Z.
    auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            out += QByteArray(key) + ' ' + pdfTextString(value) + '\n';
    };
    add("/Title", info.title);
    add("/Author", info.author);
    add("/Subject", info.subject);
    add("/Creator", info.creator);
    add("/Producer", info.producer);
    if (info.created.isValid())
        out += "/CreationDate (D:" + info.created.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)\n";
    return out + ">>";
}

bool parsePdfTrailer(const QByteArray& tail, PdfTrailer* trailer)
{
    // The trailer dictionary is the last "trailer" keyword before the last "startxref", read only
    // up to that startxref. A positive /Size and a /Root reference are required; root keeps its
    // raw text, such as "1 0 R", to be copied into a later trailer.
    const int at = tail.lastIndexOf("startxref");
    const int dict = at < 0 ? -1 : tail.lastIndexOf("trailer", at);
    if (dict < 0)
        return false;
    const char* end = tail.constData() + tail.size();
    qint64 start = -1;
    if (!readUnsigned(skipSpace(tail.constData() + at + 9, end), end, &start))
        return false;
    std::vector<Entry> entries;
    const char* after = nullptr;
    if (!readDictionary(tail.constData() + dict + 7, tail.constData() + at, &entries, &after))
        return false;
    const Entry* size = find(entries, "/Size");
    const Entry* root = find(entries, "/Root");
    if (!size || !root || integerValue(size->value) <= 0 || referenceNumber(root->value) < 0)
        return false;
    trailer->startXref = start;
    trailer->size = integerValue(size->value);
    trailer->root = root->value;
    return true;
}

QByteArray pdfInfoUpdate(const PdfTrailer& trailer, qint64 fileSize, const PdfDocumentInfo& info)
{
    // The new Info object takes the number the old /Size leaves free, and offsets assume these
    // bytes follow exactly fileSize bytes: with /Size 12 and a 5000-byte file, object 12 sits at
    // offset 5000, the table lists subsections "0 1" and "12 1", and the trailer says /Size 13
    // with /Prev at the old startxref.
    const qint64 object = trailer.size;
    QByteArray out = number(object) + " 0 obj\n" + pdfInfoDictionary(info) + "\nendobj\n";
    const qint64 xref = fileSize + out.size();
    out += "xref\n0 1\n" + xrefEntry(0, 65535, 'f') + number(object) + " 1\n" + xrefEntry(fileSize, 0, 'n');
    out += "trailer\n<<\n/Size " + number(object + 1) + "\n/Root " + trailer.root + "\n/Info " + number(object) +
           " 0 R\n/Prev " + number(trailer.startXref) + "\n>>\nstartxref\n" + number(xref) + "\n%%EOF\n";
    return out;
}

void writePdfUncompressed(const char* data, qint64 size, const PdfDocumentInfo& info,
                          const std::function<void(const char*, qint64)>& write)
{
    const char* end = data + size;
    const qint64 xrefAt = lastStartXref(data, size);
    if (xrefAt < 0 || xrefAt >= size)
        throw std::runtime_error("startxref not found");
    std::vector<XrefObject> objects;
    std::vector<Entry> trailer;
    readXref(data, end, data + xrefAt, &objects, &trailer);
    const Entry* root = find(trailer, "/Root");
    if (!root || referenceNumber(root->value) < 0)
        throw std::runtime_error("trailer without /Root");
    const Entry* oldInfo = find(trailer, "/Info");
    const Entry* sizeEntry = find(trailer, "/Size");
    // The object count starts from /Size (at least 1) and is later raised to cover the highest
    // number found in the table.
    qint64 objectCount = std::max<qint64>(1, sizeEntry ? integerValue(sizeEntry->value) : 1);

    // Objects in file order; each one runs to the next (the last one to the table).
    std::sort(objects.begin(), objects.end(),
              [](const XrefObject& a, const XrefObject& b) { return a.offset < b.offset; });
    if (objects.empty())
        throw std::runtime_error("no objects");
    // After sorting, objects sharing an offset collapse to one, so no bytes are written twice.
    objects.erase(std::unique(objects.begin(), objects.end(),
                              [](const XrefObject& a, const XrefObject& b) { return a.offset == b.offset; }),
                  objects.end());
    QHash<qint64, qint64> offsetOf;
    for (const XrefObject& o : objects) {
        offsetOf.insert(o.number, o.offset);
        objectCount = std::max(objectCount, o.number + 1);
    }
    // The count sizes two vectors below, so it is capped both absolutely and at twice the file
    // size.
    if (objectCount > 100 * 1000 * 1000 || objectCount > 2 * size)
        throw std::runtime_error("too many objects");
    const qint64 oldInfoObject = oldInfo ? referenceNumber(oldInfo->value) : -1;
    // An existing Info object number between 1 and the count is reused in place; otherwise Info
    // gets the next free number.
    const qint64 infoObject = oldInfoObject > 0 && oldInfoObject < objectCount ? oldInfoObject : objectCount++;

    // The integer that object `n` holds (the indirect length of a stream); -1 when it holds none.
    auto integerObject = [&](qint64 n) -> qint64 {
        // It accepts only "N G obj V endobj" with V an unsigned integer, the form of a stream's
        // indirect /Length.
        const auto it = offsetOf.constFind(n);
        if (it == offsetOf.constEnd())
            return -1;
        const char* p = data + *it;
        qint64 v = 0;
        p = readUnsigned(p, end, &v);
        if (p)
            p = readUnsigned(skipSpace(p, end), end, &v);
        if (!p)
            return -1;
        p = skipSpace(p, end);
        if (!atKeyword(p, end, "obj"))
            return -1;
        p = readUnsigned(skipSpace(p + 3, end), end, &v);
        return p && atKeyword(skipSpace(p, end), end, "endobj") ? v : -1;
    };

    // newOffset stays -1 for numbers never written, which become free entries in the new table.
    std::vector<qint64> newOffset(size_t(objectCount), -1);
    std::vector<int> generation(size_t(objectCount), 0);
    qint64 written = 0;
    // Every byte goes through put, so written is always the offset of the next byte in the new
    // file.
    auto put = [&](const char* bytes, qint64 n) {
        write(bytes, n);
        written += n;
    };
    auto putBytes = [&](const QByteArray& b) { put(b.constData(), b.size()); };

    // The header, as it was.
    put(data, objects.front().offset);
    const QByteArray infoBody = pdfInfoDictionary(info);
    QByteArray decoded;
    for (size_t i = 0; i < objects.size(); ++i) {
        const XrefObject& o = objects[i];
        // Each object's span runs to the next object's offset or the old table, so bytes between
        // objects travel with the one before them.
        const qint64 spanEnd = i + 1 < objects.size() ? objects[i + 1].offset : xrefAt;
        if (o.offset > spanEnd || spanEnd > size)
            throw std::runtime_error("object outside the file");
        newOffset[size_t(o.number)] = written;
        generation[size_t(o.number)] = o.generation;
        const char* p = data + o.offset;
        const char* stop = data + spanEnd;
        if (o.number == infoObject) {
            // The Info object is replaced with the new dictionary under its old number and
            // generation.
            putBytes(number(o.number) + ' ' + number(o.generation) + " obj\n" + infoBody + "\nendobj\n");
            continue;
        }
        // "N G obj << ... >> stream ... endstream endobj" with a Flate filter: decoded; anything else as it was.
        qint64 n = -1, g = -1;
        const char* q = readUnsigned(p, stop, &n);
        if (q)
            q = readUnsigned(skipSpace(q, stop), stop, &g);
        if (q)
            q = skipSpace(q, stop);
        std::vector<Entry> dict;
        const char* afterDict = nullptr;
        bool done = false;
        // Only a dictionary object whose header number matches its table entry is examined;
        // /Filter must be exactly the single name /FlateDecode and /DecodeParms absent, so filter
        // arrays and predictors are copied untouched.
        if (q && n == o.number && atKeyword(q, stop, "obj") && readDictionary(q + 3, stop, &dict, &afterDict)) {
            const char* s = skipSpace(afterDict, stop);
            const Entry* filter = find(dict, "/Filter");
            const Entry* length = find(dict, "/Length");
            if (atKeyword(s, stop, "stream") && filter && filter->value == "/FlateDecode" && length &&
                !find(dict, "/DecodeParms")) {
                // After the stream keyword, an optional CR and then an optional LF are skipped
                // before the data starts.
                s += 6;
                if (s < stop && *s == '\r')
                    ++s;
                if (s < stop && *s == '\n')
                    ++s;
                // A direct length is used as is; an indirect one is read from its object through
                // integerObject.
                qint64 len = integerValue(length->value);
                if (len < 0 && referenceNumber(length->value) >= 0)
                    len = integerObject(referenceNumber(length->value));
                // The length must fit the span, be followed by endstream, and inflate completely;
                // any failure leaves done false and the object is copied as it was.
                if (len >= 0 && len <= stop - s && atKeyword(skipSpace(s + len, stop), stop, "endstream") &&
                    inflateAll(s, len, &decoded)) {
                    // The new dictionary drops /Filter, replaces /Length with the decoded size and
                    // copies every other entry as written: /Length 120 inflating to 480 bytes
                    // becomes /Length 480.
                    QByteArray head = number(o.number) + ' ' + number(o.generation) + " obj\n<<\n";
                    for (const Entry& e : dict) {
                        if (e.key == "/Filter")
                            continue;
                        head += e.key + ' ' + (e.key == "/Length" ? number(decoded.size()) : e.value) + '\n';
                    }
                    head += ">>\nstream\n";
                    putBytes(head);
                    putBytes(decoded);
                    putBytes(QByteArrayLiteral("\nendstream\nendobj\n"));
                    done = true;
                }
            }
        }
        if (!done)
            put(p, stop - p);
    }
    // A new Info number had no object in the old file, so it is appended after the last one.
    if (newOffset[size_t(infoObject)] < 0) {
        newOffset[size_t(infoObject)] = written;
        putBytes(number(infoObject) + " 0 obj\n" + infoBody + "\nendobj\n");
    }

    const qint64 xref = written;
    // One subsection from 0 covers every number; object 0 and unwritten numbers are free entries
    // with generation 65535.
    QByteArray table = "xref\n0 " + number(objectCount) + '\n';
    table.reserve(table.size() + int(objectCount) * 20 + 256);
    table += xrefEntry(0, 65535, 'f');
    for (qint64 k = 1; k < objectCount; ++k)
        table += newOffset[size_t(k)] >= 0 ? xrefEntry(newOffset[size_t(k)], generation[size_t(k)], 'n')
                                           : xrefEntry(0, 65535, 'f');
    // /Size, /Root and /Info are written fresh; /Prev and /XRefStm are dropped because the new
    // table is the file's only one, and other entries such as /ID are copied as written.
    table += "trailer\n<<\n/Size " + number(objectCount) + "\n/Root " + root->value + "\n/Info " + number(infoObject) +
             " 0 R\n";
    for (const Entry& e : trailer)
        if (e.key != "/Size" && e.key != "/Root" && e.key != "/Info" && e.key != "/Prev" && e.key != "/XRefStm")
            table += e.key + ' ' + e.value + '\n';
    table += ">>\nstartxref\n" + number(xref) + "\n%%EOF\n";
    putBytes(table);
}

} // namespace platform::report
