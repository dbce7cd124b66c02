/*
 * Checks how one Python action reads and writes its settings, which stop requests and timer
 * signals its setters send, and how it describes itself in text. Where settings are read, node()
 * builds a small tree, setConfig takes it in, and the result is seen through the getters or in the
 * tree that getConfig writes back. The action's number ties the two together: action 2 takes
 * values from a node named pyAction_2 and ignores pyAction_3. Signal spies are attached after the
 * preparing calls, so they count only the step under test.
 */
#include "config/configlist.h"
#include "scripting/pythonactions.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

// The settings of one Python action as the profile stores them and as the actions page shows
// them.

namespace {

// Overrides stopAct so that a stop request is recorded and nothing else happens. The setters reach
// it through the virtual call, and the list keeps the requests in call order, repeats included.
class StopRecordingAction : public IPythonAction
{
public:
    using IPythonAction::IPythonAction;
    void stopAct(const StopActSource &src) override { stops.append(src); }
    QList<StopActSource> stops;
};

// Builds one action's node: the root carries the action's name and each pair becomes a child, in
// the given order. The caller owns the root and must keep it alive during setConfig, which gets a
// raw pointer.
std::unique_ptr<ConfigList> node(const QString &name, const QList<QPair<QString, QString>> &values)
{
    auto n = std::make_unique<ConfigList>(name);
    for (const auto &v : values)
        n->addChild(new ConfigList(v.first, v.second));
    return n;
}

// A missing key gives a marker text and not an empty string, so a setting that was never written
// cannot pass for one that was written empty.
QString childValue(ConfigList *n, const QString &key)
{
    const ConfigList *c = n->findChild(key);
    return c ? c->getValue() : QStringLiteral("<none>");
}

// Module index and direction are fixed here, which is where "ModIndex: 2" and "InputPort" in the
// expected descriptions come from; only the port type and the pin number vary.
IOPinDescriptor pinOf(IOPortType type, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIO, 2), type, InputPort), nr);
}

} // namespace

TEST(PythonActionSettings, NewActionStoresItsDefaultsByName)
{
    IPythonAction a(5);
    EXPECT_EQ(a.getTimerTime(), 0.1); // a new action's timer starts at the shortest period
    std::unique_ptr<ConfigList> n(a.getConfig());
    EXPECT_EQ(n->getName(), QStringLiteral("pyAction_5"));
    const ConfigList *pin = n->findChild(QStringLiteral("ioPinDescriptor"));
    ASSERT_NE(pin, nullptr);
    ASSERT_NE(pin->findChild(QStringLiteral("pinNr")), nullptr);
    // A new action has no pin yet, and that state is stored as -1, not left out of the tree.
    EXPECT_EQ(pin->findChild(QStringLiteral("pinNr"))->getValue(), QStringLiteral("-1"));
    // The rows stand in the order in which getConfig must write them, because the same table later
    // checks both the values and the sequence of the keys.
    const QList<QPair<QString, QString>> expected = {{"actionType", "NONE"},       {"ioChange", "CHANGE"},
                                                     {"paramChange", "CHANGE"},    {"ioLevel", "0"},
                                                     {"paramLevel", "0"},          {"paramNumber", "0"},
                                                     {"timerTime", "0.1"},         {"scriptName", "reservedForEmpty"},
                                                     {"name", "pyAction_5"},       {"on", "false"},
                                                     {"stoppedByStopBtn", "false"}};
    QStringList order;
    for (int i = 0; i < n->childCount(); ++i)
        order << n->getChild(i)->getName();
    // The pin descriptor comes first and is a subtree without a single value to compare, so it is
    // put into the order by hand and its content is checked above.
    QStringList wantedOrder = {QStringLiteral("ioPinDescriptor")};
    for (const auto &e : expected) {
        EXPECT_EQ(childValue(n.get(), e.first), e.second) << e.first.toStdString();
        wantedOrder << e.first;
    }
    EXPECT_EQ(order, wantedOrder);
}

