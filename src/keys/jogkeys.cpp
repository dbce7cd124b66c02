/*
 * Carries a held key to the engine as a jog, speed or mode request. The functions manager
 * registers key functions whose press and release callbacks emit its signals, and the controller
 * connects those signals to its slots. Axis slots pack axis, direction and action into one event
 * number and send it through pressed() or released(). The Fast and Step slots save an engine
 * setting on press and ask for it back on release. The on/off state holds back axis presses alone,
 * and without an engine no request is sent.
 */
#include "keys/jogkeys.h"

#include "engine/engine.h"

namespace {
// Jog event numbers: 4 x slot (A 0, B 1, C 2, X 3, Y 4, Z 5) + 2 x direction + action.
constexpr int jogEvent(int slot, bool minus, bool release)
{
    // The three parts never overlap: action is bit 0, direction is bit 1 and the slot fills the
    // bits above. X minus released gives 4 * 3 + 2 + 1 = 15; the range runs from 0 (A plus
    // pressed) to 23 (Z minus released).
    return 4 * slot + (minus ? 2 : 0) + (release ? 1 : 0);
}
// These values are part of the event number, which is later turned into a JOG_EVENT as it stands,
// so renumbering a slot would send another axis's event.
constexpr int kA = 0, kB = 1, kC = 2, kX = 3, kY = 4, kZ = 5;
} // namespace

JogKeyFunctionsManager::JogKeyFunctionsManager(QObject *parent) : KeyFunctionsManager(QStringLiteral("Jog"), parent)
{
    // Runs here and not in the base constructor: a virtual call made while the base is being built
    // would not reach this class's createKeyFunctions().
    initKeyFunctions();
}

void JogKeyFunctionsManager::createKeyFunctions()
{
    const auto seq = [](const char *text) {
        return QKeySequence(QString::fromLatin1(text), QKeySequence::NativeText);
    };
    const struct
    {
        const char *name;
        QKeySequence sequence;
        // These point to signals of this class. Emitting a signal is an ordinary member call, so
        // one loop can register all the axis functions.
        void (JogKeyFunctionsManager::*pressed)();
        void (JogKeyFunctionsManager::*released)();
    } rows[] = {
            {"X +", seq("Right"), &JogKeyFunctionsManager::xPlusPressed_SIG,
             &JogKeyFunctionsManager::xPlusReleased_SIG},
            {"X -", seq("Left"), &JogKeyFunctionsManager::xMinusPressed_SIG,
             &JogKeyFunctionsManager::xMinusReleased_SIG},
            {"Y +", seq("Up"), &JogKeyFunctionsManager::yPlusPressed_SIG, &JogKeyFunctionsManager::yPlusReleased_SIG},
            {"Y -", seq("Down"), &JogKeyFunctionsManager::yMinusPressed_SIG,
             &JogKeyFunctionsManager::yMinusReleased_SIG},
            {"Z +", seq("PgUp"), &JogKeyFunctionsManager::zPlusPressed_SIG, &JogKeyFunctionsManager::zPlusReleased_SIG},
            {"Z -", seq("PgDown"), &JogKeyFunctionsManager::zMinusPressed_SIG,
             &JogKeyFunctionsManager::zMinusReleased_SIG},
            {"A +", QKeySequence(), &JogKeyFunctionsManager::aPlusPressed_SIG,
             &JogKeyFunctionsManager::aPlusReleased_SIG},
            {"A -", QKeySequence(), &JogKeyFunctionsManager::aMinusPressed_SIG,
             &JogKeyFunctionsManager::aMinusReleased_SIG},
            {"B +", QKeySequence(), &JogKeyFunctionsManager::bPlusPressed_SIG,
             &JogKeyFunctionsManager::bPlusReleased_SIG},
            {"B -", QKeySequence(), &JogKeyFunctionsManager::bMinusPressed_SIG,
             &JogKeyFunctionsManager::bMinusReleased_SIG},
            {"C +", QKeySequence(), &JogKeyFunctionsManager::cPlusPressed_SIG,
             &JogKeyFunctionsManager::cPlusReleased_SIG},
            {"C -", QKeySequence(), &JogKeyFunctionsManager::cMinusPressed_SIG,
             &JogKeyFunctionsManager::cMinusReleased_SIG},
    };
    for (const auto &row : rows) {
        // Copied out of the row because the callbacks outlive this local table; capturing the row
        // by reference would leave them dangling.
        const auto pressed = row.pressed;
        const auto released = row.released;
        addKeyFunction(
                QString::fromLatin1(row.name), row.sequence, true, [this, pressed] { (this->*pressed)(); },
                [this, released] { (this->*released)(); });
    }
    addKeyFunction(
            QStringLiteral("Fast"), QKeySequence(int(Qt::ShiftModifier)), false, [this] { Q_EMIT fastPressed_SIG(); },
            [this] { Q_EMIT fastReleased_SIG(); });
    addKeyFunction(
            QStringLiteral("Step"), QKeySequence(int(Qt::ControlModifier)), false, [this] { Q_EMIT stepPressed_SIG(); },
            [this] { Q_EMIT stepReleased_SIG(); });
}

