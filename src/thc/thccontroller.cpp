#include "thc/thccontroller.h"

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
