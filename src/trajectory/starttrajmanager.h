#pragma once

#include "config/qobjectconf.h"
#include "segments/startpointinfo.h"

#include <atomic>

class ConfigList;

// The persistent settings of a run from a chosen program line: exact or with access moves, the
// kind of access and its safe Z height, the spindle and coolant commands before such a start and
// after every trajectory, whether the start dialog is shown and whether the tool-path view also
// shows the program before the chosen line.
//
// The engine owns it and is its only way in and out: readers use the engine's getters, writers
// the engine's setter signals, and changes come back through the engine's relays. Every setter
// slot announces its value, also when it did not change. The members are single words read
// from the engine's threads without a lock, so they are atomic.
class StartTrajManager : public QObjectConf
{
    Q_OBJECT
public:
    explicit StartTrajManager(QObject *parent = nullptr);
    ~StartTrajManager() override;

    StartTrajMode getMode() const { return m_mode.load(); }
    AccessMode getAccess() const { return m_access.load(); }
    bool getShowWindow() const { return m_showWindow.load(); }
    SpindleReact getSpindleOn() const { return m_spindleOn.load(); }
    bool getFloodOn() const { return m_floodOn.load(); }
    bool getMistOn() const { return m_mistOn.load(); }
    double getSafeZPos() const { return m_safeZPos.load(); }
    bool getCoolOff() const { return m_coolOff.load(); }
    bool getSpindleOff() const { return m_spindleOff.load(); }
    bool getShowPrevView() const { return m_showPrevView.load(); }

    // Node "startTrajManager" with one value node per setting (owned by the caller).
    ConfigList *getConfig() override;
    // Finds "startTrajManager" (the node itself or a direct child) and applies the keys present.
    void setConfig(ConfigList *config) override;
    // Announces every setting.
    void emitAllValues() override;

    // The configuration words of the enumerations.
    static QString modeText(StartTrajMode mode);
    static QString accessText(AccessMode access);
    static QString spindleText(SpindleReact react);

Q_SIGNALS:
    void modeChanged_SIG(StartTrajMode mode);
    void accessChanged_SIG(AccessMode access);
    void showWindowChanged_SIG(bool show);
    void spindleOnChanged_SIG(SpindleReact react);
    void floodOnChanged_SIG(bool on);
    void mistOnChanged_SIG(bool on);
    void safeZPosChanged_SIG(double z);
    void spindleOffChanged_SIG(bool on);
    void coolOffChanged_SIG(bool on);
    void showPrevViewChanged_SIG(bool show);

public Q_SLOTS:
    void setMode_SLOT(StartTrajMode mode);
    void setAccess_SLOT(AccessMode access);
    void setShowWindow_SLOT(bool show);
    void setSpindleOn_SLOT(SpindleReact react);
    void setFloodOn_SLOT(bool on);
    void setMistOn_SLOT(bool on);
    void setSafeZPos_SLOT(double z);
    void setCoolOff_SLOT(bool on);
    void setSpindleOff_SLOT(bool on);
    void setShowPrevView_SLOT(bool show);

private:
    std::atomic<StartTrajMode> m_mode{StartTrajMode::Exact};
    std::atomic<AccessMode> m_access{AccessMode::Straight};
    std::atomic<bool> m_showWindow{true};
    std::atomic<SpindleReact> m_spindleOn{SpindleReact::NotSet};
    std::atomic<bool> m_floodOn{false};
    std::atomic<bool> m_mistOn{false};
    std::atomic<double> m_safeZPos{0.0};
    std::atomic<bool> m_coolOff{true};
    std::atomic<bool> m_spindleOff{true};
    std::atomic<bool> m_showPrevView{true};
};

// Registers StartTrajMode, AccessMode and SpindleReact under their own names (the engine calls
// it at construction).
void registerStartTrajMetaTypes();
