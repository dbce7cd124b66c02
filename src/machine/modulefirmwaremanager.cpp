#include "machine/modulefirmwaremanager.h"
#include "machine/machinelog.h"

#include "base/boundedfile.h"
#include "config/enginesink.h"
#include "machine/module.h"
#include "protocol/crc32.h"

#include <QDebug>
#include <QtEndian>
#include <mbedtls/aes.h>

namespace {

// Default key of enciphered module firmware images: the images in circulation are enciphered
// with it, so an installation keeps it unless it ships images of its own.
const char defaultModuleFirmwareKey[] = "Zp4(Ry8;Kw2>Md6/Fs0<Vh5)Tn9:Lc3!";

// Header byte of the block count and the largest count whose size (count * 256 - 4) fits 32 bits.
constexpr int kBlockCountOffset = 176;
constexpr quint64 kMaxBlockCount = (quint64(1) << 32) / 256;

QString modelName(const ModuleDescriptor &m)
{
    return moduleModelName(m.moduleType);
}

} // namespace

ModuleFirmwareManager::ModuleFirmwareManager(QObject *parent)
    : QObject(parent), m_key(configuredFirmwareKey()), m_timeoutTimer(this), m_ignoreCleanupTimer(this)
{
    setFirmwareFile(SysModuleIO, QStringLiteral("://zerbin_io.hnmodfmw"));
    setFirmwareFile(SysModuleMPG, QStringLiteral("://zerbin_mpg.hnmodfmw"));
    setFirmwareFile(SysModuleENC, QStringLiteral("://zerbin_enc.hnmodfmw"));
    m_timeoutTimer.setInterval(3000);
    m_ignoreCleanupTimer.setInterval(2000);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &ModuleFirmwareManager::timeOut_SLOT);
    connect(&m_ignoreCleanupTimer, &QTimer::timeout, this, &ModuleFirmwareManager::ignoreCleanup_SLOT);
}

ModuleFirmwareManager::~ModuleFirmwareManager()
{
    // The image may hold deciphered frames; do not leave them in freed memory.
    m_image.fill('\0');
    m_key.fill('\0');
}

QByteArray ModuleFirmwareManager::configuredFirmwareKey()
{
    const QByteArray configured = qgetenv(moduleFirmwareKeyVariable);
    if (configured.size() == 32)
        return configured;
    if (!configured.isEmpty())
        qCWarning(lcMachine) << Q_FUNC_INFO << moduleFirmwareKeyVariable
                             << "must hold 32 bytes; the default key is used";
    return QByteArray(defaultModuleFirmwareKey, int(sizeof(defaultModuleFirmwareKey)) - 1);
}

void ModuleFirmwareManager::setFirmwareFile(int moduleType, const QString &path)
{
    m_imageCrcs.remove(moduleType);
    if (path.isEmpty()) {
        m_firmwareFiles.remove(moduleType);
        return;
    }
    m_firmwareFiles.insert(moduleType, path);
    // By the rule of outside files: a pipe in its place would keep the engine waiting for a writer.
    const boundedfile::Result file = boundedfile::read(path, boundedfile::kMaxFirmwareFileBytes);
    if (file.ok())
        m_imageCrcs.insert(moduleType, crc32(file.bytes));
    else if (file.status != boundedfile::Status::Missing) // a kind without its image has none yet
        qCWarning(lcMachine).noquote() << "module firmware image" << path << "not read:"
                                       << boundedfile::reasonText(file, boundedfile::kMaxFirmwareFileBytes);
}

void ModuleFirmwareManager::setFirmwareFile(int moduleType, const QString &path, uint32_t crc)
{
    setFirmwareFile(moduleType, path);
    if (!path.isEmpty())
        m_imageCrcs.insert(moduleType, crc);
}

bool ModuleFirmwareManager::recordedImageCrc(int moduleType, uint32_t *crc) const
{
    const auto it = m_imageCrcs.constFind(moduleType);
    if (it == m_imageCrcs.constEnd())
        return false;
    if (crc)
        *crc = it.value();
    return true;
}

void ModuleFirmwareManager::setFirmwareKey(const QByteArray &key)
{
    m_key = key;
}

void ModuleFirmwareManager::setTimerIntervals(int timeoutMs, int ignoreCleanupMs)
{
    m_timeoutTimer.setInterval(timeoutMs);
    m_ignoreCleanupTimer.setInterval(ignoreCleanupMs);
}

void ModuleFirmwareManager::clearIgnoreList()
{
    m_ignoreList.clear();
}

uint32_t ModuleFirmwareManager::headerChecksum(const uchar *frame)
{
    uint32_t sum = 0;
    for (int i = 0; i < kPayloadSize; ++i)
        sum += frame[i];
    return 1u - sum;
}

