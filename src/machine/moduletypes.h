#pragma once

#include "config/descriptor.h"

#include <QMetaType>
#include <cstdint>

// A module's state as the controller reports it: 1 active, 2 waiting in its boot loader;
// other values count as not active.
enum SysModuleState : int32_t {
    smsActive = 1,
    smsBootLoader = 2,
};

// Boot state of a module in its boot loader (other codes carry no behaviour here).
enum ModuleBootState : int32_t {
    mbsReady = 3,    // ready for the next firmware chunk
    mbsFinished = 6, // the module says the upload is complete
    mbsError = 7,
};

// Settings of one encoder channel of a module.
struct ModEncChannelCfg
{
    ModuleDescriptor module;
    int channel = 0;
    int pulsesPerRev = 1;
    bool reverseDirection = false;

    bool operator==(const ModEncChannelCfg &o) const
    {
        return module == o.module && channel == o.channel && pulsesPerRev == o.pulsesPerRev
               && reverseDirection == o.reverseDirection;
    }
    bool operator!=(const ModEncChannelCfg &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(SysModuleState)
Q_DECLARE_METATYPE(ModuleBootState)
Q_DECLARE_METATYPE(ModEncChannelCfg)
