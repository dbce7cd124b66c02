#pragma once

#include "config/descriptor.h"
#include "config/qobjectconf.h"
#include "machine/axismotiondelegate.h"
#include "machine/axistypes.h"
#include "machine/iosignal.h"

#include <QList>
#include <QTimer>

class MPGMotionController;

// The signals of one axis, each with the axis index first where it names an axis. Axes declares
// the same list and re-emits every one of them from each axis it holds (Axes::relay).
#define KESTRIN_AXIS_RELAYED_SIGNALS \
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS \
    void axisFdbPositionChanged_SIG(int axis, double value); \
    void axisFdbVelocityChanged_SIG(int axis, double value); \
    void axisRefPositionChanged_SIG(int axis, double value); \
    void axisRefVelocityChanged_SIG(int axis, double value); \
    void axisMotionKitChanged_SIG(int axis, MotionKitDescriptor kit, bool master); \
    void axisMotionKitDeleted_SIG(int axis, MotionKitDescriptor kit); \
    void axisHomingDirectionChanged_SIG(int axis, int value); \
    void axisHomingSpeedChanged_SIG(int axis, double value); \
    void axisPosLimitPlusChanged_SIG(int axis, double value); \
    void axisPosLimitMinusChanged_SIG(int axis, double value); \
    void axisUseExtPointsChanged_SIG(int axis, bool value); \
    void axisDisableLimitsWhileHomingChanged_SIG(int axis, bool value); \
    void axisEnableChanged_SIG(int axis, bool value); \
    void axisHomeOffsetChanged_SIG(int axis, double value); \
    void axisPosLimitEnableChanged_SIG(int axis, bool value); \
    void axisSmartLimitEnableChanged_SIG(int axis, bool value); \
    void axisHomeToIndexChanged_SIG(int axis, bool value); \
    void axisAfterHomingPositionChanged_SIG(int axis, double value); \
    void motionKitsHadToBeReset_SIG(); \
    void axisStateChanged_SIG(int axis, AxisState value); \
    void axisHomingStateChanged_SIG(int axis, HomingState value); \
    void axisHomingStatusChanged_SIG(int axis, HomingStatus value); \
    void parallelMovingComplete_SIG(int axis); \
    void executeParalelMove_SIG(int axis, double a, double b); \
    void autotuningComplete_SIG(int axis, bool result); \
    void axisAutotuningStateChanged_SIG(int axis, AutotuningState value); \
    void axisAutotuningGainTypeChanged_SIG(int axis, AutotuningGainType value); \
    void axisTypeChanged_SIG(int axis, AxisType value); \
    void axisHomeReqChanged_SIG(int axis, bool value); \
    void axisHomeWithAllChanged_SIG(int axis, bool value); \
    void axisHomeOrderChanged_SIG(int axis, int value); \
    void executeAutotuning_SIG(int axis, double a, double b); \
    void axisShortestWayChanged_SIG(int axis, bool value); \
    void axisDispRotAxisChanged_SIG(int axis, DispRotAxisType value); \
    void axisHomingError_SIG(int axis, HomingError error); \
    void axisIsSpindleChanged_SIG(int axis, bool value);

// One logical machine axis: its settings, the drive channels that move it (master first, then
// slaves), the values the controller reports for it, and its handwheel motion controller.
// Every change is announced with the axis index first.
class Axis : public QObjectConf
{
    Q_OBJECT
public:
    Axis(int index, int kitNumberLimit, QObject *parent = nullptr);
    ~Axis() override;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    int getIndex() const { return m_index; }
    int getKitNumberLimit() const { return m_kitNumberLimit; }

    // --- setters
    void setType(AxisType v);
    void setEnable(bool v);
    void setDispRotAxis(DispRotAxisType v);
    void setShortestWay(bool v);
    void setUseExtPoints(bool v);
    void setPosLimitEnable(bool v);
    void setSmartLimitEnable(bool v);
    void setHomeToIndex(bool v);
    void setHomeWithAll(bool v);
    void setHomeOrder(int v);
    void setHomeReq(bool v);
    void setPosLimitPlus(double v);
    void setPosLimitMinus(double v);
    void setHomeOffset(double v);
    void setHomingSpeed(double v);
    void setAfterHomingPosition(double v);
    void setHomingDirection(int v);
    void setDisableLimitsWhileHoming(bool v);
    void setIsSpindle(bool v);
    void setAxisState(AxisState v);
    void setHomingState(HomingState v);
    void setHomingStatus(HomingStatus v);
    void setAutotuningState(AutotuningState v);
    void setAutotuningGainType(AutotuningGainType v);
    void setRefPosition(double v);
    void setRefVelocity(double v);
    void setFdbPosition(double v);
    void setFdbVelocity(double v);

