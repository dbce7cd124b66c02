/*
 * Shows a digital input or output as a small lamp by switching a frame between two prepared style
 * sheets. Binding to a pin or to a signal stores the descriptor and device, picks the colours,
 * connects to the facade and reads the present value. After that the facade's announcements keep
 * the lamp current: value changes are matched against m_pin, while signal changes move m_pin and
 * m_inverted to the new assignment.
 */
#include "diagnostics/ui/digitalioledwidget.h"

#include "device/devicedelegat.h"
#include "machine/iofunction.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcIoLed, "kestrin.diagnostics.ioled")

const QString kTemplate = QStringLiteral(
        "QFrame {border: 0px solid green;background-color: qlineargradient(spread:pad, x1:0.539773, y1:0, x2:0.75, "
        "y2:0.9375, stop:0 rgba(%1, %2, %3, 255), stop:1 rgba(%4, %5, %6, 255));border-radius: 3px;} QLabel "
        "{color: rgb(%7, %8, %9);}");

// Each arg() call replaces the lowest placeholder left, so the loop order matters: top fills %1 to
// %3, bottom %4 to %6 and text %7 to %9. A top colour of (255, 255, 100) becomes rgba(255, 255,
// 100, 255).
QString sheet(const QColor &top, const QColor &bottom, const QColor &text)
{
    QString s = kTemplate;
    for (const QColor &c : {top, bottom, text})
        s = s.arg(c.red(), 0, 10, QLatin1Char(' '))
                    .arg(c.green(), 0, 10, QLatin1Char(' '))
                    .arg(c.blue(), 0, 10, QLatin1Char(' '));
    return s;
}

// Keeps the hue, multiplies saturation and brightness, and clamps both to 0..1; the result is
// opaque. Pure yellow scaled by 0.25 and 0.4 ends at saturation 0.25 and brightness 0.4. Black and
// greys have hue -1, which fromHsvF accepts.
QColor scaled(const QColor &c, double saturation, double value)
{
    qreal h = 0, s = 0, v = 0, a = 0;
    c.getHsvF(&h, &s, &v, &a);
    return QColor::fromHsvF(h, qBound(0.0, s * saturation, 1.0), qBound(0.0, v * value, 1.0), 1.0);
}

} // namespace

