#pragma once
#include <QString>

namespace platform {

// Finds an existing file or folder whose path matches `path` with the letters' case ignored,
// component by component (the calling program names files as it likes, the system upper-cases
// them, and this file system is case-sensitive). An exact match wins. Returns the real path,
// or `path` itself when nothing matches.
QString resolveCaseInsensitive(const QString& path);

// One component of a path made from outside input: path separators ('/' and '\\') and control
// characters become '_', and a name made only of dots ("." or "..") has its dots replaced too, so
// the name can never leave or name another folder. Every other character is kept.
QString safeFileName(const QString& name);

// True when resolveCaseInsensitive finds an existing regular file.
bool fileExistsCaseInsensitive(const QString& path);

} // namespace platform
