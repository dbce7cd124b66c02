#include "bootloader/fakebootcontroller.h"
#include "bootloader/firmwareimage.h"
#include "protocol/crc32.h"
#include "support/testutil.h"
#include "uploader/uploaderwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

using namespace testpeer;
using uploader::MainWindow;

namespace {

// A firmware file as the image maker writes it (see the bootloader tests), 'chunks' chunks long.
QByteArray firmwareFile(const QByteArray &boardId, int chunks, bool breakCrc = false)
{
    QByteArray image(kBootImageHeaderSize + kBootChunkDataSize * chunks, '\0');
    for (int i = 4; i < image.size(); ++i)
        image[i] = static_cast<char>(1 + (i * 7) % 250);
    std::memcpy(image.data() + 50, boardId.constData(), static_cast<size_t>(boardId.size()));
    image[50 + boardId.size()] = '\0';
    auto *p = reinterpret_cast<uchar *>(image.data());
    qToLittleEndian<uint32_t>(0, p);
    qToLittleEndian<uint32_t>(crc32(image.left(kBootImageHeaderSize)), p);
    if (breakCrc)
        p[0] ^= 0x80;
    EXPECT_TRUE(encipherFirmwareHeader(image));
    return image;
}

// What the user saw of one press of the start button.
struct Seen
{
    QStringList boxes;         // "title|text" of every warning, in order
    QStringList statuses;      // every status message, in order
    QList<int> progress;       // progress values while the bar ran 0 to 1000
    QList<int> uploadingStart; // progress bar minimum, maximum and value as the upload began
    bool startDisabledWhileUploading = false;
    int dialogs = 0;
};

// The window on loopback fakes: the file chooser hands over a prepared path, and an "operator"
// answers the device dialog (ticks every row it can, then OK or Cancel) and every warning box.
class UploaderWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("kestrin-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("hnuploader"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath(QStringLiteral("settings")));
        QSettings().clear();

        probeCommands = std::make_unique<FakeUdpPeer>(QHostAddress("127.0.0.9"), 0);
        probeFrames = std::make_unique<FakeUdpPeer>(QHostAddress("127.0.0.9"), 0);
        ASSERT_TRUE(probeCommands->isBound() && probeFrames->isBound());
        settings.commandPort = probeCommands->port();
        settings.framePort = probeFrames->port();
        // The switch into the bootloader gives up after 180 polls: 3.6 s at 20 ms.
        settings.pollIntervalMs = 20;
        settings.uploadTimeoutMs = 2000;
        settings.discoveryWaitMs = 100;
        settings.useFixedAddresses = true;
    }

    void TearDown() override { QSettings::setDefaultFormat(QSettings::NativeFormat); }

    FakeController &add(const QString &address, const Behaviour &b)
    {
        controllers.push_back(std::make_unique<FakeController>(address, settings.commandPort, settings.framePort, b));
        settings.addresses << QHostAddress(address);
        return *controllers.back();
    }

    // A controller running its application, of this kind, that switches and takes the upload. It
    // answers the discovery as its application only, so it is listed once.
    static Behaviour running(quint32 kind, quint64 serial)
    {
        Behaviour b;
        b.running = true;
        b.identity.deviceType = kind;
        b.identity.serial = serial;
        b.bootSerial = serial;
        return b;
    }

    QString writeFirmware(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(testutil::writeFile(path, bytes));
        return path;
    }

