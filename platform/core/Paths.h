#pragma once
#include <QString>

namespace platform {

// Finds an existing file or folder whose path matches `path` with the letters' case ignored,
// component by component (the calling program names files as it likes, the system upper-cases
// them, and this file system is case-sensitive). An exact match wins. Returns the real path,
// or `path` itself when nothing matches.
QString resolveCaseInsensitive(const QString& path);

// True when resolveCaseInsensitive finds an existing regular file.
bool fileExistsCaseInsensitive(const QString& path);

} // namespace platform
