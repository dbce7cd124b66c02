#pragma once

#include "link/thcconfigdata.h"
#include "machine/devicetypes.h"
#include "machine/iosignalscontainer.h"

#include <QList>
#include <QSharedPointer>

#include <atomic>
#include <memory>

class DriverDelegat;
class Param;

// Registers the torch-height value types (ThcMode, ThcState, ThcTorchOnMode, ThcConfigData).
void registerThcMetaTypes();

// The torch-height controller as the device model creates and wires it: the owner of the
// torch-height IO signals (through its nested parts), the enable flag and the settings record
// it sends to the controller link, and the THC axis values it follows.
//
// This is the part the driver core needs; the torch-height parts themselves (arc voltage,
// torch-on detection, anti-dive, the state parameters) are added to it by the torch-height
// work and nest here as signal containers.
class THCController : public IOSignalsContainer
{
    Q_OBJECT
public:
    static constexpr int ThcAxis = 2;

    THCController(DriverDelegat *driver, QObject *parent);
    ~THCController() override;

    void setDefaultConfigName() override;
    // The feed-rate percentage the planner achieved, for the anti-dive control.
    void achievedOverridenFeedratePerc(double percent);
    double getAchievedFeedratePerc() const { return m_achievedFeedratePerc.load(); }
    double getCurrentAxisPosition() const { return m_currentAxisPosition.load(); }
    double getCurrentAxisVelocity() const { return m_currentAxisVelocity.load(); }
    std::shared_ptr<const Descriptor> getDescriptor() const { return m_owner; }

    // The machine parameters the torch-height parts publish (none until those parts exist).
    QList<QSharedPointer<Param>> getParams() const { return {}; }
    // On (0) or off; read from any thread.
    ThcState getThcState() const { return ThcState(m_state.load()); }
    // Whether torch-on detection reports a torch; read from any thread.
    bool isTorchOn() const { return m_torchOn.load(); }
    // The engine's report of the motion controller's enable state, re-emitted towards the
    // device thread.
    void setZerbinIsEnable(bool enable);
    bool isZerbinEnabled() const { return m_zerbinEnabled.load(); }

    // The switching rules: the configured mode and torch-on detection, and whether the signals
    // those need are bound, judged on the given list of the device model's IO signals.
    void setThcMode(ThcMode mode) { m_mode.store(int(mode)); }
    ThcMode getThcMode() const { return ThcMode(m_mode.load()); }
    void setTorchOnMode(ThcTorchOnMode mode) { m_torchOnMode.store(int(mode)); }
    ThcTorchOnMode getTorchOnMode() const { return ThcTorchOnMode(m_torchOnMode.load()); }
    bool isThcModeOn() const { return getThcMode() != ThcMode::Off; }
    bool isThcAxisVelocityZero() const;
    bool areTorchOnSignalsSet(const QList<IOSignalInfo> &signalList) const;
    bool areUpDownSignalsSet(const QList<IOSignalInfo> &signalList) const;

public Q_SLOTS:
    void axisRefVelocityChanged(int axis, double velocity);
    void axisRefPositionChanged(int axis, double position);
    // A request for a state (setThcState_SIG): on only while a mode is configured. Always
    // answered with thcStateChanged_SIG, also when the state stays.
    void requestThcState_SLOT(ThcState state);

Q_SIGNALS:
    void enableChanged_SIG(bool enable);
    void configurationChanged(ThcConfigData config);
    void setThcState_SIG(ThcState state);
    void thcStateChanged_SIG(ThcState state);
    void setZerbinIsEnable_SIG(bool enable);

private:
    DriverDelegat *m_driver;
    std::shared_ptr<const Descriptor> m_owner;
    std::atomic<double> m_achievedFeedratePerc{100.0};
    std::atomic<double> m_currentAxisPosition{0.0};
    std::atomic<double> m_currentAxisVelocity{0.0};
    std::atomic<int> m_state{int(ThcState::Off)};
    std::atomic<bool> m_torchOn{false};
    std::atomic<bool> m_zerbinEnabled{false};
    std::atomic<int> m_mode{int(ThcMode::Off)};
    std::atomic<int> m_torchOnMode{int(ThcTorchOnMode::DigitalInput)};
};
