#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignal.h"

#include <QList>
#include <atomic>
#include <functional>
#include <memory>

class ValueRegulator;

// One gear of the spindle: its speed range, the ratio from programmed speed to output speed,
// the ratio from the feedback input to spindle speed, and the ramp rates of the analog output.
// The values are read by the device facade from other threads, so they are kept atomically.
class Gear : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr double MinRatio = 0.0001;

    explicit Gear(int gearNr, QObject *parent = nullptr);

    int getGearNr() const { return m_gearNr; }
    double getMinRPM() const { return m_minRPM.load(); }
    double getMaxRPM() const { return m_maxRPM.load(); }
    double getRatio() const { return m_ratio.load(); }
    double getFeedbackRatio() const { return m_feedbackRatio.load(); }
    double getAcc() const { return m_acc.load(); }
    double getDecel() const { return m_decel.load(); }

    // Each setter announces the value held afterwards, also when it refused the new one; a NaN
    // or an infinity is refused without an announcement.
    void setMinRPM(double v);
    void setMaxRPM(double v);
    // A magnitude below MinRatio becomes MinRatio with the value's sign; exactly 0 is refused
    // (a zero ratio would drive the output to full scale).
    void setRatio(double v);
    void setFeedbackRatio(double v);
    void setAcc(double v);
    void setDecel(double v);

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

Q_SIGNALS:
    void gearMinRPMChanged_SIG(int gearNr, double value);
    void gearMaxRPMChanged_SIG(int gearNr, double value);
    void gearRatioChanged_SIG(int gearNr, double value);
    void gearFeedbackRatioChanged_SIG(int gearNr, double value);
    void gearAccChanged_SIG(int gearNr, double value);
    void gearDecelChanged_SIG(int gearNr, double value);

private:
    bool acceptRatio(double v, double *stored, const char *setter) const;

    int m_gearNr;
    std::atomic<double> m_minRPM{0.0};
    std::atomic<double> m_maxRPM{0.0};
    std::atomic<double> m_ratio{1.0};
    std::atomic<double> m_feedbackRatio{1.0};
    std::atomic<double> m_acc{0.0};
    std::atomic<double> m_decel{0.0};
};

// The machine's spindle: on clockwise, on counter-clockwise or off, a programmed speed within
// a maximum, ten gears, the start and alarm percentages of the speed feedback, and the speed
// override through its regulator. It turns these into the three spindle outputs for the
// controller link (clockwise, counter-clockwise, analog 0 to 10 V); the analog output ramps
// towards its target with the selected gear's acceleration or deceleration, one step each
// time the controller's data is updated.
//
// It lives in the device thread; the values the device facade reads from other threads are
// atomic.
class Spindlex : public QObjectConf
{
    Q_OBJECT
public:
    enum SpindleOffMethod : int32_t {
        OffRamp = 0,      // the analog output ramps down
        OffImmediate = 1, // the analog output drops at once
    };
    static constexpr int GearsNr = 10;
    // A monotonic clock in milliseconds; the ramp measures its steps with it.
    using Clock = std::function<qint64()>;

    explicit Spindlex(QObject *parent = nullptr);
    ~Spindlex() override;

    void emitAllValues() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    int getState() const { return m_state.load(); }
    double getSpeed() const { return m_speed.load(); }
    double getMaxSpeed() const { return m_maxSpeed.load(); }
    int getActualGearNr() const { return m_actualGearNr.load(); }
    int getGearsNr() const { return GearsNr; }
    int getPercStart() const { return m_percStart.load(); }
    int getPercAlarm() const { return m_percAlarm.load(); }
    bool isPercStartAchieved() const { return m_percStartAchieved.load(); }
    double getFdbSpeed() const { return m_fdbSpeed; }
    double getGearMinRPM(int gear) const;
    double getGearMaxRPM(int gear) const;
    double getGearRatio(int gear) const;
    double getGearFeedbackRatio(int gear) const;
    double getGearAcc(int gear) const;
    double getGearDecel(int gear) const;
    // The programmed speed through the selected gear with the override and the limits applied.
    double getOverrideSpeed() const;
    bool isStopped() const;
    bool isRampActive() const { return m_rampActive.load(); }
    double getAnalogOutput() const { return m_analogOutput.load(); }
    double getAnalogTarget() const { return m_analogTarget; }
    ValueRegulator *getSroRegulator() const { return m_sroRegulator; }
    int getSroValue() const;
    int getSroMax() const;
    // The feedback in percent of the programmed speed (100 without a bound speed input, 0 for
    // a programmed speed of 0 or below).
    int getFdbSpeedPercent() const { return feedbackPercent(); }

