#pragma once

#include "config/descriptor.h"
#include "settings/enginestatewidgets.h"
#include "settings/pagedialog.h"

struct ModEncChannelCfg;
class QLineEdit;
class QTabWidget;

// One encoder channel of a module: its pulses per revolution. Editable only in E-stop.
class ModuleEncConfigWidget : public EnableWhenEstopWidget
{
    Q_OBJECT
public:
    ModuleEncConfigWidget(const ModuleDescriptor &module, int channel, QWidget *parent = nullptr,
                          Engine *engine = nullptr);

private Q_SLOTS:
    void encoderChannelConfigChanged_SLOT(const ModEncChannelCfg &cfg);

private:
    const ModuleDescriptor m_module;
    const int m_channel;
    QLineEdit *m_ppr;
};

// The "Encoders" tab of a module: one tab per channel ("Channel 0", ...).
class ModuleEncsConfigWidget : public PageDialog
{
    Q_OBJECT
public:
    ModuleEncsConfigWidget(const ModuleDescriptor &module, int channelsCount, QWidget *parent = nullptr,
                           Engine *engine = nullptr);
    QTabWidget *tabWidget() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};