DigitalIOLedWidget::DigitalIOLedWidget(QWidget *parent) : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DigitalIOLedWidget"));
    resize(14, 14);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    setWindowTitle(tr("Frame"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(6, 6, 6, 6);
    // 0x20 is 32, so sheet() writes rgb(32, 32, 32), and the replacement spells the same colour as
    // #202020. These two sheets serve until setColors replaces them.
    m_litStyle = sheet(QColor(255, 255, 100), QColor(230, 200, 80), QColor(0x20, 0x20, 0x20))
                         .replace(QLatin1String("rgb(32, 32, 32)"), QLatin1String("#202020"));
    m_unlitStyle = sheet(QColor(140, 140, 140), QColor(80, 80, 80), QColor(0x20, 0x20, 0x20))
                           .replace(QLatin1String("rgb(32, 32, 32)"), QLatin1String("#202020"));
    setStyleSheet(m_unlitStyle);
}

bool DigitalIOLedWidget::connected() const
{
    return m_device && m_device->isConnected();
}

void DigitalIOLedWidget::connectFacade()
{
    DeviceDelegat *d = m_device.data();
    if (!d)
        return;
    // One connection per facade signal, however often the lamp is bound: a binding never
    // disconnects and connects again while the facade may be announcing from its own thread.
    connect(d, &DeviceDelegat::ioPinValueChanged_SIG, this, &DigitalIOLedWidget::ioPinRecordChanged_SLOT,
            Qt::UniqueConnection);
    connect(d, &DeviceDelegat::ioSignalChanged_SIG, this, &DigitalIOLedWidget::ioSignalChanged_SLOT,
            Qt::UniqueConnection);
    connect(d, &DeviceDelegat::ioSignalReset_SIG, this, &DigitalIOLedWidget::ioSignalReset_SLOT, Qt::UniqueConnection);
}

// Lit when exactly one of "value is 1" and "inverted" holds: 1 without inversion lights the lamp,
// and so does 0 with inversion. Values other than 1 count as off.
void DigitalIOLedWidget::showValue(int value)
{
    setStyleSheet((value == 1) != m_inverted ? m_litStyle : m_unlitStyle);
}

// If the device is not connected or the read throws, the lamp keeps the sheet it has.
void DigitalIOLedWidget::refreshFromPin()
{
    if (!m_device)
        return;
    try {
        const IOPinVal v = m_device->getIOPinValue(m_pin);
        if (connected())
            showValue(v.toInt());
    } catch (...) {
        qCCritical(lcIoLed) << Q_FUNC_INFO << "pin value refresh caused exception!";
    }
}

void DigitalIOLedWidget::setIOPinDescriptor(const IOPinDescriptor &pin, DeviceDelegat *device)
{
    // Pin and device come first because setColors ends by reading the pin.
    m_pin = pin;
    m_device = device;
    setColors(pin.port.portDirection == OutputPort ? QColor(Qt::yellow) : QColor(Qt::green), Qt::black);
    connectFacade();
    // A second read after connecting picks up a value that changed between the read in setColors
    // and the new connections.
    refreshFromPin();
}

void DigitalIOLedWidget::setIOSignalDescriptor(const IOSignalDescriptor &signal, DeviceDelegat *device)
{
    m_signal = signal;
    m_device = device;
    const IOSignalInfo info = device ? device->getIOSignal(signal) : IOSignalInfo();
    QColor color = Qt::black;
    if (!info.isNull()) {
        // Direction is tested before function, so an output is yellow whatever its function; the
        // functions listed below turn red on inputs alone.
        if (info.getPortDirection() == OutputPort) {
            color = Qt::yellow;
        } else {
            switch (signal.getFunctionId()) {
            case iofnEStop:
            case iofnLimitP:
            case iofnLimitN:
            case iofnDriveFault:
            case iofnPSupplyFault:
                color = Qt::red;
                break;
            default:
                color = Qt::green;
                break;
            }
        }
    }
    setColors(color, Qt::black);
    connectFacade();
    // Handles the existing assignment as if it had just been announced, which sets pin and
    // inversion. An unassigned signal waits for ioSignalChanged_SIG.
    if (connected() && !info.isNull() && info.isAssigned())
        ioSignalChanged_SLOT(signal, info.getPin(), info.isInverted());
}

// The lit gradient runs from the full colour to 80 percent brightness, for yellow from (255, 255,
// 0) to (204, 204, 0). The unlit one keeps a quarter of the saturation and falls from 40 to 20
// percent brightness.
void DigitalIOLedWidget::setColors(const QColor &led, const QColor &text)
{
    QColor lit = led;
    lit.setAlphaF(1.0);
    m_litStyle = sheet(lit, scaled(led, 1.0, 0.8), text);
    m_unlitStyle = sheet(scaled(led, 0.25, 0.4), scaled(led, 0.25, 0.2), scaled(text, 0.25, 0.4));
    refreshFromPin();
}

void DigitalIOLedWidget::ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value)
{
    if (!pinDesc || !value || !connected() || !(*pinDesc == m_pin))
        return;
    showValue(value->toInt());
}

// The facade carries the pin and its value as one record; the slot reads it during the call.
void DigitalIOLedWidget::ioPinRecordChanged_SLOT(const IOPinDescVal &pinValue)
{
    ioPinValueChanged_SLOT(&pinValue.pin, &pinValue.value);
}

void DigitalIOLedWidget::ioSignalChanged_SLOT(IOSignalDescriptor sigDesc, IOPinDescriptor ioPinDesc, bool inverted)
{
    if (!(sigDesc == m_signal))
        return;
    // Stored before the read, so later announcements of this pin match and use the right
    // inversion.
    m_pin = ioPinDesc;
    m_inverted = inverted;
    if (!m_device)
        return;
    try {
        const IOPinVal v = m_device->getIOPinValue(m_pin);
        if (connected())
            showValue(v.toInt());
    } catch (...) {
        // The new pin could not be read, so it is shown as value 0, which lights the lamp if the
        // signal is inverted.
        showValue(0);
    }
}

void DigitalIOLedWidget::ioSignalReset_SLOT(IOSignalDescriptor sigDesc)
{
    if (!(sigDesc == m_signal))
        return;
    // Back to a default pin without inversion: the lamp stays dark until the signal is assigned
    // again.
    m_pin = IOPinDescriptor();
    m_inverted = false;
    setStyleSheet(m_unlitStyle);
}
