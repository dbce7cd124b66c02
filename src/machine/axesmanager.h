#pragma once

#include "base/vectors.h"
#include "config/qobjectconf.h"
#include "machine/axes.h"
#include "machine/probingmanager.h"

#include <atomic>

class DriverDelegat;
class ExternalTrajCtrl;

// The driver core's one entry to everything per axis: the axes, the trajectory synchronisation
// outputs and the probing manager. It relays the axes' notifications under its own name,
// derives machine-wide values from the axes (rest flags, the reference position vector, the
// resultant velocity, each axis's limits from its motion kits), checks probing and parallel-
// move requests, and keeps the dereference and disable-all-soft-limits switches.
//
// It lives in the device thread. Per-axis values are read through the axes, which guard their
// list with their own mutex; the manager's own flags are atomic so other threads may read them.
class AxesManager : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr double RestVelocity = 0.001;

    explicit AxesManager(QObject *parent = nullptr);
    ~AxesManager() override;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    void setDriverDelegat(DriverDelegat *delegat) { m_driverDelegat = delegat; }
    Axes *getAxes() { return &m_axes; }
    const Axes *getAxes() const { return &m_axes; }
    ProbingManager *getProbingManager() { return &m_probingManager; }
    ExternalTrajCtrl *getExternalTrajCtrl() const { return m_externalTrajCtrl; }

    // Both leave the rest flags set (announcing those that change) and the reference values to
    // be published again: axes made or removed are at rest.
    void createAxes(int count, int kitNumberLimit);
    void deleteAxes();
    int getAxesCount() const { return m_axes.getAxesCount(); }

    void setDereferenceEnable(bool enable);
    bool getDereferenceEnable() const { return m_dereferenceEnable.load(); }
    bool getDisableAllSoftLimits() const { return m_disableAllSoftLimits.load(); }
    bool isZeroRefVel() const { return m_zeroRefVel.load(); }
    bool isZeroFdbVel() const { return m_zeroFdbVel.load(); }
    double getResultantVelocity() const { return m_resultantVelocity.load(); }
    double getProbingVelocity() const { return m_probingManager.getProbingVelocity(); }
    QVector<double> getProbingPosition() const { return m_probingManager.getPositions(); }
    bool getProbingResult() const { return m_probingManager.getResult(); }

    void probingFinished(const QVector<double> &position, bool success);
    void executeParalelMove(int axis, double position, double velocity);
    void executeAutotuning(int axis, double stiffnessFactor, double motionDistance);
    // True when probing can be carried out with the probe input: every axis below axisCount
    // that is enabled and has a master motion kit finds a bound probe input (index probeIndex,
    // or the driver's selected one for a negative index) on its master kit's module, and at
    // least one axis takes part.
    bool checkProbeInput(int axisCount, int probeIndex) const;
    void publishReferenceValues();

    void setFdbPositionByKit(const MotionKitDescriptor &kit, double value);
    void setFdbVelocityByKit(const MotionKitDescriptor &kit, double value);
    void setRefPositionByKit(const MotionKitDescriptor &kit, double value);
    void setRefVelocityByKit(const MotionKitDescriptor &kit, double value);
    void kitVelocityLimitChanged(const MotionKitDescriptor &kit);
    void kitAccelLimitChanged(const MotionKitDescriptor &kit);
    void kitJerkLimitChanged(const MotionKitDescriptor &kit);

    // Derived limits: the smallest limit among the axis's kits, 0 without kits.
    double getAxisVelocityLimit(int axis) const;
    double getAxisAccelLimit(int axis) const;
    double getAxisJerkLimit(int axis) const;

    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    QList<IOSignal *> getIOSignals() const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);
    QList<MotionKitDescriptor> getFreeMotionKits() const;
    IOSignal *getLaserAnalogOutSignal() const;

public Q_SLOTS:
    void axisMotionKitChanged_SLOT(int axis, MotionKitDescriptor kit, bool master);
    void axisMotionKitDeleted_SLOT(int axis, MotionKitDescriptor kit);
    void executeProbing_SLOT(QVector<double> target);
    void setProbingVelocity_SLOT(double velocity);
    void axisFdbVelocityChanged_SLOT(int axis, double velocity);
    void axisRefVelocityChanged_SLOT(int axis, double velocity);
    void axisRefPositionChanged_SLOT(int axis, double position);
    void disableAllSoftLimits_SLOT(bool disable);

