#include "bootloader/fakebootcontroller.h"
#include "bootloader/firmwareimage.h"
#include "device/ui/firmwareuploaddialog.h"
#include "protocol/crc32.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <cstring>

using namespace testpeer;

namespace {

// An image as the image maker writes it: a header whose first word is the CRC-32 of the header,
// enciphered, followed by 'chunks' chunks left as they are.
QByteArray makeImage(int chunks, bool breakCrc = false)
{
    QByteArray image(kBootImageHeaderSize + kBootChunkDataSize * chunks, '\0');
    for (int i = 4; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7 + 3);
    std::memcpy(image.data() + 50, "zerbin-ip-rv1", 14);
    auto *p = reinterpret_cast<uchar *>(image.data());
    qToLittleEndian<uint32_t>(crc32(image.left(kBootImageHeaderSize)), p);
    if (breakCrc)
        p[1] ^= 0x10;
    EXPECT_TRUE(encipherFirmwareHeader(image));
    return image;
}

ZerbinDescriptor descriptorFor(const QString &address, const char *model, quint64 serial)
{
    ZerbinDescriptor d;
    d.address = QHostAddress(address);
    d.serialNumber = serial;
    std::strncpy(d._details.model, model, sizeof(d._details.model) - 1);
    return d;
}

class FirmwareUploadDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        probeCommands = std::make_unique<FakeUdpPeer>(QHostAddress("127.0.0.9"), 0);
        probeFrames = std::make_unique<FakeUdpPeer>(QHostAddress("127.0.0.9"), 0);
        ASSERT_TRUE(probeCommands->isBound() && probeFrames->isBound());
        settings.commandPort = probeCommands->port();
        settings.framePort = probeFrames->port();
        // The switch into the bootloader gives up after 180 polls: at 20 ms that is 3.6 s, far
        // above the fake's answer on a loaded machine (at 2 ms a sanitizer run once missed it).
        settings.pollIntervalMs = 20;
        settings.uploadTimeoutMs = 500;
        settings.discoveryWaitMs = 100;
        settings.resetCheckIntervalMs = 300;
        settings.foundDelayMs = 5;
        settings.useFixedAddresses = true;
        ASSERT_TRUE(images.isValid());
    }

    FakeController &add(const QString &address, const Behaviour &b)
    {
        controllers.push_back(std::make_unique<FakeController>(address, settings.commandPort, settings.framePort, b));
        settings.addresses << QHostAddress(address);
        return *controllers.back();
    }

    void writeImage(const QString &name, const QByteArray &image)
    {
        ASSERT_TRUE(testutil::writeFile(images.filePath(name), image));
    }

    // A controller that runs its application under 'serial', takes the upload and comes back.
    Behaviour returning(quint64 serial)
    {
        Behaviour b;
        b.running = true;
        b.identity.serial = serial;
        b.boardId = "zerbin-ip-rv1";
        b.bootSerial = serial;
        return b;
    }

    QTemporaryDir images;
    BootloaderSettings settings;
    std::unique_ptr<FakeUdpPeer> probeCommands;
    std::unique_ptr<FakeUdpPeer> probeFrames;
    std::vector<std::unique_ptr<FakeController>> controllers;
};

} // namespace

TEST(FirmwareUploadImages, ModelChoosesImageIgnoringCase)
{
    struct Case
    {
        const char *model;
        bool found;
        const char *resource;
        int kind;
    } cases[] = {
            {"zerbin/ip-k", true, "://ZERBIN_IP_K.hnfmw", 0},
            {"ZERBIN/IP-R", true, "://ZERBIN_IP_R.hnfmw", 2},
            {"Zerbin/Ip-Nx", true, "://ZERBIN_IP_NX.hnfmw", 4},
            {"zerbin/ip-wx2", true, "://ZERBIN_IP_WX2.hnfmw", 5},
            {"zerbin/ip-w", true, "://ZERBIN_IP_W.hnfmw", 1},
            {"zerbin/ip-rio", false, "", -1},
            {"", false, "", -1},
            {"zerbin/ip-r ", false, "", -1},
    };
    for (const Case &c : cases) {
        QString resource;
        int kind = -1;
        EXPECT_EQ(FirmwareUploadDialog::imageFor(QString::fromLatin1(c.model), &resource, &kind), c.found) << c.model;
        if (c.found) {
            EXPECT_EQ(resource, QString::fromLatin1(c.resource)) << c.model;
            EXPECT_EQ(kind, c.kind) << c.model;
        }
    }
}

