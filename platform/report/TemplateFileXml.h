#pragma once

// Internal to the template file: what its XML reader and writer share. Not part of the public headers.

#include "platform/report/Template.h"

#include <QByteArray>
#include <QString>

namespace platform::report::detail {

inline const QString rootName = QStringLiteral("report");
inline const QString formatName = QStringLiteral("gerador-relatorios");

// The template held in plain XML; sourceName is the name used in error messages.
Template readTemplateXml(const QByteArray& xml, const QString& sourceName);

} // namespace platform::report::detail
