#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace platform {

// Base of every error the program raises; carries its text for message boxes.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The silent abort: ends the running command without any message.
class SilentAbort : public Exception {
public:
    SilentAbort();
};

// The text of any caught error, for the message boxes.
QString errorText(const std::exception& e);

} // namespace platform
