#pragma once

#include <QString>
#include <stdexcept>

// The text exception thrown by descriptor text constructors. what() and message() carry the
// fixed message ("Wrong module id", "Unknown port type", ...).
class DescriptorError : public std::runtime_error
{
public:
    explicit DescriptorError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
