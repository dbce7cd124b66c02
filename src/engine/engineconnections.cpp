// The engine's connection table: every wire between the engine and the objects it owns, made
// once in a fixed order right after the objects are created. Requests to the engine are its own
// signals tied to its slots; commands to the device go facade to device object; notifications of
// the owned objects come back as the engine's slots or are relayed as the engine's own signals,
// so the rest of the program connects to the engine alone.
//
// Rows are data: sender, signal, receiver, target, kind and whether the target is a signal. Each
// one is looked up in the meta-objects and connected; a row that cannot be made is logged and
// kept, so nothing fails silently (getFailedConnectionRows).
#include "config/configmanager.h"

#include "engine/engine.h"
#include "engine/engineconnections.h"
#include "engine/enginelog.h"

#include "config/configuration.h"
#include "config/recentfiles.h"
#include "config/valuestore.h"
#include "device/device.h"
#include "device/devicedelegat.h"
#include "diagnostics/diagnosticmanager.h"
#include "engine/actmanager.h"
#include "engine/devicewiring.h"
#include "engine/jog.h"
#include "interpreter/interpreter.h"
#include "lasercam/coorstranslationmanager.h"
#include "lasercam/lasermanager.h"
#include "machine/iosignalmanager.h"
#include "machine/valueregulator.h"
#include "params/params.h"
#include "simulator/zerbinsimulator.h"
#include "tester/tester.h"
#include "thc/thccontroller.h"
#include "thc/torchon.h"
#include "trajectory/starttrajmanager.h"
#include "trajectory/trajectorymanager.h"
#include "trajectory/trajectorypointsmaker.h"

#include <QDebug>
#include <QMetaMethod>

#include <initializer_list>
#include <utility>

// Names a row for the log the way the table wrote it, not the way the lookup resolved it: a bare
// name stays bare, as in "Device::froValueChanged_SIG -> Engine::froValueChanged_SLOT". The
// resolved forms are in signalSignature and targetSignature.
QString EngineConnectionRow::text() const
{
    // One arg() call fills all four places in a single pass; chained calls would scan the text
    // already put in for further place markers.
    return QStringLiteral("%1::%2 -> %3::%4")
            .arg(sender, QString::fromLatin1(signal), receiver, QString::fromLatin1(target));
}

namespace {

using Row = EngineConnectionRow;
using Kind = Row::Kind;
// Short names for the kinds, so that a row group stays readable. The kind decides only the
// connection type: addConnectionRow removes a like connection before it connects, so a U row and
// an A row both end with one connection between the same two methods.
constexpr Kind U = Kind::Unique;
// A and U rows are delivered alike: Qt decides at each emit, with a straight call when the
// receiver lives in the emitting thread and an event in the receiver's queue otherwise.
constexpr Kind A = Kind::Auto;
// A D row runs its target in the emitting thread, whichever thread the receiver lives in, so a
// target used with it must be able to run there.
constexpr Kind D = Kind::Direct;
using Pairs = std::initializer_list<std::pair<const char *, const char *>>;
using Names = std::initializer_list<const char *>;

// "x_SIG" or "x_SIG(args)" to "x_SLOT" or "x_SLOT(args)".
QByteArray slotOfSameStem(const QByteArray &signal)
{
    // Name and argument list are split first, because the suffix to replace sits before the
    // bracket: "workOffsetChanged_SIG(Vector6)" becomes "workOffsetChanged_SLOT(Vector6)", and
    // "setIOValue_SIG" becomes "setIOValue_SLOT".
    const int paren = signal.indexOf('(');
    QByteArray name = paren < 0 ? signal : signal.left(paren);
    const QByteArray args = paren < 0 ? QByteArray() : signal.mid(paren);
    // A name without the suffix is kept whole and still gets "_SLOT" added, so "jogStart" would
    // become "jogStart_SLOT". Rows whose names do not follow the stem rule belong in toSlots or
    // toSignals.
    if (name.endsWith("_SIG"))
        name.chop(4);
    // The signal's argument list is carried over unchanged, so a signal written with its arguments
    // asks for a slot with exactly the same ones.
    return name + "_SLOT" + args;
}

// The method a table text names: a full signature when it has an argument list, else the one
// method of that name (for a target: the one whose arguments fit the signal, the longest such).
QMetaMethod findMethod(const QMetaObject *mo, const QByteArray &text, bool wantSignal, const QMetaMethod *signal,
                       QString *problem)
{
    // Signals and slots are kept apart through the whole lookup. A method that is merely invokable
    // has neither type and is not found, even when its name matches.
    const QMetaMethod::MethodType type = wantSignal ? QMetaMethod::Signal : QMetaMethod::Slot;
    // An argument list in the text means an exact match and no search for a fitting overload. This
    // is also the way to reach a short form made by a default argument, which the search by name
    // below leaves out.
    if (text.contains('(')) {
        // indexOfMethod compares signatures in Qt's normalised form, so the table may hold spaces:
        // "f(int, bool)" is looked up as "f(int,bool)".
        const QByteArray normalised = QMetaObject::normalizedSignature(text.constData());
        const int index = mo->indexOfMethod(normalised.constData());
        // indexOfMethod finds methods of every kind, so the type is checked as well: a slot named
        // where the row needs a signal is reported here rather than handed to connect.
        if (index < 0 || mo->method(index).methodType() != type) {
            *problem = QStringLiteral("no %1 %2 on %3")
                               .arg(wantSignal ? QStringLiteral("signal") : QStringLiteral("slot"),
                                    QString::fromLatin1(normalised), QString::fromLatin1(mo->className()));
            return {};
        }
        // Whether the arguments fit the signal is not checked on this path; a mismatch shows up
        // later, when connect refuses the row.
        return mo->method(index);
    }
    // The whole method list is walked, inherited methods included, and every real overload of the
    // name is collected before one is chosen.
    QList<QMetaMethod> candidates;
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        // The short forms that a trailing default argument adds are the same member, not an
        // overload.
        if (m.methodType() == type && m.name() == text && !(m.attributes() & QMetaMethod::Cloned))
            candidates << m;
    }
    // A misspelt or missing name ends here. The message carries the class name of the object, so
    // the log tells which side of the row to look at.
    if (candidates.isEmpty()) {
        *problem = QStringLiteral("no %1 named %2 on %3")
                           .arg(wantSignal ? QStringLiteral("signal") : QStringLiteral("slot"),
                                QString::fromLatin1(text), QString::fromLatin1(mo->className()));
        return {};
    }
    // Without a signal to compare with, the text is the sender's own signal, and nothing can
    // decide between overloads. The row is refused instead of guessing; rows such as
    // startAct_SIG(ActId,ActSource) spell out their arguments to pick one form.
    if (!signal) {
        if (candidates.size() > 1) {
            *problem = QStringLiteral("signal %1 is overloaded; the table must name its arguments")
                               .arg(QString::fromLatin1(text));
            return {};
        }
        return candidates.first();
    }
    // A target may take fewer arguments than the signal sends, as long as the leading types agree,
    // and the candidate that keeps the most of them wins. For a signal (int,bool) with the targets
    // f(), f(int) and f(QString), f(QString) does not fit and f(int) beats f(). On a tie the first
    // one found stays.
    QMetaMethod best;
    for (const QMetaMethod &m : qAsConst(candidates)) {
        if (QMetaObject::checkConnectArgs(*signal, m)
            && (!best.isValid() || m.parameterCount() > best.parameterCount()))
            best = m;
    }
    // Reached when the name exists but no overload fits the signal. As short forms were left out,
    // a target f(int,bool=false) does not fit a signal (int) by name; its row has to say "f(int)".
    if (!best.isValid())
        *problem = QStringLiteral("%1 does not take the arguments of %2")
                           .arg(QString::fromLatin1(text), QString::fromLatin1(signal->methodSignature()));
    // An invalid method is the failure result, and the problem text has been set by then;
    // addConnectionRow relies on both.
    return best;
}

} // namespace

