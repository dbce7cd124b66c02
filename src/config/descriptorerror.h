#pragma once

#include "config/textexception.h"

#include <QString>

// The text exception thrown by descriptor text constructors; its text is one of the fixed
// messages ("Wrong module id", "Unknown port type", ...). It is a TextException, so the
// program's error boundaries catch it with every other text error.
class DescriptorError : public TextException
{
public:
    explicit DescriptorError(const QString &message) : TextException(message) { }
    QString message() const { return text(); }
};
