#pragma once
#include <QString>

namespace platform::ui {

// Loads Qt's own Brazilian Portuguese texts (the standard buttons, file, print and colour
// dialogs, context menus of edits) into the running application, once. They are looked for
// in Qt's translations folder, then in "translations" beside the program. False when the
// files are not installed: the standard dialogs then stay in English.
bool installStandardTranslations();

// The folder the translations were loaded from (empty before, or when none were found).
QString standardTranslationsFolder();

} // namespace platform::ui
