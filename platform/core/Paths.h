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

// The one rule for a file whose name the system upper-cases (working copies, extracted and
// exported files, layout files, the PDF of an unattended run): the folders are found with their
// letters' case ignored (kept as given when missing); an existing entry of the folder whose name
// matches the file name without regard to case is used under its real name (of several, the one
// named exactly as given, else the first in name order, as resolveCaseInsensitive finds it); only
// a new file takes the upper-cased name (a-z). Callers read back the very path they wrote.
QString upperCaseFileName(const QString& path);

// The letters a-z of the text upper-cased; every other character kept.
QString asciiUpper(const QString& text);

// True when resolveCaseInsensitive finds an existing regular file.
bool fileExistsCaseInsensitive(const QString& path);

} // namespace platform
