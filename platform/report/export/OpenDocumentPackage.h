#pragma once
#include "platform/report/PreparedReport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace platform::report {

// The zip container of an OpenDocument file: "mimetype" first and stored, the manifest,
// meta.xml (title, creator, language) and the given content and styles.
struct OpenDocumentParts {
    QString mimeType;
    QString content; // content.xml
    QString styles;  // styles.xml
    QString title;
    QString creator;
    QString language;
    QList<QPair<QString, QByteArray>> pictures; // "Pictures/NAME.png" and its PNG bytes
};
QByteArray openDocumentPackage(const OpenDocumentParts& parts);

// <style:text-properties .../> for a font and a text colour.
QString textProperties(const FontSpec& font, const QColor& color);

// The namespace declarations that content.xml and styles.xml share.
QString openDocumentNamespaces();

} // namespace platform::report
