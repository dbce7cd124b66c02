/*
 * Pins crc32 to known results for empty, text, all-zero and hex-decoded input, the last two eight
 * bytes long.
 */
#include "protocol/crc32.h"

#include <gtest/gtest.h>

TEST(Crc32, KnownVectors)
{
    EXPECT_EQ(crc32(QByteArray()), 0u);
    EXPECT_EQ(crc32(QByteArray("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(QByteArray(8, '\0')), 0x6522DF69u);
    const QByteArray boardQuery = QByteArray::fromHex("0200000000000000");
    EXPECT_EQ(crc32(boardQuery), 0x2707D814u);
}
