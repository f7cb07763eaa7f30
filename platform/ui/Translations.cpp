/*
 * Loads Qt's Brazilian Portuguese translator from the first folder that has it and remembers that
 * folder, which also marks the work as done.
 */
#include "platform/ui/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform::ui {

namespace {
QString g_folder;
}

bool installStandardTranslations()
{
    if (!g_folder.isEmpty())
        return true;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object nothing is loaded and the folder stays empty, so a later call
    // can try again.
    if (!app)
        return false;
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString& folder : folders) {
        // The translator is owned by the application; one whose file did not load is deleted at
        // once.
        auto* translator = new QTranslator(app);
        if (translator->load(QStringLiteral("qtbase_pt_BR"), folder)) {
            QCoreApplication::installTranslator(translator);
            g_folder = QDir::cleanPath(folder);
            return true;
        }
        delete translator;
    }
    return false;
}

QString standardTranslationsFolder() { return g_folder; }

} // namespace platform::ui
