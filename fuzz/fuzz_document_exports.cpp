// The document exports (DOCX, ODT, PPTX, RTF) of any prepared report file: no crash, and an
// RTF whose groups all close.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/export/DocxExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/RtfExport.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    PreparedReport report;
    try {
        report = parsePreparedReport(fuzzsupport::bytes(data, size), QStringLiteral("FUZZ.RPP"));
    } catch (const platform::Exception&) {
        return 0;
    }
    if (!smallPictures(report))
        return 0;
    try {
        DocxExport().render(report);
        OdtExport().render(report);
        PptxExport().render(report);
        const QByteArray rtf = RtfExport().render(report);
        if (!rtf.startsWith("{\\rtf1") || !balanced(rtf))
            fuzzsupport::fail("the RTF's groups do not all close");
    } catch (const platform::Exception&) {
        // a container that cannot be made is reported, not a crash
    }
    return 0;
}
