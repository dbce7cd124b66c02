#include "bootloader/bootloaderframes.h"
#include "bootloader/firmwareimage.h"
#include "protocol/crc32.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <cstring>

namespace {

// A firmware file as the image maker writes it: the header's CRC word over the header with the
// word zero, the board identifier at 50 (the rest of the header filled without zero bytes when
// 'terminated' is false), the header enciphered, then the body.
QByteArray craftImage(const QByteArray &boardId, int bodySize = 520, bool breakCrc = false, bool terminated = true)
{
    QByteArray image(kBootImageHeaderSize + bodySize, '\0');
    for (int i = 4; i < image.size(); ++i)
        image[i] = static_cast<char>(1 + (i * 13) % 250);
    std::memcpy(image.data() + 50, boardId.constData(), static_cast<size_t>(boardId.size()));
    if (terminated)
        image[50 + boardId.size()] = '\0';
    auto *p = reinterpret_cast<uchar *>(image.data());
    qToLittleEndian<uint32_t>(0, p);
    qToLittleEndian<uint32_t>(crc32(image.left(kBootImageHeaderSize)), p);
    if (breakCrc)
        p[2] ^= 0x01;
    EXPECT_TRUE(encipherFirmwareHeader(image));
    return image;
}

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name)
    {
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had = false;
};

} // namespace

TEST(FirmwareImage, CheckTable)
{
    QByteArray noTerminator = craftImage(QByteArray(kBootImageHeaderSize - 50, 'z'), 0, false, false);
    struct Case
    {
        const char *what;
        QByteArray file;
        FirmwareCheck result;
        int kind;
    } cases[] = {
            {"IP-K", craftImage("zerbin-ip-kv2"), FirmwareCheck::Accepted, 0},
            {"IP-W", craftImage("zerbin-ip-wv2"), FirmwareCheck::Accepted, 1},
            {"IP-R", craftImage("zerbin-ip-rv2"), FirmwareCheck::Accepted, 2},
            {"IP-RIO", craftImage("zerbin-ip-rio"), FirmwareCheck::Accepted, 3},
            {"IP-T", craftImage("zerbin-ip-t"), FirmwareCheck::Accepted, 4},
            {"IP-WX2", craftImage("zerbin-ip-wx2"), FirmwareCheck::Accepted, 5},
            {"capitals", craftImage("ZERBIN-IP-KV2"), FirmwareCheck::Accepted, 0},
            {"header only", craftImage("zerbin-ip-rv2", 0), FirmwareCheck::Accepted, 2},
            {"wrong CRC, valid board", craftImage("zerbin-ip-rv2", 520, true), FirmwareCheck::Corrupted, -1},
            {"one character off", craftImage("zerbin-ip-rv3"), FirmwareCheck::Unrecognised, -1},
            {"longer", craftImage("zerbin-ip-rv2x"), FirmwareCheck::Unrecognised, -1},
            {"older board", craftImage("zerbin-ip-nx"), FirmwareCheck::Unrecognised, -1},
            {"empty identifier", craftImage(""), FirmwareCheck::Unrecognised, -1},
            {"no zero byte in the header", noTerminator, FirmwareCheck::Unrecognised, -1},
            {"empty file", QByteArray(), FirmwareCheck::Corrupted, -1},
            {"one byte short", craftImage("zerbin-ip-rv2", 0).left(kBootImageHeaderSize - 1), FirmwareCheck::Corrupted,
             -1},
            {"plain text", QByteArray("zerbin-ip-rv2\n"), FirmwareCheck::Corrupted, -1},
            {"not enciphered", QByteArray(kBootImageHeaderSize + 260, '\0'), FirmwareCheck::Corrupted, -1},
    };
    for (Case &c : cases) {
        const QByteArray original = c.file;
        int kind = -1;
        EXPECT_EQ(checkFirmwareImage(c.file, &kind), c.result) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(c.file.size(), original.size()) << c.what;
        // The body goes to the controller as the file has it.
        EXPECT_EQ(c.file.mid(kBootImageHeaderSize), original.mid(kBootImageHeaderSize)) << c.what;
    }
}

TEST(FirmwareImage, AcceptedHeaderKeepsItsCrcWordAndDeciphersTheSameTwice)
{
    const QByteArray file = craftImage("zerbin-ip-wx2");
    QByteArray first = file;
    QByteArray second = file;
    ASSERT_EQ(checkFirmwareImage(first), FirmwareCheck::Accepted);
    ASSERT_EQ(checkFirmwareImage(second), FirmwareCheck::Accepted);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(firmwareHeaderCrcMatches(first));
    EXPECT_NE(qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(first.constData())), 0u);
    EXPECT_EQ(firmwareBoardId(first), QStringLiteral("zerbin-ip-wx2"));
}

TEST(FirmwareImage, BoardIdIsReadWithinTheHeaderOnly)
{
    // A zero byte only in the body does not end the identifier.
    QByteArray image(kBootImageHeaderSize + 16, 'a');
    image[kBootImageHeaderSize + 3] = '\0';
    EXPECT_TRUE(firmwareBoardId(image).isNull());
    image[kBootImageHeaderSize - 1] = '\0';
    EXPECT_EQ(firmwareBoardId(image), QString(kBootImageHeaderSize - 51, QLatin1Char('a')));
    EXPECT_TRUE(firmwareBoardId(QByteArray(100, '\0')).isNull());
}

TEST(FirmwareImage, ModelNames)
{
    const struct
    {
        int kind;
        const char *name;
    } cases[] = {{0, "Zerbin/IP-K"}, {1, "Zerbin/IP-W"},   {2, "Zerbin/IP-R"}, {3, "Zerbin/IP-RIO"},
                 {4, "Zerbin/IP-T"}, {5, "Zerbin/IP-WX2"}, {7, "unknown (7)"}, {-1, "unknown (-1)"}};
    for (const auto &c : cases)
        EXPECT_EQ(firmwareModelName(c.kind), QLatin1String(c.name)) << c.kind;
}

TEST(FirmwareImage, KeyAndVectorAreSettings)
{
    const QByteArray made = craftImage("zerbin-ip-rv2");
    {
        // Another key: images made with the built-in one no longer pass, images made with it do.
        ScopedEnv key(firmwareKeyVariable, "0123456789abcdef0123456789ABCDEF");
        EXPECT_EQ(firmwareHeaderKey(), QByteArray("0123456789abcdef0123456789ABCDEF"));
        QByteArray old = made;
        EXPECT_EQ(checkFirmwareImage(old), FirmwareCheck::Corrupted);
        QByteArray own = craftImage("zerbin-ip-rv2");
        EXPECT_EQ(checkFirmwareImage(own), FirmwareCheck::Accepted);
    }
    {
        ScopedEnv iv(firmwareIvVariable, "fedcba9876543210");
        QByteArray old = made;
        EXPECT_EQ(checkFirmwareImage(old), FirmwareCheck::Corrupted);
    }
    {
        // Values of the wrong length are ignored: the built-in pair applies.
        ScopedEnv key(firmwareKeyVariable, "short");
        ScopedEnv iv(firmwareIvVariable, "0123456789abcdef0");
        EXPECT_EQ(firmwareHeaderKey().size(), 32);
        EXPECT_EQ(firmwareHeaderIv().size(), 16);
        QByteArray old = made;
        EXPECT_EQ(checkFirmwareImage(old), FirmwareCheck::Accepted);
    }
    QByteArray again = made;
    EXPECT_EQ(checkFirmwareImage(again), FirmwareCheck::Accepted);
}
