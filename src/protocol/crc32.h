#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// CRC-32 of every controller protocol: IEEE 802.3, reflected (polynomial 0xEDB88320),
// register initialised to 0xFFFFFFFF and inverted at the end. crc32 of no bytes is 0.
uint32_t crc32(const void *data, size_t length);
uint32_t crc32(const QByteArray &data);