TEST(FirmwareUploadImages, HeaderRoundTripAndCrcCheck)
{
    QByteArray image = makeImage(2);
    const QByteArray chunks = image.mid(kBootImageHeaderSize);
    ASSERT_TRUE(decipherFirmwareHeader(image));
    EXPECT_TRUE(firmwareHeaderCrcMatches(image));
    EXPECT_EQ(image.mid(kBootImageHeaderSize), chunks); // chunks are never touched
    EXPECT_EQ(image.mid(50, 13), QByteArray("zerbin-ip-rv1"));

    QByteArray broken = makeImage(2, true);
    ASSERT_TRUE(decipherFirmwareHeader(broken));
    EXPECT_FALSE(firmwareHeaderCrcMatches(broken));

    QByteArray shortImage(200, 'x');
    EXPECT_FALSE(decipherFirmwareHeader(shortImage));
    EXPECT_FALSE(firmwareHeaderCrcMatches(shortImage));
}

TEST(FirmwareUploadImages, FailureText)
{
    const uint ip = QHostAddress("192.168.1.10").toIPv4Address();
    EXPECT_EQ(FirmwareUploadDialog::failureText(ip, true, nackBADHWNAME),
              QStringLiteral("Device (IP: 192.168.1.10) firmware update failed\nError code: nackBADHWNAME"));
    EXPECT_EQ(FirmwareUploadDialog::failureText(ip, false, nackCRC),
              QStringLiteral("Device (IP: 192.168.1.10) firmware update failed\n"));
    EXPECT_EQ(FirmwareUploadDialog::failureText(ip, true, static_cast<NAckReason_t>(99)),
              QStringLiteral("Device (IP: 192.168.1.10) firmware update failed\nError code: nackXXXX?"));
}

TEST_F(FirmwareUploadDialogTest, RefusedWithoutShowingTheWindow)
{
    // No image for the model, a missing file, a short file, a header with one CRC bit changed.
    writeImage("ZERBIN_IP_K.hnfmw", makeImage(2, true));
    writeImage("ZERBIN_IP_W.hnfmw", QByteArray(255, 'a'));
    const struct
    {
        const char *model;
    } cases[] = {{"zerbin/ip-rio"}, {""}, {"zerbin/ip-r"}, {"zerbin/ip-w"}, {"zerbin/ip-k"}};
    for (const auto &c : cases) {
        bool shown = false;
        FirmwareUploadDialog dialog(descriptorFor("127.0.0.2", c.model, 5), settings);
        dialog.setImageFolder(images.path());
        QTimer::singleShot(0, &dialog, [&] { shown = dialog.isVisible(); });
        EXPECT_EQ(dialog.exec(), 0) << c.model;
        QCoreApplication::processEvents();
        EXPECT_FALSE(shown) << c.model;
    }
}

// An image counts as there only where its file is: the program itself carries none, for any model
// of the table; a dialog reading from a folder has the one the folder holds.
TEST_F(FirmwareUploadDialogTest, AnImageIsThereOnlyWhereItsFileIs)
{
    for (const char *model : {"zerbin/ip-k", "zerbin/ip-w", "ZERBIN/IP-R", "zerbin/ip-nx", "zerbin/ip-wx2"}) {
        EXPECT_FALSE(FirmwareUploadDialog::isImageInstalled(QString::fromLatin1(model))) << model;
        ZerbinDescriptor d = descriptorFor("127.0.0.2", model, 5);
        EXPECT_FALSE(firmwareImageInstalled(d)) << model;
    }
    writeImage("ZERBIN_IP_R.hnfmw", makeImage(2));
    const struct
    {
        const char *model;
        bool there;
    } cases[] = {{"zerbin/ip-r", true}, {"ZERBIN/IP-R", true}, {"zerbin/ip-k", false}, {"zerbin/ip-rio", false}};
    for (const auto &c : cases) {
        FirmwareUploadDialog dialog(descriptorFor("127.0.0.2", c.model, 5), settings);
        EXPECT_FALSE(dialog.hasImage()) << c.model << ": the program's own resources";
        dialog.setImageFolder(images.path());
        EXPECT_EQ(dialog.hasImage(), c.there) << c.model;
    }
}

