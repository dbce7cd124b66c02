/*
 * Splits signals that carry an axis number into one signal per axis for the widgets, and joins the
 * widgets' per-axis slots back into numbered signals for the engine and the parameter store.
 * Incoming values are converted to display units in emitForAxis; offsets go out at once, while
 * positions and velocities wait in m_pending until the display pace lets emitWaiting send them.
 * Displayed and program positions are recomputed from the machine sample in m_machine whenever a
 * parameter store exists, so the columns agree with each other. m_held keeps the last positions
 * for the time without a connection, and the getters share it with the signal path.
 */
#include "screen/signalsmultiplier.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "machine/angleconversion.h"
#include "params/params.h"

#include <QLoggingCategory>

#include <limits>

Q_LOGGING_CATEGORY(lcSignalsMultiplier, "kestrin.screen.multiplier")

namespace {

// The values are not array indexes: pacedRow and heldPositionRow map a family to its row. A new
// family needs a case in emitValue, an entry in kPacedFamilies if it is to be paced, a row in
// heldPositionRow if it is a position, and a check of its axis count in familyAxes.
enum Family { RefPosition, RefVelocity, ToolOffset, ToolWearOffset, WorkOffset, DispPosition, ProgPosition };

// Machine units to display units: degrees for an angular axis, folded into the axis's display
// range except for velocities.
double toDisplay(Family family, int axis, double v)
{
    const double deg = axisRadToDeg(axis, v);
    // Folding suits an angle but not a rate: 400 degrees per second must stay 400, while a
    // position of 400 degrees may be shown as the equivalent smaller angle. Offsets take the
    // folding path as well.
    return family == RefVelocity ? deg : wrapRotaryAxisPosition(axis, deg, true);
}

int familyAxes(Family family)
{
    // Tool wear exists for axes 0 to 2 only, matching the three signals emitValue has for it;
    // emitForAxis drops higher numbers.
    return family == ToolWearOffset ? 3 : 6;
}

// The families that change all the time while the machine moves, paced to the screen together
// (SignalsMultiplier::kDisplayPeriodMs), with their rows of pending values.
constexpr Family kPacedFamilies[] = {RefPosition, RefVelocity, DispPosition, ProgPosition};
// Counted from the array, so the loops over m_pending follow a family added there. The array's
// order is also the order of sending: machine position, velocity, displayed position, program
// position.
constexpr int kPacedRows = int(sizeof(kPacedFamilies) / sizeof(kPacedFamilies[0]));

int pacedRow(Family family)
{
    for (int row = 0; row < kPacedRows; ++row) {
        if (kPacedFamilies[row] == family)
            return row;
    }
    // The tool, wear and work offsets end here; emitForAxis takes -1 as the sign to send a value
    // without waiting.
    return -1;
}

// The row of the held positions of a position family, -1 for the other families.
int heldPositionRow(Family family)
{
    // These rows index m_held and differ from those of pacedRow: DispPosition is row 1 here but
    // row 2 in m_pending, so the two must not be exchanged.
    switch (family) {
    case RefPosition:
        return 0;
    case DispPosition:
        return 1;
    case ProgPosition:
        return 2;
    default:
        return -1;
    }
}

} // namespace

