#pragma once

#include "config/descriptor.h"
#include "machine/axismotiondelegate.h"
#include "machine/axistypes.h"
#include "machine/iosignaldescriptor.h"
#include "simulator/zerbinexternaltrajctrl.h"
#include "simulator/zerbintype.h"

#include <QHash>
#include <QObject>
#include <QVector>
#include <functional>
#include <memory>

class Axes;
class IOPorts;
class IOSignal;
class MotionKits;
class QTimer;
class ZerbinAxesManager;
class ZerbinIOSignalMap;

// The simulator's answer to the machine model's AxisMotionDelegate: every operation forwards to
// the axes manager or its kit collection and adds nothing. A kit the simulator does not have
// reads 0, false or none and takes no command.
class ZerbinAxesManagerDelegate final : public AxisMotionDelegate
{
public:
    explicit ZerbinAxesManagerDelegate(ZerbinAxesManager *manager);
    ~ZerbinAxesManagerDelegate() override;

    // A homing cycle of the axis switching the soft limits off (on) or giving them back (off).
    void setHomingLimitsOverride(int axis, bool on) override;
    IOSignal *getMotionKitHomeIOSignal(const MotionKitDescriptor &kit) const override;
    IOSignal *getMotionKitIndexIOSignal(const MotionKitDescriptor &kit) const override;
    int getMotionKitHomeInput(const MotionKitDescriptor &kit) const override;
    double getMotionKitJerkLimit(const MotionKitDescriptor &kit) const override;
    double getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const override;
    double getMotionKitSlaveCorrection(const MotionKitDescriptor &kit) const override;
    double getMotionKitVirtHomeSwPos(const MotionKitDescriptor &kit) const override;
    double getMotionKitRefPosition(const MotionKitDescriptor &kit) const override;
    double getMotionKitRefVelocity(const MotionKitDescriptor &kit) const override;
    bool isMotionKitMoveFinished(const MotionKitDescriptor &kit) const override;
    bool isMotionKitIdle(const MotionKitDescriptor &kit) const override;
    void moveMotionKitWithVelocity(const MotionKitDescriptor &kit, float velocity) override;
    void moveMotionKitToPosition(const MotionKitDescriptor &kit, float position, float velocity) override;
    void setMotionKitExtRefPosition(const MotionKitDescriptor &kit, double value) override;
    void setMotionKitExtRefVelocity(const MotionKitDescriptor &kit, double value) override;
    void setMotionKitExtRefAccel(const MotionKitDescriptor &kit, double value) override;
    void setMotionKitRefPosition(const MotionKitDescriptor &kit, double value) override;
    void setMotionKitFdbPosition(const MotionKitDescriptor &kit, double value) override;
    void setMotionKitJerkLimit(const MotionKitDescriptor &kit, double value) override;
    void setMotionKitExternalMode(const MotionKitDescriptor &kit, int on) override;
    void setMotionKitPosition(const MotionKitDescriptor &kit, float position) override;

private:
    ZerbinAxesManager *m_manager;
};

