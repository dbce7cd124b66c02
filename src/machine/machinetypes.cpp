/*
 * Registers the machine model's enums, descriptors and value records with Qt's meta-type system,
 * each under an explicit name. Queued connections need this to copy arguments into an event and to
 * rebuild them in the receiving thread.
 */
#include "machine/machinetypes.h"

#include "config/descriptor.h"
#include "machine/axistypes.h"
#include "machine/iofunction.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"
#include "machine/moduletypes.h"
#include "machine/pidregsettings.h"

#include <QMetaType>

void registerMachineMetaTypes()
{
    // The string has to match the type as it is spelled in signal and slot signatures, because
    // string-based lookups go by that name.
    qRegisterMetaType<SysModuleType>("SysModuleType");
    qRegisterMetaType<IOPortType>("IOPortType");
    qRegisterMetaType<IOPortDir>("IOPortDir");
    qRegisterMetaType<IOFunctionId>("IOFunctionId");
    qRegisterMetaType<ModuleDescriptor>("ModuleDescriptor");
    qRegisterMetaType<IOPortDescriptor>("IOPortDescriptor");
    qRegisterMetaType<IOPinDescriptor>("IOPinDescriptor");
    qRegisterMetaType<MotionKitDescriptor>("MotionKitDescriptor");
    qRegisterMetaType<IOSignalDescriptor>("IOSignalDescriptor");
    qRegisterMetaType<IOPinVal>("IOPinVal");
    qRegisterMetaType<IOPinDescVal>("IOPinDescVal");
    qRegisterMetaType<IOSigDescVal>("IOSigDescVal");
    qRegisterMetaType<SysModuleState>("SysModuleState");
    qRegisterMetaType<ModuleBootState>("ModuleBootState");
    qRegisterMetaType<ModEncChannelCfg>("ModEncChannelCfg");
    qRegisterMetaType<PIDRegSettings>("PIDRegSettings");
    qRegisterMetaType<FeedbackType>("FeedbackType");
    qRegisterMetaType<AxisType>("AxisType");
    qRegisterMetaType<DispRotAxisType>("DispRotAxisType");
    qRegisterMetaType<AxisState>("AxisState");
    qRegisterMetaType<HomingState>("HomingState");
    qRegisterMetaType<HomingStatus>("HomingStatus");
    qRegisterMetaType<HomingError>("HomingError");
    qRegisterMetaType<AutotuningState>("AutotuningState");
    qRegisterMetaType<AutotuningGainType>("AutotuningGainType");
    // These are typedefs of built-in types. Registering them under the typedef's name makes that
    // spelling known as an alias of the type that Qt already has.
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    // The container needs an entry of its own; registering its element type does not cover it.
    qRegisterMetaType<QVector<uint32_t>>("QVector<uint32_t>");
}
