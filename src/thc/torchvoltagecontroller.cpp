/*
 * Turns two analog inputs into torch voltages. A pin reading times the division factor becomes the
 * current voltage, and while the potentiometer is enabled its position, mapped between two end
 * voltages, becomes the set voltage. All values live in parameters whose change signals are
 * forwarded as the class's own, so listeners are told the same way whether a pin, a setter or the
 * configuration caused the change. The constructor has to create the signal and the potentiometer
 * before it connects anything to them.
 */
#include "thc/torchvoltagecontroller.h"

#include "config/configlist.h"
#include "machine/driverdelegat.h"
#include "machine/iofunction.h"
#include "machine/rateoverridectrl.h"
#include "thc/thcconfig.h"

TorchVoltageController::TorchVoltageController(DriverDelegat *pinSource, std::shared_ptr<const Descriptor> owner,
                                               QObject *parent)
    : IOSignalsContainer(parent), m_pinSource(pinSource), m_owner(std::move(owner)), m_set(4090), m_factor(4092),
      m_potMin(4093), m_potMax(4094), m_current(4091)
{
    setDefaultConfigName();
    setObjectName(m_configName);
    // The connections below need m_potentiometer, which is null until createSignalsContainers()
    // has run, and that hook in turn reads m_pinSource from the initializer list. The call belongs
    // in this constructor because virtual calls made from a base constructor would not reach the
    // overrides here.
    initialize();

    const struct
    {
        DoubleParam *view;
        const char *name;
        double initial;
    } params[] = {{&m_set, "Torch voltage threshold", 250.0},
                  {&m_current, "Current torch voltage", 0.0},
                  {&m_factor, "Torch voltage division factor", 50.0},
                  {&m_potMin, "Torch potentiometer position min", 0.0},
                  {&m_potMax, "Torch potentiometer position max", 500.0}};
    // The starting values are written before any connection exists, so construction sends none of
    // this class's change signals. With these values the set voltage of 250 corresponds to 250 /
    // 50 = 5 V at the input.
    for (const auto &p : params) {
        p.view->setParamName(QLatin1String(p.name));
        p.view->setValue(p.initial);
        if (p.view != &m_current)
            p.view->setMin(0.0);
    }
    m_current.setParamReadOnly(true);

    // Moving an end voltage changes what the present knob position means, so the set voltage is
    // worked out again. While the potentiometer is off the slot does nothing.
    connect(&m_potMin, &SpecificParam::paramValueChanged_SIG, this,
            &TorchVoltageController::potentiometerConfigutarionChanged);
    connect(&m_potMax, &SpecificParam::paramValueChanged_SIG, this,
            &TorchVoltageController::potentiometerConfigutarionChanged);
    connect(&m_set, &SpecificParam::paramValueChanged_SIG, this, &TorchVoltageController::configurationChanged_SIG);
    connect(&m_factor, &SpecificParam::paramValueChanged_SIG, this, &TorchVoltageController::configurationChanged_SIG);
    connect(&m_set, &DoubleParam::valueChanged_SIG, this, &TorchVoltageController::setTorchVoltageChanged_SIG);
    connect(&m_factor, &DoubleParam::valueChanged_SIG, this, &TorchVoltageController::voltageDivisionFactorChanged_SIG);
    connect(&m_potMin, &DoubleParam::valueChanged_SIG, this,
            &TorchVoltageController::potentiometerMinPositionTorchVoltageChanged_SIG);
    connect(&m_potMax, &DoubleParam::valueChanged_SIG, this,
            &TorchVoltageController::potentiometerMaxPositionTorchVoltageChanged_SIG);
    connect(&m_current, &DoubleParam::valueChanged_SIG, this, &TorchVoltageController::currentTorchVoltageChanged_SIG);
    // The request signals are connected back to this same object. Under Qt's automatic connection
    // the slot runs at once for a caller in the object's own thread and is queued for a caller in
    // another, so the parameters are written in the object's thread.
    connect(this, &TorchVoltageController::setSetTorchVoltage_SIG, this, &TorchVoltageController::setSetTorchVoltage);
    connect(this, &TorchVoltageController::setVoltageDivisionFactor_SIG, this,
            &TorchVoltageController::setVoltageDivisionFactor);
    connect(this, &TorchVoltageController::setPotentiometerMinPositionTorchVoltage_SIG, this,
            &TorchVoltageController::setPotentiometerMinPositionTorchVoltage);
    connect(this, &TorchVoltageController::setPotentiometerMaxPositionTorchVoltage_SIG, this,
            &TorchVoltageController::setPotentiometerMaxPositionTorchVoltage);
    connect(m_potentiometer, &RateOverrideCtrl::rateEnabledChanged_SIG, this,
            &TorchVoltageController::potentiometerEnableChanged);
    connect(m_potentiometer, &RateOverrideCtrl::rateOvValueChanged_SIG, this,
            &TorchVoltageController::potentiometerSignalValueChanged);
    // Without a pin source no pin change arrives here, and the current voltage keeps its initial 0
    // unless analogVoltageSignalValueChanged() is called directly.
    if (m_pinSource)
        connect(m_pinSource, &DriverDelegat::ioPinValueChanged_SIG, this, &TorchVoltageController::ioPinValueChanged);
}

