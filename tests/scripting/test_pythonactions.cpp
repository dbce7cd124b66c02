/*
 * Feeds a PythonActions list with configuration nodes, pin and parameter values, events and model
 * calls, and checks which actions it starts, stops, numbers and saves. The fixture's factory hands
 * the list recording actions that go to Run when started and stay there until the test calls
 * finish(), so the test decides how long an action is busy. Starts and stops pile up in lists on
 * the action, which the tests compare with the expected sources. Rows count from 0 and follow the
 * order of adding, while action numbers count from 1 and are reused.
 */
#include "config/configlist.h"
#include "scripting/blockedtimer.h"
#include "scripting/pythonactions.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "support/testutil.h"

// The list's own rules (numbering, configuration, sets, watchers, runners) over actions that
// record their starts instead of running a script; the runs of real scripts are in
// test_pythonaction.cpp.

namespace {

// A stop is only noted and does not end the run; finish() is what brings the action back to Idle.
class RecordingAction : public IPythonAction
{
public:
    using IPythonAction::IPythonAction;

    // Refuses a start when the action is busy, has no script name or is switched off, and then
    // records nothing. An accepted start leaves the action in Run, so a second one is refused
    // until finish().
    bool startAct(const ActSource &src) override
    {
        if (!isReadyToWork() || getScriptName().isEmpty() || !isOn())
            return false;
        starts.append(src);
        setActState(ActState::Run, getScriptName());
        applyStartSource(src);
        return true;
    }
    void startAct_SLOT() override { startAct(getStartSource()); }
    void stopAct(const StopActSource &src) override { stops.append(src); }
    // May be called on an action that is already idle; the watcher tests do so after each value,
    // whether or not it started a run.
    void finish() { setActState(ActState::Idle, QString()); }

    QList<ActSource> starts;
    QList<StopActSource> stops;
};

class RecordingFactory : public IPythonActionFactory
{
public:
    QSharedPointer<IPythonAction> createAction(int nr, QObject *parent) override
    {
        auto action = QSharedPointer<RecordingAction>::create(nr, parent);
        created.append(action);
        return action;
    }
    // Weak pointers, so that the factory does not keep a deleted action alive.
    QList<QWeakPointer<RecordingAction>> created;
};

// The cast is unchecked. It holds because the actions in these tests come from RecordingFactory,
// which creates nothing else.
RecordingAction *rec(const QSharedPointer<IPythonAction> &a)
{
    return static_cast<RecordingAction *>(a.data());
}

IOPinDescriptor pin(IOPortType type, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), type, InputPort), nr);
}

// Builds a node shaped like a saved action, with one child per name and value. The caller owns the
// result until it is added to a parent.
ConfigList *item(const QString &name, const QList<QPair<QString, QString>> &values)
{
    auto *node = new ConfigList(name);
    for (const auto &v : values)
        node->addChild(new ConfigList(v.first, v.second));
    return node;
}

struct Fixture
{
    // The list's shared pointer owns the factory; the raw member is a view of it that is valid as
    // long as the list holds it. The member order matters, since factory must be set before list
    // is built from it.
    Fixture() : factory(new RecordingFactory), list(QSharedPointer<IPythonActionFactory>(factory)) { }
    // An action switched on, with a script, of the given kind.
    QSharedPointer<IPythonAction> add(PYTHON_ACTION_TYPE type, const QString &name = QString())
    {
        // The setters below can themselves record stops, so a test that counts stops clears that
        // record after adding.
        list.addPythonAction_SLOT();
        const QSharedPointer<IPythonAction> a = list.getAction(list.rowCount() - 1);
        a->setScriptName(QStringLiteral("script"));
        if (!name.isEmpty())
            a->setName(name);
        a->setActionType(type);
        a->setOn(true);
        return a;
    }
    RecordingFactory *factory;
    PythonActions list;
};

} // namespace

