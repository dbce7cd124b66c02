#include "settings/frosropage.h"

#include "device/ui/iosignalcfgwidget.h"
#include "engine/engine.h"
#include "machine/iofunction.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>

FroSroCfgWidget::FroSroCfgWidget(QWidget *parent, Engine *engine) : EnableWhenEstopWidget(parent, engine)
{
    setObjectName(QStringLiteral("FroSroCfgWidget"));
    resize(558, 349);
    auto *outer = new QHBoxLayout(this);
    auto *column = new QVBoxLayout;
    outer->addStretch(1);
    outer->addLayout(column, 10);
    outer->addStretch(1);
    column->addStretch(1);

    struct Row
    {
        const char *name;
        IOFunctionId function;
        bool digital;
    };
    const QList<SysModuleType> analogTypes = {SysModuleIP, SysModuleMPG};
    const QList<SysModuleType> digitalTypes = {SysModuleIP, SysModuleIO, SysModuleMPG};
    const struct Group
    {
        const char *box;
        QString title;
        QString owner;
        int index;
        Row rows[2];
    } groups[] = {
            {"groupBox",
             tr("FRO IO Config"),
             QStringLiteral("FRO"),
             0,
             {{"FroAnalogInput", iofnExtRateOverrideRegulator, false},
              {"FroDigitalInput", iofnExtRateOverrideEnable, true}}},
            {"groupBox_2",
             tr("SRO IO Config"),
             QStringLiteral("SRO"),
             1,
             {{"SroAnalogInput", iofnExtRateOverrideRegulator, false},
              {"SroDigitalInput", iofnExtRateOverrideEnable, true}}},
    };
    DeviceDelegat *device = this->engine()->getDeviceDelegat();
    for (const Group &g : groups) {
        auto *box = new QGroupBox(g.title, this);
        box->setObjectName(QLatin1String(g.box));
        auto *boxLayout = new QVBoxLayout(box);
        const auto owner = std::make_shared<const RateOverrideCtrlDescriptor>(g.owner);
        for (const Row &r : g.rows) {
            auto *editor = new IOSignalCfgWidget(box);
            editor->setObjectName(QLatin1String(r.name));
            boxLayout->addWidget(editor);
            editor->setupWidget(device, IOSignalDescriptor(r.function, g.index, owner), r.digital,
                                r.digital ? &digitalTypes : &analogTypes);
        }
        column->addWidget(box);
    }
    column->addStretch(1);
}
