// Formatted text of templates and prepared reports as the web exports write it: whatever the
// stored text holds, only the tags, attributes and styles of the subset come out.
#include "FuzzSupport.h"

#include "platform/report/export/ReportExportSupport.h"

#include <QRegularExpression>

using namespace platform::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    if (size > 20000)
        return 0;
    static const QRegularExpression subset(
        QStringLiteral(
        "^(?:<p(?: align=\"(?:center|right|justify)\")?>|</p>|<br>|</?[bius]>|</span>"
        "|<span style=\"(?:color:#[0-9a-f]{6}|font-size:[0-9.e+-]+pt|font-family:[\\w -]+)"
        "(?:; (?:color:#[0-9a-f]{6}|font-size:[0-9.e+-]+pt|font-family:[\\w -]+))*\">"
        "|[^<>&\"]|&(?:amp|lt|gt|quot|nbsp);)*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString html = QString::fromUtf8(fuzzsupport::bytes(data, size));
    const QString out = richTextExportHtml(html);
    if (!subset.match(out).hasMatch())
        fuzzsupport::fail("the web exports' rich text left the subset", out.left(2000));
    const QString plain = richTextCellText(html);
    if (plain.contains(QChar::LineSeparator) || plain.contains(QChar::ParagraphSeparator))
        fuzzsupport::fail("a rich text's plain text kept a separator", plain.left(2000));
    return 0;
}