TEST(PythonActions, LoadingRenumbersSkipsForeignItemsAndAddingReusesTheLowestFreeNumber)
{
    Fixture f;
    auto *root = new ConfigList(QStringLiteral("Engine"));
    auto *node = new ConfigList(QStringLiteral("pyActions"));
    root->addChild(node);
    // Of the five items two survive: "pyAction_7" gets number 1 and "pyAction_1" number 2, in file
    // order. They keep their configuration names, so name and number no longer agree.
    node->addChild(item(QStringLiteral("pyAction_7"), {{"scriptName", "a"}, {"actionType", "START_TRAJECTORY"}}));
    node->addChild(item(QStringLiteral("other"), {{"scriptName", "b"}}));
    node->addChild(item(QStringLiteral("pyAction_x"), {{"scriptName", "c"}}));
    node->addChild(item(QStringLiteral("pyAction_3"), {})); // no kind, no script: dropped
    node->addChild(item(QStringLiteral("pyAction_1"), {{"scriptName", "d"}}));
    f.list.setConfig(root);
    ASSERT_EQ(f.list.rowCount(), 2);
    EXPECT_EQ(f.list.getAction(0)->getNr(), 1);
    EXPECT_EQ(f.list.getAction(0)->getConfigName(), QStringLiteral("pyAction_7"));
    EXPECT_EQ(f.list.getAction(1)->getNr(), 2);
    EXPECT_EQ(f.list.getAction(1)->getConfigName(), QStringLiteral("pyAction_1"));
    EXPECT_EQ(f.list.getSpecificActions(int(PYTHON_ACTION_TYPE::START_TRAJECTORY)).size(), 1);

    // Numbers 1 and 2 are held, 7 and 1 are configuration names: the lowest free one is 3.
    f.list.addPythonAction_SLOT();
    // The dropped item "pyAction_3" was never taken over, so both its number and its name are
    // free.
    EXPECT_EQ(f.list.getAction(2)->getNr(), 3);
    EXPECT_EQ(f.list.getAction(2)->getConfigName(), QStringLiteral("pyAction_3"));
    EXPECT_EQ(f.list.getAction(2)->getName(), QStringLiteral("pyAction_3"));
    EXPECT_EQ(f.list.getAction(2)->getAct()->getActId(), ActId(ActType::pythonAction, 3));
    EXPECT_EQ(f.list.getAction(2)->getActionType(), PYTHON_ACTION_TYPE::NONE);
    EXPECT_FALSE(f.list.getAction(2)->isOn());

    // A deleted action's number is free again; a configuration without the node changes nothing.
    f.list.deletePythonAction_SLOT(1);
    // Row 1 held number 2. After its removal number 3 moves up to row 1, and the new action is
    // appended as row 2 with the freed number 2.
    f.list.addPythonAction_SLOT();
    EXPECT_EQ(f.list.getAction(2)->getNr(), 2);
    ConfigList empty(QStringLiteral("Engine"));
    f.list.setConfig(&empty);
    EXPECT_EQ(f.list.rowCount(), 3);
    delete root;
}

TEST(PythonActions, NumbersStayBelowTheScriptSlotRange)
{
    Fixture f;
    // Fills the list until the highest number is in use; the numbers run from 1 without gaps, so
    // the last row carries kMaxActionNr itself.
    for (int i = 0; i < PythonActions::kMaxActionNr; ++i)
        f.list.addPythonAction_SLOT();
    ASSERT_EQ(f.list.rowCount(), PythonActions::kMaxActionNr);
    EXPECT_EQ(f.list.getAction(PythonActions::kMaxActionNr - 1)->getNr(), PythonActions::kMaxActionNr);
    // On a full list both adding and copying must leave the row count as it is.
    f.list.addPythonAction_SLOT();
    f.list.copyPythonAction_SLOT(0);
    EXPECT_EQ(f.list.rowCount(), PythonActions::kMaxActionNr);

    // A profile with more items keeps the first 999.
    Fixture g;
    auto node = std::make_unique<ConfigList>(QStringLiteral("pyActions"));
    for (int i = 1; i <= PythonActions::kMaxActionNr + 2; ++i)
        node->addChild(item(QStringLiteral("pyAction_%1").arg(i), {{"scriptName", "s"}}));
    // The "pyActions" node is passed directly here, while the loading test passes its parent;
    // setConfig() has to accept both.
    g.list.setConfig(node.get());
    EXPECT_EQ(g.list.rowCount(), PythonActions::kMaxActionNr);
}

