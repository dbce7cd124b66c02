// The view controllers: the current G-code line thinned to one change per 100 ms, and the
// program time texts refreshed once a second while an estimate arrives or a run is timed.
#include "screen/viewcontrollers.h"
#include "trajectory/timetext.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(TimeText, DurationsAsOperatorsReadThem)
{
    const struct
    {
        double seconds;
        const char *text;
    } rows[] = {
            {5, "05 s "},
            {62, "01 m 02 s "},
            {3725, "01 h 02 m 05 s "},
            {90061, "1 d 01 h 01 m 01 s "},
            {0, "00 s "},
            {105, "01 m 45 s "},
            {0.5, "01 s "},
            {59.4, "59 s "},
            {59.5, "01 m 00 s "},
            {3600, "01 h 00 m 00 s "},
            {31622399, "365 d 23 h 59 m 59 s "},
            {31622400, "> 1 year"},
            {std::numeric_limits<double>::infinity(), "> 1 year"},
            {-3, "00 s "},
            {-std::numeric_limits<double>::infinity(), "00 s "},
            {std::numeric_limits<double>::quiet_NaN(), "00 s "},
    };
    for (const auto &r : rows)
        EXPECT_EQ(secondsToTimeString(r.seconds), QString::fromLatin1(r.text)) << r.seconds;
}

// Lines arriving within one window are answered once, with the latest, one window after the
// first; the view controller relays both throttles, so it says each line twice.
TEST(LineThrottle, BurstIsAnsweredOnceWithTheLatestLine)
{
    ViewController views(nullptr);
    QSignalSpy list(views.gCodeListController(), &GCodeListController::actualGCodeLineChanged_SIG);
    QSignalSpy relayed(&views, &ViewController::actualGCodeLineChanged_SIG);
    for (GCodeLineThrottle *t : {static_cast<GCodeLineThrottle *>(views.gCodeListController()),
                                 static_cast<GCodeLineThrottle *>(views.glWidgetController())}) {
        t->actualGCodeLineChanged_SLOT(10);
        t->actualGCodeLineChanged_SLOT(11);
        t->actualGCodeLineChanged_SLOT(12);
        EXPECT_TRUE(t->isPending());
        EXPECT_EQ(t->refreshInterval(), 100);
    }
    EXPECT_TRUE(list.isEmpty());
    ASSERT_TRUE(list.wait(30000));
    QTest::qWait(150);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).at(0).toInt(), 12);
    ASSERT_EQ(relayed.size(), 2);
    EXPECT_EQ(relayed.at(0).at(0).toInt(), 12);
    EXPECT_EQ(relayed.at(1).at(0).toInt(), 12);

    // Away and back within one window: nothing new to say.
    GCodeLineThrottle *t = views.gCodeListController();
    t->actualGCodeLineChanged_SLOT(13);
    t->actualGCodeLineChanged_SLOT(12);
    QTest::qWait(250);
    EXPECT_EQ(list.size(), 1);
    EXPECT_FALSE(t->isPending());
    // The same line again starts nothing.
    t->actualGCodeLineChanged_SLOT(12);
    EXPECT_FALSE(t->isPending());
}

TEST(LineThrottle, FirstLineIsSaidEvenWhenItIsZero)
{
    GCodeListController t(nullptr);
    QSignalSpy said(&t, &GCodeListController::actualGCodeLineChanged_SIG);
    t.actualGCodeLineChanged_SLOT(0);
    ASSERT_TRUE(said.wait(30000));
    EXPECT_EQ(said.at(0).at(0).toInt(), 0);
}

struct PathTimeTexts
{
    explicit PathTimeTexts(PathTimeController &c)
        : calc(&c, &PathTimeController::pathTimeCalcChanged_SIG),
          remain(&c, &PathTimeController::pathTimeRemainChanged_SIG),
          count(&c, &PathTimeController::pathTimeCountChanged_SIG)
    { }
    QString lastCalc() const { return calc.isEmpty() ? QString() : calc.last().at(0).toString(); }
    QString lastRemain() const { return remain.isEmpty() ? QString() : remain.last().at(0).toString(); }
    QSignalSpy calc, remain, count;
};

// The refresh period is one second from construction on, whatever starts the timer.
TEST(PathTime, RefreshTimerHasItsPeriodFromTheStart)
{
    PathTimeController c(nullptr);
    EXPECT_EQ(c.refreshInterval(), 1000);
    EXPECT_FALSE(c.isRefreshing());
    c.testTimeChanged_SLOT(10.0, TestTime, false);
    EXPECT_TRUE(c.isRefreshing());
    EXPECT_EQ(c.refreshInterval(), 1000);

    PathTimeController run(nullptr);
    run.EngineStateChanged_SLOT(Trajectory);
    EXPECT_TRUE(run.isRefreshing());
    EXPECT_EQ(run.refreshInterval(), 1000);
}

