/*
 * Splits a template into literal parts and bracketed-expression parts: splitTemplate finds each
 * opening bracket, matchingClose finds its partner, and appendLiteral merges neighbouring literal
 * runs. hasExpressions runs the full split and reports whether any expression part came out.
 */
#include "platform/script/TemplateText.h"

namespace platform::script {

namespace {

// Index of the bracket that closes the one at `open`, or -1.
int matchingClose(const QString& text, int openIndex, QChar open, QChar close)
{
    int depth = 0;
    QChar quote;
    for (int i = openIndex; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // The quote test skips openIndex itself; inside quotes every character, brackets included,
        // is passed over until the same quote character comes back.
        if (i > openIndex && (c == QLatin1Char('\'') || c == QLatin1Char('"'))) {
            quote = c;
        } else if (c == open) {
            ++depth;
        } else if (c == close) {
            // The bracket at openIndex counts as depth 1; e.g. '[a[b]c]' from 0 returns 6.
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

void appendLiteral(QVector<TemplatePart>& parts, const QString& text, int offset)
{
    if (text.isEmpty())
        return;
    if (!parts.isEmpty() && !parts.last().isExpression) {
        parts.last().text += text;
        return;
    }
    parts.append(TemplatePart{false, text, offset});
}

} // namespace

QVector<TemplatePart> splitTemplate(const QString& text, QChar open, QChar close)
{
    QVector<TemplatePart> parts;
    int i = 0;
    while (i < text.size()) {
        const int o = text.indexOf(open, i);
        if (o < 0) {
            appendLiteral(parts, text.mid(i), i);
            break;
        }
        const int c = matchingClose(text, o, open, close);
        if (c < 0) {
            appendLiteral(parts, text.mid(i), i);
            break;
        }
        appendLiteral(parts, text.mid(i, o - i), i);
        const QString expr = text.mid(o + 1, c - o - 1);
        // A blank expression such as '[ ]' stays literal, brackets included, and joins the text
        // before it.
        if (expr.trimmed().isEmpty())
            appendLiteral(parts, text.mid(o, c - o + 1), o);
        else
            parts.append(TemplatePart{true, expr, o + 1});
        i = c + 1;
    }
    return parts;
}

bool hasExpressions(const QString& text, QChar open, QChar close)
{
    for (const TemplatePart& p : splitTemplate(text, open, close))
        if (p.isExpression)
            return true;
    return false;
}

} // namespace platform::script
