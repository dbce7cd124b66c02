#include "link/zerbindescriptor.h"

#include <algorithm>
#include <cstring>

namespace {

// Text of a fixed-width ASCII field: up to the first NUL, never beyond the field.
QString fixedText(const char *field, int width)
{
    int len = 0;
    while (len < width && field[len] != '\0')
        ++len;
    return QString::fromLatin1(field, len);
}

} // namespace

QString DeviceDetails::modelText() const
{
    return fixedText(model, sizeof(model));
}

QString DeviceDetails::cpuModelText() const
{
    return fixedText(cpuModel, sizeof(cpuModel));
}

void DeviceDetails::setModelText(const QString &text)
{
    std::memset(model, 0, sizeof(model));
    const QByteArray latin = text.toLatin1();
    std::memcpy(model, latin.constData(), std::min<size_t>(latin.size(), sizeof(model)));
}

uint64_t DeviceDetails::serialNumber() const
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | serial[i];
    return value;
}

void DeviceDetails::setSerialNumber(uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        serial[i] = uint8_t(value & 0xFF);
        value >>= 8;
    }
}

QString DeviceDetails::fpgaVersionText() const
{
    return QStringLiteral("%1.%2").arg(fpgaVersion >> 4).arg(fpgaVersion & 0x0F);
}

bool UdpServerDescriptor::fromAnswerRecord(const QByteArray &record, const QHostAddress &sender)
{
    if (record.size() < AnswerRecordSize)
        return false;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(record.constData());
    uint64_t serial = 0;
    for (int i = 7; i >= 0; --i)
        serial = (serial << 8) | p[i];
    address = sender;
    serialNumber = serial;
    fmwVersion = static_cast<uint16_t>(p[8] | (p[9] << 8));
    std::copy(p + 10, p + 16, mac.begin());
    name = fixedText(record.constData() + 16, 16);
    serverName = fixedText(record.constData() + 32, 16);
    return true;
}

QString UdpServerDescriptor::serialNumberText() const
{
    if (serialNumber == 0xFFFFFFFFFFFFFFFFull)
        return QStringLiteral("NOT-SET");
    return QStringLiteral("%1").arg(static_cast<qulonglong>(serialNumber), 11, 10, QLatin1Char('0'));
}

QString UdpServerDescriptor::macText() const
{
    return QStringLiteral("%1:%2:%3:%4:%5:%6")
            .arg(mac[0], 2, 16, QLatin1Char('0'))
            .arg(mac[1], 2, 16, QLatin1Char('0'))
            .arg(mac[2], 2, 16, QLatin1Char('0'))
            .arg(mac[3], 2, 16, QLatin1Char('0'))
            .arg(mac[4], 2, 16, QLatin1Char('0'))
            .arg(mac[5], 2, 16, QLatin1Char('0'))
            .toUpper();
}

QString UdpServerDescriptor::fmwVersionText() const
{
    return fmwVersionText(fmwVersion);
}

QString UdpServerDescriptor::fmwVersionText(uint16_t version)
{
    return QString::asprintf("%d.%d%02d", (version >> 12) & 0xF, (version >> 8) & 0xF, version & 0xFF);
}

void ZerbinDescriptor::setDetailsBytes(const char *data, int size)
{
    _details = DeviceDetails();
    std::memcpy(&_details, data, static_cast<size_t>(std::clamp(size, 0, DeviceDetails::Size)));
}

void ZerbinDescriptor::setFeaturesBytes(const char *data, int size)
{
    features = DeviceFeatures();
    std::memcpy(&features, data, static_cast<size_t>(std::clamp(size, 0, DeviceFeatures::Size)));
}
