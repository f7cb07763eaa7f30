#include "platform/script/ScriptError.h"

namespace platform::script {

namespace {
QString fullMessage(const QString& reason, const QString& expression, int position)
{
    if (position <= 0)
        return reason;
    // A long expression is shown by its start; expression() keeps it whole.
    const int shown = 200;
    const QString text = expression.size() > shown ? expression.left(shown) + QStringLiteral("...") : expression;
    return QStringLiteral("Erro na expressão \"%1\" na posição %2: %3").arg(text).arg(position).arg(reason);
}
} // namespace

ScriptError::ScriptError(const QString& reason, const QString& expression, int position)
    : platform::Exception(fullMessage(reason, expression, position))
    , m_reason(reason)
    , m_expression(expression)
    , m_position(position)
{
}

} // namespace platform::script
