/*
 * Declares the drive channel, the lists of signals it announces, and the template that passes
 * those signals up from one object to the next. The signal lists are macros, so each relaying
 * class can declare identical signals and relayMotionKitSignals can connect them by name. Settings
 * and reported values live in atomics, and the PID record lives behind a mutex, so other threads
 * can read them. The simulation part is plain data driven by a timer and belongs to the kit's own
 * thread.
 */
#pragma once

#include "config/descriptor.h"
#include "config/qobjectconf.h"
#include "machine/iosignal.h"
#include "machine/pidregsettings.h"

#include <QList>
#include <QMutex>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <cstdint>
#include <memory>

// A forward declaration is enough for the unique_ptr member, provided that the constructor and
// destructor are defined where the full type is known.
class SimpleMotionGenerator;

// The signals a drive channel announces and the module side passes on unchanged. MotionKit,
// MotionKits, Module and Modules all declare them from this one list, and the relaying classes
// re-emit them with relayMotionKitSignals(), so none can miss a signal the kit gains.
#define KESTRIN_MOTIONKIT_RELAYED_SIGNALS \
    KESTRIN_IO_SIGNAL_CHANGE_SIGNALS \
    KESTRIN_MOTIONKIT_VALUE_SIGNALS \
    KESTRIN_MOTIONKIT_SETTING_SIGNALS

// The kit's motion values, limits and scaling, up to the reset request (a module declares its
// own three signals after these).
#define KESTRIN_MOTIONKIT_VALUE_SIGNALS \
    void motionKitExtRefPositionChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitExtRefVelocityChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitExtRefAccelChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitRefPositionChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitRefVelocityChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitRefAccelChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitFdbPositionChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitFdbVelocityChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitFollowingErrorChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitMaxFollowingErrorChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitVelocityLimitChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitAccelLimitChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitJerkLimitChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitStepsPerUnitChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitDirectionChanged_SIG(MotionKitDescriptor kit, int value); \
    void motionKitEncoderDirectionChanged_SIG(MotionKitDescriptor kit, int value); \
    void motionKitSlaveCorrectionChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitEnableDelayChanged_SIG(MotionKitDescriptor kit, int value); \
    void motionKitResetDurationChanged_SIG(MotionKitDescriptor kit, int value); \
    void motionKitStepsBetweenIndexesChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitHomeSurroundIndexForbidenChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitHomeSurroundIndexWarningChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitsHadToBeReset_SIG();

// The kit's controller settings.
#define KESTRIN_MOTIONKIT_SETTING_SIGNALS \
    void motionKitPidSettingsChanged_SIG(MotionKitDescriptor kit, PIDRegSettings value); \
    void motionKitOutZeroOffsetChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitBacklashAmountChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitStepPolarNegChanged_SIG(MotionKitDescriptor kit, bool value); \
    void motionKitVirtHomeSwPosChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitVirtLimitPlusSwPosChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitVirtLimitMinusSwPosChanged_SIG(MotionKitDescriptor kit, double value); \
    void motionKitTestModeChanged_SIG(MotionKitDescriptor kit, bool value); \
    void motionKitTestOutputChanged_SIG(MotionKitDescriptor kit, float value); \
    void motionKitHomeOffToIndexChanged_SIG(MotionKitDescriptor kit, uint32_t value);

// One drive channel of a hardware module: its limits, scaling, directions, index windows,
// backlash, virtual switches, PID settings, its seven IO signals and the motion values the
// controller reports. Every change is announced with the kit's descriptor; the kit itself
// sends nothing to the controller. Values are written by the owner's thread and may be read
// from others (the device facade), so each is held atomically and the PID record under a lock.
class MotionKit : public QObjectConf
{
    Q_OBJECT
public:
    // Copies the descriptor and creates the seven IO signals and the stopped simulation timer. No
    // value is announced; emitAllValues does that on request.
    MotionKit(const MotionKitDescriptor &descriptor, QObject *parent = nullptr);
    ~MotionKit() override;

