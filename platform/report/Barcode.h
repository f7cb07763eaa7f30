#pragma once
#include <QPair>
#include <QRect>
#include <QString>
#include <QVector>

// Barcodes encoded by libzint, as dark module runs that any device draws as rectangles.
namespace platform::report {

struct BarcodeType {
    QString name;    // as templates store it ("code128")
    QString caption; // as the designer lists it ("Code 128")
};
const QVector<BarcodeType>& barcodeTypes();
QString barcodeCaption(const QString& type); // the name itself when unknown

struct BarcodeSymbol {
    QString error;      // set when the data cannot be encoded (Portuguese, for the page)
    int columns = 0;    // modules across
    int rows = 0;       // module rows (1 for linear codes)
    bool square = false; // two-dimensional matrix code: square modules
    QVector<QRect> bars; // dark runs in module units: x, row, width, height 1
    QString text;       // the human-readable line of linear codes
    bool ok() const { return error.isEmpty() && columns > 0 && rows > 0; }
};

// Encodes the data; never throws. An unknown type or data the type cannot hold give
// a symbol with `error` set.
BarcodeSymbol encodeBarcode(const QString& type, const QString& data);

} // namespace platform::report
