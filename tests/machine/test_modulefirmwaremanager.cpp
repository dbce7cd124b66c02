#include "machine/machinetypes.h"
#include "machine/modulefirmwaremanager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <mbedtls/aes.h>

namespace {

const QByteArray kTestKey("0123456789abcdefFEDCBA9876543210");
const ModuleDescriptor kIo0(SysModuleIO, 0);
const ModuleDescriptor kMpg1(SysModuleMPG, 1);

// A synthetic image: frames of 272 bytes, frame 0 with a checksummed header carrying the
// version digits and the block count, payload bytes that encode their own position.
QByteArray makeImage(int frames, SysModuleType type, const char *digits, quint32 blocks)
{
    QByteArray image(frames * ModuleFirmwareManager::kFrameSize, '\0');
    auto *d = reinterpret_cast<uchar *>(image.data());
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < ModuleFirmwareManager::kFrameSize; ++i)
            d[f * 272 + i] = uchar((f * 7 + i * 3) & 0xff);
    }
    const int v0 = type == SysModuleIO ? 9 : 10;
    d[v0] = uchar(digits[0]);
    d[v0 + 1] = '.';
    d[v0 + 2] = uchar(digits[1]);
    d[v0 + 3] = uchar(digits[2]);
    qToLittleEndian<quint32>(blocks, d + 176);
    qToLittleEndian<quint32>(ModuleFirmwareManager::headerChecksum(d), d + 256);
    return image;
}

// The inverse of the manager's frame deciphering: ascending positions, five rounds each.
QByteArray encipher(QByteArray image, const QByteArray &key)
{
    mbedtls_aes_context ctx;
    mbedtls_aes_init(&ctx);
    mbedtls_aes_setkey_enc(&ctx, reinterpret_cast<const uchar *>(key.constData()), 256);
    auto *d = reinterpret_cast<uchar *>(image.data());
    for (int f = 0; f < image.size() / 272; ++f) {
        for (int p = 0; p <= 256; ++p) {
            for (int r = 0; r < 5; ++r)
                mbedtls_aes_crypt_ecb(&ctx, MBEDTLS_AES_ENCRYPT, d + f * 272 + p, d + f * 272 + p);
        }
    }
    mbedtls_aes_free(&ctx);
    return image;
}

// A manager wired to a recorder of every request and progress signal.
struct Rig
{
    Rig()
    {
        registerMachineMetaTypes();
        manager.setFirmwareKey(kTestKey);
        QObject::connect(&manager, &ModuleFirmwareManager::startFirmwareUpload_SIG, &ctx,
                         [this](ModuleDescriptor m, uint32_t size) {
                             log << QStringLiteral("start %1 %2").arg(m.toString()).arg(size);
                         });
        QObject::connect(&manager, &ModuleFirmwareManager::sendFirmware_SIG, &ctx,
                         [this](ModuleDescriptor, uint32_t offset, QVector<uint32_t> data, uint32_t seq) {
                             chunks << Chunk{offset, data, seq};
                             log << QStringLiteral("chunk %1").arg(seq);
                         });
        QObject::connect(&manager, &ModuleFirmwareManager::resetNode_SIG, &ctx,
                         [this](ModuleDescriptor m) { log << QStringLiteral("reset %1").arg(m.toString()); });
        QObject::connect(&manager, &ModuleFirmwareManager::uploadStarted_SIG, &ctx,
                         [this](ModuleDescriptor, uint16_t v) { log << QStringLiteral("started %1").arg(v); });
        QObject::connect(&manager, &ModuleFirmwareManager::uploadProgress_SIG, &ctx,
                         [this](ModuleDescriptor, uint16_t, double p) { progress << p; });
        QObject::connect(&manager, &ModuleFirmwareManager::uploadFinished_SIG, &ctx,
                         [this](ModuleDescriptor, uint16_t v) { log << QStringLiteral("finished %1").arg(v); });
        QObject::connect(&manager, &ModuleFirmwareManager::uploadError_SIG, &ctx,
                         [this](ModuleDescriptor m) { log << QStringLiteral("error %1").arg(m.toString()); });
        QObject::connect(&manager, &ModuleFirmwareManager::moduleUpgradeStarting_SIG, &ctx,
                         [this](ModuleDescriptor, uint16_t from, uint16_t to) {
                             log << QStringLiteral("upgrade %1->%2").arg(from).arg(to);
                         });
        QObject::connect(&manager, &ModuleFirmwareManager::moduleImageRefused_SIG, &ctx,
                         [this](ModuleDescriptor, QString reason) { log << QStringLiteral("refused ") + reason; });
    }

