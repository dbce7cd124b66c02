#include "bootloader/firmware2xreply.h"

#include <QtEndian>
#include <cstring>

bool Firmware2xReply::fromBytes(const QByteArray &data, Firmware2xReply &out)
{
    if (data.size() < kMinSize)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    if (qFromLittleEndian<uint32_t>(p) != kMagic)
        return false;

    Firmware2xReply r;
    r.raw = data.left(kMaxSize);
    const int size = r.raw.size();
    r.magic = kMagic;
    r.recordVersion = p[4];
    r.deviceType = qFromLittleEndian<uint32_t>(p + 5);
    r.recordKind = qFromLittleEndian<uint32_t>(p + 9);
    r.serialNumber = qFromLittleEndian<uint64_t>(p + 17);
    r.fmwMajor = qFromLittleEndian<uint16_t>(p + 105);
    r.fmwMinor = qFromLittleEndian<uint16_t>(p + 107);
    r.fmwPatch = qFromLittleEndian<uint16_t>(p + 109);

    // The name field runs from offset 73 up to the firmware version at 105.
    const int nameEnd = qMin(size, 105);
    int length = 0;
    while (73 + length < nameEnd && p[73 + length] != 0)
        ++length;
    r.name = QString::fromLatin1(reinterpret_cast<const char *>(p + 73), length);

    if (size >= kMaxSize) {
        r.hasMac = true;
        std::memcpy(r.mac, p + 117, 6);
    }
    out = r;
    return true;
}