// A null pace selects the shared DisplayPace. The object gets no QObject parent, so whoever
// creates it must see to its deletion. A null engine is allowed: each connection to it or its
// parts is then recorded as failed, and the getters answer 0.
SignalsMultiplier::SignalsMultiplier(Engine *engine, DisplayPace *pace)
    : QObject(nullptr), m_engine(engine), m_pace(pace ? pace : DisplayPace::instance())
{
    // The beat is what sends the changes that emitForAxis left waiting; without it they would stay
    // in m_pending until a later change was allowed through at once.
    connect(m_pace, &DisplayPace::beat_SIG, this, &SignalsMultiplier::emitPending);
    DeviceDelegat *facade = engine ? engine->getDeviceDelegat() : nullptr;
    Params *params = engine ? engine->getParams() : nullptr;
    // The signatures are text that Qt compares at run time, so a renamed signal or a changed
    // parameter type still compiles and shows up only in m_failedConnections and the log.
    connectBySignature(facade, SIGNAL(axisRefPositionChanged_SIG(int, double)), this,
                       SLOT(deviceDelegate_axisRefPositionChanged_SLOT(int, double)),
                       QStringLiteral("axisRefPositionChanged"));
    connectBySignature(facade, SIGNAL(axisRefVelocityChanged_SIG(int, double)), this,
                       SLOT(deviceDelegate_axisRefVelocityChanged_SLOT(int, double)),
                       QStringLiteral("axisRefVelocityChanged"));
    connectBySignature(params, SIGNAL(toolOffsetChanged_SIG(int, double)), this,
                       SLOT(params_toolOffsetChanged_SLOT(int, double)), QStringLiteral("toolOffsetChanged"));
    connectBySignature(params, SIGNAL(toolWearOffsetChanged_SIG(int, double)), this,
                       SLOT(params_toolWearOffsetChanged_SLOT(int, double)), QStringLiteral("toolWearOffsetChanged"));
    connectBySignature(params, SIGNAL(workOffsetChanged_SIG(int, double)), this,
                       SLOT(params_workOffsetChanged_SLOT(int, double)), QStringLiteral("workOffsetChanged"));
    connectBySignature(params, SIGNAL(axisDispPositionChangedToGui_SIG(int, double)), this,
                       SLOT(params_axisDispPositionChangedToGui_SLOT(int, double)),
                       QStringLiteral("axisDispPositionChangedToGui"));
    connectBySignature(params, SIGNAL(axisProgPositionChangedToGui_SIG(int, double)), this,
                       SLOT(params_axisProgPositionChangedToGui_SLOT(int, double)),
                       QStringLiteral("axisProgPositionChangedToGui"));
    // The slot takes no argument, which Qt allows for a signal that has one; the slot asks for the
    // state of the connection itself instead of using the result.
    connectBySignature(facade, SIGNAL(connectionFinished_SIG(ConnectionResult)), this,
                       SLOT(deviceDelegate_connectionFinished_SLOT()), QStringLiteral("connectionFinished"));
    // From here on the direction turns round: this object's own signals are the senders and the
    // engine or the store receives them.
    connectBySignature(this, SIGNAL(engine_jogEvent_SIG(JOG_EVENT)), engine, SLOT(jogEvent_SLOT(JOG_EVENT)),
                       QStringLiteral("jogEvent"));
    connectBySignature(this, SIGNAL(params_setProgPositionFromGui_SIG(int, double)), params,
                       SLOT(setProgPositionFromGui_SLOT(int, double)), QStringLiteral("setProgPositionFromGui"));
    connectBySignature(this, SIGNAL(params_setCurrentToolOffset(int, double)), params,
                       SLOT(setCurrentToolOffset(int, double)), QStringLiteral("setCurrentToolOffset"));
    connectBySignature(this, SIGNAL(params_setCurrentToolWearOffset(int, double)), params,
                       SLOT(setCurrentToolWearOffset(int, double)), QStringLiteral("setCurrentToolWearOffset"));
    connectBySignature(this, SIGNAL(params_setCurrentWorkOffset(int, double)), params,
                       SLOT(setCurrentWorkOffset(int, double)), QStringLiteral("setCurrentWorkOffset"));
}

void SignalsMultiplier::connectBySignature(QObject *sender, const char *signal, QObject *receiver, const char *method,
                                           const QString &name)
{
    // The name is noted before the attempt, so m_connectionNames lists what was tried and
    // m_failedConnections the part of it that did not succeed.
    m_connectionNames.append(name);
    // The null test comes first, so a missing engine, facade or store counts as a failure without
    // reaching Qt. With UniqueConnection a second identical connection also returns false and is
    // recorded as failed. AutoConnection queues the call when the signal is emitted in another
    // thread than the receiver's.
    const bool ok = sender && receiver
                    && bool(QObject::connect(sender, signal, receiver, method,
                                             Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection)));
    if (!ok) {
        m_failedConnections.append(name);
        qCWarning(lcSignalsMultiplier) << "connection failed:" << name;
    }
}

