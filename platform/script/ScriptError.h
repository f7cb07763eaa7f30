#pragma once
#include "platform/core/Exception.h"

namespace platform::script {

// An error of a script: a compile error of an expression, a conversion error, or an
// error raised by a function. When it comes from an expression it names the expression
// text and the position (1-based character) where it happened.
class ScriptError : public platform::Exception {
public:
    explicit ScriptError(const QString& reason, const QString& expression = QString(), int position = 0);
    const QString& reason() const { return m_reason; }
    const QString& expression() const { return m_expression; }
    int position() const { return m_position; }
    bool hasLocation() const { return m_position > 0; }

private:
    QString m_reason;
    QString m_expression;
    int m_position = 0;
};

// A value that cannot be converted to the kind needed.
class ConversionError : public ScriptError {
public:
    explicit ConversionError(const QString& reason) : ScriptError(reason) {}
};

} // namespace platform::script
