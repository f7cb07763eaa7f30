#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace platform::report {

// The document information written into a PDF file (empty texts are left out).
struct PdfDocumentInfo {
    QString title;
    QString author;
    QString subject;
    QString creator;
    QString producer;
    QDateTime created; // not written when invalid
};

// A PDF text string: printable ASCII as a literal string with ( ) \ escaped, anything else as
// UTF-16BE with its byte-order mark in hexadecimal.
QByteArray pdfTextString(const QString& text);

// The information dictionary "<< /Title ... >>".
QByteArray pdfInfoDictionary(const PdfDocumentInfo& info);

// What an update of a finished file needs from its last cross-reference section.
struct PdfTrailer {
    qint64 startXref = -1;   // offset of the last cross-reference section
    qint64 size = 0;         // /Size: one more than the highest object number
    QByteArray root;         // /Root reference, as written ("2 0 R")
};

// Reads the trailer at the end of a file written with a classic cross-reference table
// (the last bytes of the file are enough: "trailer << ... >> startxref N %%EOF").
// False when there is none.
bool parsePdfTrailer(const QByteArray& tail, PdfTrailer* trailer);

// A standard incremental update appended to the file of `fileSize` bytes: a new information
// object, its cross-reference section and a trailer pointing back to the previous one.
QByteArray pdfInfoUpdate(const PdfTrailer& trailer, qint64 fileSize, const PdfDocumentInfo& info);

// Writes the PDF file `data` again with its Flate streams decoded and the information
// dictionary replaced, in one pass through `write`. Objects keep their numbers and order;
// a stream that cannot be decoded is copied as it was. Throws std::runtime_error when the file
// has no classic cross-reference table or an object lies outside the file.
void writePdfUncompressed(const char* data, qint64 size, const PdfDocumentInfo& info,
                          const std::function<void(const char*, qint64)>& write);

} // namespace platform::report
