/*
 * Feeds hand-made sample blocks to a DigitalOscilloscope and watches its signals with QSignalSpy.
 * A block on the trigger channel can move the trigger from armed to triggered; the recording then
 * runs on for half a window plus the trigger sample, 301 kept samples for a 600-point window, and
 * is published as a picture. A scope starts with a forced capture pending and a hold-off of two
 * windows, so tests that look for an edge first feed enough samples to get past both. State and
 * signals are checked straight after the calls, so block sizes and their order matter.
 */
#include "diagnostics/scopemodel.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QVector<float> constant(int n, float v)
{
    return QVector<float>(n, v);
}

// Display updates of one channel, in order.
QList<QList<QPointF>> updatesOf(const QSignalSpy &spy, int channel)
{
    // The signal carries the channel first and the points second. A picture without points is kept
    // as an empty list, so switching a channel off still counts as an update.
    QList<QList<QPointF>> out;
    for (const QList<QVariant> &args : spy) {
        if (args.at(0).toInt() == channel)
            out.append(args.at(1).value<QList<QPointF>>());
    }
    return out;
}

// A 600-point, 1000 Hz oscilloscope whose construction-time capture and hold-off have passed on
// channel 0 (1300 samples of `level`), so the trigger is armed with no force pending.
struct ArmedScope
{
    DigitalOscilloscope scope{2, 600, 1000.0};
    explicit ArmedScope(ScopeTrigger::ScopeTriggerMode mode, float level = -1.0f)
    {
        scope.setTriggerMode_SLOT(mode);
        // 1300 samples cover both the 301 of the forced capture and the hold-off of 600 x 2 =
        // 1200. A constant level holds no edge, so the samples themselves trigger nothing.
        for (int i = 0; i < 13; ++i)
            scope.newData_SLOT(0, constant(100, level));
    }
};

} // namespace

TEST(ScopeModel, NewOscilloscopeIsArmedAndTakesItsFirstPictureAtOnce)
{
    DigitalOscilloscope scope(2, 600, 2000.0);
    EXPECT_EQ(scope.triggerState(), ScopeTrigger::Armed);
    EXPECT_EQ(scope.triggerMode(), ScopeTrigger::Auto);
    EXPECT_EQ(scope.triggerType(), ScopeTrigger::RisingEdge);
    EXPECT_EQ(scope.timeBaseFactor(), 1);
    EXPECT_EQ(scope.trigChannelIndex(), 0);
    // Two windows of 600 points at factor 1. The hold-off counts samples, so the 2000 Hz rate does
    // not enter.
    EXPECT_EQ(scope.trigger()->holdOff(), 1200);
    EXPECT_EQ(scope.objectName(), QStringLiteral("DigitalScope"));

    QSignalSpy display(&scope, &DigitalOscilloscope::scopeDisplayUpdate_SIG);
    QSignalSpy status(&scope, &DigitalOscilloscope::triggerStatusChanged_SIG);
    scope.newData_SLOT(0, constant(100, -0.5f)); // forced: position 0, no edge
    EXPECT_EQ(scope.triggerState(), ScopeTrigger::Triggered);
    ASSERT_EQ(status.count(), 1);
    EXPECT_FALSE(status.at(0).at(0).toBool());
    // Half a screen plus the trigger sample: 301 kept samples, so the picture comes with the
    // fourth block.
    scope.newData_SLOT(0, constant(100, -0.5f));
    scope.newData_SLOT(0, constant(100, -0.5f));
    EXPECT_TRUE(updatesOf(display, 0).isEmpty());
    scope.newData_SLOT(0, constant(100, -0.5f));
    const auto pictures = updatesOf(display, 0);
    ASSERT_EQ(pictures.size(), 1);
    // The recording is shorter than a window: 301 samples, from x = -150 ms at 2 kHz.
    ASSERT_EQ(pictures.at(0).size(), 301);
    // At 2000 Hz a sample lasts 0.5 ms, so the left edge of the window lies 300 x 0.5 = 150 ms
    // before its centre. A recording shorter than the window is drawn from that edge.
    EXPECT_DOUBLE_EQ(pictures.at(0).first().x(), -150.0);
    EXPECT_DOUBLE_EQ(pictures.at(0).first().y(), -0.5);
}

