#include "platform/report/export/StoredDeflate.h"

#include <dlfcn.h>
#include <zlib.h>

namespace {

thread_local int t_scopes = 0;

using DeflateInit = int (*)(z_streamp, int, const char*, int);

DeflateInit zlibDeflateInit()
{
    static const DeflateInit next = reinterpret_cast<DeflateInit>(dlsym(RTLD_NEXT, "deflateInit_"));
    return next;
}

} // namespace

// The program's definition comes before zlib's in the dynamic lookup, so the libraries it
// loads (the PDF writer among them) call this one; it passes everything on to zlib.
extern "C" int deflateInit_(z_streamp strm, int level, const char* version, int streamSize)
{
    const DeflateInit next = zlibDeflateInit();
    if (!next)
        return Z_VERSION_ERROR;
    return next(strm, t_scopes > 0 ? Z_NO_COMPRESSION : level, version, streamSize);
}

namespace platform::report {

StoredDeflateScope::StoredDeflateScope() { ++t_scopes; }

StoredDeflateScope::~StoredDeflateScope() { --t_scopes; }

} // namespace platform::report
