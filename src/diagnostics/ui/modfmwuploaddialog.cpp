/*
 * Shows a text line and a bar for a module firmware transfer, driven by the facade's signals. The
 * start report stores the version, and progress reports update the label and the bar. The
 * finished, error and connection-lost reports all pass through finish(), which empties the bar and
 * closes the dialog. The stored version is needed because the error signal names the module but
 * not the version.
 */
#include "diagnostics/ui/modfmwuploaddialog.h"

#include "device/devicedelegat.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cmath>

ModFmwUploadDialog::ModFmwUploadDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ModFmwUploadDialog"));
    resize(497, 94);
    auto *layout = new QVBoxLayout(this);
    m_info = new QLabel(QStringLiteral("---"), this);
    m_info->setObjectName(QStringLiteral("lbInfo"));
    m_info->setTextFormat(Qt::PlainText);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setRange(0, 100);
    m_progress->reset();
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(m_info);
    layout->addWidget(m_progress);
    layout->addWidget(line);
    layout->addWidget(new QLabel(tr("Please wait... It is not recommended to interrupt this operation."), this));
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setWindowTitle(tr("Zerbin expansion module firmware upgrade..."));
}

QString ModFmwUploadDialog::versionText(uint16_t version)
{
    // Integer division and remainder split the number: 1234 reads 12.34 and 7 reads 0.07.
    return QString::asprintf("%d.%02d", version / 100, version % 100);
}

QString ModFmwUploadDialog::percentText(double percent)
{
    return QStringLiteral("%1%").arg(percent, 0, 'f', 2);
}

void ModFmwUploadDialog::setupWidget(DeviceDelegat *device)
{
    m_device = device;
    if (!device)
        return;
    // Unique connections work with member function pointers but not with lambdas, so each signal
    // gets a real slot.
    const auto u = Qt::UniqueConnection;
    connect(device, &DeviceDelegat::modUploadProgress_SIG, this, &ModFmwUploadDialog::modUploadProgress_SLOT, u);
    connect(device, &DeviceDelegat::modUploadFinished_SIG, this, &ModFmwUploadDialog::modUploadFinished_SLOT, u);
    connect(device, &DeviceDelegat::connectionLost_SIG, this, &ModFmwUploadDialog::connectionLost_SLOT, u);
    connect(device, &DeviceDelegat::modUploadError_SIG, this, &ModFmwUploadDialog::modUploadError_SLOT, u);
    // The version an error names, also when the upload failed before its first progress report.
    connect(device, &DeviceDelegat::modUploadStarted_SIG, this, &ModFmwUploadDialog::modUploadStarted_SLOT, u);
}

void ModFmwUploadDialog::modUploadStarted_SLOT(ModuleDescriptor, uint16_t version)
{
    m_version = version;
}

void ModFmwUploadDialog::modUploadProgress_SLOT(ModuleDescriptor module, uint16_t version, double percent)
{
    m_version = version;
    // The label is set before the percentage is checked, so a report without a usable number still
    // names version and module.
    m_info->setText(tr("Uploading new firmware version(%1) to module: %2[%3]")
                            .arg(versionText(version), moduleKindName(module.moduleType))
                            .arg(module.moduleIndex));
    // A report that is no number moves nothing.
    if (!std::isfinite(percent))
        return;
    // Only the bar is clamped and rounded; the text keeps the reported value. 99.6 fills the bar
    // to 100 beside "99.60%", and 120 also gives 100 but reads "120.00%".
    const double clamped = std::fmin(std::fmax(percent, 0.0), 100.0);
    m_progress->setValue(int(std::nearbyint(clamped)));
    m_progress->setFormat(percentText(percent));
}

void ModFmwUploadDialog::finish()
{
    // The dialog does not delete itself on close, so the bar is emptied for the next upload.
    m_progress->setValue(0);
    close();
}

void ModFmwUploadDialog::modUploadFinished_SLOT(ModuleDescriptor, uint16_t)
{
    finish();
}

void ModFmwUploadDialog::modUploadError_SLOT(ModuleDescriptor module)
{
    finish();
    m_lastError = tr("The firmware upload of version %1 to module %2[%3] failed.")
                          .arg(versionText(m_version), moduleKindName(module.moduleType))
                          .arg(module.moduleIndex);
    // The box is parented to the dialog's parent, because the dialog itself has just been closed.
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), m_lastError, QMessageBox::Ok, parentWidget());
    box->setObjectName(QStringLiteral("modFmwUploadError"));
    box->setTextFormat(Qt::PlainText);
    // open() returns at once and no pointer is kept, so the box has to delete itself when it is
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void ModFmwUploadDialog::connectionLost_SLOT(UdpClientStatus)
{
    finish();
}

void ModFmwUploadDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject and hide the dialog on Escape; accepting the event here also keeps it
    // from reaching the parent.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
