/*
 * Assembles an OpenDocument zip package and the XML fragments its parts share. openDocumentPackage
 * writes the entries in a fixed order: mimetype, then content.xml through the caller's callback,
 * then the manifest, the pictures, meta.xml and styles.xml. The callback runs before the manifest
 * is built, so any pictures it appends to `parts` are both listed in the manifest and stored in
 * the zip. textProperties and openDocumentNamespaces return strings that callers splice into their
 * own XML.
 */
#include "platform/report/export/OpenDocumentPackage.h"

#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/ZipPackage.h"

namespace platform::report {

QString openDocumentNamespaces()
{
    // The string also carries office:version, so it forms the whole attribute list of a root
    // element, as meta.xml's office:document-meta uses it below.
    return QStringLiteral(
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" office:version=\"1.2\"");
}

// The text properties of an OpenDocument style for a font and colour.
QString textProperties(const FontSpec& f, const QColor& color)
{
    // The size keeps two decimals, so 10.5 points becomes "10.50pt"; an invalid colour falls back
    // to black, and the family is escaped because it lands inside an attribute.
    QString p = QStringLiteral("<style:text-properties fo:font-family=\"%1\" fo:font-size=\"%2\" fo:color=\"%3\"")
                    .arg(xmlEscaped(f.family), QString::number(f.pointSize, 'f', 2) + QStringLiteral("pt"), color.isValid() ? color.name() : QStringLiteral("#000000"));
    if (f.bold)
        p += QStringLiteral(" fo:font-weight=\"bold\"");
    if (f.italic)
        p += QStringLiteral(" fo:font-style=\"italic\"");
    // The underline takes its colour from the text rather than a colour of its own.
    if (f.underline)
        p += QStringLiteral(" style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
                            "style:text-underline-color=\"font-color\"");
    if (f.strikeOut)
        p += QStringLiteral(" style:text-line-through-style=\"solid\"");
    return p + QStringLiteral("/>");
}

QByteArray openDocumentPackage(OpenDocumentParts& parts,
                               const std::function<void(ZipPackage& zip, int contentPart)>& writeContent)
{
    ZipPackage zip;
    zip.add(QStringLiteral("mimetype"), parts.mimeType.toLatin1(), true);
    // The callback gets the index that begin() returned for content.xml and writes that entry
    // itself; it runs before the manifest so it can still add to parts.pictures.
    writeContent(zip, zip.begin(QStringLiteral("content.xml")));
    QString pictureEntries;
    for (const auto& pic : parts.pictures)
        pictureEntries += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"image/png\"/>")
                              .arg(xmlEscaped(pic.first));
    zip.add(QStringLiteral("META-INF/manifest.xml"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                           "manifest:version=\"1.2\">"
                           "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"%1\"/>"
                           "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                           "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
                           "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
                           "%2</manifest:manifest>\n")
                .arg(parts.mimeType, pictureEntries));
    // Pictures go in with the same flag as the mimetype entry, after the manifest that names them.
    for (const auto& pic : parts.pictures)
        zip.add(pic.first, pic.second, true);
    // The one creator string fills initial-creator, creator and generator alike.
    zip.add(QStringLiteral("meta.xml"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta %1><office:meta>"
                           "<dc:title>%2</dc:title><meta:initial-creator>%3</meta:initial-creator>"
                           "<dc:creator>%3</dc:creator><dc:language>%4</dc:language>"
                           "<meta:generator>%3</meta:generator></office:meta></office:document-meta>\n")
                .arg(openDocumentNamespaces(), xmlEscaped(parts.title), xmlEscaped(parts.creator),
                     xmlEscaped(parts.language)));
    zip.add(QStringLiteral("styles.xml"), parts.styles);
    return zip.finish();
}

} // namespace platform::report
