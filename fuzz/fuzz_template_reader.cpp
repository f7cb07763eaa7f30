// Template files: the XML reader and its checks.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/TemplateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    const QByteArray xml = fuzzsupport::bytes(data, size);
    // Only crashes matter when probing the first 512 bytes; the answer is ignored.
    platform::report::looksLikeTemplate(xml.left(512));
    // Arbitrary bytes are expected to be rejected with platform::Exception.
    try {
        platform::report::parseTemplate(xml, QStringLiteral("FUZZ.FR3"));
    } catch (const platform::Exception&) {
    }
    return 0;
}
