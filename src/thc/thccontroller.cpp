/*
 * Decides when torch-height control is on and when it really works, and sends a ThcConfigData
 * record through configurationChanged when a setting, the state or the zero position is written.
 * Torch-on and anti-dive changes end in updateThcWorks(), which derives the working flag from the
 * present values; axis reports feed the deviation, the direction and the standstill check.
 * Switching on happens at once or is refused, while switching off waits until
 * ThcAxisZeroVelocityViewer reports that the axis stands still. Several steps depend on the order
 * of parameter writes, because a write runs the connected slots.
 */
#include "thc/thccontroller.h"

#include "config/configlist.h"
#include "machine/iofunction.h"
#include "thc/antidivecontroller.h"
#include "thc/thcconfig.h"
#include "thc/torchon.h"
#include "thc/torchvoltagecontroller.h"

#include <cmath>

void registerThcMetaTypes()
{
    qRegisterMetaType<ThcMode>("ThcMode");
    qRegisterMetaType<ThcState>("ThcState");
    qRegisterMetaType<ThcTorchOnMode>("ThcTorchOnMode");
    qRegisterMetaType<ThcConfigData>("ThcConfigData");
    qRegisterMetaType<MovementDirection>("MovementDirection");
}

// ---------------------------------------------------------------- ThcAxisZeroVelocityViewer

ThcAxisZeroVelocityViewer::ThcAxisZeroVelocityViewer() : m_zero(4097), m_velocity(4098)
{
    m_zero.setParamName(QStringLiteral("Thc axis velocity is zero"));
    // The axis counts as moving until a report below the threshold arrives, so a request made
    // before the first report waits.
    m_zero.setValue(false);
    m_zero.setParamReadOnly(true);
    m_velocity.setParamName(QStringLiteral("Thc axis current velocity"));
    m_velocity.setValue(0.0);
    m_velocity.setParamReadOnly(true);
}

void ThcAxisZeroVelocityViewer::axisVelocityChanged(int axis, double velocity)
{
    if (axis != THCController::ThcAxis)
        return;
    const double threshold = double(Threshold);
    m_velocity.setValue(velocity);
    MovementDirection direction = MovementDirection::None;
    if (velocity > threshold)
        direction = MovementDirection::Positive;
    else if (velocity < -threshold)
        direction = MovementDirection::Negative;
    Q_EMIT currentMovementDirectionChanged(direction);
    // A speed exactly at the threshold has direction None but doesn't count as zero, since both
    // tests are strict.
    const bool zero = std::fabs(velocity) < threshold;
    m_zero.setValue(zero);
    // exchange() clears the pending request as it reads it, so one request gets one answer however
    // many zero reports follow.
    if (zero && m_requestPending.exchange(false))
        Q_EMIT thcAxisVelocityIsZero();
}

// Answers within the call when the axis already stands still, so the caller has to have its own
// state set before asking.
void ThcAxisZeroVelocityViewer::requestVelocityIsZero()
{
    if (m_zero.getValue())
        Q_EMIT thcAxisVelocityIsZero();
    else
        m_requestPending.store(true);
}

// ---------------------------------------------------------------- THCController

