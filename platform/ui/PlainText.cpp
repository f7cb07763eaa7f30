/*
 * Escapes tool-tip text that Qt would take for rich text; other text passes unchanged.
 */
#include "platform/ui/PlainText.h"

#include <QTextDocument>

namespace platform::ui {

QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace platform::ui