TEST_F(FirmwareUploadDialogTest, UploadsAndWaitsForTheControllerToComeBack)
{
    const int chunks = 4;
    writeImage("ZERBIN_IP_R.hnfmw", makeImage(chunks));
    FakeController &fake = add("127.0.0.2", returning(77));

    FirmwareUploadDialog dialog(descriptorFor("127.0.0.2", "ZERBIN/IP-R", 77), settings);
    dialog.setImageFolder(images.path());
    QList<int> values;
    QStringList labels;
    QString uploadingLabel;
    bool shot = false;
    QObject::connect(dialog.progressBar(), &QProgressBar::valueChanged, [&](int v) {
        if (dialog.progressBar()->maximum() == 1000)
            values << v;
        if (v == 500 && !shot) {
            uploadingLabel = dialog.label()->text();
            shot = dialog.grab().save(testutil::artefactPath("firmwareuploaddialog.png"));
        }
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (labels.isEmpty() || labels.last() != dialog.label()->text())
            labels << dialog.label()->text();
    });
    poll.start(1);

    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Firmware Update"));
    EXPECT_TRUE(shot);
    // 0 to 1000 in steps of 1000 / chunks (the header frame counts as the first step).
    EXPECT_EQ(values.last(), 1000);
    for (int i = 1; i < values.size(); ++i)
        EXPECT_GE(values.at(i), values.at(i - 1));
    EXPECT_TRUE(values.contains(500)) << values.size();
    EXPECT_EQ(uploadingLabel, QStringLiteral("Uploading firmware"));
    EXPECT_EQ(labels.last(), QStringLiteral("Reseting device, waiting for connection"));
    EXPECT_EQ(fake.frameTypes().count("12"), chunks);
    // The header went out deciphered, exactly as the fake's image maker wrote it.
    QByteArray header;
    for (const Datagram &d : fake.frames.received())
        if (frameType(d.data) == 11)
            header = d.data;
    EXPECT_TRUE(header.contains("zerbin-ip-rv1"));
}

TEST_F(FirmwareUploadDialogTest, RefusedHeaderShowsTheReasonAndEndsWithZero)
{
    writeImage("ZERBIN_IP_R.hnfmw", makeImage(2));
    Behaviour refusing = returning(78);
    refusing.nackHeader = nackBADHWNAME;
    refusing.running = false; // stays in its bootloader: the reset wait cannot find it running
    add("127.0.0.2", refusing);

    FirmwareUploadDialog dialog(descriptorFor("127.0.0.2", "zerbin/ip-r", 78), settings);
    dialog.setImageFolder(images.path());
    QString boxText;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible() && boxText.isEmpty()) {
                boxText = box->text();
                box->grab().save(testutil::artefactPath("firmwareuploaddialog_failed.png"));
                box->accept();
            }
        }
    });
    closer.start(10);
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(boxText, QStringLiteral("Device (IP: 127.0.0.2) firmware update failed\nError code: nackBADHWNAME"));
}

// Closed while it switches the controller into its bootloader (a controller that never answers the
// switch's polls): the dialog ends with 0 and no thread of it is left. The switch is watched from
// the dialog's own event loop, by a timer. (A wait nested in a zero-time single shot, delivered
// by the dialog's loop, never got the worker's switching notice, queued behind it before it ran:
// the event loop's nested turns deliver only what is queued after the delivery began. The
// switching text came once the wait had run out, too late for the close to be the switch's.)
TEST_F(FirmwareUploadDialogTest, ClosingDuringTheSwitchEndsWithZeroAndNoThreadLeft)
{
    writeImage("ZERBIN_IP_R.hnfmw", makeImage(2));
    Behaviour stuck = returning(79);
    stuck.answerPolls = false; // never shows up in its bootloader
    settings.pollIntervalMs = 200;
    add("127.0.0.2", stuck);

    auto dialog = std::make_unique<FirmwareUploadDialog>(descriptorFor("127.0.0.2", "zerbin/ip-r", 79), settings);
    dialog->setImageFolder(images.path());
    const QString switching = QStringLiteral("Switching device to bootloader mode");
    bool closedInTheSwitch = false;
    int barMaximum = -1;
    const QDeadlineTimer deadline(qint64(AnswerWaitMs) * testutil::waitScale());
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!dialog->isVisible() && !deadline.hasExpired())
            return;
        if (dialog->label()->text() == switching) {
            closedInTheSwitch = true;
            barMaximum = dialog->progressBar()->maximum();
        } else if (!deadline.hasExpired()) {
            return;
        }
        watch.stop();
        dialog->close();
    });
    watch.start();
    EXPECT_EQ(dialog->exec(), 0);
    EXPECT_TRUE(closedInTheSwitch) << dialog->label()->text().toStdString();
    EXPECT_EQ(barMaximum, 0); // busy
    EXPECT_FALSE(dialog->isWorkerRunning());
    dialog.reset();
}
