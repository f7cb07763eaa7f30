// Template files in their stored forms: gzip and encrypted files are told apart by their first
// bytes and unpacked with limits; a compressed template reads back as the plain one.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/TemplateProtection.h"

using namespace platform::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    // No password is ever given: encrypted inputs are checked up to the question.
    setTemplatePasswordProvider([](const QString&, bool) { return QString(); });
    const QByteArray input = fuzzsupport::bytes(data, size);
    // The same bytes compressed: read as the plain bytes are (both fail or both give one template).
    Template plain, packed;
    bool plainOk = true, packedOk = true;
    try {
        plain = parseTemplate(input, QStringLiteral("FUZZ.FR3"));
    } catch (const platform::Exception&) {
        plainOk = false;
    }
    if (isGzip(input) || isEncryptedTemplate(input))
        return 0;
    try {
        packed = parseTemplate(gzipCompress(input), QStringLiteral("FUZZ.FR3"));
    } catch (const platform::Exception&) {
        packedOk = false;
    }
    if (plainOk != packedOk)
        fuzzsupport::fail("a compressed template reads otherwise than the plain one");
    if (plainOk && (!(plain == packed) || !packed.storage.compressed))
        fuzzsupport::fail("the compressed template differs");
    return 0;
}