namespace {
// The script host's objects are QObjects behind the engine's interfaces.
template<class ScriptObject>
QObject *objectOf(ScriptObject *object)
{
    // A null interface pointer stays null instead of being called through, so a script object the
    // engine does not have turns into an absent row. Ownership stays where it was.
    return object ? object->asObject() : nullptr;
}
} // namespace

// Turns a table name into the object that bears it at this moment; the list is built anew on each
// call, so a member set later is seen by later calls only. An object needs an entry here before
// rows can name it. The facade is given out only together with a device, so without one all rows
// of both are absent. The const_cast is needed because connect wants a non-const receiver.
QObject *Engine::connectionObject(const QString &name) const
{
    // The owned objects under the names the table uses.
    const std::pair<const char *, QObject *> objects[] = {
            {"Engine", const_cast<Engine *>(this)},
            {"Device", m_device},
            {"DeviceDelegat", m_device ? m_deviceDelegat : nullptr},
            {"Jog", m_jog},
            {"froRegulator", m_froRegulator},
            {"TrajectoryManager", m_trajectoryManager},
            {"TrajectoryPointsMaker", m_pointsMaker},
            {"Tester", m_tester},
            {"Configuration", m_configuration},
            {"ExtMsgController", objectOf(m_scriptController)},
            {"GuiPythonActions", objectOf(m_guiPythonActions)},
            {"PythonActions", objectOf(m_pythonActions)},
            {"Python", objectOf(m_engineScriptSlot.get())},
            {"ZerbinSimulatorManager", m_simulatorManager},
            {"Interpreter", m_interpreter},
            {"Debugger", objectOf(m_debugger.get())},
            {"CoorsTranslationManager", m_coordTransManager},
            {"GCodeFileManager", m_gCodeFileManager},
            {"defaultDeviceMacString", m_defaultDeviceMac},
            {"lastGCodePathString", m_lastGCodePath},
            {"Params", m_params},
            {"LaserManager", m_laserManager},
            {"StartTrajManager", m_startTrajManager},
            {"ActManager", m_actManager},
            {"DiagnosticManager", m_diagnosticManager},
            {"IoSignalManager", m_ioSignalManager},
            {"THCController", getThcController()},
    };
    // Names are compared exactly, upper and lower case included: "froRegulator" is found,
    // "FroRegulator" is not.
    for (const auto &object : objects) {
        if (name == QLatin1String(object.first))
            return object.second;
    }
    // An unknown name gives the same null as a known object that was not created, so
    // addConnectionRow records both as Absent.
    return nullptr;
}

// Makes one table row: finds both objects by name, looks up the signal, then a target that fits
// it, connects them and stores the result. Each call appends exactly one row, whatever happens, so
// the list mirrors the table and its order. A row ends as Made, Absent (an object is not there, no
// warning) or Failed (both objects are there but the connection is not, logged).
void Engine::addConnectionRow(const char *sender, const char *signal, const char *receiver, const char *target,
                              EngineConnectionRow::Kind kind, bool toSignal)
{
    // The texts are copied into the row before anything can go wrong, so that a row that ends
    // early can still be named in a report.
    Row row;
    row.sender = QString::fromLatin1(sender);
    row.signal = signal;
    row.receiver = QString::fromLatin1(receiver);
    row.target = target;
    row.kind = kind;
    row.toSignal = toSignal;
    // The objects have to exist by now. A row is not tried again later, so an object created after
    // the table stays unconnected.
    QObject *from = connectionObject(row.sender);
    QObject *to = connectionObject(row.receiver);
    row.senderObject = from;
    row.receiverObject = to;
    // An engine may lack some of its objects, for instance without a device, so this is no
    // failure: nothing is logged and getFailedConnectionRows leaves the row out. When both ends
    // are missing, the sender is the one named.
    if (!from || !to) {
        row.outcome = Row::Outcome::Absent;
        row.problem = QStringLiteral("%1 is not part of this engine").arg(!from ? row.sender : row.receiver);
        m_connectionRows << row;
        return;
    }
    // One text serves both lookups and the connect below; whichever step fails first fills it, and
    // the later steps are then skipped.
    QString problem;
    // The signal comes first because the choice among the target's overloads needs its arguments.
    // Without a valid signal the target is not looked up at all.
    const QMetaMethod sig = findMethod(from->metaObject(), row.signal, true, nullptr, &problem);
    QMetaMethod dst;
    if (sig.isValid()) {
        // The resolved signature is kept next to the table's text, so a row written with a bare
        // name shows which form was taken.
        row.signalSignature = sig.methodSignature();
        dst = findMethod(to->metaObject(), row.target, toSignal, &sig, &problem);
    }
    // A valid target implies a valid signal, so this one test covers both lookups.
    if (dst.isValid()) {
        row.targetSignature = dst.methodSignature();
        // A like connection made by an area's own wiring before the table is taken over here,
        // so no notification is delivered twice and the table's order holds.
        QObject::disconnect(from, sig, to, dst);
        // Direct carries no unique flag; the disconnect just above already leaves one connection
        // for the pair. Unique is a flag added to the automatic type, not a type of its own, hence
        // the cast.
        const Qt::ConnectionType type = kind == Kind::Direct ? Qt::DirectConnection
                                        : kind == Kind::Unique
                                                ? Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection)
                                                : Qt::AutoConnection;
        // The connection object converts to false when Qt refuses, for instance because the
        // arguments named in full on both sides do not match.
        if (QObject::connect(from, sig, to, dst, type))
            row.outcome = Row::Outcome::Made;
        else
            problem = QStringLiteral("the connection was refused");
    }
    // All failures meet here: a signal not found, a target not found or a refused connection. The
    // engine carries on without the row, and the log names it at once, as "connection not made:
    // Device::x_SIG -> Engine::x_SLOT - no slot named x_SLOT on Engine".
    if (row.outcome != Row::Outcome::Made) {
        row.outcome = Row::Outcome::Failed;
        row.problem = problem;
        qCWarning(lcEngine).noquote() << "connection not made:" << row.text() << "-" << problem;
    }
    m_connectionRows << row;
}

