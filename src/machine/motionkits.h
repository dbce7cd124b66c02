#pragma once

#include "config/qobjectconf.h"
#include "machine/motionkit.h"

#include <QList>
#include <QMap>

// The drive channels of one hardware module, keyed by descriptor. Every per-kit operation
// takes the kit's descriptor; an unknown descriptor gives the getter's default and is
// ignored by setters.
class MotionKits : public QObjectConf
{
    Q_OBJECT
public:
    MotionKits(const ModuleDescriptor &module, int count, QObject *parent = nullptr);
    ~MotionKits() override;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    MotionKit *getMotionKit(const MotionKitDescriptor &kit) const { return m_kits.value(kit, nullptr); }
    QList<const MotionKitDescriptor *> getMotionKitsDescriptors() const;
    int getMotionKitsNr() const { return m_kits.size(); }

    QList<IOSignal *> getIOSignals() const;
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

#define KESTRIN_KITS_GETTER(Type, Name) Type get##Name(const MotionKitDescriptor &kit) const;
#define KESTRIN_KITS_SETTER(Type, Name) void set##Name(const MotionKitDescriptor &kit, Type value);
#include "machine/motionkitaccessors.inc"
#undef KESTRIN_KITS_GETTER
#undef KESTRIN_KITS_SETTER

    PIDRegSettings getPidSettings(const MotionKitDescriptor &kit) const;
    FeedbackType getFeedbackType(const MotionKitDescriptor &kit) const;
    IOSignal *getHomeIOSignal(const MotionKitDescriptor &kit) const;
    IOSignal *getIndexIOSignal(const MotionKitDescriptor &kit) const;
    IOSignal *getLimitPlusIOSignal(const MotionKitDescriptor &kit) const;
    IOSignal *getLimitMinusIOSignal(const MotionKitDescriptor &kit) const;

    // --- simulation (the controller simulator's kits)
    void startTimer(const MotionKitDescriptor &kit);
    void stopTimer(const MotionKitDescriptor &kit);
    void jog(const MotionKitDescriptor &kit, float velocity);
    void moveTo(const MotionKitDescriptor &kit, float position, float velocity);
    bool isMoveFinished(const MotionKitDescriptor &kit) const;
    bool isIdle(const MotionKitDescriptor &kit) const;
    int isExternalMode(const MotionKitDescriptor &kit) const; // 1 for an unknown kit
    void setState(const MotionKitDescriptor &kit, int mode);
    void setMotionPosition(const MotionKitDescriptor &kit, float position);
    // The same under the names the simulator's callers know them by.
    int getState(const MotionKitDescriptor &kit) const
    {
        return isExternalMode(kit);
    }
    bool isMotionGeneratorIdle(const MotionKitDescriptor &kit) const
    {
        return isIdle(kit);
    }
    void startUpdateTimer(const MotionKitDescriptor &kit)
    {
        startTimer(kit);
    }
    void stopUpdateTimer(const MotionKitDescriptor &kit)
    {
        stopTimer(kit);
    }

    void setPidSettings(const MotionKitDescriptor &kit, const PIDRegSettings &pid);
    void setAutotunedPid(const MotionKitDescriptor &kit, double kp, double ki, double kff0, double kff1, int alarmTh);
    void setFeedbackType(const MotionKitDescriptor &kit, FeedbackType type);
    void setMaxOutFreq(const MotionKitDescriptor &kit, uint32_t freq);
    void setTestMode(const MotionKitDescriptor &kit, bool mode);
    void setTestOutput(const MotionKitDescriptor &kit, float value);

Q_SIGNALS:
    KESTRIN_MOTIONKIT_RELAYED_SIGNALS

private:
    ModuleDescriptor m_module;
    QMap<MotionKitDescriptor, MotionKit *> m_kits;
};