    // One press of the start button with 'path' chosen; returns once the press and the run it
    // started have ended (start button enabled again, progress bar hidden).
    Seen press(MainWindow &window, const QString &path, bool accept = true)
    {
        Seen seen;
        window.setFileChooser([path](QWidget *, const QString &, const QString &, const QString &) { return path; });
        auto *bar = window.findChild<QProgressBar *>(QStringLiteral("progressBar"));
        auto *start = window.findChild<QPushButton *>(QStringLiteral("pbFile"));
        QList<QMetaObject::Connection> watches;
        watches << QObject::connect(window.statusBar(), &QStatusBar::messageChanged, [&](const QString &message) {
            if (!message.isEmpty())
                seen.statuses << message;
        });
        watches << QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            if (bar->maximum() == 1000)
                seen.progress << value;
        });
        // Connected after the window's own slot, so this sees the state the slot left.
        watches << QObject::connect(window.connector(), &BootloaderConnector::firmwareUploading_SIG, [&] {
            seen.uploadingStart = {bar->minimum(), bar->maximum(), bar->value()};
            seen.startDisabledWhileUploading = !start->isEnabled() && bar->isVisible();
        });
        QTimer operatorTimer;
        QObject::connect(&operatorTimer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto *box = qobject_cast<QMessageBox *>(w)) {
                    seen.boxes << box->windowTitle() + QLatin1Char('|') + box->text();
                    box->accept();
                    return;
                }
                if (w == &window.deviceListDialog()) {
                    ++seen.dialogs;
                    QAbstractItemModel *model = window.deviceListDialog().tableView()->model();
                    for (int row = 0; model && row < model->rowCount(); ++row)
                        model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
                    window.deviceListDialog().grab().save(testutil::artefactPath("uploader-selection.png"));
                    if (accept)
                        window.deviceListDialog().accept();
                    else
                        window.deviceListDialog().reject();
                    return;
                }
            }
        });
        operatorTimer.start(5);
        bool returned = false;
        QTimer::singleShot(0, start, [&] {
            start->click();
            returned = true;
        });
        EXPECT_TRUE(
                testutil::waitUntil([&] { return returned && start->isEnabled() && bar->isHidden(); }, AnswerWaitMs));
        QCoreApplication::processEvents();
        for (const QMetaObject::Connection &c : watches)
            QObject::disconnect(c);
        return seen;
    }

    QTemporaryDir folder;
    BootloaderSettings settings;
    std::unique_ptr<FakeUdpPeer> probeCommands;
    std::unique_ptr<FakeUdpPeer> probeFrames;
    std::vector<std::unique_ptr<FakeController>> controllers;
};

} // namespace