TEST(ScopeModel, RisingRampIsDrawnWithItsFirstSampleAboveTheThresholdAtTimeZero)
{
    ArmedScope s(ScopeTrigger::Normal);
    ASSERT_EQ(s.scope.triggerState(), ScopeTrigger::Armed);
    QSignalSpy display(&s.scope, &DigitalOscilloscope::scopeDisplayUpdate_SIG);
    QSignalSpy status(&s.scope, &DigitalOscilloscope::triggerStatusChanged_SIG);

    QVector<float> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[i] = (i - 50) * 0.01f; // sample 50 is 0 (not above), 51 the first above
    s.scope.newData_SLOT(0, ramp);
    // Samples 46 to 50 are not above the threshold of 0 and 51 to 55 are, which makes 51 the
    // trigger sample. The position is an index into the block just given.
    EXPECT_EQ(s.scope.trigger()->triggerPosition(), 51);
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status.at(0).at(0).toBool());
    // The ramp block holds 49 samples from the trigger on (51 to 99). Two more blocks would make
    // 249, below the 301 needed; the third makes 349 and completes the picture.
    for (int i = 0; i < 3; ++i)
        s.scope.newData_SLOT(0, constant(100, 1.0f));

    const auto pictures = updatesOf(display, 0);
    ASSERT_EQ(pictures.size(), 1);
    const QList<QPointF> &p = pictures.at(0);
    // 300 points before the trigger, the trigger itself and 300 after it. At 1000 Hz points are 1
    // ms apart, so index 300 sits at x = 0.
    ASSERT_EQ(p.size(), 601);
    EXPECT_DOUBLE_EQ(p.first().x(), -300.0);
    EXPECT_DOUBLE_EQ(p.last().x(), 300.0);
    EXPECT_DOUBLE_EQ(p.at(300).x(), 0.0);
    EXPECT_FLOAT_EQ(float(p.at(300).y()), 0.01f);
    EXPECT_FLOAT_EQ(float(p.at(299).y()), 0.0f);
}

// The rule filters out short spikes: four samples above are still too few. A value equal to the
// threshold does not complete an edge in either direction, but it can stand on the low side of a
// rising one.
TEST(ScopeModel, EdgeNeedsFiveSamplesEachSideOfTheThreshold)
{
    struct Case
    {
        const char *name;
        ScopeTrigger::ScopeTriggerType type;
        QVector<float> block;
        bool triggers;
    };
    const QVector<float> low(5, -1.0f), high(5, 1.0f), atValue(5, 0.0f);
    const QList<Case> cases = {
            {"rising step", ScopeTrigger::RisingEdge, low + high, true},
            {"single spike", ScopeTrigger::RisingEdge, low + QVector<float>{1.0f} + low, false},
            {"four above", ScopeTrigger::RisingEdge, low + QVector<float>(4, 1.0f) + low, false},
            {"equal is not above", ScopeTrigger::RisingEdge, low + atValue, false},
            {"from equal rises", ScopeTrigger::RisingEdge, atValue + high, true},
            {"falling step", ScopeTrigger::FallingEdge, high + low, true},
            {"equal is not below", ScopeTrigger::FallingEdge, high + atValue, false},
    };
    for (const Case &c : cases) {
        // A level between the halves, so the ring's earlier samples do not count for the edge.
        ArmedScope s(ScopeTrigger::Normal, c.type == ScopeTrigger::RisingEdge ? -1.0f : 1.0f);
        s.scope.setTriggerType_SLOT(c.type);
        QSignalSpy state(&s.scope, &DigitalOscilloscope::triggerStateChanged_SIG);
        s.scope.newData_SLOT(0, c.block);
        EXPECT_EQ(s.scope.triggerState() == ScopeTrigger::Triggered, c.triggers) << c.name;
    }
}

