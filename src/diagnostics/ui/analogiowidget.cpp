/*
 * Shows single device pins as small live displays: a ring gauge in volts, a dial in degrees, a
 * whole number and a one-decimal number. The constructors only build the child widgets;
 * setupWidget binds device and pin, sets the caption and starts the value feed, so it has to run
 * before anything live appears. Pin changes come in through one handler per widget, which first
 * lets takesNotification filter them; the velocity display asks the device from a timer instead.
 * The analog gauge separates receiving from painting with a dirty flag, and its clickable variant
 * turns presses and menu entries into clicked_SIG requests.
 */
#include "diagnostics/ui/analogiowidget.h"

#include "base/mathconstants.h"
#include "device/devicedelegat.h"
#include "diagnostics/ui/wheelprogresswidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalMapper>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr float kTwoPi = static_cast<float>(2 * M_PI);
constexpr float kPiFloat = static_cast<float>(kPi);

// The gauge look the analog and angle widgets share.
void styleGauge(WheelProgressWidget *g)
{
    g->setTextHeightFactor(0.25);
    g->setTextVisible(true);
    g->setRingPen(QPen(QColor(0, 0, 0, 15)));
    g->setRingBrush(QBrush(QColor(0, 0, 0, 10)));
    g->setRingWidth(0.25);
    g->setBackgroundBrush(Qt::NoBrush);
}

// A group box holding one widget, as the channel widgets show their value.
QGroupBox *channelBox(QWidget *owner, const QString &title, QWidget *content)
{
    // The layout is installed on owner itself, and a QWidget accepts only one, so this may run
    // once per widget and only while it has no layout.
    auto *outer = new QHBoxLayout(owner);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    auto *box = new QGroupBox(owner);
    box->setObjectName(QStringLiteral("groupBox"));
    box->setTitle(title);
    auto *inner = new QHBoxLayout(box);
    inner->setObjectName(QStringLiteral("horizontalLayout_2"));
    // The callers create their wheel or label without a parent; from here on the box owns it and
    // deletes it with the widget.
    content->setParent(box);
    inner->addWidget(content);
    outer->addWidget(box);
    return box;
}

QLabel *valueLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    QFont f = label->font();
    f.setPointSize(11);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QStringLiteral("0"));
    return label;
}

} // namespace

// ------------------------------------------------------------------------------ AnalogIOWidget

AnalogIOWidget::AnalogIOWidget(QWidget *parent) : IOWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AnalogIOWidget"));
    resize(153, 181);
    setWindowTitle(tr("Form"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *wheel = new WheelProgressWidget(this);
    wheel->setObjectName(QStringLiteral("wheelProg"));
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("lbIOName"));
    label->setAlignment(Qt::AlignCenter);
    label->setText(QStringLiteral("In.0"));
    // Stretch 2 against the caption's 0: spare height goes to the gauge.
    layout->addWidget(wheel, 2);
    layout->addWidget(label);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(15);
    shadow->setColor(QColor(0, 0, 0, 70));
    shadow->setOffset(3, 3);
    shadow->setEnabled(true);
    wheel->setGraphicsEffect(shadow);

    gauge = wheel;
    captionLabel = label;
    connect(&m_refreshTimer, &QTimer::timeout, this, &AnalogIOWidget::updateTmr_SLOT);
}

void AnalogIOWidget::setupWidget(DeviceDelegat *device, IOPinDescriptor pin)
{
    setDeviceAndPin(device, pin);
    // Every direction other than InputPort is captioned and coloured as an output.
    if (pin.port.portDirection != InputPort) {
        captionLabel->setText(tr("Output: ") + QString::number(pin.pinNr));
        gauge->setMaximum(10);
        gauge->setTextPen(QPen(Qt::darkRed));
        gauge->setValueBrush(QBrush(QColor(200, 80, 0, 255)));
    } else {
        captionLabel->setText(tr("Input: ") + QString::number(pin.pinNr));
        // The handwheel module's analog inputs span 5 V.
        gauge->setMaximum(pin.port.module.moduleType == SysModuleMPG ? 5 : 10);
        gauge->setTextPen(QPen(Qt::darkGreen));
        gauge->setValueBrush(QBrush(QColor(0, 170, 0, 255)));
    }
    gauge->setDecimals(2);
    gauge->setSuffix(QStringLiteral("V"));
    styleGauge(gauge);
    gauge->setSizeHint(QSize(100, 100));
    gauge->setMinimumSizeHint(QSize(80, 80));

    // One handler is given to both the subscription and the immediate read, so a value from either
    // passes the same filter and threshold.
    const auto slot = [this](const IOPinDescriptor *p, const IOPinVal *v) {
        ioPinValueChanged_SLOT(p, v);
    };
    followPinValues(slot);
    if (m_device && m_device->isConnected()) {
        readPinNow(slot);
        m_refreshTimer.start(100);
    }
}

void AnalogIOWidget::setRedBorder(bool on)
{
    // This replaces the widget's whole style sheet in both cases; off is a border of zero width,
    // not an empty sheet.
    setStyleSheet(QStringLiteral("border: ") + (on ? QStringLiteral("3") : QStringLiteral("0"))
                  + QStringLiteral("px solid red"));
}

