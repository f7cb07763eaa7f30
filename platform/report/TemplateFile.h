#pragma once
#include "platform/report/Template.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Reading and writing templates in the program's own XML format (see FORMAT.md).
// Every failure throws platform::Exception with a message that names the file.
namespace platform::report {

constexpr int templateFormatVersion = 4; // the newest version this program reads and writes
// The version a template is written with: the lowest that holds everything it uses, so that
// a template without the newer features stays readable by older programs, byte for byte.
int formatVersionFor(const Template& t);
// Largest length (either sign) a template file may hold: 100 m in tenths of a millimetre.
constexpr int maxTemplateLength = 1000000;

// A template file may also be stored gzip-compressed and/or encrypted (Template::storage);
// both forms are recognised by their first bytes and read transparently. `askForPassword` false:
// an encrypted template is refused (with a message naming it) without a question.
Template loadTemplate(const QString& path, bool askForPassword = true);
void saveTemplate(const Template& t, const QString& path); // written whole, then renamed over the old file

// The same on bytes; sourceName is the name used in error messages. parseTemplate reads
// every stored form; serializeTemplate gives the plain XML, storeTemplate the stored form.
Template parseTemplate(const QByteArray& xml, const QString& sourceName, bool askForPassword = true);
QByteArray serializeTemplate(const Template& t);
QByteArray storeTemplate(const Template& t);

// Asks for the password of an encrypted template (`retry` after a wrong one); an empty
// answer gives up. Without one set, a password dialog is shown through the interaction seam.
using TemplatePasswordProvider = std::function<QString(const QString& sourceName, bool retry)>;
void setTemplatePasswordProvider(TemplatePasswordProvider provider);

// True when the bytes start like a template of this format (cheap test, no full parse).
bool looksLikeTemplate(const QByteArray& head);

} // namespace platform::report