    // Repeats the IO signals and the stored settings and motion values as change signals, for
    // listeners that need the present state.
    void emitAllValues() override;
    // Returns a newly allocated node named after the kit, which the caller takes over.
    ConfigList *getConfig() override;
    // Takes the tree that contains the kit's node, not the node itself. Null is accepted and
    // ignored.
    void setConfig(ConfigList *config) override;

    // --- settings
    void setVelocityLimit(double v);
    // Raised to at least 0.51, and announced on each accepted call.
    void setAccelLimit(double v);
    // Raised to at least 2.0, and announced on each accepted call.
    void setJerkLimit(double v);
    // Raised to at least 0.001. A change also requests a reset of the kits and may lower the
    // velocity limit to respect the output frequency.
    void setStepsPerUnit(double v);
    void setSlaveCorrection(double v);
    // Milliseconds, 0..65535 (16 bits on the wire); other values are refused and logged.
    void setEnableDelay(int v);
    void setResetDuration(int v);
    // 0 is normal and 1 is reversed; these are the two values that can be saved. A change is
    // followed by a reset request.
    void setDirection(int v);
    void setEncoderDirection(int v);
    // Raised to at least 1.0; an unchanged value is not announced.
    void setStepsBetweenIndexes(double v);
    // Held within 0.02..0.1. May widen the warning window so that it stays at least as large.
    void setHomeSurroundIndexForbiden(double v);
    // Held between the forbidden window and 0.15. A limited request is answered with the value
    // held, even if nothing changed.
    void setHomeSurroundIndexWarning(double v);
    // A negative amount is stored as 0.
    void setBacklashAmount(double v);
    void setStepPolarNeg(bool v);
    void setVirtHomeSwPos(double v);
    void setVirtLimitPlusSwPos(double v);
    void setVirtLimitMinusSwPos(double v);
    // Replaces the whole record or nothing. To change one gain, start from getPidSettings; a
    // record equal to the present one within 1e-8 per gain is not announced.
    void setPidSettings(const PIDRegSettings &pid);
    void setOutZeroOffset(double v);
    // Autotuning result: Kp, Ki, Kff0, Kff1 and the alarm threshold; not announced.
    void setAutotunedPid(double kp, double ki, double kff0, double kff1, int32_t alarmTh);

    // --- motion values reported by the controller
    void setExtRefPosition(double v);
    void setExtRefVelocity(double v);
    void setExtRefAccel(double v);
    // The update slot of a running simulation writes the three reference values too, but directly
    // and without signals.
    void setRefPosition(double v);
    void setRefVelocity(double v);
    void setRefAccel(double v);
    void setFdbPosition(double v);
    void setFdbVelocity(double v);
    // Besides storing the value, raises the kit's diagnostic maximum, which is kept in thousandths
    // and without sign.
    void setFollowingError(double v);
    void setMaxFollowingError(double v);
    void setHomeOffToIndex(uint32_t v);
    // Needed before the velocity limit can be capped. Not announced; there is no signal for it.
    void setMaxOutFreq(uint32_t v);
    // Stored without an announcement.
    void setFeedbackType(FeedbackType v);
    // Announced on every call, changed or not.
    void setTestMode(bool v);
    void setTestOutput(float v);