THCController::THCController(DriverDelegat *driver, QObject *parent)
    : IOSignalsContainer(parent), m_driver(driver), m_owner(std::make_shared<const THCControllerDescriptor>()),
      m_signals(new ThcSignals(driver, m_owner, this)), m_torchOnViewer(std::make_unique<TorchOnViewer>()),
      m_voltage(new TorchVoltageController(driver, m_owner, this)), m_antiDive(std::make_unique<AntiDiveController>()),
      m_config(std::make_unique<ThcConfig>()), m_zeroViewer(std::make_unique<ThcAxisZeroVelocityViewer>()),
      m_state(4080), m_works(4081), m_zeroPosition(4082), m_deviation(4083), m_offRequest(4084), m_zerbinEnabled(4085),
      m_direction(4086)
{
    registerThcMetaTypes();
    setDefaultConfigName();
    setObjectName(m_configName);
    initialize();

    m_state.setParamName(QStringLiteral("THC state is on"));
    m_state.setValue(ThcState::Off);
    m_works.setParamName(QStringLiteral("THC works"));
    m_works.setValue(false);
    m_zeroPosition.setParamName(QStringLiteral("THC init position"));
    m_zeroPosition.setValue(0.0);
    m_deviation.setParamName(QStringLiteral("THC position deviation"));
    m_deviation.setValue(0.0);
    m_offRequest.setParamName(QStringLiteral("THC off request"));
    m_offRequest.setValue(false);
    m_zerbinEnabled.setValue(false);
    m_direction.setParamName(QStringLiteral("THC movement direction"));
    m_direction.setValue(MovementDirection::None);
    for (SpecificParam *view : std::initializer_list<SpecificParam *>{&m_state, &m_works, &m_zeroPosition, &m_deviation,
                                                                      &m_offRequest, &m_zerbinEnabled, &m_direction})
        view->setParamReadOnly(true);

    connect(m_antiDive.get(), &AntiDiveController::isBlockingChanged_SIG, this,
            &THCController::antiDiveBlockingChanbged_SLOT);
    // The digital input and the torch voltage reach the torch-on viewer through these connections,
    // and its verdict comes back to torchIsOnChanged_SLOT().
    connect(m_signals, &ThcSignals::digitalTorchOnStateChanged_SIG, m_torchOnViewer.get(),
            &TorchOnViewer::setCurrentTorchOnDigitalSignalState);
    connect(m_voltage, &TorchVoltageController::currentTorchVoltageChanged_SIG, m_torchOnViewer.get(),
            &TorchOnViewer::setCurrentTorchVoltage);
    connect(m_torchOnViewer.get(), &TorchOnViewer::torchIsOnChanged_SIG, this, &THCController::torchIsOnChanged_SLOT);
    connect(m_zeroViewer.get(), &ThcAxisZeroVelocityViewer::thcAxisVelocityIsZero, this,
            &THCController::requiredToOffThcVelocityIsZero);
    connect(m_zeroViewer.get(), &ThcAxisZeroVelocityViewer::currentMovementDirectionChanged, this,
            &THCController::currentThcMoveDirectionChanged);
    connect(m_config.get(), &ThcConfig::configurationChanged_SIG, this, &THCController::thcConfigurationChanged);
    connect(m_voltage, &TorchVoltageController::configurationChanged_SIG, this,
            &THCController::thcConfigurationChanged);

    connect(&m_state, &ThcStateParam::valueChanged_SIG, this, &THCController::thcStateChanged_SIG);
    connect(&m_state, &ThcStateParam::valueChanged_SIG, this, &THCController::thcStateChanged);
    connect(&m_state, &SpecificParam::paramValueChanged_SIG, this, &THCController::thcConfigurationChanged);
    // The off request affects the working flag but isn't part of the configuration record, so its
    // change runs updateThcWorks() alone.
    connect(&m_offRequest, &SpecificParam::paramValueChanged_SIG, this, &THCController::updateThcWorks);
    connect(&m_zerbinEnabled, &SpecificParam::paramValueChanged_SIG, this, &THCController::thcConfigurationChanged);
    connect(&m_zeroPosition, &SpecificParam::paramValueChanged_SIG, this, &THCController::thcConfigurationChanged);
    connect(&m_zeroPosition, &SpecificParam::paramValueChanged_SIG, this, &THCController::updatePositionDeviation);
    connect(&m_zeroPosition, &DoubleParam::valueChanged_SIG, this, &THCController::zeroPositionChanged_SIG);
    connect(&m_deviation, &DoubleParam::valueChanged_SIG, this, &THCController::positionDeviationChanged_SIG);
    connect(&m_works, &BoolParam::valueChanged_SIG, this, &THCController::enableChanged_SIG);

    connect(this, &THCController::setThcState_SIG, this, &THCController::setThcStateAndEmitChangedSignal);
    connect(this, &THCController::setZerbinIsEnable_SIG, this, &THCController::setZerbinIsEnable);
}

THCController::~THCController() = default;

void THCController::setDefaultConfigName()
{
    m_configName = QStringLiteral("thcController");
}

void THCController::addSignalsContainers()
{
    addSignalsContainer(m_signals);
    addSignalsContainer(m_voltage);
}

ConfigList *THCController::getConfig()
{
    ConfigList *node = IOSignalsContainer::getConfig();
    node->addChild(m_antiDive->getConfig());
    node->addChild(m_torchOnViewer->getConfig());
    node->addChild(m_voltage->getConfig());
    node->addChild(m_config->getConfig());
    return node;
}

void THCController::setConfig(ConfigList *config)
{
    IOSignalsContainer::setConfig(config);
    ConfigList *node = config ? config->findChild(m_configName) : nullptr;
    // Without this controller's own node the parts keep their settings, because their nodes are
    // its children, as getConfig() writes them.
    if (!node)
        return;
    m_antiDive->setConfig(node);
    m_torchOnViewer->setConfig(node);
    m_voltage->setConfig(node);
    m_config->setConfig(node);
}

ThcMode THCController::getThcMode() const
{
    return m_config->getMode();
}

ThcTorchOnMode THCController::getTorchOnMode() const
{
    return m_torchOnViewer->getMode();
}