void AnalogIOWidget::setValue(float v)
{
    // A NaN never compares above the step, so it is never shown.
    if (!(std::fabs(static_cast<double>(v) - static_cast<double>(m_value)) > 0.001))
        return;
    // From a shown 0.5, a v of -0.0005 passes the test above and is then stored as 0, so two
    // decimals cannot turn it into a negative zero.
    if (v < 0.0f && v > -0.001f)
        v = 0.0f;
    // A dirty flag still pending from a pin change needs no clearing: the next tick paints
    // m_value, which is this value by then.
    m_value = v;
    gauge->setValue_SLOT(static_cast<double>(v));
    Q_EMIT valueChanged();
}

void AnalogIOWidget::ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value)
{
    if (!value || !takesNotification(pinDesc))
        return;
    const float x = value->toFloat();
    // The comparison is with the last accepted value, not the last sample, so a slow drift still
    // gets through: from 1.000, samples of 1.001 and 1.0015 are dropped and 1.003 is taken. A NaN
    // fails the comparison and is dropped. Unlike setValue, this path does not emit
    // valueChanged().
    if (std::fabs(m_value - x) > m_changeThreshold) {
        m_value = x;
        m_dirty = true;
    }
}

void AnalogIOWidget::updateTmr_SLOT()
{
    // Several changes between two ticks end in one repaint with the latest value, and a tick
    // without a change paints nothing.
    if (!m_dirty)
        return;
    m_dirty = false;
    gauge->setValue_SLOT(static_cast<double>(m_value));
}

// --------------------------------------------------------------------- AnalogIOWidgetClickable

AnalogIOWidgetClickable::AnalogIOWidgetClickable(bool clickable, QWidget *parent)
    : AnalogIOWidget(parent), m_clickable(clickable)
{
    // Without the entries built below, a later setClickable(true) enables presses on the ring but
    // still gives no context menu.
    if (!clickable)
        return;
    m_mapper = new QSignalMapper(this);
    for (int n = 0; n <= 10; ++n) {
        auto *action = new QAction(tr("Set to %1 V").arg(n), this);
        // The overload without arguments drops the action's checked flag and lets the mapper find
        // the entry by its sender.
        connect(action, &QAction::triggered, m_mapper, qOverload<>(&QSignalMapper::map));
        // The mapping id is the voltage itself, so the mapped slot can send it on without a
        // lookup.
        m_mapper->setMapping(action, n);
        m_actions.append(action);
    }
    connect(m_mapper, &QSignalMapper::mappedInt, this, &AnalogIOWidgetClickable::mappedSetToValue_SLOT);
}

float AnalogIOWidgetClickable::clickAngle(int dx, int dy)
{
    // Handled first because dy is the divisor below. Straight left is a quarter turn (2.5 V),
    // straight right three quarters (7.5 V).
    if (dy == 0)
        return dx < 0 ? kPiFloat / 2 : 3 * kPiFloat / 2;
    // Straight down has to be caught here: the last line would return a full turn for it instead
    // of 0.
    if (dx == 0)
        return dy > 0 ? 0.0f : kPiFloat;
    // The acute angle from the vertical, the same in all four quadrants; the signs then place it.
    // For example (-10, 10) gives π/4 or 1.25 V, (10, -10) gives 5π/4 or 6.25 V, and (10, 10)
    // gives 7π/4 or 8.75 V.
    const float a = std::atan(std::fabs(static_cast<float>(dx) / static_cast<float>(dy)));
    if (dx < 0)
        return dy > 0 ? a : kPiFloat - a;
    return dy < 0 ? kPiFloat + a : kTwoPi - a;
}

void AnalogIOWidgetClickable::mousePressEvent(QMouseEvent *event)
{
    if (!m_clickable)
        return;
    // The gauge is a child of this widget, so its position and event->pos() share one coordinate
    // system.
    const int cx = gauge->x() + gauge->width() / 2;
    const int cy = gauge->y() + gauge->height() / 2;
    const int dx = event->pos().x() - cx;
    const int dy = event->pos().y() - cy;
    const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // Presses in the hole or outside the ring do nothing; both edges still count as ring.
    if (r < gauge->getInnerRadius() || r > gauge->getOuterRadius())
        return;
    const float theta = clickAngle(dx, dy);
    // The request is on the 10 V scale whatever the gauge's maximum is. With a maximum of 5, a
    // quarter turn asks for 2.5 and shows 1.25.
    Q_EMIT clicked_SIG(m_pin, 10.0f * theta / kTwoPi);
    const double m = getMaximum();
    setValue(m > 0 ? static_cast<float>(m * theta / kTwoPi) : 0.0f);
}

void AnalogIOWidgetClickable::contextMenuEvent(QContextMenuEvent *event)
{
    // Built unclickable, the widget has no entries to offer: no menu at all.
    if (!m_clickable || m_actions.isEmpty())
        return;
    auto *menu = new QMenu(this);
    menu->addActions(m_actions);
    menu->exec(event->globalPos());
    // The actions belong to the widget, not to the menu, so they survive this and serve the next
    // menu. exec() has returned by now, so the menu is closed.
    delete menu;
}