// Takes a value in machine units and decides whether it is dropped, sent now or left waiting. The
// family is passed as int because the Family enum is local to this source.
void SignalsMultiplier::emitForAxis(int family, int nr, double v)
{
    const Family f = Family(family);
    // This check also guards the array accesses below, which use nr as an index without testing it
    // again.
    if (nr < 0 || nr >= familyAxes(f))
        return;
    const double d = toDisplay(f, nr, v);
    const bool position = heldPositionRow(f) >= 0;
    // Without a connected controller a position change is the store's start value or the zeros
    // of removed axes: what is shown stays the last position the controller gave.
    if (position && !positionsLive())
        return;
    const int paced = pacedRow(f);
    // Offsets leave here at once, whether or not a controller is connected, since only positions
    // are subject to the test above.
    if (paced < 0) {
        emitValue(f, nr, d);
        return;
    }
    // The machine position is kept twice: raw in m_machine, because the store's calculations take
    // machine units, and converted in m_held for showing while disconnected.
    if (f == RefPosition) {
        m_held[heldPositionRow(f)][nr] = {d, true};
        m_machine[nr] = {v, true};
    }
    if (derivesPositions() && (f == RefPosition || f == DispPosition || f == ProgPosition)) {
        // The store's program and displayed positions come from its own copy of the machine's,
        // taken in the engine's thread and relayed every 50 ms: a moment behind the machine
        // position shown beside them. Their change only says that they (or the offsets, the units
        // or the display type behind them) changed; both are made from the machine sample that the
        // machine column shows, at the moment they are shown.
        if (f == RefPosition)
            m_pending[paced][nr] = {d, true};
        // Only the flag is set; the value beside it is stale until deriveWaitingPositions fills it
        // in just before sending. A change of machine position on axis 2, for example, leaves
        // three entries waiting for that axis, and a change of its program position leaves two,
        // its own number being ignored.
        m_pending[pacedRow(DispPosition)][nr].set = true;
        m_pending[pacedRow(ProgPosition)][nr].set = true;
    } else {
        // Velocities come this way in either mode and are not held. Positions come here only when
        // there is no store to derive them from, and then keep the value they arrived with.
        if (position)
            m_held[heldPositionRow(f)][nr] = {d, true};
        // A later change overwrites a waiting one, so of several changes between two beats only
        // the last is sent.
        m_pending[paced][nr] = {d, true};
    }
    // The first change after a quiet spell is shown at once; the ones after it wait for the
    // beat, which shows every axis's latest value together.
    if (m_pace->showNow())
        emitWaiting();
}

// Runs on each beat. The pace is told of a showing only if something was sent, so an idle beat
// does not count as one.
void SignalsMultiplier::emitPending()
{
    if (emitWaiting())
        m_pace->shown();
}

// Sends each waiting value once and returns whether there was one.
bool SignalsMultiplier::emitWaiting()
{
    const int disp = pacedRow(DispPosition);
    const int prog = pacedRow(ProgPosition);
    if (derivesPositions()) {
        bool derived = false;
        for (int nr = 0; nr < 6; ++nr)
            derived = derived || m_pending[disp][nr].set || m_pending[prog][nr].set;
        // This has to precede the sending loop: it fills in the flagged values and may add machine
        // positions to row 0, which the loop then sends in the same pass.
        if (derived)
            deriveWaitingPositions();
    }
    bool any = false;
    for (int row = 0; row < kPacedRows; ++row) {
        for (int nr = 0; nr < 6; ++nr) {
            PendingValue &p = m_pending[row][nr];
            if (!p.set)
                continue;
            // The flag is cleared before the signal goes out. If a connected slot causes a new
            // change of the same axis, that change sets the flag again and is kept; clearing
            // afterwards would erase it.
            p.set = false;
            any = true;
            emitValue(kPacedFamilies[row], nr, p.value);
        }
    }
    return any;
}

