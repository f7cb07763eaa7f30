// Data-link files: the file reader (encodings, header, comments) and the mapping to a driver.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/dataset/DataLink.h"

#include <QFile>
#include <QStringList>

// The input is written as a data-link file, then read and mapped. For a SQL Server target, the
// FreeTDS connection text is also built and split into its keywords.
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
        // no value adds a keyword of its own to the ODBC connection text
        if (target.kind == platform::DatabaseKind::SqlServer) {
            const QString odbc = platform::freeTdsConnectionString(target.host, target.port, target.database,
                                                                   target.user, target.password);
            QStringList keys;
            int depth = 0, start = 0;
            // The loop runs one past the end with a ';' of its own, so the last entry is
            // collected. Semicolons inside braces do not split: "PWD={a;b};UID=x" gives keys PWD
            // and UID.
            for (int i = 0; i <= odbc.size(); ++i) {
                const QChar c = i < odbc.size() ? odbc.at(i) : QLatin1Char(';');
                if (c == QLatin1Char('{'))
                    ++depth;
                else if (c == QLatin1Char('}'))
                    --depth;
                else if (c == QLatin1Char(';') && depth == 0) {
                    // section keeps the text before the first '=', or the whole entry when it has
                    // none.
                    keys << odbc.mid(start, i - start).section(QLatin1Char('='), 0, 0);
                    start = i + 1;
                }
            }
            // Any key outside the list fails, including an empty one from ";;" or from a text
            // ending in ';'.
            for (const QString& k : keys)
                if (!QStringList({"DRIVER", "SERVER", "PORT", "DATABASE", "UID", "PWD", "TDS_Version", "ClientCharset"})
                         .contains(k))
                    fuzzsupport::fail("a value added a connection keyword", odbc);
        }
    } catch (const platform::Exception&) {
    }
    return 0;
}