// Records a connection the caller has already made with a typed connect; nothing is connected
// here. The names serve the report alone and are not checked against the methods really used, so
// both have to be changed together. The kind too is only stored: the type in force is the one
// given to the caller's connect. The two signature fields are not filled for such rows.
void Engine::addPointerRow(const char *sender, const char *signal, const char *receiver, const char *target,
                           EngineConnectionRow::Kind kind, bool toSignal, const QObject *from, const QObject *to,
                           const QMetaObject::Connection &made)
{
    Row row;
    row.sender = QString::fromLatin1(sender);
    row.signal = signal;
    row.receiver = QString::fromLatin1(receiver);
    row.target = target;
    row.kind = kind;
    row.toSignal = toSignal;
    row.byPointer = true;
    row.senderObject = from;
    row.receiverObject = to;
    // The objects are tested before the connection because callers pass an empty connection when
    // an object is missing; tested the other way round, an absent object would be recorded as
    // Failed and logged.
    if (!from || !to) {
        row.outcome = Row::Outcome::Absent;
        row.problem = QStringLiteral("%1 is not part of this engine").arg(!from ? row.sender : row.receiver);
    } else if (made) {
        row.outcome = Row::Outcome::Made;
    } else {
        // Both objects are there but connect returned nothing usable, so the row counts as Failed
        // and shows up in getFailedConnectionRows, like a row looked up by name.
        row.outcome = Row::Outcome::Failed;
        row.problem = QStringLiteral("the connection was refused");
        qCWarning(lcEngine).noquote() << "connection not made:" << row.text();
    }
    m_connectionRows << row;
}

// Copies out the rows that should exist but do not, in table order. Absent rows are left out, and
// before makeConnections has run the list is empty.
QList<EngineConnectionRow> Engine::getFailedConnectionRows() const
{
    QList<EngineConnectionRow> failed;
    for (const Row &row : m_connectionRows) {
        if (row.outcome == Row::Outcome::Failed)
            failed << row;
    }
    return failed;
}