bool ModuleFirmwareManager::decipherFrame(uchar *frame, const QByteArray &key)
{
    if (key.size() != 32)
        return false;
    mbedtls_aes_context ctx;
    mbedtls_aes_init(&ctx);
    const bool ok = mbedtls_aes_setkey_dec(&ctx, reinterpret_cast<const uchar *>(key.constData()), 256) == 0;
    if (ok) {
        for (int p = kPayloadSize; p >= 0; --p) {
            for (int round = 0; round < 5; ++round)
                mbedtls_aes_crypt_ecb(&ctx, MBEDTLS_AES_DECRYPT, frame + p, frame + p);
        }
    }
    mbedtls_aes_free(&ctx);
    return ok;
}

bool ModuleFirmwareManager::isIgnored(const ModuleDescriptor &module) const
{
    for (const ModuleDescriptor &m : m_ignoreList) {
        if (m == module)
            return true;
    }
    return false;
}

void ModuleFirmwareManager::refuse(const ModuleDescriptor &module, const QString &reason)
{
    qCWarning(lcMachine) << Q_FUNC_INFO << "firmware image for module" << modelName(module) << module.moduleIndex
                         << "refused:" << reason;
    Q_EMIT moduleImageRefused_SIG(module, reason);
    sinkWarning(QStringLiteral("Module %1 %2: firmware image refused (%3); the module is not upgraded.")
                        .arg(modelName(module))
                        .arg(module.moduleIndex)
                        .arg(reason));
}

bool ModuleFirmwareManager::modFmwInit(const ModuleDescriptor &module)
{
    m_image.fill('\0');
    m_image.clear();
    const QString path = m_firmwareFiles.value(module.moduleType);
    if (path.isEmpty()) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "no firmware file for module:" << modelName(module);
        refuse(module, QStringLiteral("no firmware image for this module kind"));
        return false;
    }
    const boundedfile::Result file = boundedfile::read(path, boundedfile::kMaxFirmwareFileBytes);
    if (!file.ok()) {
        const QString reason = boundedfile::reasonText(file, boundedfile::kMaxFirmwareFileBytes);
        qCWarning(lcMachine) << Q_FUNC_INFO << "can't read file:" << path << reason;
        refuse(module, QStringLiteral("image file can't be read: ") + reason);
        return false;
    }
    m_image = file.bytes;
    // The whole image is checked before anything of it is used: it must be the image recorded
    // when it was added to the program.
    uint32_t recorded = 0;
    if (!recordedImageCrc(module.moduleType, &recorded)) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "no recorded checksum for image:" << path;
        refuse(module, QStringLiteral("image has no recorded checksum"));
        return false;
    }
    const uint32_t actual = crc32(m_image);
    if (actual != recorded) {
        qCCritical(lcMachine) << Q_FUNC_INFO << "image checksum mismatch:" << path
                              << QString::asprintf("0x%08x != 0x%08x", actual, recorded);
        refuse(module, QStringLiteral("image checksum mismatch"));
        return false;
    }
    if (m_image.size() < kFrameSize) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "file is too small! < sizeof(AppFrame)";
        refuse(module, QStringLiteral("image is smaller than one frame"));
        return false;
    }
    auto *frame = reinterpret_cast<uchar *>(m_image.data());
    const uint32_t stored = qFromLittleEndian<quint32>(frame + kPayloadSize);
    uint32_t sum = headerChecksum(frame);
    if (sum == stored) {
        m_encrypted = false;
        qCDebug(lcMachine) << Q_FUNC_INFO << "AppHeader checksum match:" << QString::asprintf("0x%08x", sum)
                           << "(encryption OFF)";
        return true;
    }
    if (decipherFrame(frame, m_key)) {
        sum = headerChecksum(frame);
        if (sum == qFromLittleEndian<quint32>(frame + kPayloadSize)) {
            m_encrypted = true;
            qCDebug(lcMachine) << Q_FUNC_INFO << "AppHeader checksum match:" << QString::asprintf("0x%08x", sum)
                               << "(encryption ON)";
            return true;
        }
    }
    qCCritical(lcMachine) << Q_FUNC_INFO << "App header checksum error!";
    refuse(module, QStringLiteral("image header checksum error"));
    return false;
}

bool ModuleFirmwareManager::readHeader(const ModuleDescriptor &module)
{
    const auto *h = reinterpret_cast<const uchar *>(m_image.constData());
    const int v0 = module.moduleType == SysModuleIO ? 9 : 10;
    auto digit = [&](int at) {
        return int(h[at]) - '0';
    };
    m_imageVersion = uint16_t(100 * digit(v0) + 10 * digit(v0 + 2) + digit(v0 + 3));

    // A block count of zero, or one whose size would wrap 32 bits, would announce a bogus
    // upload size to the module: such an image is never sent.
    const quint64 blocks = qFromLittleEndian<quint32>(h + kBlockCountOffset);
    if (blocks == 0) {
        refuse(module, QStringLiteral("image announces no data (block count 0)"));
        return false;
    }
    if (blocks > kMaxBlockCount) {
        refuse(module, QStringLiteral("image size does not fit 32 bits"));
        return false;
    }
    m_totalSize = uint32_t(blocks * 256 - 4);
    return true;
}

void ModuleFirmwareManager::setEnable_SLOT(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    qCDebug(lcMachine) << Q_FUNC_INFO << "ModuleFirmwareManager" << (enable ? "enabled" : "disabled");
}

