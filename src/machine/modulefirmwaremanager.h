#pragma once

#include "config/descriptor.h"
#include "machine/moduletypes.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <cstdint>

// Environment variable that replaces the key of enciphered module firmware images. It must
// hold exactly 32 bytes; unset or empty, the default key is used. Never log it.
inline constexpr const char *moduleFirmwareKeyVariable = "KESTRIN_MODULE_FIRMWARE_KEY";

// Answers the boot-state reports of expansion modules waiting in their boot loader: checks the
// module's firmware version against the image the program carries for its kind, uploads the
// image in 16-byte chunks when they differ, then has the module reset. It talks to the
// controller link only through its signals and slots and must live in one thread with its
// timers.
class ModuleFirmwareManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFrameSize = 272;   // one image frame
    static constexpr int kPayloadSize = 256; // bytes of a frame that reach the module

    // Upload steps.
    enum State { Inactive = 0, Check = 2, Start = 3, Send = 4, Wait = 5, Finished = 6, Reset = 7 };

    explicit ModuleFirmwareManager(QObject *parent = nullptr);
    ~ModuleFirmwareManager() override;

    void clearIgnoreList();

    // The image used for a module type (1 IO, 2 MPG, 3 ENC by default; an empty path removes it).
    // The image's CRC-32 is recorded as it is added: read from the file now, or given by the
    // caller that knows it. Before an upload the image is read again and checked whole against
    // it; an image that no longer matches is refused and reported, never sent.
    void setFirmwareFile(int moduleType, const QString &path);
    void setFirmwareFile(int moduleType, const QString &path, uint32_t crc32);
    // The CRC-32 recorded for a module type's image; false when none is recorded.
    bool recordedImageCrc(int moduleType, uint32_t *crc32) const;
    // The AES-256 key of enciphered images (32 bytes); the setting above or the default.
    void setFirmwareKey(const QByteArray &key);
    static QByteArray configuredFirmwareKey();
    void setTimerIntervals(int timeoutMs, int ignoreCleanupMs);

    bool isEnabled() const { return m_enabled; }
    int getState() const { return m_state; }
    ModuleDescriptor getCurrent() const { return m_current; }
    QList<ModuleDescriptor> getIgnoreList() const { return m_ignoreList; }
    uint16_t getImageVersion() const { return m_imageVersion; }
    uint32_t getTotalSize() const { return m_totalSize; }
    bool isEncrypted() const { return m_encrypted; }

    // 1 minus the byte sum of a frame's 256 header bytes, modulo 2^32.
    static uint32_t headerChecksum(const uchar *frame);
    // Deciphers one 272-byte frame in place; false for a key that is not 32 bytes.
    static bool decipherFrame(uchar *frame, const QByteArray &key);

public Q_SLOTS:
    void timeOut_SLOT();
    void ignoreCleanup_SLOT();
    void moduleBootStateUpdate_SLOT(ModuleDescriptor module, uint16_t fmwVersion, ModuleBootState bootState,
                                    uint32_t progSeqNr);
    void setEnable_SLOT(bool enable);

Q_SIGNALS:
    void startFirmwareUpload_SIG(ModuleDescriptor module, uint32_t totalSize);
    void sendFirmware_SIG(ModuleDescriptor module, uint32_t offset, QVector<uint32_t> data, uint32_t seq);
    void resetNode_SIG(ModuleDescriptor module);
    void uploadStarted_SIG(ModuleDescriptor module, uint16_t imageVersion);
    void uploadProgress_SIG(ModuleDescriptor module, uint16_t imageVersion, double percent);
    void uploadFinished_SIG(ModuleDescriptor module, uint16_t imageVersion);
    void uploadError_SIG(ModuleDescriptor module);
    // Reports for the operator: an automatic upgrade is starting, or an image was refused
    // (never flashed) and the module is only reset.
    void moduleUpgradeStarting_SIG(ModuleDescriptor module, uint16_t moduleVersion, uint16_t imageVersion);
    void moduleImageRefused_SIG(ModuleDescriptor module, QString reason);

private:
    bool modFmwInit(const ModuleDescriptor &module);
    bool readHeader(const ModuleDescriptor &module);
    void refuse(const ModuleDescriptor &module, const QString &reason);
    bool isIgnored(const ModuleDescriptor &module) const;

    bool m_enabled = false;
    int m_state = Inactive;
    ModuleDescriptor m_current;
    QList<ModuleDescriptor> m_ignoreList;
    QMap<int, QString> m_firmwareFiles;
    QMap<int, uint32_t> m_imageCrcs;
    QByteArray m_key;
    QByteArray m_image;
    bool m_encrypted = false;
    uint16_t m_imageVersion = 0;
    int m_framesNr = 0;
    int m_frameIdx = 0;
    int m_wordIdx = 0;
    uint32_t m_bytesSent = 0;
    uint32_t m_totalSize = 0;
    uint32_t m_chunkSeq = 0;
    QElapsedTimer m_uploadClock;
    QTimer m_timeoutTimer;
    QTimer m_ignoreCleanupTimer;
};
