/*
 * Runs one firmware upload behind a modal progress dialog. The dialog lives in the GUI thread and
 * the connector in m_worker, so they talk through queued signals: the dialog sends the device, the
 * start, the wait for the reset and the clean-up, and the connector reports progress and outcome.
 * Success, failure and closing the window all ask for cleanUp_SIG, and the connector's own
 * cleanUp_SIG leads back to cleanUp_SLOT, which ends the worker and closes the dialog.
 * stopWorker() clears m_connector, so an object serves one upload only.
 */
#include "device/ui/firmwareuploaddialog.h"

#include "base/boundedfile.h"
#include "bootloader/bootloaderdevice.h"
#include "bootloader/firmwareimage.h"
#include "device/devicelogging.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

struct ImageEntry
{
    const char *model;
    const char *resource;
    int kind;
};

// Model names must be lower case, because imageFor() lowers its key before comparing. Resource
// names must keep the three-character "://" prefix that imagePath() cuts off.
const ImageEntry kImages[] = {
        {"zerbin/ip-k", "://ZERBIN_IP_K.hnfmw", 0},     {"zerbin/ip-w", "://ZERBIN_IP_W.hnfmw", 1},
        {"zerbin/ip-r", "://ZERBIN_IP_R.hnfmw", 2},     {"zerbin/ip-nx", "://ZERBIN_IP_NX.hnfmw", 4},
        {"zerbin/ip-wx2", "://ZERBIN_IP_WX2.hnfmw", 5},
};

} // namespace

