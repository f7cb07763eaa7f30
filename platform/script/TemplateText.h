#pragma once
#include <QString>
#include <QVector>

namespace platform::script {

// One piece of a text with embedded expressions ("Total: [SUM(<DS."VALOR">)]").
struct TemplatePart {
    bool isExpression = false;
    QString text;   // the literal, or the expression without its brackets
    int offset = 0; // 0-based position of `text` in the whole template
};

// Splits a text into literal and expression parts. An expression runs from `open` to
// the matching `close`; brackets inside quoted texts ('...' or "...") and nested
// bracket pairs belong to the expression. An opening bracket without its close is
// kept as literal text. Adjacent literals are joined; empty expressions ("[]") are
// kept as literal text.
QVector<TemplatePart> splitTemplate(const QString& text, QChar open = QLatin1Char('['),
                                    QChar close = QLatin1Char(']'));

// True when the text holds at least one expression.
bool hasExpressions(const QString& text, QChar open = QLatin1Char('['), QChar close = QLatin1Char(']'));

} // namespace platform::script
