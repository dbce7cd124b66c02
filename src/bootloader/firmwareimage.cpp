#include "bootloader/firmwareimage.h"

#include "bootloader/bootloaderframes.h"
#include "bootloader/bootloaderlog.h"
#include "protocol/crc32.h"

#include <QtEndian>
#include <cstring>
#include <mbedtls/aes.h>

namespace {

// The built-in pair, with which the firmware images are made.
const char kDefaultKey[] = "Tovek.qz.Tovek.qz.Tovek.qz.Tovek";
const char kDefaultIv[] = "Q8m3Vz6Kr1Tw4Np9";
static_assert(sizeof(kDefaultKey) == 33, "AES-256 key of 32 characters");
static_assert(sizeof(kDefaultIv) == 17, "initialisation vector of 16 characters");

constexpr int kBoardIdOffset = 50;

QByteArray configured(const char *variable, const char *fallback, int length)
{
    const QByteArray value = qgetenv(variable);
    if (value.size() == length)
        return value;
    if (!value.isEmpty())
        qCWarning(lcBootloader) << variable << "must hold" << length << "bytes; the built-in value is used";
    return QByteArray(fallback, length);
}

bool cipherHeader(QByteArray &image, bool encipher)
{
    if (image.size() < kBootImageHeaderSize)
        return false;
    QByteArray key = firmwareHeaderKey();
    QByteArray ivText = firmwareHeaderIv();
    unsigned char iv[16];
    std::memcpy(iv, ivText.constData(), sizeof(iv));
    unsigned char out[kBootImageHeaderSize];
    mbedtls_aes_context ctx;
    mbedtls_aes_init(&ctx);
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    bool ok = (encipher ? mbedtls_aes_setkey_enc(&ctx, keyBytes, 256) : mbedtls_aes_setkey_dec(&ctx, keyBytes, 256))
              == 0;
    ok = ok
         && mbedtls_aes_crypt_cbc(&ctx, encipher ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT, kBootImageHeaderSize, iv,
                                  reinterpret_cast<const unsigned char *>(image.constData()), out)
                    == 0;
    mbedtls_aes_free(&ctx);
    key.fill('\0');
    ivText.fill('\0');
    std::memset(iv, 0, sizeof(iv));
    if (ok)
        image.replace(0, kBootImageHeaderSize, reinterpret_cast<const char *>(out), kBootImageHeaderSize);
    return ok;
}

struct BoardEntry
{
    const char *boardId;
    int kind;
    const char *model;
};

// By kind; the image maker's names.
const BoardEntry kBoards[] = {
        {"zerbin-ip-kv2", 0, "Zerbin/IP-K"}, {"zerbin-ip-wv2", 1, "Zerbin/IP-W"},
        {"zerbin-ip-rv2", 2, "Zerbin/IP-R"}, {"zerbin-ip-rio", 3, "Zerbin/IP-RIO"},
        {"zerbin-ip-t", 4, "Zerbin/IP-T"},   {"zerbin-ip-wx2", 5, "Zerbin/IP-WX2"},
};

} // namespace

QByteArray firmwareHeaderKey()
{
    return configured(firmwareKeyVariable, kDefaultKey, 32);
}

QByteArray firmwareHeaderIv()
{
    return configured(firmwareIvVariable, kDefaultIv, 16);
}

bool decipherFirmwareHeader(QByteArray &image)
{
    return cipherHeader(image, false);
}

bool encipherFirmwareHeader(QByteArray &image)
{
    return cipherHeader(image, true);
}

bool firmwareHeaderCrcMatches(const QByteArray &image)
{
    if (image.size() < kBootImageHeaderSize)
        return false;
    QByteArray header = image.left(kBootImageHeaderSize);
    auto *p = reinterpret_cast<uchar *>(header.data());
    const uint32_t stored = qFromLittleEndian<uint32_t>(p);
    qToLittleEndian<uint32_t>(0, p);
    return crc32(header) == stored;
}

QString firmwareBoardId(const QByteArray &image)
{
    if (image.size() < kBootImageHeaderSize)
        return QString();
    const char *begin = image.constData() + kBoardIdOffset;
    const void *end = std::memchr(begin, '\0', kBootImageHeaderSize - kBoardIdOffset);
    if (!end)
        return QString();
    return QString(QLatin1String(begin, static_cast<const char *>(end)));
}

int firmwareKindFromBoardId(const QString &boardId)
{
    const QString lower = boardId.toLower();
    for (const BoardEntry &e : kBoards)
        if (lower == QLatin1String(e.boardId))
            return e.kind;
    return -1;
}

QString firmwareModelName(int kind)
{
    for (const BoardEntry &e : kBoards)
        if (e.kind == kind)
            return QLatin1String(e.model);
    return QStringLiteral("unknown (%1)").arg(kind);
}

FirmwareCheck checkFirmwareImage(QByteArray &image, int *kind)
{
    if (!decipherFirmwareHeader(image) || !firmwareHeaderCrcMatches(image))
        return FirmwareCheck::Corrupted;
    const int found = firmwareKindFromBoardId(firmwareBoardId(image));
    if (found < 0)
        return FirmwareCheck::Unrecognised;
    if (kind)
        *kind = found;
    return FirmwareCheck::Accepted;
}
