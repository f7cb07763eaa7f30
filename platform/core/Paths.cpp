#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString resolveCaseInsensitive(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString clean = QDir::fromNativeSeparators(path);
    const bool absolute = clean.startsWith(QLatin1Char('/'));
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        const QString base = current.isEmpty() ? QStringLiteral(".") : current;
        QString candidate = current + part;
        if (!QFileInfo::exists(candidate)) {
            QDir dir(base);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString found;
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            if (found.isEmpty())
                return path;
            candidate = current + found;
        }
        current = candidate + QLatin1Char('/');
    }
    current.chop(1);
    return current.isEmpty() ? path : current;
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