// Builds the whole table. Qt calls the receivers of one signal in the order they were connected,
// so where a signal has several rows their sequence here is behaviour: moving a group can change
// who hears a change first. The objects must exist beforehand; m_pythonActions and m_debugger, for
// example, are set in connectControllerConnection, and while they are null the rows of
// "PythonActions" and "Debugger" are recorded as Absent.
void Engine::makeConnections()
{
    // A second call does nothing. The rows of makePointerConnections depend on this: unlike
    // addConnectionRow they remove no earlier connection, and those without the unique flag would
    // be doubled.
    if (m_connectionsMade)
        return;
    // Set before the rows are made and not taken back when some fail, so failed and absent rows
    // are not tried again by calling once more.
    m_connectionsMade = true;
    m_connectionRows.clear();

    // For names that follow the stem rule; the slot's name is derived, so a group is just a list
    // of signals. A new entry needs a slot of the same stem on the receiver.
    const auto sameSlot = [this](const char *s, const char *r, Kind k, Names names) {
        for (const char *n : names) {
            const QByteArray target = slotOfSameStem(n);
            addConnectionRow(s, n, r, target.constData(), k, false);
        }
    };
    // Relays: the receiver emits a signal of its own with the same name, and no slot runs in
    // between. The last argument makes findMethod look for a signal on the receiver.
    const auto sameSignal = [this](const char *s, const char *r, Kind k, Names names) {
        for (const char *n : names)
            addConnectionRow(s, n, r, n, k, true);
    };
    // For slots whose names do not follow from the signal, or that need an argument list of their
    // own.
    const auto toSlots = [this](const char *s, const char *r, Kind k, Pairs pairs) {
        for (const auto &p : pairs)
            addConnectionRow(s, p.first, r, p.second, k, false);
    };
    // Relays under another name, used where the receiver's signal is called differently from the
    // sender's.
    const auto toSignals = [this](const char *s, const char *r, Kind k, Pairs pairs) {
        for (const auto &p : pairs)
            addConnectionRow(s, p.first, r, p.second, k, true);
    };

    // ---- requests to the engine, each to the slot of its stem
    sameSlot("Engine", "Engine", A,
             {"setFloodEnable_SIG", "setMistEnable_SIG", "setSpindleState_SIG", "setSroValue_SIG", "jogEvent_SIG",
              "finishTestPointsGenerating_SIG", "setProfile_SIG", "runProbingScript_SIG", "setSimulatorType_SIG",
              "setSimulatorEnable_SIG", "saveLaserImage_SIG"});
    // Both ends are the engine, so an emit from the engine's thread runs the slot at once, while
    // one from another thread is queued to the engine's thread. In the queued case the argument
    // types must be known to Qt's meta-type system. The requests with a typed connection, such as
    // connectToDevice_SIG, are in makePointerConnections.
    sameSlot("Engine", "Engine", U,
             {"setIOValue_SIG",
              "loadGCodeFile_SIG",
              "updateView_SIG",
              "stopLoadingGCode_SIG",
              "executeMacro_SIG",
              "debug_SIG",
              "setCalcTime_SIG",
              "recalcGCodeTime_SIG",
              "enableRotAxis_SIG",
              "setDebugInConsole_SIG",
              "setDebugToFile_SIG",
              "setDebugByTcp_SIG",
              "setRotZPoint_SIG",
              "setMinUpRotSegAngle_SIG",
              "setDefaultPrecision_SIG",
              "setScreen_SIG",
              "setMinPolyAngle_SIG",
              "setFroForG0_SIG",
              "setDefaultFeedrate_SIG",
              "setDefaultSpindleSpeed_SIG",
              "setDefaultUnits_SIG",
              "setDefaultFro_SIG",
              "setDefaultSro_SIG",
              "setDefaultJogSpeed_SIG",
              "setDefaultJogStep_SIG",
              "setDefaultJogMode_SIG",
              "setParsFill_SIG",
              "setMaxDeviationXYZ_SIG",
              "setMaxDeviationABC_SIG",
              "setMaxGraphVelocity_SIG",
              "setZPointColorMin_SIG",
              "setZPointColorMax_SIG",
              "clearRealTraj_SIG",
              "setSafeZPosition_SIG",
              "executeGCodes_SIG",
              "stopStartTrajectory_SIG",
              "stopStopTrajectory_SIG",
              "setJogSpeed_SIG",
              "setJogMode_SIG",
              "pauseTrajectory_SIG",
              "executeHomingOnAllAxes_SIG",
              "executeHomingOnAxis_SIG",
              "setJogStep_SIG",
              "setFroSpeed_SIG",
              "makeTest_SIG",
              "setGCodeLineNr_SIG",
              "rewindTrajectory_SIG",
              "rewindTrajectoryFromTrajManager_SIG",
              "setEstopState_SIG",
              "startDeviceDiscover_SIG",
              "changeProfile_SIG",
              "setState_SIG",
              "mdiSegmentsFinished_SIG",
              "pathSegmentsFinished_SIG",
              "setMacroExecution_SIG",
              "setConfigurationFromConfigXml_SIG",
              "writeConfigurationToConfigXml_SIG",
              "setLaserImage_SIG",
              "closeGCodeFile_SIG",
              "startTrajectory_SIG",
              "stopTrajectory_SIG",
              "setProbingParams_SIG",
              "setAutotuningParams_SIG",
              "setParallelMoveParams_SIG",
              "loadLaserImageAndSet_SIG",
              "setBeforeStartTrajGcodeList_SIG",
              "reopenGCode_SIG",
              "setZerbinEnable_SIG",
              "runPyAction_SIG",
              "resetCoordTrans_SIG",
              "setLaserManualOut_SIG",
              "setLaserMode_SIG"});

    // ---- commands of the facade to the device object, which hands them to the driver core
    sameSignal("DeviceDelegat", "Device", U,
               {"executeProbing_SIG",
                "executeAutotuning_SIG",
                "setAxisExtRefSrc_SIG",
                "setAxisShortestWay_SIG",
                "setAxisDispRotAxis_SIG",
                "startJog_SIG",
                "stopJog_SIG",
                "startMPG_SIG",
                "stopMPG_SIG",
                "disconnectDevice_SIG",
                "startHomingAxis_SIG",
                "setAxisEnable_SIG",
                "setAxisType_SIG",
                "setAxisUseExtPoints_SIG",
                "setAxisPosLimitsEnable_SIG",
                "setAxisSmartLimitsEnable_SIG",
                "setAxisHomeToIndex_SIG",
                "setAxisPosLimitMax_SIG",
                "setAxisPosLimitMin_SIG",
                "setAxisHomeOffset_SIG",
                "setAxisHomingSpeed_SIG",
                "setAxisAfterHomingPosition_SIG",
                "setAxisHomingDirection_SIG",
                "resetAxisAllMotionKits_SIG",
                "setAxisMotionKitDesc_SIG",
                "resetAxisMotionKitDesc_SIG",
                "setSpindleMaxSpeed_SIG",
                "setSpindleSpeed_SIG",
                "setSpindlePercStart_SIG",
                "setSpindlePercAlarm_SIG",
                "spindleOff_SIG",
                "floodOff_SIG",
                "mistOff_SIG",
                "setMotionKitStepsPerUnit_SIG",
                "setMotionKitVelocityLimit_SIG",
                "setMotionKitAccelLimit_SIG",
                "setMotionKitJerkLimit_SIG",
                "setMotionKitEnableDelay_SIG",
                "setMotionKitDirection_SIG",
                "setMotionKitEncoderDirection_SIG",
                "setMotionKitSlaveCorrection_SIG",
                "setMotionKitResetDuration_SIG",
                "setMotionKitHomeSurroundIndexForbiden_SIG",
                "setMotionKitHomeSurroundIndexWarning_SIG",
                "setMotionKitStepsBetweenIndexes_SIG",
                "setMotionKitStepPolarNeg_SIG",
                "setMotionKitVirtLimitMinusSwPos_SIG",
                "setMotionKitVirtLimitPlusSwPos_SIG",
                "setMotionKitVirtHomeSwPos_SIG",
                "getTrajectorySyncEvent_SIG",
                "executeParalelMove_SIG",
                "resetMaxErr_SIG",
                "setDereferenceEnable_SIG",
                "setMotionKitPidSettings_SIG",
                "motionKitAutoZeroOffset_SIG",
                "stopDevice_SIG",
                "setScopeStreamSrc_SIG",
                "setProbingVelocity_SIG",
                "setEncoderChannelConfig_SIG",
                "setAxisDisableLimitsWhileHoming_SIG",
                "setAxisHomeReq_SIG",
                "setAxisHomeWithAll_SIG",
                "setAxisHomeOrder_SIG",
                "setMotionKitOutZeroOffset_SIG",
                "timeSync_SIG",
                "setMotionKitBacklashAmount_SIG",
                "setSpindleGearMinRPM_SIG",
                "setSpindleGearMaxRPM_SIG",
                "setSpindleGearRatio_SIG",
                "setSpindleGearFeedbackRatio_SIG",
                "setSpindleGearAcc_SIG",
                "setSpindleGearDecel_SIG",
                "setSpindleActualGearNr_SIG",
                "configurationFinished_SIG",
                "achievedOverridenFeedratePerc_SIG",
                "setProbeInputIndex_SIG",
                "stopAutotuningAxis_SIG",
                "stopParallelMoving_SIG",
                "stopHoming_SIG",
                "stopProbing_SIG",
                "discoverDevices_SIG",
                "setIOSignal_SIG",
                "resetIOSignal_SIG",
                "mpgCtlSetEnable_SIG",
                "mpgCtlSetIncrementValue_SIG",
                "setProbeProtectionEnable_SIG",
                "udpDiagReset_SIG"});
    // A command that starts the spindle, the flood or the mist is missing from the relays above on
    // purpose of the path it takes: those signals go to the engine's slots first, while the off
    // commands pass straight to the device.
    sameSignal("DeviceDelegat", "Device", A, {"enableCtrl_SIG"});
    // The points maker answers the link's free-places report on the link's thread: the answer
    // goes on to the link in that thread, never through the device model's (busy) thread, which
    // the link's cycle would otherwise wait for. The link's own relay queues it when another
    // thread sends points.
    sameSignal("DeviceDelegat", "Device", D, {"executePoints_SIG"});
    // Requests the engine has accepted, on to the device object.
    toSignals("Engine", "Device", U,
              {{"device_setIOValue_SIG", "setIOValue_SIG"},
               {"device_spindleOnCw_SIG", "spindleOnCw_SIG"},
               {"device_spindleOnCcw_SIG", "spindleOnCcw_SIG"},
               {"device_floodOn_SIG", "floodOn_SIG"},
               {"device_mistOn_SIG", "mistOn_SIG"}});
    // Here the facade is its own receiver. finishConnectionConfiguration, for example, emits
    // setSroValue_SIG on the facade to apply the default from the configuration, and this row
    // brings it to the facade's slot.
    toSlots("DeviceDelegat", "DeviceDelegat", U,
            {{"disableAllSoftLimits_SIG", "disableAllSoftLimits_SLOT"}, {"setSroValue_SIG", "setSroValue_SLOT"}});
    // First half of a two-step path: the engine's request becomes the facade's signal of the same
    // name, which a relay above hands on to the device. The event comes back as trajSyncEvent_SIG
    // from the facade.
    sameSignal("Engine", "DeviceDelegat", U, {"getTrajectorySyncEvent_SIG"});

    // ---- notifications of the device model
    toSlots("Device", "Engine", U,
            {{"ctrlStateChanged_SIG", "ctrlStateChanged_SLOT"},
             {"ctrlDisableAnswered_SIG", "ctrlDisableAnswered_SLOT"},
             {"connectionFinished_SIG", "connectionFinished_SLOT"},
             {"refPositionChanged_SIG", "deviceRefPositionChanged_SLOT"},
             {"resultantVelChanged_SIG", "resultantVelChanged_SLOT"},
             {"axisVelocityLimitChanged_SIG", "deviceAxisVelocityLimitChanged_SLOT"},
             {"axisAccelLimitChanged_SIG", "deviceAxisAccelLimitChanged_SLOT"},
             {"axisJerkLimitChanged_SIG", "deviceAxisJerkLimitChanged_SLOT"},
             {"axisHomeComplete_SIG", "axisHomeComplete_SLOT"},
             {"autotuningComplete_SIG", "autotuningComplete_SLOT"},
             {"axisJogComplete_SIG", "axisJogComplete_SLOT"},
             {"axisMpgComplete_SIG", "axisMpgComplete_SLOT"},
             {"emcyEStop_SIG", "emcyEStop_SLOT"},
             {"emcyDisconnected_SIG", "emcyDisconnected_SLOT"},
             {"emcyDrvFault_SIG", "emcyDrvFault_SLOT"},
             {"emcyPidFault_SIG", "emcyPidFault_SLOT"},
             {"emcyMKitFdbFault_SIG", "emcyMKitFdbFault_SLOT"},
             {"emcyMKitOutFault_SIG", "emcyMKitOutFault_SLOT"},
             {"emcyHwLimit_SIG", "emcyHwLimit_SLOT"},
             {"emcySigPortNotOperational_SIG", "emcySigPortNotOperational_SLOT"},
             {"emcyTrajProbingError_SIG", "emcyTrajProbingError_SLOT"},
             {"emcySpindleFault_SIG", "emcySpindleFault_SLOT"},
             {"emcyPSupplyFault_SIG", "emcyPSupplyFault_SLOT"},
             {"connectionLost_SIG", "connectionLost_SLOT"},
             // The device object's pin report across threads is its by-value form.
             {"ioPinValueChanged_SIG(IOPinDescVal)", "ioPinValueChanged_SLOT"},
             {"ptNrChanged_SIG", "ptNrChanged_SLOT"},
             {"nativeUnitsChanged_SIG", "deviceNativeUnitsChanged_SLOT"}});
    // The names differ on the two sides, so these need pairs: the device reports a request, and
    // the engine's slot of another name carries it out.
    toSlots("Device", "Engine", A,
            {{"mpgCtlStartMPGOnAxisRequested_SIG", "startMPGOnAxis_SLOT"},
             {"mpgCtlStopMPGOnAxisRequested_SIG", "stopMPGOnAxis_SLOT"},
             {"froValueChanged_SIG", "froValueChanged_SLOT"}});
    // Relayed only; no slot of the engine is tied to these two here.
    sameSignal("Device", "Engine", A, {"froEnabledChanged_SIG", "sroEnabledChanged_SIG"});
    sameSignal("Device", "Engine", U, {"assertInfoReceived_SIG"});
    // Requests made on the facade stop at the engine's slots instead of going to the device. The
    // way on is the engine's device_ signals: spindleOnCw_SIG arrives here, and
    // device_spindleOnCw_SIG is tied to the device's spindleOnCw_SIG above. Adding one of these
    // signals to the facade's relays to the device would bypass the engine.
    sameSlot("DeviceDelegat", "Engine", U,
             {"spindleOnCw_SIG", "spindleOnCcw_SIG", "floodOn_SIG", "mistOn_SIG", "setIOValue_SIG",
              "parallelMovingComplete_SIG"});
    sameSignal(
            "DeviceDelegat", "Engine", U,
            {"trajSyncEvent_SIG", "spindlePercStartAchieved_SIG", "zeroRefVelChanged_SIG", "spindleSpeedChanged_SIG"});
    // These two end at engine slots, unlike the relays above, so other parts of the program do not
    // hear them through a signal of the same name from this table.
    toSlots("DeviceDelegat", "Engine", A,
            {{"spindleAOAchieved_SIG", "spindleAOAchieved_SLOT"},
             {"spindleOutsChanged_SIG", "spindleOutsChanged_SLOT"}});
    // The size report takes the ordinary path and may be queued, while the free-places report
    // below is answered directly. The points maker can therefore be entered from two threads.
    toSlots("Device", "TrajectoryPointsMaker", U, {{"zerbinBufferSizeChanged_SIG", "zerbinBufferSizeChanged_SLOT"}});
    // Free places are answered at once in the link's thread, without a hop through a queue.
    toSlots("Device", "TrajectoryPointsMaker", D,
            {{"trajBufferAvailable_SIG", "deviceTrajectoryBufferAvailable_SLOT"}});
    // The alarm goes straight to the script actions, and no slot of the engine takes part in it.
    toSlots("DeviceDelegat", "PythonActions", U, {{"spindlePercAlarmOccur_SIG", "runSpindleRPMAlarmScripts_SLOT"}});
    toSlots("DeviceDelegat", "IoSignalManager", A, {{"ioSignalReleasedIoPin_SIG", "ioSignalReleasedIoPin_SLOT"}});

    // ---- jog settings, the feed override and the planner: relayed first, then taken
    sameSignal("Jog", "Engine", A, {"jogSpeedChanged_SIG", "jogStepChanged_SIG", "jogModeChanged_SIG"});
    // Speed and mode have a relay and a slot, and the relay was connected first, so a listener
    // called directly hears the change before the engine's slot has run. The step has a relay
    // only. The start and stop slots lack the usual suffix and so have to be written as pairs.
    toSlots("Jog", "Engine", A,
            {{"jogModeChanged_SIG", "jogModeChanged_SLOT"},
             {"jogSpeedChanged_SIG", "jogSpeedChanged_SLOT"},
             {"jogStart_SIG", "jogStart"},
             {"jogStop_SIG", "jogStop"}});
    // The regulator's general valueChanged_SIG gets a name that tells what changed. This relay
    // comes before the slot row for the same signal, so direct listeners hear the new value first.
    toSignals("froRegulator", "Engine", A, {{"valueChanged_SIG", "froSpeedChanged_SIG"}});
    toSlots("froRegulator", "Engine", A, {{"valueChanged_SIG", "froSpeedChanged_SLOT"}});
    // For the planner the slots are connected before the relays, the reverse of the jog rows: when
    // rotAxisChanged_SIG leaves the engine, the engine's own slot for it has already run, provided
    // both are delivered in the same way.
    sameSlot("TrajectoryManager", "Engine", A,
             {"segmentStarted_SIG", "rotAxisChanged_SIG", "rotZPointChanged_SIG", "minUpRotSegAngleChanged_SIG",
              "minPolyAngleChanged_SIG", "safeZPointChanged_SIG", "parsFillChanged_SIG", "froForG0Changed_SIG",
              "segBuildErr_SIG"});
    // segmentStarted_SIG and segBuildErr_SIG are not in this list and end at the engine's slots,
    // while trajpointsPut_SIG is here alone and has no slot.
    sameSignal("TrajectoryManager", "Engine", A,
               {"rotAxisChanged_SIG", "rotZPointChanged_SIG", "minUpRotSegAngleChanged_SIG", "minPolyAngleChanged_SIG",
                "safeZPointChanged_SIG", "parsFillChanged_SIG", "froForG0Changed_SIG", "trajpointsPut_SIG"});
    // Renamed because the engine's trajpointsPut_SIG already carries the planner's points; a
    // shared name would mix the two sources.
    toSignals("Tester", "Engine", A, {{"trajpointsPut_SIG", "testerTrajpointsPut_SIG"}});
    // The tester's G-code errors end in the same slot as the interpreter's, which are connected
    // further down.
    toSlots("Tester", "Engine", A,
            {{"testTimeChanged_SIG", "testTimeChanged_SLOT"}, {"gCodeError_SIG", "gCodeError_SLOT"}});

    // ---- general settings: the engine's relay, the device object's, then the engine's slot
    sameSignal("Configuration", "Engine", A,
               {"defaultUnitsChanged_SIG", "defaultFeedrateChanged_SIG", "defaultSpindleSpeedChanged_SIG",
                "defaultFroChanged_SIG", "defaultSroChanged_SIG", "defaultJogSpeedChanged_SIG",
                "defaultJogStepChanged_SIG", "defaultJogModeChanged_SIG", "maxGraphVelocityChanged_SIG",
                "zPointColorMinChanged_SIG", "zPointColorMaxChanged_SIG", "defaultPrecisionChanged_SIG",
                "offOutsInEstopChanged_SIG", "screenChanged_SIG"});
    // Second of three receivers of this signal, after the engine's relay and before its slot. A
    // receiver living in another thread gets it queued, so the sequence holds strictly only for
    // those called directly.
    sameSignal("Configuration", "Device", A, {"offOutsInEstopChanged_SIG"});
    toSlots("Configuration", "Engine", A, {{"offOutsInEstopChanged_SIG", "offOutsInEstopChanged_SLOT"}});

    // ---- script connections and Python (the console text is logged before it is relayed)
    toSlots("ExtMsgController", "Engine", A, {{"pyConsoleChanged_SIG", "debug_SLOT"}});
    // Pairs are used throughout because several names gain a prefix, which keeps this controller's
    // password and connection switch recognisable among the engine's signals, and
    // commandExecutorsCountChanged has no suffix at all.
    toSignals("ExtMsgController", "Engine", A,
              {{"commandExecutorsCountChanged", "commandExecutorsCountChanged"},
               {"pyConsoleChanged_SIG", "pyConsoleChanged_SIG"},
               {"passwordChanged_SIG", "extMsgControllerPasswordChanged_SIG"},
               {"extConnEnableChanged_SIG", "extMsgControllerExtConnEnableChanged_SIG"},
               {"actStateChanged_SIG", "actStateChanged_SIG"},
               {"actStartSourceChanged_SIG", "actStartSourceChanged_SIG"},
               {"actExecCntChanged_SIG", "actExecCntChanged_SIG"}});
    // The slot exists with and without the leading int, so the row names the form it wants. The
    // signal is written bare, which the lookup accepts only while this sender has a single form of
    // it.
    toSlots("GuiPythonActions", "Engine", U, {{"scriptFinished_SIG", "scriptFinished_SLOT(int,StopActSource,bool)"}});
    // connectControllerConnection has already made this same connection by signature. The row
    // removes that one and makes its own, so a finished script is reported once.
    toSlots("PythonActions", "Engine", U, {{"scriptFinished_SIG", "scriptFinished_SLOT(int,StopActSource,bool)"}});
    // This sender is tied to the form without the int, on both sides; the arguments are spelled
    // out because either name could otherwise mean another overload.
    toSlots("ExtMsgController", "Engine", U,
            {{"scriptFinished_SIG(StopActSource,bool)", "scriptFinished_SLOT(StopActSource,bool)"}});
    // The relay is connected before the slot row for the same signal, so a direct listener hears
    // of the new state before the engine's slot has dealt with it.
    sameSignal("Python", "Engine", A, {"pyStateChanged_SIG"});
    toSlots("Python", "Engine", A, {{"pyStateChanged_SIG", "pyStateChanged_SLOT"}});
    toSlots("Python", "Engine", U,
            {{"scriptFinished_SIG(int,StopActSource,bool)", "scriptFinished_SLOT(int,StopActSource,bool)"}});
    // Only the notifications are here. The matching requests, setSimulatorType_SIG and
    // setSimulatorEnable_SIG, go to slots of the engine in the first group.
    sameSignal("ZerbinSimulatorManager", "Engine", A, {"simulatorTypeChanged_SIG", "simulatorEnableChanged_SIG"});

    // ---- the interpreter, the logging hub, the tester and the value stores
    sameSlot("Interpreter", "Engine", A,
             {"gCodeError_SIG", "changeCoordTrans_SIG", "changeAxesDirs_SIG", "grindInSafeArea_SIG"});
    // The interpreter's progress and file reports pass through unchanged, while its errors and
    // coordinate changes are handled by the slots above and are not relayed under their own names
    // here.
    sameSignal("Interpreter", "Engine", A,
               {"buildingSegmentsProgress_SIG", "optymalizationProgress_SIG", "loadingGCodeProgress_SIG",
                "minMaxPositionsChanged_SIG", "configCamInterpreter_SIG", "actualGCodeLineChanged_SIG",
                "fileChanged_SIG", "gcodeFileClosed_SIG", "showLaserImage_SIG"});
    sameSignal("Debugger", "Engine", U,
               {"showInConsoleTextField_SIG", "debugInConsoleChanged_SIG", "debugToFileChanged_SIG",
                "debugByTcpChanged_SIG"});
    // Both are questions from the hub, and the answers return through the "Engine" to "Debugger"
    // rows below. For a frame, debugGeneralFrameRequest_SLOT first stores the readings in the hub
    // and then emits debugSendGeneralFrame_SIG; for the directory, getProfileDirectory_SLOT emits
    // profileDirectory_SIG with the path.
    toSlots("Debugger", "Engine", U,
            {{"generalFrameRequest_SIG", "debugGeneralFrameRequest_SLOT"},
             {"getProfileDirectory_SIG", "getProfileDirectory_SLOT"}});
    sameSignal("Tester", "Engine", U,
               {"generatingTestPointsStarted_SIG", "generatingTestPointsFinished_SIG", "calcTimeChanged_SIG"});
    // Follows the relay of the same signal, so the engine's slot comes second after any listener
    // that is called directly.
    toSlots("Tester", "Engine", U, {{"generatingTestPointsFinished_SIG", "generatingTestPointsFinished_SLOT"}});
    sameSignal("CoorsTranslationManager", "Engine", U, {"coordTransChanged_SIG"});
    sameSignal("GCodeFileManager", "Engine", A, {"lastUsedGCodeList_SIG"});
    // Names are compared letter for letter at run time, and the compiler does not check them. A
    // change to the spelling of valueChangd_SIG or defaultDeviceMavChanged_SIG has to be made here
    // and at the declaration together, or the row ends as Failed.
    toSignals(
            "defaultDeviceMacString", "Engine", A,
            {{"valueChangd_SIG", "defaultDeviceMavChanged_SIG"}, {"emitSimpleConfig_SIG", "emitDefaultDeviceMac_SIG"}});
    // For this store only the emitted value is relayed; a change of the value has no row here.
    toSignals("lastGCodePathString", "Engine", A, {{"emitSimpleConfig_SIG", "emitLastGCodePath_SIG"}});

    // ---- parameters
    toSlots("Params", "Engine", U,
            {{"baseUnitsChanged_SIG", "paramsBaseUnitsChanged_SLOT"},
             {"feedrateChanged_SIG", "feedrateChanged_SLOT"},
             {"spindleSpeedChanged_SIG", "spindleSpeedChanged_SLOT"},
             {"laserManualOutChanged_SIG", "laserManualOutChanged_SLOT"},
             {"laserModeChanged_SIG", "laserModeChanged_SLOT"}});
    // The first entry names its argument, so the derived slot is workOffsetChanged_SLOT(Vector6)
    // and both ends are matched exactly. The other two are found by name alone.
    sameSlot("Params", "Engine", A, {"workOffsetChanged_SIG(Vector6)", "savedParamChanged_SIG", "paramChanged_SIG"});
    // The two sides differ in one name: the engine's signal for the XYZ deviation is plain
    // maxDeviationChanged_SIG, while the ABC one keeps its letters.
    toSignals("Params", "Engine", A,
              {{"maxDeviationXYZChanged_SIG", "maxDeviationChanged_SIG"},
               {"maxDeviationABCChanged_SIG", "maxDeviationABCChanged_SIG"}});

    // ---- laser image, start-from-line settings and acts
    sameSignal("LaserManager", "Engine", A,
               {"laserBrightnessChanged_SIG", "laserContrastChanged_SIG", "laserBWThresholdChanged_SIG",
                "laserBWChanged_SIG", "laserProportionChanged_SIG", "laserWidthChanged_SIG", "laserHeightChanged_SIG",
                "laserLineHeightChanged_SIG", "laserGTVChanged_SIG", "laserDirChanged_SIG",
                "laserImageDefaultIsSet_SIG", "laserGTVDefaultIsSet_SIG", "laserImageLoaded_SIG",
                "laserImageRefused_SIG", "laserImageUpdated_SIG", "laserImageSaved_SIG"});
    // The prefix keeps general names such as modeChanged_SIG apart from the engine's other
    // signals. Each of these notifications has its request in the "Engine" to "StartTrajManager"
    // group below, so a new setting needs a row in both.
    toSignals("StartTrajManager", "Engine", A,
              {{"modeChanged_SIG", "STMModeChanged_SIG"},
               {"accessChanged_SIG", "STMAccessChanged_SIG"},
               {"showWindowChanged_SIG", "STMShowWindowChanged_SIG"},
               {"spindleOnChanged_SIG", "STMSpindleOnChanged_SIG"},
               {"floodOnChanged_SIG", "STMFloodOnChanged_SIG"},
               {"mistOnChanged_SIG", "STMMistOnChanged_SIG"},
               {"safeZPosChanged_SIG", "STMSafeZPosChanged_SIG"},
               {"spindleOffChanged_SIG", "STMSpindleOffChanged_SIG"},
               {"coolOffChanged_SIG", "STMCoolOffChanged_SIG"},
               {"showPrevViewChanged_SIG", "STMShowPrevViewChanged_SIG"}});
    toSlots("ActManager", "Engine", U, {{"startActionResult_SIG", "startActionResult_SLOT"}});
    // The engine's three act signals are fed by four senders: this one, both script action objects
    // and the script controller. A listener can tell them apart only by the arguments, not by the
    // signal.
    sameSignal("ActManager", "Engine", A,
               {"actStateChanged_SIG", "actStartSourceChanged_SIG", "actExecCntChanged_SIG"});
    sameSignal("PythonActions", "Engine", A,
               {"actStateChanged_SIG", "actStartSourceChanged_SIG", "actExecCntChanged_SIG"});
    sameSignal("GuiPythonActions", "Engine", A,
               {"actStateChanged_SIG", "actStartSourceChanged_SIG", "actExecCntChanged_SIG"});

    // ---- the engine's requests forwarded to its objects
    // The points debug file first, then the diagnostics dump.
    toSlots("Engine", "TrajectoryPointsMaker", U, {{"makePointsDbgFile_SIG", "makePtDbgFile_SLOT"}});
    // connectionLost_SLOT emits this signal with the reason of the loss, so a lost link sets off
    // both writers. Their sequence comes from the order of these two rows.
    toSlots("Engine", "DiagnosticManager", U, {{"makePointsDbgFile_SIG", "saveFile_SLOT"}});
    // The password itself goes to the controller by a direct call (setExtMsgControllerPassword),
    // never in a signal.
    toSignals("Engine", "ExtMsgController", A, {{"setExtMsgControllerExtConnEnable_SIG", "setExtConnEnable_SIG"}});
    // debugEstablishConnection_SIG is true only after a connection has been configured, and false
    // from disconnectDevice and connectionLost_SLOT. The hub's getProfileDirectory_SLOT receives
    // the answer to its own question, not the question.
    toSlots("Engine", "Debugger", U,
            {{"debugSendGeneralFrame_SIG", "sendGeneralFrame_SLOT"},
             {"debugEstablishConnection_SIG", "setDeviceConnected_SLOT"},
             {"profileDirectory_SIG", "getProfileDirectory_SLOT"}});
    // Adding and copying may be queued when the actions live in another thread, so a caller there
    // must not expect the result when the emit returns.
    toSlots("Engine", "PythonActions", A,
            {{"addPythonAction_SIG", "addPythonAction_SLOT"}, {"copyPythonAction_SIG", "copyPythonAction_SLOT"}});
    // Runs in the emitting thread: the caller sees the action gone when the emit returns.
    toSlots("Engine", "PythonActions", D, {{"deletePythonAction_SIG", "deletePythonAction_SLOT"}});
    // The list itself comes back through the lastUsedGCodeList_SIG relay above.
    toSlots("Engine", "GCodeFileManager", A,
            {{"addNewLastUsedGCodeFile_SIG", "addNewLastUsedGCodeFile_SLOT"},
             {"emitLastUsedGCodeList_SIG", "emitLastUsedGCodeList_SLOT"}});
    // Both value stores have the same two slots, so the receiver's name in the row alone decides
    // which value is read or set. Exchanging the two names would still connect without an error.
    toSlots("Engine", "defaultDeviceMacString", A,
            {{"requestDefaultDeviceMac_SIG", "requestSimpleConfig_SLOT"},
             {"setDefaultDeviceMac_SIG", "setSimpleConfig_SLOT"}});
    toSlots("Engine", "lastGCodePathString", A,
            {{"requestLastGCodePath_SIG", "requestSimpleConfig_SLOT"},
             {"setLastGCodePath_SIG", "setSimpleConfig_SLOT"}});
    // Image settings go straight to the laser manager. Requests that concern the engine too, such
    // as setLaserImage_SIG and loadLaserImageAndSet_SIG, are tied to the engine's slots in the
    // first group instead.
    sameSlot("Engine", "LaserManager", A,
             {"updateLaserImage_SIG", "loadLaserImage_SIG", "setLaserBrightness_SIG", "setLaserContrast_SIG",
              "setLaserBWThreshold_SIG", "setLaserBW_SIG", "setLaserProportion_SIG", "setLaserWidth_SIG",
              "setLaserHeight_SIG", "setLaserLineHeight_SIG", "setLaserGTV_SIG", "setLaserDir_SIG",
              "setLaserImageDefault_SIG", "setLaserGTVDefault_SIG"});
    toSlots("Engine", "StartTrajManager", A,
            {{"setSTMMode_SIG", "setMode_SLOT"},
             {"setSTMAccess_SIG", "setAccess_SLOT"},
             {"setSTMShowWindow_SIG", "setShowWindow_SLOT"},
             {"setSTMSpindleOn_SIG", "setSpindleOn_SLOT"},
             {"setSTMFloodOn_SIG", "setFloodOn_SLOT"},
             {"setSTMMistOn_SIG", "setMistOn_SLOT"},
             {"setSTMSafeZPos_SIG", "setSafeZPos_SLOT"},
             {"setSTMSpindleOff_SIG", "setSpindleOff_SLOT"},
             {"setSTMCoolOff_SIG", "setCoolOff_SLOT"},
             {"setSTMShowPrevView_SIG", "setShowPrevView_SLOT"}});
    // The request goes out here, and the change returns as offOutsInEstopChanged_SIG through the
    // three Configuration rows above.
    toSlots("Engine", "Configuration", A, {{"setOffOutsInEstop_SIG", "setOffOutsInEstop_SLOT"}});
    // Act starts pass the engine's own slot first: once the engine's stop has begun it refuses
    // them (and answers a waiting parallel move) instead of handing them to the act manager.
    toSlots("Engine", "Engine", U, {{"startAct_SIG(ActId,ActSource)", "startAct_SLOT(ActId,ActSource)"}});
    // The argument list decides the path of startAct_SIG: with two arguments it ends at the
    // engine's slot, with the additional QString it goes to the act manager. Dropping the lists
    // would leave the lookup without a definite form.
    toSlots("Engine", "ActManager", U,
            {{"startAct_SIG(ActId,ActSource,QString)", "startAct_SLOT(ActId,ActSource,QString)"},
             {"stopAct_SIG", "stopAct_SLOT"}});
    // A stop asked for by the script actions reaches the same slot as one asked for by the engine.
    toSlots("PythonActions", "ActManager", U, {{"stopAct_SIG", "stopAct_SLOT"}});

    // Comes last, so that these rows follow all the rows looked up by name in m_connectionRows.
    makePointerConnections();
}

