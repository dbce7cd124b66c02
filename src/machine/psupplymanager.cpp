#include "machine/psupplymanager.h"

PSupplyManager::PSupplyManager(QObject *parent)
    : QObjectConf(parent), m_owner(std::make_shared<const PSupplyManagerDescriptor>())
{
    m_configName = QStringLiteral("psupplyManager");
    setObjectName(m_configName);
    m_fault = new IOSignal(QStringLiteral("PSupplyFault"), IOSignalDescriptor(iofnPSupplyFault, 0, m_owner),
                           DigitalPort, InputPort, 0, this);
    m_enable = new IOSignal(QStringLiteral("HVEnable"), IOSignalDescriptor(iofnHvEnable, 0, m_owner), DigitalPort,
                            OutputPort, 0, this);
    for (IOSignal *s : getIOSignals())
        relayIOSignalChanges(s, this);
}

PSupplyManager::~PSupplyManager()
{
    qDeleteAll(getIOSignals());
}

bool PSupplyManager::isIOPinUsed(const IOPinDescriptor &pin) const
{
    return anyIOSignalSetTo(getIOSignals(), pin);
}

void PSupplyManager::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    setIOSignals(getIOSignals(), signal, pin, inverted);
}

void PSupplyManager::resetIOSignal(const IOSignalDescriptor &signal)
{
    resetIOSignals(getIOSignals(), signal);
}

void PSupplyManager::emitAllValues()
{
    for (IOSignal *s : getIOSignals())
        s->emitAllValues();
}

ConfigList *PSupplyManager::getConfig()
{
    return ioSignalsConfig(m_configName, getIOSignals());
}

void PSupplyManager::setConfig(ConfigList *config)
{
    applyIOSignalsConfig(config, m_configName, getIOSignals());
}