TEST(UploaderWindowForm, WidgetsAndStartState)
{
    MainWindow window;
    EXPECT_EQ(window.objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(window.size(), QSize(401, 148));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zerbin Firmware Uploader v5"));
    for (const char *name : {"centralWidget", "lbLogo", "pbEn", "pbDe", "pbPl", "pbFile", "progressBar", "statusBar"})
        EXPECT_NE(window.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    auto *start = window.findChild<QPushButton *>(QStringLiteral("pbFile"));
    EXPECT_EQ(start->text(), QStringLiteral("Start"));
    EXPECT_TRUE(start->isEnabled());
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_FALSE(bar->isTextVisible());
    for (const char *name : {"pbEn", "pbDe", "pbPl"})
        EXPECT_FALSE(window.findChild<QPushButton *>(QLatin1String(name))->icon().isNull()) << name;
    auto *logo = window.findChild<QLabel *>(QStringLiteral("lbLogo"));
    EXPECT_FALSE(logo->pixmap(Qt::ReturnByValue).isNull());
}

TEST(UploaderWindowForm, BannerFadesInThenBothGetAShadow)
{
    MainWindow window;
    window.show();
    auto *logo = window.findChild<QLabel *>(QStringLiteral("lbLogo"));
    auto *start = window.findChild<QPushButton *>(QStringLiteral("pbFile"));
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(logo->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->opacity(), 0.0);
    ASSERT_TRUE(testutil::waitUntil(
            [&] { return qobject_cast<QGraphicsDropShadowEffect *>(start->graphicsEffect()) != nullptr; }, 30000));
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(logo->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->blurRadius(), 35);
    EXPECT_EQ(shadow->offset(), QPointF(2, 2));
    // The shadows fade in to half-transparent black.
    ASSERT_TRUE(testutil::waitUntil([&] { return std::abs(shadow->color().alphaF() - 0.5) < 0.01; }, 30000));
    EXPECT_NEAR(qobject_cast<QGraphicsDropShadowEffect *>(start->graphicsEffect())->color().alphaF(), 0.5, 0.01);
    window.grab().save(testutil::artefactPath("uploader-window.png"));
}

TEST(UploaderWindowForm, LanguageCodeAndIndex)
{
    const struct
    {
        const char *locale;
        const char *code;
        int index;
    } cases[] = {{"pl_PL", "pl", 0}, {"de_DE", "de", 2}, {"de_AT", "de", 2}, {"en_US", "en", 1}, {"fr_FR", "fr", 1},
                 {"C", "", 1},       {"", "", 1},        {"PL_pl", "PL", 1}, {"x_y_z", "x_y", 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(MainWindow::languageCode(QLatin1String(c.locale)), QLatin1String(c.code)) << c.locale;
        EXPECT_EQ(MainWindow::languageIndexFor(QLatin1String(c.code)), c.index) << c.locale;
    }
}

TEST(UploaderWindowForm, LanguageButtonsSwitchAndAFailedSwitchKeepsTheLanguage)
{
    if (!QFileInfo::exists(QDir(MainWindow::localeDir()).filePath(QStringLiteral("hnuploader_de.qm"))))
        GTEST_SKIP() << "the translations are built only when lrelease is installed";
    MainWindow window;
    // The dialog retranslates itself on the language change the application posts to it.
    const auto dialogTitle = [&window] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        return window.deviceListDialog().windowTitle();
    };
    auto *de = window.findChild<QPushButton *>(QStringLiteral("pbDe"));
    auto *pl = window.findChild<QPushButton *>(QStringLiteral("pbPl"));
    auto *en = window.findChild<QPushButton *>(QStringLiteral("pbEn"));
    de->click();
    EXPECT_EQ(window.languageIndex(), int(MainWindow::German));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Geräteliste"));
    EXPECT_EQ(window.tableModel().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Gerätetyp"));

    // A translation that does not load leaves German in place.
    EXPECT_FALSE(window.changeLanguage(QStringLiteral("hnuploader_xx")));
    EXPECT_EQ(window.languageIndex(), int(MainWindow::German));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Geräteliste"));

    pl->click();
    EXPECT_EQ(window.languageIndex(), int(MainWindow::Polish));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Lista urządzeń"));
    en->click();
    EXPECT_EQ(window.languageIndex(), int(MainWindow::English));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Device List"));
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("pbFile"))->text(), QStringLiteral("Start"));
}

TEST(UploaderWindowForm, ProgressAndFailureTexts)
{
    MainWindow window;
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    bar->show();
    const struct
    {
        float progress;
        int value;
        bool hidden;
    } cases[] = {
            {0.4567f, 456, false},
            {0.0f, 0, false},
            {-0.5f, 0, false},
            {std::numeric_limits<float>::quiet_NaN(), 0, false}, // ignored: the value before stays
            {std::numeric_limits<float>::infinity(), 0, false},
            {0.999f, 999, false},
            {1.0f, 1000, true},
            {2.5f, 1000, true},
    };
    for (const auto &c : cases) {
        bar->show();
        window.progressUpdated_SLOT(c.progress);
        EXPECT_EQ(bar->value(), c.value) << c.progress;
        EXPECT_EQ(bar->isHidden(), c.hidden) << c.progress;
    }

    const uint ip = QHostAddress("192.168.1.10").toIPv4Address();
    const QString first = QStringLiteral("Device of IP: 192.168.1.10 failed to upload the firmware.");
    EXPECT_EQ(MainWindow::updateFailedText(ip, false, nackBADHWNAME), first);
    EXPECT_EQ(MainWindow::updateFailedText(ip, true, nackCRC), first);
    EXPECT_EQ(MainWindow::updateFailedText(ip, true, static_cast<NAckReason_t>(99)), first);
    EXPECT_EQ(MainWindow::updateFailedText(ip, true, nackBADHWVER),
              first + QStringLiteral("\n\nThis device doesn't support selected firmware version"));
    EXPECT_EQ(MainWindow::updateFailedText(ip, true, nackBADHWNAME),
              first + QStringLiteral("\n\nFirmware file and device hardware name doesn't match"));
}

TEST_F(UploaderWindowTest, FileCheckFailuresShowTheirTextAndDiscoverOnlyForAnOpenedFile)
{
    FakeController &fake = add("127.0.0.2", running(2, 5));
    MainWindow window(nullptr, settings);
    const QString title = QStringLiteral("Could not process the firmware file|");
    // What is no regular file is never opened: a pipe without a writer would keep the window
    // waiting, a device has no end. A file past the limit is refused before it is read.
    const QString pipe = folder.filePath(QStringLiteral("pipe.hnfmw"));
    ASSERT_TRUE(testutil::makePipe(pipe));
    const QString zero = folder.filePath(QStringLiteral("zero.hnfmw"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString big = folder.filePath(QStringLiteral("big.hnfmw"));
    {
        QFile sparse(big);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize((qint64(16) << 20) + 1));
    }
    const char *const notRegular = "It is not a regular file (a folder, a device or a pipe)";
    testutil::PipeUnblocker unblocker(pipe);
    const struct
    {
        const char *what;
        QString path;
        const char *text;
        bool discovers;
    } cases[] = {
            {"cancelled", QString(), "Choose a proper firmware file", false},
            {"missing", folder.filePath(QStringLiteral("missing.hnfmw")), "Could not open the file", false},
            {"a folder", folder.path(), notRegular, false},
            {"a pipe", pipe, notRegular, false},
            {"/dev/zero", zero, notRegular, false},
            {"over the limit", big, "It is larger than the limit of 16 MB", false},
            {"wrong CRC", writeFirmware("crc.hnfmw", firmwareFile("zerbin-ip-rv2", 2, true)),
             "Firmware file is corrupted", true},
            {"short", writeFirmware("short.hnfmw", QByteArray(200, 'x')), "Firmware file is corrupted", true},
            {"empty", writeFirmware("empty.hnfmw", QByteArray()), "Firmware file is corrupted", true},
            {"unknown board", writeFirmware("board.hnfmw", firmwareFile("zerbin-ip-rv3", 2)),
             "File content has not been recognised", true},
    };
    for (const auto &c : cases) {
        QSettings().setValue(QStringLiteral("fmwdir"), QStringLiteral("/before"));
        const int identifies = fake.identifyRequests();
        const Seen seen = press(window, c.path);
        EXPECT_EQ(seen.boxes, QStringList{title + QLatin1String(c.text)}) << c.what;
        EXPECT_EQ(seen.dialogs, 0) << c.what;
        EXPECT_EQ(fake.identifyRequests() > identifies, c.discovers) << c.what;
        // The choice is remembered once the dialog gave a path, whether the file is good or not.
        EXPECT_EQ(QSettings().value(QStringLiteral("fmwdir")).toString(),
                  c.path.isEmpty() ? QStringLiteral("/before") : c.path)
                << c.what;
        EXPECT_EQ(window.firmwareFilePath(), c.path) << c.what;
        EXPECT_FALSE(window.tableModel().isFirmwareTypeSet()) << c.what;
    }
    EXPECT_EQ(fake.frameTypes().count(QStringLiteral("11")), 0);
    EXPECT_FALSE(unblocker.unblocked());
}

TEST_F(UploaderWindowTest, FileDialogStartsInTheFirmwaresFolderOrAtTheLastFile)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(MainWindow::startFolder(program.path()), documents.isEmpty() ? QString() : documents.first());
    QSettings().setValue(QStringLiteral("fmwdir"), QStringLiteral("/somewhere/last.hnfmw"));
    EXPECT_EQ(MainWindow::startFolder(program.path()), QStringLiteral("/somewhere/last.hnfmw"));
    // A file named "firmwares" is not the folder.
    ASSERT_TRUE(testutil::writeFile(program.filePath(QStringLiteral("firmwares")), "x"));
    EXPECT_EQ(MainWindow::startFolder(program.path()), QStringLiteral("/somewhere/last.hnfmw"));
    QFile::remove(program.filePath(QStringLiteral("firmwares")));
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("firmwares")));
    EXPECT_EQ(MainWindow::startFolder(program.path()), program.filePath(QStringLiteral("firmwares")));

    // The chooser is given that folder, the caption and the filter.
    MainWindow window(nullptr, settings);
    QStringList asked;
    window.setFileChooser([&](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
        asked << caption << start << filter;
        EXPECT_EQ(parent, &window);
        return QString();
    });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                box->accept();
    });
    closer.start(5);
    window.PbFileClicked_SLOT();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Choose Firmware File"),
                                  MainWindow::startFolder(QCoreApplication::applicationDirPath()),
                                  QStringLiteral("Zerbin Firmware (*.hnfmw)")}));
}

