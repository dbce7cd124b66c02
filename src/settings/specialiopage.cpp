#include "settings/specialiopage.h"

#include "device/ui/iosignalcfgwidget.h"
#include "engine/engine.h"
#include "machine/iofunction.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>

SpecialIOConfigWidget::SpecialIOConfigWidget(QWidget *parent, Engine *engine) : EnableWhenEstopWidget(parent, engine)
{
    setObjectName(QStringLiteral("SpecialIOConfigWidget"));
    auto *outer = new QHBoxLayout(this);
    auto *column = new QVBoxLayout;
    outer->addStretch(1);
    outer->addLayout(column, 10);
    outer->addStretch(1);
    column->addStretch(1);

    const auto emergency = std::make_shared<const EmergencyControllerDescriptor>();
    const auto supply = std::make_shared<const PSupplyManagerDescriptor>();
    const auto traj = std::make_shared<const ExternalTrajCtrlDescriptor>();
    const QList<SysModuleType> own = {SysModuleIP};
    const QList<SysModuleType> ownAndIo = {SysModuleIP, SysModuleIO};
    struct Editor
    {
        const char *name;
        IOFunctionId function;
        int index;
        std::shared_ptr<const Descriptor> owner;
        bool lowActive;
        const QList<SysModuleType> *types;
        int title; // -1 as bound, 0 without index, 1 with index
    };
    const struct Group
    {
        const char *name;
        QString title;
        QList<Editor> editors;
    } groups[] = {
            {"gbEmergencyIO", tr("Emergency IO"), {{"estopInCfg", iofnEStop, 0, emergency, true, &own, -1}}},
            {"gbPowerSupplyIO",
             tr("Powersupply control IO"),
             {{"hvPSupplyFault", iofnPSupplyFault, 0, supply, true, &ownAndIo, -1},
              {"hvEnable", iofnHvEnable, 0, supply, true, &ownAndIo, -1}}},
            {"gbTrajSyncOutputs",
             tr("Trajectory Synced Outputs"),
             {{"tsyncOut0Cfg", iofnTrajSyncOut, 0, traj, true, &ownAndIo, 1},
              {"tsyncOut1Cfg", iofnTrajSyncOut, 1, traj, true, &ownAndIo, 1},
              {"tsyncOut2Cfg", iofnTrajSyncOut, 2, traj, true, &ownAndIo, 1},
              {"tsyncOut3Cfg", iofnTrajSyncOut, 3, traj, true, &ownAndIo, 1}}},
            {"gbLaserIO", tr("Laser"), {{"laserAnalogOut", iofnLaserAOut, 0, traj, false, &own, 0}}},
    };
    DeviceDelegat *device = this->engine()->getDeviceDelegat();
    for (const Group &g : groups) {
        auto *box = new QGroupBox(g.title, this);
        box->setObjectName(QLatin1String(g.name));
        auto *layout = new QVBoxLayout(box);
        for (const Editor &e : g.editors) {
            auto *editor = new IOSignalCfgWidget(box);
            editor->setObjectName(QLatin1String(e.name));
            layout->addWidget(editor);
            editor->setupWidget(device, IOSignalDescriptor(e.function, e.index, e.owner), e.lowActive, e.types);
            if (e.title >= 0)
                editor->updateTitle(e.title == 1);
        }
        column->addWidget(box);
    }
    column->addStretch(1);
}