TEST(PythonActionSettings, EveryKindAndChangeRoundTripsByItsName)
{
    // The position of a name is the number of its enum value, so a row must not be moved: TIMER
    // stands at index 6 and is expected to read as 6.
    const QStringList kinds = {"NONE",
                               "START_TRAJECTORY",
                               "STOP_TRAJECTORY",
                               "FINISHED_TRAJECTORY",
                               "TRAJECTORY_PAUSE_ON",
                               "TRAJECTORY_PAUSE_OFF",
                               "TIMER",
                               "IO_CHANGE",
                               "SPINDLE_RPM_ALARM",
                               "ZERBIN_CONNECTED",
                               "PARAM_CHANGE",
                               "TORCH_OFF_ALARM",
                               "CTRL_ENABLE",
                               "CTRL_DISABLE"};
    const QStringList changes = {"CHANGE", "UP", "DOWN", "REACH_LEVEL_UP", "REACH_LEVEL_DOWN"};
    // Runs one step past the list on purpose. The last step, k = 14, tests GUI, whose value 1000
    // does not follow the others. The change names repeat by remainder: k = 7 gives 7 % 5 = 2, so
    // IO_CHANGE is paired with DOWN, and k = 14 pairs GUI with REACH_LEVEL_DOWN.
    for (int k = 0; k <= kinds.size(); ++k) {
        const int kind = k < kinds.size() ? k : 1000;
        const QString name = k < kinds.size() ? kinds.at(k) : QStringLiteral("GUI");
        const QString change = changes.at(k % changes.size());
        IPythonAction a(1);
        auto n = node(QStringLiteral("pyAction_1"),
                      {{"actionType", name}, {"ioChange", change}, {"paramChange", change}});
        a.setConfig(n.get());
        EXPECT_EQ(int(a.getActionType()), kind) << name.toStdString();
        EXPECT_EQ(int(a.getIoChange()), k % changes.size());
        EXPECT_EQ(int(a.getParamChange()), k % changes.size());
        std::unique_ptr<ConfigList> back(a.getConfig());
        EXPECT_EQ(childValue(back.get(), QStringLiteral("actionType")), name);
        EXPECT_EQ(childValue(back.get(), QStringLiteral("ioChange")), change);
    }
    // Numbers, lower case and unknown names are no names: the settings stay.
    for (const char *bad : {"6", "timer", "NOPE", ""}) {
        IPythonAction a(1);
        // The kind is set to something other than the default first; a bad name that fell back to
        // NONE would otherwise go unnoticed. "6" is the sharpest case, since it is the number of a
        // real kind.
        a.setActionType(PYTHON_ACTION_TYPE::PARAM_CHANGE);
        auto n = node(QStringLiteral("pyAction_1"), {{"actionType", bad}, {"ioChange", bad}});
        a.setConfig(n.get());
        EXPECT_EQ(a.getActionType(), PYTHON_ACTION_TYPE::PARAM_CHANGE) << bad;
        EXPECT_EQ(a.getIoChange(), IO_CHANGE_TYPE::CHANGE);
    }
    IPythonAction gui(1);
    gui.setActionType(PYTHON_ACTION_TYPE::GUI);
    // GUI can be stored and read by name, but the description shows it as "None".
    EXPECT_TRUE(gui.getInfoText().endsWith(QStringLiteral("Action type: None")));
}

TEST(PythonActionSettings, ReadValuesAreRaisedToTheirLeastAndBadNumbersKeepTheSetting)
{
    IPythonAction a(2);
    // Both settings start above their least values, so the results 0.01 and 0.1 can only come from
    // reading 0.001 and 0.05 and raising them, not from values left as they were.
    a.setTimerTime(3);
    a.setIoLevel(4);
    auto n = node(QStringLiteral("pyAction_2"), {{"ioLevel", "0.001"}, {"timerTime", "0.05"}});
    a.setConfig(n.get());
    EXPECT_EQ(a.getIoLevel(), 0.01);
    EXPECT_EQ(a.getTimerTime(), 0.1);
    // Qt's own number conversion accepts "nan" and "inf", so a successful conversion is not enough
    // for a value to be taken; it must be finite too.
    for (const char *bad : {"abc", "nan", "inf", "-inf", ""}) {
        // Set again in each round, so that a value taken over in one round cannot hide in the
        // next. The param level is never set and must stay at its default 0.
        a.setTimerTime(2.5);
        auto m = node(QStringLiteral("pyAction_2"), {{"timerTime", bad}, {"paramLevel", bad}});
        a.setConfig(m.get());
        EXPECT_EQ(a.getTimerTime(), 2.5) << bad;
        EXPECT_EQ(a.getParamLevel(), 0.0) << bad;
    }
    // A tree without the action's own node changes nothing.
    auto other = node(QStringLiteral("pyAction_3"), {{"timerTime", "9"}});
    a.setConfig(other.get());
    EXPECT_EQ(a.getTimerTime(), 2.5);
}

