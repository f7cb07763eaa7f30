/*
 * Builds the bytes of BIFF8 records. Data collects one record's body as little-endian fields and
 * Unicode strings, and Stream frames bodies behind a 4-byte type and size header. A body longer
 * than kMaxRecordData is split into CONTINUE records. sharedStrings frames the SST by hand,
 * because a string that runs into the next record must repeat its flags byte there, and it builds
 * the EXTSST index from the stream offsets it passes. patch32 lets a caller write a 4-byte value
 * once its position is known, at a place already written.
 */
#include "platform/report/export/BiffRecords.h"

#include <QtEndian>

#include <cstring>

namespace platform::report::biff {

namespace {

// True when every UTF-16 unit is at most 0xFF, so the string can be stored one byte per character;
// an empty string counts as compressible.
bool compressible(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Compressed writes one Latin-1 byte per character, which loses nothing only because callers pass
// `compressed` from compressible; otherwise each UTF-16 unit is written low byte first.
void characters(QByteArray& out, const QString& s, bool compressed)
{
    if (compressed) {
        out.append(s.toLatin1());
        return;
    }
    for (const QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
}

} // namespace

Data& Data::u8(int v)
{
    m_data.append(char(v & 0xFF));
    return *this;
}

Data& Data::u16(int v)
{
    char b[2];
    qToLittleEndian(quint16(v), b);
    m_data.append(b, 2);
    return *this;
}

Data& Data::u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    m_data.append(b, 4);
    return *this;
}

Data& Data::f64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    m_data.append(b, 8);
    return *this;
}

Data& Data::bytes(const QByteArray& b)
{
    m_data.append(b);
    return *this;
}

Data& Data::shortString(const QString& text)
{
    // Cut to 255 UTF-16 units because the length field is a single byte.
    const QString s = text.left(255);
    const bool compressed = compressible(s);
    u8(int(s.size())).u8(compressed ? 0 : 1);
    characters(m_data, s, compressed);
    return *this;
}

Data& Data::string(const QString& text)
{
    // The length field is 16 bits here, so the string is cut to 32,767 units.
    const QString s = text.left(32767);
    const bool compressed = compressible(s);
    u16(int(s.size())).u8(compressed ? 0 : 1);
    characters(m_data, s, compressed);
    return *this;
}

// The do-while makes an empty body still give one record of size 0. A 20,000-byte body goes out as
// 8,224 bytes under `type`, then CONTINUE records of 8,224 and 3,552 bytes.
void Stream::record(int type, const QByteArray& data)
{
    qsizetype at = 0;
    int kind = type;
    do {
        const qsizetype n = qMin<qsizetype>(kMaxRecordData, data.size() - at);
        char head[4];
        qToLittleEndian(quint16(kind), head);
        qToLittleEndian(quint16(n), head + 2);
        m_bytes.append(head, 4);
        m_bytes.append(data.constData() + at, n);
        at += n;
        kind = kContinue;
    } while (at < data.size());
}

// The caller must pass a position with at least 4 bytes already written after it.
void Stream::patch32(qint64 at, quint32 v) { qToLittleEndian(v, m_bytes.data() + at); }

void Stream::sharedStrings(const QStringList& strings, quint32 uses)
{
    // Strings per bucket of the index: at most 128 buckets, at least 8 strings each.
    const int perBucket = qMax(8, int((strings.size() + 127) / 128));
    // EXTSST's body starts with the strings per bucket, followed by one 8-byte entry per bucket.
    Data index;
    index.u16(perBucket);

    QByteArray body;
    int type = kSst;
    qint64 recordStart = 0; // where the record being filled will start in the stream
    // Writes the pending body behind its header. Every record after the first is a CONTINUE, and
    // recordStart moves to where the next header will go.
    auto flush = [&] {
        char head[4];
        qToLittleEndian(quint16(type), head);
        qToLittleEndian(quint16(body.size()), head + 2);
        m_bytes.append(head, 4);
        m_bytes.append(body);
        body.clear();
        type = kContinue;
        recordStart = m_bytes.size();
    };
    recordStart = m_bytes.size();
    Data counts;
    counts.u32(uses).u32(quint32(strings.size()));
    body = counts.take();
    for (int i = 0; i < strings.size(); ++i) {
        const QString s = strings[i].left(32767);
        const bool compressed = compressible(s);
        const int width = compressed ? 1 : 2;
        // The length and flags stay with the first character.
        if (body.size() + 3 + (s.isEmpty() ? 0 : width) > kMaxRecordData)
            flush();
        if (i % perBucket == 0) {
            // The offset counts the record's 4-byte header: a string starting at body byte 100
            // gets offset 104 and stream position recordStart + 104.
            const qint64 offset = 4 + body.size(); // from the record's header
            // Each entry holds the string's position in the stream, its offset within its record,
            // and a reserved zero.
            index.u32(quint32(recordStart + offset)).u16(int(offset)).u16(0);
        }
        Data head;
        head.u16(int(s.size())).u8(compressed ? 0 : 1);
        body.append(head.take());
        int done = 0;
        while (done < s.size()) {
            // Room is counted in characters; with 2-byte characters an odd leftover byte stays
            // unused.
            int room = (kMaxRecordData - int(body.size())) / width;
            if (room == 0) {
                flush();
                body.append(char(compressed ? 0 : 1)); // the flags again in the CONTINUE record
                // The repeated flags byte takes one byte of the new record's room.
                room = (kMaxRecordData - 1) / width;
            }
            const int n = qMin(room, int(s.size()) - done);
            characters(body, s.mid(done, n), compressed);
            done += n;
        }
    }
    // The final flush always writes, so even an empty list gives one SST record holding the two
    // counts.
    flush();
    record(kExtSst, index);
}

} // namespace platform::report::biff