JogKeyControllManager *JogKeyControllManager::getInstance()
{
    // Built on the first call and destroyed at program exit. Callers share the one object and must
    // not delete it.
    static JogKeyControllManager manager;
    return &manager;
}

JogKeyControllManager::JogKeyControllManager(QObject *parent) : KeyControllManager(parent)
{
    // The functions manager is a member without a QObject parent, so it lives exactly as long as
    // the controller and no parent tries to delete it.
    JogKeyFunctionsManager *f = &m_jogKeyFunctionsManager;
    using F = JogKeyFunctionsManager;
    using C = JogKeyControllManager;
    // Press and release have to be wired in pairs: without its release connection an axis would
    // get no stop event when the key goes up.
    connect(f, &F::xPlusPressed_SIG, this, &C::xPlusPressed_SLOT);
    connect(f, &F::xPlusReleased_SIG, this, &C::xPlusReleased_SLOT);
    connect(f, &F::xMinusPressed_SIG, this, &C::xMinusPressed_SLOT);
    connect(f, &F::xMinusReleased_SIG, this, &C::xMinusReleased_SLOT);
    connect(f, &F::yPlusPressed_SIG, this, &C::yPlusPressed_SLOT);
    connect(f, &F::yPlusReleased_SIG, this, &C::yPlusReleased_SLOT);
    connect(f, &F::yMinusPressed_SIG, this, &C::yMinusPressed_SLOT);
    connect(f, &F::yMinusReleased_SIG, this, &C::yMinusReleased_SLOT);
    connect(f, &F::zPlusPressed_SIG, this, &C::zPlusPressed_SLOT);
    connect(f, &F::zPlusReleased_SIG, this, &C::zPlusReleased_SLOT);
    connect(f, &F::zMinusPressed_SIG, this, &C::zMinusPressed_SLOT);
    connect(f, &F::zMinusReleased_SIG, this, &C::zMinusReleased_SLOT);
    connect(f, &F::aPlusPressed_SIG, this, &C::aPlusPressed_SLOT);
    connect(f, &F::aPlusReleased_SIG, this, &C::aPlusReleased_SLOT);
    connect(f, &F::aMinusPressed_SIG, this, &C::aMinusPressed_SLOT);
    connect(f, &F::aMinusReleased_SIG, this, &C::aMinusReleased_SLOT);
    connect(f, &F::bPlusPressed_SIG, this, &C::bPlusPressed_SLOT);
    connect(f, &F::bPlusReleased_SIG, this, &C::bPlusReleased_SLOT);
    connect(f, &F::bMinusPressed_SIG, this, &C::bMinusPressed_SLOT);
    connect(f, &F::bMinusReleased_SIG, this, &C::bMinusReleased_SLOT);
    connect(f, &F::cPlusPressed_SIG, this, &C::cPlusPressed_SLOT);
    connect(f, &F::cPlusReleased_SIG, this, &C::cPlusReleased_SLOT);
    connect(f, &F::cMinusPressed_SIG, this, &C::cMinusPressed_SLOT);
    connect(f, &F::cMinusReleased_SIG, this, &C::cMinusReleased_SLOT);
    connect(f, &F::fastPressed_SIG, this, &C::fastPressed_SLOT);
    connect(f, &F::fastReleased_SIG, this, &C::fastReleased_SLOT);
    connect(f, &F::stepPressed_SIG, this, &C::stepPressed_SLOT);
    connect(f, &F::stepReleased_SIG, this, &C::stepReleased_SLOT);
    // Passed on in the body because a member does not exist yet while the base constructor runs,
    // and last so that its signals already have receivers.
    setKeyFunctionsManager(f);
}

void JogKeyControllManager::setEngine(Engine *engine)
{
    // The engine is watched, not owned. The separate flag is needed because the watched pointer
    // reads null both when no engine was set and after the set one was destroyed.
    m_engine = engine;
    m_engineSet = engine != nullptr;
}

Engine *JogKeyControllManager::engine() const
{
    // A set engine that has been destroyed gives null here instead of falling through to the
    // program's engine, so callers check the result.
    if (m_engineSet)
        return static_cast<Engine *>(m_engine.data());
    return Engine::getInstance();
}

void JogKeyControllManager::pressed(int event)
{
    // While keyboard jogging is off the press is dropped, not queued: switching on with a key
    // already held does not start a jog by itself.
    Engine *e = m_on ? engine() : nullptr;
    if (e)
        Q_EMIT e->jogEvent_SIG(JOG_EVENT(event));
}

void JogKeyControllManager::released(int event)
{
    // m_on is left out on purpose of the condition: setOn_SLOT() sends its releases after clearing
    // the flag, and a key let go after switching off still has to report it.
    if (Engine *e = engine())
        Q_EMIT e->jogEvent_SIG(JOG_EVENT(event));
}

