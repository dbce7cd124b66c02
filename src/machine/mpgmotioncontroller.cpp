#include "machine/mpgmotioncontroller.h"

#include "config/configlist.h"

MPGMotionController::MPGMotionController(int axis, QObject *parent)
    : QObjectConf(parent), m_axis(axis), m_owner(std::make_shared<const MPGMotionControllerDescriptor>(axis))
{
    m_configName = QStringLiteral("MPGMotionController");
    setObjectName(m_configName);
    m_encoder = new IOSignal(QStringLiteral("EncPosition"), IOSignalDescriptor(iofnMPGEncPosition, 0, m_owner),
                             PositionPort, InputPort, 0, this);
    m_status = new IOSignal(QStringLiteral("Status"), IOSignalDescriptor(iofnMPGStatus, 0, m_owner), DigitalPort,
                            OutputPort, 0, this);
    for (IOSignal *s : getIOSignals())
        relayIOSignalChanges(s, this);
}

MPGMotionController::~MPGMotionController()
{
    delete m_encoder;
    delete m_status;
}

void MPGMotionController::emitAllValues()
{
    m_encoder->emitAllValues();
    m_status->emitAllValues();
}

ConfigList *MPGMotionController::getConfig()
{
    auto *node = new ConfigList(m_configName, QString());
    node->addChild(m_encoder->getConfig());
    node->addChild(m_status->getConfig());
    return node;
}

void MPGMotionController::setConfig(ConfigList *config)
{
    if (!config)
        return;
    ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    m_encoder->setConfig(node);
    m_status->setConfig(node);
}

bool MPGMotionController::isIOPinInUse(const IOPinDescriptor &pin) const
{
    return anyIOSignalSetTo(getIOSignals(), pin);
}

void MPGMotionController::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    setIOSignals(getIOSignals(), signal, pin, inverted);
}

void MPGMotionController::resetIOSignal(const IOSignalDescriptor &signal)
{
    resetIOSignals(getIOSignals(), signal);
}
