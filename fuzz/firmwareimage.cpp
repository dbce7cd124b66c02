// Firmware files ("*.hnfmw") that the user picks in hnuploader, and the images the firmware upload
// dialog reads: the header check must never read outside the file, never change its size or its
// body, and accept only a header whose CRC holds and whose board it knows.
//
// Input: byte 0 even, the file as is. Odd: the rest is a file whose header the harness enciphers
// first (with bit 1 also sealing the CRC word), so the fuzzer reaches the checks after the
// deciphering.
#include "bootloader/firmwareimage.h"
#include "bootloader/bootloaderframes.h"
#include "protocol/crc32.h"
#include "support/fuzzsupport.h"

#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    QByteArray file(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if ((mode & 1) && file.size() >= kBootImageHeaderSize) {
        if (mode & 2) {
            auto *p = reinterpret_cast<uchar *>(file.data());
            qToLittleEndian<uint32_t>(0, p);
            qToLittleEndian<uint32_t>(crc32(file.left(kBootImageHeaderSize)), p);
        }
        fuzz::check(encipherFirmwareHeader(file), "a whole header enciphers");
    }

    QByteArray image = file;
    int kind = -1;
    const FirmwareCheck result = checkFirmwareImage(image, &kind);
    fuzz::check(image.size() == file.size(), "the check keeps the file's size");
    fuzz::check(image.mid(kBootImageHeaderSize) == file.mid(kBootImageHeaderSize), "the body is not touched");
    switch (result) {
    case FirmwareCheck::Accepted:
        fuzz::check(kind >= 0 && kind <= 5, "an accepted file names a known board");
        fuzz::check(firmwareHeaderCrcMatches(image), "an accepted header's CRC holds");
        fuzz::check(firmwareKindFromBoardId(firmwareBoardId(image)) == kind, "the board read again is the same");
        break;
    case FirmwareCheck::Unrecognised:
        fuzz::check(kind == -1 && firmwareHeaderCrcMatches(image), "only a sound header is read for its board");
        break;
    case FirmwareCheck::Corrupted:
        fuzz::check(kind == -1, "a corrupted file names no board");
        break;
    }
    return 0;
}
