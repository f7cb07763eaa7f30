// Templates read, written and read again: the same template, and the same bytes when written again.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/TemplateFile.h"

using namespace platform::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    Template t;
    try {
        t = parseTemplate(fuzzsupport::bytes(data, size), QStringLiteral("FUZZ.FR3"));
    } catch (const platform::Exception&) {
        // Input that does not parse says nothing about writing, so only accepted templates go on.
        return 0;
    }
    // An accepted template must be readable again after saving and equal to the first, and saving
    // it again must give the same bytes.
    const QByteArray saved = serializeTemplate(t);
    Template back;
    try {
        back = parseTemplate(saved, QStringLiteral("FUZZ.FR3"));
    } catch (const platform::Exception& e) {
        // The report carries the saved text so the output that failed can be seen.
        fuzzsupport::fail("a saved template cannot be read again", e.message() + QStringLiteral("\n") + QString::fromUtf8(saved));
    }
    if (!(back == t))
        fuzzsupport::fail("the template read again differs", QString::fromUtf8(saved));
    if (serializeTemplate(back) != saved)
        fuzzsupport::fail("the template written again differs", QString::fromUtf8(saved));
    return 0;
}
