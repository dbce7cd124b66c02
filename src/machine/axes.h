#pragma once

#include "base/priorityinheritancemutex.h"
#include "config/qobjectconf.h"
#include "machine/axis.h"

#include <QList>

// Name of an axis: "X", "Y", "Z", "A", "B", "C" for 0 to 5, "E0" to "E5" for 6 to 11, else
// the index as a number.
QString axisIndexToName(int index);

// The machine's axes. Every access is guarded by one recursive mutex (except where noted);
// every axis operation is offered with the axis index first, and every axis signal is relayed
// under the same name. An index out of range does nothing and reads 0, false, empty or none.
class Axes : public QObjectConf
{
    Q_OBJECT
public:
    explicit Axes(QObject *parent = nullptr);
    ~Axes() override;

    // Replaces all axes by count new ones (not under the mutex).
    void setAxesCount(int count, int kitNumberLimit);
    void deleteAllAxes();
    int getAxesCount() const { return m_axes.size(); }
    Axis *getAxis(int index) const { return valid(index) ? m_axes.at(index) : nullptr; }

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);
    QList<IOSignal *> getAllMpgIOSignals() const;
    void deleteMotionKit(const MotionKitDescriptor &kit);
    void setDelegate(AxisMotionDelegate *delegate);

    // --- forwarded setters under the mutex
    void setAxisEnable(int axis, bool v);
    void setAxisType(int axis, AxisType v);
    void setAxisUseExtPoints(int axis, bool v);
    void setAxisPosLimitEnable(int axis, bool v);
    void setAxisSmartLimitEnable(int axis, bool v);
    void setAxisPosLimitPlus(int axis, double v);
    void setAxisPosLimitMinus(int axis, double v);
    void setAxisHomeToIndex(int axis, bool v);
    void setAxisHomeWithAll(int axis, bool v);
    void setAxisHomeOrder(int axis, int v);
    void setAxisHomeReq(int axis, bool v);
    void setAxisHomeOffset(int axis, double v);
    void setAxisHomingSpeed(int axis, double v);
    void setAxisAfterHomingPosition(int axis, double v);
    void setAxisHomingDirection(int axis, int v);
    void setAxisDisableLimitsWhileHoming(int axis, bool v);
    void setAxisState(int axis, AxisState v);
    void setAxisHomingState(int axis, HomingState v);
    void setAxisHomingStatus(int axis, HomingStatus v);
    void setAxisAutotuningState(int axis, AutotuningState v);
    void setAxisAutotuningGainType(int axis, AutotuningGainType v);
    void setAxisRefPosition(int axis, double v);
    void setAxisRefVelocity(int axis, double v);
    void setAxisFdbPosition(int axis, double v);
    void setAxisFdbVelocity(int axis, double v);
    void setAxisMotionKit(int axis, const MotionKitDescriptor &kit, bool master);
    void resetAxisAllMotionKits(int axis);
    void executeParalelMove(int axis, double a, double b);
    void parallelMovingComplete(int axis, bool result);
    void executeAutotuning(int axis, double a, double b);
    void autotuningComplete(int axis, bool result);
    // --- forwarded setters without the mutex
    void setAxisIsSpindle(int axis, bool v);
    void setAxisDispRotAxis(int axis, DispRotAxisType v);
    void setAxisShortestWay(int axis, bool v);
    // --- simulator, without the mutex
    void startAxisTimer(int axis);
    void stopAxisTimer(int axis);
    bool setAxisCtrlEnable(int axis, bool enable); // false out of range
    void executeHoming(int axis);
    void stopAxisMotion(int axis);

    // --- forwarded getters under the mutex
    bool getAxisEnable(int axis) const;
    AxisType getAxisType(int axis) const;
    bool getAxisUseExtPoints(int axis) const;
    bool getAxisPosLimitEnable(int axis) const;
    bool getAxisSmartLimitEnable(int axis) const;
    double getAxisPosLimitPlus(int axis) const;
    double getAxisPosLimitMinus(int axis) const;
    bool getAxisHomeToIndex(int axis) const;
    bool getAxisHomeWithAll(int axis) const;
    int getAxisHomeOrder(int axis) const;
    bool getAxisHomeReq(int axis) const;
    double getAxisHomeOffset(int axis) const;
    double getAxisHomingSpeed(int axis) const;
    double getAxisAfterHomingPosition(int axis) const;
    int getAxisHomingDirection(int axis) const;
    bool getAxisDisableLimitsWhileHoming(int axis) const;
    DispRotAxisType getAxisDispRotAxis(int axis) const;
    bool getAxisShortestWay(int axis) const;
    AxisState getAxisState(int axis) const;
    HomingStatus getAxisHomingStatus(int axis) const;
    double getAxisRefPosition(int axis) const;
    double getAxisRefVelocity(int axis) const;
    double getAxisFdbVelocity(int axis) const;
    bool getAxisParallelMoveRunning(int axis) const;
    bool getAxisParallelMoveResult(int axis) const;
    QList<MotionKitDescriptor> getAxisMotionKits(int axis) const;
    MotionKitDescriptor getAxisMasterMotionKit(int axis) const;
    // --- without the mutex
    HomingState getAxisHomingState(int axis) const;           // -1 out of range
    HomingStatus getAxisHomingStatusUnlocked(int axis) const; // simulator form, 0 out of range

Q_SIGNALS:
    KESTRIN_AXIS_RELAYED_SIGNALS

private:
    bool valid(int axis) const { return axis >= 0 && axis < m_axes.size(); }
    void relay(Axis *axis);

    QList<Axis *> m_axes;
    // Read in the link's thread too (the points maker's soft-limit reads through the facade): a
    // holder of lower priority is raised while a real-time thread waits for it.
    mutable PriorityInheritanceMutex m_mutex;
};
