#pragma once

namespace platform::report {

// While one of these lives on a thread, every zlib stream begun there with deflateInit()
// stores its data instead of compressing it (level 0: still valid Flate data).
// The PDF writer compresses every stream it writes; a document wanted with plain streams
// is decoded again right after, so compressing it first is wasted work.
class StoredDeflateScope {
public:
    StoredDeflateScope();
    ~StoredDeflateScope();
    StoredDeflateScope(const StoredDeflateScope&) = delete;
    StoredDeflateScope& operator=(const StoredDeflateScope&) = delete;
};

} // namespace platform::report
