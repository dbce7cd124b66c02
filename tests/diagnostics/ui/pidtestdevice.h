/*
 * Replaces the device's getters with lookups in public fields that a test fills, and turns three
 * of the facade's request signals into entries in the sent lists. A request is only recorded and
 * leaves the field behind the matching getter as it was, so a test plays the controller's answer
 * itself, for PID records through holdPid. TempSettings stands apart from the device and redirects
 * QSettings, so it has to exist before the code under test opens its settings.
 */
#pragma once

// A device facade that answers the PID and oscilloscope windows' reads from plain fields, and
// records what they ask of the controller. The loopback-simulator tests use the real facade.

#include "device/devicedelegat.h"
#include "link/zerbindescriptor.h"

#include <QList>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

namespace pidtest {

inline MotionKitDescriptor kitOf(int nr, int module = 0)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, module), nr);
}

class StandInDevice : public DeviceDelegat
{
public:
    // Emitted from this object's own thread, the signals run these lambdas directly, so a sent
    // list is complete as soon as the emitting call returns.
    StandInDevice()
    {
        descriptor.invalid = false;
        descriptor._details.availableScopeStreams = 3;
        descriptor._details.scopeSampleRate = 2000.0f;
        kits = {kitOf(0), kitOf(1), kitOf(2)};
        connect(this, &DeviceDelegat::setMotionKitPidSettings_SIG, this,
                [this](MotionKitDescriptor kit, PIDRegSettings value) { sentPid.append(qMakePair(kit, value)); });
        connect(this, &DeviceDelegat::setMotionKitOutZeroOffset_SIG, this,
                [this](MotionKitDescriptor, double v) { sentOffsets.append(v); });
        connect(this, &DeviceDelegat::setScopeStreamSrc_SIG, this,
                [this](int32_t scope, int32_t stream, ScopeDataSrc src, MotionKitDescriptor kit) {
                    sentSources.append({scope, stream, int(src), kit});
                });
    }

    struct Source
    {
        int scope;
        int stream;
        int source;
        MotionKitDescriptor kit;
    };

    ZerbinDescriptor descriptor;
    QList<MotionKitDescriptor> kits;
    QMap<int, QList<MotionKitDescriptor>> axisKits;
    QMap<int, MotionKitDescriptor> masters;
    // Keyed by the kit's toString(), as offsets is. A kit without an entry reads as a
    // default-constructed record, or as 0.0 for an offset.
    QMap<QString, PIDRegSettings> pid;
    QMap<QString, double> offsets;
    QMap<int, double> refVelocity;
    ZerbinCtrlState ctrlState = zcsRun;
    QList<QPair<MotionKitDescriptor, PIDRegSettings>> sentPid;
    QList<double> sentOffsets;
    QList<Source> sentSources;

    ZerbinDescriptor getDeviceDescriptor() const override { return descriptor; }
    QList<MotionKitDescriptor> getMotionKits() const override { return kits; }
    PIDRegSettings getMotionKitPidSettings(const MotionKitDescriptor &kit) const override
    {
        return pid.value(kit.toString());
    }
    double getMotionKitOutZeroOffset(const MotionKitDescriptor &kit) const override
    {
        return offsets.value(kit.toString());
    }
    QList<MotionKitDescriptor> getAxisMotionKits(int axis) const override { return axisKits.value(axis); }
    QSharedPointer<MotionKitDescriptor> getAxisMasterMotionKit(int axis) const override
    {
        // A null pointer stands for an axis without a master, which value() alone would turn into
        // a default descriptor.
        if (!masters.contains(axis))
            return {};
        return QSharedPointer<MotionKitDescriptor>::create(masters.value(axis));
    }
    ZerbinCtrlState getCtrlState() const override { return ctrlState; }
    double getAxisRefVelocity(int axis) const override { return refVelocity.value(axis); }
    QString getNativeUnitsText() const override { return QStringLiteral("mm"); }

    // Sets the held record and tells the windows, as the device model does.
    void holdPid(const MotionKitDescriptor &kit, const PIDRegSettings &value)
    {
        // Stored before the signal, so a slot that reads the settings back already gets the new
        // record.
        pid.insert(kit.toString(), value);
        Q_EMIT motionKitPidSettingsChanged_SIG(kit, value);
    }
};

// The user settings store in a temporary folder while it lives.
class TempSettings
{
public:
    TempSettings()
    {
        // setPath() affects only QSettings objects created afterwards, hence the call before the
        // first clear().
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QSettings().clear();
    }
    // The body runs before m_dir is destroyed, so the folder still exists while the store is
    // emptied.
    ~TempSettings() { QSettings().clear(); }

private:
    QTemporaryDir m_dir;
};

} // namespace pidtest