void THCController::setThcMode(ThcMode mode)
{
    m_config->setMode(mode);
}

void THCController::setTorchOnMode(ThcTorchOnMode mode)
{
    m_torchOnViewer->setMode(mode);
}

bool THCController::isThcModeOn() const
{
    return getThcMode() != ThcMode::Off;
}

bool THCController::isAxisVelocityZero() const
{
    return m_zeroViewer->isVelocityZero();
}

bool THCController::isCurrentMovementDirectionPositive() const
{
    return isThcWorking() && m_direction.getValue() == MovementDirection::Positive;
}

bool THCController::isCurrentMovementDirectionNegative() const
{
    return isThcWorking() && m_direction.getValue() == MovementDirection::Negative;
}

bool THCController::isTorchOn() const
{
    return m_torchOnViewer->isTorchOn();
}

// Checks only the input that the torch-on mode uses; a mode other than Digital or Analog needs no
// binding and passes.
bool THCController::areTorchOnSignalsSet() const
{
    switch (getTorchOnMode()) {
    case ThcTorchOnMode::Digital:
        return m_signals->isTorchOnDigitalSignalSet();
    case ThcTorchOnMode::Analog:
        return m_voltage->isAnalogSignalSet();
    default:
        return true;
    }
}

// Manual and digital correction need both the up and the down input, the analog modes the voltage
// input. Off passes here, so refusing it is left to isThcModeOn().
bool THCController::areModeSignalsSet() const
{
    switch (getThcMode()) {
    case ThcMode::Manual:
    case ThcMode::Digital:
        return m_signals->isUpSignalSet() && m_signals->isDownSignalSet();
    case ThcMode::Analog:
    case ThcMode::SmartAnalog:
        return m_voltage->isAnalogSignalSet();
    default:
        return true;
    }
}

namespace {
bool isBound(const QList<IOSignalInfo> &signalList, IOFunctionId function)
{
    for (const IOSignalInfo &info : signalList) {
        // The null test comes first, so the descriptor of a null entry is never read. An entry
        // that is listed but not assigned doesn't count.
        if (!info.isNull() && info.getDescriptor().functionId == function && info.isAssigned())
            return true;
    }
    return false;
}
} // namespace

// Follows the same rule as the overload without arguments but judges the given list, not the
// bindings the signal objects hold.
bool THCController::areTorchOnSignalsSet(const QList<IOSignalInfo> &signalList) const
{
    switch (getTorchOnMode()) {
    case ThcTorchOnMode::Digital:
        return isBound(signalList, iofnThcTorchOnDig);
    case ThcTorchOnMode::Analog:
        return isBound(signalList, iofnThcAnalog);
    default:
        return true;
    }
}

bool THCController::areUpDownSignalsSet(const QList<IOSignalInfo> &signalList) const
{
    switch (getThcMode()) {
    case ThcMode::Manual:
    case ThcMode::Digital:
        return isBound(signalList, iofnThcUp) && isBound(signalList, iofnThcDown);
    case ThcMode::Analog:
    case ThcMode::SmartAnalog:
        return isBound(signalList, iofnThcAnalog);
    default:
        return true;
    }
}

QList<QSharedPointer<Param>> THCController::getParams() const
{
    QList<QSharedPointer<Param>> list = m_config->getParams();
    list += m_torchOnViewer->getParams();
    list += m_voltage->getParams();
    list += m_antiDive->getParams();
    list += m_zeroViewer->getParams();
    list << m_state.getParamPtr() << m_works.getParamPtr() << m_zeroPosition.getParamPtr() << m_deviation.getParamPtr()
         << m_offRequest.getParamPtr();
    return list;
}

void THCController::setAchievedFeedratePerc(double percent)
{
    m_antiDive->setAchievedFeedratePerc(percent);
}

ThcConfigData THCController::buildConfigData() const
{
    ThcConfigData data;
    // The mode goes out as Off unless the enable flag and the On state are both set; the other
    // fields are filled in either case.
    data.mode = (m_zerbinEnabled.getValue() && isThcStateOn()) ? m_config->getMode() : ThcMode::Off;
    // Divided by 60: a setting of 600 goes out as 10.
    data.velocity = m_config->getVelocity() / 60.0;
    data.positionLimitNegative = m_config->getPositionLimitNegative();
    data.positionLimitPositive = m_config->getPositionLimitPositive();
    data.voltageDeadBand = m_voltage->toInputVoltage(m_config->getVoltageDeadBand());
    data.smartParam = m_config->getSmartParam();
    data.reverseDirection = m_config->getReverseDirection();
    data.setVoltage = m_voltage->getSetInputVoltage();
    data.initialPosition = m_zeroPosition.getValue();
    return data;
}

