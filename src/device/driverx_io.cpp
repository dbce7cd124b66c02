// The driver core's IO half: IO-signal bindings, pin values and who owns them, and the module
// and port reports of the connect sequence.
//
// Pin ownership: an output pin that no IO signal uses belongs to the program (operator, screens,
// scripts) and the controller's reports for it are ignored; an input pin, or an output pin that
// an IO signal drives, belongs to the controller and is never written by the program. The rules
// hold here, for every caller.

#include "device/driverx.h"

#include "device/devicelogging.h"
#include "machine/emergencycontroller.h"
#include "machine/psupplymanager.h"
#include "machine/rateoverridectrl.h"
#include "thc/thccontroller.h"

#include <cmath>
#include <iterator>
#include <mutex>

// ---------------------------------------------------------------- IO-signal bindings

void Driverx::setIOSignal_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
    m_modules.setIOSignal(signal, pin, inverted);
    m_axesManager.setIOSignal(signal, pin, inverted);
    m_emergency->setIOSignal(signal, pin, inverted);
    m_fro->setIOSignal(signal, pin, inverted);
    m_sro->setIOSignal(signal, pin, inverted);
    m_psupply->setIOSignal(signal, pin, inverted);
    m_spindle.setIOSignal(signal, pin, inverted);
    m_coolant.setIOSignal(signal, pin, inverted);
    m_thc->setIOSignal(signal, pin, inverted);
}

void Driverx::resetIOSignal_SLOT(IOSignalDescriptor signal)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
    m_modules.resetIOSignal(signal);
    m_axesManager.resetIOSignal(signal);
    m_emergency->resetIOSignal(signal);
    m_fro->resetIOSignal(signal);
    m_sro->resetIOSignal(signal);
    m_psupply->resetIOSignal(signal);
    m_spindle.resetIOSignal(signal);
    m_coolant.resetIOSignal(signal);
    m_thc->resetIOSignal(signal);
}

void Driverx::ioSignalChanged_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted)
{
    if (pin.pinNr >= 0)
        Q_EMIT m_link.setIOSignal_SIG(signal, pin, inverted);
}

void Driverx::ioSignalReset_SLOT(IOSignalDescriptor signal)
{
    Q_EMIT m_link.resetIOSignal_SIG(signal);
}

// ---------------------------------------------------------------- pin values

bool Driverx::pinWriteAllowed(const IOPinDescriptor &pin, IOPinVal value) const
{
    if (!m_link.isConnected() || pin.pinNr < 0 || pin.port.portDirection != OutputPort)
        return false;
    if (isIOPinUsedBySignal(pin))
        return false;
    // An analog output takes a voltage; a value that is no number must never reach it.
    if (pin.port.portType == AnalogPort && !std::isfinite(value.toFloat()))
        return false;
    return true;
}

void Driverx::setIOValue_SLOT(IOPinDescriptor pin, IOPinVal value)
{
    if (!pinWriteAllowed(pin, value)) {
        qCDebug(lcDevice) << Q_FUNC_INFO << "write refused:" << pin.toString();
        return;
    }
    m_modules.setIOPinValue(pin, value);
}

void Driverx::setIOValue_SLOT(const IOPinDescriptor *pin, const IOPinVal *value)
{
    if (!pin || !value)
        return;
    setIOValue_SLOT(*pin, *value);
}

void Driverx::ioPinValueChanged_SLOT(const IOPinDescriptor *pin, const IOPinVal *value)
{
    if (!pin || !value || !m_link.isConnected() || pin->port.portDirection != OutputPort || isIOPinUsedBySignal(*pin))
        return;
    Q_EMIT m_link.setIOPinValue_SIG(*pin, *value);
}

void Driverx::hardwareIOValueChanged_SLOT(IOPinDescriptor pin, IOPinVal value)
{
    if (pin.port.portDirection == OutputPort && !isIOPinUsedBySignal(pin))
        return; // a free output keeps the program's value
    m_modules.setIOPinValue(pin, value);
}

void Driverx::setEncoderChannelConfig_SLOT(ModEncChannelCfg config)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
    m_modules.setEncoderChannelConfig(config);
}

void Driverx::encoderChannelConfigChanged_SLOT(ModEncChannelCfg config)
{
    Q_EMIT m_link.setModuleEncConfiguration_SIG(config);
}

// ---------------------------------------------------------------- modules and ports

void Driverx::moduleChanged_SLOT(ModuleDescriptor module, int portsNr, int kitsNr)
{
    if (m_modules.getModule(module)) {
        // A repeated report replaces the module with its pins: the link lets go of them first.
        IOPinsTable pins = m_modules.getAllIOPins();
        for (auto it = pins.begin(); it != pins.end();) {
            if (it.key().port.module == module)
                it = pins.erase(it);
            else
                ++it;
        }
        m_link.setIOPinsMap(pins);
    }
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
        m_modules.addModule(module, portsNr, kitsNr);
    }
    // The module's kits start again at 0 until the controller reports them.
    for (auto it = m_reportedKits.begin(); it != m_reportedKits.end();)
        it = it->module == module ? m_reportedKits.erase(it) : std::next(it);
    updateAxesSnapshot();
    qCDebug(lcDevice) << moduleKindName(module.moduleType) << "module ADDED.";
    if (m_modules.getModulesNr() == m_link.getConnectedDevice()._details.modulesCount)
        Q_EMIT allModulesAdded_SIG();
}

void Driverx::ioPortChanged_SLOT(IOPortDescriptor port, int pinsNr)
{
    bool allAdded = false;
    IOPinsTable pins;
    {
        const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
        m_modules.addIOPort(port, pinsNr);
        allAdded = m_modules.areAllPortsAdded();
        pins = m_modules.getAllIOPins();
    }
    // The link gets the new table before anyone learns the ports are complete.
    m_link.setIOPinsMap(pins);
    if (allAdded)
        Q_EMIT allPortsAdded_SIG();
}

void Driverx::setModuleState_SLOT(ModuleDescriptor module, SysModuleState state)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
    m_modules.setModuleState(module, state);
}

void Driverx::setModuleFmwVersion_SLOT(ModuleDescriptor module, uint16_t version)
{
    const std::lock_guard<PriorityInheritanceMutex> lock(m_modelMutex);
    m_modules.setModuleFmwVersion(module, version);
}
