#pragma once

#include <QByteArray>

#include <cstdint>

// A one-byte array holding the given byte: the start of a request record (its opcode).
inline QByteArray byteArrayFromByte(uint8_t byte)
{
    return QByteArray(1, static_cast<char>(byte));
}
