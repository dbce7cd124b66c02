/*
 * Asks the operator what to do after each connection outcome and carries out the answer. A Retry,
 * and the end of a successful upload, lead to reconnect(), which emits the engine's
 * connectToDevice_SIG. That signal is also watched here, so connectRequested_SLOT records the
 * requests that later serve as the fallback target. A version mismatch is answered with
 * verMismatchMsgBoxResult_SIG on every path, while the upload itself is run by
 * uploadFirmware_SLOT. Two slots wait in nested event loops, so other slots can run before they
 * return.
 */
#include "mainwindow/controllerconnectionreports.h"

#include "device/devicedelegat.h"
#include "device/ui/firmwareuploaddialog.h"
#include "engine/engine.h"
#include "mainwindow/controllerreporttexts.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/dialogslog.h"
#include "mainwindow/operatormessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

ControllerConnectionReports::ControllerConnectionReports(Engine *engine, OperatorMessages *messages, QObject *parent)
    : QObject(parent), m_engine(engine), m_facade(engine ? engine->getDeviceDelegat() : nullptr), m_messages(messages),
      m_hasImage(&firmwareImageInstalled)
{
    if (m_engine)
        connect(m_engine, &Engine::connectToDevice_SIG, this, &ControllerConnectionReports::connectRequested_SLOT);
}

void ControllerConnectionReports::setSelectionDialog(DeviceSelectionDialog *dialog)
{
    // A replaced dialog must stop feeding connectRequested_SLOT, and setting the same dialog twice
    // would otherwise record each request twice. A dialog destroyed in the meantime reads as null
    // here, since the pointer is a QPointer.
    if (m_dialog)
        disconnect(m_dialog, nullptr, this, nullptr);
    m_dialog = dialog;
    if (dialog) {
        connect(dialog, &DeviceSelectionDialog::connectToDevice_SIG, this,
                &ControllerConnectionReports::connectRequested_SLOT);
    }
}

void ControllerConnectionReports::connectRequested_SLOT(QHostAddress address, QString name)
{
    // A request without an address must not overwrite the last usable one, which reconnect() may
    // still need.
    if (address.isNull())
        return;
    m_lastAddress = address;
    m_lastName = name;
}

void ControllerConnectionReports::reconnect()
{
    const ZerbinDescriptor target = m_facade ? m_facade->getTargetDeviceDescriptor() : ZerbinDescriptor();
    QHostAddress address = target.address;
    QString name = target._details.modelText();
    // Address and name are replaced together, so the name of one controller is never sent with the
    // address of another.
    if (address.isNull()) {
        address = m_lastAddress;
        name = m_lastName;
    }
    if (address.isNull()) {
        qCInfo(lcDialogs) << "reconnect: no controller known, the controller selection opens again";
        showSelectionDialog(false);
        return;
    }
    qCInfo(lcDialogs) << "reconnect to" << address << name;
    // The constructor's connection brings this emission back to connectRequested_SLOT too, so a
    // target taken from the descriptor becomes the remembered one.
    if (m_engine)
        Q_EMIT m_engine->connectToDevice_SIG(address, name);
}

void ControllerConnectionReports::showSelectionDialog(bool defaultDeviceBlocked)
{
    if (!m_dialog)
        return;
    m_dialog->setDefaultDeviceBlocked(defaultDeviceBlocked);
    m_dialog->clearDevices();
    m_dialog->show();
}

void ControllerConnectionReports::connectionFailed_SLOT(ConnectionResult cr)
{
    // With nobody to ask there is no Retry, so no reconnect is attempted.
    if (!m_messages)
        return;
    if (m_messages->connectionErrorMsgBox(ControllerReportTexts::connectionFailedText(cr)) == QMessageBox::Retry)
        reconnect();
}

void ControllerConnectionReports::connectionLost_SLOT(UdpClientStatus status)
{
    if (!m_messages)
        return;
    // The time is read before the box opens, so it tells when the loss was reported and not when
    // the operator answered.
    const QString text = ControllerReportTexts::connectionLostText(status, QTime::currentTime());
    if (m_messages->connectionErrorMsgBox(text) == QMessageBox::Retry)
        reconnect();
}

