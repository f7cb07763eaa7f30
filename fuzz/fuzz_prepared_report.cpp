// Prepared report files: the reader and its checks; what it accepts is written and read again
// alike, and its first pages are drawn (small) as the preview would.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PreparedReportFile.h"

#include <QImage>
#include <QPainter>

using namespace platform::report;

// The input is parsed, written and read again, and the two reports are compared. Up to three pages
// are then drawn on small images.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt(true); // pages with charts are drawn: a widgets library
    PreparedReport report;
    try {
        // An input the reader refuses is not a finding.
        report = parsePreparedReport(fuzzsupport::bytes(data, size), QStringLiteral("FUZZ.RPP"));
    } catch (const platform::Exception&) {
        return 0;
    }
    PreparedReport back;
    try {
        // What the reader accepted must read back after writing; a refusal here fails with the
        // reader's message.
        back = parsePreparedReport(serializePreparedReport(report), QStringLiteral("FUZZ.RPP"));
    } catch (const platform::Exception& e) {
        fuzzsupport::fail("a saved prepared report cannot be read again", e.message());
    }
    // The report level compares the title, the counts of fonts, images and pages, and the outline;
    // page contents follow below.
    if (back.title != report.title || back.fonts.size() != report.fonts.size() ||
        back.images.size() != report.images.size() || back.pages.size() != report.pages.size() ||
        back.outline != report.outline)
        fuzzsupport::fail("the prepared report read again differs");
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage &a = report.pages[p], &b = back.pages[p];
        if (a.size != b.size || a.texts.size() != b.texts.size() || a.rects.size() != b.rects.size() ||
            a.lines.size() != b.lines.size() || a.images.size() != b.images.size())
            fuzzsupport::fail("a page read again differs");
        // Texts compare by text, font, value type and value. For non-text values, each report's
        // format is looked up through its own index, so the indexes may differ while the formats
        // are equal.
        for (int i = 0; i < a.texts.size(); ++i)
            if (a.texts[i].text != b.texts[i].text || a.texts[i].font != b.texts[i].font ||
                a.texts[i].valueType != b.texts[i].valueType || a.texts[i].value != b.texts[i].value ||
                (a.texts[i].valueType != ValueType::Text &&
                 !(report.valueFormats[a.texts[i].valueFormat] == back.valueFormats[b.texts[i].valueFormat])))
                fuzzsupport::fail("a text read again differs");
    }
    PagePainter painter;
    // At most three pages are drawn, each on a 60 by 85 image.
    for (int p = 0; p < report.pages.size() && p < 3; ++p) {
        QImage image(60, 85, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter device(&image);
        // The scale fits the page width to the 60-pixel image: a page 595 wide gives 72*60/595 ≈
        // 7.26.
        PagePainter::beginPage(device, 72.0 * 60 / report.pages[p].size.width());
        painter.drawPage(device, report, p);
    }
    return 0;
}