TorchVoltageController::~TorchVoltageController() = default;

// The name is both the object name and the key under which setConfig() looks for its node, so it
// must be set before either is used.
void TorchVoltageController::setDefaultConfigName()
{
    m_configName = QStringLiteral("torchVoltageController");
}

// ioPinValueChanged() and isAnalogSignalSet() use m_analog without a null check, so this has to
// run before them.
void TorchVoltageController::createSignals()
{
    m_analog = new IOSignal(QStringLiteral("THCAnalog"), IOSignalDescriptor(iofnThcAnalog, 0, m_owner), AnalogPort,
                            InputPort, 0, this);
}

void TorchVoltageController::addSignals()
{
    addSignal(m_analog);
}

void TorchVoltageController::createSignalsContainers()
{
    m_potentiometer = new RateOverrideCtrl(m_pinSource, QStringLiteral("ThcAnalVolt"), 0, this);
    m_potentiometer->setHysteresis(0.02);
    // The first two points map 0..10 onto itself and the third holds the output at 10 up to 11, so
    // an input of 10.4 still counts as full scale. getPotentiometerTorchVoltage() relies on this
    // range when it divides by 10.
    m_potentiometer->addBreakpoint(0.0, 0.0);
    m_potentiometer->addBreakpoint(10.0, 10.0);
    m_potentiometer->addBreakpoint(11.0, 10.0);
}

void TorchVoltageController::addSignalsContainers()
{
    addSignalsContainer(m_potentiometer);
}

bool TorchVoltageController::isTorchVoltageThresholdPotentiometerOn() const
{
    return m_potentiometer->isRateEnabled();
}

std::shared_ptr<const Descriptor> TorchVoltageController::getPotentiometerDescriptor() const
{
    return m_potentiometer->getDescriptor();
}

// Linear between the end voltages: with 50 and 150 and a potentiometer value of 4 the result is 50
// + 100 / 10 * 4 = 90. A minimum above the maximum simply reverses the direction: 150 and 50 give
// 110.
double TorchVoltageController::getPotentiometerTorchVoltage() const
{
    const double vmin = getPotentiometerMinPositionTorchVoltage();
    const double vmax = getPotentiometerMaxPositionTorchVoltage();
    return vmin + (vmax - vmin) / 10.0 * m_potentiometer->getValue();
}

// The inverse of the scaling in analogVoltageSignalValueChanged(): 120 V at factor 50 is 2.4 V.
// The factor's lower bound is 0, so 0 can occur, and it gives 0 instead of a division by zero.
double TorchVoltageController::toInputVoltage(double arcVolts) const
{
    const double factor = getVoltageDivisionFactor();
    return factor == 0.0 ? 0.0 : arcVolts / factor;
}