// Fills in the displayed and program positions that are flagged, both from one machine sample.
// Call it only when derivesPositions() holds, because the engine and the store are used without a
// null test.
void SignalsMultiplier::deriveWaitingPositions()
{
    Params *params = m_engine->getParams();
    DeviceDelegat *facade = m_engine->getDeviceDelegat();
    // The machine position each column is made from: the one the machine column shows (or shows
    // with this same update); an axis the controller has not reported to the window yet is read
    // from the facade and shown in the machine column too.
    Vector6 machine;
    for (int nr = 0; nr < 6; ++nr) {
        // Happens at most once per axis, since the entry is marked known afterwards. Without a
        // facade the axis keeps what m_machine holds and stays unknown.
        if (!m_machine[nr].known && facade) {
            const double v = facade->getAxisRefPosition(nr);
            const double d = toDisplay(RefPosition, nr, v);
            m_machine[nr] = {v, true};
            m_held[heldPositionRow(RefPosition)][nr] = {d, true};
            m_pending[pacedRow(RefPosition)][nr] = {d, true};
        }
        // All six axes are gathered even if only one is flagged, because the store's functions
        // take the whole machine position.
        machine.at(nr) = m_machine[nr].value;
    }
    const Vector6 prog = params->progPositionForScreens(machine);
    const Vector6 disp = params->dispPositionAt(machine);
    // The entries refer to the local vectors prog and disp, so the table must not outlive this
    // call.
    const struct
    {
        Family family;
        const Vector6 &values;
    } derived[] = {{DispPosition, disp}, {ProgPosition, prog}};
    for (const auto &family : derived) {
        const int row = pacedRow(family.family);
        for (int nr = 0; nr < 6; ++nr) {
            PendingValue &p = m_pending[row][nr];
            // Axes without a flag are left alone, so they are neither sent nor changed in m_held.
            if (!p.set)
                continue;
            p.value = toDisplay(family.family, nr, family.values.value(nr));
            m_held[heldPositionRow(family.family)][nr] = {p.value, true};
        }
    }
}

// Picks the one signal for a family and axis; d is already in display units and goes out
// unchanged. A combination without a signal is ignored silently, so a family or axis added
// elsewhere but not here would simply never be sent.
void SignalsMultiplier::emitValue(int family, int nr, double d)
{
    switch (Family(family)) {
    case RefPosition:
        switch (nr) {
        case 0:
            Q_EMIT deviceDelegate_nr_X_axisRefPositionChanged_SIG(d);
            return;
        case 1:
            Q_EMIT deviceDelegate_nr_Y_axisRefPositionChanged_SIG(d);
            return;
        case 2:
            Q_EMIT deviceDelegate_nr_Z_axisRefPositionChanged_SIG(d);
            return;
        case 3:
            Q_EMIT deviceDelegate_nr_A_axisRefPositionChanged_SIG(d);
            return;
        case 4:
            Q_EMIT deviceDelegate_nr_B_axisRefPositionChanged_SIG(d);
            return;
        case 5:
            Q_EMIT deviceDelegate_nr_C_axisRefPositionChanged_SIG(d);
            return;
        }
        return;
    case RefVelocity:
        switch (nr) {
        case 0:
            Q_EMIT deviceDelegate_nr_X_axisRefVelocityChanged_SIG(d);
            return;
        case 1:
            Q_EMIT deviceDelegate_nr_Y_axisRefVelocityChanged_SIG(d);
            return;
        case 2:
            Q_EMIT deviceDelegate_nr_Z_axisRefVelocityChanged_SIG(d);
            return;
        case 3:
            Q_EMIT deviceDelegate_nr_A_axisRefVelocityChanged_SIG(d);
            return;
        case 4:
            Q_EMIT deviceDelegate_nr_B_axisRefVelocityChanged_SIG(d);
            return;
        case 5:
            Q_EMIT deviceDelegate_nr_C_axisRefVelocityChanged_SIG(d);
            return;
        }
        return;
    case ToolOffset:
        switch (nr) {
        case 0:
            Q_EMIT params_nr_X_toolOffsetChanged_SIG(d);
            return;
        case 1:
            Q_EMIT params_nr_Y_toolOffsetChanged_SIG(d);
            return;
        case 2:
            Q_EMIT params_nr_Z_toolOffsetChanged_SIG(d);
            return;
        case 3:
            Q_EMIT params_nr_A_toolOffsetChanged_SIG(d);
            return;
        case 4:
            Q_EMIT params_nr_B_toolOffsetChanged_SIG(d);
            return;
        case 5:
            Q_EMIT params_nr_C_toolOffsetChanged_SIG(d);
            return;
        }
        return;
    case ToolWearOffset:
        switch (nr) {
        case 0:
            Q_EMIT params_nr_X_toolWearOffsetChanged_SIG(d);
            return;
        case 1:
            Q_EMIT params_nr_Y_toolWearOffsetChanged_SIG(d);
            return;
        case 2:
            Q_EMIT params_nr_Z_toolWearOffsetChanged_SIG(d);
            return;
        }
        return;
    case WorkOffset:
        switch (nr) {
        case 0:
            Q_EMIT params_nr_X_workOffsetChanged_SIG(d);
            return;
        case 1:
            Q_EMIT params_nr_Y_workOffsetChanged_SIG(d);
            return;
        case 2:
            Q_EMIT params_nr_Z_workOffsetChanged_SIG(d);
            return;
        case 3:
            Q_EMIT params_nr_A_workOffsetChanged_SIG(d);
            return;
        case 4:
            Q_EMIT params_nr_B_workOffsetChanged_SIG(d);
            return;
        case 5:
            Q_EMIT params_nr_C_workOffsetChanged_SIG(d);
            return;
        }
        return;
    case DispPosition:
        switch (nr) {
        case 0:
            Q_EMIT params_nr_X_axisDispPositionChangedToGui_SIG(d);
            return;
        case 1:
            Q_EMIT params_nr_Y_axisDispPositionChangedToGui_SIG(d);
            return;
        case 2:
            Q_EMIT params_nr_Z_axisDispPositionChangedToGui_SIG(d);
            return;
        case 3:
            Q_EMIT params_nr_A_axisDispPositionChangedToGui_SIG(d);
            return;
        case 4:
            Q_EMIT params_nr_B_axisDispPositionChangedToGui_SIG(d);
            return;
        case 5:
            Q_EMIT params_nr_C_axisDispPositionChangedToGui_SIG(d);
            return;
        }
        return;
    case ProgPosition:
        switch (nr) {
        case 0:
            Q_EMIT params_nr_X_axisProgPositionChangedToGui_SIG(d);
            return;
        case 1:
            Q_EMIT params_nr_Y_axisProgPositionChangedToGui_SIG(d);
            return;
        case 2:
            Q_EMIT params_nr_Z_axisProgPositionChangedToGui_SIG(d);
            return;
        case 3:
            Q_EMIT params_nr_A_axisProgPositionChangedToGui_SIG(d);
            return;
        case 4:
            Q_EMIT params_nr_B_axisProgPositionChangedToGui_SIG(d);
            return;
        case 5:
            Q_EMIT params_nr_C_axisProgPositionChangedToGui_SIG(d);
            return;
        }
        return;
    }
}