TEST_F(UploaderWindowTest, OneDeviceFailsToSwitchTheOtherIsUpdated)
{
    const int chunks = 5;
    Behaviour stuck = running(2, 21);
    stuck.answerPolls = false; // never shows up in its bootloader
    FakeController &first = add("127.0.0.2", stuck);
    FakeController &second = add("127.0.0.3", running(2, 22));
    const QString path = writeFirmware("ip-r.hnfmw", firmwareFile("zerbin-ip-rv2", chunks));

    MainWindow window(nullptr, settings);
    window.show();
    const Seen seen = press(window, path);

    EXPECT_EQ(seen.dialogs, 1);
    EXPECT_EQ(window.tableModel().rowCount(), 2);
    ASSERT_EQ(seen.boxes.size(), 1) << seen.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seen.boxes.first(),
              QStringLiteral("Switching to bootloader mode failed|Device of IP: 127.0.0.2 failed to "
                             "switch to bootloader mode. Its firmware will not be updated."));
    EXPECT_EQ(seen.statuses,
              (QStringList{QStringLiteral("Switching to Bootloader Mode"), QStringLiteral("Uploading Firmware"),
                           QStringLiteral("Firmware not updated on: 127.0.0.2")}));
    EXPECT_TRUE(seen.startDisabledWhileUploading);
    // Progress from 0 to 1000 for the second device alone (in steps of a chunk), never backwards.
    EXPECT_EQ(seen.uploadingStart, (QList<int>{0, 1000, 0}));
    ASSERT_FALSE(seen.progress.isEmpty());
    EXPECT_LE(seen.progress.first(), 1000 / chunks + 1);
    EXPECT_EQ(seen.progress.last(), 1000);
    EXPECT_GE(seen.progress.size(), chunks);
    for (int i = 1; i < seen.progress.size(); ++i)
        EXPECT_GE(seen.progress.at(i), seen.progress.at(i - 1));
    EXPECT_EQ(first.frameTypes().count(QStringLiteral("11")), 0);
    EXPECT_EQ(second.frameTypes().count(QStringLiteral("11")), 1);
    EXPECT_EQ(second.frameTypes().count(QStringLiteral("12")), chunks);
    // The header went out deciphered, the body as the file has it.
    QByteArray sentHeader;
    for (const Datagram &d : second.frames.received())
        if (frameType(d.data) == 11)
            sentHeader = d.data.mid(kBootFrameHeadSize, kBootImageHeaderSize);
    EXPECT_EQ(sentHeader, window.firmwareImage().left(kBootImageHeaderSize));
    EXPECT_EQ(firmwareBoardId(sentHeader), QStringLiteral("zerbin-ip-rv2"));

    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(window.findChild<QPushButton *>(QStringLiteral("pbFile"))->isEnabled());
    window.grab().save(testutil::artefactPath("uploader-after-run.png"));

    // A second run with every device updating says so.
    first.frames.setHandler([](const Datagram &d) -> QList<QByteArray> {
        const uint32_t type = frameType(d.data);
        return type == 0 || type == 11 || type == 12 ? QList<QByteArray>{bootAck()} : QList<QByteArray>{};
    });
    const Seen again = press(window, path);
    EXPECT_TRUE(again.boxes.isEmpty()) << again.boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(again.statuses.isEmpty());
    EXPECT_EQ(again.statuses.last(), QStringLiteral("Firmware Updated"));
    EXPECT_EQ(again.progress.last(), 1000);
}

