/*
 * Pins the texts that acts, their sources, stop reasons and engine errors are turned into, and the
 * signals an act sends as it changes. Source texts are checked in both directions, since
 * actSourceFromText must rebuild what actSourceText wrote. The remaining texts are checked one
 * way, with out-of-range values cast in to reach the fallbacks. Each test builds its own values,
 * so their order is free.
 */
#include "base/act.h"
#include "base/engineerror.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(ActVocabulary, TextForms)
{
    // The index shows only for some types: homing drops its 3, while the jog below keeps its 2 as
    // "-2".
    EXPECT_EQ(actIdText(ActId(ActType::homing, 3)), QStringLiteral("homing"));
    EXPECT_EQ(actIdText(ActId(ActType::jogContinous, 2)), QStringLiteral("jog continous-2"));
    EXPECT_EQ(actIdText(ActId(ActType::pythonAction, 7)), QStringLiteral("python action-7"));
    EXPECT_EQ(actIdText(ActId(ActType::externalProgram, 4)), QStringLiteral("externalProgram"));
    EXPECT_EQ(actIdText(ActId(ActType(18), 0)), QStringLiteral("Unknown act act type!!"));
    // With index -1 the source none is written without a number; a default source has index 0 and
    // gives "none 0".
    EXPECT_EQ(actSourceText(ActSource(ActSourceType::none, -1)), QStringLiteral("none"));
    EXPECT_EQ(actSourceText(ActSource()), QStringLiteral("none 0"));
    EXPECT_EQ(actSourceText(ActSource(ActSourceType::pyAction, 5)), QStringLiteral("pyAction 5"));
    EXPECT_EQ(stopActSourceText(StopActSource()),
              QStringLiteral("stop emitter: none 0 | emitter start source: none 0 | reason: none"));
    EXPECT_EQ(actStopReasonText(ActStopReason(33)), QStringLiteral("Unknown act stop reason!!"));
    EXPECT_EQ(actStateText(ActState::Stopping), QStringLiteral("Stopping"));
}

TEST(ActVocabulary, ReadsStartSourceTexts)
{
    // The form is a type name, one space and a whole number, negative allowed. A missing, extra or
    // non-numeric part gives none 0. A well-formed text whose name doesn't match, case included,
    // gives none but keeps its number: "Python 1" reads as none 1.
    const struct
    {
        const char *text;
        ActSource expected;
    } cases[] = {
            {"pyAction 5", {ActSourceType::pyAction, 5}},
            {"externalProgram 0", {ActSourceType::externalProgram, 0}},
            {"python -1", {ActSourceType::python, -1}},
            {"pauseOn 0", {ActSourceType::pauseOn, 0}},
            {"mainWindowCompileUpdateGuiPyc 0", {ActSourceType::mainWindowCompileUpdateGuiPyc, 0}},
            {"python", {ActSourceType::none, 0}},
            {"python  1", {ActSourceType::none, 0}},
            {"python 1 2", {ActSourceType::none, 0}},
            {"python x", {ActSourceType::none, 0}},
            {"Python 1", {ActSourceType::none, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(actSourceFromText(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(ActVocabulary, EverySourceTextReadsBack)
{
    // The bound relies on none being the last enumerator; a type added after it would go untested.
    for (int t = 0; t <= int(ActSourceType::none); ++t) {
        for (int index : {0, 7, 123}) {
            const ActSource source(ActSourceType(t), index);
            EXPECT_EQ(actSourceFromText(actSourceText(source)), source) << actSourceText(source).toStdString();
        }
    }
}

TEST(Act, SignalsEveryChangeAndKeepsScriptNameOfTheRun)
{
    Act act(ActId(ActType::externalProgram, 9));
    EXPECT_EQ(act.getStartSource(), ActSource(ActSourceType::none, -1));
    QSignalSpy states(&act, &Act::actStateChanged_SIG);
    QSignalSpy sources(&act, &Act::actStartSourceChanged_SIG);
    QSignalSpy counts(&act, &Act::actExecCntChanged_SIG);
    act.setState(ActState::Run, QStringLiteral("a.py"));
    // The name passed with Idle is ignored, so the last run's script can still be read afterwards.
    // The repeated Idle below signals too, hence three signals.
    act.setState(ActState::Idle, QStringLiteral("b.py"));
    act.setState(ActState::Idle, QString());
    EXPECT_EQ(states.count(), 3);
    EXPECT_EQ(act.getScriptName(), QStringLiteral("a.py"));
    act.setStartSource(ActSource());
    // Setting an equal source signals again: two calls, two signals.
    act.setStartSource(ActSource());
    EXPECT_EQ(sources.count(), 2);
    // The count isn't held at zero: one decrement of a new act gives -1.
    act.decExecCnt();
    EXPECT_EQ(act.getExecCnt(), -1);
    EXPECT_EQ(counts.count(), 1);
}

TEST(EngineError, Texts)
{
    EXPECT_EQ(engineErrorText(EngineError::NoError), QStringLiteral("ok"));
    EXPECT_EQ(engineErrorText(EngineError::NoSuchPort), QStringLiteral("Desired port doesn't exist"));
    EXPECT_EQ(engineErrorText(EngineError::NoSuchPyAction), QStringLiteral("PyAction doesn't exists"));
    EXPECT_EQ(engineErrorText(EngineError::FunctionStopped), QStringLiteral("Function stopped"));
    EXPECT_EQ(engineErrorText(EngineError::Code(8)), QStringLiteral("Axis: C not referenced"));
    // Codes with no text give an empty string, unlike the act texts' "Unknown" wording.
    EXPECT_TRUE(engineErrorText(EngineError::Code(50)).isEmpty());
    EXPECT_TRUE(engineErrorText(EngineError::Code(-1)).isEmpty());
}
