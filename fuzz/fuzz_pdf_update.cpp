// The pass after the PDF writer: the trailer reader and the rewrite with plain streams, on any
// bytes. Either refused with std::runtime_error or written again; the output of a rewrite is
// itself read again.
#include "FuzzSupport.h"

#include "platform/report/export/PdfFileUpdate.h"

#include <stdexcept>

using namespace platform::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    PdfTrailer trailer;
    if (parsePdfTrailer(input, &trailer)) {
        if (trailer.startXref < 0 || trailer.size <= 0 || trailer.root.isEmpty())
            fuzzsupport::fail("trailer accepted without its parts");
        const QByteArray update = pdfInfoUpdate(trailer, input.size(), PdfDocumentInfo());
        PdfTrailer again;
        if (!parsePdfTrailer(input + update, &again) || again.size != trailer.size + 1 ||
            again.startXref != input.size() + update.indexOf("xref\n"))
            fuzzsupport::fail("the update's own trailer does not read back", QString::fromLatin1(update));
    }
    PdfDocumentInfo info;
    info.title = QStringLiteral("T (x) \\");
    QByteArray out;
    try {
        writePdfUncompressed(input.constData(), input.size(), info,
                             [&](const char* b, qint64 n) { out.append(b, int(n)); });
    } catch (const std::runtime_error&) {
        return 0;
    }
    // What was written has a table and trailer of its own that read back.
    QByteArray again;
    try {
        writePdfUncompressed(out.constData(), out.size(), info,
                             [&](const char* b, qint64 n) { again.append(b, int(n)); });
    } catch (const std::runtime_error& e) {
        fuzzsupport::fail("a rewritten file is refused", QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
