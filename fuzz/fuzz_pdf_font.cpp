// TrueType faces as the PDF writer embeds them: whatever tables a font file holds, the widths,
// the subset, the text map and the descriptor are made without reading outside the tables.
#include "FuzzSupport.h"

#include "platform/report/export/PdfFont.h"

#include <QRawFont>

using namespace platform::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    if (size > 400000)
        return 0;
    const QRawFont raw(fuzzsupport::bytes(data, size), 12);
    if (!raw.isValid())
        return 0;
    PdfFontFace face(raw);
    if (!face.isValid())
        return 0;
    for (quint32 g : raw.glyphIndexesForString(QStringLiteral("Ação 1.234,56 (x) \\ W")))
        face.use(g);
    for (quint32 g = 0; g < 64; ++g) {
        face.use(g * 37);
        if (!(face.width(g) >= -1e9 && face.width(g) <= 1e9))
            fuzzsupport::fail("a glyph width out of range", QString::number(g));
    }
    const QByteArray subset = face.subset();
    if (subset.size() < 12)
        fuzzsupport::fail("a subset without its table directory", QString::number(subset.size()));
    face.widths();
    face.toUnicode();
    face.descriptor();
    if (!face.baseFont().contains('+'))
        fuzzsupport::fail("a font name without its subset tag", QString::fromLatin1(face.baseFont()));
    return 0;
}