// 50 blocks are 5000 samples, over four times the hold-off, so the missing picture is due to the
// missing edge and not to waiting. The level equals the threshold and does not count as above it.
TEST(ScopeModel, NormalModeWithoutEdgesTakesNoNewPicture)
{
    ArmedScope s(ScopeTrigger::Normal, 0.0f);
    QSignalSpy display(&s.scope, &DigitalOscilloscope::scopeDisplayUpdate_SIG);
    for (int i = 0; i < 50; ++i)
        s.scope.newData_SLOT(0, constant(100, 0.0f));
    EXPECT_EQ(display.count(), 0);
    EXPECT_EQ(s.scope.triggerState(), ScopeTrigger::Armed);
}

// The hold of Auto mode is measured in time, not in samples, so blocks delivered in quick
// succession do not shorten it.
TEST(ScopeModel, AutoModeRunsFreeOnlyAfterTheHoldWithoutEdges)
{
    ArmedScope s(ScopeTrigger::Auto, 0.0f);
    QSignalSpy status(&s.scope, &DigitalOscilloscope::triggerStatusChanged_SIG);
    // Within the hold after the construction's forced picture: no automatic trigger.
    s.scope.newData_SLOT(0, constant(100, 0.0f));
    EXPECT_EQ(s.scope.triggerState(), ScopeTrigger::Armed);
    EXPECT_EQ(status.count(), 0);
    // Once the hold has run out every re-arm triggers on the next block, as not an edge.
    EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                s.scope.newData_SLOT(0, constant(100, 0.0f));
                return s.scope.triggerState() == ScopeTrigger::Triggered;
            },
            ScopeTrigger::AutoHoldMs + 2000));
    ASSERT_FALSE(status.isEmpty());
    // False marks a trigger without an edge; such a trigger is placed at position 0, the first
    // sample of the block.
    EXPECT_FALSE(status.last().at(0).toBool());
    EXPECT_EQ(s.scope.trigger()->triggerPosition(), 0);
}

TEST(ScopeModel, OneShotStopsAfterItsCaptureUntilStartOrForce)
{
    DigitalOscilloscope scope(1, 600, 1000.0);
    scope.setTriggerMode_SLOT(ScopeTrigger::OneShot);
    QSignalSpy display(&scope, &DigitalOscilloscope::scopeDisplayUpdate_SIG);
    QSignalSpy states(&scope, &DigitalOscilloscope::triggerStateChanged_SIG);
    for (int i = 0; i < 13; ++i)
        scope.newData_SLOT(0, constant(100, -1.0f));
    // The capture pending from construction uses up the single shot: 301 of the 1300 samples
    // complete it, and the trigger then stops instead of arming again.
    EXPECT_EQ(scope.triggerState(), ScopeTrigger::Stopped);
    EXPECT_EQ(display.count(), 1); // the capture completed
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.last().at(0).value<ScopeTrigger::ScopeTriggerState>(), ScopeTrigger::Stopped);

    QVector<float> step = constant(5, -1.0f) + constant(5, 1.0f);
    scope.newData_SLOT(0, step);
    for (int i = 0; i < 10; ++i)
        scope.newData_SLOT(0, constant(100, 1.0f));
    EXPECT_EQ(display.count(), 1);

    scope.startTrigger_SLOT();
    EXPECT_EQ(scope.triggerState(), ScopeTrigger::Armed);
    scope.newData_SLOT(0, constant(10, -1.0f) + constant(10, 1.0f));
    EXPECT_EQ(scope.triggerState(), ScopeTrigger::Triggered);
}