void AnalogIOWidgetClickable::mappedSetToValue_SLOT(int i)
{
    Q_EMIT clicked_SIG(m_pin, static_cast<float>(i));
}

// ---------------------------------------------------------------------------- AngleIOPortWidget

AngleIOPortWidget::AngleIOPortWidget(QWidget *parent) : IOWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AngleIOPortWidgetX"));
    resize(153, 172);
    setWindowTitle(tr("Form"));
    auto *wheel = new WheelProgressWidget;
    wheel->setObjectName(QStringLiteral("wheelWidget"));
    captionBox = channelBox(this, tr("Angle Channel:"), wheel);
    gauge = wheel;
}

void AngleIOPortWidget::setupWidget(DeviceDelegat *device, IOPinDescriptor pin)
{
    setDeviceAndPin(device, pin);
    captionBox->setTitle(tr("Angle Channel: ") + QString::number(pin.pinNr));
    gauge->setMaximum(0);
    gauge->setDecimals(1);
    gauge->setSuffix(QStringLiteral("\u00B0"));
    gauge->setTextPen(QPen(Qt::darkGray));
    styleGauge(gauge);
    gauge->setMarkerBrush(QBrush(Qt::darkMagenta));
    gauge->setMarkerWidth(20);
    const auto slot = [this](const IOPinDescriptor *p, const IOPinVal *v) {
        ioPinValueChanged_SLOT(p, v);
    };
    followPinValues(slot);
    readPinNow(slot);
}

void AngleIOPortWidget::ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value)
{
    if (!value || !takesNotification(pinDesc))
        return;
    double x = static_cast<double>(value->toFloat());
    // One turn is added at most: -90 becomes 270, while values above 360 are passed on unwrapped.
    if (x < 0)
        x += 360;
    // The second argument is the angle as a fraction of a full turn, 0.75 for 270 degrees. The
    // gauge's maximum is set to 0, so it offers no scale to derive this from.
    gauge->setValue_SLOT(x, x / 360);
}

// ----------------------------------------------------------------------------- PositionIOWidget

PositionIOWidget::PositionIOWidget(QWidget *parent) : IOWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PositionIOWidgetX"));
    resize(229, 142);
    setWindowTitle(tr("Form"));
    m_valueLabel = valueLabel(QStringLiteral("lbPositionValue"));
    captionBox = channelBox(this, tr("Position IO Port Channel"), m_valueLabel);
}

void PositionIOWidget::setupWidget(DeviceDelegat *device, IOPinDescriptor pin)
{
    setDeviceAndPin(device, pin);
    captionBox->setTitle(tr("Position Channel: ") + QString::number(pin.pinNr));
    const auto slot = [this](const IOPinDescriptor *p, const IOPinVal *v) {
        ioPinValueChanged_SLOT(p, v);
    };
    followPinValues(slot);
    readPinNow(slot);
}

QString PositionIOWidget::shownValue() const
{
    // Read back from the label, so it is the text on screen: "0" until the first value arrives.
    return m_valueLabel->text();
}

void PositionIOWidget::ioPinValueChanged_SLOT(const IOPinDescriptor *pinDesc, const IOPinVal *value)
{
    if (!value || !takesNotification(pinDesc))
        return;
    // A position counts both ways from its zero.
    m_valueLabel->setText(QString::number(value->toInt()));
}

// ----------------------------------------------------------------------------- VelocityIOWidget

VelocityIOWidget::VelocityIOWidget(QWidget *parent) : IOWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VelocityIOWidgetX"));
    resize(369, 233);
    setWindowTitle(tr("Form"));
    m_valueLabel = valueLabel(QStringLiteral("lbVelocityValue"));
    captionBox = channelBox(this, tr("Velocity Channel:"), m_valueLabel);
    connect(&m_uiUpdateTimer, &QTimer::timeout, this, &VelocityIOWidget::uiUpdateTmr_SLOT);
}

void VelocityIOWidget::setupWidget(DeviceDelegat *device, IOPinDescriptor pin)
{
    setDeviceAndPin(device, pin);
    captionBox->setTitle(tr("Velocity Channel: ") + QString::number(pin.pinNr));
    // No handler is registered here; the timer is the only source of values, and calling start
    // again on a new setup just restarts it.
    m_uiUpdateTimer.start(200);
}

QString VelocityIOWidget::shownValue() const
{
    return m_valueLabel->text();
}

void VelocityIOWidget::uiUpdateTmr_SLOT()
{
    // Without a device the label goes to 0.0 rather than keeping the last velocity.
    float v = m_device ? m_device->getIOPinValue(m_pin).toFloat() : 0.0f;
    // Without this, 0.06 would be rounded up and shown as 0.1. A NaN is not below the limit and
    // reaches the label.
    if (std::fabs(v) < 0.1f)
        v = 0.0f;
    m_valueLabel->setText(QString::number(static_cast<double>(v), 'f', 1));
}