TEST(PythonActions, SettingsRoundTripThroughARealProfileFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    {
        // The scope destroys the list and its configuration tree before the file is read, so the
        // values checked later can only come from disk.
        Fixture f;
        auto a = f.add(PYTHON_ACTION_TYPE::IO_CHANGE, QStringLiteral("watch"));
        a->setIoPinDescriptor(pin(AnalogPort, 3));
        a->setIoChange(IO_CHANGE_TYPE::REACH_LEVEL_DOWN);
        a->setIoLevel(2.5);
        a->setStoppedByStopBtn(true);
        auto b = f.add(PYTHON_ACTION_TYPE::TIMER);
        b->setTimerTime(0.1234);
        b->setOn(false);
        auto c = f.add(PYTHON_ACTION_TYPE::PARAM_CHANGE);
        c->setParamNumber(5301);
        c->setParamChange(IO_CHANGE_TYPE::UP);
        c->setParamLevel(0.1);
        // Removes the timer action in row 1. The saved names are then "pyAction_1" and
        // "pyAction_3", a gap that loading has to close in the numbers.
        f.list.deletePythonAction_SLOT(1);
        ConfigList root(QStringLiteral("Engine"));
        root.addChild(f.list.getConfig());
        ASSERT_TRUE(root.write(path));
    }
    ConfigList read;
    ASSERT_TRUE(read.read(path));
    Fixture f;
    f.list.setConfig(&read);
    ASSERT_EQ(f.list.rowCount(), 2);
    const auto a = f.list.getAction(0);
    EXPECT_EQ(a->getNr(), 1);
    EXPECT_EQ(a->getName(), QStringLiteral("watch"));
    EXPECT_EQ(a->getScriptName(), QStringLiteral("script"));
    EXPECT_EQ(a->getActionType(), PYTHON_ACTION_TYPE::IO_CHANGE);
    EXPECT_EQ(a->getIoPinDescriptor().toString(), pin(AnalogPort, 3).toString());
    EXPECT_TRUE(a->getIoPinDescriptor() == pin(AnalogPort, 3));
    EXPECT_EQ(a->getIoChange(), IO_CHANGE_TYPE::REACH_LEVEL_DOWN);
    EXPECT_EQ(a->getIoLevel(), 2.5);
    EXPECT_TRUE(a->isOn());
    EXPECT_TRUE(a->isStoppedByStopBtn());
    // The stop button flag is also kept as stop reasons in the act, and loading must restore those
    // along with the flag.
    EXPECT_TRUE(a->getAct()->hasStopReason(ActStopReason::engineStateChangedToEstop));
    // The third action was saved as "pyAction_3" and is renumbered to 2.
    const auto c = f.list.getAction(1);
    EXPECT_EQ(c->getNr(), 2);
    EXPECT_EQ(c->getConfigName(), QStringLiteral("pyAction_3"));
    EXPECT_EQ(c->getParamNumber(), 5301);
    EXPECT_EQ(c->getParamChange(), IO_CHANGE_TYPE::UP);
    // 0.1 has no exact binary form, so equality holds only if the file carries enough digits to
    // give back the same double. The 2.5 above is exact and would not show a loss.
    EXPECT_EQ(c->getParamLevel(), 0.1);
    EXPECT_EQ(f.list.getSpecificActions(int(PYTHON_ACTION_TYPE::PARAM_CHANGE)).size(), 1);
    EXPECT_EQ(f.list.getSpecificActions(int(PYTHON_ACTION_TYPE::IO_CHANGE)).size(), 1);
}

TEST(PythonActions, BadProfileValuesAreRefusedAndTheSettingKeepsItsValue)
{
    Fixture f;
    auto node = std::make_unique<ConfigList>(QStringLiteral("pyActions"));
    // A script name with path parts is refused, yet the item is kept because it has a valid kind.
    // The slash makes the display name fall back to the configuration name, and the numbers that
    // are not finite leave the defaults in place.
    node->addChild(item(QStringLiteral("pyAction_1"), {{"scriptName", "../../evil"},
                                                       {"name", "a/b"},
                                                       {"actionType", "TIMER"},
                                                       {"timerTime", "nan"},
                                                       {"ioLevel", "inf"},
                                                       {"paramLevel", "-inf"},
                                                       {"ioChange", "REACH_LEVEL_SIDEWAYS"}}));
    // The reverse case: the kind is unknown and ends as NONE, but the script name keeps the item
    // in the list.
    node->addChild(item(QStringLiteral("pyAction_2"), {{"scriptName", "ok"}, {"actionType", "77"}}));
    f.list.setConfig(node.get());
    ASSERT_EQ(f.list.rowCount(), 2);
    const auto a = f.list.getAction(0);
    EXPECT_EQ(a->getScriptName(), QString());
    EXPECT_EQ(a->getName(), QStringLiteral("pyAction_1"));
    EXPECT_EQ(a->getActionType(), PYTHON_ACTION_TYPE::TIMER);
    EXPECT_EQ(a->getTimerTime(), IPythonAction::kMinTimerTime);
    EXPECT_EQ(a->getIoLevel(), 0.0);
    EXPECT_EQ(a->getParamLevel(), 0.0);
    EXPECT_EQ(a->getIoChange(), IO_CHANGE_TYPE::CHANGE);
    EXPECT_EQ(f.list.getAction(1)->getActionType(), PYTHON_ACTION_TYPE::NONE);

    // The setters refuse the same, and clamp to their least values.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with any bound, so clamping alone could let it through. Infinity is
    // refused as well, not turned into a longest period.
    a->setTimerTime(nan);
    a->setTimerTime(std::numeric_limits<double>::infinity());
    EXPECT_EQ(a->getTimerTime(), IPythonAction::kMinTimerTime);
    // A finite value below the minimum is raised to it, unlike the two refused values above.
    a->setTimerTime(0.01);
    EXPECT_EQ(a->getTimerTime(), IPythonAction::kMinTimerTime);
    a->setIoLevel(-3);
    EXPECT_EQ(a->getIoLevel(), IPythonAction::kMinIoLevel);
    // A script name must be a plain file name: a separator or ".." makes the setter return false.
    EXPECT_FALSE(a->setScriptName(QStringLiteral("sub/x")));
    EXPECT_FALSE(a->setScriptName(QStringLiteral("..")));
    EXPECT_TRUE(a->setScriptName(QStringLiteral("fine")));
}

