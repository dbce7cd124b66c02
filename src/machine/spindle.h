#pragma once

#include "config/qobjectconf.h"
#include "machine/iosignal.h"

#include <QElapsedTimer>
#include <array>
#include <atomic>
#include <memory>

class ValueRegulator;

// The machine's spindle: on clockwise, on counter-clockwise or off, a programmed speed within
// a maximum, ten gears with their speed range, ratios and ramp rates, the start and alarm
// percentages of the speed feedback, and the speed override through its regulator. It turns
// these into the three spindle outputs for the controller link (clockwise, counter-clockwise,
// analog 0 to 10 V).
//
// This is the part of the spindle the device model drives and reads: the analog output follows
// its target at once (the acceleration and deceleration ramp is not modelled here). It lives in
// the device thread; the values the device facade reads from other threads are atomic.
class Spindlex : public QObjectConf
{
    Q_OBJECT
public:
    enum SpindleOffMethod : int32_t {
        OffRamp = 0,      // the analog output ramps down
        OffImmediate = 1, // the analog output drops at once
    };
    static constexpr int GearsNr = 10;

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
    double getGearAcc(int gear) const { return gearValue(m_gearAcc, gear, Q_FUNC_INFO); }
    double getGearDecel(int gear) const { return gearValue(m_gearDecel, gear, Q_FUNC_INFO); }
    double getGearFeedbackRatio(int gear) const { return gearValue(m_gearFeedbackRatio, gear, Q_FUNC_INFO); }
    double getGearMaxRPM(int gear) const { return gearValue(m_gearMaxRPM, gear, Q_FUNC_INFO); }
    double getGearMinRPM(int gear) const { return gearValue(m_gearMinRPM, gear, Q_FUNC_INFO); }
    double getGearRatio(int gear) const { return gearValue(m_gearRatio, gear, Q_FUNC_INFO); }
    // The programmed speed through the selected gear with the override and the limits applied.
    double getOverrideSpeed() const;
    bool isStopped() const;
    ValueRegulator *getSroRegulator() const { return m_sroRegulator; }
    int getSroValue() const;
    int getSroMax() const;

    IOSignal *getCwIOSignal() const { return m_cw; }
    IOSignal *getCcwIOSignal() const { return m_ccw; }
    IOSignal *getAOSignal() const { return m_ao; }
    QList<IOSignal *> getIOSignals() const { return {m_cw, m_ccw, m_ao, m_speedSignal, m_indexTrig}; }
    bool isIOPinUsed(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

    // Called once per link exchange: publishes the outputs.
    void updateOutputs();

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
    using GearValues = std::array<std::atomic<double>, GearsNr>;
    static bool validGear(int gear) { return gear >= 0 && gear < GearsNr; }
    double gearValue(const GearValues &values, int gear, const char *function) const;
    void recalcOutputs();
    void checkSpeedPercentages();
    int feedbackPercent() const;
    void emitGear(int gear);

    std::shared_ptr<const Descriptor> m_owner;
    std::shared_ptr<const Descriptor> m_threadingOwner;
    std::shared_ptr<const Descriptor> m_trajCtrlOwner;
    IOSignal *m_cw = nullptr;
    IOSignal *m_ccw = nullptr;
    IOSignal *m_ao = nullptr;
    IOSignal *m_speedSignal = nullptr;
    IOSignal *m_indexTrig = nullptr;
    ValueRegulator *m_sroRegulator = nullptr;

    GearValues m_gearMinRPM;
    GearValues m_gearMaxRPM;
    GearValues m_gearRatio;
    GearValues m_gearFeedbackRatio;
    GearValues m_gearAcc;
    GearValues m_gearDecel;
    std::atomic<int> m_actualGearNr{0};
    std::atomic<double> m_speed{100.0};
    std::atomic<double> m_maxSpeed{0.0};
    std::atomic<int> m_state{0};
    std::atomic<int> m_percStart{90};
    std::atomic<int> m_percAlarm{70};
    std::atomic<bool> m_percStartAchieved{false};
    std::atomic<double> m_analogOutput{0.0};
    double m_analogTarget = 0.0;
    double m_fdbSpeed = 0.0;
};

Q_DECLARE_METATYPE(Spindlex::SpindleOffMethod)