void JogKeyControllManager::setOn_SLOT(bool on)
{
    // Stored before the signal and the releases go out, so a press that arrives while they are
    // being handled is already refused.
    m_on = on;
    Q_EMIT onChanged_SIG(on);
    if (on)
        return;
    // Switching off stops every keyboard jog: X, Y, Z, then A, B, C, plus before minus.
    for (int slot : {kX, kY, kZ, kA, kB, kC}) {
        // Sent whether or not a key is down. The list gives events 13, 15, 17, 19, 21, 23 for X,
        // Y, Z and then 1, 3, 5, 7, 9, 11 for A, B, C.
        released(jogEvent(slot, false, true));
        released(jogEvent(slot, true, true));
    }
}

void JogKeyControllManager::xPlusPressed_SLOT()
{
    // Slot 3, plus, press: 4 * 3 + 0 + 0 = 12. The matching release is 13, and the other axis
    // slots follow the same pattern.
    pressed(jogEvent(kX, false, false));
}
void JogKeyControllManager::xPlusReleased_SLOT()
{
    released(jogEvent(kX, false, true));
}
void JogKeyControllManager::xMinusPressed_SLOT()
{
    pressed(jogEvent(kX, true, false));
}
void JogKeyControllManager::xMinusReleased_SLOT()
{
    released(jogEvent(kX, true, true));
}
void JogKeyControllManager::yPlusPressed_SLOT()
{
    pressed(jogEvent(kY, false, false));
}
void JogKeyControllManager::yPlusReleased_SLOT()
{
    released(jogEvent(kY, false, true));
}
void JogKeyControllManager::yMinusPressed_SLOT()
{
    pressed(jogEvent(kY, true, false));
}
void JogKeyControllManager::yMinusReleased_SLOT()
{
    released(jogEvent(kY, true, true));
}
void JogKeyControllManager::zPlusPressed_SLOT()
{
    pressed(jogEvent(kZ, false, false));
}
void JogKeyControllManager::zPlusReleased_SLOT()
{
    released(jogEvent(kZ, false, true));
}
void JogKeyControllManager::zMinusPressed_SLOT()
{
    pressed(jogEvent(kZ, true, false));
}
void JogKeyControllManager::zMinusReleased_SLOT()
{
    released(jogEvent(kZ, true, true));
}
void JogKeyControllManager::aPlusPressed_SLOT()
{
    pressed(jogEvent(kA, false, false));
}
void JogKeyControllManager::aPlusReleased_SLOT()
{
    released(jogEvent(kA, false, true));
}
void JogKeyControllManager::aMinusPressed_SLOT()
{
    pressed(jogEvent(kA, true, false));
}
void JogKeyControllManager::aMinusReleased_SLOT()
{
    released(jogEvent(kA, true, true));
}
void JogKeyControllManager::bPlusPressed_SLOT()
{
    pressed(jogEvent(kB, false, false));
}
void JogKeyControllManager::bPlusReleased_SLOT()
{
    released(jogEvent(kB, false, true));
}
void JogKeyControllManager::bMinusPressed_SLOT()
{
    pressed(jogEvent(kB, true, false));
}
void JogKeyControllManager::bMinusReleased_SLOT()
{
    released(jogEvent(kB, true, true));
}
void JogKeyControllManager::cPlusPressed_SLOT()
{
    pressed(jogEvent(kC, false, false));
}
void JogKeyControllManager::cPlusReleased_SLOT()
{
    released(jogEvent(kC, false, true));
}
void JogKeyControllManager::cMinusPressed_SLOT()
{
    pressed(jogEvent(kC, true, false));
}
void JogKeyControllManager::cMinusReleased_SLOT()
{
    released(jogEvent(kC, true, true));
}

void JogKeyControllManager::fastPressed_SLOT()
{
    // Truncated toward zero: the speed the release puts back loses its fraction.
    Engine *e = engine();
    if (!e)
        return;
    // Read before the request goes out, since afterwards the engine may already report the fast
    // speed. A speed of 12.7 is kept as 12.
    m_savedJogSpeed = int(e->getJogSpeed());
    Q_EMIT e->setJogSpeed_SIG(float(kFastJogSpeed));
}

void JogKeyControllManager::fastReleased_SLOT()
{
    // Puts back the speed found at the press, even if it was changed while the key was held. With
    // no earlier press the saved value is its initial 1.
    if (Engine *e = engine())
        Q_EMIT e->setJogSpeed_SIG(float(m_savedJogSpeed));
}

void JogKeyControllManager::stepPressed_SLOT()
{
    Engine *e = engine();
    if (!e)
        return;
    // Saved before the step mode is requested. Presses and releases have to alternate: a second
    // press in a row could save the step mode itself as the one to return to.
    m_savedJogMode = e->getJogMode();
    Q_EMIT e->setJogMode_SIG(kStepJogMode);
}

void JogKeyControllManager::stepReleased_SLOT()
{
    if (Engine *e = engine())
        Q_EMIT e->setJogMode_SIG(m_savedJogMode);
}
