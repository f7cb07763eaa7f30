/*
 * Writes and reads a cube's rows, together with a slice layout text, as one binary file.
 * encodeCubeFile lays out a zero-terminated magic, a version byte, the layout as length-prefixed
 * UTF-8, then the column and row counts. Then, column by column, come a name, a type byte, and for
 * each row a mark byte (0 null, 1 value) followed by the value, with every number little-endian.
 * decodeCubeFile reads the same order through Reader, whose sticky ok flag makes every read after
 * a short one return zero or empty, so errors can be checked after the loops. writeCubeFile and
 * readCubeFile wrap these with QSaveFile and QFile.
 */
#include "platform/cube/CubeFile.h"

#include "platform/dataset/RowStore.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace platform::cube {

namespace {
constexpr char kMagic[] = "GRCUBE";
constexpr int kMagicSize = 7; // with the terminating zero
constexpr quint8 kVersion = 1;
constexpr qint64 kMsPerDay = 86400000LL;

void putU32(QByteArray& out, quint32 v)
{
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    out.append(b, 4);
}

void putI64(QByteArray& out, qint64 v)
{
    char b[8];
    const quint64 u = static_cast<quint64>(v);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    out.append(b, 8);
}

void putBytes(QByteArray& out, const QByteArray& bytes)
{
    // A 32-bit length, then the raw bytes; an empty array takes 4 bytes.
    putU32(out, static_cast<quint32>(bytes.size()));
    out.append(bytes);
}

struct Reader {
    const QByteArray& data;
    qint64 pos = 0;
    bool ok = true;
    // Once a read fails, ok stays false and later reads return 0 or empty without touching data.
    // Comparing data.size() - pos with n avoids computing pos + n.
    bool need(qint64 n)
    {
        if (!ok || n < 0 || data.size() - pos < n)
            ok = false;
        return ok;
    }
    quint8 u8()
    {
        if (!need(1))
            return 0;
        return static_cast<quint8>(data[pos++]);
    }
    quint32 u32()
    {
        if (!need(4))
            return 0;
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<quint32>(static_cast<quint8>(data[pos + i])) << (8 * i);
        pos += 4;
        return v;
    }
    qint64 i64()
    {
        if (!need(8))
            return 0;
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<quint64>(static_cast<quint8>(data[pos + i])) << (8 * i);
        pos += 8;
        return static_cast<qint64>(v);
    }
    QByteArray bytes()
    {
        // n is an unsigned 32-bit value and reaches need as a non-negative qint64. A length past
        // the end fails and gives an empty array.
        const quint32 n = u32();
        if (!need(n))
            return QByteArray();
        QByteArray b = data.mid(pos, n);
        pos += n;
        return b;
    }
};

QString notACubeFile() { return QStringLiteral("O arquivo não é um arquivo de cubo de decisão."); }
} // namespace

QByteArray encodeCubeFile(const Cube& cube, const QString& layoutText)
{
    QByteArray out;
    out.append(kMagic, kMagicSize);
    out.append(static_cast<char>(kVersion));
    putBytes(out, layoutText.toUtf8());
    // A closed cube writes no columns and no rows, only the layout.
    const int cols = cube.active() ? cube.fieldCount() : 0;
    const int rows = cube.active() ? cube.rowCount() : 0;
    putU32(out, static_cast<quint32>(cols));
    putU32(out, static_cast<quint32>(rows));
    for (int c = 0; c < cols; ++c) {
        putBytes(out, cube.fieldName(c).toUtf8());
        const DataType t = cube.fieldType(c);
        out.append(static_cast<char>(t));
        for (int r = 0; r < rows; ++r) {
            const QVariant v = cube.value(r, c);
            if (v.isNull()) {
                out.append('\0');
                continue;
            }
            out.append('\1');
            switch (t) {
            case DataType::Integer: putI64(out, v.toLongLong()); break;
            case DataType::Boolean: putI64(out, v.toBool() ? 1 : 0); break;
            case DataType::Date: putI64(out, v.toDate().toJulianDay()); break;
            case DataType::Time: putI64(out, v.toTime().msecsSinceStartOfDay()); break;
            case DataType::DateTime: {
                const QDateTime dt = v.toDateTime();
                // Julian day times the milliseconds per day, plus the milliseconds of the day;
                // decoding splits it back with floor division.
                putI64(out, dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay());
                break;
            }
            case DataType::Float: {
                const double d = v.toDouble();
                // The raw IEEE bits go through memcpy, so every double, NaN and infinities
                // included, comes back bit for bit.
                qint64 bits;
                std::memcpy(&bits, &d, 8);
                putI64(out, bits);
                break;
            }
            case DataType::Blob: putBytes(out, v.toByteArray()); break;
            // BCD is saved as the column's text so its digits stay exact. On load it falls to the
            // text case, and setRows keeps it exact.
            case DataType::BCD: putBytes(out, cube.column(c).textAt(cube.slotOf(r)).toUtf8()); break; // exact
            default: putBytes(out, v.toString().toUtf8()); break;
            }
        }
    }
    return out;
}