// This slot and the six after it only add the family to the call; the values are still in machine
// units, and emitForAxis does the checking and converting.
void SignalsMultiplier::deviceDelegate_axisRefPositionChanged_SLOT(int nr, double v)
{
    emitForAxis(RefPosition, nr, v);
}

void SignalsMultiplier::deviceDelegate_axisRefVelocityChanged_SLOT(int nr, double v)
{
    emitForAxis(RefVelocity, nr, v);
}

void SignalsMultiplier::params_toolOffsetChanged_SLOT(int nr, double v)
{
    emitForAxis(ToolOffset, nr, v);
}

void SignalsMultiplier::params_toolWearOffsetChanged_SLOT(int nr, double v)
{
    emitForAxis(ToolWearOffset, nr, v);
}

void SignalsMultiplier::params_workOffsetChanged_SLOT(int nr, double v)
{
    emitForAxis(WorkOffset, nr, v);
}

// With a store present the value given here is not shown: it only marks the axis, and the number
// is derived later from the machine position.
void SignalsMultiplier::params_axisDispPositionChangedToGui_SLOT(int nr, double v)
{
    emitForAxis(DispPosition, nr, v);
}

void SignalsMultiplier::params_axisProgPositionChangedToGui_SLOT(int nr, double v)
{
    emitForAxis(ProgPosition, nr, v);
}

// The number is cast to JOG_EVENT unchecked, so the constants in the slots below must stay in step
// with that enum. Each axis has a block of four: plus press, plus release, minus press, minus
// release. X starts at 12, Y at 16 and Z at 20, so releasing Z minus is 20 + 3 = 23.
void SignalsMultiplier::jog(int ev)
{
    Q_EMIT engine_jogEvent_SIG(JOG_EVENT(ev));
}

void SignalsMultiplier::engine_ev_X_plus_press_jogEvent_SLOT()
{
    jog(12);
}