FirmwareUploadDialog::FirmwareUploadDialog(const ZerbinDescriptor &descriptor, const BootloaderSettings &settings)
    : QDialog(nullptr), m_descriptor(descriptor)
{
    setObjectName(QStringLiteral("FirmwareUploadDialog"));
    resize(400, 60);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setMaximum(1000);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    column->addWidget(m_label);
    column->addWidget(m_progressBar);
    grid->addLayout(column, 0, 0);
    setWindowTitle(tr("Firmware Update"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // Queued signals copy their arguments into events, which needs these types registered before
    // the first emission.
    qRegisterMetaType<BootloaderDevicePtr>("BootloaderDevicePtr");
    qRegisterMetaType<DeviceVector>("DeviceVector");
    qRegisterMetaType<NAckReason_t>("NAckReason_t");

    // Created without a parent, since moveToThread() refuses an object that has one; stopWorker()
    // deletes it instead.
    m_connector = new UdpBootloaderConnector(settings);
    m_connector->moveToThread(&m_worker);

    // The connector already belongs to m_worker here, so these automatic connections are queued in
    // both directions, and requests wait until the thread's event loop runs.
    connect(this, &FirmwareUploadDialog::uploadDevices_SIG, m_connector, &UdpBootloaderConnector::uploadDevices_SLOT);
    connect(this, &FirmwareUploadDialog::uploadStart_SIG, m_connector, &UdpBootloaderConnector::uploadFirmware_SLOT);
    connect(this, &FirmwareUploadDialog::waitForReset_SIG, m_connector, &UdpBootloaderConnector::waitForReset_SLOT);
    connect(this, &FirmwareUploadDialog::cleanUp_SIG, m_connector, &UdpBootloaderConnector::cleanUp_SLOT);

    connect(m_connector, &BootloaderConnector::switchingToBootMode_SIG, this,
            &FirmwareUploadDialog::switchingToBootMode_SLOT);
    connect(m_connector, &BootloaderConnector::firmwareUploading_SIG, this,
            &FirmwareUploadDialog::firmwareUploading_SLOT);
    connect(m_connector, &BootloaderConnector::progressUpdated_SIG, this, &FirmwareUploadDialog::progressUpdated_SLOT);
    connect(m_connector, &BootloaderConnector::firmwareUploaded_SIG, this, &FirmwareUploadDialog::firmwareUpdated_SLOT);
    connect(m_connector, &BootloaderConnector::toBootFailed_SIG, this, &FirmwareUploadDialog::toBootFailed_SLOT);
    connect(m_connector, &BootloaderConnector::updateFailed_SIG, this, &FirmwareUploadDialog::updateFailed_SLOT);
    connect(m_connector, &BootloaderConnector::deviceFound_SIG, this, &FirmwareUploadDialog::deviceFound_SLOT);
    connect(m_connector, &BootloaderConnector::cleanUp_SIG, this, &FirmwareUploadDialog::cleanUp_SLOT);
}

FirmwareUploadDialog::~FirmwareUploadDialog()
{
    // Must come before the members are destroyed: destroying a QThread that is still running
    // aborts the program.
    stopWorker();
    qCDebug(lcDevice) << "~FirmwareUploadDialog";
}

void FirmwareUploadDialog::stopWorker()
{
    if (!m_connector)
        return;
    // The member is cleared before the blocking call, so the later calls from exec() and the
    // destructor return at once. Because that call waits for the worker's loop, this method must
    // not be called from the worker thread itself.
    UdpBootloaderConnector *connector = m_connector;
    m_connector = nullptr;
    if (m_worker.isRunning()) {
        // The connector, its sockets and timers end in their own thread, while its loop still
        // runs: a delete left to the thread's own end would run after everything the wait for
        // the thread orders, and could still reach this dialog.
        QMetaObject::invokeMethod(
                connector, [connector] { delete connector; }, Qt::BlockingQueuedConnection);
        m_worker.quit();
        m_worker.wait();
    } else {
        delete connector; // its thread never ran
    }
}

// The outputs are written only on a match, and either may be null when the caller does not need
// it.
bool FirmwareUploadDialog::imageFor(const QString &model, QString *resource, int *kind)
{
    const QString key = model.toLower();
    for (const ImageEntry &e : kImages) {
        if (key == QLatin1String(e.model)) {
            if (resource)
                *resource = QLatin1String(e.resource);
            if (kind)
                *kind = e.kind;
            return true;
        }
    }
    return false;
}

QString FirmwareUploadDialog::imagePath(const QString &resource) const
{
    if (m_imageFolder.isEmpty())
        return resource;
    // mid(3) drops the "://", so "://ZERBIN_IP_K.hnfmw" becomes "ZERBIN_IP_K.hnfmw" inside the
    // folder.
    return m_imageFolder + QLatin1Char('/') + resource.mid(3);
}

bool FirmwareUploadDialog::hasImage() const
{
    QString resource;
    return imageFor(m_descriptor._details.modelText(), &resource, nullptr) && QFile::exists(imagePath(resource));
}

// Being static, this looks only at the built-in resource; hasImage() also honours the image
// folder.
bool FirmwareUploadDialog::isImageInstalled(const QString &model)
{
    QString resource;
    return imageFor(model, &resource, nullptr) && QFile::exists(resource);
}

QString FirmwareUploadDialog::failureText(uint ipv4, bool isNAck, NAckReason_t reason)
{
    // The highest byte is printed first: 0x01020304 gives 1, 2, 3 and 4 from left to right.
    QString text = tr("Device (IP: %1.%2.%3.%4) firmware update failed")
                           .arg((ipv4 >> 24) & 0xFF)
                           .arg((ipv4 >> 16) & 0xFF)
                           .arg((ipv4 >> 8) & 0xFF)
                           .arg(ipv4 & 0xFF)
                   + QLatin1Char('\n');
    if (isNAck)
        text += tr("Error code: %1").arg(nackReasonName(reason));
    return text;
}

quint64 FirmwareUploadDialog::descriptorSerial() const
{
    return m_descriptor.serialNumberText().toULongLong(); // "NOT-SET" reads as 0
}

// Each early return gives 0, the value of QDialog::Rejected, without the dialog having been shown.
// An unknown model leaves the worker unstarted and the connector to the destructor.
int FirmwareUploadDialog::exec()
{
    const QString model = m_descriptor._details.modelText();
    QString resource;
    int kind = 0;
    if (!imageFor(model, &resource, &kind)) {
        qCCritical(lcDevice) << "No firmware for device" << model;
        return 0;
    }
    if (!m_connector)
        return 0; // a second run: the first one has ended the worker
    m_worker.start(QThread::InheritPriority);

    const QString path = imagePath(resource);
    // The program's own image, or one of the folder set for it, read by the rule of outside files.
    const boundedfile::Result file = boundedfile::read(path, boundedfile::kMaxFirmwareFileBytes);
    QByteArray image = file.bytes;
    if (!file.ok())
        qCWarning(lcDevice).noquote() << "firmware image" << path << "not read:"
                                      << boundedfile::reasonText(file, boundedfile::kMaxFirmwareFileBytes);
    // The order matters: the size test keeps a short or empty buffer away from the header
    // functions, and the checksum is tested only once the header has been deciphered.
    if (image.size() < kBootImageHeaderSize || !decipherFirmwareHeader(image) || !firmwareHeaderCrcMatches(image)) {
        qCWarning(lcDevice) << "firmware image unreadable or damaged:" << path;
        stopWorker();
        return 0;
    }

    const BootloaderDevicePtr device(
            new UdpBootloaderDevice(kind, m_descriptor.address, descriptorSerial(), false, QString()));
    // Both signals are queued to the same object and arrive in this order. setFirmware() is a
    // direct call from this thread, made before the start is queued, so the upload begins with the
    // image in place.
    Q_EMIT uploadDevices_SIG(DeviceVector{device});
    m_connector->setFirmware(image);
    Q_EMIT uploadStart_SIG();

    // The connector's reports are queued to this thread and get handled by the loop that starts
    // here, so an early one is not lost.
    const int result = QDialog::exec();
    stopWorker();
    return result;
}

void FirmwareUploadDialog::switchingToBootMode_SLOT()
{
    m_label->setText(tr("Switching device to bootloader mode"));
    // A range of 0 to 0 turns the bar into a busy indicator; firmwareUploading_SLOT() brings the
    // real range back.
    m_progressBar->setRange(0, 0);
}

void FirmwareUploadDialog::firmwareUploading_SLOT()
{
    m_label->setText(tr("Uploading firmware"));
    m_progressBar->setValue(0);
    m_progressBar->setRange(0, 1000);
}

void FirmwareUploadDialog::progressUpdated_SLOT(float value)
{
    // The value is a fraction of the whole, scaled to the bar's 1000 steps: 0.25 shows as 250.
    m_progressBar->setValue(static_cast<int>(value * 1000));
    m_progressBar->repaint();
}

void FirmwareUploadDialog::firmwareUpdated_SLOT()
{
    m_label->setText(tr("Reseting device, waiting for connection"));
    m_progressBar->setRange(0, 0);
    // The upload alone does not count as success. The serial number sent here is the one given to
    // the upload device, and the result arrives in deviceFound_SLOT().
    Q_EMIT waitForReset_SIG(descriptorSerial());
}

void FirmwareUploadDialog::toBootFailed_SLOT(uint)
{
    // No message box here: m_success is still false, so the clean-up ends in reject().
    Q_EMIT cleanUp_SIG();
}

void FirmwareUploadDialog::updateFailed_SLOT(uint ip, bool isNAck, NAckReason_t nackReason)
{
    QPointer<FirmwareUploadDialog> self(this);
    QMessageBox box(QMessageBox::Critical, tr("Error"), failureText(ip, isNAck, nackReason), QMessageBox::Ok, this);
    // Blocks in its own event loop, so the clean-up is requested only after the operator has
    // closed the message.
    box.exec();
    if (self)
        Q_EMIT cleanUp_SIG();
}

void FirmwareUploadDialog::deviceFound_SLOT(uint ip)
{
    // An ip of 0 means no controller was found; the clean-up follows either way, and m_success
    // decides the result.
    if (ip != 0)
        m_success = true;
    Q_EMIT cleanUp_SIG();
}

void FirmwareUploadDialog::cleanUp_SLOT()
{
    // The worker ends before accept() or reject() lets exec() return.
    stopWorker();
    if (m_success)
        accept();
    else
        reject();
}

void FirmwareUploadDialog::closeEvent(QCloseEvent *event)
{
    // Queued ahead of the blocking delete in stopWorker(), so the connector handles the clean-up
    // request before it is destroyed.
    Q_EMIT cleanUp_SIG();
    QDialog::closeEvent(event);
}

bool runFirmwareUpload(const ZerbinDescriptor &descriptor)
{
    FirmwareUploadDialog dialog(descriptor);
    return dialog.exec() == QDialog::Accepted;
}

bool firmwareImageInstalled(const ZerbinDescriptor &descriptor)
{
    return FirmwareUploadDialog::isImageInstalled(descriptor._details.modelText());
}