Q_SIGNALS:
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS
    void axisFdbPositionChanged_SIG(int axis, double value);
    void axisFdbVelocityChanged_SIG(int axis, double value);
    void axisRefPositionChanged_SIG(int axis, double value);
    void axisRefVelocityChanged_SIG(int axis, double value);
    void refPositionChanged_SIG(Vector6 positions);
    void resultantVelChanged_SIG(double velocity);
    void axisVelocityLimitChanged_SIG(int axis, double value);
    void axisAccelLimitChanged_SIG(int axis, double value);
    void axisJerkLimitChanged_SIG(int axis, double value);
    void axisMotionKitChanged_SIG(int axis, MotionKitDescriptor kit, bool master);
    void axisMotionKitDeleted_SIG(int axis, MotionKitDescriptor kit);
    void axisHomingSpeedChanged_SIG(int axis, double value);
    void axisHomingDirectionChanged_SIG(int axis, int value);
    void axisPosLimitPlusChanged_SIG(int axis, double value);
    void axisPosLimitMinusChanged_SIG(int axis, double value);
    void axisUseExtPointsChanged_SIG(int axis, bool value);
    void axisDisableLimitsWhileHomingChanged_SIG(int axis, bool value);
    void axisEnableChanged_SIG(int axis, bool value);
    void axisHomeOffsetChanged_SIG(int axis, double value);
    void axisAfterHomingPositionChanged_SIG(int axis, double value);
    void axisPosLimitEnableChanged_SIG(int axis, bool value);
    void axisSmartLimitEnableChanged_SIG(int axis, bool value);
    void axisHomeToIndexChanged_SIG(int axis, bool value);
    void startProbing_SIG(QVector<double> target, double velocity);
    void probingFinished_SIG();
    void probingVelocityChanged_SIG(double velocity);
    void motionKitsHadToBeReset_SIG();
    void zeroRefVelChanged_SIG(bool zero);
    void zeroFdbVelChanged_SIG(bool zero);
    void axisStateChanged_SIG(int axis, AxisState value);
    void axisHomingStateChanged_SIG(int axis, HomingState value);
    void axisHomingStatusChanged_SIG(int axis, HomingStatus value);
    void parallelMovingComplete_SIG(int axis);
    void executeParalelMove_SIG(int axis, double position, double velocity);
    void autotuningComplete_SIG(int axis, bool result);
    void executeAutotuning_SIG(int axis, double stiffnessFactor, double motionDistance);
    void axisAutotuningStateChanged_SIG(int axis, AutotuningState value);
    void axisAutotuningGainTypeChanged_SIG(int axis, AutotuningGainType value);
    void dereferenceEnableChanged_SIG(bool enable);
    void axisTypeChanged_SIG(int axis, AxisType value);
    void axisHomeReqChanged_SIG(int axis, bool value);
    void axisHomeWithAllChanged_SIG(int axis, bool value);
    void axisHomeOrderChanged_SIG(int axis, int value);
    void disableAllSoftLimitsChanged_SIG(bool disable);
    void axisShortestWayChanged_SIG(int axis, bool value);
    void axisDispRotAxisChanged_SIG(int axis, DispRotAxisType value);
    void axisIsSpindleChanged_SIG(int axis, bool value);

private:
    enum class Limit { Velocity, Accel, Jerk };
    double derivedLimit(int axis, Limit which) const;
    void emitAxisLimits(int axis);
    int axisOfMasterKit(const MotionKitDescriptor &kit) const;
    void resetRestState();

    Axes m_axes;
    DriverDelegat *m_driverDelegat = nullptr;
    ProbingManager m_probingManager;
    ExternalTrajCtrl *m_externalTrajCtrl = nullptr;
    std::atomic<bool> m_zeroFdbVel{true};
    std::atomic<bool> m_zeroRefVel{true};
    std::atomic<bool> m_dereferenceEnable{true};
    bool m_refPositionDirty = false;
    bool m_refVelocityDirty = false;
    bool m_positionsPublished = false;
    std::atomic<double> m_resultantVelocity{0.0};
    std::atomic<bool> m_disableAllSoftLimits{false};
};
