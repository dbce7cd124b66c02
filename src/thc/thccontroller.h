#pragma once

#include "link/thcconfigdata.h"
#include "machine/devicetypes.h"
#include "machine/iosignalscontainer.h"
#include "params/paramview.h"
#include "thc/thcparams.h"

#include <QList>
#include <QSharedPointer>

#include <atomic>
#include <memory>

class AntiDiveController;
class DriverDelegat;
class Param;
class ThcConfig;
class ThcSignals;
class TorchOnViewer;
class TorchVoltageController;

// Registers the torch-height value types (ThcMode, ThcState, ThcTorchOnMode, ThcConfigData).
void registerThcMetaTypes();

// Watches the THC axis velocity: its direction, whether it is at rest (below 0.001 in
// magnitude), and answers a request to report once the axis is at rest. Parameters 4097, 4098.
class ThcAxisZeroVelocityViewer : public QObject
{
    Q_OBJECT
public:
    static constexpr float Threshold = 0.001f;

    ThcAxisZeroVelocityViewer();
    void axisVelocityChanged(int axis, double velocity);
    void requestVelocityIsZero();
    bool isVelocityZero() const { return m_zero.getValue(); }
    bool isRequestPending() const { return m_requestPending.load(); }
    QList<QSharedPointer<Param>> getParams() const { return {m_zero.getParamPtr(), m_velocity.getParamPtr()}; }

Q_SIGNALS:
    void thcAxisVelocityIsZero();
    void currentMovementDirectionChanged(MovementDirection direction);

private:
    BoolParam m_zero;
    DoubleParam m_velocity;
    std::atomic<bool> m_requestPending{false};
};

// The program-side supervisor of torch height control: owns its parts, keeps the on/off state
// and switches it under fixed conditions, decides whether the height control may work now
// ("THC works", sent as the enable flag), follows the THC axis (index 2) and sends the settings
// record whenever anything in it changes. State parameters 4080..4086.
class THCController : public IOSignalsContainer
{
    Q_OBJECT
public:
    static constexpr int ThcAxis = 2;

    THCController(DriverDelegat *driver, QObject *parent);
    ~THCController() override;

    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void setDefaultConfigName() override;

    ThcState getThcState() const { return m_state.getValue(); }
    bool isThcStateOn() const { return getThcState() == ThcState::On; }
    bool isThcWorking() const { return m_works.getValue(); }
    bool isOffRequested() const { return m_offRequest.getValue(); }
    double getZeroPosition() const { return m_zeroPosition.getValue(); }
    double getPositionDeviation() const { return m_deviation.getValue(); }
    MovementDirection getMovementDirection() const { return m_direction.getValue(); }
    bool isThcModeOn() const;
    ThcMode getThcMode() const;
    ThcTorchOnMode getTorchOnMode() const;
    bool isAxisVelocityZero() const;
    bool isThcAxisVelocityZero() const { return isAxisVelocityZero(); }
    bool isCurrentMovementDirectionPositive() const;
    bool isCurrentMovementDirectionNegative() const;
    bool isTorchOn() const;
    bool isZerbinEnabled() const { return m_zerbinEnabled.getValue(); }
    double getCurrentAxisPosition() const { return m_currentAxisPosition.load(); }
    // The signals the torch-on mode and the THC mode need are mapped.
    bool areTorchOnSignalsSet() const;
    bool areModeSignalsSet() const;
    // The same judged on a list of the device model's IO signals (the script host's view).
    bool areTorchOnSignalsSet(const QList<IOSignalInfo> &signalList) const;
    bool areUpDownSignalsSet(const QList<IOSignalInfo> &signalList) const;

    std::shared_ptr<const Descriptor> getDescriptor() const { return m_owner; }
    ThcConfig *getThcConfig() const { return m_config.get(); }
    TorchOnViewer *getTorchOnViewer() const { return m_torchOnViewer.get(); }
    TorchVoltageController *getTorchVoltageController() const { return m_voltage; }
    AntiDiveController *getAntiDiveController() const { return m_antiDive.get(); }
    ThcSignals *getThcSignals() const { return m_signals; }
    QList<QSharedPointer<Param>> getParams() const;
    // The settings record as it would be sent now.
    ThcConfigData buildConfigData() const;

    void setAchievedFeedratePerc(double percent);
    void achievedOverridenFeedratePerc(double percent) { setAchievedFeedratePerc(percent); }
    // Convenience setters for the mode settings (they write the parameters).
    void setThcMode(ThcMode mode);
    void setTorchOnMode(ThcTorchOnMode mode);
    // The engine's report of the machine's enable state, passed to this object's thread.
    void setZerbinIsEnableRequest(bool enable) { Q_EMIT setZerbinIsEnable_SIG(enable); }

public Q_SLOTS:
    void setThcStateAndEmitChangedSignal(ThcState requested);
    void requestThcState_SLOT(ThcState state) { setThcStateAndEmitChangedSignal(state); }
    void axisRefPositionChanged(int axis, double position);
    void axisRefVelocityChanged(int axis, double velocity);
    void setZerbinIsEnable(bool enable);
    void antiDiveBlockingChanbged_SLOT(bool blocking);
    void torchIsOnChanged_SLOT(bool on);
    void requiredToOffThcVelocityIsZero();
    void thcConfigurationChanged();
    void thcStateChanged(ThcState state);
    void updatePositionDeviation();
    void currentThcMoveDirectionChanged(MovementDirection direction);

Q_SIGNALS:
    void thcStateIsOnChanged_SIG(bool on);
    void enableChanged_SIG(bool enable);
    void positionDeviationChanged_SIG(double value);
    void zeroPositionChanged_SIG(double value);
    void currentMovementDirectionIsPositive_SIG(bool value);
    void currentMovementDirectionIsNegative_SIG(bool value);
    void setThcState_SIG(ThcState state);
    void thcStateChanged_SIG(ThcState state);
    void configurationChanged(ThcConfigData config);
    void setZerbinIsEnable_SIG(bool enable);

protected:
    void addSignalsContainers() override;

private:
    void updateThcWorks();
    void emitMovementDirectionSignals();

    DriverDelegat *m_driver;
    std::shared_ptr<const Descriptor> m_owner;
    ThcSignals *m_signals;
    std::unique_ptr<TorchOnViewer> m_torchOnViewer;
    TorchVoltageController *m_voltage;
    std::unique_ptr<AntiDiveController> m_antiDive;
    std::unique_ptr<ThcConfig> m_config;
    std::unique_ptr<ThcAxisZeroVelocityViewer> m_zeroViewer;
    ThcStateParam m_state;
    BoolParam m_works;
    DoubleParam m_zeroPosition;
    DoubleParam m_deviation;
    BoolParam m_offRequest;
    BoolParam m_zerbinEnabled;
    MovementDirectionParam m_direction;
    // Position 0 until the first report of the THC axis.
    std::atomic<double> m_currentAxisPosition{0.0};
};
