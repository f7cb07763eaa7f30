/*
 * Encodes barcode data with libzint and turns the result into runs of dark modules. A fixed table
 * maps each type name to its caption, its libzint symbology, whether its modules are square, and,
 * for EAN and UPC, the allowed digit counts. Type names are looked up case-insensitively.
 * encodeBarcode checks digit-only types first, then creates and encodes a zint symbol that a
 * unique_ptr frees on every return. It then scans each row's bit-packed modules into rectangles.
 * No path throws: each failure leaves `error` set to a Portuguese reason.
 */
#include "platform/report/Barcode.h"

#include "platform/core/SharedLibrary.h"

#include <zint.h>

#include <memory>

// The barcode library, loaded with the first barcode drawn.
#define GR_LIBZINT_FUNCTIONS(X) X(ZBarcode_Create) X(ZBarcode_Delete) X(ZBarcode_Encode)
// The functions named in GR_LIBZINT_FUNCTIONS are reached below through libzint().
GR_SHARED_LIBRARY(LibZint, libzint, "libzint.so.2.11", GR_LIBZINT_FUNCTIONS)

namespace platform::report {

namespace {

struct TypeInfo {
    const char* name;
    const char* caption;
    int symbology;
    bool square;
    int minDigits; // EAN/UPC: digits without and with the check digit; 0 otherwise
    int maxDigits;
};

// The order of this table is the order barcodeTypes() lists. ean13 and ean8 share one symbology,
// so only their digit limits tell them apart here.
const TypeInfo kTypes[] = {
    {"code128", "Code 128", BARCODE_CODE128, false, 0, 0},
    {"ean13", "EAN-13", BARCODE_EANX, false, 12, 13},
    {"ean8", "EAN-8", BARCODE_EANX, false, 7, 8},
    {"upca", "UPC-A", BARCODE_UPCA, false, 11, 12},
    {"code39", "Code 39", BARCODE_CODE39, false, 0, 0},
    {"code93", "Code 93", BARCODE_CODE93, false, 0, 0},
    {"itf", "Intercalado 2 de 5", BARCODE_C25INTER, false, 0, 0},
    {"codabar", "Codabar", BARCODE_CODABAR, false, 0, 0},
    {"gs1_128", "GS1-128", BARCODE_GS1_128, false, 0, 0},
    {"qr", "QR Code", BARCODE_QRCODE, true, 0, 0},
    {"datamatrix", "Data Matrix", BARCODE_DATAMATRIX, true, 0, 0},
    {"pdf417", "PDF417", BARCODE_PDF417, false, 0, 0},
};

// Linear, case-insensitive search; the first matching entry wins, and an unknown name gives null.
const TypeInfo* findType(const QString& name)
{
    for (const TypeInfo& t : kTypes)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

struct SymbolDeleter {
    // Lets the unique_ptr in encodeBarcode release the symbol through the library on every early
    // return.
    void operator()(zint_symbol* s) const { libzint().ZBarcode_Delete(s); }
};

QString reason(int code)
{
    // Only three zint error codes get a specific reason; any other error code falls to the generic
    // text.
    switch (code) {
    case ZINT_ERROR_TOO_LONG: return QStringLiteral("dados longos demais para este tipo");
    case ZINT_ERROR_INVALID_DATA: return QStringLiteral("caracteres não permitidos neste tipo");
    case ZINT_ERROR_INVALID_CHECK: return QStringLiteral("dígito verificador incorreto");
    default: return QStringLiteral("dados não aceitos por este tipo");
    }
}

} // namespace

const QVector<BarcodeType>& barcodeTypes()
{
    // Built once on the first call and shared after that.
    static const QVector<BarcodeType> types = [] {
        QVector<BarcodeType> v;
        for (const TypeInfo& t : kTypes)
            v.append({QLatin1String(t.name), QString::fromUtf8(t.caption)});
        return v;
    }();
    return types;
}

QString barcodeCaption(const QString& type)
{
    const TypeInfo* t = findType(type);
    // An unknown type is shown as its own name rather than as an empty caption.
    return t ? QString::fromUtf8(t->caption) : type;
}

BarcodeSymbol encodeBarcode(const QString& type, const QString& data)
{
    BarcodeSymbol out;
    const TypeInfo* info = findType(type);
    if (!info) {
        out.error = QStringLiteral("Tipo de código de barras desconhecido: \"%1\".").arg(type);
        return out;
    }
    const QString caption = QString::fromUtf8(info->caption);
    // Each failure message carries the caption, the raw data and the reason; the lambda returns a
    // copy of `out` with `error` set.
    auto invalid = [&](const QString& why) {
        out.error = QStringLiteral("Código de barras %1 inválido (\"%2\"): %3.").arg(caption, data, why);
        return out;
    };
    // isDigit also accepts non-ASCII digits, so anything above '9' is rejected too. For EAN-13,
    // "7891234567895" (13 digits) passes, while "789123" fails because it needs 12 or 13 digits.
    if (info->minDigits > 0) {
        // EAN and UPC take their digits only (the check digit optional, and checked when given).
        for (const QChar c : data)
            if (!c.isDigit() || c.unicode() > '9')
                return invalid(QStringLiteral("use só dígitos"));
        if (data.size() < info->minDigits || data.size() > info->maxDigits)
            return invalid(QStringLiteral("são precisos %1 ou %2 dígitos").arg(info->minDigits).arg(info->maxDigits));
    }
    const QByteArray bytes = data.toUtf8();
    // EAN/UPC data that is empty already fails the length check above, so this reason only reaches
    // the other types.
    if (bytes.isEmpty())
        return invalid(QStringLiteral("sem dados"));
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(libzint().ZBarcode_Create());
    if (!symbol) {
        out.error = QStringLiteral("Sem memória para o código de barras.");
        return out;
    }
    symbol->symbology = info->symbology;
    // GS1-128 data is read in GS1 mode. Every other type gets the UTF-8 bytes in Unicode mode.
    symbol->input_mode = info->symbology == BARCODE_GS1_128 ? GS1_MODE : UNICODE_MODE;
    const int rc = libzint().ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    // Return codes below ZINT_ERROR are warnings, and the symbol is kept.
    if (rc >= ZINT_ERROR)
        return invalid(reason(rc));
    out.columns = symbol->width;
    out.rows = symbol->rows;
    out.square = info->square;
    // Empty sizes, or sizes beyond these bounds, are reported with the "too long" reason, and no
    // bars are built.
    if (out.columns <= 0 || out.rows <= 0 || out.columns > 144 * 8 || out.rows > 200)
        return invalid(reason(ZINT_ERROR_TOO_LONG));
    for (int y = 0; y < out.rows; ++y) {
        int x = 0;
        while (x < out.columns) {
            // Modules are packed eight to a byte, lowest bit first. Column 10, for example, is bit
            // 2 of byte 1 of the row.
            auto dark = [&](int col) { return (symbol->encoded_data[y][col >> 3] >> (col & 7)) & 1; };
            if (!dark(x)) {
                ++x;
                continue;
            }
            // A run grows until a light module or the row's end. Modules 0 1 1 1 0 give QRect(1,
            // y, 3, 1).
            int end = x + 1;
            while (end < out.columns && dark(end))
                ++end;
            out.bars.append(QRect(x, y, end - x, 1));
            x = end;
        }
    }
    // Only non-square codes with a single row get the readable text, so PDF417, which has several
    // rows, gets none.
    if (!info->square && out.rows == 1)
        out.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    return out;
}

} // namespace platform::report
