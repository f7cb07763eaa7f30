// Cube files (rows and a layout in one binary file): the decoder, and its layout text.
#include "FuzzSupport.h"

#include "platform/cube/CubeFile.h"
#include "platform/cube/SliceLayout.h"

using namespace platform::cube;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    std::vector<Cube::ColumnData> columns;
    QString layout, error;
    if (!decodeCubeFile(fuzzsupport::bytes(data, size), &columns, &layout, &error)) {
        if (error.isEmpty())
            fuzzsupport::fail("a refused cube file without a message");
        return 0;
    }
    size_t rows = columns.empty() ? 0 : columns.front().values.size();
    for (const auto& c : columns)
        if (c.values.size() != rows)
            fuzzsupport::fail("columns of different lengths");
    readSliceLayout(layout.toUtf8());
    return 0;
}
