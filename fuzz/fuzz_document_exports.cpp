// The document exports (DOCX, ODT, PPTX, RTF) and the OpenDocument spreadsheet of any
// prepared report file: no crash, main parts of well-formed XML whatever the texts hold, and an
// RTF whose groups all close. An input is a whole file or, so that changes reach the pages
// rather than break the compression, a file's version (2 bytes) and unpacked body (corpus
// *.body), packed here as the program packs it.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/TemplateProtection.h"
#include "platform/report/export/DocxExport.h"
#include "platform/report/export/OdsExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/RtfExport.h"

#include <QXmlStreamReader>

#include <zip.h>

using namespace platform::report;

namespace {

// Charts and gradients are drawn as pictures of their size: large ones only make the run slow.
bool smallPictures(const PreparedReport& report)
{
    double area = 0;
    for (const PreparedPage& p : report.pages) {
        for (const ChartItem& c : p.charts)
            area += qAbs(c.rect.width() * c.rect.height());
        for (const GradientItem& g : p.gradients)
            area += qAbs(g.rect.width() * g.rect.height());
    }
    return area < 2e6;
}

// Braces outside escapes open and close groups; all must close by the end.
bool balanced(const QByteArray& rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

// The part of a zip file, or a finding when the file has none that reads.
QByteArray partOf(const QByteArray& file, const char* name)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(file.constData(), zip_uint64_t(file.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive)
        fuzzsupport::fail("the document is not a zip file", QString::fromUtf8(zip_error_strerror(&error)));
    zip_stat_t st;
    zip_file_t* f = zip_stat(archive, name, 0, &st) == 0 ? zip_fopen(archive, name, 0) : nullptr;
    QByteArray bytes(f ? qsizetype(st.size) : 0, Qt::Uninitialized);
    const bool read = f && zip_fread(f, bytes.data(), st.size) == zip_int64_t(st.size);
    if (f)
        zip_fclose(f);
    zip_discard(archive);
    if (!read)
        fuzzsupport::fail("a part of the document cannot be read", QString::fromLatin1(name));
    return bytes;
}

void wellFormed(const QByteArray& file, const char* name)
{
    QXmlStreamReader xml(partOf(file, name));
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        fuzzsupport::fail("a part of the document is not well-formed XML",
                          QString::fromLatin1(name) + QStringLiteral(": ") + xml.errorString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt(true); // charts are drawn by a widgets library
    QByteArray file = fuzzsupport::bytes(data, size);
    if (!file.startsWith("GRPREP\r\n"))
        file = QByteArray("GRPREP\r\n") + file.left(2) + gzipCompress(file.mid(2));
    PreparedReport report;
    try {
        report = parsePreparedReport(file, QStringLiteral("FUZZ.RPP"));
    } catch (const platform::Exception&) {
        return 0;
    }
    if (!smallPictures(report))
        return 0;
    try {
        wellFormed(DocxExport().render(report), "word/document.xml");
        wellFormed(OdtExport().render(report), "content.xml");
        wellFormed(OdsExport().render(report), "content.xml");
        PptxExport().render(report);
        const QByteArray rtf = RtfExport().render(report);
        if (!rtf.startsWith("{\\rtf1") || !balanced(rtf))
            fuzzsupport::fail("the RTF's groups do not all close");
    } catch (const platform::Exception&) {
        // a container that cannot be made is reported, not a crash
    }
    return 0;
}