bool decodeCubeFile(const QByteArray& bytes, std::vector<Cube::ColumnData>* columns, QString* layoutText,
                    QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The size test also requires the version byte after the magic, hence the + 1.
    if (bytes.size() < kMagicSize + 1 || std::memcmp(bytes.constData(), kMagic, kMagicSize) != 0)
        return fail(notACubeFile());
    const quint8 version = static_cast<quint8>(bytes[kMagicSize]);
    if (version != kVersion)
        return fail(QStringLiteral("O arquivo de cubo de decisão é de uma versão mais nova (%1) que esta lê (%2).")
                        .arg(version)
                        .arg(kVersion));
    Reader in{bytes};
    in.pos = kMagicSize + 1;
    const QString layout = QString::fromUtf8(in.bytes());
    const quint32 cols = in.u32();
    const quint32 rows = in.u32();
    // Every value takes at least its null mark: a count beyond the bytes left is a damaged file.
    if (!in.ok || (cols > 0 && static_cast<quint64>(cols) * rows > static_cast<quint64>(bytes.size() - in.pos)) ||
        cols > static_cast<quint64>(bytes.size()))
        return fail(notACubeFile());
    std::vector<Cube::ColumnData> out(cols);
    for (quint32 c = 0; c < cols && in.ok; ++c) {
        Cube::ColumnData& col = out[c];
        col.name = QString::fromUtf8(in.bytes());
        const quint8 t = in.u8();
        // Type bytes above BCD's value are refused before the cast to DataType.
        if (t > static_cast<quint8>(DataType::BCD))
            return fail(notACubeFile());
        col.type = static_cast<DataType>(t);
        col.values.reserve(rows);
        // Loops also stop on !in.ok, and the check after them turns a truncated file into the same
        // error.
        for (quint32 r = 0; r < rows && in.ok; ++r) {
            const quint8 mark = in.u8();
            if (mark == 0) {
                col.values.emplace_back();
                continue;
            }
            if (mark != 1)
                return fail(notACubeFile());
            switch (col.type) {
            case DataType::Integer: col.values.emplace_back(static_cast<qlonglong>(in.i64())); break;
            case DataType::Boolean: col.values.emplace_back(in.i64() != 0); break;
            case DataType::Date: col.values.emplace_back(QDate::fromJulianDay(in.i64())); break;
            case DataType::Time: {
                const qint64 ms = in.i64();
                // A time outside 0 up to one day becomes an invalid QTime instead of wrapping.
                col.values.emplace_back(ms >= 0 && ms < kMsPerDay ? QTime::fromMSecsSinceStartOfDay(int(ms)) : QTime());
                break;
            }
            case DataType::DateTime: {
                const qint64 v = in.i64();
                // Floor division: v = -1 gives day -1 and ms 86399999, the last millisecond of the
                // day before Julian day 0.
                qint64 day = v / kMsPerDay, ms = v % kMsPerDay;
                if (ms < 0) {
                    ms += kMsPerDay;
                    --day;
                }
                col.values.emplace_back(
                    QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms))));
                break;
            }
            case DataType::Float: {
                const qint64 bits = in.i64();
                double d;
                std::memcpy(&d, &bits, 8);
                col.values.emplace_back(d);
                break;
            }
            case DataType::Blob: col.values.emplace_back(in.bytes()); break;
            // The remaining types, BCD included, are read as UTF-8 text.
            default: col.values.emplace_back(QString::fromUtf8(in.bytes())); break;
            }
        }
    }
    if (!in.ok)
        return fail(notACubeFile());
    *columns = std::move(out);
    if (layoutText)
        *layoutText = layout;
    return true;
}

bool writeCubeFile(const QString& path, const Cube& cube, const QString& layoutText, QString* error)
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any existing file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(encodeCubeFile(cube, layoutText)) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo do cubo de decisão \"%1\": %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool readCubeFile(const QString& path, std::vector<Cube::ColumnData>* columns, QString* layoutText, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível abrir o arquivo do cubo de decisão \"%1\": %2").arg(path, f.errorString());
        return false;
    }
    return decodeCubeFile(f.readAll(), columns, layoutText, error);
}

} // namespace platform::cube