TEST(PythonActions, CopyTakesTheTriggerSettingsButNotNameOnFlagOrStopButtons)
{
    Fixture f;
    auto a = f.add(PYTHON_ACTION_TYPE::PARAM_CHANGE, QStringLiteral("orig"));
    a->setParamNumber(12);
    a->setParamLevel(3);
    a->setStoppedByStopBtn(true);
    // These two are the watcher's memory. The copy takes them over, so its next change is measured
    // from 4 and no first value has to be recorded again.
    a->setLastValue(4);
    a->setValueInitialized(true);
    f.list.copyPythonAction_SLOT(0);
    ASSERT_EQ(f.list.rowCount(), 2);
    const auto copy = f.list.getAction(1);
    EXPECT_EQ(copy->getNr(), 2);
    EXPECT_EQ(copy->getName(), QStringLiteral("pyAction_2"));
    EXPECT_EQ(copy->getActionType(), PYTHON_ACTION_TYPE::PARAM_CHANGE);
    EXPECT_EQ(copy->getScriptName(), QStringLiteral("script"));
    EXPECT_EQ(copy->getParamNumber(), 12);
    EXPECT_EQ(copy->getParamLevel(), 3);
    EXPECT_EQ(copy->getLastValue(), 4);
    EXPECT_TRUE(copy->isValueInitialized());
    EXPECT_FALSE(copy->isOn());
    EXPECT_FALSE(copy->isStoppedByStopBtn());
    EXPECT_EQ(f.list.getSpecificActions(int(PYTHON_ACTION_TYPE::PARAM_CHANGE)).size(), 2);

    // Rows outside the list: nothing happens.
    for (int row : {-1, 2, 1000}) {
        f.list.copyPythonAction_SLOT(row);
        f.list.deletePythonAction_SLOT(row);
        EXPECT_EQ(f.list.getAction(row), nullptr);
        EXPECT_EQ(f.list.getActionInfo(row), QString());
    }
    EXPECT_EQ(f.list.rowCount(), 2);
}

TEST(PythonActions, DeletedActionIsStoppedAndNoEventStartsItAgain)
{
    Fixture f;
    auto a = f.add(PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_ON);
    // The weak pointer shows the moment of destruction. The test's own reference has to go first,
    // or it would keep the action alive after the list dropped it.
    QWeakPointer<IPythonAction> weak = a;
    a.reset();
    f.list.deletePythonAction_SLOT(0);
    EXPECT_EQ(f.list.rowCount(), 0);
    // Gone at once: its kind became NONE (which stops it) and the list held the last reference.
    EXPECT_TRUE(weak.isNull());
    // Goes through the set of each kind, because an entry left behind in one of them would let a
    // later event reach the deleted action.
    for (int kind = 0; kind < PythonActions::kSetCount; ++kind)
        EXPECT_TRUE(f.list.getSpecificActions(kind).isEmpty()) << kind;
    f.list.runTrajectoryPauseOnScripts();
}

