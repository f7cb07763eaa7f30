// Query designs kept beside their SQL text: the reader, the writer's round trip, and the SQL
// generated from a design for each database.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/querybuilder/QueryDesign.h"
#include "platform/querybuilder/SchemaText.h"

using namespace platform::querybuilder;

// The text is read and written, then read and written again; both designs and both texts must
// agree. SQL is then generated for three databases.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
    QueryDesign design;
    try {
        // A text the reader refuses is not a finding.
        design = readSchemaText(text);
    } catch (const platform::Exception&) {
        return 0;
    }
    const QString saved = writeSchemaText(design);
    QueryDesign back;
    try {
        back = readSchemaText(saved);
    } catch (const platform::Exception& e) {
        fuzzsupport::fail("a written design cannot be read again", e.message() + QLatin1Char('\n') + saved);
    }
    if (!(back == design))
        fuzzsupport::fail("the design read again differs", saved);
    // Writing the reread design must give the same text, so the writer is stable after one round.
    if (writeSchemaText(back) != saved)
        fuzzsupport::fail("the design written again differs", saved);
    for (auto kind : {platform::DatabaseKind::SQLite, platform::DatabaseKind::PostgreSQL, platform::DatabaseKind::SqlServer}) {
        // A database may refuse a design with an Exception; only a crash counts here.
        try {
            generateSql(design, kind);
        } catch (const platform::Exception&) {
        }
    }
    return 0;
}