    // --- getters
    MotionKitDescriptor getDescriptor() const { return *m_descriptor; }
    // Each getter reads one atomic. Two calls in a row are two separate reads, so another thread
    // may see a velocity limit and a scale from different moments.
    double getVelocityLimit() const { return m_velocityLimit; }
    double getAccelLimit() const { return m_accelLimit; }
    double getJerkLimit() const { return m_jerkLimit; }
    double getStepsPerUnit() const { return m_stepsPerUnit; }
    double getSlaveCorrection() const { return m_slaveCorrection; }
    int getEnableDelay() const { return m_enableDelay; }
    int getResetDuration() const { return m_resetDuration; }
    int getDirection() const { return m_direction; }
    int getEncoderDirection() const { return m_encoderDirection; }
    bool getStepPolarNeg() const { return m_stepPolarNeg; }
    double getStepsBetweenIndexes() const { return m_stepsBetweenIndexes; }
    double getHomeSurroundIndexForbiden() const { return m_homeSurroundIndexForbiden; }
    double getHomeSurroundIndexWarning() const { return m_homeSurroundIndexWarning; }
    double getBacklashAmount() const { return m_backlash; }
    double getVirtHomeSwPos() const { return m_virtHomeSwPos; }
    double getVirtLimitPlusSwPos() const { return m_virtLimitPlusSwPos; }
    double getVirtLimitMinusSwPos() const { return m_virtLimitMinusSwPos; }
    double getOutZeroOffset() const { return m_outZeroOffset; }
    // Locks and copies the record; the copy does not follow later changes.
    PIDRegSettings getPidSettings() const;
    double getExtRefPosition() const { return m_extRefPosition; }
    double getExtRefVelocity() const { return m_extRefVelocity; }
    double getExtRefAccel() const { return m_extRefAccel; }
    double getRefPosition() const { return m_refPosition; }
    double getRefVelocity() const { return m_refVelocity; }
    double getRefAccel() const { return m_refAccel; }
    double getFdbPosition() const { return m_fdbPosition; }
    double getFdbVelocity() const { return m_fdbVelocity; }
    double getFollowingError() const { return m_followingError; }
    double getMaxFollowingError() const { return m_maxFollowingError; }
    uint32_t getHomeOffToIndex() const { return m_homeOffToIndex; }
    FeedbackType getFeedbackType() const { return m_feedbackType; }
    // Reads 1 until a frequency has been set, so check isMaxOutFreqKnown before calculating with
    // it.
    uint32_t getMaxOutFreq() const { return m_maxOutFreq; }
    bool isMaxOutFreqKnown() const { return m_maxOutFreqKnown; }
    bool getTestMode() const { return m_testMode; }
    float getTestOutput() const { return m_testOutput; }

    // --- IO signals
    QList<IOSignal *> getIOSignals() const;
    // Direct access to four of the seven signals; the error, enable and reset signals are reached
    // through getIOSignals.
    IOSignal *getLimitPlusIOSignal() const { return m_limitPlus; }
    IOSignal *getLimitMinusIOSignal() const { return m_limitMinus; }
    IOSignal *getHomeIOSignal() const { return m_home; }
    IOSignal *getIndexIOSignal() const { return m_index; }
    bool isIOPinInUse(const IOPinDescriptor &pin) const;
    void setIOSignal(const IOSignalDescriptor &signal, const IOPinDescriptor &pin, bool inverted);
    void resetIOSignal(const IOSignalDescriptor &signal);

    // --- simulation (the controller simulator's kits; kits of the device model stay idle)
    // Velocity move within the kit's acceleration and jerk limits; every such move ends at rest
    // unless it is renewed (see SimpleMotionGenerator::planVelocityMove).
    void jog(float velocity);
    // Position move at the given velocity limit.
    void moveTo(float position, float velocity);
    // 1: follow the external reference; 0: run the kit's own move generator. Leaving the
    // external reference while it moves brakes the kit to a stop with its own generator.
    void setState(int mode);
    int getExtRefMode() const { return m_extRefMode; }
    // Puts the kit at rest at the position: references, feedback and generator.
    void setMotionPosition(float position);
    // Changes to true on the tick that finds the generator finished and no samples waiting, not at
    // the moment the last sample is calculated.
    bool isIdle() const { return m_simState == SimIdle; }
    // True when the generator has finished and its queued samples have been played, meaning the
    // references have arrived.
    bool isMoveFinished() const;
    // True as soon as planning has no more to calculate. The references may lag behind by up to 30
    // samples, which is 15 ms.
    bool isGeneratorFinished() const;
    int getSimState() const { return m_simState; }
    void startUpdateTimer();
    void stopUpdateTimer();