void SignalsMultiplier::engine_ev_X_plus_release_jogEvent_SLOT()
{
    jog(13);
}

void SignalsMultiplier::engine_ev_X_minus_press_jogEvent_SLOT()
{
    jog(14);
}

void SignalsMultiplier::engine_ev_X_minus_release_jogEvent_SLOT()
{
    jog(15);
}

void SignalsMultiplier::engine_ev_Y_plus_press_jogEvent_SLOT()
{
    jog(16);
}

void SignalsMultiplier::engine_ev_Y_plus_release_jogEvent_SLOT()
{
    jog(17);
}

void SignalsMultiplier::engine_ev_Y_minus_press_jogEvent_SLOT()
{
    jog(18);
}

void SignalsMultiplier::engine_ev_Y_minus_release_jogEvent_SLOT()
{
    jog(19);
}

void SignalsMultiplier::engine_ev_Z_plus_press_jogEvent_SLOT()
{
    jog(20);
}

void SignalsMultiplier::engine_ev_Z_plus_release_jogEvent_SLOT()
{
    jog(21);
}

void SignalsMultiplier::engine_ev_Z_minus_press_jogEvent_SLOT()
{
    jog(22);
}

void SignalsMultiplier::engine_ev_Z_minus_release_jogEvent_SLOT()
{
    jog(23);
}

// The blocks of A, B and C come before those of X, Y and Z: A starts at 0, B at 4 and C at 8.
void SignalsMultiplier::engine_ev_A_plus_press_jogEvent_SLOT()
{
    jog(0);
}

void SignalsMultiplier::engine_ev_A_plus_release_jogEvent_SLOT()
{
    jog(1);
}

void SignalsMultiplier::engine_ev_A_minus_press_jogEvent_SLOT()
{
    jog(2);
}

void SignalsMultiplier::engine_ev_A_minus_release_jogEvent_SLOT()
{
    jog(3);
}

void SignalsMultiplier::engine_ev_B_plus_press_jogEvent_SLOT()
{
    jog(4);
}

void SignalsMultiplier::engine_ev_B_plus_release_jogEvent_SLOT()
{
    jog(5);
}

void SignalsMultiplier::engine_ev_B_minus_press_jogEvent_SLOT()
{
    jog(6);
}

void SignalsMultiplier::engine_ev_B_minus_release_jogEvent_SLOT()
{
    jog(7);
}

void SignalsMultiplier::engine_ev_C_plus_press_jogEvent_SLOT()
{
    jog(8);
}

void SignalsMultiplier::engine_ev_C_plus_release_jogEvent_SLOT()
{
    jog(9);
}

void SignalsMultiplier::engine_ev_C_minus_press_jogEvent_SLOT()
{
    jog(10);
}

void SignalsMultiplier::engine_ev_C_minus_release_jogEvent_SLOT()
{
    jog(11);
}

// The way back from the screen: the entered value is converted to machine units but not folded.
// The axis number stands twice in each of these slots, once for the receiver and once for the
// conversion, and both must agree, or a value would be converted by another axis's rule.
void SignalsMultiplier::params_nr_X_setProgPositionFromGui_SLOT(double v)
{
    Q_EMIT params_setProgPositionFromGui_SIG(0, axisDegToRad(0, v));
}

void SignalsMultiplier::params_nr_Y_setProgPositionFromGui_SLOT(double v)
{
    Q_EMIT params_setProgPositionFromGui_SIG(1, axisDegToRad(1, v));
}

void SignalsMultiplier::params_nr_Z_setProgPositionFromGui_SLOT(double v)
{
    Q_EMIT params_setProgPositionFromGui_SIG(2, axisDegToRad(2, v));
}

void SignalsMultiplier::params_nr_A_setProgPositionFromGui_SLOT(double v)
{
    Q_EMIT params_setProgPositionFromGui_SIG(3, axisDegToRad(3, v));
}

void SignalsMultiplier::params_nr_B_setProgPositionFromGui_SLOT(double v)
{
    Q_EMIT params_setProgPositionFromGui_SIG(4, axisDegToRad(4, v));
}

void SignalsMultiplier::params_nr_C_setProgPositionFromGui_SLOT(double v)
{
    Q_EMIT params_setProgPositionFromGui_SIG(5, axisDegToRad(5, v));
}

