#pragma once
#include "platform/report/PreparedReport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace platform::report {

class ZipPackage;

// The zip container of an OpenDocument file: "mimetype" first and stored, content.xml as
// `writeContent` writes it into that part of the zip (as it is made), then the manifest, the
// pictures, meta.xml (title, creator, language) and styles.xml; `writeContent` may fill in
// the parts (the pictures the content uses, say).
struct OpenDocumentParts {
    QString mimeType;
    QString styles;  // styles.xml
    QString title;
    QString creator;
    QString language;
    QList<QPair<QString, QByteArray>> pictures; // "Pictures/NAME.png" and its PNG bytes
};
QByteArray openDocumentPackage(OpenDocumentParts& parts,
                               const std::function<void(ZipPackage& zip, int contentPart)>& writeContent);

// <style:text-properties .../> for a font and a text colour.
QString textProperties(const FontSpec& font, const QColor& color);

// The namespace declarations that content.xml and styles.xml share.
QString openDocumentNamespaces();

} // namespace platform::report
