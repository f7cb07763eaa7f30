// Data-link files: the file reader (encodings, header, comments) and the mapping to a driver.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/dataset/DataLink.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    const QString path = fuzzsupport::workFolder() + QStringLiteral("FUZZ.UDL");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzzsupport::fail("cannot write the data-link file", path);
        f.write(fuzzsupport::bytes(data, size));
    }
    try {
        const platform::DataLinkProperties props = platform::readDataLinkFile(path);
        const platform::DataLinkTarget target = platform::mapDataLink(props, fuzzsupport::workFolder());
        // the password never shows in a description
        if (target.password.size() >= 4 && target.describe().contains(target.password))
            fuzzsupport::fail("password in the description", target.describe());
    } catch (const platform::Exception&) {
    }
    return 0;
}