TEST(ScopeModel, ForceWhileTriggeredRearmsAndRestartsEveryRecording)
{
    DigitalOscilloscope scope(2, 600, 1000.0);
    scope.setTriggerMode_SLOT(ScopeTrigger::Normal);
    scope.newData_SLOT(0, constant(100, 0.0f)); // the construction's forced trigger
    ASSERT_EQ(scope.triggerState(), ScopeTrigger::Triggered);
    // Forcing here abandons a capture of 100 samples and arms again. The next block is flat and
    // the hold-off of 1200 samples has not passed, so the trigger at position 0 comes from the
    // force alone.
    scope.forceTrigger_SLOT();
    EXPECT_EQ(scope.triggerState(), ScopeTrigger::Armed);
    QSignalSpy display(&scope, &DigitalOscilloscope::scopeDisplayUpdate_SIG);
    scope.newData_SLOT(0, constant(100, 0.0f));
    EXPECT_EQ(scope.triggerState(), ScopeTrigger::Triggered);
    EXPECT_EQ(scope.trigger()->triggerPosition(), 0);
    EXPECT_TRUE(scope.channel(0)->isRecording());
    EXPECT_TRUE(scope.channel(1)->isRecording());
    // Channel 1's blocks come after channel 0's: it stops at the same instant.
    for (int i = 0; i < 5; ++i)
        scope.newData_SLOT(1, constant(100, 2.0f));
    for (int i = 0; i < 3; ++i)
        scope.newData_SLOT(0, constant(100, 0.0f));
    // Channel 0 has 100 + 300 samples since the force and channel 1 has 500, both past the 301
    // needed. The abandoned capture adds no picture.
    EXPECT_EQ(updatesOf(display, 0).size(), 1);
    EXPECT_EQ(updatesOf(display, 1).size(), 1);
}

TEST(ScopeModel, SettingsRepublishTheLastRecordingAndRepeatsAreSilent)
{
    DigitalOscilloscope scope(2, 600, 1000.0);
    // 400 samples complete the first picture before the spies exist, so the counts below come from
    // the settings alone.
    for (int i = 0; i < 4; ++i)
        scope.newData_SLOT(0, constant(100, 0.5f));
    QSignalSpy display(&scope, &DigitalOscilloscope::scopeDisplayUpdate_SIG);
    QSignalSpy scale(&scope, &DigitalOscilloscope::channelScaleFactorChanged_SIG);

    scope.setChannelScale_SLOT(0, 2.0);
    ASSERT_EQ(display.count(), 1);
    EXPECT_DOUBLE_EQ(updatesOf(display, 0).last().first().y(), 1.0);
    scope.setChannelVPos_SLOT(0, 1.5);
    // Scale is applied before the offset: 0.5 x 2 + 1.5 = 2.5. The other order would give (0.5 +
    // 1.5) x 2 = 4.
    EXPECT_DOUBLE_EQ(updatesOf(display, 0).last().first().y(), 2.5);
    EXPECT_EQ(display.count(), 2);

    // Same value again, out-of-range channels and values that are not numbers: nothing.
    scope.setChannelScale_SLOT(0, 2.0);
    scope.setChannelVPos_SLOT(0, 1.5);
    scope.setChannelScale_SLOT(2, 3.0);
    scope.setChannelScale_SLOT(-1, 3.0);
    // NaN compares unequal even to itself, so a check for an unchanged value would let it through;
    // it has to be refused separately.
    scope.setChannelScale_SLOT(0, std::numeric_limits<double>::quiet_NaN());
    scope.setChannelVPos_SLOT(0, std::numeric_limits<double>::infinity());
    scope.setHPosPercent_SLOT(std::numeric_limits<double>::quiet_NaN());
    scope.newData_SLOT(5, constant(10, 1.0f));
    EXPECT_EQ(display.count(), 2);
    EXPECT_EQ(scale.count(), 1);

    // Off: an empty picture, recording goes on.
    scope.setChannelEnable_SLOT(0, false);
    ASSERT_EQ(display.count(), 3);
    EXPECT_TRUE(updatesOf(display, 0).last().isEmpty());
    scope.setChannelEnable_SLOT(0, true);
    EXPECT_EQ(updatesOf(display, 0).last().size(), 301);
}