    // --- getters
    AxisType getType() const { return m_type; }
    bool getEnable() const { return m_enable; }
    DispRotAxisType getDispRotAxis() const { return m_dispRotAxis; }
    bool getShortestWay() const { return m_shortestWay; }
    bool getUseExtPoints() const { return m_useExtPoints; }
    bool getPosLimitEnable() const { return m_posLimitEnable; }
    bool getSmartLimitEnable() const { return m_smartLimitEnable; }
    bool getHomeToIndex() const { return m_homeToIndex; }
    bool getHomeWithAll() const { return m_homeWithAll; }
    int getHomeOrder() const { return m_homeOrder; }
    bool getHomeReq() const { return m_homeReq; }
    double getPosLimitPlus() const { return m_posLimitPlus; }
    double getPosLimitMinus() const { return m_posLimitMinus; }
    double getHomeOffset() const { return m_homeOffset; }
    double getHomingSpeed() const { return m_homingSpeed; }
    double getAfterHomingPosition() const { return m_afterHomingPosition; }
    int getHomingDirection() const { return m_homingDirection; }
    bool getDisableLimitsWhileHoming() const { return m_disableLimitsWhileHoming; }
    bool getIsSpindle() const { return m_isSpindle; }
    AxisState getAxisState() const { return m_axisState; }
    HomingState getHomingState() const { return m_homingState; }
    HomingStatus getHomingStatus() const { return m_homingStatus; }
    AutotuningState getAutotuningState() const { return m_autotuningState; }
    AutotuningGainType getAutotuningGainType() const { return m_autotuningGainType; }
    double getRefPosition() const { return m_refPosition; }
    double getRefVelocity() const { return m_refVelocity; }
    double getFdbPosition() const { return m_fdbPosition; }
    double getFdbVelocity() const { return m_fdbVelocity; }
    bool getParallelMoveRunning() const { return m_parallelMoveRunning; }
    bool getParallelMoveResult() const { return m_parallelMoveResult; }
    bool getAutotuningRunning() const { return m_autotuningRunning; }
    bool getAutotuningResult() const { return m_autotuningResult; }

    // --- drive channels, master first
    void setMotionKit(const MotionKitDescriptor &kit, bool master);
    void deleteMotionKit(const MotionKitDescriptor &kit);
    void removeAllMotionKits();
    QList<MotionKitDescriptor> getMotionKits() const { return m_motionKits; }
    // The master, or the default descriptor (kit -1) when the axis has no kit.
    MotionKitDescriptor getMasterMotionKit() const;
    bool hasMotionKits() const { return !m_motionKits.isEmpty(); }

    // --- requests the controller executes
    void executeParalelMove(double a, double b);
    void parallelMovingComplete(bool result);
    void executeAutotuning(double a, double b);
    void autotuningComplete(bool result);

    // --- IO signals (those of the handwheel motion controller)
    MPGMotionController *getMpgMotionController() const { return m_mpg; }
    QList<IOSignal *> getMpgIOSignals() const;
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

    // --- simulation: the controller simulator hands its delegate, through which the axis moves
    // and reads the simulated motion kits, and runs the update timer. In the device model the
    // axis has no delegate and these stay idle.
    void setDelegate(AxisMotionDelegate *delegate)
    {
        releaseHomingLimitsOverride();
        m_delegate = delegate;
    }
    void startUpdateTimer() { m_timer->start(); }
    void stopUpdateTimer() { m_timer->stop(); }
    // Enable starts the enable sequence (slaves aligned to the master, then locked); disable
    // takes the axis to axDisabled at once. False when the axis cannot be enabled.
    bool setCtrlEnable(bool enable);
    // The simulated controller's homing request; a refusal is reported by axisHomingError_SIG.
    void executeHoming();
    // Stops every kit of the axis (and a running homing cycle).
    void stopMotion();
    // True while a homing cycle of this axis holds the simulator's soft limits off ("disable
    // limits while homing"); released whenever the axis leaves the cycle.
    bool holdsHomingLimitsOverride() const { return m_homingLimitsOverride; }
    // Locks the slave kits to the master (they follow its reference) or releases them to their
    // own move generators; refused while the master moves.
    void slavesLock(bool lock);
    bool isSlavesLocked() const { return m_slavesLocked; }
    // Every kit's home input is active (true without kits).
    bool isOnHomeSwitch() const;
    // One 5 ms step of the homing cycle.
    void homingHandler();

    static constexpr int PrepareSettleStep = 16;
    static constexpr double SlaveAlignJerk = 50000.0;

public Q_SLOTS:
    // The simulated axis's 5 ms step: enable sequence, homing cycle, stopping.
    void update_SLOT();

Q_SIGNALS:
    KESTRIN_AXIS_RELAYED_SIGNALS

private:
    void zeroPositionsWhenNoKit();
    void releaseHomingLimitsOverride();

    const int m_index;
    const int m_kitNumberLimit;

    AxisType m_type = axLinear;
    bool m_enable = false;
    DispRotAxisType m_dispRotAxis = dispRotNormal;
    bool m_shortestWay = false;
    bool m_useExtPoints = false;
    bool m_posLimitEnable = false;
    bool m_smartLimitEnable = true;
    double m_posLimitPlus = 0.0;
    double m_posLimitMinus = 0.0;
    bool m_homeToIndex = false;
    bool m_homeWithAll = true;
    int m_homeOrder;
    double m_homeOffset = 0.0;
    double m_homingSpeed = 10.0;
    double m_afterHomingPosition = 0.0;
    int m_homingDirection = 0;
    bool m_disableLimitsWhileHoming = false;
    QList<MotionKitDescriptor> m_motionKits;

    double m_fdbPosition = 0.0;
    double m_fdbVelocity = 0.0;
    double m_refPosition = 0.0;
    double m_refVelocity = 0.0;
    AxisState m_axisState = axDisabled;
    HomingState m_homingState = hmIdle;
    HomingStatus m_homingStatus = hsNotHomed;
    bool m_homeReq = false;
    bool m_isSpindle = false;
    AutotuningState m_autotuningState = AutotuningState(0);
    AutotuningGainType m_autotuningGainType = AutotuningGainType(0);
    bool m_parallelMoveRunning = false;
    bool m_parallelMoveResult = false;
    bool m_autotuningRunning = false;
    bool m_autotuningResult = false;

    MPGMotionController *m_mpg = nullptr;
    AxisMotionDelegate *m_delegate = nullptr;
    QTimer *m_timer = nullptr;
    bool m_slavesLocked = true;
    bool m_homingLimitsOverride = false;
    int m_prepareStep = 0;
};