// Tool offsets can be set for X, Y and Z only, although changes of all six axes are passed on to
// the screen.
void SignalsMultiplier::params_nr_X_setCurrentToolOffset(double v)
{
    Q_EMIT params_setCurrentToolOffset(0, axisDegToRad(0, v));
}

void SignalsMultiplier::params_nr_Y_setCurrentToolOffset(double v)
{
    Q_EMIT params_setCurrentToolOffset(1, axisDegToRad(1, v));
}

void SignalsMultiplier::params_nr_Z_setCurrentToolOffset(double v)
{
    Q_EMIT params_setCurrentToolOffset(2, axisDegToRad(2, v));
}

void SignalsMultiplier::params_nr_X_setCurrentToolWearOffset(double v)
{
    Q_EMIT params_setCurrentToolWearOffset(0, axisDegToRad(0, v));
}

void SignalsMultiplier::params_nr_Y_setCurrentToolWearOffset(double v)
{
    Q_EMIT params_setCurrentToolWearOffset(1, axisDegToRad(1, v));
}

void SignalsMultiplier::params_nr_Z_setCurrentToolWearOffset(double v)
{
    Q_EMIT params_setCurrentToolWearOffset(2, axisDegToRad(2, v));
}

// Work offsets can be set for all six axes, unlike the tool and wear offsets above.
void SignalsMultiplier::params_nr_X_setCurrentWorkOffset(double v)
{
    Q_EMIT params_setCurrentWorkOffset(0, axisDegToRad(0, v));
}

void SignalsMultiplier::params_nr_Y_setCurrentWorkOffset(double v)
{
    Q_EMIT params_setCurrentWorkOffset(1, axisDegToRad(1, v));
}

void SignalsMultiplier::params_nr_Z_setCurrentWorkOffset(double v)
{
    Q_EMIT params_setCurrentWorkOffset(2, axisDegToRad(2, v));
}

void SignalsMultiplier::params_nr_A_setCurrentWorkOffset(double v)
{
    Q_EMIT params_setCurrentWorkOffset(3, axisDegToRad(3, v));
}

void SignalsMultiplier::params_nr_B_setCurrentWorkOffset(double v)
{
    Q_EMIT params_setCurrentWorkOffset(4, axisDegToRad(4, v));
}

void SignalsMultiplier::params_nr_C_setCurrentWorkOffset(double v)
{
    Q_EMIT params_setCurrentWorkOffset(5, axisDegToRad(5, v));
}

bool SignalsMultiplier::positionsLive() const
{
    // Without an engine nothing can report a connection, so incoming positions are let through. An
    // engine without a facade, by contrast, counts as not connected.
    if (!m_engine)
        return true;
    const DeviceDelegat *facade = m_engine->getDeviceDelegat();
    return facade && facade->isConnected();
}

// Returns fresh and remembers it while connected; otherwise ignores it and returns the last
// remembered position. A read therefore changes m_held although the method is const. The caller
// must pass one of the three position families and an axis from 0 to 5, as both are used as
// indexes untested.
double SignalsMultiplier::heldPosition(int family, int axis, double fresh) const
{
    HeldPosition &held = m_held[heldPositionRow(Family(family))][axis];
    if (positionsLive()) {
        held = {fresh, true};
        return fresh;
    }
    // NaN marks a position that was never known, which a 0 could not be told apart from. It
    // compares unequal to everything, itself included, so test for it with an isnan function.
    return held.known ? held.value : std::numeric_limits<double>::quiet_NaN();
}

// Asked anew at each use, because the store can go away while this object lives; positions then
// fall back to the values that their own signals carry.
bool SignalsMultiplier::derivesPositions() const
{
    return m_engine && m_engine->getParams();
}

// Sends the six machine positions through emitForAxis as if they had just changed. That also
// replaces the raw samples in m_machine, which are not cleared on a disconnection, and flags the
// displayed and program positions to be derived anew.
void SignalsMultiplier::deviceDelegate_connectionFinished_SLOT()
{
    DeviceDelegat *facade = m_engine ? m_engine->getDeviceDelegat() : nullptr;
    // An attempt that ended without a connection stops here, so the held positions stay on the
    // screen.
    if (!facade || !positionsLive())
        return;
    // Axes that stand where the new ones start announce no change: the positions shown from the
    // last connection (or none) are replaced by the controller's now.
    for (int axis = 0; axis < 6; ++axis)
        emitForAxis(RefPosition, axis, facade->getAxisRefPosition(axis));
}

