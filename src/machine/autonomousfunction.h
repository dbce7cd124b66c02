#pragma once

#include "machine/axistypes.h"
#include "machine/machinelimits.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QVector>
#include <atomic>
#include <cstdint>

class DriverDelegat;

// Base of the functions the controller executes by itself (homing, jog, autotuning, handwheel,
// parallel move, probing). The program only requests them: the controller link steps every
// active function once per cycle, and the function appends its own records to the request
// being built; the link feeds the controller's reports back in.
//
// States: 0 idle, 1 start requested, 2 running, 3 stop requested, 4 finished by the controller
// and waiting for the axis to come to rest, 5 waiting for the trajectory synchronisation point,
// 6 completing. A function that waits in state 4 or 5 longer than its wait limit gives up with
// result false and a warning, so a stop can always finish.
class AutonomousFunction : public QObject
{
    Q_OBJECT
public:
    enum State {
        Inactive = 0,
        StartRequested = 1,
        Running = 2,
        StopRequested = 3,
        WaitingForRest = 4,
        WaitingForSync = 5,
        Completing = 6
    };

    static constexpr int DefaultWaitLimitMs = 10000;

    explicit AutonomousFunction(int axis);
    ~AutonomousFunction() override;

    void setVelocitySource(DriverDelegat *source) { m_velocitySource = source; }

    void requestStart();
    void requestStop();
    // A start that arrives while the function is still stopping (states 3 to 6) waits for the
    // stop to finish and then starts it again, without reporting the stop's completion; a stop
    // or a start meanwhile cancels it, and so does the end of the link.
    void queueStartAfterStop();
    void cancelQueuedStart() { m_startQueued = false; }
    bool isStopping() const { return m_state >= StopRequested; }
    // One cycle step: appends this cycle's records to the request and advances the state.
    void appendCycleRecords(QByteArray &request);
    // The controller reports that the function has ended.
    void controllerFinished();
    // The link goes away while the function is active: it ends at once with result false and
    // reports its completion, so whoever waits for it is released. Nothing for an idle function.
    void abandon();
    void setResult(bool result) { m_result = result; }
    bool getResult() const { return m_result; }
    // Advances along 0..6 and from 6 back to 0; any other value stays.
    void advanceState();

    bool isActive() const { return m_state != Inactive; }
    bool isWaitingForTrajectorySync() const { return m_state == WaitingForSync; }
    int getState() const { return m_state; }
    int getAxis() const { return m_axis; }
    bool isAtZeroVelocity() const;

    bool getWaitForTrajectorySync() const { return m_waitForTrajectorySync; }
    // Longest stay in states 4 and 5 before the function gives up.
    void setWaitLimitMs(int ms) { m_waitLimitMs = ms; }

    // Short name for log lines.
    virtual const char *functionName() const = 0;

Q_SIGNALS:
    void getTrajectorySyncEvent_SIG();

protected:
    virtual void appendRunRecord(QByteArray &request) = 0;
    virtual void appendStartRecord(QByteArray &request) = 0;
    virtual void appendStopRecord(QByteArray &request) = 0;
    virtual void reportCompletion() = 0;

    void setState(int state);
    void appendAxisRefSrc(QByteArray &request) const;

    // Written by the link thread as it steps the function, read from other threads through the
    // link's getters (is a homing active, are all functions idle).
    std::atomic<int> m_state{Inactive};
    bool m_startQueued = false;
    int m_axis;
    bool m_result = false;
    bool m_waitForTrajectorySync = true;
    DriverDelegat *m_velocitySource = nullptr;
    int m_waitLimitMs = DefaultWaitLimitMs;
    QElapsedTimer m_waitTimer;
};

// Homing of one axis: 7 starts, 8 stops; the homing status reply finishes it.
class HomeFunction : public AutonomousFunction
{
    Q_OBJECT
public:
    explicit HomeFunction(int axis) : AutonomousFunction(axis) { }
    const char *functionName() const override { return "HomeFunction"; }

Q_SIGNALS:
    void axisHomeComplete_SIG(int axis, bool success);

protected:
    void appendRunRecord(QByteArray &) override { }
    void appendStartRecord(QByteArray &request) override;
    void appendStopRecord(QByteArray &request) override;
    void reportCompletion() override { Q_EMIT axisHomeComplete_SIG(m_axis, m_result); }
};

// Continuous jog of one axis: record 5 with the signed velocity every cycle; a stop sends 0.
class JogFunction : public AutonomousFunction
{
    Q_OBJECT
public:
    explicit JogFunction(int axis) : AutonomousFunction(axis) { }
    const char *functionName() const override { return "JogFunction"; }

    void setVelocity(double velocity)
    {
        if (acceptFiniteSetting(velocity, Q_FUNC_INFO))
            m_velocity = velocity;
    }
    double getVelocity() const { return m_velocity; }

Q_SIGNALS:
    void axisJogComplete_SIG(int axis);

protected:
    void appendRunRecord(QByteArray &request) override;
    void appendStartRecord(QByteArray &request) override { appendRunRecord(request); }
    void appendStopRecord(QByteArray &request) override;
    void reportCompletion() override { Q_EMIT axisJogComplete_SIG(m_axis); }

private:
    double m_velocity = 0.0;
};

// PID autotuning of one axis's drive: 45 starts, 28 queries every cycle, 46 stops.
class AutotuningFunction : public AutonomousFunction
{
    Q_OBJECT
public:
    explicit AutotuningFunction(int axis) : AutonomousFunction(axis) { }
    const char *functionName() const override { return "AutotuningFunction"; }

