/*
 * Writes the text grid as a dBase III table in two passes. The first encodes every cell and finds
 * each column's widest value. The second writes the header, one field descriptor per column, and
 * fixed-width records padded with spaces from those widths. A grid with more than 128 columns
 * throws instead.
 */
#include "platform/report/export/DbfExport.h"

#include "platform/core/Exception.h"
#include "platform/core/TextDecoding.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QtEndian>

namespace platform::report {

namespace {
constexpr int kMaxWidth = 254;
constexpr int kMaxFields = 128; // dBase III

// Line breaks become spaces because each record is one fixed-width line. The cut to 254 applies
// after encoding, so it counts bytes, not characters.
QByteArray fieldBytes(const QString& text)
{
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return toWindows1252(flat).left(kMaxWidth);
}
} // namespace

QByteArray DbfExport::render(const PreparedReport& report) const
{
    const TextGrid grid = buildTextGrid(report);
    if (grid.columns > kMaxFields)
        throw Exception(QStringLiteral("O relatório tem colunas demais para um arquivo DBF (%1; o máximo é %2).")
                            .arg(grid.columns)
                            .arg(kMaxFields));
    // An empty grid still gets one field.
    const int columns = qMax(1, grid.columns);

    // Encoded cells and the width of each field.
    QVector<QVector<QByteArray>> records;
    // Widths start at 1, so a column that is empty everywhere still gets a one-byte field.
    QVector<int> width(columns, 1);
    for (const auto& page : grid.pages)
        for (const auto& row : page) {
            QVector<QByteArray> rec(columns);
            // Cells missing at a row's end stay as empty byte arrays and are later padded to full
            // width.
            for (int c = 0; c < row.size(); ++c) {
                rec[c] = fieldBytes(row[c].text);
                width[c] = qMax(width[c], int(rec[c].size()));
            }
            records.append(rec);
        }

    // The extra byte is each record's deletion flag.
    int recordSize = 1;
    for (int w : width)
        recordSize += w;
    // A 32-byte file header, 32 bytes per field descriptor, and the 0x0D terminator byte.
    const int headerSize = 32 + 32 * columns + 1;
    const QDate d = date.isValid() ? date : QDate::currentDate();

    QByteArray out;
    out.reserve(headerSize + recordSize * records.size() + 1);
    QByteArray header(32, '\0');
    header[0] = 0x03; // dBase III, no memo
    // The year is kept as years since 1900 and clamped to fit a byte.
    header[1] = char(qBound(0, d.year() - 1900, 255));
    header[2] = char(d.month());
    header[3] = char(d.day());
    qToLittleEndian<quint32>(quint32(records.size()), header.data() + 4);
    qToLittleEndian<quint16>(quint16(headerSize), header.data() + 8);
    qToLittleEndian<quint16>(quint16(recordSize), header.data() + 10);
    header[29] = 0x03; // language driver: Windows ANSI (code page 1252)
    out += header;
    for (int c = 0; c < columns; ++c) {
        QByteArray field(32, '\0');
        // With at most 128 columns the longest name is COLUNA128, 9 bytes, which leaves the
        // descriptor's name area zero-terminated.
        const QByteArray name = QByteArray("COLUNA") + QByteArray::number(c + 1);
        std::copy(name.begin(), name.end(), field.begin());
        field[11] = 'C';
        // Widths are capped at 254 by fieldBytes, so each one fits this single byte.
        field[16] = char(width[c]);
        field[17] = 0;
        out += field;
    }
    out += char(0x0D);
    for (const auto& rec : records) {
        out += ' '; // not deleted
        for (int c = 0; c < columns; ++c) {
            out += rec[c];
            out += QByteArray(width[c] - rec[c].size(), ' ');
        }
    }
    // 0x1A marks the end of the file.
    out += char(0x1A);
    return out;
}

void DbfExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("DBF (*.dbf)"), [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
