#include "machine/machinetypes.h"

#include "machine/descriptor.h"
#include "machine/iofunction.h"
#include "machine/iopinval.h"
#include "machine/iosignaldescriptor.h"

#include <QMetaType>

void registerMachineMetaTypes()
{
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
}