    // What update_SLOT is working on. It plays samples in the two move states and returns at once
    // in any other.
    enum SimState {
        SimIdle = 10,
        SimVelocityMove = 11,
        SimPositionMove = 12,
    };
    // Ten samples in a 5 ms tick give 0.5 ms each, the step handed to the generator in the
    // constructor. Timer interval, this count and that step must change together, or simulated
    // moves run at the wrong speed.
    static constexpr int SimSamplesPerTick = 10;
    // Room for three ticks of samples. It is also the furthest a newly planned move can be delayed
    // by samples already queued.
    static constexpr int SimRingSize = 30;

public Q_SLOTS:
    // The simulated channel's 5 ms step: up to ten generator samples become the references.
    void update_SLOT();

Q_SIGNALS:
    KESTRIN_MOTIONKIT_RELAYED_SIGNALS

private:
    // Used by the constructor, once for each of the seven signals.
    IOSignal *makeSignal(const char *name, IOFunctionId function, IOPortDir direction, int ownModuleOnly);
    // Lowers the velocity limit if the resulting step rate would be too high. Does nothing until
    // the limit, the scale and the output frequency have all been set.
    void applyOutFreqCap();

    // Constant and shared: the IO signals' descriptors refer to the same object, so it lives as
    // long as any of them needs it.
    std::shared_ptr<const MotionKitDescriptor> m_descriptor;

    // The values up to the zero offset are defaults, in force until a setter or a loaded
    // configuration replaces them.
    std::atomic<double> m_velocityLimit{100.0};
    std::atomic<double> m_accelLimit{1500.0};
    std::atomic<double> m_jerkLimit{50000.0};
    std::atomic<double> m_stepsPerUnit{1000.0};
    std::atomic<double> m_slaveCorrection{0.0};
    // Both times are in milliseconds.
    std::atomic<int> m_enableDelay{50};
    std::atomic<int> m_resetDuration{150};
    std::atomic<int> m_direction{0};
    std::atomic<int> m_encoderDirection{0};
    std::atomic<bool> m_stepPolarNeg{false};
    std::atomic<double> m_stepsBetweenIndexes{10000.0};
    // This value must not exceed the warning window below; the setters of both keep to that, and
    // the defaults already satisfy it.
    std::atomic<double> m_homeSurroundIndexForbiden{0.05};
    std::atomic<double> m_homeSurroundIndexWarning{0.07};
    std::atomic<double> m_backlash{0.0};
    std::atomic<double> m_virtHomeSwPos{0.0};
    std::atomic<double> m_virtLimitPlusSwPos{0.0};
    std::atomic<double> m_virtLimitMinusSwPos{0.0};
    std::atomic<double> m_outZeroOffset{0.0};
    // Read and written under m_pidMutex, because a record of several fields cannot be exchanged as
    // one plain atomic value like the others.
    PIDRegSettings m_pid;
    // Mutable so that the const getter can lock it.
    mutable QMutex m_pidMutex;

    // Motion values are written by the setters with an announcement, and by the simulation without
    // one.
    std::atomic<double> m_extRefPosition{0.0};
    std::atomic<double> m_extRefVelocity{0.0};
    std::atomic<double> m_extRefAccel{0.0};
    std::atomic<double> m_refPosition{0.0};
    std::atomic<double> m_refVelocity{0.0};
    std::atomic<double> m_refAccel{0.0};
    std::atomic<double> m_fdbPosition{0.0};
    std::atomic<double> m_fdbVelocity{0.0};
    std::atomic<double> m_followingError{0.0};
    std::atomic<double> m_maxFollowingError{0.0};
    std::atomic<uint32_t> m_homeOffToIndex{0};

