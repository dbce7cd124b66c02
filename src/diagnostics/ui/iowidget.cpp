/*
 * Builds a lamp for one controller pin on top of the binding code that pin widgets share. Binding
 * stores the facade and the pin, subscribes to pin reports, then reads the pin once. Both routes
 * end in the same slot, which checks connection and pin before it changes the lamp. The facade and
 * pin have to be stored first, because subscribing, reading and checking all work from the stored
 * pair.
 */
#include "diagnostics/ui/iowidget.h"

#include "device/devicedelegat.h"
#include "diagnostics/ui/wheelprogresswidget.h"
#include "widgets/qledframe.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

// ------------------------------------------------------------------------------------ IOWidget

IOWidget::IOWidget(QWidget *parent) : QWidget(parent) { }

void IOWidget::setDeviceAndPin(DeviceDelegat *device, const IOPinDescriptor &pin)
{
    m_device = device;
    m_pin = pin;
}

DeviceDelegat *IOWidget::device() const
{
    return m_device.data();
}

double IOWidget::getMaximum() const
{
    return gauge ? gauge->getMaximum() : 0.0;
}

void IOWidget::setMaximum(double maximum)
{
    if (gauge)
        gauge->setMaximum(maximum);
}

void IOWidget::setLedColor(const QColor &color)
{
    // The lamp and the gauge are tested separately, so a widget that has both gets the colour on
    // both.
    if (led)
        led->setColors(color, Qt::black);
    if (gauge) {
        gauge->setTextPen(QPen(color));
        gauge->setValueBrush(QBrush(color));
    }
}

void IOWidget::setText(const QString &text)
{
    if (captionLabel)
        captionLabel->setText(text);
    else if (captionBox)
        captionBox->setTitle(text);
}

QString IOWidget::text() const
{
    if (captionLabel)
        return captionLabel->text();
    if (captionBox)
        return captionBox->title();
    return QString();
}

double IOWidget::scaleForDpi(double dpi)
{
    // At 221.046 dpi the factor is 2.0; at 96 dpi the quotient is about 0.87 and the result is
    // 1.0. NaN compares false, so it ends at 1.0 too.
    const double scale = dpi / 110.523;
    // A screen that reports no density (0 or no number) gets the plain size.
    return scale >= 1.0 ? scale : 1.0;
}

double IOWidget::screenScale()
{
    // The list can be empty, and first() must not be called on an empty list.
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? 1.0 : scaleForDpi(screens.first()->physicalDotsPerInch());
}

bool IOWidget::takesNotification(const IOPinDescriptor *pinDesc) const
{
    // The pointer tests come first because the later terms dereference both. m_device turns null
    // by itself when the facade is destroyed.
    return pinDesc && m_device && m_device->isConnected() && *pinDesc == m_pin;
}

void IOWidget::followPinValues(const std::function<void(const IOPinDescriptor *, const IOPinVal *)> &slot)
{
    // A lambda cannot be connected with Qt::UniqueConnection, so the stored handle is what keeps a
    // second binding from delivering each report twice. It is dropped even when the new device is
    // null, which leaves the widget following nothing.
    if (m_pinConnection)
        disconnect(m_pinConnection);
    m_pinConnection = QMetaObject::Connection();
    if (!m_device)
        return;
    // The facade's record arrives by value (queued from the device thread); the slot reads the
    // pin and value only during the call.
    m_pinConnection = connect(m_device.data(), &DeviceDelegat::ioPinValueChanged_SIG, this,
                              [slot](const IOPinDescVal &v) { slot(&v.pin, &v.value); });
}

void IOWidget::readPinNow(const std::function<void(const IOPinDescriptor *, const IOPinVal *)> &slot)
{
    if (!m_device)
        return;
    // The slot takes pointers, so pin and value are held in locals that live until it returns.
    const IOPinDescriptor pin = m_pin;
    const IOPinVal value = m_device->getIOPinValue(pin);
    slot(&pin, &value);
}

// ----------------------------------------------------------------------------- DigitalIOWidget

DigitalIOWidget::DigitalIOWidget(QWidget *parent) : IOWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DigitalIOWidget"));
    resize(59, 45);
    setWindowTitle(tr("Form"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(1, 1, 1, 1);
    auto *frame = new QLedFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *inner = new QVBoxLayout(frame);
    inner->setObjectName(QStringLiteral("verticalLayout_2"));
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(frame);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignCenter);
    label->setText(tr("IO0"));
    inner->addWidget(label);
    outer->addWidget(frame);

    // Handing the lamp and the label to the base makes setLedColor() and setText() act on them.
    // The gauge stays null, so getMaximum() returns 0 here.
    led = frame;
    captionLabel = label;
    const QList<QScreen *> screens = QGuiApplication::screens();
    m_screenDpi = screens.isEmpty() ? 0.0 : screens.first()->physicalDotsPerInch();
    m_scale = scaleForDpi(m_screenDpi);
    // The cast drops the fraction: a scale of 1.5 gives 37.5 and so an edge of 37.
    const int edge = static_cast<int>(25 * m_scale);
    frame->setMinimumSize(edge, edge);
}

void DigitalIOWidget::setupWidget(DeviceDelegat *device, IOPinDescriptor pin)
{
    setDeviceAndPin(device, pin);
    // Output pins light yellow, pins of any other direction green.
    const QColor color = pin.port.portDirection == OutputPort ? QColor(255, 220, 0) : QColor(Qt::green);
    led->setColors(color, Qt::black);
    captionLabel->setText(QStringLiteral("%1").arg(pin.pinNr, 0, 10, QLatin1Char(' ')));
    const auto slot = [this](const IOPinDescriptor *p, const IOPinVal *v) {
        ioPinValueChanged_SLOT(p, v);
    };
    // Subscribing before reading means a change that falls between the two steps is still
    // reported.
    followPinValues(slot);
    readPinNow(slot);
}

void DigitalIOWidget::setRedBorder(bool on)
{
    led->setBorderVisible(on);
}

void DigitalIOWidget::setState(bool on)
{
    // m_state starts false, so a first report of "off" neither touches the lamp nor emits.
    if (on == m_state)
        return;
    m_state = on;
    if (on)
        led->setOn();
    else
        led->setOff();
    Q_EMIT stateChanged();
}

void DigitalIOWidget::ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value)
{
    if (!value || !takesNotification(pinDesc))
        return;
    // Only the digital on value counts: any other word (2, a float's bits) shows off.
    setState(value->toInt() == 1);
}

// -------------------------------------------------------------------- DigitalIOWidgetClickable

DigitalIOWidgetClickable::DigitalIOWidgetClickable(bool clickable, QWidget *parent)
    : DigitalIOWidget(parent), m_clickable(clickable)
{ }

// The event is neither ignored nor passed to the base, so the press stops at this widget even
// while it is not clickable.
void DigitalIOWidgetClickable::mousePressEvent(QMouseEvent *)
{
    if (!m_clickable)
        return;
    Q_EMIT clicked_SIG(m_pin);
    // The flip is provisional: the next accepted pin report sets the lamp to what the pin reads.
    DigitalIOWidget::setState(!getState());
}
