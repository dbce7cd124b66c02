/*
 * Turns the engine's module list into nested tabs: an outer tab for each accepted module, tabs for
 * kits, IO signals and encoders inside it, and one page per kit inside the kits tab. The engine is
 * handed down from level to level, so the pages work on the same device model. Modules, counts and
 * signals are read in the constructors, and nothing here listens for later changes, so a different
 * module set needs newly built widgets.
 */
#include "settings/modulespage.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "engine/engine.h"
#include "machine/devicetypes.h"
#include "machine/iofunction.h"
#include "settings/encoderpages.h"
#include "settings/motionkitpage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

ModulesConfWidget::ModulesConfWidget(QWidget *parent, Engine *engine) : PageDialog(parent), m_tabs(new QTabWidget)
{
    Engine *e = engine ? engine : Engine::getInstance();
    const QList<int> accepted = {SysModuleIP, SysModuleENC};
    for (const ModuleDescriptor &module : e->getModuleList()) {
        if (!accepted.contains(int(module.moduleType)))
            continue;
        auto *page = new ModuleConfWidget(module, this, e);
        m_pages.append(page);
        m_tabs->addTab(page, moduleKindName(module.moduleType));
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

// engine must not be null here: it is used at once, without the fallback to the shared instance
// that ModulesConfWidget has.
ModuleConfWidget::ModuleConfWidget(const ModuleDescriptor &module, QWidget *parent, Engine *engine)
    : PageDialog(parent), m_tabs(new QTabWidget)
{
    DeviceDelegat *d = engine->getDeviceDelegat();
    const int kits = d->getModuleMotionKitsNr(module);
    // The IO tab depends on the kit count too: a module with 0 kits gets neither tab, even if the
    // device has probe inputs.
    if (kits > 0) {
        // The pages are created without a parent because addTab hands them to the tab widget,
        // which then deletes them.
        m_tabs->addTab(new MksConfWidget(module, kits, nullptr, engine), tr("Motion Kits"));
        m_tabs->addTab(new ModuleIOsWidget(module, nullptr, engine), tr("IO Signals"));
    }
    const int channels = d->getModuleEncoderChannelsNr(module);
    if (channels > 0)
        m_tabs->addTab(new ModuleEncsConfigWidget(module, channels, nullptr, engine), tr("Encoders"));
    resize(700, 850);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

MksConfWidget::MksConfWidget(const ModuleDescriptor &module, int kitsCount, QWidget *parent, Engine *engine)
    : PageDialog(parent), m_tabs(new QTabWidget)
{
    for (int i = 0; i < kitsCount; ++i)
        m_tabs->addTab(new MkConfWidget(MotionKitDescriptor(module, i), this, engine),
                       QCoreApplication::translate("MkConfWidget", "MotionKit ") + QString::number(i));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

ModuleIOsWidget::ModuleIOsWidget(const ModuleDescriptor &, QWidget *parent, Engine *engine)
    : EnableWhenEstopWidget(parent, engine)
{
    setObjectName(QStringLiteral("ModuleIOsWidget"));
    resize(647, 197);
    setWindowTitle(tr("Form"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(10);
    DeviceDelegat *d = this->engine()->getDeviceDelegat();
    for (const IOSignalInfo &signal : d->getAllIOSignals()) {
        if (signal.getDescriptor().getFunctionId() != iofnProbe)
            continue;
        auto *editor = new IOSignalCfgWidget;
        editor->setupWidget(d, signal.getDescriptor(), true, nullptr);
        editor->updateTitle(true);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(editor, 3);
        row->addStretch(1);
        layout->addLayout(row, 1);
    }
    layout->addStretch(10);
}