void ModuleFirmwareManager::moduleBootStateUpdate_SLOT(ModuleDescriptor module, uint16_t fmwVersion,
                                                       ModuleBootState bootState, uint32_t progSeqNr)
{
    if (m_state != Inactive && module != m_current)
        return;
    if (isIgnored(module))
        return;
    if (!m_enabled)
        return;
    m_timeoutTimer.start();

    switch (m_state) {
    case Inactive:
        if (m_current == ModuleDescriptor()) {
            m_current = module;
            m_state = Check;
        } else {
            m_current = ModuleDescriptor();
        }
        break;

    case Check:
        if (!modFmwInit(module) || !readHeader(module)) {
            qCWarning(lcMachine) << Q_FUNC_INFO << "Firmware initialization failed for module" << modelName(module);
            m_state = Reset;
            break;
        }
        if (fmwVersion != m_imageVersion) {
            qCWarning(lcMachine) << Q_FUNC_INFO << "firmware version" << fmwVersion << "for module" << modelName(module)
                                 << module.moduleIndex << "doesn't match. Starting upgrade...";
            Q_EMIT moduleUpgradeStarting_SIG(module, fmwVersion, m_imageVersion);
            // The operator is told of every automatic upload before it starts.
            sinkInfo(QStringLiteral("Module %1 %2: firmware upgrade from version %3 to %4 started.")
                             .arg(modelName(module))
                             .arg(module.moduleIndex)
                             .arg(fmwVersion)
                             .arg(m_imageVersion));
            m_state = Start;
        } else {
            qCDebug(lcMachine) << Q_FUNC_INFO << "firmware version" << fmwVersion << "for module" << modelName(module)
                               << module.moduleIndex << "match. Resetting Node...";
            m_state = Reset;
        }
        break;

    case Start:
        m_uploadClock.start();
        m_frameIdx = 0;
        m_wordIdx = 0;
        m_framesNr = m_image.size() / kFrameSize;
        m_bytesSent = 0;
        m_chunkSeq = 0;
        Q_EMIT startFirmwareUpload_SIG(module, m_totalSize);
        Q_EMIT uploadStarted_SIG(module, m_imageVersion);
        m_state = Wait;
        break;

    case Send: {
        const auto *at = reinterpret_cast<const uchar *>(m_image.constData()) + kFrameSize * m_frameIdx + 4 * m_wordIdx;
        QVector<uint32_t> words(4);
        for (int i = 0; i < 4; ++i)
            words[i] = qFromLittleEndian<quint32>(at + 4 * i);
        Q_EMIT sendFirmware_SIG(module, m_bytesSent, words, m_chunkSeq);
        ++m_chunkSeq;
        Q_EMIT uploadProgress_SIG(module, m_imageVersion, double(m_bytesSent) / double(m_totalSize) * 100.0);
        m_bytesSent += 16;
        m_wordIdx += 4;
        m_state = Wait;
        if (m_wordIdx >= 64) {
            m_wordIdx = 0;
            ++m_frameIdx;
            if (m_frameIdx >= m_framesNr) {
                m_state = Finished;
            } else if (m_encrypted) {
                decipherFrame(reinterpret_cast<uchar *>(m_image.data()) + kFrameSize * m_frameIdx, m_key);
            }
        }
        break;
    }

    case Wait:
        if (bootState == mbsReady) {
            if (progSeqNr == m_chunkSeq)
                m_state = Send;
        } else if (bootState == mbsFinished) {
            qCWarning(lcMachine) << Q_FUNC_INFO << "Module changed to 'Finish' too early!";
            m_state = Reset;
        } else if (bootState == mbsError) {
            Q_EMIT uploadError_SIG(module);
            m_state = Inactive;
        }
        break;

    case Finished:
        qCDebug(lcMachine) << Q_FUNC_INFO << "module:" << modelName(module) << module.moduleIndex
                           << "upgrade finished in" << QString::number(double(m_uploadClock.elapsed()) / 1000.0, 'f', 3)
                           << "seconds";
        Q_EMIT uploadFinished_SIG(module, m_imageVersion);
        m_state = Reset;
        break;

    case Reset:
        Q_EMIT resetNode_SIG(module);
        m_ignoreList.append(module);
        m_ignoreCleanupTimer.start();
        m_state = Inactive;
        break;

    default:
        break;
    }
}

void ModuleFirmwareManager::timeOut_SLOT()
{
    if (m_state == Inactive)
        return;
    qCCritical(lcMachine) << Q_FUNC_INFO << "Firmware upload to" << modelName(m_current) << "TIMEOUT!";
    m_state = Inactive;
    Q_EMIT uploadError_SIG(m_current);
}

void ModuleFirmwareManager::ignoreCleanup_SLOT()
{
    if (m_ignoreList.isEmpty())
        return;
    const ModuleDescriptor first = m_ignoreList.takeFirst();
    qCDebug(lcMachine) << Q_FUNC_INFO << modelName(first) << first.moduleIndex << "removed from ignore-list";
}
