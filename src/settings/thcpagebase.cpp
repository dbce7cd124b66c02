/*
 * Gives torch-height pages access to the controller's objects and keeps registered widgets enabled
 * according to the THC and torch-on modes. Each kind of mode has one widget list per value and a
 * set of all widgets registered for it. A mode change first enables that set, except widgets
 * blocked by the other kind's current mode, and then disables the list of the new mode. The signal
 * editor at the end sets itself up once it is given an IO function and a controller exists.
 */
#include "settings/thcpagebase.h"

#include "engine/engine.h"
#include "machine/iosignaldescriptor.h"
#include "thc/antidivecontroller.h"
#include "thc/thcconfig.h"
#include "thc/thccontroller.h"
#include "thc/torchon.h"
#include "thc/torchvoltagecontroller.h"

ThcConfigurationWidget::ThcConfigurationWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{ }

DeviceDelegat *ThcConfigurationWidget::getDeviceDelegat() const
{
    return m_engine->getDeviceDelegat();
}

// Returns null when the engine has no torch-height controller, as do the three getters below, so
// callers test the result.
ThcConfig *ThcConfigurationWidget::getThcConfig() const
{
    THCController *thc = m_engine->getThcController();
    return thc ? thc->getThcConfig() : nullptr;
}

TorchOnViewer *ThcConfigurationWidget::getTorchOnViewer() const
{
    THCController *thc = m_engine->getThcController();
    return thc ? thc->getTorchOnViewer() : nullptr;
}

TorchVoltageController *ThcConfigurationWidget::getTorchVoltageController() const
{
    THCController *thc = m_engine->getThcController();
    return thc ? thc->getTorchVoltageController() : nullptr;
}

AntiDiveController *ThcConfigurationWidget::getAntiDiveController() const
{
    THCController *thc = m_engine->getThcController();
    return thc ? thc->getAntiDiveController() : nullptr;
}

ThcModeSensibleWidget::ThcModeSensibleWidget(QWidget *parent, Engine *engine) : ThcConfigurationWidget(parent, engine)
{
    createThcModeLists();
    createTorchOnModeLists();
    if (ThcConfig *config = getThcConfig())
        connect(config, &ThcConfig::thcModeChanged_SIG, this, &ThcModeSensibleWidget::thcModeChanged);
    if (TorchOnViewer *viewer = getTorchOnViewer())
        connect(viewer, &TorchOnViewer::modeChanged_SIG, this, &ThcModeSensibleWidget::thcTorchOnModeChanged);
    applyModes();
    // Takes effect only at the next mode change or applyModes call; the call above ran with empty
    // lists. A subclass therefore has to call applyModes after its own registrations.
    disableInThcMode(ThcMode::Off, this);
}

void ThcModeSensibleWidget::createThcModeLists()
{
    // The keys are the ThcMode values, so a mode above 4 would need a higher bound before widgets
    // could be registered for it.
    for (int mode = 0; mode <= 4; ++mode)
        m_thcModeLists.insert(mode, QSharedPointer<WidgetList>::create());
}

void ThcModeSensibleWidget::createTorchOnModeLists()
{
    for (int mode = 0; mode <= 2; ++mode)
        m_torchOnModeLists.insert(mode, QSharedPointer<WidgetList>::create());
}

// Registrations outside the enumerations have no list to go to and are dropped: they could never
// take effect, since the mode views hold only enumerator values.
void ThcModeSensibleWidget::disableInThcMode(ThcMode mode, QWidget *widget)
{
    const auto list = m_thcModeLists.value(int(mode));
    if (!list || !widget)
        return;
    // The map returned a copy of the shared pointer, so this append reaches the list held in the
    // map.
    list->append(widget);
    m_thcModeWidgets.insert(widget);
}

void ThcModeSensibleWidget::disableInTorchOnMode(ThcTorchOnMode mode, QWidget *widget)
{
    const auto list = m_torchOnModeLists.value(int(mode));
    if (!list || !widget)
        return;
    list->append(widget);
    m_torchOnModeWidgets.insert(widget);
}