// Makes the connections whose methods are named in code, so the compiler checks that they exist
// and fit, and records each as a row. Every connect is written as an argument and has therefore
// already run when addPointerRow is entered.
void Engine::makePointerConnections()
{
    Device *d = m_device;
    // Without a device no connect is tried: an empty connection goes in with the null sender, and
    // the row is recorded as Absent instead of Qt warning about a null object.
    addPointerRow(
            "Device", "emcyHomingError_SIG", "Engine", "emcyHomingError_SLOT", U, false, d, this,
            d ? connect(d, &Device::emcyHomingError_SIG, this, &Engine::emcyHomingError_SLOT, Qt::UniqueConnection)
              : QMetaObject::Connection());
    // Connected without the unique flag, so the guard at the start of makeConnections is what
    // keeps this error from being delivered twice.
    addPointerRow("Device", "emcyMKitVelError_SIG", "Engine", "emcyMKitVelError_SLOT", A, false, d, this,
                  d ? connect(d, &Device::emcyMKitVelError_SIG, this, &Engine::emcyMKitVelError_SLOT)
                    : QMetaObject::Connection());
    // Both ends are the engine itself, so no null test is needed. The slot drops a null address, a
    // missing device and any request made while stopping, and otherwise emits the device's own
    // connectToDevice_SIG.
    addPointerRow(
            "Engine", "connectToDevice_SIG", "Engine", "connectToDevice_SLOT", U, false, this, this,
            connect(this, &Engine::connectToDevice_SIG, this, &Engine::connectToDevice_SLOT, Qt::UniqueConnection));
    addPointerRow(
            "Engine", "setForceDarkMode_SIG", "Engine", "setForceDarkMode_SLOT", U, false, this, this,
            connect(this, &Engine::setForceDarkMode_SIG, this, &Engine::setForceDarkMode_SLOT, Qt::UniqueConnection));
    // The way back for the request above: the configuration's signal is tied to the engine's
    // signal, with no slot between them.
    addPointerRow("Configuration", "forceDarkModeChanged_SIG", "Engine", "forceDarkModeChanged_SIG", U, true,
                  m_configuration, this,
                  m_configuration ? connect(m_configuration, &Configuration::forceDarkModeChanged_SIG, this,
                                            &Engine::forceDarkModeChanged_SIG, Qt::UniqueConnection)
                                  : QMetaObject::Connection());
    addPointerRow("Device", "hfInfoReceived_SIG", "Engine", "hfInfoReceived_SIG", U, true, d, this,
                  d ? connect(d, &Device::hfInfoReceived_SIG, this, &Engine::hfInfoReceived_SIG, Qt::UniqueConnection)
                    : QMetaObject::Connection());
    // The torch-height slots of the engine are looked up by name until they are part of it; the
    // rows still count among the typed ones.
    const int before = m_connectionRows.size();
    // This row goes through addConnectionRow, so it is the one here whose methods are checked at
    // run time; without a torch-height controller it is recorded as Absent.
    addConnectionRow("THCController", "thcStateChanged_SIG", "Engine", "thcStateChanged_SLOT", A, false);
    // The torch-on detector of the torch-height controller: a torch that goes out holds the run.
    TorchOnViewer *torch = getThcController() ? getThcController()->getTorchOnViewer() : nullptr;
    // The detector has no name in connectionObject, so its pointer is handed over directly. It is
    // null when the controller is missing as well as when the controller has no detector, and both
    // cases give an Absent row.
    addPointerRow("TorchOnViewer", "torchIsOnChanged_SIG", "Engine", "thcTorchSignalOnChanged_SLOT", A, false, torch,
                  this,
                  torch ? connect(torch, &TorchOnViewer::torchIsOnChanged_SIG, this,
                                  &Engine::thcTorchSignalOnChanged_SLOT, Qt::UniqueConnection)
                        : QMetaObject::Connection());
    // Marks the rows added since the count was taken: with 400 rows before, the indexes 400 and
    // 401. addPointerRow has already set the flag on its own row, so the loop changes only the one
    // looked up by name.
    for (int i = before; i < m_connectionRows.size(); ++i)
        m_connectionRows[i].byPointer = true;
}
