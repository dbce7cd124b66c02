#include "uploader/uploaderwindow.h"

#include "bootloader/firmwareimage.h"
#include "protocol/boundedfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTranslator>
#include <QVBoxLayout>
#include <cmath>

// The images are compiled into the uploader's library; a static library's resources are
// registered by hand.
static void initUploaderResources()
{
    Q_INIT_RESOURCE(uploader);
}

namespace uploader {

namespace {

const char kFirmwareFilter[] = "Zerbin Firmware (*.hnfmw)";
const char kFirmwareDirKey[] = "fmwdir";

QString text(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

// A failure of the firmware file check: its text is shown in one warning box.
struct FileCheckFailure
{
    QString text;
};

QString dotted(quint32 ip)
{
    return QHostAddress(ip).toString();
}

QColor shadowColour(qreal alpha)
{
    QColor colour(Qt::black);
    colour.setAlphaF(alpha);
    return colour;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, const BootloaderSettings &settings)
    : QMainWindow(parent), m_translator(std::make_unique<QTranslator>())
{
    initUploaderResources();

    const QString code = languageCode(QLocale::system().name());
    if (m_translator->load(QStringLiteral("hnuploader_") + code, localeDir())
        && QCoreApplication::installTranslator(m_translator.get()))
        m_languageIndex = languageIndexFor(code);
    else
        m_languageIndex = English;

    buildForm();
    retranslateUi();
    m_progressBar->hide();

    m_connector = std::make_unique<UdpBootloaderConnector>(settings);

    qRegisterMetaType<DeviceVector>("DeviceVector");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<NAckReason_t>("NAckReason_t");

    BootloaderConnector *connector = m_connector.get();
    connect(connector, &BootloaderConnector::cleanUp_SIG, this, &MainWindow::cleanUp_SLOT);
    connect(connector, &BootloaderConnector::deviceListUpdated_SIG, this, &MainWindow::deviceListUpdated_SLOT);
    connect(connector, &BootloaderConnector::firmwareUploaded_SIG, this, &MainWindow::firmwareUpdated_SLOT);
    connect(connector, &BootloaderConnector::firmwareUploading_SIG, this, &MainWindow::firmwareUploading_SLOT);
    connect(connector, &BootloaderConnector::progressUpdated_SIG, this, &MainWindow::progressUpdated_SLOT);
    connect(connector, &BootloaderConnector::switchingToBootMode_SIG, this, &MainWindow::switchingToBootMode_SLOT);
    connect(connector, &BootloaderConnector::toBootFailed_SIG, this, &MainWindow::toBootFailed_SLOT);
    connect(connector, &BootloaderConnector::updateFailed_SIG, this, &MainWindow::updateFailed_SLOT);
    connect(this, &MainWindow::cleanUp_SIG, connector, &BootloaderConnector::cleanUp_SLOT);
    connect(this, &MainWindow::updateDeviceList_SIG, connector, &BootloaderConnector::updateDeviceList_SLOT);
    connect(this, &MainWindow::uploadDevices_SIG, connector, &BootloaderConnector::uploadDevices_SLOT);
    connect(this, &MainWindow::uploadFirmware_SIG, connector, &BootloaderConnector::uploadFirmware_SLOT);
    connect(m_pbDe, &QPushButton::clicked, this, &MainWindow::PbDeClicked_SLOT);
    connect(m_pbEn, &QPushButton::clicked, this, &MainWindow::PbEnClicked_SLOT);
    connect(m_pbPl, &QPushButton::clicked, this, &MainWindow::PbPlClicked_SLOT);
    connect(m_pbFile, &QPushButton::clicked, this, &MainWindow::PbFileClicked_SLOT);

    m_logo->setPixmap(QPixmap(QStringLiteral(":/img/banner_v1.png")));
    startFadeIn();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(401, 148);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setAnimated(true);
    setWindowIcon(QIcon(QStringLiteral(":/img/hnuploader.png")));

    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("centralWidget"));
    m_central->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto *grid = new QGridLayout(m_central);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(1);
    grid->setContentsMargins(11, 11, 11, 11);

    m_logo = new QLabel(m_central);
    m_logo->setObjectName(QStringLiteral("lbLogo"));
    m_logo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/img/zerbin-ip-logo-small.png")));
    grid->addWidget(m_logo, 0, 0);

    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(2);
    column->setSizeConstraint(QLayout::SetMinimumSize);
    const auto flagButton = [this, column](const char *name, const char *icon) {
        auto *button = new QPushButton(m_central);
        button->setObjectName(QLatin1String(name));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setIcon(QIcon(QLatin1String(icon)));
        column->addWidget(button);
        return button;
    };
    m_pbEn = flagButton("pbEn", ":/img/flag_en.png");
    m_pbDe = flagButton("pbDe", ":/img/flag_de.png");
    m_pbPl = flagButton("pbPl", ":/img/flag_pl.png");
    grid->addLayout(column, 0, 1);

    m_pbFile = new QPushButton(m_central);
    m_pbFile->setObjectName(QStringLiteral("pbFile"));
    m_pbFile->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    m_pbFile->setMinimumSize(0, 0);
    grid->addWidget(m_pbFile, 0, 2);

    m_progressBar = new QProgressBar(m_central);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setMaximumSize(16777215, 12);
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    grid->addWidget(m_progressBar, 1, 0, 1, 3);

    setCentralWidget(m_central);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(status);
}

void MainWindow::retranslateUi()
{
    setWindowTitle(text("Zerbin Firmware Uploader v5"));
    m_logo->setText(QString());
    m_pbEn->setText(QString());
    m_pbDe->setText(QString());
    m_pbPl->setText(QString());
    m_pbFile->setText(text("Start"));
}

void MainWindow::startFadeIn()
{
    auto *effect = new QGraphicsOpacityEffect(m_logo);
    effect->setOpacity(0.0);
    m_logo->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(1000);
    fade->setStartValue(0.0);
    fade->setKeyValueAt(0.5, 0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, this, &MainWindow::addShadows, Qt::DirectConnection);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindow::addShadows()
{
    auto *logoShadow = new QGraphicsDropShadowEffect(m_logo);
    logoShadow->setColor(shadowColour(0.5));
    logoShadow->setBlurRadius(35);
    logoShadow->setOffset(2, 2);
    m_logo->setGraphicsEffect(logoShadow); // deletes the opacity effect

    auto *buttonShadow = new QGraphicsDropShadowEffect(m_pbFile);
    buttonShadow->setColor(logoShadow->color());
    buttonShadow->setBlurRadius(logoShadow->blurRadius());
    buttonShadow->setOffset(logoShadow->offset());
    m_pbFile->setGraphicsEffect(buttonShadow);

    for (QGraphicsDropShadowEffect *shadow : {logoShadow, buttonShadow}) {
        auto *fade = new QPropertyAnimation(shadow, "color", shadow);
        fade->setDuration(1000);
        fade->setStartValue(shadowColour(0.0));
        fade->setEndValue(shadowColour(0.5));
        fade->setEasingCurve(QEasingCurve::InCubic);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

QString MainWindow::languageCode(const QString &localeName)
{
    const int cut = localeName.lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? QString() : localeName.left(cut);
}

int MainWindow::languageIndexFor(const QString &code)
{
    if (code == QLatin1String("pl"))
        return Polish;
    if (code == QLatin1String("de"))
        return German;
    return English;
}

QString MainWindow::localeDir()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("locale"));
}

bool MainWindow::changeLanguage(const QString &fileName)
{
    // The new translation is loaded aside first, so a file that does not load leaves the
    // language in use installed.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(fileName, localeDir()))
        return false;
    QCoreApplication::removeTranslator(m_translator.get());
    if (!QCoreApplication::installTranslator(translator.get())) {
        QCoreApplication::installTranslator(m_translator.get());
        return false;
    }
    m_translator = std::move(translator);
    retranslateUi();
    return true;
}

void MainWindow::PbEnClicked_SLOT()
{
    if (m_languageIndex != English && changeLanguage(QStringLiteral("hnuploader_en")))
        m_languageIndex = English;
}

void MainWindow::PbDeClicked_SLOT()
{
    if (m_languageIndex != German && changeLanguage(QStringLiteral("hnuploader_de")))
        m_languageIndex = German;
}

void MainWindow::PbPlClicked_SLOT()
{
    if (m_languageIndex != Polish && changeLanguage(QStringLiteral("hnuploader_pl")))
        m_languageIndex = Polish;
}

QString MainWindow::startFolder(const QString &programDir)
{
    const QString firmwares = QDir(programDir).filePath(QStringLiteral("firmwares"));
    if (QFileInfo(firmwares).isDir())
        return firmwares;
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return QSettings()
            .value(QLatin1String(kFirmwareDirKey), documents.isEmpty() ? QString() : documents.first())
            .toString();
}

void MainWindow::checkFirmwareFile()
{
    const QString caption = text("Choose Firmware File");
    const QString folder = startFolder(QCoreApplication::applicationDirPath());
    const QString filter = QLatin1String(kFirmwareFilter);
    m_firmwareFilePath = m_fileChooser ? m_fileChooser(this, caption, folder, filter)
                                       : QFileDialog::getOpenFileName(this, caption, folder, filter);
    if (m_firmwareFilePath.isEmpty())
        throw FileCheckFailure{text("Choose a proper firmware file")};
    QSettings().setValue(QLatin1String(kFirmwareDirKey), m_firmwareFilePath);

    // By the rule of outside files: a pipe named .hnfmw would keep the window waiting for a writer,
    // a device has no end.
    const boundedfile::Result file = boundedfile::read(m_firmwareFilePath, boundedfile::kMaxFirmwareFileBytes);
    switch (file.status) {
    case boundedfile::Status::Ok:
        break;
    case boundedfile::Status::NotRegular:
        throw FileCheckFailure{text("It is not a regular file (a folder, a device or a pipe)")};
    case boundedfile::Status::TooLarge:
        throw FileCheckFailure{text("It is larger than the limit of %1 MB")
                                       .arg(boundedfile::kMaxFirmwareFileBytes / boundedfile::kMiB)};
    case boundedfile::Status::ReadFailed:
        throw FileCheckFailure{text("Could not read the file")};
    default:
        throw FileCheckFailure{text("Could not open the file")};
    }

    // Discovery runs to its end inside this emission and fills the table.
    m_tableModel.clear();
    Q_EMIT updateDeviceList_SIG();

    m_firmware = file.bytes;
    int kind = -1;
    switch (checkFirmwareImage(m_firmware, &kind)) {
    case FirmwareCheck::Corrupted:
        throw FileCheckFailure{text("Firmware file is corrupted")};
    case FirmwareCheck::Unrecognised:
        throw FileCheckFailure{text("File content has not been recognised")};
    case FirmwareCheck::Accepted:
        break;
    }
    m_tableModel.setFirmwareType(kind);
}

void MainWindow::PbFileClicked_SLOT()
{
    try {
        checkFirmwareFile();
    } catch (const FileCheckFailure &failure) {
        warn(text("Could not process the firmware file"), failure.text);
        return;
    }

    m_deviceListDialog.setModel(&m_proxyModel);
    if (m_deviceListDialog.exec() != QDialog::Accepted)
        return;
    const DeviceVector devices = m_tableModel.selectedDevices();
    if (devices.isEmpty())
        return;

    m_failedAddresses.clear();
    Q_EMIT uploadDevices_SIG(devices);
    m_connector->setFirmware(m_firmware);
    // The window shows a run before it starts: a run can end inside the emission below.
    m_progressBar->show();
    m_pbFile->setEnabled(false);
    Q_EMIT uploadFirmware_SIG();
}

void MainWindow::deviceListUpdated_SLOT()
{
    m_proxyModel.setSourceModel(&m_tableModel);
    m_deviceListDialog.setModel(&m_proxyModel);
    const QList<BootloaderDevicePtr> found = m_connector->getDevices();
    m_tableModel.setDevices(DeviceVector(found.cbegin(), found.cend()));
}

void MainWindow::switchingToBootMode_SLOT()
{
    statusBar()->showMessage(text("Switching to Bootloader Mode"));
    m_progressBar->setRange(0, 0);
}

void MainWindow::firmwareUploading_SLOT()
{
    statusBar()->showMessage(text("Uploading Firmware"));
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);
}

void MainWindow::progressUpdated_SLOT(float progress)
{
    if (!std::isfinite(progress))
        return;
    const double thousandths = qBound(0.0, static_cast<double>(progress) * 1000.0, 1000.0);
    m_progressBar->setValue(static_cast<int>(thousandths));
    if (progress >= 1.0f)
        m_progressBar->hide();
    m_progressBar->repaint();
}

void MainWindow::firmwareUpdated_SLOT()
{
    if (m_failedAddresses.isEmpty())
        statusBar()->showMessage(text("Firmware Updated"));
    else
        statusBar()->showMessage(text("Firmware not updated on: %1").arg(m_failedAddresses.join(QStringLiteral(", "))));
    m_pbFile->setEnabled(true);
    // The bar stops also when no device got as far as the upload (it was still busy then).
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(1000);
    m_progressBar->hide();
}

void MainWindow::toBootFailed_SLOT(quint32 ip)
{
    m_failedAddresses << dotted(ip);
    warn(text("Switching to bootloader mode failed"),
         text("Device of IP: %1 failed to switch to bootloader mode. Its firmware will not be updated.")
                 .arg(dotted(ip)));
}

QString MainWindow::updateFailedText(uint ip, bool isNAck, NAckReason_t reason)
{
    QString message = text("Device of IP: %1 failed to upload the firmware.").arg(dotted(ip));
    if (isNAck && reason == nackBADHWVER)
        message += QStringLiteral("\n\n") + text("This device doesn't support selected firmware version");
    else if (isNAck && reason == nackBADHWNAME)
        message += QStringLiteral("\n\n") + text("Firmware file and device hardware name doesn't match");
    return message;
}

void MainWindow::updateFailed_SLOT(uint ip, bool isNAck, NAckReason_t reason)
{
    m_failedAddresses << dotted(ip);
    warn(text("Firmware upload failed"), updateFailedText(ip, isNAck, reason));
}

void MainWindow::warn(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    Q_EMIT cleanUp_SIG();
    QMainWindow::closeEvent(event);
}

void MainWindow::cleanUp_SLOT() { }

} // namespace uploader
