#pragma once
#include <QString>

namespace platform::ui {

// Text from outside (data, a template, the database) made fit for a tool tip, which Qt reads
// as HTML when it looks like some: it shows as typed and names no file to load.
QString plainToolTip(const QString& text);

} // namespace platform::ui