TEST(PythonActionSettings, OnFlagReadsWordsAndIntegersAndDrivesTheTimerSignals)
{
    const struct
    {
        const char *value;
        bool on;
    } cases[] = {{"true", true}, {"false", false}, {"1", true},     {"2", true},
                 {"0", false},   {"yes", false},   {"TRUE", false}, {"1.5", false}};
    for (const auto &c : cases) {
        IPythonAction a(1);
        // The flag starts as the opposite of the expected result, so an ignored key shows up. For
        // "yes" the action starts switched on and must be off afterwards: an unknown word reads as
        // false and does not keep the setting.
        a.setOn(!c.on);
        // The spies come after setOn, so a signal sent by that call is not counted as an answer to
        // setConfig.
        QSignalSpy starts(&a, &IPythonAction::startTimer_SIG);
        QSignalSpy stops(&a, &IPythonAction::stopTimer_SIG);
        auto n = node(QStringLiteral("pyAction_1"), {{"actionType", "TIMER"}, {"on", c.value}});
        a.setConfig(n.get());
        EXPECT_EQ(a.isOn(), c.on) << c.value;
        // The last timer signal follows kind and on flag.
        ASSERT_FALSE(starts.isEmpty() && stops.isEmpty());
        EXPECT_EQ(!starts.isEmpty() && c.on, c.on) << c.value;
    }
    // Without an "on" key the on flag step sends no timer signal.
    IPythonAction a(1);
    // The kind is made TIMER before the spies exist. The tree then holds only a name, so neither
    // the kind nor the on flag is touched and both spies must stay empty.
    a.setActionType(PYTHON_ACTION_TYPE::TIMER);
    QSignalSpy starts(&a, &IPythonAction::startTimer_SIG);
    QSignalSpy stops(&a, &IPythonAction::stopTimer_SIG);
    auto n = node(QStringLiteral("pyAction_1"), {{"name", "x"}});
    a.setConfig(n.get());
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_TRUE(stops.isEmpty());
}

TEST(PythonActionSettings, StopButtonFlagAndScriptNameRoundTrip)
{
    IPythonAction a(1);
    // Starts as true because the stored "TRUE" must read as false: the words are case sensitive.
    // Had the flag started as false, an ignored key would look the same.
    a.setStoppedByStopBtn(true);
    auto n = node(QStringLiteral("pyAction_1"), {{"stoppedByStopBtn", "TRUE"}, {"scriptName", "reservedForEmpty"}});
    a.setScriptName(QStringLiteral("before"));
    a.setConfig(n.get());
    EXPECT_FALSE(a.isStoppedByStopBtn());
    // The flag also decides the stop reasons of the action's act. Once it is off, neither the
    // emergency stop nor the stop button reason may be left there.
    EXPECT_FALSE(a.getAct()->hasStopReason(ActStopReason::engineStateChangedToEstop));
    EXPECT_FALSE(a.getAct()->hasStopReason(ActStopReason::stopButtonFromScript));
    // The stored word stands for an empty script name and is turned back on reading. Writing does
    // the reverse, and a name made only of blanks counts as empty, as the last check shows.
    EXPECT_EQ(a.getScriptName(), QString());
    a.setScriptName(QStringLiteral("   "));
    std::unique_ptr<ConfigList> back(a.getConfig());
    EXPECT_EQ(childValue(back.get(), QStringLiteral("scriptName")), QStringLiteral("reservedForEmpty"));
}