TEST_F(UploaderWindowTest, EveryDeviceFailingToSwitchEndsWithoutUploadAndTheBarStops)
{
    Behaviour stuck = running(5, 31);
    stuck.answerPolls = false;
    add("127.0.0.2", stuck);
    add("127.0.0.3", stuck);
    const QString path = writeFirmware("wx2.hnfmw", firmwareFile("ZERBIN-IP-WX2", 2));

    MainWindow window(nullptr, settings);
    const Seen seen = press(window, path);
    EXPECT_EQ(seen.boxes.size(), 2) << seen.boxes.join(QLatin1Char('\n')).toStdString();
    // The devices are listed, and so tried, in the order their answers came in.
    ASSERT_EQ(seen.statuses.size(), 2) << seen.statuses.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seen.statuses.first(), QStringLiteral("Switching to Bootloader Mode"));
    EXPECT_TRUE(seen.statuses.last() == QLatin1String("Firmware not updated on: 127.0.0.2, 127.0.0.3")
                || seen.statuses.last() == QLatin1String("Firmware not updated on: 127.0.0.3, 127.0.0.2"))
            << seen.statuses.last().toStdString();
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 1000); // no longer the busy indicator
    EXPECT_TRUE(window.findChild<QPushButton *>(QStringLiteral("pbFile"))->isEnabled());
}