    IOSignal *getCwIOSignal() const { return m_cw; }
    IOSignal *getCcwIOSignal() const { return m_ccw; }
    IOSignal *getAOSignal() const { return m_ao; }
    IOSignal *getSpeedIOSignal() const { return m_speedSignal; }
    IOSignal *getIndexTrigIOSignal() const { return m_indexTrig; }
    QList<IOSignal *> getIOSignals() const { return {m_cw, m_ccw, m_ao, m_speedSignal, m_indexTrig}; }
    bool isIOPinUsed(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

    // Called once per device data update: one ramp step, then the outputs are published.
    void updateOutputs();
    // The controller is gone: the spindle is off at once (no ramp, outputs 0, feedback 0),
    // announcing what changed.
    void connectionEnded();
    // The ramp's clock; the monotonic system clock unless a test sets its own.
    void setClock(Clock clock);

public Q_SLOTS:
    void onCw_SLOT();
    void onCcw_SLOT();
    void off_SLOT(Spindlex::SpindleOffMethod method);
    void setSpeed_SLOT(double value);
    void setMaxSpeed_SLOT(double value);
    void setPercStart_SLOT(int value);
    void setPercAlarm_SLOT(int value);
    void setSroValue_SLOT(int value);
    void setGearMinRPM_SLOT(int gear, double value);
    void setGearMaxRPM_SLOT(int gear, double value);
    void setGearRatio_SLOT(int gear, double value);
    void setGearFeedbackRatio_SLOT(int gear, double value);
    void setGearAcc_SLOT(int gear, double value);
    void setGearDecel_SLOT(int gear, double value);
    void setActualGearNr_SLOT(int gear);
    void paramChanged_SLOT(IOSignalDescriptor signal, IOPinDescriptor pin, bool inverted);
    void paramChanged_SLOT(IOSignalDescriptor signal);
    void paramChanged_SLOT(double value);
    void paramChanged_SLOT(int value);
    void paramChanged_SLOT(int gear, double value);
    void ioPinValueChanged_SLOT(const IOPinDescriptor *pin, const IOPinVal *value);

Q_SIGNALS:
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS
    void spindleSpeedChanged_SIG(double speed);
    void spindleOverrideSpeedChanged_SIG(double speed);
    void actualSpindleSpeedChanged_SIG(double speed);
    void spindleFdbSpeedChanged_SIG(double speed);
    void spindleFdbSpeedPercChanged_SIG(int percent, bool startAchieved);
    void spindleMaxSpeedChanged_SIG(double speed);
    void spindleStateChanged_SIG(int state);
    void sroValueChanged_SIG(int value);
    void spindleGearMinRPMChanged_SIG(int gear, double value);
    void spindleGearMaxRPMChanged_SIG(int gear, double value);
    void spindleGearRatioChanged_SIG(int gear, double value);
    void spindleGearFeedbackRatioChanged_SIG(int gear, double value);
    void spindleGearAccChanged_SIG(int gear, double value);
    void spindleGearDecelChanged_SIG(int gear, double value);
    void spindleActualGearNrChanged_SIG(int gear);
    void spindleAOAchieved_SIG();
    void spindlePercStartAchieved_SIG();
    void spindlePercAlarmOccur_SIG();
    void spindlePercStartChanged_SIG(int percent);
    void spindlePercAlarmChanged_SIG(int percent);
    void setSpindleOuts_SIG(IOPinVal cw, IOPinVal ccw, IOPinVal ao);

private:
    static bool validGear(int gear) { return gear >= 0 && gear < GearsNr; }
    Gear *gear(int nr, const char *function) const;
    Gear *selectedGear() const { return m_gears.at(m_actualGearNr.load()).get(); }
    void recalcOutputs();
    void setAnalogTarget(double v);
    void startRamp();
    void checkSpeedPercentages();
    int feedbackPercent() const;
    // Stores a start or alarm percentage by the ordering rule; false when refused.
    bool storePercentage(bool start, int value);

    std::shared_ptr<const Descriptor> m_threadingOwner;
    std::shared_ptr<const Descriptor> m_trajCtrlOwner;
    std::shared_ptr<const Descriptor> m_owner;
    IOSignal *m_cw = nullptr;
    IOSignal *m_ccw = nullptr;
    IOSignal *m_ao = nullptr;
    IOSignal *m_speedSignal = nullptr;
    IOSignal *m_indexTrig = nullptr;
    ValueRegulator *m_sroRegulator = nullptr;

    QList<std::shared_ptr<Gear>> m_gears;
    std::atomic<int> m_actualGearNr{0};
    std::atomic<double> m_speed{100.0};
    std::atomic<double> m_maxSpeed{0.0};
    std::atomic<int> m_state{0};
    SpindleOffMethod m_offMethod = OffRamp;
    std::atomic<bool> m_rampActive{false};
    std::atomic<int> m_percStart{90};
    std::atomic<int> m_percAlarm{70};
    std::atomic<bool> m_percStartAchieved{false};
    double m_fdbSpeed = 0.0;
    double m_analogTarget = 0.0;
    std::atomic<double> m_analogOutput{0.0};
    int m_cwOut = 0;
    int m_ccwOut = 0;
    double m_stepUp = 0.0;
    double m_stepDown = 0.0;
    Clock m_clock;
    qint64 m_rampMark = -1; // clock reading of the last ramp update; -1 while not started
};

Q_DECLARE_METATYPE(Spindlex::SpindleOffMethod)
