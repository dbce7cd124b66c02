#pragma once

#include "link/linktypes.h"
#include "machine/axistypes.h"

#include <QObject>
#include <QPointer>

class DeviceDelegat;
class OperatorMessages;
class QMessageBox;

// The controller's stored assert and hard-fault records, each shown in a warning box of its own
// (not modal, on top, deleted when closed) so that the operator can pass the details on; and
// the controller's homing errors, which go to the message collector. The records' texts come
// from the controller and are shown as plain text.
class ControllerFaultReports : public QObject
{
    Q_OBJECT
public:
    ControllerFaultReports(DeviceDelegat *facade, OperatorMessages *messages, QObject *parent = nullptr);

    // The box of one report, shown without waiting.
    static QMessageBox *showReportBox(const QString &title, const QString &text, const QString &informativeText);

public Q_SLOTS:
    void assertInfoReceived_SLOT(AssertInfo assertInfo);
    void hfInfoReceived_SLOT(HFInfoData hfInfo);
    void emcyHomingError_SLOT(int axisIndex, HomingError hmError, AxisState axisState);

Q_SIGNALS:
    // A report box has been opened (for the owner's and the tests' bookkeeping).
    void reportShown_SIG(QMessageBox *box);

private:
    DeviceDelegat *m_facade = nullptr;
    QPointer<OperatorMessages> m_messages;
};
