#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Records of an Excel 97-2003 (BIFF8) workbook stream, as Microsoft's open [MS-XLS]
// documentation lays them out: little-endian, each a 2-byte type, a 2-byte size and at most
// 8,224 bytes of data; longer data goes on in CONTINUE records.
namespace platform::report::biff {

constexpr int kMaxRecordData = 8224;

// The bytes of one record's data.
class Data {
public:
    Data& u8(int v);
    Data& u16(int v);
    Data& u32(quint32 v);
    Data& f64(double v);
    Data& bytes(const QByteArray& b);
    // A Unicode string: its length (8- or 16-bit), a flags byte, then the characters,
    // one byte each when every one is below U+0100, else UTF-16.
    Data& shortString(const QString& s); // ShortXLUnicodeString (at most 255 characters)
    Data& string(const QString& s);      // XLUnicodeString (at most 32,767 characters)
    const QByteArray& take() const { return m_data; }
    int size() const { return int(m_data.size()); }

private:
    QByteArray m_data;
};

class Stream {
public:
    // Appends a record; data past 8,224 bytes goes on in CONTINUE records.
    void record(int type, const QByteArray& data);
    void record(int type, const Data& data) { record(type, data.take()); }
    // The shared string table (SST with CONTINUE records, a string's characters going on in
    // the next record with its flags byte again) and its index (EXTSST).
    void sharedStrings(const QStringList& strings, quint32 uses);
    qint64 position() const { return m_bytes.size(); }
    // Overwrites 4 bytes at a position already written.
    void patch32(qint64 at, quint32 v);
    QByteArray& bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Record types.
enum Type : quint16 {
    kEof = 0x000A,
    kCalcMode = 0x000D,
    kHorizontalPageBreaks = 0x001B,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kWindow1 = 0x003D,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kObj = 0x005D,
    kColInfo = 0x007D,
    kWsBool = 0x0081,
    kBoundSheet = 0x0085,
    kPalette = 0x0092,
    kSetup = 0x00A1,
    kMergedCells = 0x00E5,
    kXf = 0x00E0,
    kMsoDrawingGroup = 0x00EB,
    kMsoDrawing = 0x00EC,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kRow = 0x0208,
    kWindow2 = 0x023E,
    kStyle = 0x0293,
    kFormat = 0x041E,
    kBof = 0x0809,
};

} // namespace platform::report::biff