// The shift is a percentage of the 600-point window: negative values move the window to newer
// samples, positive ones to older samples.
TEST(ScopeModel, HorizontalPositionMovesTheWindowOverTheRecording)
{
    ArmedScope s(ScopeTrigger::Normal);
    QVector<float> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[i] = (i - 50) * 0.01f;
    s.scope.newData_SLOT(0, ramp);
    for (int i = 0; i < 3; ++i)
        s.scope.newData_SLOT(0, constant(100, 1.0f));
    QSignalSpy display(&s.scope, &DigitalOscilloscope::scopeDisplayUpdate_SIG);
    QSignalSpy hpos(&s.scope, &DigitalOscilloscope::horizontalPosChanged_SIG);

    // -50 %: the trigger sample at the left edge, the right half empty.
    s.scope.setHPosPercent_SLOT(-50.0);
    QList<QPointF> p = updatesOf(display, 0).last();
    ASSERT_EQ(p.size(), 301);
    EXPECT_FLOAT_EQ(float(p.first().y()), 0.01f);
    EXPECT_DOUBLE_EQ(p.first().x(), -300.0);
    // -100 %: one point left.
    s.scope.setHPosPercent_SLOT(-100.0);
    // Shifted by 600 samples, the window starts 300 after the trigger, and that sample is the last
    // one recorded.
    EXPECT_EQ(updatesOf(display, 0).last().size(), 1);
    EXPECT_EQ(hpos.count(), 2);
    s.scope.setHPosPercent_SLOT(-100.0);
    EXPECT_EQ(hpos.count(), 2);

    // +100 % on a recording of 801 samples (forced after 500): shortened at its start.
    DigitalOscilloscope shortScope(1, 600, 1000.0);
    shortScope.setTriggerMode_SLOT(ScopeTrigger::Normal);
    for (int i = 0; i < 5; ++i)
        shortScope.newData_SLOT(0, constant(100, 0.0f));
    shortScope.forceTrigger_SLOT();
    for (int i = 0; i < 4; ++i)
        shortScope.newData_SLOT(0, constant(100, 0.0f));
    QSignalSpy shortDisplay(&shortScope, &DigitalOscilloscope::scopeDisplayUpdate_SIG);
    shortScope.setHPosPercent_SLOT(100.0);
    ASSERT_EQ(shortDisplay.count(), 1);
    // The trigger is sample 500 and the window centre moves 600 back, to -100. The window spans
    // -400 to 200, of which samples 0 to 200 exist: 201 points.
    EXPECT_EQ(updatesOf(shortDisplay, 0).last().size(), 801 - 600);
}

TEST(ScopeModel, TimeBaseThinsContinuouslyAcrossBlocksAndForcesAPicture)
{
    DigitalOscilloscope scope(1, 600, 1000.0);
    scope.setTriggerMode_SLOT(ScopeTrigger::Normal);
    scope.newData_SLOT(0, constant(1, 0.0f)); // the construction's capture starts
    QSignalSpy factor(&scope, &DigitalOscilloscope::timeBaseFactorChanged_SIG);
    scope.setTimeBaseFactor_SLOT(5);
    ASSERT_EQ(factor.count(), 1);
    EXPECT_EQ(factor.at(0).at(0).toInt(), 5);
    EXPECT_EQ(scope.triggerState(), ScopeTrigger::Armed); // forced again, also from Triggered
    EXPECT_EQ(scope.trigger()->holdOff(), 600 * 5 * 2);

    ScopeChannel *ch = scope.channel(0);
    const int before = ch->totalSamples();
    scope.newData_SLOT(0, constant(1000, 1.0f));
    EXPECT_EQ(ch->totalSamples() - before, 200);
    // Phase carries over: 3 raw samples keep 1, the next 3 keep 1 (the 6th raw is the 1st of a group).
    scope.newData_SLOT(0, constant(3, 1.0f));
    scope.newData_SLOT(0, constant(3, 1.0f));
    EXPECT_EQ(ch->totalSamples() - before, 202);
    // The same factor again is applied again: another forced picture.
    scope.newData_SLOT(0, constant(2000, 1.0f));
    // Unlike a repeated scale or trigger channel, a repeated factor is not ignored: the signal
    // comes a second time and the trigger is armed again.
    scope.setTimeBaseFactor_SLOT(5);
    EXPECT_EQ(factor.count(), 2);
    EXPECT_EQ(scope.triggerState(), ScopeTrigger::Armed);
    // Factors whose hold-off would not fit the counter are bounded; below 1 is 1.
    scope.setTimeBaseFactor_SLOT(std::numeric_limits<int32_t>::max());
    // The product 600 x 2147483647 x 2 does not fit 32 bits; a wrapped result could turn negative,
    // which this check would show.
    EXPECT_GT(scope.trigger()->holdOff(), 0);
    scope.setTimeBaseFactor_SLOT(-4);
    EXPECT_EQ(scope.timeBaseFactor(), 1);
}