// The order is not the numeric one: the current voltage, number 4091, comes last.
QList<QSharedPointer<Param>> TorchVoltageController::getParams() const
{
    return {m_set.getParamPtr(), m_factor.getParamPtr(), m_potMin.getParamPtr(), m_potMax.getParamPtr(),
            m_current.getParamPtr()};
}

// The pin source reports changes of its other pins through the same signal, so readings for pins
// that THCAnalog is not set to are dropped here.
void TorchVoltageController::ioPinValueChanged(const IOPinDescriptor *pin, const IOPinVal *value)
{
    if (!value || !m_analog->isSetTo(pin))
        return;
    analogVoltageSignalValueChanged(double(value->toFloat()));
}

// A reading of 2.4 at factor 50 gives 120. A new factor does not rescale the value already shown;
// it counts from the next reading on.
void TorchVoltageController::analogVoltageSignalValueChanged(double value)
{
    m_current.setValue(getVoltageDivisionFactor() * value);
}

// While the potentiometer is on, the requested value is discarded and the knob's voltage is
// stored, so neither a request nor a loaded configuration can override the knob.
void TorchVoltageController::setSetTorchVoltage(double v)
{
    if (isTorchVoltageThresholdPotentiometerOn())
        v = getPotentiometerTorchVoltage();
    m_set.setValue(v);
}

// The argument is not used, because the voltage is computed from the value m_potentiometer holds.
void TorchVoltageController::potentiometerSignalValueChanged(double)
{
    potentiometerConfigutarionChanged();
}

// The set voltage is moved to the knob position before the signal goes out, so a listener that
// reads it then finds the new one. Switching off leaves the last knob voltage in place.
void TorchVoltageController::potentiometerEnableChanged(bool enabled)
{
    if (enabled)
        potentiometerConfigutarionChanged();
    Q_EMIT torchVoltageThresholdPotentiometerOnChanged_SIG(enabled);
}

void TorchVoltageController::potentiometerConfigutarionChanged()
{
    if (isTorchVoltageThresholdPotentiometerOn())
        m_set.setValue(getPotentiometerTorchVoltage());
}

// The saved set voltage is the present one, even when it came from the potentiometer.
ConfigList *TorchVoltageController::getConfig()
{
    ConfigList *node = IOSignalsContainer::getConfig();
    node->addChild(new ConfigList(QStringLiteral("setTorchVoltage"), thcNumberText(getSetTorchVoltage())));
    node->addChild(new ConfigList(QStringLiteral("voltageDivisionFactor"), thcNumberText(getVoltageDivisionFactor())));
    node->addChild(new ConfigList(QStringLiteral("potentiometerMinPosTorchVoltage"),
                                  thcNumberText(getPotentiometerMinPositionTorchVoltage())));
    node->addChild(new ConfigList(QStringLiteral("potentiometerMaxPosTorchVoltage"),
                                  thcNumberText(getPotentiometerMaxPositionTorchVoltage())));
    return node;
}

void TorchVoltageController::setConfig(ConfigList *config)
{
    IOSignalsContainer::setConfig(config);
    const ConfigList *node = config ? config->findChild(m_configName) : nullptr;
    if (!node)
        return;
    double v = 0.0;
    // A missing or unreadable entry leaves its parameter unchanged. With the potentiometer on, the
    // saved set voltage is replaced by the knob's; the end voltages loaded last then trigger a new
    // computation, so the result fits the loaded range.
    if (thcReadNumber(node, QStringLiteral("setTorchVoltage"), &v))
        setSetTorchVoltage(v);
    if (thcReadNumber(node, QStringLiteral("voltageDivisionFactor"), &v))
        m_factor.setValue(v);
    if (thcReadNumber(node, QStringLiteral("potentiometerMinPosTorchVoltage"), &v))
        m_potMin.setValue(v);
    if (thcReadNumber(node, QStringLiteral("potentiometerMaxPosTorchVoltage"), &v))
        m_potMax.setValue(v);
}
