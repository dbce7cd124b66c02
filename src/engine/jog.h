#pragma once

#include "base/act.h"

#include <QMetaType>
#include <QObject>

#include <atomic>

class ConfigList;

// A jog key event, 0..23: 4 x axis slot (A, B, C, X, Y, Z) + 2 x minus + release. Even values
// are presses, odd values releases.
enum JOG_EVENT : int {
    JOG_A_PLUS_PRESS = 0,
    JOG_C_MINUS_RELEASE = 11,
    JOG_X_PLUS_PRESS = 12,
    JOG_X_PLUS_RELEASE = 13,
    JOG_Z_MINUS_RELEASE = 23,
};
Q_DECLARE_METATYPE(JOG_EVENT)

// Direction of a jog.
enum Direction : int {
    DIR_MINUS = 0,
    DIR_PLUS = 1,
};
Q_DECLARE_METATYPE(Direction)

// The jog settings: speed in percent of the axis limits, step length and mode (0 continuous,
// 1 step; other values are kept and make jog requests do nothing). Written in the engine
// thread, read from any thread.
class Jog : public QObject
{
    Q_OBJECT
public:
    static constexpr float maxJogSpeed = 100.0f;
    static constexpr double maxJogStep = 10.0;
    static constexpr double minJogStep = 1e-10;

    explicit Jog(QObject *parent = nullptr);
    ~Jog() override;

    float getJogSpeed() const { return m_speed.load(); }
    double getJogStep() const { return m_step.load(); }
    int getJogMode() const { return m_mode.load(); }

    // Speed clamped to 0..100 and step to 1e-10..10; NaN leaves the value as it was (an
    // infinity is clamped like any other value beyond a bound).
    void setJogSpeed(float percent);
    void setJogStep(double step);
    void setJogMode(int mode);
    void emitAllValues();
    // Node "jog" with "jogSpeed", "jogStep" and, for modes 0 and 1, "jogMode" ("CONTINOUS" or
    // "STEP"). Written with the profile but never read back: the jog settings come from the
    // configuration's defaults at each controller connection.
    ConfigList *getConfig() const;

public Q_SLOTS:
    // A press starts a jog of the source's axis, a release stops it; other values do nothing.
    void jogEvent_SLOT(JOG_EVENT event, ActSource source);

Q_SIGNALS:
    void jogSpeedChanged_SIG(float percent);
    void jogStepChanged_SIG(float step);
    void jogModeChanged_SIG(int mode);
    void jogStart_SIG(int axis, Direction direction, ActSource source);
    void jogStop_SIG(StopActSource stopSource);

private:
    std::atomic<float> m_speed{10.0f};
    std::atomic<double> m_step{0.1};
    std::atomic<int> m_mode{0};
};