void ControllerConnectionReports::ctrlEnableResultReceived_SLOT(EmcyConditionsCheckResult emcyCheckResult)
{
    // Zero means that no emergency condition was found, so there is nothing to report.
    if (emcyCheckResult == 0 || !m_messages)
        return;
    m_messages->errorMB(ControllerReportTexts::enableFailedTitle(),
                        ControllerReportTexts::enableFailedText(emcyCheckResult));
}

void ControllerConnectionReports::verMismatchMsgBoxShow_SLOT()
{
    const ZerbinDescriptor target = m_facade ? m_facade->getTargetDeviceDescriptor() : ZerbinDescriptor();
    // A check that was set to an empty function counts as no image; calling it would throw.
    if (!m_hasImage || !m_hasImage(target)) {
        // No upload can happen: the operator is told so, and how the controller is updated; the
        // connect then ends as refused.
        qCWarning(lcDialogs) << "firmware version mismatch; no firmware image for" << target._details.modelText();
        if (m_messages) {
            m_messages->noticeMB(
                    ControllerReportTexts::versionQuestionTitle(),
                    ControllerReportTexts::noFirmwareImageText(target.fmwVersion, target._details.modelText()));
        }
        Q_EMIT verMismatchMsgBoxResult_SIG(false);
        return;
    }
    // Yes is the default answer: the program's own firmware is what a mismatched controller needs.
    const bool upload = m_messages
                        && m_messages->questionMB(ControllerReportTexts::versionQuestionTitle(),
                                                  ControllerReportTexts::versionQuestionText(target.fmwVersion), true);
    // Without a message collector the answer is false, the same as a refusal.
    Q_EMIT verMismatchMsgBoxResult_SIG(upload);
}

void ControllerConnectionReports::uploadFirmware_SLOT()
{
    const ZerbinDescriptor target = m_facade ? m_facade->getTargetDeviceDescriptor() : ZerbinDescriptor();
    if (!target.address.isNull()) {
        const bool uploaded = m_uploader && m_uploader(target);
        if (!m_uploader)
            qCWarning(lcDialogs) << "no firmware uploader in this program";
        if (uploaded) {
            // A discovery is started and waited for before the reconnect; the nested loop keeps
            // events flowing meanwhile.
            if (m_facade && m_engine) {
                QEventLoop loop;
                connect(m_facade, &DeviceDelegat::discoverFinished_SIG, &loop, &QEventLoop::quit);
                Q_EMIT m_engine->startDeviceDiscover_SIG();
                loop.exec();
            }
            // reconnect() reads the target descriptor again instead of using the copy taken before
            // the upload. The request goes out ahead of the success notice, so the notice cannot
            // hold it back.
            reconnect();
            if (m_messages) {
                m_messages->infoMB(QCoreApplication::translate("MainWindow", "Firmware Upload"),
                                   QCoreApplication::translate("MainWindow", "New Firmware Uploaded Successfuly"));
            }
            return;
        }
        if (m_messages) {
            m_messages->warningMB(QCoreApplication::translate("MainWindow", "Device's firmware upload failed"),
                                  QCoreApplication::translate("MainWindow", "Device's firmware failed to upload"));
        }
    }
    // Reached both when the target has no address, where no box was shown, and after a failed
    // upload, where the warning came first.
    qCCritical(lcDialogs) << "uploadFirmware() failed!";
    Q_EMIT firmwareUploadFailed_SIG(crErrVersionMismatch);
}

void ControllerConnectionReports::deviceSelectionActionTriggered_SLOT()
{
    // The question comes up only while a controller is connected; a refusal leaves the connection
    // as it is.
    if (m_facade && m_facade->isConnected() && m_messages
        && !m_messages->questionMB(
                QCoreApplication::translate("MainWindow", "Warning"),
                QCoreApplication::translate("MainWindow", "Do you want disconnect current device?"))) {
        return;
    }
    // The wait ends with the disconnection or after DisconnectWaitMs (1000 ms), whichever comes
    // first, so a controller that never answers cannot keep the selection from opening. This also
    // runs when nothing is connected.
    if (m_facade) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(m_facade, &DeviceDelegat::deviceDisconnected_SIG, &loop, &QEventLoop::quit);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(DisconnectWaitMs);
        Q_EMIT m_facade->disconnectDevice_SIG();
        loop.exec();
    }
    showSelectionDialog(true);
}
