#pragma once

#include "config/configuration.h"
#include "config/enginesink.h"
#include "engine/act.h"
#include "engine/engineerror.h"
#include "engine/enginestate.h"
#include "params/paramstypes.h"
#include "trajectory/trajectoryengine.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class ConfigList;
class ConfigManager;
class Configuration;
class DeviceDelegat;
class GCodeFileManager;
class Params;
class PasswordsManager;
class SimpleConfigManager;

// The program-wide owner of the machine side. It grows with the machine side; for now it owns
// the device facade, the parameter store and the configuration components, loads and saves
// them as one tree through its configuration manager, keeps the machine state and is the sink
// of operator warnings and information texts. It is the low layers' engine sink and
// configuration provider (config/enginesink.h), installed at construction.
class Engine : public QObject, public EngineSink, public ConfigProvider, public TrajectoryEngine
{
    Q_OBJECT
public:
    // The one engine, constructed (with its components) on first use.
    static Engine *getInstance();
    ~Engine() override;

    DeviceDelegat *getDeviceDelegat() const override { return m_deviceDelegat; }
    Params *getParams() const override { return m_stopped ? nullptr : m_params; }
    PasswordsManager *getPasswordsManager() const override { return m_passwordsManager; }
    Configuration *getConfiguration() const { return m_configuration; }
    ConfigManager *getConfigManager() const { return m_configManager; }
    GCodeFileManager *getGCodeFileManager() const { return m_gCodeFileManager; }
    SimpleConfigManager *getDefaultDeviceMacStore() const { return m_defaultDeviceMac; }
    SimpleConfigManager *getLastGCodePathStore() const { return m_lastGCodePath; }

    // A new tree owned by the caller: root "Engine" with every component's subtree (the bare
    // root once the engine has been stopped).
    ConfigList *getConfig() override;
    // Hands the tree to every component; each finds its own node.
    virtual void setConfig(ConfigList *config);
    // Applies the built-in defaults, then the given tree.
    void applyConfig(ConfigList *config) override;
    bool isConnected() const override;
    // Number of axes of the device model (12 while not connected).
    int getAxesCount() const override;

    // ---- the trajectory side's view of the engine (trajectory/trajectoryengine.h); for now
    // the least: no macro, probing, hold or laser state is kept yet.
    QObject *signalSource() override { return this; }
    UpdateEngineData getUpdateEngineData() const override;
    bool isAxisHomeRequested(int axis) const override;
    bool isAxisBusy(int axis) const override;
    int getAxisHomeOrder(int axis) const override;
    bool isMotionHeld() const override;
    double getLaserImageVoltage(double x, double y) const override;
    QString gCodeFilePath() const override;
    int getGCodeLineNr() const override;
    double getCurrentXYZVelocity() const override;
    int getFro() const override;
    void requestState(EngineState state) override;
    void pathSegmentsFinished(const ActSource &source) override;
    void mdiSegmentsFinished(EngineError::Code code) override;
    void executeMacro(int macro, const ActSource &source) override;
    void setProbingParams(const Vector6 &target, int kind) override;
    void startAct(const ActId &act, const ActSource &source) override;
    void stopAct(const StopActSource &source) override;
    void stopProbing() override;
    void rewindTrajectory() override;

    // The engine sink's texts go out as warning_SIG and info_SIG, its requests as
    // changeProfile_SIG and setDefaultDeviceMac_SIG.
    void warning(const QString &text) override;
    void info(const QString &text) override;
    bool isInEStop() const override { return m_state == EStop; }
    void requestProfileChange(bool doNotSaveConfig) override;
    void setDefaultDeviceMac(const QString &mac) override;

    EngineState getState() const override { return m_state; }
    // The state that scripts see. (While an MDI execution runs on a script's behalf, it will be
    // the state from before that execution; MDI levels are not tracked yet.)
    EngineState getScriptVisibleState() const { return m_state; }
    // A running number 0..10000 (then 0 again) that identifies one requested execution in the
    // answer signal of its request. Callable from any thread.
    int nextExecutionNumber();
    // True while the machine model reports the axes' reference velocity as zero.
    bool isZeroRefVelocity() const { return m_zeroRefVelocity; }
    bool isStopped() const { return m_stopped; }
    bool isDarkMode() const;

    // Orderly stop of the configuration side: waits for file work, makes the exit backup,
    // writes the configuration once more and blocks further writes.
    void stop();