    void setStiffnessFactor(double factor)
    {
        if (acceptFiniteSetting(factor, Q_FUNC_INFO))
            m_stiffnessFactor = factor;
    }
    double getStiffnessFactor() const { return m_stiffnessFactor; }
    // Stores d when it is above 0.1, else 0.1; NaN and infinities are refused.
    void setMotionDistance(double d)
    {
        if (acceptFiniteSetting(d, Q_FUNC_INFO))
            m_motionDistance = d > 0.1 ? d : 0.1;
    }
    double getMotionDistance() const { return m_motionDistance; }
    // Store the code and signal only a change.
    void setAutotuningState(int state);
    void setAutotuningGainType(int type);
    int getAutotuningState() const { return m_autotuningState; }
    int getAutotuningGainType() const { return m_gainType; }

Q_SIGNALS:
    void axisAutotuningComplete_SIG(int axis, bool success);
    void axisAutotuningStateChanged_SIG(int axis, AutotuningState state);
    void axisAutotuningGainTypeChanged_SIG(int axis, AutotuningGainType type);

protected:
    void appendRunRecord(QByteArray &request) override;
    void appendStartRecord(QByteArray &request) override;
    void appendStopRecord(QByteArray &request) override;
    void reportCompletion() override { Q_EMIT axisAutotuningComplete_SIG(m_axis, m_result); }

private:
    int m_autotuningState = 0;
    int m_gainType = 0;
    double m_stiffnessFactor = 0.5;
    double m_motionDistance = 1.0;
};

// Handwheel motion of one axis: 32 starts it with the step and the speed (both in the axis's
// native units, radians for an angular axis), 33 stops it. The controller sends no completion:
// the function ends only through a stop.
class MpgFunction : public AutonomousFunction
{
    Q_OBJECT
public:
    explicit MpgFunction(int axis) : AutonomousFunction(axis) { }
    const char *functionName() const override { return "MpgFunction"; }

    void setIncrement(double increment)
    {
        if (acceptFiniteSetting(increment, Q_FUNC_INFO))
            m_increment = increment;
    }
    void setSpeed(double speed)
    {
        if (acceptFiniteSetting(speed, Q_FUNC_INFO))
            m_speed = speed;
    }
    double getIncrement() const { return m_increment; }
    double getSpeed() const { return m_speed; }

Q_SIGNALS:
    void axisMpgComplete_SIG(int axis);

protected:
    void appendRunRecord(QByteArray &) override { }
    void appendStartRecord(QByteArray &request) override;
    void appendStopRecord(QByteArray &request) override;
    void reportCompletion() override { Q_EMIT axisMpgComplete_SIG(m_axis); }

private:
    double m_increment = 0.0;
    double m_speed = 0.0;
};

// A move of one axis to a position that the controller runs beside the trajectory: 39 starts
// it, 40 repeats the target every cycle until the controller reports it reached (reply 16),
// 41 stops it. It finishes at rest without waiting for a trajectory synchronisation.
class ParalelMoveFunction : public AutonomousFunction
{
    Q_OBJECT
public:
    explicit ParalelMoveFunction(int axis) : AutonomousFunction(axis) { m_waitForTrajectorySync = false; }
    const char *functionName() const override { return "ParalelMoveFunction"; }

    void setVelocity(double velocity)
    {
        if (acceptFiniteSetting(velocity, Q_FUNC_INFO))
            m_velocity = velocity;
    }
    void setPosition(double position)
    {
        if (acceptFiniteSetting(position, Q_FUNC_INFO))
            m_position = position;
    }
    double getVelocity() const { return m_velocity; }
    double getPosition() const { return m_position; }

Q_SIGNALS:
    void parallelMovingComplete_SIG(int axis, bool success);

protected:
    void appendRunRecord(QByteArray &request) override;
    void appendStartRecord(QByteArray &request) override;
    void appendStopRecord(QByteArray &request) override;
    void reportCompletion() override { Q_EMIT parallelMovingComplete_SIG(m_axis, m_result); }

private:
    double m_velocity = 0.0;
    double m_position = 0.0;
};

// A probing move of all axes towards target positions: 9 starts it with the velocity and the
// targets, 27 asks every cycle for the outcome (reply 9: kind 7 touched with the contact
// positions, kind 8 no contact), 10 stops it.
class ProbeFunction : public AutonomousFunction
{
    Q_OBJECT
public:
    // The controller's probing outcomes in reply 9.
    static constexpr int ResultTouched = 7;
    static constexpr int ResultNoContact = 8;

    ProbeFunction() : AutonomousFunction(-1) { }
    const char *functionName() const override { return "ProbeFunction"; }

    void setVelocity(double velocity)
    {
        if (acceptFiniteSetting(velocity, Q_FUNC_INFO))
            m_velocity = velocity;
    }
    double getVelocity() const { return m_velocity; }
    void setPositions(const QVector<double> &positions)
    {
        if (!m_positions.isSharedWith(positions))
            m_positions = positions;
    }
    QVector<double> getPositions() const { return m_positions; }
    // The outcome the controller reported: kind 7 with the contact positions (at most as many as
    // the target has; the rest are 0), kind 8 without contact. Other kinds are ignored. Only a
    // running or stopping probe takes it (a late report after the end changes nothing); true
    // when taken.
    bool takeResult(int kind, const QVector<double> &reported);

Q_SIGNALS:
    void probingFinished_SIG(QVector<double> positions, bool success);

protected:
    void appendRunRecord(QByteArray &request) override;
    void appendStartRecord(QByteArray &request) override;
    void appendStopRecord(QByteArray &request) override;
    void reportCompletion() override { Q_EMIT probingFinished_SIG(m_positions, m_result); }

private:
    double m_velocity = 0.0;
    QVector<double> m_positions;
};