// Without a config the mode counts as Off, which disables the page once applyModes has run.
ThcMode ThcModeSensibleWidget::currentThcMode() const
{
    const ThcConfig *config = getThcConfig();
    return config ? config->getMode() : ThcMode::Off;
}

ThcTorchOnMode ThcModeSensibleWidget::currentTorchOnMode() const
{
    const TorchOnViewer *viewer = getTorchOnViewer();
    return viewer ? viewer->getMode() : ThcTorchOnMode::Off;
}

void ThcModeSensibleWidget::enableThcModeWidgets()
{
    // A widget may be registered for both kinds of mode. One that is blocked in torch-on mode Off
    // must stay disabled when THC goes from Manual to Digital while torch-on is still Off.
    const auto blocked = m_torchOnModeLists.value(int(currentTorchOnMode()));
    for (QWidget *w : qAsConst(m_thcModeWidgets)) {
        if (!blocked || !blocked->contains(w))
            w->setEnabled(true);
    }
}

void ThcModeSensibleWidget::enableTorchOnModeWidgets()
{
    const auto blocked = m_thcModeLists.value(int(currentThcMode()));
    for (QWidget *w : qAsConst(m_torchOnModeWidgets)) {
        if (!blocked || !blocked->contains(w))
            w->setEnabled(true);
    }
}

void ThcModeSensibleWidget::disableThcModeWidgets(ThcMode mode)
{
    if (const auto list = m_thcModeLists.value(int(mode))) {
        for (QWidget *w : qAsConst(*list))
            w->setEnabled(false);
    }
}

void ThcModeSensibleWidget::disableTorchOnModeWidgets(ThcTorchOnMode mode)
{
    if (const auto list = m_torchOnModeLists.value(int(mode))) {
        for (QWidget *w : qAsConst(*list))
            w->setEnabled(false);
    }
}

void ThcModeSensibleWidget::thcModeChanged(ThcMode mode)
{
    // Enabling must come first: it ignores the new THC mode's list, so in the reverse order it
    // would undo the disabling.
    enableThcModeWidgets();
    disableThcModeWidgets(mode);
}

void ThcModeSensibleWidget::thcTorchOnModeChanged(ThcTorchOnMode mode)
{
    enableTorchOnModeWidgets();
    disableTorchOnModeWidgets(mode);
}

// The second pair cannot undo the first, because enableTorchOnModeWidgets skips what the current
// THC mode blocks. Repeated calls give the same result.
void ThcModeSensibleWidget::applyModes()
{
    const ThcMode mode = currentThcMode();
    enableThcModeWidgets();
    disableThcModeWidgets(mode);
    const ThcTorchOnMode torchOn = currentTorchOnMode();
    enableTorchOnModeWidgets();
    disableTorchOnModeWidgets(torchOn);
}

ThcIOSignalCfgWidget::ThcIOSignalCfgWidget(QWidget *parent, Engine *engine)
    : IOSignalCfgWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{ }

std::shared_ptr<const Descriptor> ThcIOSignalCfgWidget::getThcControllerDescriptor() const
{
    THCController *thc = m_engine->getThcController();
    return thc ? thc->getDescriptor() : nullptr;
}

// Calls the pure virtual functions of the variants, so it must not run from this class's
// constructor. Without a controller there is no owner for the signal and the editor is not set up.
void ThcIOSignalCfgWidget::setIOFunction(IOFunctionId function)
{
    const std::shared_ptr<const Descriptor> owner = getThcControllerDescriptor();
    if (!owner)
        return;
    // setupWidget receives the address of this list, so it is kept in a member rather than in a
    // local that ends with this call.
    m_moduleTypes = allowedModuleTypes();
    setupWidget(m_engine->getDeviceDelegat(), IOSignalDescriptor(function, 0, owner), isLowActiveConfigurable(),
                &m_moduleTypes);
}
