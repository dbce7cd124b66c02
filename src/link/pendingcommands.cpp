/*
 * Applies the rules for a command that is recorded while an earlier one still waits to be sent.
 * Query queues skip duplicates; setting queues drop the waiting entry for the same target and
 * append the new one, which therefore takes the last place and not the old one's. requestEnable()
 * and disableSent() work as a pair on enable and enableAfterDisable. Nothing is sent here: the
 * methods only change the struct's fields.
 */
#include "link/pendingcommands.h"

namespace {

// Removes at most one entry. That is enough where each append follows such a removal, since a
// target then never has two entries queued.
template<class List, class Pred>
void removeFirstWhere(List &list, Pred pred)
{
    for (int i = 0; i < list.size(); ++i) {
        if (pred(list.at(i))) {
            list.removeAt(i);
            return;
        }
    }
}

} // namespace

void PendingCommands::queryIOPorts(const ModuleDescriptor &module)
{
    if (!ioPortQueries.contains(module))
        ioPortQueries.append(module);
}

void PendingCommands::queryMotionKitInfo(const MotionKitDescriptor &kit)
{
    if (!motionKitInfos.contains(kit))
        motionKitInfos.append(kit);
}

void PendingCommands::homeAxisInPlace(int axisNr)
{
    if (!homeInPlace.contains(axisNr))
        homeInPlace.append(axisNr);
}

void PendingCommands::bindIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted)
{
    // Both queues are searched, because the signal's waiting action may be a bind or a release.
    removeFirstWhere(ioSignalAssigns, [&](const IOSignalAssign &a) { return a.signal == signal; });
    removeFirstWhere(ioSignalReleases, [&](const IOSignalDescriptor &s) { return s == signal; });
    ioSignalAssigns.append(IOSignalAssign{signal, pin, inverted});
}

void PendingCommands::unbindIOSignal(const IOSignalDescriptor &signal)
{
    removeFirstWhere(ioSignalAssigns, [&](const IOSignalAssign &a) { return a.signal == signal; });
    removeFirstWhere(ioSignalReleases, [&](const IOSignalDescriptor &s) { return s == signal; });
    ioSignalReleases.append(signal);
}

void PendingCommands::unbindAllIOSignals()
{
    // Binds and releases queued earlier are pointless once everything is unmapped. Those called
    // later are queued beside the flag, which stays set.
    ioSignalAssigns.clear();
    ioSignalReleases.clear();
    unmapAllIOSignals = true;
}

void PendingCommands::setIOPinValue(const IOPinDescriptor &pin, IOPinVal value)
{
    removeFirstWhere(ioPinValues, [&](const QPair<IOPinDescriptor, IOPinVal> &e) { return e.first == pin; });
    ioPinValues.append(qMakePair(pin, value));
}

void PendingCommands::setEncoderChannel(const ModEncChannelCfg &cfg)
{
    removeFirstWhere(encoderChannels,
                     [&](const ModEncChannelCfg &c) { return c.module == cfg.module && c.channel == cfg.channel; });
    encoderChannels.append(cfg);
}

void PendingCommands::setMotionKitConfig(const MotionKitCfg &cfg)
{
    removeFirstWhere(motionKitConfigs, [&](const MotionKitCfg &c) { return c.kit == cfg.kit; });
    motionKitConfigs.append(cfg);
}

void PendingCommands::setMotionKitVirtConfig(const MotionKitVirtCfg &cfg)
{
    removeFirstWhere(motionKitVirtConfigs, [&](const MotionKitVirtCfg &c) { return c.kit == cfg.kit; });
    motionKitVirtConfigs.append(cfg);
}

void PendingCommands::setMotionKitPid(const MotionKitDescriptor &kit, const PIDRegSettings &pid)
{
    removeFirstWhere(pidSettings, [&](const QPair<MotionKitDescriptor, PIDRegSettings> &e) { return e.first == kit; });
    pidSettings.append(qMakePair(kit, pid));
}

void PendingCommands::setMotionKitZeroOffset(const MotionKitDescriptor &kit, double offset)
{
    removeFirstWhere(zeroOffsets, [&](const QPair<MotionKitDescriptor, double> &e) { return e.first == kit; });
    zeroOffsets.append(qMakePair(kit, offset));
}

void PendingCommands::setAxisConfig(const AxisCfg &cfg)
{
    removeFirstWhere(axisConfigs, [&](const AxisCfg &c) { return c.axisNr == cfg.axisNr; });
    axisConfigs.append(cfg);
}

void PendingCommands::mapMotionKit(int axisNr, const MotionKitDescriptor &kit, bool slave)
{
    // Removals stay queued, so the order between them survives: map to axis 0, unmap, map to axis
    // 1 leaves the unmap followed by the map to axis 1.
    removeFirstWhere(kitMaps, [&](const KitMap &m) { return m.axisNr != -1 && m.kit == kit; });
    kitMaps.append(KitMap{axisNr, kit, slave});
}

void PendingCommands::unmapMotionKit(const MotionKitDescriptor &kit)
{
    removeFirstWhere(kitMaps, [&](const KitMap &m) { return m.axisNr == -1 && m.kit == kit; });
    kitMaps.append(KitMap{-1, kit, false});
}

void PendingCommands::requestEnable(bool on)
{
    // True only when enable holds false; an empty optional does not equal false. After
    // requestEnable(false) and requestEnable(true), enable is still false and the true waits in
    // enableAfterDisable.
    if (on && enable == false) {
        enableAfterDisable = true;
        return;
    }
    enable = on;
    // A newer disable also cancels an enable that was waiting behind an older one.
    enableAfterDisable = false;
}

void PendingCommands::disableSent()
{
    disableAwaitsStatus = true;
    // Here !enable asks whether the optional is empty, not whether it holds false. The sender must
    // therefore have emptied enable before this call, or the waiting enable is not released.
    if (enableAfterDisable && !enable) {
        enableAfterDisable = false;
        enable = true;
    }
}

void PendingCommands::deleteAllMotionKitMapsRequest()
{
    kitMaps.clear();
    deleteAllMotionKitMaps = true;
}

void PendingCommands::setProbeProtection(bool on)
{
    probeProtection.clear();
    probeProtection.append(on);
}

bool PendingCommands::manualTrajSyncOut(int index, bool value)
{
    const bool overflow = manualTrajSyncOuts.size() > MaxManualTrajSyncOuts;
    if (overflow)
        manualTrajSyncOuts.clear();
    // Appended after the clearing, so the newest request is kept even when the older ones are
    // lost.
    manualTrajSyncOuts.append(qMakePair(index, value));
    return !overflow;
}

void PendingCommands::resetMotionKits()
{
    // Only a positive countdown blocks a new start; at 0 or -1 the handshake begins again with
    // both marks cleared.
    if (kitsReset.countdown > 0)
        return;
    kitsReset.countdown = 1;
    kitsReset.sent = false;
    kitsReset.acked = false;
}