void THCController::setThcStateAndEmitChangedSignal(ThcState requested)
{
    // The zero position is taken on every On request that is not refused: a refused request
    // leaves every parameter as it was and sends the controller nothing.
    const ThcState current = getThcState();
    if (requested == current) {
        // Asking for the present state doesn't change it: a repeated On takes the current position
        // as the new zero, a repeated Off only sends the state again.
        if (requested == ThcState::On)
            m_zeroPosition.setValue(m_currentAxisPosition.load());
        Q_EMIT thcStateChanged_SIG(current);
        return;
    }
    if (current == ThcState::On) {
        // The flag ends the work while the state stays On until standstill. It has to be set
        // before the request: on a standing axis the answer comes within that call and clears the
        // flag, which would otherwise be set afterwards and stay set.
        m_offRequest.setValue(true);
        m_zeroViewer->requestVelocityIsZero();
        return;
    }
    if (!isThcModeOn() || !isAxisVelocityZero() || !areTorchOnSignalsSet() || !areModeSignalsSet()) {
        // A refusal still reports Off, so a listener that already shows On can fall back.
        Q_EMIT thcStateChanged_SIG(ThcState::Off);
        return;
    }
    // Written while the state is still Off, so the first record sent with the state On already
    // holds the new zero position.
    m_zeroPosition.setValue(m_currentAxisPosition.load());
    m_state.setValue(ThcState::On);
}

void THCController::requiredToOffThcVelocityIsZero()
{
    // State before flag: clearing the flag first would rerun updateThcWorks() with the state still
    // On and could set the control working again for a moment.
    m_state.setValue(ThcState::Off);
    m_offRequest.setValue(false);
}

void THCController::axisRefPositionChanged(int axis, double position)
{
    if (axis != ThcAxis)
        return;
    // Kept up to date in any state, because an On request takes the last reported position as
    // zero. With a zero of 10, a position of 12.5 gives a deviation of 2.5.
    m_currentAxisPosition.store(position);
    m_deviation.setValue(position - m_zeroPosition.getValue());
}

void THCController::axisRefVelocityChanged(int axis, double velocity)
{
    m_zeroViewer->axisVelocityChanged(axis, velocity);
}

void THCController::setZerbinIsEnable(bool enable)
{
    m_zerbinEnabled.setValue(enable);
}

// The argument is ignored: updateThcWorks() reads the present values of its conditions itself.
void THCController::antiDiveBlockingChanbged_SLOT(bool)
{
    updateThcWorks();
}

void THCController::torchIsOnChanged_SLOT(bool)
{
    updateThcWorks();
}

void THCController::updateThcWorks()
{
    const ThcMode mode = getThcMode();
    // Anti-dive is left out in the Off and Manual modes: with the other conditions met, a block
    // gives false in Digital mode and true in Manual.
    const bool works = !m_offRequest.getValue() && m_zerbinEnabled.getValue() && isThcStateOn() && isTorchOn()
                       && (mode == ThcMode::Off || mode == ThcMode::Manual || !m_antiDive->isBlocking());
    // Several slots lead here, so returning early keeps an unchanged result from sending signals.
    if (works == m_works.getValue())
        return;
    m_works.setValue(works);
    // The direction signals depend on the working state, so they are sent again even if the
    // direction is the same.
    emitMovementDirectionSignals();
}

void THCController::emitMovementDirectionSignals()
{
    const bool works = isThcWorking();
    const MovementDirection direction = m_direction.getValue();
    // Both signals go out together and at most one is true; both are false while the control isn't
    // working or the direction is None.
    Q_EMIT currentMovementDirectionIsPositive_SIG(works && direction == MovementDirection::Positive);
    Q_EMIT currentMovementDirectionIsNegative_SIG(works && direction == MovementDirection::Negative);
}

void THCController::thcConfigurationChanged()
{
    // The working flag is settled before the record goes out. The record isn't compared with the
    // one before, so an unchanged one is sent too.
    updateThcWorks();
    Q_EMIT configurationChanged(buildConfigData());
}

void THCController::thcStateChanged(ThcState state)
{
    Q_EMIT thcStateIsOnChanged_SIG(state == ThcState::On);
}

void THCController::updatePositionDeviation()
{
    // Follows a new zero at once instead of at the next position report; a zero taken at the
    // current position gives 0.
    m_deviation.setValue(m_currentAxisPosition.load() - m_zeroPosition.getValue());
}

void THCController::currentThcMoveDirectionChanged(MovementDirection direction)
{
    if (direction == m_direction.getValue())
        return;
    // Stored first, since emitMovementDirectionSignals() reads it back.
    m_direction.setValue(direction);
    emitMovementDirectionSignals();
}