TEST(PathTime, ReportsOfOtherRunsChangeNothing)
{
    PathTimeController c(nullptr);
    PathTimeTexts texts(c);
    for (TestType t : {TestNone, TestTimeWithPreview, TestPlanner}) {
        c.testTimeChanged_SLOT(99.0, t, true);
        c.generatingTestPointsStarted_SLOT(t);
        c.generatingTestPointsFinished_SLOT(t, true);
    }
    EXPECT_EQ(c.estimate(), 0.0);
    EXPECT_FALSE(c.isEnd());
    EXPECT_FALSE(c.isStopped());
    EXPECT_FALSE(c.isRefreshing());
    EXPECT_TRUE(texts.calc.isEmpty());
}

// Reports 0, 30 and 62 s while calculating show the estimate so far and "calculating" with 0..3
// dots in turn; the final report shows the estimate and, with no run timed, the same remainder.
TEST(PathTime, CalculationShowsProgressThenTheEstimate)
{
    PathTimeController c(nullptr);
    PathTimeTexts texts(c);
    c.generatingTestPointsStarted_SLOT(TestTime);
    QList<int> dots;
    for (double v : {0.0, 30.0, 62.0}) {
        c.testTimeChanged_SLOT(v, TestTime, false);
        c.updateTime_SLOT();
        EXPECT_EQ(texts.lastCalc(), secondsToTimeString(v));
        const QString remain = texts.lastRemain();
        ASSERT_TRUE(remain.startsWith(QLatin1String("calculating"))) << qPrintable(remain);
        dots << remain.count(QLatin1Char('.'));
    }
    c.updateTime_SLOT();
    dots << texts.lastRemain().count(QLatin1Char('.'));
    for (int i = 1; i < dots.size(); ++i)
        EXPECT_EQ(dots[i], (dots[i - 1] + 1) % 4);

    c.testTimeChanged_SLOT(62.0, TestTime, true);
    c.generatingTestPointsFinished_SLOT(TestTime, false); // refreshes at once
    EXPECT_EQ(texts.lastCalc(), QStringLiteral("01 m 02 s "));
    EXPECT_EQ(texts.lastRemain(), QStringLiteral("01 m 02 s "));
    EXPECT_EQ(texts.count.last(), QList<QVariant>({false, true, false}));
    // A refresh that finds no new report and no run stops the timer, after its texts.
    c.updateTime_SLOT();
    EXPECT_FALSE(c.isRefreshing());
    EXPECT_EQ(texts.lastRemain(), QStringLiteral("01 m 02 s "));
}

// A run that outlasts its estimate shows no time left, never a negative remainder; leaving the
// run freezes the elapsed time, and the timer stops at the next refresh without reports.
TEST(PathTime, OverrunShowsZeroAndLeavingTheRunFreezesTheClock)
{
    PathTimeController c(nullptr);
    PathTimeTexts texts(c);
    c.testTimeChanged_SLOT(0.2, TestTime, true);
    c.EngineStateChanged_SLOT(Trajectory);
    EXPECT_TRUE(c.isCounting());
    QTest::qWait(450);
    c.updateTime_SLOT();
    EXPECT_GT(c.elapsed(), 0.2);
    EXPECT_EQ(texts.lastRemain(), QStringLiteral("00 s "));

    c.EngineStateChanged_SLOT(Idle);
    EXPECT_FALSE(c.isCounting());
    const double frozen = c.elapsed();
    QTest::qWait(50);
    c.updateTime_SLOT();
    EXPECT_EQ(c.elapsed(), frozen);
    EXPECT_FALSE(c.isRefreshing());
}

TEST(PathTime, ClosingTheFileBlanksTheTextsAndKeepsTheRest)
{
    PathTimeController c(nullptr);
    PathTimeTexts texts(c);
    c.testTimeChanged_SLOT(125.0, TestTime, true);
    ASSERT_TRUE(c.isRefreshing());
    c.gcodeFileClosed_SLOT(true);
    EXPECT_EQ(texts.calc.last().at(0).toString(), QString());
    EXPECT_EQ(texts.remain.last().at(0).toString(), QString());
    EXPECT_EQ(texts.count.last(), QList<QVariant>({false, false, false}));
    EXPECT_EQ(c.estimate(), 125.0);
    EXPECT_TRUE(c.isEnd());
    EXPECT_TRUE(c.isRefreshing());
    EXPECT_EQ(secondsToTimeString(125.0 - 20.0), QStringLiteral("01 m 45 s "));
}

} // namespace