double SignalsMultiplier::getAxisRefPosition(int axis) const
{
    // A stopped engine's facade reads nothing any more: 0, as every read of a source gone.
    DeviceDelegat *facade = m_engine && !m_engine->isStopped() ? m_engine->getDeviceDelegat() : nullptr;
    // A missing source or an axis out of range gives 0, whereas a disconnected controller gives
    // the held position, or NaN if there was none.
    if (!facade || axis < 0 || axis >= 6)
        return 0.0;
    return heldPosition(RefPosition, axis, toDisplay(RefPosition, axis, facade->getAxisRefPosition(axis)));
}

double SignalsMultiplier::getAxisRefVelocity(int axis) const
{
    DeviceDelegat *facade = m_engine ? m_engine->getDeviceDelegat() : nullptr;
    if (!facade || axis < 0 || axis >= 6)
        return 0.0;
    // Velocities have no held value: the facade's present answer is converted and returned,
    // connected or not.
    return toDisplay(RefVelocity, axis, facade->getAxisRefVelocity(axis));
}

double SignalsMultiplier::getAxisDispPosition(int axis) const
{
    return derivedPosition(DispPosition, axis);
}

double SignalsMultiplier::getAxisProgPosition(int axis) const
{
    return derivedPosition(ProgPosition, axis);
}

// The common read behind the displayed and program positions, which works from a fresh machine
// position and not from the sample in m_machine that the signals use.
double SignalsMultiplier::derivedPosition(int family, int axis) const
{
    // A stopped engine hands out no parameter store: nothing to read, so 0.
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    DeviceDelegat *facade = m_engine && !m_engine->isStopped() ? m_engine->getDeviceDelegat() : nullptr;
    if (!params || axis < 0 || axis >= 6)
        return 0.0;
    // The 0.0 is only a filler, as heldPosition does not look at it while disconnected.
    if (!positionsLive())
        return heldPosition(family, axis, 0.0);
    // From the machine position the machine column's read answers now, as the signals do.
    Vector6 machine;
    for (int nr = 0; facade && nr < 6; ++nr)
        machine.at(nr) = facade->getAxisRefPosition(nr);
    // Every family other than ProgPosition is treated as the displayed position, so only those two
    // may be passed.
    const Vector6 v
            = family == ProgPosition ? params->progPositionForScreens(machine) : params->dispPositionAt(machine);
    // Going through heldPosition also stores the result, so a value that was only read, never
    // signalled, is still there after the connection is lost.
    return heldPosition(family, axis, toDisplay(Family(family), axis, v.value(axis)));
}

double SignalsMultiplier::getToolOffset(int axis) const
{
    // A stopped engine hands out no parameter store: nothing to read, so 0.
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    if (!params || axis < 0 || axis >= 6)
        return 0.0;
    // Offsets belong to the store and not to the controller, so they are read without asking for a
    // connection and are never held.
    return toDisplay(ToolOffset, axis, params->getCurrentToolOffsetAxis(axis));
}

double SignalsMultiplier::getToolWearOffset(int axis) const
{
    // A stopped engine hands out no parameter store: nothing to read, so 0.
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    // The limit is 3 as in familyAxes: asking for the wear of axis 3, 4 or 5 gives 0 without
    // reaching the store.
    if (!params || axis < 0 || axis >= 3)
        return 0.0;
    return toDisplay(ToolWearOffset, axis, params->getCurrentToolWearAxis(axis));
}

double SignalsMultiplier::getWorkOffset(int axis) const
{
    // A stopped engine hands out no parameter store: nothing to read, so 0.
    Params *params = m_engine ? m_engine->getParams() : nullptr;
    if (!params || axis < 0 || axis >= 6)
        return 0.0;
    // Uses the same conversion as the change signals, so a widget that reads at start and then
    // listens sees values in the same units.
    return toDisplay(WorkOffset, axis, params->getWorkOffsetAxis(axis));
}