    // Ends a controller connection. While connected, the screen signals are held and the
    // configuration is written once more; in every case further writes are blocked until the
    // next connection's successful read, so the file of the profile that was open is never
    // written with another profile's settings. (The controller itself is told to disconnect
    // once the device model is attached.)
    void disconnectDevice();

public Q_SLOTS:
    void setState_SLOT(EngineState state);
    // A saved parameter changed: write the configuration within 5 s.
    void savedParamChanged_SLOT();
    void setProfile_SLOT(QString profileName);
    // Re-reads the profile's file; a failed read is reported to the operator and ends the
    // connection.
    bool readConfigurationFromXml_SLOT();
    void writeConfigurationToConfigXml_SLOT();
    // Only in E-stop: blocks writes when asked not to save, disconnects and asks for the
    // profile choice.
    void changeProfile_SLOT(bool doNotSaveConfig);

    // General settings: each forwards to the configuration object, whose change signal the
    // engine relays under the same name. Ignored once the engine has been stopped, except the
    // screen slots.
    void setDefaultFeedrate_SLOT(double value);
    void setDefaultSpindleSpeed_SLOT(double value);
    void setDefaultUnits_SLOT(UnitType value);
    void setDefaultFro_SLOT(int value);
    void setDefaultSro_SLOT(int value);
    void setDefaultJogSpeed_SLOT(float value);
    void setDefaultJogStep_SLOT(double value);
    void setDefaultJogMode_SLOT(int value);
    void setDefaultPrecision_SLOT(double value);
    void setMaxGraphVelocity_SLOT(double value);
    void setZPointColorMin_SLOT(double value);
    void setZPointColorMax_SLOT(double value);
    void setForceDarkMode_SLOT(bool value);
    void setScreen_SLOT(QString screen);
    // Publishes the screen and the dark-mode switch, held back or not.
    void openCurrentScreen_SLOT();

Q_SIGNALS:
    void warning_SIG(QString text);
    void info_SIG(QString text);
    void stateChanged_SIG(EngineState state);
    void changeProfile_SIG(bool doNotSaveConfig);
    void showProfilesDialog_SIG();
    void setDefaultDeviceMac_SIG(QString mac);
    void requestLastGCodePath_SIG();
    void emitLastGCodePath_SIG(QString path);
    void addNewLastUsedGCodeFile_SIG(QString path);
    void writeConfigurationToConfigXml_SIG();

    // Relayed from the configuration object.
    KESTRIN_CONFIGURATION_SIGNALS

    // Requests of the script link, each delivered queued to the engine thread and answered by
    // the signal named with it; the script host waits for the answer.
    void executeGCodes_SIG(QStringList lines, int number, ActSource source); // mdiFinished_SIG
    void mdiFinished_SIG(int number, EngineError::Code code);
    void stopAct_SIG(StopActSource stopSource);
    void stopTrajectory_SIG(StopActSource stopSource); // stopTrajectoryExecuted_SIG
    void stopStopTrajectory_SIG(StopActSource stopSource);
    void stopTrajectoryExecuted_SIG();
    void setParallelMoveParams_SIG(int axis, double position, double velocity);
    void startAct_SIG(ActId act, ActSource source); // parallelMovingComplete_SIG for parallel moves
    void parallelMovingComplete_SIG(int axis, EngineError::Code code);
    void zeroRefVelChanged_SIG(bool zero);

    // Requests of the trajectory manager and the points maker.
    void setState_SIG(EngineState state);
    void pathSegmentsFinished_SIG(ActSource source);
    void mdiSegmentsFinished_SIG(EngineError::Code code);
    void executeMacro_SIG(int macro, ActSource source);
    void setProbingParams_SIG(Vector6 target, int kind);
    void stopProbing_SIG();
    void rewindTrajectoryFromTrajManager_SIG();

protected:
    // Registers, once, every value type that the machine side sends through queued signals,
    // and installs the engine as the low layers' sink.
    explicit Engine(QObject *parent = nullptr);
    // Creates the components in their fixed order and wires them.
    void createObjects();

private:
    DeviceDelegat *m_deviceDelegat = nullptr;
    Params *m_params = nullptr;
    PasswordsManager *m_passwordsManager = nullptr;
    Configuration *m_configuration = nullptr;
    GCodeFileManager *m_gCodeFileManager = nullptr;
    SimpleConfigManager *m_defaultDeviceMac = nullptr;
    SimpleConfigManager *m_lastGCodePath = nullptr;
    ConfigManager *m_configManager = nullptr;
    EngineState m_state = EStop;
    bool m_stopped = false;
    std::atomic<int> m_executionNumber{0};
    std::atomic<bool> m_zeroRefVelocity{true};
};