TEST(PythonActions, RunnersStartTheirKindWithTheirSourceAndSkipBusyActions)
{
    struct Case
    {
        PYTHON_ACTION_TYPE type;
        std::function<void(PythonActions &)> run;
        ActSource source;
    };
    const ActSource act(ActSourceType::mainWindowRunTrajButton, 4);
    // The first three runners pass on the source given by the caller; the others supply a fixed
    // source that fits their event.
    const QList<Case> cases = {
            {PYTHON_ACTION_TYPE::START_TRAJECTORY, [&](PythonActions &l) { l.runStartTrajectoryScripts(act); }, act},
            {PYTHON_ACTION_TYPE::STOP_TRAJECTORY, [&](PythonActions &l) { l.runStopTrajectoryScripts(act); }, act},
            {PYTHON_ACTION_TYPE::FINISHED_TRAJECTORY, [&](PythonActions &l) { l.runFinishTrajectoryScripts(act); },
             act},
            {PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_ON, [](PythonActions &l) { l.runTrajectoryPauseOnScripts(); },
             ActSource(ActSourceType::pauseOn)},
            {PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_OFF, [](PythonActions &l) { l.runTrajectoryPauseOffScripts(); },
             ActSource(ActSourceType::pauseOff)},
            {PYTHON_ACTION_TYPE::SPINDLE_RPM_ALARM, [](PythonActions &l) { l.runSpindleRPMAlarmScripts_SLOT(); },
             ActSource(ActSourceType::spindleRPMAlarm)},
            {PYTHON_ACTION_TYPE::ZERBIN_CONNECTED, [](PythonActions &l) { l.runZerbinConnectedScripts_SLOT(); },
             ActSource(ActSourceType::zerbinConnected)},
            {PYTHON_ACTION_TYPE::TORCH_OFF_ALARM, [](PythonActions &l) { l.runTorchOffAlarmScripts_SLOT(); },
             ActSource(ActSourceType::torchOffAlarm)},
            {PYTHON_ACTION_TYPE::CTRL_ENABLE, [](PythonActions &l) { l.runCtrlEnableScripts(); },
             ActSource(ActSourceType::ctrlEnable)},
            {PYTHON_ACTION_TYPE::CTRL_DISABLE, [](PythonActions &l) { l.runCtrlDisableScripts(); },
             ActSource(ActSourceType::ctrlDisable)},
    };
    // For each kind, five actions share a list: one that must start, one busy, one switched off,
    // one of another kind and one timer action. Only the first may gain a start from the runner.
    for (const Case &c : cases) {
        Fixture f;
        auto mine = f.add(c.type);
        auto busy = f.add(c.type);
        auto off = f.add(c.type);
        off->setOn(false);
        // The foreign action is of kind CTRL_ENABLE, except in that kind's own case, where it
        // would be no foreigner.
        auto other = f.add(c.type == PYTHON_ACTION_TYPE::CTRL_ENABLE ? PYTHON_ACTION_TYPE::CTRL_DISABLE
                                                                     : PYTHON_ACTION_TYPE::CTRL_ENABLE);
        auto timer = f.add(PYTHON_ACTION_TYPE::TIMER);
        // Busy when the event comes: skipped; the waiting runners hold until it is idle.
        ASSERT_TRUE(busy->startAct(ActSource(ActSourceType::python, 1)));
        // Queued before the runner is called, because a waiting runner returns only after these
        // finishes. The list is the context object, so with a runner that returns at once the shot
        // is dropped if the list is destroyed before the 50 ms are over.
        QTimer::singleShot(50, &f.list, [busy, mine] {
            rec(busy)->finish();
            rec(mine)->finish();
        });
        c.run(f.list);
        EXPECT_EQ(rec(mine)->starts, QList<ActSource>{c.source}) << int(c.type);
        // The one start is the direct call made before the event, not one from the runner.
        EXPECT_EQ(rec(busy)->starts.size(), 1) << int(c.type);
        EXPECT_TRUE(rec(off)->starts.isEmpty()) << int(c.type);
        EXPECT_TRUE(rec(other)->starts.isEmpty()) << int(c.type);
        EXPECT_TRUE(rec(timer)->starts.isEmpty()) << int(c.type);
        // Neither the direct start of the busy action nor its being skipped raises this count.
        EXPECT_EQ(f.list.runsOfKind(c.type), 1);
    }
}

TEST(PythonActions, WaitingRunnerHoldsUntilEveryActionOfItsKindIsIdleAndAnEmptySetReturnsAtOnce)
{
    Fixture f;
    f.list.runStartTrajectoryScripts(ActSource()); // nothing configured: returns
    auto a = f.add(PYTHON_ACTION_TYPE::START_TRAJECTORY);
    bool finishedFirst = false;
    // The shot fires inside the runner's wait. A runner that returned early would leave
    // finishedFirst false at the check below.
    QTimer::singleShot(300, [&] {
        finishedFirst = true;
        rec(a)->finish();
    });
    f.list.runStartTrajectoryScripts(ActSource());
    EXPECT_TRUE(finishedFirst);
    EXPECT_TRUE(a->isReadyToWork());
}

