#pragma once

#include <atomic>

#include "base/paramstypes.h"

#include <QObject>
#include <QString>

class ConfigList;

// The change signals of the general settings. The engine declares this same list and relays
// each signal as its own (a new one also goes into the relay table in engine.cpp).
#define KESTRIN_CONFIGURATION_SIGNALS \
    void defaultFroChanged_SIG(int value); \
    void defaultSroChanged_SIG(int value); \
    void defaultJogSpeedChanged_SIG(float value); \
    void defaultJogStepChanged_SIG(double value); \
    void defaultJogModeChanged_SIG(int value); \
    void maxGraphVelocityChanged_SIG(double value); \
    void zPointColorMinChanged_SIG(double value); \
    void zPointColorMaxChanged_SIG(double value); \
    void defaultFeedrateChanged_SIG(double value); \
    void defaultUnitsChanged_SIG(UnitType value); \
    void defaultPrecisionChanged_SIG(double value); \
    void defaultSpindleSpeedChanged_SIG(double value); \
    void offOutsInEstopChanged_SIG(bool value); \
    void screenChanged_SIG(QString screen); \
    void forceDarkModeChanged_SIG(bool value);

// The operating system's per-user "AppsUseLightTheme" value: true with *value set when the
// setting exists. Only Windows has it (under
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize); elsewhere it
// is absent, which reads as a light theme.
bool readAppsUseLightTheme(int *value);

// The general settings of a profile (node "configuration"): the defaults the machine starts
// from, outputs in emergency stop, the operator screen, the dark-mode switch and two display
// values of the tool-path view. The engine saves and restores it directly and relays its
// change signals. Every setter emits, also without a change, except setForceDarkMode; a value a
// setter refuses (not finite, or a negative default feed rate, spindle speed or precision, which
// their parameters would never take) changes and announces nothing.
class Configuration : public QObject
{
    Q_OBJECT
public:
    static constexpr int froMin = 0;
    static constexpr int froMax = 300;
    static constexpr int sroMin = 0;
    static constexpr int sroMax = 200;
    static constexpr float jogSpeedMin = 0.0f;
    static constexpr float jogSpeedMax = 100.0f;
    static constexpr double jogStepMin = 0.000001;
    static constexpr double jogStepMax = 1.0;

    explicit Configuration(QObject *parent = nullptr);
    ~Configuration() override;

    QString getConfigName() const { return m_nodeName; }
    // A new detached node "configuration", owned by the caller.
    ConfigList *getConfig() const;
    // Applies the node "configuration" of a tree (or the node itself); keys that are missing
    // or do not convert keep their values.
    void setConfig(ConfigList *config);

    void setDefaultFro(int value);
    void setDefaultSro(int value);
    void setDefaultJogSpeed(float value);
    void setDefaultJogStep(double value);
    void setDefaultJogMode(int value);
    void setDefaultUnits(UnitType value);
    void setDefaultFeedrate(double value);
    void setDefaultSpindleSpeed(double value);
    void setDefaultPrecision(double value);
    void setMaxGraphVelocity(double value);
    void setZPointColorMin(double value);
    void setZPointColorMax(double value);
    void setScreen(const QString &screen);
    void setForceDarkMode(bool value);
    // While held, screen and dark-mode changes are stored silently.
    void setScreenSignalsHeld(bool held);

    void emitAllValues();
    // Publishes the switch and the screen whether or not screen signals are held.
    void emitScreenSettings();
    bool isDarkMode() const;

    int getDefaultFro() const { return m_defaultFro; }
    int getDefaultSro() const { return m_defaultSro; }
    float getDefaultJogSpeed() const { return m_defaultJogSpeed; }
    double getDefaultJogStep() const { return m_defaultJogStep; }
    int getDefaultJogMode() const { return m_defaultJogMode; }
    UnitType getDefaultUnits() const { return m_defaultUnits; }
    double getDefaultFeedrate() const { return m_defaultFeedrate; }
    double getDefaultSpindleSpeed() const { return m_defaultSpindleSpeed; }
    double getDefaultPrecision() const { return m_defaultPrecision; }
    double getMaxGraphVelocity() const { return m_maxGraphVelocity; }
    double getZPointColorMin() const { return m_zPointColorMin; }
    double getZPointColorMax() const { return m_zPointColorMax; }
    bool getOffOutsInEstop() const { return m_offOutsInEstop; }
    bool getForceDarkMode() const { return m_forceDarkMode; }
    bool getScreenSignalsHeld() const { return m_screenSignalsHeld; }
    QString getScreen() const { return m_screen; }
    int getFroMin() const { return froMin; }
    int getFroMax() const { return froMax; }
    int getSroMin() const { return sroMin; }
    int getSroMax() const { return sroMax; }
    float getJogSpeedMin() const { return jogSpeedMin; }
    float getJogSpeedMax() const { return jogSpeedMax; }
    double getJogStepMin() const { return jogStepMin; }
    double getJogStepMax() const { return jogStepMax; }

public Q_SLOTS:
    void setOffOutsInEstop_SLOT(bool value);

Q_SIGNALS:
    KESTRIN_CONFIGURATION_SIGNALS

private:
    // Set in the engine thread, read by the windows in the GUI thread (through the engine's
    // getters): each value on its own.
    std::atomic<int> m_defaultFro{100};
    std::atomic<int> m_defaultSro{100};
    std::atomic<float> m_defaultJogSpeed{100.0f};
    std::atomic<double> m_defaultJogStep{1.0};
    std::atomic<int> m_defaultJogMode{1};
    std::atomic<double> m_defaultFeedrate{1.0};
    std::atomic<double> m_defaultSpindleSpeed{1.0};
    std::atomic<UnitType> m_defaultUnits{UNITS_MM};
    std::atomic<double> m_defaultPrecision{0.01};
    std::atomic<double> m_maxGraphVelocity{100.0};
    std::atomic<double> m_zPointColorMin{0.0};
    std::atomic<double> m_zPointColorMax{100.0};
    std::atomic<bool> m_offOutsInEstop{false};
    std::atomic<bool> m_forceDarkMode{false};
    bool m_screenSignalsHeld = true;
    QString m_screen = QStringLiteral("default");
    const QString m_nodeName = QStringLiteral("configuration");
};