    std::atomic<FeedbackType> m_feedbackType{FeedbackType(0)};
    // Only a placeholder until m_maxOutFreqKnown is set. Used as it is, it would cap the velocity
    // limit to almost nothing.
    std::atomic<uint32_t> m_maxOutFreq{1};
    std::atomic<bool> m_maxOutFreqKnown{false};
    // These two flags tell a value that was really given from a default, so the cap does not act
    // on defaults.
    std::atomic<bool> m_velocityLimitSet{false};
    std::atomic<bool> m_stepsPerUnitSet{false};
    std::atomic<bool> m_testMode{false};
    std::atomic<float> m_testOutput{0.0f};

    // Created in the constructor and deleted in the destructor, so they are valid for the whole
    // life of the kit.
    IOSignal *m_limitPlus = nullptr;
    IOSignal *m_limitMinus = nullptr;
    IOSignal *m_home = nullptr;
    IOSignal *m_index = nullptr;
    IOSignal *m_error = nullptr;
    IOSignal *m_enable = nullptr;
    IOSignal *m_reset = nullptr;

    // Simulation members: idle unless the simulator starts the timer.
    struct SimSample
    {
        // Single precision, as the generator delivers it; update_SLOT widens the numbers to double
        // for the references.
        float position;
        float velocity;
        float acceleration;
    };
    void refillSampleRing();
    void clearSampleRing();

    // A new kit follows the external reference, so its own generator feeds no samples until
    // setState(0) is called.
    int m_extRefMode = 1;
    // This and the ring members below are neither atomic nor locked. They may be touched only from
    // the thread in which the timer slot runs.
    int m_simState = SimIdle;
    std::unique_ptr<SimpleMotionGenerator> m_generator;
    // A ring buffer: samples enter at m_ringWrite and leave at m_ringRead, both within 0..29,
    // while m_ringCount stays within 0..30 and says how many are valid.
    SimSample m_sampleRing[SimRingSize] = {};
    int m_ringRead = 0;
    int m_ringWrite = 0;
    int m_ringCount = 0;
    QTimer *m_timer = nullptr;
};

