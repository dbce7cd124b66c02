#pragma once

#include "device/ui/iosignalcfgwidget.h"
#include "machine/iofunction.h"
#include "thc/thcparams.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QWidget>

#include <memory>

class AntiDiveController;
class DeviceDelegat;
class Engine;
class ThcConfig;
class TorchOnViewer;
class TorchVoltageController;

// Base of every torch-height settings page: the way to the torch-height objects it edits, all
// reached through the engine's torch-height controller. A page made without an engine uses the
// program's one.
class ThcConfigurationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ThcConfigurationWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    Engine *getEngine() const { return m_engine; }
    DeviceDelegat *getDeviceDelegat() const;
    ThcConfig *getThcConfig() const;
    TorchOnViewer *getTorchOnViewer() const;
    TorchVoltageController *getTorchVoltageController() const;
    AntiDiveController *getAntiDiveController() const;

private:
    Engine *m_engine;
};

// A page whose controls mean nothing in some THC modes or torch-on modes. Each registered widget
// is enabled exactly when it stands neither in the list of the current THC mode nor in the list
// of the current torch-on mode; the page itself is registered under THC mode Off. Widgets that
// were never registered are never touched. The enabled states are the widgets' own, so they
// follow mode changes also while the tab holding the page is disabled outside E-stop.
class ThcModeSensibleWidget : public ThcConfigurationWidget
{
    Q_OBJECT
public:
    explicit ThcModeSensibleWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

public Q_SLOTS:
    void thcModeChanged(ThcMode mode);
    void thcTorchOnModeChanged(ThcTorchOnMode mode);

protected:
    // Page constructors register after building and binding their form, then call applyModes.
    void disableInThcMode(ThcMode mode, QWidget *widget);
    void disableInTorchOnMode(ThcTorchOnMode mode, QWidget *widget);
    void applyModes();

private:
    using WidgetList = QList<QWidget *>;

    void createThcModeLists();
    void createTorchOnModeLists();
    void enableThcModeWidgets();
    void enableTorchOnModeWidgets();
    void disableThcModeWidgets(ThcMode mode);
    void disableTorchOnModeWidgets(ThcTorchOnMode mode);
    ThcMode currentThcMode() const;
    ThcTorchOnMode currentTorchOnMode() const;

    // Per mode value, the widgets disabled while the mode has that value. A mode value without a
    // list disables nothing.
    QMap<int, QSharedPointer<WidgetList>> m_thcModeLists;
    QMap<int, QSharedPointer<WidgetList>> m_torchOnModeLists;
    QSet<QWidget *> m_thcModeWidgets;
    QSet<QWidget *> m_torchOnModeWidgets;
};

// The editor of one of the torch-height controller's input signals (index 0 of an IO function,
// owned by the controller). The variants decide which modules' ports it offers and whether the
// low-active flag may be set.
class ThcIOSignalCfgWidget : public IOSignalCfgWidget
{
    Q_OBJECT
public:
    explicit ThcIOSignalCfgWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    void setIOFunction(IOFunctionId function);
    std::shared_ptr<const Descriptor> getThcControllerDescriptor() const;

    virtual bool isLowActiveConfigurable() const = 0;
    virtual QList<SysModuleType> allowedModuleTypes() const = 0;

private:
    Engine *m_engine;
    QList<SysModuleType> m_moduleTypes;
};

// An analog input of the controller's own board; no low-active flag.
class ThcAnalogIOSignalCfgWidget : public ThcIOSignalCfgWidget
{
public:
    using ThcIOSignalCfgWidget::ThcIOSignalCfgWidget;
    bool isLowActiveConfigurable() const override { return false; }
    QList<SysModuleType> allowedModuleTypes() const override { return {SysModuleIP}; }
};

// A digital input of the controller's board or of an IO extension module; may be low-active.
class ThcDigitalIOSignalCfgWidget : public ThcIOSignalCfgWidget
{
public:
    using ThcIOSignalCfgWidget::ThcIOSignalCfgWidget;
    bool isLowActiveConfigurable() const override { return true; }
    QList<SysModuleType> allowedModuleTypes() const override { return {SysModuleIP, SysModuleIO}; }
};