    QString writeImage(const QByteArray &image, const char *name = "io.hnmodfmw")
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(image);
        return path;
    }

    void report(const ModuleDescriptor &m, uint16_t version, int boot, uint32_t seq)
    {
        manager.moduleBootStateUpdate_SLOT(m, version, ModuleBootState(boot), seq);
    }

    // Drives a whole upload: the module acknowledges every chunk until it is asked to reset.
    void runUpload(const ModuleDescriptor &m, uint16_t version, int maxReports = 100000)
    {
        for (int i = 0; i < maxReports && !log.contains(QStringLiteral("reset ") + m.toString()); ++i)
            report(m, version, 3, uint32_t(chunks.size()));
    }

    struct Chunk
    {
        uint32_t offset;
        QVector<uint32_t> data;
        uint32_t seq;
    };
    QTemporaryDir dir;
    ModuleFirmwareManager manager;
    QObject ctx;
    QStringList log;
    QList<Chunk> chunks;
    QList<double> progress;
};

QVector<uint32_t> wordsAt(const QByteArray &plain, int byteOffset)
{
    QVector<uint32_t> w(4);
    for (int i = 0; i < 4; ++i)
        w[i] = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(plain.constData()) + byteOffset + 4 * i);
    return w;
}

} // namespace

TEST(ModuleFirmwareManager, PlainAndEncipheredImagesAreSentChunkByChunk)
{
    for (bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        Rig rig;
        const QByteArray plain = makeImage(90, SysModuleIO, "307", 90);
        rig.manager.setFirmwareFile(SysModuleIO, rig.writeImage(enciphered ? encipher(plain, kTestKey) : plain));
        rig.manager.setEnable_SLOT(true);

        rig.report(kIo0, 305, 3, 0); // idle: takes the module
        EXPECT_EQ(rig.manager.getState(), ModuleFirmwareManager::Check);
        rig.report(kIo0, 305, 3, 0); // check: versions differ
        EXPECT_EQ(rig.manager.isEncrypted(), enciphered);
        EXPECT_EQ(rig.manager.getImageVersion(), 307);
        rig.report(kIo0, 305, 3, 0); // start
        EXPECT_EQ(rig.log, (QStringList{"upgrade 305->307", "start IO;0 23036", "started 307"}));
        rig.log.clear();

        rig.runUpload(kIo0, 305);
        ASSERT_EQ(rig.chunks.size(), 1440);
        for (int k = 0; k < rig.chunks.size(); ++k) {
            EXPECT_EQ(rig.chunks[k].seq, uint32_t(k));
            EXPECT_EQ(rig.chunks[k].offset, uint32_t(16 * k));
            // Every chunk carries the deciphered payload; frame trailers are never sent.
            ASSERT_EQ(rig.chunks[k].data, wordsAt(plain, (k / 16) * 272 + (k % 16) * 16)) << k;
        }
        EXPECT_EQ(rig.chunks.last().offset, 23024u);
        EXPECT_DOUBLE_EQ(rig.progress.first(), 0.0);
        EXPECT_EQ(rig.log.mid(rig.log.size() - 2), (QStringList{"finished 307", "reset IO;0"}));
        EXPECT_EQ(rig.manager.getState(), ModuleFirmwareManager::Inactive);
        ASSERT_EQ(rig.manager.getIgnoreList().size(), 1);
    }
}