TEST_F(UploaderWindowTest, RefusedUploadNamesTheReason)
{
    Behaviour refusing = running(2, 41);
    refusing.nackHeader = nackBADHWNAME;
    add("127.0.0.2", refusing);
    const QString path = writeFirmware("ip-r.hnfmw", firmwareFile("zerbin-ip-rv2", 2));

    MainWindow window(nullptr, settings);
    const Seen seen = press(window, path);
    EXPECT_EQ(seen.boxes,
              QStringList{QStringLiteral("Firmware upload failed|Device of IP: 127.0.0.2 failed to upload the "
                                         "firmware.\n\nFirmware file and device hardware name doesn't match")});
    ASSERT_FALSE(seen.statuses.isEmpty());
    EXPECT_EQ(seen.statuses.last(), QStringLiteral("Firmware not updated on: 127.0.0.2"));
}

TEST_F(UploaderWindowTest, NothingIsUploadedWithoutAFittingTickOrAfterCancel)
{
    // The device is of another kind than the file: listed, not tickable, OK uploads nothing.
    FakeController &other = add("127.0.0.2", running(0, 51));
    const QString path = writeFirmware("ip-r.hnfmw", firmwareFile("zerbin-ip-rv2", 2));
    MainWindow window(nullptr, settings);
    Seen seen = press(window, path);
    EXPECT_EQ(seen.dialogs, 1);
    EXPECT_EQ(window.proxyModel().rowCount(), 1);
    EXPECT_TRUE(seen.boxes.isEmpty());
    EXPECT_TRUE(seen.statuses.isEmpty());

    // A fitting device, but the dialog is cancelled.
    FakeController &fitting = add("127.0.0.3", running(2, 52));
    MainWindow second(nullptr, settings);
    seen = press(second, path, false);
    EXPECT_EQ(seen.dialogs, 1);
    EXPECT_EQ(second.proxyModel().rowCount(), 2);
    EXPECT_TRUE(seen.statuses.isEmpty());
    EXPECT_EQ(other.frameTypes().count(QStringLiteral("11")), 0);
    EXPECT_EQ(fitting.frameTypes().count(QStringLiteral("11")), 0);
    EXPECT_EQ(fitting.commands.countReceived([](const QByteArray &d) { return d == "ConnBoot\n"; }), 0);
}

TEST_F(UploaderWindowTest, ClosingDuringTheSwitchStopsTheDevices)
{
    Behaviour stuck = running(2, 61);
    stuck.answerPolls = false;
    settings.pollIntervalMs = 20; // the switch would give up only after 180 polls (3.6 s)
    FakeController &fake = add("127.0.0.2", stuck);
    const QString path = writeFirmware("ip-r.hnfmw", firmwareFile("zerbin-ip-rv2", 2));

    MainWindow window(nullptr, settings);
    window.show();
    window.setFileChooser([path](QWidget *, const QString &, const QString &, const QString &) { return path; });
    QStringList boxes;
    QTimer operatorTimer;
    QObject::connect(&operatorTimer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                boxes << box->text();
                box->accept();
            } else if (w == &window.deviceListDialog() && w->isVisible()) {
                QAbstractItemModel *model = window.deviceListDialog().tableView()->model();
                model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
                window.deviceListDialog().accept();
            }
        }
    });
    operatorTimer.start(5);
    QSignalSpy cleanUps(window.connector(), &BootloaderConnector::cleanUp_SIG);
    window.PbFileClicked_SLOT();
    auto *start = window.findChild<QPushButton *>(QStringLiteral("pbFile"));
    ASSERT_FALSE(start->isEnabled());
    ASSERT_TRUE(testutil::waitUntil([&] { return fake.frameTypes().count(QStringLiteral("0")) >= 2; }, AnswerWaitMs));

    EXPECT_TRUE(window.close());
    EXPECT_EQ(cleanUps.count(), 1);
    const QList<BootloaderDevicePtr> devices = window.connector()->getUploadDevices();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.first()->state(), int(BootloaderDevice::StateCancelled));
    // No more polls, and the stopped switch reports no failure.
    QTest::qWait(200);
    const int polls = fake.frameTypes().count(QStringLiteral("0"));
    QTest::qWait(300);
    EXPECT_EQ(fake.frameTypes().count(QStringLiteral("0")), polls);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}
