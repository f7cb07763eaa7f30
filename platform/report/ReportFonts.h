#pragma once
#include "platform/report/PreparedReport.h"

#include <QFont>
#include <QString>

// Fonts of the report engine: the free metric-compatible families registered from
// their files (so that PDF export embeds them) and the Windows names mapped to them.
namespace platform::report {

// Registers the Liberation and DejaVu font files once per process; safe to call often.
void registerReportFonts();

// Makes the font configuration file `file` the one this process finds its fonts through, instead
// of the system's (every configuration file and every font installed, read at each start). Call
// before the first font is looked up; false (the system's configuration stays) when the file is
// missing or not a valid configuration.
bool useFontConfiguration(const QString& file);

// With a configuration of the process's own in use: a family that it does not hold but the
// system's does (a template may name any font installed) is added from the system's font files,
// once per family. Called by reportFont().
void ensureFontFamily(const QString& family);

// The installed family that stands for a family named in a template
// (Arial -> Liberation Sans, Times New Roman -> Liberation Serif, Courier New -> Liberation Mono,
// Verdana and Tahoma -> DejaVu Sans); other names are returned as they are.
QString resolveFontFamily(const QString& family);

// The font that the painter and the layout use for a font description: mapped family, size in points
// (a layout device of 72 dpi makes one pixel one point), no hinting so metrics scale exactly.
QFont reportFont(const FontSpec& fontSpec);

} // namespace platform::report
