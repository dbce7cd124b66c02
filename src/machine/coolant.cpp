/*
 * Keeps the on/off state of two outputs and turns a switching request into a state change, a state
 * signal and then one request that carries both outputs. The IO signals supply the pin bindings,
 * and configuration and binding calls go through shared helpers working on the list of both. No
 * pin is written here; that is left to whoever receives setCoolantOuts_SIG.
 */
#include "machine/coolant.h"

#include "config/configlist.h"

Coolantx::Coolantx(QObject *parent) : QObjectConf(parent), m_owner(std::make_shared<const CoolantDescriptor>())
{
    m_configName = QStringLiteral("coolant");
    setObjectName(m_configName);
    m_flood = new IOSignal(QStringLiteral("floodIOSignal"), IOSignalDescriptor(iofnFlood, 0, m_owner), DigitalPort,
                           OutputPort, 0, this);
    m_mist = new IOSignal(QStringLiteral("mistIOSignal"), IOSignalDescriptor(iofnMist, 0, m_owner), DigitalPort,
                          OutputPort, 0, this);
    for (IOSignal *s : getIOSignals())
        relayIOSignalChanges(s, this);
}

Coolantx::~Coolantx()
{
    delete m_flood;
    delete m_mist;
}

void Coolantx::emitAllValues()
{
    for (IOSignal *s : getIOSignals())
        s->emitAllValues();
    Q_EMIT floodStateChanged_SIG(m_floodOn);
    Q_EMIT mistStateChanged_SIG(m_mistOn);
}

ConfigList *Coolantx::getConfig()
{
    return ioSignalsConfig(m_configName, getIOSignals());
}

void Coolantx::setConfig(ConfigList *config)
{
    applyIOSignalsConfig(config, m_configName, getIOSignals());
}

bool Coolantx::isIOPinInUse(const IOPinDescriptor &pin) const
{
    return anyIOSignalSetTo(getIOSignals(), pin);
}

void Coolantx::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    setIOSignals(getIOSignals(), signal, pin, inverted);
}

void Coolantx::resetIOSignal(const IOSignalDescriptor &signal)
{
    resetIOSignals(getIOSignals(), signal);
}

void Coolantx::connectionEnded()
{
    // Both flags are cleared before anything is emitted, so a directly connected slot that reads
    // isFloodOn() or isMistOn() sees the final state. The saved copies decide what is announced:
    // with flood on and mist off, one floodStateChanged_SIG(false) is followed by one request with
    // 0, 0. With both off, nothing is emitted.
    const bool flood = m_floodOn;
    const bool mist = m_mistOn;
    m_floodOn = false;
    m_mistOn = false;
    if (flood)
        Q_EMIT floodStateChanged_SIG(false);
    if (mist)
        Q_EMIT mistStateChanged_SIG(false);
    if (flood || mist)
        sendOutputs();
}

void Coolantx::sendOutputs()
{
    // Each request repeats the state of the output that did not change: switching flood on while
    // mist runs sends 1, 1.
    Q_EMIT setCoolantOuts_SIG(IOPinVal(m_floodOn ? 1 : 0), IOPinVal(m_mistOn ? 1 : 0));
}

void Coolantx::floodOn_SLOT()
{
    // Without a bound pin the request ends here, with the flag unchanged and no signal emitted.
    if (!m_flood->isAssigned())
        return;
    m_floodOn = true;
    Q_EMIT floodStateChanged_SIG(true);
    sendOutputs();
}

void Coolantx::floodOff_SLOT()
{
    // Neither the binding nor the current state is checked, so a repeated off is announced and
    // sent again.
    m_floodOn = false;
    Q_EMIT floodStateChanged_SIG(false);
    sendOutputs();
}

void Coolantx::mistOn_SLOT()
{
    if (!m_mist->isAssigned())
        return;
    m_mistOn = true;
    Q_EMIT mistStateChanged_SIG(true);
    sendOutputs();
}

void Coolantx::mistOff_SLOT()
{
    m_mistOn = false;
    Q_EMIT mistStateChanged_SIG(false);
    sendOutputs();
}