TEST(ModuleFirmwareManager, ChunksWaitForTheModuleAndOtherModulesAreIgnored)
{
    Rig rig;
    rig.manager.setFirmwareFile(SysModuleIO, rig.writeImage(makeImage(2, SysModuleIO, "101", 2)));
    rig.manager.setFirmwareFile(SysModuleMPG, rig.writeImage(makeImage(2, SysModuleMPG, "101", 2), "mpg"));

    // Disabled: no report has any effect.
    rig.report(kIo0, 100, 3, 0);
    EXPECT_EQ(rig.manager.getState(), ModuleFirmwareManager::Inactive);
    EXPECT_TRUE(rig.manager.getCurrent() == ModuleDescriptor());

    rig.manager.setEnable_SLOT(true);
    for (int i = 0; i < 3; ++i)
        rig.report(kIo0, 100, 3, 0);
    EXPECT_EQ(rig.manager.getState(), ModuleFirmwareManager::Wait);
    rig.report(kIo0, 100, 3, 0); // acknowledged: next report sends
    rig.report(kIo0, 100, 3, 0);
    ASSERT_EQ(rig.chunks.size(), 1);

    // A smaller sequence number gets no new chunk; another module is ignored meanwhile.
    rig.report(kIo0, 100, 3, 0);
    rig.report(kMpg1, 100, 3, 1);
    rig.report(kIo0, 100, 4, 1); // another boot state: stay
    EXPECT_EQ(rig.chunks.size(), 1);
    EXPECT_TRUE(rig.manager.getCurrent() == kIo0);

    // Finished too early: reset without the finished report.
    rig.report(kIo0, 100, 6, 1);
    rig.report(kIo0, 100, 6, 1);
    EXPECT_FALSE(rig.log.contains(QStringLiteral("finished 101")));
    EXPECT_TRUE(rig.log.contains(QStringLiteral("reset IO;0")));

    // While on the ignore list the module is not served; the first accepted report after that
    // only clears the previous module, the next starts a new check.
    rig.report(kIo0, 100, 3, 0);
    EXPECT_TRUE(rig.manager.getCurrent() == kIo0);
    rig.report(kMpg1, 100, 3, 0);
    EXPECT_TRUE(rig.manager.getCurrent() == ModuleDescriptor());
    rig.report(kMpg1, 100, 3, 0);
    EXPECT_TRUE(rig.manager.getCurrent() == kMpg1);
    rig.manager.ignoreCleanup_SLOT();
    EXPECT_TRUE(rig.manager.getIgnoreList().isEmpty());
}

TEST(ModuleFirmwareManager, ErrorsTimeOutsAndEqualVersions)
{
    Rig rig;
    rig.manager.setFirmwareFile(SysModuleIO, rig.writeImage(makeImage(3, SysModuleIO, "200", 3)));
    rig.manager.setEnable_SLOT(true);

    // Equal versions: no upload, the module is reset and ignored until the clean-up.
    rig.report(kIo0, 200, 3, 0);
    rig.report(kIo0, 200, 3, 0);
    rig.report(kIo0, 200, 3, 0);
    EXPECT_EQ(rig.log, QStringList{"reset IO;0"});
    EXPECT_TRUE(rig.chunks.isEmpty());
    rig.report(kIo0, 200, 3, 0);
    EXPECT_EQ(rig.log.size(), 1);
    rig.manager.ignoreCleanup_SLOT();
    rig.manager.ignoreCleanup_SLOT(); // an empty list: nothing
    rig.log.clear();

    // Module error while waiting: error report, back to idle, no reset.
    rig.report(kIo0, 199, 3, 0); // clears the finished module
    rig.report(kIo0, 199, 3, 0);
    rig.report(kIo0, 199, 3, 0);
    rig.report(kIo0, 199, 3, 0);
    rig.report(kIo0, 199, 7, 0);
    EXPECT_EQ(rig.log.last(), QStringLiteral("error IO;0"));
    EXPECT_FALSE(rig.log.contains(QStringLiteral("reset IO;0")));
    EXPECT_EQ(rig.manager.getState(), ModuleFirmwareManager::Inactive);

    // Time-out: a real timer ends a stalled upload with an error; idle time-outs do nothing.
    rig.log.clear();
    rig.manager.setTimerIntervals(50, 50);
    rig.report(kIo0, 199, 3, 0); // clears current
    rig.report(kIo0, 199, 3, 0); // takes the module
    QSignalSpy error(&rig.manager, &ModuleFirmwareManager::uploadError_SIG);
    ASSERT_TRUE(error.wait(30000));
    EXPECT_EQ(rig.manager.getState(), ModuleFirmwareManager::Inactive);
    EXPECT_TRUE(rig.manager.getCurrent() == kIo0);
    rig.manager.timeOut_SLOT();
    EXPECT_EQ(error.count(), 1);

    // Switching off: reports are ignored from then on.
    rig.manager.setEnable_SLOT(false);
    rig.report(kIo0, 199, 3, 0);
    EXPECT_TRUE(rig.manager.getCurrent() == kIo0);
}

