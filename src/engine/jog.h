#pragma once

#include <QMetaType>
#include <QObject>

#include <atomic>

// A jog key event, 0..23: 4 x axis slot (A, B, C, X, Y, Z) + 2 x minus + release.
enum JOG_EVENT : int {
    JOG_A_PLUS_PRESS = 0,
    JOG_C_MINUS_RELEASE = 11,
    JOG_Z_MINUS_RELEASE = 23,
};
Q_DECLARE_METATYPE(JOG_EVENT)

// Direction of a jog.
enum Direction : int {
    DIR_PLUS = 0,
    DIR_MINUS = 1,
};
Q_DECLARE_METATYPE(Direction)

// The jog settings: speed in percent of the axis limits, step length and mode (0 continuous,
// 1 step). Written in the engine thread, read from any thread.
//
// The jog and jog-step operations themselves come with the manual motions.
class Jog : public QObject
{
    Q_OBJECT
public:
    explicit Jog(QObject *parent = nullptr);
    ~Jog() override;

    float getJogSpeed() const { return m_speed.load(); }
    double getJogStep() const { return m_step.load(); }
    int getJogMode() const { return m_mode.load(); }

    // Speed clamped to 0..100, step to 1e-6..1 and mode to 0 or 1; NaN and infinities leave
    // the value as it was.
    void setJogSpeed(float percent);
    void setJogStep(double step);
    void setJogMode(int mode);

Q_SIGNALS:
    void jogSpeedChanged_SIG(float percent);
    void jogStepChanged_SIG(double step);
    void jogModeChanged_SIG(int mode);

private:
    std::atomic<float> m_speed{10.0f};
    std::atomic<double> m_step{0.1};
    std::atomic<int> m_mode{0};
};
