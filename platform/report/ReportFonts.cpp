/*
 * Maps template font families onto installed substitutes and makes sure those families are loaded.
 * registerReportFonts() runs once per process under a mutex. It adds font files from a fixed
 * system folder only when a mapped family is not known yet, then installs Qt substitutions.
 * useFontConfiguration() switches fontconfig to a given file and sets a flag. ensureFontFamily()
 * checks that flag before pulling single families from the system configuration. reportFont()
 * resolves a FontSpec through both steps into a QFont.
 */
#include "platform/report/ReportFonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <fontconfig/fontconfig.h>

namespace platform::report {

namespace {

struct FamilyMap {
    const char* from;
    const char* to;
};

// Keys are lower-case and matched by resolveFontFamily() against trimmed, lower-cased names;
// insertSubstitutions() title-cases them for Qt.
const FamilyMap familyMap[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"verdana", "DejaVu Sans"},
    {"tahoma", "DejaVu Sans"},
};

void insertSubstitutions()
{
    for (const FamilyMap& m : familyMap) {
        // Title-case names as templates write them ("Arial", "Courier New").
        QString from = QString::fromLatin1(m.from);
        const QStringList words = from.split(QLatin1Char(' '));
        QStringList cased;
        for (const QString& w : words)
            cased << w.left(1).toUpper() + w.mid(1);
        QFont::insertSubstitution(cased.join(QLatin1Char(' ')), QString::fromLatin1(m.to));
    }
}

bool g_ownConfiguration = false; // useFontConfiguration() succeeded

} // namespace

void registerReportFonts()
{
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    // done is set under the lock before the work, so concurrent callers wait and then return
    // without repeating it.
    if (done)
        return;
    done = true;
    // The families the reports name are normally known to the font configuration already: adding
    // their files again as application fonts costs a font-file parse each (about 0.1 s at start-up).
    const QStringList known = QFontDatabase::families();
    bool missing = false;
    // One missing target family is enough to load the files of every matching folder.
    for (const FamilyMap& m : familyMap)
        missing = missing || !known.contains(QString::fromLatin1(m.to), Qt::CaseInsensitive);
    if (!missing) {
        insertSubstitutions();
        return;
    }
    const QString root = QStringLiteral("/usr/share/fonts/truetype");
    // Folders matching liberation* plus the one named dejavu directly under the root; only .ttf
    // files, one level deep.
    const QStringList folders = QDir(root).entryList({QStringLiteral("liberation*"), QStringLiteral("dejavu")},
                                                     QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        const QDir dir(root + QLatin1Char('/') + folder);
        for (const QString& file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
            QFontDatabase::addApplicationFont(dir.filePath(file));
    }
    // Substitutions are installed on both paths, after any files were added.
    insertSubstitutions();
}

bool useFontConfiguration(const QString& file)
{
    if (!QFile::exists(file))
        return false;
    // The new configuration is built apart and made current only after parsing and building both
    // succeed; on any failure it is destroyed and the system's stays current.
    FcConfig* config = FcConfigCreate();
    if (!config)
        return false;
    const QByteArray name = QFile::encodeName(file);
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(name.constData()), FcTrue) ||
        !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    FcConfigDestroy(config); // the current configuration holds its own reference
    g_ownConfiguration = true;
    return true;
}

void ensureFontFamily(const QString& family)
{
    // Does nothing unless useFontConfiguration() succeeded; blank names are ignored too.
    if (!g_ownConfiguration || family.trimmed().isEmpty())
        return;
    static QMutex mutex;
    static QSet<QString> checked;
    QMutexLocker lock(&mutex);
    const QString key = family.trimmed().toLower();
    // Each trimmed, lower-cased name is tried once per process whether or not it is found, so a
    // family missing everywhere does not repeat the system lookup.
    if (checked.contains(key))
        return;
    checked.insert(key);
    if (QFontDatabase::families().contains(family.trimmed(), Qt::CaseInsensitive))
        return;
    FcConfig* system = FcInitLoadConfigAndFonts(); // the system's configuration, not made current
    if (!system)
        return;
    // Lists the system fonts whose family equals the name, asking only for each one's file path.
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.trimmed().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(system, pattern, objects);
    QStringList files;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            files << QFile::decodeName(reinterpret_cast<const char*>(file));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(system);
    // A file can be listed more than once; each is added once.
    files.removeDuplicates();
    for (const QString& file : std::as_const(files))
        QFontDatabase::addApplicationFont(file);
}

QString resolveFontFamily(const QString& family)
{
    const QString key = family.trimmed().toLower();
    for (const FamilyMap& m : familyMap)
        if (key == QLatin1String(m.from))
            return QString::fromLatin1(m.to);
    // Unmapped names keep their original spelling and spaces.
    return family;
}

QFont reportFont(const FontSpec& fontSpec)
{
    const QString family = resolveFontFamily(fontSpec.family);
    ensureFontFamily(family);
    QFont f(family);
    // A size of zero or less falls back to 10 points.
    f.setPointSizeF(fontSpec.pointSize > 0 ? fontSpec.pointSize : 10);
    f.setBold(fontSpec.bold);
    f.setItalic(fontSpec.italic);
    f.setUnderline(fontSpec.underline);
    f.setStrikeOut(fontSpec.strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

} // namespace platform::report