TEST(ModuleFirmwareManager, ReportsOfAnotherModuleDoNotKeepAStalledUploadAlive)
{
    Rig rig;
    rig.manager.setFirmwareFile(SysModuleIO, rig.writeImage(makeImage(2, SysModuleIO, "101", 2)));
    rig.manager.setFirmwareFile(SysModuleMPG, rig.writeImage(makeImage(2, SysModuleMPG, "101", 2), "mpg"));
    rig.manager.setEnable_SLOT(true);
    rig.manager.setTimerIntervals(150, 60000);
    for (int i = 0; i < 3; ++i)
        rig.report(kIo0, 100, 3, 0);
    ASSERT_EQ(rig.manager.getState(), ModuleFirmwareManager::Wait);

    // IO;0 falls silent while MPG;1 keeps reporting: the upload to IO;0 still times out, and
    // MPG;1 was never served meanwhile.
    QSignalSpy error(&rig.manager, &ModuleFirmwareManager::uploadError_SIG);
    QElapsedTimer guard;
    guard.start();
    while (error.isEmpty() && guard.elapsed() < 10000) {
        rig.report(kMpg1, 100, 3, 0);
        error.wait(20);
    }
    ASSERT_EQ(error.count(), 1);
    EXPECT_TRUE(qvariant_cast<ModuleDescriptor>(error.at(0).at(0)) == kIo0);
    EXPECT_TRUE(rig.chunks.isEmpty());
    EXPECT_EQ(rig.log.filter(QStringLiteral("MPG")).size(), 0);
}

TEST(ModuleFirmwareManager, RefusedImagesAreReportedAndNeverSent)
{
    QByteArray badChecksum = makeImage(2, SysModuleIO, "101", 2);
    badChecksum[5] = char(badChecksum[5] + 1);
    const struct
    {
        const char *what;
        int moduleType;
        QByteArray image; // empty: no image for the kind
        const char *reason;
    } cases[] = {
            {"no image for the kind", SysModuleDRV, {}, "refused no firmware image for this module kind"},
            {"too small", SysModuleIO, QByteArray(271, 'x'), "refused image is smaller than one frame"},
            {"header checksum", SysModuleIO, badChecksum, "refused image header checksum error"},
            {"enciphered with another key", SysModuleIO,
             encipher(makeImage(2, SysModuleIO, "101", 2), QByteArray(32, 'k')), "refused image header checksum error"},
            {"block count 0", SysModuleIO, makeImage(2, SysModuleIO, "101", 0),
             "refused image announces no data (block count 0)"},
            {"size wraps", SysModuleIO, makeImage(2, SysModuleIO, "101", 0x01000001u),
             "refused image size does not fit 32 bits"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const ModuleDescriptor m(static_cast<SysModuleType>(c.moduleType), 0);
        if (!c.image.isEmpty())
            rig.manager.setFirmwareFile(c.moduleType, rig.writeImage(c.image));
        rig.manager.setEnable_SLOT(true);
        for (int i = 0; i < 6; ++i)
            rig.report(m, 100, 3, uint32_t(i));
        EXPECT_EQ(rig.log, (QStringList{QString::fromLatin1(c.reason), QStringLiteral("reset ") + m.toString()}));
        EXPECT_TRUE(rig.chunks.isEmpty());
    }

    // The largest block count that still fits is accepted.
    Rig rig;
    rig.manager.setFirmwareFile(SysModuleIO, rig.writeImage(makeImage(1, SysModuleIO, "101", 0x01000000u)));
    rig.manager.setEnable_SLOT(true);
    for (int i = 0; i < 3; ++i)
        rig.report(kIo0, 100, 3, 0);
    EXPECT_EQ(rig.manager.getTotalSize(), 0xFFFFFFFCu);
}

TEST(ModuleFirmwareManager, KeyComesFromTheSettingWithTheDefaultKept)
{
    qunsetenv(moduleFirmwareKeyVariable);
    EXPECT_EQ(ModuleFirmwareManager::configuredFirmwareKey(), QByteArray("Zp4(Ry8;Kw2>Md6/Fs0<Vh5)Tn9:Lc3!"));
    qputenv(moduleFirmwareKeyVariable, kTestKey);
    EXPECT_EQ(ModuleFirmwareManager::configuredFirmwareKey(), kTestKey);
    qputenv(moduleFirmwareKeyVariable, QByteArray("short"));
    EXPECT_EQ(ModuleFirmwareManager::configuredFirmwareKey().size(), 32);
    qunsetenv(moduleFirmwareKeyVariable);

    QByteArray frame(272, '\x5a');
    EXPECT_FALSE(ModuleFirmwareManager::decipherFrame(reinterpret_cast<uchar *>(frame.data()), QByteArray(16, 'k')));
    EXPECT_EQ(frame, QByteArray(272, '\x5a'));
}
