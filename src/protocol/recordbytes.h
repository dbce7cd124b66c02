/*
 * Converts numbers to and from the byte order of controller records by shifting, so the result
 * does not depend on the host's own order. The wider and signed forms rest on the unsigned ones,
 * and floating-point values travel as their raw bits through the integer functions.
 */
#pragma once

#include "protocol/linktypes.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>

// Little-endian field writers and readers of controller records. Writers append to a record
// under construction; readers take a pointer that the caller has checked to hold enough bytes.
namespace recbytes {

inline void putU8(QByteArray &b, uint8_t v)
{
    b.append(static_cast<char>(v));
}
inline void putOpcode(QByteArray &b, RequestType type)
{
    putU8(b, opcodeByte(type));
}
inline void putBool(QByteArray &b, bool v)
{
    putU8(b, v ? 1 : 0);
}
inline void putU16(QByteArray &b, uint16_t v)
{
    const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    b.append(bytes, 2);
}
inline void putU32(QByteArray &b, uint32_t v)
{
    const char bytes[4]
            = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    b.append(bytes, 4);
}
inline void putI32(QByteArray &b, int32_t v)
{
    // The cast keeps the two's complement bits: -1 goes out as four bytes 0xFF, and i32 turns them
    // back into -1.
    putU32(b, static_cast<uint32_t>(v));
}
inline void putU64(QByteArray &b, uint64_t v)
{
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(v >> (8 * i));
    b.append(bytes, 8);
}
// Doubles are narrowed to the nearest single-precision value.
inline void putF32(QByteArray &b, double v)
{
    const float f = static_cast<float>(v);
    uint32_t raw;
    // Copied bit by bit: reading the float through an integer pointer would be undefined
    // behaviour.
    std::memcpy(&raw, &f, sizeof raw);
    putU32(b, raw);
}
inline void putF64(QByteArray &b, double v)
{
    uint64_t raw;
    std::memcpy(&raw, &v, sizeof raw);
    putU64(b, raw);
}

inline uint8_t u8(const char *p)
{
    // char may be signed: without the cast a byte 0xFF would widen to -1, and its sign bits would
    // overwrite the higher bytes that u16 and u32 combine with it.
    return static_cast<uint8_t>(*p);
}
inline int8_t i8(const char *p)
{
    return static_cast<int8_t>(*p);
}
inline uint16_t u16(const char *p)
{
    return static_cast<uint16_t>(u8(p) | (u8(p + 1) << 8));
}
inline int16_t i16(const char *p)
{
    return static_cast<int16_t>(u16(p));
}
inline uint32_t u32(const char *p)
{
    return uint32_t(u8(p)) | (uint32_t(u8(p + 1)) << 8) | (uint32_t(u8(p + 2)) << 16) | (uint32_t(u8(p + 3)) << 24);
}
inline int32_t i32(const char *p)
{
    return static_cast<int32_t>(u32(p));
}
inline uint64_t u64(const char *p)
{
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return uint64_t(u32(p)) | (uint64_t(u32(p + 4)) << 32);
}
inline float f32(const char *p)
{
    const uint32_t raw = u32(p);
    float f;
    std::memcpy(&f, &raw, sizeof f);
    return f;
}
inline double f64(const char *p)
{
    const uint64_t raw = u64(p);
    double d;
    std::memcpy(&d, &raw, sizeof d);
    return d;
}

} // namespace recbytes
