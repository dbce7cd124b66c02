#include "diagnostics/ui/pidgainunits.h"
#include "diagnostics/ui/scopechartwidget.h"
#include "diagnostics/ui/scopecontrolwidgets.h"
#include "diagnostics/ui/scopesourcewidgets.h"
#include "pidtestdevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSlider>
#include <QValueAxis>
#include <gtest/gtest.h>

using namespace pidtest;

namespace {

// A chart set up as the PID panel sets it up, at 2 kHz.
struct Chart
{
    ChartScopeWidget widget;
    // The defaults give 600 points at 2000 per second, a 0.3 s window. The time axis and time base
    // numbers expected below follow from that.
    explicit Chart(int channels = 2, int points = 600, double rate = 2000.0)
    {
        // The leading 0 is the scope number. Blocks and source messages carrying another number
        // are expected to be ignored.
        widget.setupWidget(0, rate, points, channels, false, 1.0);
    }
};

} // namespace

TEST(PidGainUnits, ConvertsEachGainWithItsOwnFactorAndPassesTheRest)
{
    // Each gain has its own factor: Kp 100, Ki 2, Kd 10, Kff0 10 and Kff1 10000, so 0.0002 shows
    // as 2. A swapped pair of factors would therefore mostly show up here.
    PIDRegSettings device;
    device.Kp = 0.05f;
    device.Ki = 0.25f;
    device.Kd = 0.3f;
    device.Kff0 = 0.02f;
    device.Kff1 = 0.0002f;
    device.outLimit = 0.7f;
    device.alarmTh = 1234;
    const PIDRegSettings shown = toDisplayUnits(device);
    EXPECT_FLOAT_EQ(shown.Kp, 5.0f);
    EXPECT_FLOAT_EQ(shown.Ki, 0.5f);
    EXPECT_FLOAT_EQ(shown.Kd, 3.0f);
    EXPECT_FLOAT_EQ(shown.Kff0, 0.2f);
    EXPECT_FLOAT_EQ(shown.Kff1, 2.0f);
    // Fields without a factor are compared exactly, because they must be copied and not
    // multiplied.
    EXPECT_EQ(shown.outLimit, 0.7f);
    EXPECT_EQ(shown.alarmTh, 1234);
    const PIDRegSettings back = toDeviceUnits(shown);
    EXPECT_FLOAT_EQ(back.Kp, 0.05f);
    EXPECT_EQ(back.outLimit, 0.7f);
    EXPECT_EQ(back.alarmTh, 1234);
}

TEST(PidGainUnits, RoundTripKeepsEveryGainWithinFloatPrecision)
{
    // The fixed seed repeats the same 2000 sets of gains on each run, so a failing index can be
    // reproduced.
    QRandomGenerator rng(48);
    for (int i = 0; i < 2000; ++i) {
        PIDRegSettings s;
        // Pointers let one loop fill the five gains. The order must match the array again below,
        // since the two are compared by index.
        float *gains[] = {&s.Kp, &s.Ki, &s.Kd, &s.Kff0, &s.Kff1};
        for (float *g : gains)
            *g = float(rng.bounded(2000.0) - 1000.0) * float(std::pow(10.0, rng.bounded(8) - 6));
        const PIDRegSettings back = toDeviceUnits(toDisplayUnits(s));
        const float again[] = {back.Kp, back.Ki, back.Kd, back.Kff0, back.Kff1};
        // The tolerance is relative, a few float rounding steps, because the gains range from
        // about 1e-6 of a unit up to ten thousand. The tiny constant keeps the bound above zero
        // when a gain is 0.
        for (int g = 0; g < 5; ++g)
            EXPECT_NEAR(again[g], *gains[g], std::fabs(*gains[g]) * 4e-7f + 1e-30f) << i << " gain " << g;
    }
}

