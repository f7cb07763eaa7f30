#pragma once
#include "platform/report/PreparedReport.h"

#include <QString>
#include <QTextDocument>
#include <QVector>

class QPainter;

// Formatted text of the rich-text object. Templates store it as a small subset of HTML:
// paragraphs <p> (align left, center, right or justify), line breaks <br>, <b>, <i>, <u>,
// <s>, and <span style="color:#RRGGBB; font-size:Npt; font-family:Name">; everything else is
// dropped when the text is read. Resources (pictures, links to files) are never loaded.
namespace platform::report {

// A document that never reads a resource: a template is outside input, and a picture or
// style sheet named in it must not make the program open files. Every document that holds
// a template's formatted text is one of these.
class SafeTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// A font family as a style may name it: letters, digits, blanks, "-" and "_" (no quote, ";" or
// parenthesis can end the declaration or start another).
QString richTextFamilyName(const QString& family);

// The subset of HTML for a document's text and formats.
QString richTextFromDocument(const QTextDocument& document);
// Fills a document with formatted text (HTML of any kind; only what the subset keeps is used).
// The document's default font is the report's Arial 10.
void loadRichText(QTextDocument& document, const QString& html);
// The text without its formats (paragraphs on lines of their own).
QString richTextPlain(const QString& html);
// An expression as written inside formatted text, with its HTML entities read back.
QString richTextExpression(QString text);
// Reduces any HTML to the subset.
QString normalizeRichText(const QString& html);
// Height in points of the text laid out at a width in points.
double richTextHeight(const QString& html, double width);

// The lines of formatted text laid out at a width in points: their tops and bottoms (the
// bottom of each is the top of the next, the last one's the end of the text) and where each
// starts in the text's document, whose length is `end`.
struct RichTextLines {
    QVector<double> tops, bottoms;
    QVector<int> starts;
    int end = 0;
};
RichTextLines richTextLines(const QString& html, double width);
// The part of the text between two positions of richTextLines (a paragraph cut there goes
// on as a paragraph of its own, with its format), in the subset.
QString richTextPart(const QString& html, int from, int to);

// Draws formatted text in its rectangle (clipped to it); the painter is in points.
void drawRichText(QPainter& painter, const RichTextItem& item);

} // namespace platform::report
