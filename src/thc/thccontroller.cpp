#include "thc/thccontroller.h"

#include "machine/iofunction.h"

#include <cmath>

void registerThcMetaTypes()
{
    qRegisterMetaType<ThcMode>("ThcMode");
    qRegisterMetaType<ThcState>("ThcState");
    qRegisterMetaType<ThcTorchOnMode>("ThcTorchOnMode");
    qRegisterMetaType<ThcConfigData>("ThcConfigData");
}

THCController::THCController(DriverDelegat *driver, QObject *parent)
    : IOSignalsContainer(parent), m_driver(driver), m_owner(std::make_shared<const THCControllerDescriptor>())
{
    setDefaultConfigName();
    setObjectName(m_configName);
    initialize();
    connect(this, &THCController::setThcState_SIG, this, &THCController::requestThcState_SLOT);
}

THCController::~THCController() = default;

void THCController::setDefaultConfigName()
{
    m_configName = QStringLiteral("thcController");
}

void THCController::achievedOverridenFeedratePerc(double percent)
{
    m_achievedFeedratePerc.store(percent);
}

void THCController::axisRefVelocityChanged(int axis, double velocity)
{
    if (axis == ThcAxis)
        m_currentAxisVelocity.store(velocity);
}

void THCController::axisRefPositionChanged(int axis, double position)
{
    if (axis == ThcAxis)
        m_currentAxisPosition.store(position);
}

void THCController::setZerbinIsEnable(bool enable)
{
    m_zerbinEnabled.store(enable);
    Q_EMIT setZerbinIsEnable_SIG(enable);
}

void THCController::requestThcState_SLOT(ThcState state)
{
    if (state == ThcState::On && !isThcModeOn())
        state = ThcState::Off;
    m_state.store(int(state));
    Q_EMIT thcStateChanged_SIG(state);
}

bool THCController::isThcAxisVelocityZero() const
{
    return std::fabs(m_currentAxisVelocity.load()) < 1e-9;
}

namespace {
bool isBound(const QList<IOSignalInfo> &signalList, IOFunctionId function)
{
    for (const IOSignalInfo &info : signalList) {
        if (!info.isNull() && info.getDescriptor().functionId == function && info.isAssigned())
            return true;
    }
    return false;
}
} // namespace

bool THCController::areTorchOnSignalsSet(const QList<IOSignalInfo> &signalList) const
{
    return getTorchOnMode() == ThcTorchOnMode::DigitalInput ? isBound(signalList, iofnThcTorchOnDig)
                                                            : isBound(signalList, iofnThcAnalog);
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