TEST(PythonActions, RunByNameReportsMissingBusyAndTreatsEveryActionOfTheName)
{
    Fixture f;
    auto first = f.add(PYTHON_ACTION_TYPE::NONE, QStringLiteral("twin"));
    auto second = f.add(PYTHON_ACTION_TYPE::NONE, QStringLiteral("twin"));
    // Drops the stops recorded during setup, so that the check at the end sees nothing but the
    // stop sent there.
    rec(first)->stops.clear();
    rec(second)->stops.clear();
    const ActSource src(ActSourceType::python, 1000);
    EXPECT_EQ(f.list.runPyAction(src, QStringLiteral("nobody")), EngineError::NoSuchPyAction);
    // Names are compared with regard to case, so "Twin" does not find "twin".
    EXPECT_EQ(f.list.runPyAction(src, QStringLiteral("Twin")), EngineError::NoSuchPyAction);
    EXPECT_EQ(f.list.runPyAction(src, QStringLiteral("twin")), EngineError::NoError);
    EXPECT_EQ(rec(first)->starts.size(), 1);
    EXPECT_EQ(rec(second)->starts.size(), 1);
    // Both busy now; then the later one idle again: the later one decides.
    EXPECT_EQ(f.list.runPyAction(src, QStringLiteral("twin")), EngineError::ActionNotReady);
    // The first action is still busy and refuses the next call, but the second accepts it. The
    // answer is that of the last action of the name, hence NoError.
    rec(second)->finish();
    EXPECT_EQ(f.list.runPyAction(src, QStringLiteral("twin")), EngineError::NoError);
    rec(first)->finish();
    rec(second)->finish();
    second->setOn(false);
    // The later one is off: its act does not start, so the caller learns it is not ready,
    // although the earlier one of the name started.
    EXPECT_EQ(f.list.runPyAction(src, QStringLiteral("twin")), EngineError::ActionNotReady);
    // The first action started on the opening call and on the last one. The second started on the
    // opening call and on the one after its finish, and refused the last call because it was off.
    EXPECT_EQ(rec(first)->starts.size(), 2);
    EXPECT_EQ(rec(second)->starts.size(), 2);

    const StopActSource stop(ActSource(ActSourceType::python, 1000), src, ActStopReason::none);
    // A stop goes by number, not by name, so the twin of the same name is left alone and the stop
    // source arrives unchanged.
    f.list.stopPyAction(stop, second->getNr());
    EXPECT_TRUE(rec(first)->stops.isEmpty());
    EXPECT_EQ(rec(second)->stops, QList<StopActSource>{stop});
}

TEST(PythonActions, IoWatcherFiresByChangeKindOnDigitalAndAnalogPins)
{
    struct Case
    {
        const char *name;
        IOPortType port;
        IO_CHANGE_TYPE change;
        double level;
        QList<double> values;
        int expectedStarts;
    };
    // For reach up at 5, the value 5.5 starts a run, 4.8 is too near to re-arm, so 5.2 is ignored;
    // 4.7 re-arms and 5.0 starts the second. Change by level measures from the last start: 0 to
    // 1.0 fires, 1.5 is only 0.5 further, 3 fires again. Analog up lets its base sink from 5 to 3,
    // so 4.0 is a rise of 1 and fires once.
    const QList<Case> cases = {
            {"digital change: every edge", DigitalPort, IO_CHANGE_TYPE::CHANGE, 0, {0, 1, 0, 1, 1}, 3},
            {"digital up", DigitalPort, IO_CHANGE_TYPE::UP, 0, {0, 1, 0, 1, 1}, 2},
            {"digital down", DigitalPort, IO_CHANGE_TYPE::DOWN, 0, {0, 1, 0, 1, 0}, 2},
            {"digital: first value only recorded", DigitalPort, IO_CHANGE_TYPE::CHANGE, 0, {1}, 0},
            {"analog reach up re-arms at 4.7",
             AnalogPort,
             IO_CHANGE_TYPE::REACH_LEVEL_UP,
             5,
             {4, 5.5, 4.8, 5.2, 4.7, 5.0},
             2},
            {"analog reach down re-arms at 5.3",
             AnalogPort,
             IO_CHANGE_TYPE::REACH_LEVEL_DOWN,
             5,
             {6, 4.5, 5.2, 4.0, 5.3, 5.0},
             2},
            {"analog change by level", AnalogPort, IO_CHANGE_TYPE::CHANGE, 1, {0, 0.5, 1.0, 1.5, 3}, 2},
            {"analog up follows the lowest value", AnalogPort, IO_CHANGE_TYPE::UP, 1, {5, 3, 3.5, 4.0}, 1},
            {"analog: no number starts nothing",
             AnalogPort,
             IO_CHANGE_TYPE::CHANGE,
             1,
             {0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()},
             0},
    };
    for (const Case &c : cases) {
        Fixture f;
        auto a = f.add(PYTHON_ACTION_TYPE::IO_CHANGE);
        a->setIoPinDescriptor(pin(c.port, 2));
        a->setIoChange(c.change);
        a->setIoLevel(c.level);
        for (double v : c.values) {
            // Analog values pass through float, where 4.7 lies slightly below the double 4.7 and
            // 5.3 slightly above the double 5.3, so both still reach their re-arming bound.
            const IOPinVal value = c.port == DigitalPort ? IOPinVal(int(v)) : IOPinVal::fromFloat(float(v));
            f.list.ioPinValueChanged(pin(c.port, 3), value); // another pin: ignored
            f.list.ioPinValueChanged(pin(c.port, 2), value);
            // Frees the action before the next value; a busy one would refuse the start and the
            // count would fall short.
            rec(a)->finish();
        }
        EXPECT_EQ(rec(a)->starts.size(), c.expectedStarts) << c.name;
        for (const ActSource &s : rec(a)->starts)
            EXPECT_EQ(s, ActSource(ActSourceType::pyAction, a->getNr())) << c.name;
    }
}