// Index 7 falls to the last channel, 1, and -3 rises to 0. The signal carries the bounded index,
// and setting the index already in force sends nothing.
TEST(ScopeModel, TriggerChannelIsBoundedToTheChannelsThatExist)
{
    DigitalOscilloscope scope(2, 600, 1000.0);
    QSignalSpy spy(&scope, &DigitalOscilloscope::triggerChannelChanged_SIG);
    scope.setTrigChannelIndex_SLOT(7);
    EXPECT_EQ(scope.trigChannelIndex(), 1);
    scope.setTrigChannelIndex_SLOT(-3);
    EXPECT_EQ(scope.trigChannelIndex(), 0);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 0);
    scope.setTrigChannelIndex_SLOT(0);
    EXPECT_EQ(spy.count(), 2);
}

TEST(ScopeModel, EmitCurrentStateRepublishesSettingsInOrder)
{
    DigitalOscilloscope scope(2, 600, 1000.0);
    // A lambda connected without a receiver object runs directly inside the emit, so this list
    // records the order of emission.
    QStringList order;
    QObject::connect(&scope, &DigitalOscilloscope::channelVPositionChanged_SIG,
                     [&](int ch, double) { order << QStringLiteral("vpos%1").arg(ch); });
    QObject::connect(&scope, &DigitalOscilloscope::channelScaleFactorChanged_SIG,
                     [&](int ch, double) { order << QStringLiteral("scale%1").arg(ch); });
    QObject::connect(&scope, &DigitalOscilloscope::channelEnableChanged_SIG,
                     [&](int ch, bool) { order << QStringLiteral("en%1").arg(ch); });
    QObject::connect(&scope, &DigitalOscilloscope::triggerModeChanged_SIG, [&] { order << "mode"; });
    QObject::connect(&scope, &DigitalOscilloscope::triggerStateChanged_SIG, [&] { order << "state"; });
    QObject::connect(&scope, &DigitalOscilloscope::triggerTypeChanged_SIG, [&] { order << "type"; });
    QObject::connect(&scope, &DigitalOscilloscope::triggerChannelChanged_SIG, [&] { order << "trigch"; });
    QObject::connect(&scope, &DigitalOscilloscope::timeBaseFactorChanged_SIG, [&] { order << "tb"; });
    QObject::connect(&scope, &DigitalOscilloscope::triggerValueChanged_SIG, [&] { order << "value"; });
    QObject::connect(&scope, &DigitalOscilloscope::horizontalPosChanged_SIG, [&] { order << "hpos"; });
    scope.emitCurrentState();
    // The "value" and "hpos" handlers are connected although the expected list has neither:
    // emitting one of them would lengthen the list and fail the test.
    EXPECT_EQ(order, QStringList({"vpos0", "scale0", "en0", "vpos1", "scale1", "en1", "mode", "state", "type", "trigch",
                                  "tb"}));
}
