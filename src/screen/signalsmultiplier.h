#pragma once

#include "engine/jog.h"
#include "screen/displaypace.h"

#include <QList>
#include <QObject>
#include <QString>

class Engine;

// The per-axis switchboard between the machine side and the screen widgets. The device facade
// and the parameter store publish axis quantities as one signal per quantity carrying an axis
// index and a value in machine units; a widget binds one value and cannot pick an axis. So
// each indexed change becomes one signal per axis carrying the value in display units
// (degrees for an angular axis, positions and offsets folded into the axis's display range),
// each settable per-axis quantity gets one slot per axis that sends the indexed request, and
// each jog direction and key edge gets an argument-less slot that sends the engine's jog
// event. The getters answer the current value converted like the matching signal.
//
// Lives in the GUI thread (the screen widgets' adapter creates it); the facade and the store
// are fetched through the engine each time, so a stopped engine (no parameter store) makes the
// store's getters answer 0 and its requests go nowhere.
//
// The axis positions (machine, display and program) are known only from a connected controller:
// before the first connection the store holds its start values and the facade its defaults, and a
// lost connection publishes the removed axes' zeros. So while the engine's controller is not
// connected, position changes are not relayed and the position getters answer the last position
// relayed or read while connected, or NaN (no position known) before any; a connection announces
// the machine positions afresh. Without an engine every change is relayed as it comes.
//
// The machine, display and program positions and the machine velocities change all the time
// while the machine moves, each from its own source at its own pace (the device model at the
// link's cycle, the parameter store every 50 ms): each change repainted its label, and every
// repaint of any widget recomposes the whole window around the OpenGL path view, 35 times a
// second on the software renderer. They reach the screen together instead, on the screen's beat
// (DisplayPace, shared with the current G-code line and the path views' frames, so that all of
// them change in one picture), at most once every kDisplayPeriodMs: the first change after a
// quiet spell at once, the later ones at the next beat with each axis's latest value (a value
// that changed twice meanwhile is told once). The getters answer the latest value at any time.
//
// The program and displayed positions sit beside the machine position on a screen, and the
// operator reads them as one moment. The store's own are made from its copy of the machine
// position, which the engine's thread takes from the device model and the store relays every
// 50 ms: at speed a moment (over 100 ms at times) behind the machine position the facade gives
// the window. So with an engine, both are made here, when they are shown, from the machine
// position shown with them (program = machine minus the offsets in force, in the current units;
// displayed = as the store's display type makes it), and the store's change of either only says
// that it (or an offset, the units or the display type behind it) changed. The getters make them
// from the machine position the facade answers. Without an engine every change is relayed as it
// comes.
class SignalsMultiplier : public QObject
{
    Q_OBJECT
public:
    // Paced by the program's beat unless given another (tests).
    explicit SignalsMultiplier(Engine *engine, DisplayPace *pace = nullptr);

    // The shortest time between two updates of the positions and velocities on the screen.
    static constexpr int kDisplayPeriodMs = DisplayPace::kPeriodMs;

    // The connections made by signature text at construction, by name, and which failed.
    QStringList connectionNames() const { return m_connectionNames; }
    QStringList failedConnections() const { return m_failedConnections; }

    // Current values by axis index (0 X .. 5 C; tool wear 0..2), converted like the signals;
    // 0 for an index outside the family and while the source is gone; positions as said above.
    double getAxisRefPosition(int axis) const;
    double getAxisRefVelocity(int axis) const;
    double getAxisDispPosition(int axis) const;
    double getAxisProgPosition(int axis) const;
    double getToolOffset(int axis) const;
    double getToolWearOffset(int axis) const;
    double getWorkOffset(int axis) const;