TEST(PythonActionSettings, EverySettingChangeRequestsAStopAlsoWithTheSameValue)
{
    StopRecordingAction a(7);
    a.setScriptName(QStringLiteral("s"));
    a.setScriptName(QStringLiteral("s"));
    // Zero is already the default level, so this call changes no value and must still request a
    // stop, like the repeated script name above.
    a.setParamLevel(0);
    a.setTimerTime(1);
    ASSERT_EQ(a.stops.size(), 4);
    for (const StopActSource &s : a.stops) {
        EXPECT_EQ(s.reason, ActStopReason::pyActionConfigChanged);
        // The request names the action itself as its emitter, so the 7 given to the constructor
        // must turn up here.
        EXPECT_EQ(s.stopEmitter, ActSource(ActSourceType::pyAction, 7));
    }
    // Name, on flag and pin are no trigger settings.
    a.setName(QStringLiteral("n"));
    a.setOn(true);
    a.setIoPinDescriptor(pinOf(AnalogPort, 1));
    EXPECT_EQ(a.stops.size(), 4);
}

TEST(PythonActionSettings, ReadinessFollowsTheActState)
{
    IPythonAction a(1);
    QSignalSpy ready(&a, &IPythonAction::pyActionReadyToWorkChanged_SIG);
    // Three calls give one signal: the first Run makes the action not ready, the second repeats
    // the state, and Stopping is still not ready. Only a change of readiness is announced, not
    // each change of state.
    a.setActState(ActState::Run, QStringLiteral("s"));
    a.setActState(ActState::Run, QStringLiteral("s"));
    a.setActState(ActState::Stopping, QString());
    ASSERT_EQ(ready.size(), 1);
    EXPECT_FALSE(ready.at(0).at(0).toBool());
    a.setActState(ActState::Idle, QString());
    ASSERT_EQ(ready.size(), 2);
    EXPECT_TRUE(ready.at(1).at(0).toBool());
}

TEST(PythonActionSettings, DescriptionNamesTheTriggerAndItsSettings)
{
    IPythonAction a(1);
    a.setName(QStringLiteral("cool"));
    a.setScriptName(QStringLiteral("fan"));
    a.setActionType(PYTHON_ACTION_TYPE::TIMER);
    a.setTimerTime(2.5);
    EXPECT_EQ(a.getInfoText(), QStringLiteral("Action name: cool\nAction script: fan\nAction type: Timer\n"
                                              "Timer time: 2.5sec"));
    a.setActionType(PYTHON_ACTION_TYPE::IO_CHANGE);
    a.setIoPinDescriptor(pinOf(AnalogPort, 3));
    a.setIoChange(IO_CHANGE_TYPE::REACH_LEVEL_UP);
    a.setIoLevel(2.5);
    EXPECT_EQ(a.getInfoText(),
              QStringLiteral("Action name: cool\nAction script: fan\nAction type: IO Change\nIO signal: Pin :3, "
                             "PortType: AnalogPort, PortDir: InputPort, Module: Zerbin-IO, ModIndex: 2\n"
                             "Change type: Reach up\nValue level: 2.5V"));
    // A digital pin has no level: the least level is used and not shown.
    a.setIoPinDescriptor(pinOf(DigitalPort, 3));
    EXPECT_EQ(a.getIoThreshold(), 0.01);
    EXPECT_FALSE(a.getInfoText().contains(QStringLiteral("Value level")));
    a.setActionType(PYTHON_ACTION_TYPE::PARAM_CHANGE);
    a.setParamNumber(5301);
    a.setParamChange(IO_CHANGE_TYPE::DOWN);
    a.setParamLevel(-1.5);
    // A negative param level is kept and shown as it is, unlike the IO level, which has a least
    // value of 0.01.
    EXPECT_TRUE(a.getInfoText().endsWith(
            QStringLiteral("Param Change\nParam number: 5301\nChange type: Down\nParam level:-1.5")));
    a.setActionType(PYTHON_ACTION_TYPE::TORCH_OFF_ALARM);
    EXPECT_TRUE(a.getInfoText().endsWith(QStringLiteral("Action type: THC Torch Lost")));
    // Casts numbers without a name into the enums, as a damaged profile could hold them. Each name
    // falls back to an "unknown" text, while the pin number and the module index are still
    // printed.
    IOPinDescriptor odd = pinOf(IOPortType(9), 1);
    odd.port.portDirection = IOPortDir(4);
    odd.port.module.moduleType = SysModuleType(8);
    EXPECT_EQ(IPythonAction::getPinText(odd),
              QStringLiteral("Pin :1, PortType: unknown, PortDir: unknown, Module: unknown?, ModIndex: 2"));
}
