#pragma once
#include "platform/report/Template.h"

#include <QByteArray>
#include <QString>

// Reading and writing templates in the program's own XML format (see FORMAT.md).
// Every failure throws platform::Exception with a message that names the file.
namespace platform::report {

constexpr int templateFormatVersion = 1;
// Largest length (either sign) a template file may hold: 100 m in tenths of a millimetre.
constexpr int maxTemplateLength = 1000000;

Template loadTemplate(const QString& path);
void saveTemplate(const Template& t, const QString& path); // written whole, then renamed over the old file

// The same on bytes; sourceName is the name used in error messages.
Template parseTemplate(const QByteArray& xml, const QString& sourceName);
QByteArray serializeTemplate(const Template& t);

// True when the bytes start like a template of this format (cheap test, no full parse).
bool looksLikeTemplate(const QByteArray& head);

} // namespace platform::report
