// Slice layout files of the decision cube: the reader, and the writer's round trip.
#include "FuzzSupport.h"

#include "platform/cube/SliceLayout.h"

using namespace platform::cube;

// Only an accepted layout is written. Its text must read again, equal the first settings and write
// the same text again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    const SliceLayoutRead read = readSliceLayout(fuzzsupport::bytes(data, size));
    if (!read.ok)
        return 0;
    const QString saved = writeSliceLayout(read.settings);
    // The reader takes bytes, so the written text goes back as UTF-8.
    const SliceLayoutRead back = readSliceLayout(saved.toUtf8());
    if (!back.ok)
        fuzzsupport::fail("a written layout cannot be read again", back.error + QLatin1Char('\n') + saved);
    if (!(back.settings == read.settings))
        fuzzsupport::fail("the layout read again differs", saved);
    if (writeSliceLayout(back.settings) != saved)
        fuzzsupport::fail("the layout written again differs", saved);
    return 0;
}