// Connects each signal of KESTRIN_MOTIONKIT_RELAYED_SIGNALS on `from` to the same-named signal
// of `to` (a kit to its collection, the collection to its module, a module to all modules).
template<class From, class To>
void relayMotionKitSignals(From *from, To *to)
{
    // Covers the IO signal part of the list; the connections below cover the value and setting
    // parts.
    relayIOSignalChanges(from, to);
    // Signals are connected straight to signals by member pointer, so a class that lacks one of
    // them fails to compile. A signal added to the lists also needs a line here, or it is declared
    // everywhere but not passed on. Call this once per pair of objects, since a second call would
    // deliver each signal twice.
    QObject::connect(from, &From::motionKitExtRefPositionChanged_SIG, to, &To::motionKitExtRefPositionChanged_SIG);
    QObject::connect(from, &From::motionKitExtRefVelocityChanged_SIG, to, &To::motionKitExtRefVelocityChanged_SIG);
    QObject::connect(from, &From::motionKitExtRefAccelChanged_SIG, to, &To::motionKitExtRefAccelChanged_SIG);
    QObject::connect(from, &From::motionKitRefPositionChanged_SIG, to, &To::motionKitRefPositionChanged_SIG);
    QObject::connect(from, &From::motionKitRefVelocityChanged_SIG, to, &To::motionKitRefVelocityChanged_SIG);
    QObject::connect(from, &From::motionKitRefAccelChanged_SIG, to, &To::motionKitRefAccelChanged_SIG);
    QObject::connect(from, &From::motionKitFdbPositionChanged_SIG, to, &To::motionKitFdbPositionChanged_SIG);
    QObject::connect(from, &From::motionKitFdbVelocityChanged_SIG, to, &To::motionKitFdbVelocityChanged_SIG);
    QObject::connect(from, &From::motionKitFollowingErrorChanged_SIG, to, &To::motionKitFollowingErrorChanged_SIG);
    QObject::connect(from, &From::motionKitMaxFollowingErrorChanged_SIG, to,
                     &To::motionKitMaxFollowingErrorChanged_SIG);
    QObject::connect(from, &From::motionKitVelocityLimitChanged_SIG, to, &To::motionKitVelocityLimitChanged_SIG);
    QObject::connect(from, &From::motionKitAccelLimitChanged_SIG, to, &To::motionKitAccelLimitChanged_SIG);
    QObject::connect(from, &From::motionKitJerkLimitChanged_SIG, to, &To::motionKitJerkLimitChanged_SIG);
    QObject::connect(from, &From::motionKitStepsPerUnitChanged_SIG, to, &To::motionKitStepsPerUnitChanged_SIG);
    QObject::connect(from, &From::motionKitDirectionChanged_SIG, to, &To::motionKitDirectionChanged_SIG);
    QObject::connect(from, &From::motionKitEncoderDirectionChanged_SIG, to, &To::motionKitEncoderDirectionChanged_SIG);
    QObject::connect(from, &From::motionKitSlaveCorrectionChanged_SIG, to, &To::motionKitSlaveCorrectionChanged_SIG);
    QObject::connect(from, &From::motionKitEnableDelayChanged_SIG, to, &To::motionKitEnableDelayChanged_SIG);
    QObject::connect(from, &From::motionKitResetDurationChanged_SIG, to, &To::motionKitResetDurationChanged_SIG);
    QObject::connect(from, &From::motionKitStepsBetweenIndexesChanged_SIG, to,
                     &To::motionKitStepsBetweenIndexesChanged_SIG);
    QObject::connect(from, &From::motionKitHomeSurroundIndexForbidenChanged_SIG, to,
                     &To::motionKitHomeSurroundIndexForbidenChanged_SIG);
    QObject::connect(from, &From::motionKitHomeSurroundIndexWarningChanged_SIG, to,
                     &To::motionKitHomeSurroundIndexWarningChanged_SIG);
    // The reset request has no arguments, so a receiver cannot tell from it which kit asked.
    QObject::connect(from, &From::motionKitsHadToBeReset_SIG, to, &To::motionKitsHadToBeReset_SIG);
    QObject::connect(from, &From::motionKitPidSettingsChanged_SIG, to, &To::motionKitPidSettingsChanged_SIG);
    QObject::connect(from, &From::motionKitOutZeroOffsetChanged_SIG, to, &To::motionKitOutZeroOffsetChanged_SIG);
    QObject::connect(from, &From::motionKitBacklashAmountChanged_SIG, to, &To::motionKitBacklashAmountChanged_SIG);
    QObject::connect(from, &From::motionKitStepPolarNegChanged_SIG, to, &To::motionKitStepPolarNegChanged_SIG);
    QObject::connect(from, &From::motionKitVirtHomeSwPosChanged_SIG, to, &To::motionKitVirtHomeSwPosChanged_SIG);
    QObject::connect(from, &From::motionKitVirtLimitPlusSwPosChanged_SIG, to,
                     &To::motionKitVirtLimitPlusSwPosChanged_SIG);
    QObject::connect(from, &From::motionKitVirtLimitMinusSwPosChanged_SIG, to,
                     &To::motionKitVirtLimitMinusSwPosChanged_SIG);
    QObject::connect(from, &From::motionKitTestModeChanged_SIG, to, &To::motionKitTestModeChanged_SIG);
    QObject::connect(from, &From::motionKitTestOutputChanged_SIG, to, &To::motionKitTestOutputChanged_SIG);
    QObject::connect(from, &From::motionKitHomeOffToIndexChanged_SIG, to, &To::motionKitHomeOffToIndexChanged_SIG);
}