    double deviceDelegate_nr_X_axisRefPosition() const { return getAxisRefPosition(0); }
    double deviceDelegate_nr_Y_axisRefPosition() const { return getAxisRefPosition(1); }
    double deviceDelegate_nr_Z_axisRefPosition() const { return getAxisRefPosition(2); }
    double deviceDelegate_nr_A_axisRefPosition() const { return getAxisRefPosition(3); }
    double deviceDelegate_nr_B_axisRefPosition() const { return getAxisRefPosition(4); }
    double deviceDelegate_nr_C_axisRefPosition() const { return getAxisRefPosition(5); }
    double deviceDelegate_nr_X_axisRefVelocity() const { return getAxisRefVelocity(0); }
    double deviceDelegate_nr_Y_axisRefVelocity() const { return getAxisRefVelocity(1); }
    double deviceDelegate_nr_Z_axisRefVelocity() const { return getAxisRefVelocity(2); }
    double deviceDelegate_nr_A_axisRefVelocity() const { return getAxisRefVelocity(3); }
    double deviceDelegate_nr_B_axisRefVelocity() const { return getAxisRefVelocity(4); }
    double deviceDelegate_nr_C_axisRefVelocity() const { return getAxisRefVelocity(5); }
    double params_nr_X_currentToolOffset() const { return getToolOffset(0); }
    double params_nr_Y_currentToolOffset() const { return getToolOffset(1); }
    double params_nr_Z_currentToolOffset() const { return getToolOffset(2); }
    double params_nr_A_currentToolOffset() const { return getToolOffset(3); }
    double params_nr_B_currentToolOffset() const { return getToolOffset(4); }
    double params_nr_C_currentToolOffset() const { return getToolOffset(5); }
    double params_nr_X_currentToolWearOffset() const { return getToolWearOffset(0); }
    double params_nr_Y_currentToolWearOffset() const { return getToolWearOffset(1); }
    double params_nr_Z_currentToolWearOffset() const { return getToolWearOffset(2); }
    double params_nr_X_currentWorkOffset() const { return getWorkOffset(0); }
    double params_nr_Y_currentWorkOffset() const { return getWorkOffset(1); }
    double params_nr_Z_currentWorkOffset() const { return getWorkOffset(2); }
    double params_nr_A_currentWorkOffset() const { return getWorkOffset(3); }
    double params_nr_B_currentWorkOffset() const { return getWorkOffset(4); }
    double params_nr_C_currentWorkOffset() const { return getWorkOffset(5); }
    double params_nr_X_dispPosition() const { return getAxisDispPosition(0); }
    double params_nr_Y_dispPosition() const { return getAxisDispPosition(1); }
    double params_nr_Z_dispPosition() const { return getAxisDispPosition(2); }
    double params_nr_A_dispPosition() const { return getAxisDispPosition(3); }
    double params_nr_B_dispPosition() const { return getAxisDispPosition(4); }
    double params_nr_C_dispPosition() const { return getAxisDispPosition(5); }
    double params_nr_X_progPosition() const { return getAxisProgPosition(0); }
    double params_nr_Y_progPosition() const { return getAxisProgPosition(1); }
    double params_nr_Z_progPosition() const { return getAxisProgPosition(2); }
    double params_nr_A_progPosition() const { return getAxisProgPosition(3); }
    double params_nr_B_progPosition() const { return getAxisProgPosition(4); }
    double params_nr_C_progPosition() const { return getAxisProgPosition(5); }

Q_SIGNALS:
    void deviceDelegate_nr_X_axisRefPositionChanged_SIG(double value);
    void deviceDelegate_nr_Y_axisRefPositionChanged_SIG(double value);
    void deviceDelegate_nr_Z_axisRefPositionChanged_SIG(double value);
    void deviceDelegate_nr_A_axisRefPositionChanged_SIG(double value);
    void deviceDelegate_nr_B_axisRefPositionChanged_SIG(double value);
    void deviceDelegate_nr_C_axisRefPositionChanged_SIG(double value);
    void deviceDelegate_nr_X_axisRefVelocityChanged_SIG(double value);
    void deviceDelegate_nr_Y_axisRefVelocityChanged_SIG(double value);
    void deviceDelegate_nr_Z_axisRefVelocityChanged_SIG(double value);
    void deviceDelegate_nr_A_axisRefVelocityChanged_SIG(double value);
    void deviceDelegate_nr_B_axisRefVelocityChanged_SIG(double value);
    void deviceDelegate_nr_C_axisRefVelocityChanged_SIG(double value);
    void params_nr_X_toolOffsetChanged_SIG(double value);
    void params_nr_Y_toolOffsetChanged_SIG(double value);
    void params_nr_Z_toolOffsetChanged_SIG(double value);
    void params_nr_A_toolOffsetChanged_SIG(double value);
    void params_nr_B_toolOffsetChanged_SIG(double value);
    void params_nr_C_toolOffsetChanged_SIG(double value);
    void params_nr_X_toolWearOffsetChanged_SIG(double value);
    void params_nr_Y_toolWearOffsetChanged_SIG(double value);
    void params_nr_Z_toolWearOffsetChanged_SIG(double value);
    void params_nr_X_workOffsetChanged_SIG(double value);
    void params_nr_Y_workOffsetChanged_SIG(double value);
    void params_nr_Z_workOffsetChanged_SIG(double value);
    void params_nr_A_workOffsetChanged_SIG(double value);
    void params_nr_B_workOffsetChanged_SIG(double value);
    void params_nr_C_workOffsetChanged_SIG(double value);
    void params_nr_X_axisDispPositionChangedToGui_SIG(double value);
    void params_nr_Y_axisDispPositionChangedToGui_SIG(double value);
    void params_nr_Z_axisDispPositionChangedToGui_SIG(double value);
    void params_nr_A_axisDispPositionChangedToGui_SIG(double value);
    void params_nr_B_axisDispPositionChangedToGui_SIG(double value);
    void params_nr_C_axisDispPositionChangedToGui_SIG(double value);
    void params_nr_X_axisProgPositionChangedToGui_SIG(double value);
    void params_nr_Y_axisProgPositionChangedToGui_SIG(double value);
    void params_nr_Z_axisProgPositionChangedToGui_SIG(double value);
    void params_nr_A_axisProgPositionChangedToGui_SIG(double value);
    void params_nr_B_axisProgPositionChangedToGui_SIG(double value);
    void params_nr_C_axisProgPositionChangedToGui_SIG(double value);
    void engine_jogEvent_SIG(JOG_EVENT ev);
    void params_setProgPositionFromGui_SIG(int nr, double v);
    void params_setCurrentToolOffset(int nr, double v);
    void params_setCurrentToolWearOffset(int nr, double v);
    void params_setCurrentWorkOffset(int nr, double v);

public Q_SLOTS:
    void deviceDelegate_axisRefPositionChanged_SLOT(int nr, double v);
    void deviceDelegate_axisRefVelocityChanged_SLOT(int nr, double v);
    void params_toolOffsetChanged_SLOT(int nr, double v);
    void params_toolWearOffsetChanged_SLOT(int nr, double v);
    void params_workOffsetChanged_SLOT(int nr, double v);
    void params_axisDispPositionChangedToGui_SLOT(int nr, double v);
    void params_axisProgPositionChangedToGui_SLOT(int nr, double v);
    void engine_ev_X_plus_press_jogEvent_SLOT();
    void engine_ev_X_plus_release_jogEvent_SLOT();
    void engine_ev_X_minus_press_jogEvent_SLOT();
    void engine_ev_X_minus_release_jogEvent_SLOT();
    void engine_ev_Y_plus_press_jogEvent_SLOT();
    void engine_ev_Y_plus_release_jogEvent_SLOT();
    void engine_ev_Y_minus_press_jogEvent_SLOT();
    void engine_ev_Y_minus_release_jogEvent_SLOT();
    void engine_ev_Z_plus_press_jogEvent_SLOT();
    void engine_ev_Z_plus_release_jogEvent_SLOT();
    void engine_ev_Z_minus_press_jogEvent_SLOT();
    void engine_ev_Z_minus_release_jogEvent_SLOT();
    void engine_ev_A_plus_press_jogEvent_SLOT();
    void engine_ev_A_plus_release_jogEvent_SLOT();
    void engine_ev_A_minus_press_jogEvent_SLOT();
    void engine_ev_A_minus_release_jogEvent_SLOT();
    void engine_ev_B_plus_press_jogEvent_SLOT();
    void engine_ev_B_plus_release_jogEvent_SLOT();
    void engine_ev_B_minus_press_jogEvent_SLOT();
    void engine_ev_B_minus_release_jogEvent_SLOT();
    void engine_ev_C_plus_press_jogEvent_SLOT();
    void engine_ev_C_plus_release_jogEvent_SLOT();
    void engine_ev_C_minus_press_jogEvent_SLOT();
    void engine_ev_C_minus_release_jogEvent_SLOT();
    void params_nr_X_setProgPositionFromGui_SLOT(double v);
    void params_nr_Y_setProgPositionFromGui_SLOT(double v);
    void params_nr_Z_setProgPositionFromGui_SLOT(double v);
    void params_nr_A_setProgPositionFromGui_SLOT(double v);
    void params_nr_B_setProgPositionFromGui_SLOT(double v);
    void params_nr_C_setProgPositionFromGui_SLOT(double v);
    void params_nr_X_setCurrentToolOffset(double v);
    void params_nr_Y_setCurrentToolOffset(double v);
    void params_nr_Z_setCurrentToolOffset(double v);
    void params_nr_X_setCurrentToolWearOffset(double v);
    void params_nr_Y_setCurrentToolWearOffset(double v);
    void params_nr_Z_setCurrentToolWearOffset(double v);
    void params_nr_X_setCurrentWorkOffset(double v);
    void params_nr_Y_setCurrentWorkOffset(double v);
    void params_nr_Z_setCurrentWorkOffset(double v);
    void params_nr_A_setCurrentWorkOffset(double v);
    void params_nr_B_setCurrentWorkOffset(double v);
    void params_nr_C_setCurrentWorkOffset(double v);
    // A finished connection (any result); with a connected controller the machine positions are
    // announced again from the facade.
    void deviceDelegate_connectionFinished_SLOT();

private:
    // The positions come from a connected controller now (always, without an engine).
    bool positionsLive() const;
    // A position family's getter: the fresh reading while live (kept as the last known), else
    // the last known, else NaN.
    double heldPosition(int family, int axis, double fresh) const;
    void connectBySignature(QObject *sender, const char *signal, QObject *receiver, const char *method,
                            const QString &name);
    void emitForAxis(int family, int nr, double v);
    // The per-axis signal of a value in display units.
    void emitValue(int family, int nr, double d);
    // The beat: every value that waited.
    void emitPending();
    // Every value that waits, together; false when none did.
    bool emitWaiting();
    // With an engine's parameter store, the program and displayed positions are made from the
    // machine positions the screen is given (see the class comment).
    bool derivesPositions() const;
    // The waiting program and displayed positions made from the machine sample shown with them.
    void deriveWaitingPositions();
    // The getter of the program or displayed position (family as in the source).
    double derivedPosition(int family, int axis) const;
    void jog(int ev);

    Engine *m_engine;
    // The last position of each position family (machine, display, program) and axis, in
    // display units, with whether one is known.
    struct HeldPosition
    {
        double value = 0.0;
        bool known = false;
    };
    mutable HeldPosition m_held[3][6];
    // The last machine position of each axis the facade announced while live, in machine units:
    // the sample the program and displayed positions are made from.
    HeldPosition m_machine[6];
    // The paced families' values that wait for the next tick (rows as kPacedFamilies).
    struct PendingValue
    {
        double value = 0.0;
        bool set = false;
    };
    PendingValue m_pending[4][6];
    DisplayPace *m_pace;
    QStringList m_connectionNames;
    QStringList m_failedConnections;
};
