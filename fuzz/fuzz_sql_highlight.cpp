// The SQL text editor's scanner over any text: every line, from every start state, gives
// pieces inside the line, in order and apart, and a known end state.
#include "FuzzSupport.h"

#include "platform/querybuilder/SqlHighlighter.h"

#include <QStringList>

using namespace platform::querybuilder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
    int state = SqlNormal;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        for (int start : {int(SqlNormal), int(SqlInComment), int(SqlInString), int(SqlInQuotedName), int(SqlInBracketName)}) {
            int end = -1;
            int last = 0;
            for (const SqlToken& t : scanSqlLine(line, start, &end)) {
                if (t.start < last || t.length <= 0 || t.start + t.length > line.size())
                    fuzzsupport::fail("a piece out of its line", line);
                last = t.start + t.length;
            }
            if (end < SqlNormal || end > SqlInBracketName)
                fuzzsupport::fail("an unknown end state", line);
        }
        scanSqlLine(line, state, &state);
    }
    return 0;
}
