/*
 * Filters the controller's fault reports and shows those that count. Assert and hard-fault records
 * pass a check of their id or marker, get their texts from ControllerReportTexts and open through
 * showReportBox(), after which reportShown_SIG hands the box out. Homing errors skip the box and
 * go to the message collector.
 */
#include "mainwindow/controllerfaultreports.h"

#include "device/devicedelegat.h"
#include "mainwindow/controllerreporttexts.h"
#include "mainwindow/operatormessages.h"

#include <QLabel>
#include <QMessageBox>

namespace {

constexpr uint32_t kAssertReportId = 1;
constexpr uint32_t kHardFaultMarker = 0xAA551234u;

} // namespace

ControllerFaultReports::ControllerFaultReports(DeviceDelegat *facade, OperatorMessages *messages, QObject *parent)
    : QObject(parent), m_facade(facade), m_messages(messages)
{ }

// The returned box deletes itself once it is finished, so a caller that keeps the pointer must
// guard it, for example with a QPointer.
QMessageBox *ControllerFaultReports::showReportBox(const QString &title, const QString &text,
                                                   const QString &informativeText)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
    // The box has no parent, so this connection is what frees it.
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    // The texts carry what the controller reported: never taken as markup.
    box->setTextFormat(Qt::PlainText);
    // Must come before the lookup below: QMessageBox creates that label only when it is given an
    // informative text.
    box->setInformativeText(informativeText);
    // The informative text has a label of its own, which otherwise guesses the format.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setDefaultButton(QMessageBox::Ok);
    box->setModal(false);
    box->show();
    return box;
}

void ControllerFaultReports::assertInfoReceived_SLOT(AssertInfo assertInfo)
{
    // A record with any other id is dropped silently.
    if (assertInfo.id != kAssertReportId)
        return;
    // Without a facade the report still appears, with the values of a default descriptor.
    const ZerbinDescriptor controller = m_facade ? m_facade->getDeviceDescriptor() : ZerbinDescriptor();
    Q_EMIT reportShown_SIG(showReportBox(ControllerReportTexts::assertTitle(), ControllerReportTexts::assertText(),
                                         ControllerReportTexts::assertInformativeText(assertInfo, controller)));
}

void ControllerFaultReports::hfInfoReceived_SLOT(HFInfoData hfInfo)
{
    if (hfInfo.marker != kHardFaultMarker)
        return;
    Q_EMIT reportShown_SIG(showReportBox(ControllerReportTexts::hardFaultTitle(),
                                         ControllerReportTexts::hardFaultText(),
                                         ControllerReportTexts::hardFaultInformativeText(hfInfo)));
}

void ControllerFaultReports::emcyHomingError_SLOT(int axisIndex, HomingError hmError, AxisState axisState)
{
    // Code 0 stands for no error.
    if (hmError == 0 || !m_messages)
        return;
    m_messages->errorMB(ControllerReportTexts::homingErrorHeadLine(axisIndex),
                        ControllerReportTexts::homingErrorMessage(axisIndex, hmError, axisState));
}
