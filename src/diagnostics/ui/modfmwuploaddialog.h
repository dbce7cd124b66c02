#pragma once

#include "config/descriptor.h"
#include "link/udpclient.h"

#include <QDialog>
#include <QPointer>
#include <cstdint>

class DeviceDelegat;
class QLabel;
class QProgressBar;

// The progress of a firmware upload to an extension module: which version goes to which module
// and how far the transfer is. The upload runs in the device model; the dialog only listens to
// the facade and hides itself when the upload ends, fails or the link is lost. A failed upload
// also shows an error naming the module and the version. Escape does not close it.
class ModFmwUploadDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ModFmwUploadDialog(QWidget *parent = nullptr);

    // Connects the facade's upload signals (unique connections: calling it before every upload
    // connects each once).
    void setupWidget(DeviceDelegat *device);

    // "%d.%02d" of a module version (105 reads 1.05).
    static QString versionText(uint16_t version);
    // The progress text of a percentage: two decimals and "%".
    static QString percentText(double percent);

    QLabel *infoLabel() const { return m_info; }
    QProgressBar *progressBar() const { return m_progress; }
    // The error text of the last failed upload, empty before one failed.
    QString lastError() const { return m_lastError; }

private Q_SLOTS:
    void modUploadProgress_SLOT(ModuleDescriptor module, uint16_t version, double percent);
    void modUploadFinished_SLOT(ModuleDescriptor module, uint16_t version);
    void modUploadError_SLOT(ModuleDescriptor module);
    void connectionLost_SLOT(UdpClientStatus status);
    void modUploadStarted_SLOT(ModuleDescriptor module, uint16_t version);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish();

    QPointer<DeviceDelegat> m_device;
    QLabel *m_info = nullptr;
    QProgressBar *m_progress = nullptr;
    uint16_t m_version = 0;
    QString m_lastError;
};
