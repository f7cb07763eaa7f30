/*
 * Maps paths onto real entries of a case-sensitive file system with letter case ignored.
 * resolveCaseInsensitive walks the path one component at a time. It keeps each component that
 * exists as written and otherwise asks findEntry to scan the folder for a match. upperCaseFileName
 * builds on it for files that may not exist yet, and fileExistsCaseInsensitive uses it for
 * existence checks.
 */
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <strings.h>

namespace platform {

namespace {

bool asciiOnly(const char* s)
{
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80)
            return false;
    return true;
}

// The entry of `folder` named `part` with the letters' case ignored; of several, the first in
// name order. Read straight from the folder: a folder of thousands of files costs a few
// milliseconds, not a file-information object per entry.
QString findEntry(const QString& folder, const QString& part)
{
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return QString();
    const QByteArray encoded = QFile::encodeName(part);
    const bool asciiPart = asciiOnly(encoded.constData());
    QString found;
    while (const dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // Pure-ASCII names are compared with strcasecmp without decoding; other names are decoded
        // and compared by Qt, which also folds non-ASCII letters.
        if (asciiPart && asciiOnly(name)) {
            if (strcasecmp(name, encoded.constData()) != 0)
                continue;
        } else if (QFile::decodeName(name).compare(part, Qt::CaseInsensitive) != 0) {
            continue;
        }
        const QString entry = QFile::decodeName(name);
        // Keeping the smallest match makes the choice independent of the order readdir returns.
        if (found.isEmpty() || entry < found)
            found = entry;
    }
    closedir(dir);
    return found;
}

} // namespace

QString resolveCaseInsensitive(const QString& path)
{
    // An exact existing path is returned without scanning any folder.
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString clean = QDir::fromNativeSeparators(path);
    const bool absolute = clean.startsWith(QLatin1Char('/'));
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        QString candidate = current + part;
        if (!QFileInfo::exists(candidate)) {
            // A relative path is scanned from the working folder.
            const QString found = findEntry(current.isEmpty() ? QStringLiteral(".") : current, part);
            // A single unmatched component makes the whole lookup return the input unchanged.
            if (found.isEmpty())
                return path;
            candidate = current + found;
        }
        current = candidate + QLatin1Char('/');
    }
    current.chop(1);
    return current.isEmpty() ? path : current;
}

QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString upperCaseFileName(const QString& path)
{
    const QString found = resolveCaseInsensitive(path);
    if (found != path || QFileInfo::exists(path))
        return found;
    // A new file: its folders found, its own name upper-cased.
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    QString folder = path.left(cut);
    if (folder.size() > 1)
        folder = resolveCaseInsensitive(folder.chopped(1)) + folder.back();
    return folder + asciiUpper(path.mid(cut));
}

bool fileExistsCaseInsensitive(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    return QFileInfo(resolveCaseInsensitive(path)).isFile();
}

QString safeFileName(const QString& name)
{
    QString out = name;
    // An empty name stays empty, because onlyDots starts false for it.
    bool onlyDots = !out.isEmpty();
    for (QChar& c : out) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
        if (c != u'.')
            onlyDots = false;
    }
    if (onlyDots)
        out.fill(u'_');
    return out;
}

} // namespace platform
