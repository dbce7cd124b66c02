/*
 * Builds the IO signals of one trajectory controller and passes requests on to them. The
 * constructor creates four digital sync outputs and one analog laser output under a shared owner
 * descriptor, and relays their change signals through this object. Binding, reset, pin-use and
 * configuration calls then go to the group helpers over the list from getIOSignals(), where each
 * signal decides whether a request concerns it.
 */
#include "machine/externaltrajctrl.h"

#include "config/configlist.h"

ExternalTrajCtrl::ExternalTrajCtrl(QObject *parent)
    : QObjectConf(parent), m_owner(std::make_shared<const ExternalTrajCtrlDescriptor>())
{
    m_configName = QStringLiteral("ExternalTrajCtrl");
    setObjectName(m_configName);
    for (int i = 0; i < 4; ++i) {
        // The loop index becomes both the name suffix and the descriptor index, so i = 3 gives
        // "ExtTrajSyncOut3" with index 3. The name is also the signal's configuration node name,
        // so renaming it cuts the link to stored bindings.
        auto *s = new IOSignal(QStringLiteral("ExtTrajSyncOut%1").arg(i),
                               IOSignalDescriptor(iofnTrajSyncOut, i, m_owner), DigitalPort, OutputPort, 0, this);
        m_syncOuts.append(s);
        relayIOSignalChanges(s, this);
    }
    m_laser = new IOSignal(QStringLiteral("Laser_Analog_Out"), IOSignalDescriptor(iofnLaserAOut, 0, m_owner),
                           AnalogPort, OutputPort, 1, this);
    relayIOSignalChanges(m_laser, this, Qt::UniqueConnection);
}

ExternalTrajCtrl::~ExternalTrajCtrl()
{
    // The signals are also QObject children of this object. Deleting a child removes it from its
    // parent, so the base destructor does not delete it a second time.
    qDeleteAll(m_syncOuts);
    m_syncOuts.clear();
    delete m_laser;
}

void ExternalTrajCtrl::emitAllValues()
{
    for (IOSignal *s : getIOSignals())
        s->emitAllValues();
}

ConfigList *ExternalTrajCtrl::getConfig()
{
    return ioSignalsConfig(m_configName, getIOSignals());
}

void ExternalTrajCtrl::setConfig(ConfigList *config)
{
    // The returned node is ignored because this object has no settings beyond its signals. A tree
    // without the node leaves the bindings as they are.
    applyIOSignalsConfig(config, m_configName, getIOSignals());
}

bool ExternalTrajCtrl::isIOPinInUse(const IOPinDescriptor &pin) const
{
    return anyIOSignalSetTo(getIOSignals(), pin);
}

void ExternalTrajCtrl::setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    setIOSignals(getIOSignals(), signal, pin, inverted);
}

void ExternalTrajCtrl::resetIOSignal(const IOSignalDescriptor &signal)
{
    resetIOSignals(getIOSignals(), signal);
}