TEST(ScopeChart, TimeAxisAndTimeBaseFollowTheFactor)
{
    Chart c;
    // The axis is in milliseconds and centred on zero: 600 / 2000 = 0.3 s gives -150 to 150. A
    // time base of 0.03 s is a tenth of that width.
    EXPECT_DOUBLE_EQ(c.widget.axisX()->min(), -150.0);
    EXPECT_DOUBLE_EQ(c.widget.axisX()->max(), 150.0);
    EXPECT_NEAR(c.widget.timeBase(), 0.03, 1e-12);
    QSignalSpy tb(&c.widget, &ChartScopeWidget::timeBaseChanged_SIG);

    struct Case
    {
        double request;
        int factor;
    };
    // A request becomes a whole factor of the 0.03 s base: 0.1 / 0.03 is about 3.3 and gives 3.
    // Requests below the base, zero and negatives end at factor 1.
    for (const Case &k : {Case{0.06, 2}, Case{0.1, 3}, Case{0.001, 1}, Case{-5.0, 1}, Case{0.0, 1}}) {
        c.widget.setTimeBase_SLOT(k.request);
        EXPECT_EQ(c.widget.oscilloscope()->timeBaseFactor(), k.factor) << k.request;
    }
    // The loop ended at factor 1, so this is a real change to factor 2, and the half width doubles
    // from 150 to 300.
    c.widget.setTimeBase_SLOT(0.06);
    EXPECT_DOUBLE_EQ(c.widget.axisX()->max(), 300.0);
    EXPECT_NEAR(tb.last().at(0).toDouble(), 0.06, 1e-12);
    // Not a number changes nothing.
    const int before = tb.count();
    c.widget.setTimeBase_SLOT(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(tb.count(), before);
}

TEST(ScopeChart, TranslatesPositionAndValuePerDivision)
{
    Chart c;
    QSignalSpy vpos(&c.widget, &ChartScopeWidget::channelVPositionChanged_SIG);
    QSignalSpy vdiv(&c.widget, &ChartScopeWidget::channelVperDivChanged_SIG);
    // Positions arrive on a scale where 25 is one division, so 50 puts the channel at 2. The
    // signal must carry the caller's 50, not the 2 divisions.
    c.widget.setChannelVPos_SLOT(0, 50.0);
    EXPECT_DOUBLE_EQ(c.widget.oscilloscope()->channel(0)->vPosition(), 2.0);
    ASSERT_EQ(vpos.count(), 1);
    EXPECT_DOUBLE_EQ(vpos.at(0).at(1).toDouble(), 50.0);

    // The oscilloscope keeps a multiplier, the inverse of units per division: 1 / 0.5 = 2.
    c.widget.setChannelVperDiv_SLOT(1, 0.5);
    EXPECT_DOUBLE_EQ(c.widget.oscilloscope()->channelScale(1), 2.0);
    ASSERT_EQ(vdiv.count(), 1);
    EXPECT_DOUBLE_EQ(vdiv.at(0).at(1).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(c.widget.channelVperDiv(1), 0.5);
    // Zero or negative per division would blow the scale up: refused.
    c.widget.setChannelVperDiv_SLOT(1, 0.0);
    c.widget.setChannelVperDiv_SLOT(1, -1.0);
    EXPECT_EQ(vdiv.count(), 1);
}

TEST(ScopeChart, ColoursRepeatEveryFiveChannelsAndForeignBlocksAreDropped)
{
    Chart c(3);
    EXPECT_EQ(c.widget.channelColor(2), QColor(0, 0, 128));
    // Index 5 is beyond the three channels of this chart, yet it still has a colour, the one that
    // starts the cycle again.
    EXPECT_EQ(c.widget.channelColor(5), QColor(128, 0, 0));
    EXPECT_EQ(c.widget.series(2)->pen().color(), QColor(0, 0, 128));

    QSignalSpy fed(&c.widget, &ChartScopeWidget::newData_SIG);
    // The block is numbered 1 while the chart was set up as 0, so it must not be passed on.
    c.widget.newData_SLOT(1, 0, QVector<float>(10, 1.0f));
    EXPECT_EQ(fed.count(), 0);
    c.widget.newData_SLOT(0, 0, QVector<float>(400, 1.0f));
    EXPECT_EQ(fed.count(), 1);
    // The first, forced picture reaches the series.
    EXPECT_EQ(c.widget.series(0)->count(), 301);
}

TEST(ScopeChart, CountsLiveChartsAndRefusesASecondSetup)
{
    // The count is shared by all charts in the process, so only the difference from this starting
    // value is checked.
    const int before = ChartScopeWidget::instanceCount();
    {
        Chart c;
        EXPECT_EQ(ChartScopeWidget::instanceCount(), before + 1);
        DigitalOscilloscope *first = c.widget.oscilloscope();
        // The arguments differ from the first set-up on purpose: had they been applied, the
        // channel count would read 5 and not 2.
        c.widget.setupWidget(1, 10.0, 10, 5, false, 1.0);
        EXPECT_EQ(c.widget.oscilloscope(), first);
        EXPECT_EQ(c.widget.channelsCount(), 2);
    }
    EXPECT_EQ(ChartScopeWidget::instanceCount(), before);
}

TEST(ScopeControls, ChannelPanelSendsPositionsAndShowsTheModelWithoutEcho)
{
    Chart c;
    ScopeChannelCfgWidget panel;
    panel.setupWidget(&c.widget, 1);
    // Filling the list sends its first entry once.
    EXPECT_DOUBLE_EQ(c.widget.channelVperDiv(1), 0.01);
    // The entries fit 1-2-5 steps, three to a decade: 0.01 at index 0, 1 two decades later at
    // index 6, and 500 at index 14.
    EXPECT_EQ(panel.valuePerDivList()->count(), 15);
    EXPECT_EQ(panel.valuePerDivList()->itemText(0), QStringLiteral("0.01"));
    EXPECT_EQ(panel.valuePerDivList()->itemText(6), QStringLiteral("1"));
    EXPECT_EQ(panel.valuePerDivList()->itemText(14), QStringLiteral("500"));

    panel.positionSlider()->setValue(25);
    EXPECT_DOUBLE_EQ(c.widget.oscilloscope()->channel(1)->vPosition(), 1.0);
    // The chart answers the move with its own signal. The slider must still stand at 25
    // afterwards, or the two would push each other along.
    EXPECT_EQ(panel.positionSlider()->value(), 25);
    EXPECT_TRUE(panel.positionResetButton()->isEnabled());
    panel.positionResetButton()->click();
    EXPECT_DOUBLE_EQ(c.widget.oscilloscope()->channel(1)->vPosition(), 0.0);
    EXPECT_FALSE(panel.positionResetButton()->isEnabled());

    // The change comes from the chart, not from the list, so the panel has to find the matching
    // entry itself.
    c.widget.setChannelVperDiv_SLOT(1, 2.0);
    EXPECT_EQ(panel.valuePerDivList()->currentText(), QStringLiteral("2"));
    c.widget.setChannelVperDiv_SLOT(1, 0.3); // no entry: the choice stays
    EXPECT_EQ(panel.valuePerDivList()->currentText(), QStringLiteral("2"));
    // The other channel's news leave this panel alone.
    c.widget.setChannelVisible_SLOT(0, false);
    EXPECT_TRUE(panel.onOffBox()->isChecked());
    c.widget.setChannelVisible_SLOT(1, false);
    EXPECT_FALSE(panel.onOffBox()->isChecked());
}

TEST(ScopeControls, HorizontalPanelListsTimeBasesAndFollowsTheModel)
{
    Chart c;
    ScopeHorizontalCfgWidget panel;
    panel.setupWidget(&c.widget);
    QComboBox *list = panel.timeBaseList();
    // The nine rows are multiples of the 0.03 s base, from factor 1 (0.0300) to factor 500
    // (15.0000).
    ASSERT_EQ(list->count(), 9);
    EXPECT_EQ(list->itemText(0), QStringLiteral("0.0300"));
    EXPECT_EQ(list->itemText(8), QStringLiteral("15.0000"));
    list->setCurrentIndex(3); // factor 10
    EXPECT_EQ(c.widget.oscilloscope()->timeBaseFactor(), 10);
    // Factor 2 is row 1, so the list must leave the row 3 chosen above.
    c.widget.setTimeBase_SLOT(0.06);
    EXPECT_EQ(list->currentIndex(), 1);

    // The horizontal position is passed on as a percentage, unlike the vertical one, which is
    // turned into divisions.
    panel.positionSlider()->setValue(-50);
    EXPECT_DOUBLE_EQ(c.widget.oscilloscope()->hPosPercent(), -50.0);
    EXPECT_TRUE(panel.positionResetButton()->isEnabled());
    panel.positionResetButton()->click();
    EXPECT_DOUBLE_EQ(c.widget.oscilloscope()->hPosPercent(), 0.0);
    EXPECT_FALSE(panel.positionResetButton()->isEnabled());
}

TEST(ScopeControls, TriggerPanelStartsOnlyForAutoAndNormal)
{
    Chart c;
    ScopeTriggerCfgWidget panel;
    panel.setupWidget(&c.widget);
    EXPECT_EQ(panel.modeList()->currentIndex(), int(ScopeTrigger::Auto));
    // Armed at construction: Start is off.
    EXPECT_FALSE(panel.startButton()->isEnabled());
    c.widget.setTriggerMode_SLOT(ScopeTrigger::OneShot);
    // These 1300 samples are more than two full 600-point windows, enough for the single shot to
    // finish. The rest of the test needs the stopped state.
    for (int i = 0; i < 13; ++i)
        c.widget.newData_SLOT(0, 0, QVector<float>(100, 0.0f));
    ASSERT_EQ(c.widget.oscilloscope()->triggerState(), ScopeTrigger::Stopped);
    EXPECT_TRUE(panel.startButton()->isEnabled());

    // Watching begins after set-up, so just the starts caused by the mode changes below are
    // counted.
    QSignalSpy starts(&panel, &ScopeTriggerCfgWidget::trigStart_SIG);
    // Choosing Normal while stopped also arms the trigger, which switches the Start button off
    // again. Choosing OneShot afterwards must not add a start.
    panel.modeList()->setCurrentIndex(int(ScopeTrigger::Normal));
    EXPECT_EQ(c.widget.triggerMode(), ScopeTrigger::Normal);
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(c.widget.oscilloscope()->triggerState(), ScopeTrigger::Armed);
    EXPECT_FALSE(panel.startButton()->isEnabled());
    panel.modeList()->setCurrentIndex(int(ScopeTrigger::OneShot));
    EXPECT_EQ(starts.count(), 1);

    // A second set-up changes nothing.
    Chart other;
    // The other chart has two channels as well, so a list filled again without clearing would hold
    // four entries.
    panel.setupWidget(&other.widget);
    EXPECT_EQ(panel.channelList()->count(), 2);
}

TEST(ScopeControls, TriggerLevelSpansFourDivisionsOfTheTriggerChannel)
{
    Chart c;
    ScopeTriggerCfgWidget panel;
    panel.setupWidget(&c.widget);
    c.widget.setChannelVperDiv_SLOT(1, 2.0);
    panel.channelList()->setCurrentIndex(1);
    ASSERT_EQ(c.widget.triggerChannel(), 1);
    // Full slider travel is four divisions: 50 of 100 at 2.0 per division gives 0.5 * 4 * 2 = 4.
    panel.valueSlider()->setValue(50);
    EXPECT_FLOAT_EQ(c.widget.oscilloscope()->trigger()->value(), 4.0f);
    EXPECT_EQ(panel.valueLabel()->text(), QStringLiteral("Trigger Value: 4.0000"));
    // The level 10 lies beyond the slider's reach of 8. The slider stops at 100, but the label
    // must keep the true level, so the clipped position may not be written back.
    c.widget.setTriggerValue_SLOT(10.0);
    EXPECT_EQ(panel.valueSlider()->value(), 100);
    EXPECT_EQ(panel.valueLabel()->text(), QStringLiteral("Trigger Value: 10.0000"));

    const QString red = panel.statusLamp()->styleSheet();
    EXPECT_TRUE(red.contains(QStringLiteral("red")));
    // Level and channel go back to 0 before feeding. With the level left at 10, samples between -1
    // and 1 would never cross it.
    c.widget.setTriggerValue_SLOT(0.0);
    c.widget.setTriggerChannel_SLOT(0);
    c.widget.setTriggerMode_SLOT(ScopeTrigger::Normal);
    // This fills the history with samples below the level, so nothing crosses it yet.
    for (int i = 0; i < 13; ++i)
        c.widget.newData_SLOT(0, 0, QVector<float>(100, -1.0f));
    // The step from -1 to 1 inside one block crosses level 0, and the lamp turns green.
    c.widget.newData_SLOT(0, 0, QVector<float>(5, -1.0f) + QVector<float>(5, 1.0f));
    EXPECT_TRUE(panel.statusLamp()->styleSheet().contains(QStringLiteral("green")));
}

TEST(ScopeSources, StoredChoiceIsRestoredFoldedAndSentAtSetup)
{
    TempSettings settings;
    StandInDevice device;
    struct Case
    {
        int stream;
        const char *source;
    };
    // Nothing in this test has stored a choice yet. The expected source depends on the stream
    // number alone, and stream 5 falls back to None.
    for (const Case &k :
         {Case{0, "None"}, Case{1, "MKit Ref Velocity"}, Case{4, "MKit Output Value"}, Case{5, "None"}}) {
        ScopeDataSrcCfgWidget w;
        // Clearing first makes sure that the last entry comes from this widget's set-up.
        device.sentSources.clear();
        w.setupWidget(&device, 0, k.stream);
        EXPECT_EQ(w.sourceList()->currentText(), QString::fromLatin1(k.source)) << k.stream;
        ASSERT_FALSE(device.sentSources.isEmpty());
        EXPECT_EQ(device.sentSources.last().stream, k.stream);
        EXPECT_EQ(device.sentSources.last().kit, kitOf(0));
    }
    // The stored kit number 5 has to be in place before set-up, where it is read. It comes back as
    // row 2 and is later found stored as 2.
    QSettings().setValue(QStringLiteral("scope0_stream0_mkit"), 5);
    ScopeDataSrcCfgWidget w;
    w.setupWidget(&device, 0, 0);
    EXPECT_EQ(w.kitList()->currentIndex(), 2);
    EXPECT_EQ(w.kitList()->currentText(), QStringLiteral("Module: Zerbin-IP:0 / MKit: 2"));
    EXPECT_EQ(w.titleLabel()->text(), QStringLiteral("Channel 0:"));

    w.sourceList()->setCurrentIndex(2);
    EXPECT_EQ(device.sentSources.last().source, int(sdsMKitFollowingError));
    EXPECT_EQ(QSettings().value(QStringLiteral("scope0_stream0_param")).toInt(), 2);
    EXPECT_EQ(QSettings().value(QStringLiteral("scope0_stream0_mkit")).toInt(), 2);
}

TEST(ScopeSources, ChannelInfoShowsItsOwnStreamScaleAndColour)
{
    Chart c(3);
    ScopeChannelInfoWidget info;
    info.setupWidget(1, &c.widget, nullptr);
    info.setScopeStreamSrc_SLOT(0, 1, sdsMKitFollowingError, kitOf(0));
    EXPECT_EQ(info.sourceLabel()->text(), QStringLiteral("Zerbin/IP[0], MKit: 0, MKit Following Error"));
    // Another stream, then another scope: both messages carry a different source and kit, so a
    // wrongly accepted one would change the text.
    info.setScopeStreamSrc_SLOT(0, 0, sdsMKitRefVelocity, kitOf(1));
    info.setScopeStreamSrc_SLOT(1, 1, sdsMKitRefVelocity, kitOf(1));
    EXPECT_EQ(info.sourceLabel()->text(), QStringLiteral("Zerbin/IP[0], MKit: 0, MKit Following Error"));
    // The value 9 matches no known source. The message is for this stream, so it is accepted and
    // shown as unknown.
    info.setScopeStreamSrc_SLOT(0, 1, static_cast<ScopeDataSrc>(9), kitOf(1));
    EXPECT_TRUE(info.sourceLabel()->text().endsWith(QStringLiteral("unknown")));

    c.widget.setChannelVperDiv_SLOT(1, 0.5);
    EXPECT_EQ(info.scaleLabel()->text(), QStringLiteral("0.5000 / div"));

    ScopeChannelInfoWidget third;
    third.setupWidget(2, &c.widget, nullptr);
    // A hidden channel gets a grey swatch. Showing it again must bring back the colour of channel
    // 2.
    c.widget.setChannelVisible_SLOT(2, false);
    EXPECT_TRUE(third.colorSwatch()->styleSheet().contains(QStringLiteral("rgb( 160, 160, 164 )")));
    c.widget.setChannelVisible_SLOT(2, true);
    EXPECT_TRUE(third.colorSwatch()->styleSheet().contains(QStringLiteral("rgb( 0, 0, 128 )")));
    EXPECT_EQ(scopeModuleCaption(7), QStringLiteral("unknown?"));
    EXPECT_EQ(scopeModuleListText(-1), QStringLiteral("?"));
}
