/*
 * Stores the message both as text and as UTF-8 bytes, whose pointer what() returns while the
 * exception lives.
 */
#include "platform/core/Exception.h"

namespace platform {

Exception::Exception(const QString& message) : m_message(message), m_utf8(message.toUtf8()) {}

SilentAbort::SilentAbort() : Exception(QStringLiteral("Operation aborted")) {}

QString errorText(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

} // namespace platform