TEST(PythonActions, ParameterWatcherFiresByChangeKindAndIgnoresLevelZeroForRelativeKinds)
{
    struct Case
    {
        const char *name;
        IO_CHANGE_TYPE change;
        double level;
        QList<double> values;
        int expectedStarts;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For down with level 1, the base climbs from 5 to 6, so 4.5 is a fall of 1.5 and fires; 4 is
    // only 0.5 below that. In the last case NaN is skipped without replacing the base of 0, so 5
    // still fires. The re-arming band is 0.01 here, much narrower than the 0.3 of analog pins:
    // 4.995 does not re-arm, 4.98 does.
    const QList<Case> cases = {
            {"change", IO_CHANGE_TYPE::CHANGE, 1, {0, 0.5, 1, 1.2, -1}, 2},
            {"change with level zero never fires", IO_CHANGE_TYPE::CHANGE, 0, {0, 1, 2, 3}, 0},
            {"up with level zero never fires", IO_CHANGE_TYPE::UP, 0, {0, 1, 2}, 0},
            {"down", IO_CHANGE_TYPE::DOWN, 1, {5, 6, 4.5, 4}, 1},
            {"reach up re-arms below 4.99", IO_CHANGE_TYPE::REACH_LEVEL_UP, 5, {4, 5, 4.995, 5, 4.98, 5}, 2},
            {"reach down re-arms above 5.01", IO_CHANGE_TYPE::REACH_LEVEL_DOWN, 5, {6, 5, 5.005, 5, 5.02, 5}, 2},
            {"no number starts nothing", IO_CHANGE_TYPE::CHANGE, 1, {0, nan, 5}, 1},
    };
    for (const Case &c : cases) {
        Fixture f;
        auto a = f.add(PYTHON_ACTION_TYPE::PARAM_CHANGE);
        a->setParamNumber(100);
        a->setParamChange(c.change);
        a->setParamLevel(c.level);
        for (double v : c.values) {
            // Another parameter gets the same values first; its number does not match, so it must
            // add no start.
            f.list.paramChanged(101, v);
            f.list.paramChanged(100, v);
            rec(a)->finish();
        }
        EXPECT_EQ(rec(a)->starts.size(), c.expectedStarts) << c.name;
    }
}

TEST(PythonActions, DisabledTriggersStartNothingWhileRunnersStillRun)
{
    Fixture f;
    auto io = f.add(PYTHON_ACTION_TYPE::IO_CHANGE);
    io->setIoPinDescriptor(pin(DigitalPort, 1));
    auto param = f.add(PYTHON_ACTION_TYPE::PARAM_CHANGE);
    param->setParamNumber(7);
    param->setParamLevel(1);
    auto pause = f.add(PYTHON_ACTION_TYPE::TRAJECTORY_PAUSE_ON);
    // These values are only recorded, but they are needed: without them the later ones would be
    // first values and start nothing even with the triggers enabled.
    f.list.ioPinValueChanged(pin(DigitalPort, 1), IOPinVal(0));
    f.list.paramChanged(7, 0);

    f.list.disableTriggers();
    EXPECT_FALSE(f.list.areTriggersEnabled());
    f.list.ioPinValueChanged(pin(DigitalPort, 1), IOPinVal(1));
    // A change of 10 against a level of 1 would fire if the triggers were on.
    f.list.paramChanged(7, 10);
    // The switch covers the value watchers alone; events that call a runner still start their
    // scripts.
    f.list.runTrajectoryPauseOnScripts();
    EXPECT_TRUE(rec(io)->starts.isEmpty());
    EXPECT_TRUE(rec(param)->starts.isEmpty());
    EXPECT_EQ(rec(pause)->starts.size(), 1);
}

TEST(PythonActions, ModelRolesAndTheRowStopButton)
{
    Fixture f;
    auto a = f.add(PYTHON_ACTION_TYPE::NONE, QStringLiteral("shown"));
    QSignalSpy stops(&f.list, &PythonActions::stopAct_SIG);
    QSignalSpy changes(&f.list, &QAbstractItemModel::dataChanged);
    const QModelIndex row = f.list.index(0);
    EXPECT_EQ(f.list.data(row, Qt::DisplayRole).toString(), QStringLiteral("shown"));
    EXPECT_EQ(f.list.data(row, Qt::CheckStateRole), QVariant(2));
    // This role tells whether the action is running: false here, true after the start below.
    EXPECT_EQ(f.list.data(row, Qt::UserRole), QVariant(false));
    EXPECT_FALSE(f.list.data(row, Qt::ToolTipRole).isValid());
    EXPECT_EQ(int(f.list.flags(row)), 49);

    // Any value but int 2 switches the action off.
    for (const QVariant &v : {QVariant(1), QVariant(true), QVariant(QStringLiteral("2")), QVariant(2.0)}) {
        a->setOn(true);
        EXPECT_TRUE(f.list.setData(row, v, Qt::CheckStateRole));
        EXPECT_FALSE(a->isOn()) << v.toString().toStdString();
    }
    EXPECT_TRUE(f.list.setData(row, 2, Qt::CheckStateRole));
    EXPECT_TRUE(a->isOn());

    ASSERT_TRUE(a->startAct(ActSource(ActSourceType::python, 1000)));
    EXPECT_EQ(f.list.data(row, Qt::UserRole), QVariant(true));
    // Writing this role is a stop request, and only true counts as one; false is refused and emits
    // nothing.
    EXPECT_FALSE(f.list.setData(row, false, Qt::UserRole));
    EXPECT_TRUE(stops.isEmpty());
    EXPECT_TRUE(f.list.setData(row, true, Qt::UserRole));
    ASSERT_EQ(stops.size(), 1);
    // The signal carries three things: the stop button with the action's number as the emitter,
    // the source that started the run, and the reason.
    EXPECT_EQ(stops.at(0).at(0).value<StopActSource>(),
              StopActSource(ActSource(ActSourceType::pyActionWidgetStopButton, a->getNr()),
                            ActSource(ActSourceType::python, 1000), ActStopReason::pyActionStoppedByButton));
    // The display name cannot be changed through the model.
    EXPECT_FALSE(f.list.setData(row, QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_FALSE(changes.isEmpty());

    // Row 5 does not exist, so reading must give an invalid value and writing must be refused.
    const QModelIndex outside = f.list.index(5);
    EXPECT_FALSE(f.list.data(outside, Qt::DisplayRole).isValid());
    EXPECT_FALSE(f.list.setData(outside, 2, Qt::CheckStateRole));
}

TEST(PythonActions, TriggerSettingChangesStopARunningActionAndTheTimerFollowsKindAndOnFlag)
{
    Fixture f;
    auto a = f.add(PYTHON_ACTION_TYPE::NONE);
    rec(a)->stops.clear();
    // The spies are attached after the setup, so timer signals sent while the action was being
    // added are not counted.
    QSignalSpy starts(a.data(), &IPythonAction::startTimer_SIG);
    QSignalSpy stopsTimer(a.data(), &IPythonAction::stopTimer_SIG);
    // The action is already on, so the change of kind starts the timer at once and records the
    // first stop.
    a->setActionType(PYTHON_ACTION_TYPE::TIMER);
    EXPECT_EQ(starts.size(), 1);
    a->setOn(false);
    EXPECT_EQ(stopsTimer.size(), 1);
    // The action is off at this point, so the new period sends another stop to the timer and no
    // start. It is also the second recorded stop, since the switching off before it added none.
    a->setTimerTime(2);
    EXPECT_EQ(stopsTimer.size(), 2);
    EXPECT_EQ(rec(a)->stops.size(), 2);
    // The action never ran here, yet both setting changes asked for a stop; the request names the
    // action itself as the emitter.
    for (const StopActSource &s : rec(a)->stops) {
        EXPECT_EQ(s.stopEmitter, ActSource(ActSourceType::pyAction, a->getNr()));
        EXPECT_EQ(s.reason, ActStopReason::pyActionConfigChanged);
    }
    // The on flag is no trigger setting.
    a->setOn(true);
    EXPECT_EQ(rec(a)->stops.size(), 2);
    EXPECT_EQ(starts.size(), 2);
}