// The simulated controller's motion: its motion kits, twelve axes and the external trajectory
// control. A 10 ms timer runs the simulation in 0.5 ms steps by a monotonic clock: each step
// ticks the trajectory control; once per batch the kits take the last step's point set (or keep
// what their own move generators produced), slaves follow their masters, feedback follows the
// reference, and the home and limit switches are derived from virtual switch positions.
// Lives in the simulator thread; nothing is locked.
class ZerbinAxesManager : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 StepNs = 500000;
    static constexpr int AxesCount = 12;
    static constexpr int UpdateIntervalMs = 10;
    // A clock that jumped (a suspended process) does not stall the thread with a backlog.
    static constexpr qint64 MaxStepsPerUpdate = 20000;

    using StepClock = std::function<qint64()>;

    ZerbinAxesManager(ZerbinType type, ZerbinIOSignalMap *signalMap, IOPorts *ports);
    ~ZerbinAxesManager() override;

    // Stops the update timer of every axis and motion kit; the manager's own timer keeps running.
    void stopTimers();
    // Armed limits and every axis's enable follow the controller's enable.
    void setEnable(bool on);
    bool isEnabled() const { return m_enabled; }
    bool areLimitsArmed() const { return m_limitsArmed; }
    // Velocity jog of the axis's master kit, stopping at the soft limits when they apply.
    void jogAxis(int axis, float velocity);
    void startHoming(int axis);
    void stopHoming(int axis);
    // On: the kits follow the streamed trajectory (slaves first take the master's position);
    // off: they run their own move generators.
    void setAxisExternalMode(int axis, bool on);
    // The operator's "disable all soft limits" (opcode 43). Homing never changes it: a cycle
    // that homes with the limits off holds an override of its own, released when it ends.
    void setDisableAllSoftLimits(bool disable) { m_disableAllSoftLimits = disable; }
    bool isDisableAllSoftLimits() const { return m_disableAllSoftLimits; }
    void setHomingLimitsOverride(int axis, bool on);
    bool isHomingLimitsOverride() const { return m_homingLimitsOverrides != 0; }
    // Whether jogs ignore the soft limits now: the operator's flag or a homing cycle's override.
    bool areSoftLimitsOff() const { return m_disableAllSoftLimits || m_homingLimitsOverrides != 0; }

    int getHomingError() const { return m_homingError; }
    int getHomingErrorAxis() const { return m_homingErrorAxis; }
    void clearHomingError();
    bool isLimitTripped() const { return m_limitTripped; }
    IOSignalDescriptor getTrippedLimitSignal() const { return m_trippedLimitSignal; }
    void clearLimitTripped() { m_limitTripped = false; }

    Axes *getAxes() const { return m_axes; }
    MotionKits *getMotionKits() const { return m_kits; }
    ZerbinExternalTrajCtrl *getExternalTrajCtrl() const { return m_trajCtrl.get(); }
    ZerbinAxesManagerDelegate *getDelegate() const { return m_delegate.get(); }

    int getMotionKitHomeInput(const MotionKitDescriptor &kit) const;
    double getMotionKitJerkLimit(const MotionKitDescriptor &kit) const;
    double getMotionKitVelocityLimit(const MotionKitDescriptor &kit) const;
    double getMotionKitSlaveCorrection(const MotionKitDescriptor &kit) const;
    double getMotionKitVirtHomeSwPos(const MotionKitDescriptor &kit) const;
    bool isMotionKitIdle(const MotionKitDescriptor &kit) const;
    void setMotionKitJerkLimit(const MotionKitDescriptor &kit, double value);

    // The clock the steps follow (monotonic nanoseconds); taken as the time of the last step.
    void setStepClock(StepClock clock);
    // Runs n steps at once, the last of them applying its point set (what update_SLOT does with
    // the steps that are due).
    void runSteps(qint64 n);
    quint64 getStepsRun() const { return m_stepsRun; }

public Q_SLOTS:
    void update_SLOT();
    void axisHomingError_SLOT(int axis, HomingError error);

private:
    void applyBatch(const QVector<TrajPoint> *points);
    void updateSwitches();
    int kitIndex(const MotionKitDescriptor &kit) const;

    int m_homingError = 0;
    int m_homingErrorAxis = -1;
    QHash<IOPinDescriptor, int> m_pinStates;
    bool m_limitTripped = false;
    IOSignalDescriptor m_trippedLimitSignal;
    QVector<double> m_lastLimitPlusPos;
    QVector<double> m_lastLimitMinusPos;
    bool m_enabled = false;
    bool m_limitsArmed = false;
    bool m_disableAllSoftLimits = false;
    // One bit per axis whose homing cycle holds the soft limits off.
    quint32 m_homingLimitsOverrides = 0;

    int m_kitsCount = 0;
    ModuleDescriptor m_module;
    MotionKits *m_kits = nullptr;
    Axes *m_axes = nullptr;
    std::unique_ptr<ZerbinAxesManagerDelegate> m_delegate;
    std::unique_ptr<ZerbinExternalTrajCtrl> m_trajCtrl;
    ZerbinIOSignalMap *m_signalMap;
    IOPorts *m_ports;

    StepClock m_clock;
    qint64 m_lastStep = 0;
    quint64 m_stepsRun = 0;
    QTimer *m_timer = nullptr;
};
