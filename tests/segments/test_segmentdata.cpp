/*
 * Checks how a PathSegment stores its values, by writing through its setters and reading back
 * through its getters. Two stores are covered: a data record that depends on the segment type, and
 * a planner record that appears with the first planner write. The first tests pin defaults,
 * ignored writes and index limits; later ones cover derived lengths, the queue of synchronised
 * outputs, and copying. Each test builds its own segments, so none depends on another having run.
 */
#include "segments/pathsegment.h"
#include "segments/pathsegmentdata.h"

#include <gtest/gtest.h>
#include <memory>

// Every record answers every getter; the defaults per class, and that writes to values a class
// does not hold are ignored.
TEST(SegmentData, DefaultsPerTypeAndIgnoredWrites)
{
    struct Case
    {
        int type;
        double feed;
        int macroNr;
        double override_;
        bool moveData;
    } cases[] = {
            {TP_EMPTY, 0, -1, 0, false},        {TP_STRAIGHT_FEED, 0, -1, 0, true}, {TP_ARC_FEED, 0, -1, 0, true},
            {TP_POLY_BLEND, 0, -1, 1.0, true},  {TP_DWELL, 0, -1, 0, false},        {TP_PROBE, 0, -1, 0, true},
            {TP_SPINDLE, 0, -1, 0, true},       {TP_MACRO, 0, -1, 0, false},        {TP_ROTATE, 0, -1, 0, true},
            {TP_ARC_FREE_FEED, 0, -1, 0, true}, {TP_G32_THREAD, 0, -1, 0, true},    {TP_THREAD_SYNCH, 0, -1, 0, false},
            {TP_G81_CYCLE, 0, -1, 0, true},     {TP_G92_OFFSET, 0, -1, 0, false},   {TP_G68_ROTATE, 0, -1, 0, false},
            {TP_UNSUPPORTED, 0, -1, 0, false},
    };
    // Only the poly blend starts with an override factor of 1.0; the other types in the table read
    // 0. A macro number of -1 means none is set, and the zero feed is the same for all rows.
    for (const Case &c : cases) {
        PathSegment s(c.type);
        EXPECT_EQ(s.getFeed(), c.feed) << s.typeName().toStdString();
        EXPECT_EQ(s.getMacroNr(), c.macroNr) << s.typeName().toStdString();
        EXPECT_EQ(s.getOverrideFactor(), c.override_) << s.typeName().toStdString();
        EXPECT_EQ(s.hasMoveData(), c.moveData) << s.typeName().toStdString();
        EXPECT_EQ(s.getProbeKind(), 0);
        EXPECT_EQ(s.getFrameAngle1(), 0.0);
        EXPECT_EQ(s.getSubsegmentsCount(), 0);
        EXPECT_EQ(s.getLine(), -1);
        EXPECT_EQ(s.getCommNr(), -1);
        EXPECT_EQ(s.getActSource().type, ActSourceType::none);
    }
    // The write is dropped without an error, so the getter still gives the default. The macro and
    // straight segments below show both sides for one setter: 7 is kept by the first and reads -1
    // from the second.
    PathSegment dwell(TP_DWELL);
    dwell.setFeed(5.0);
    EXPECT_EQ(dwell.getFeed(), 0.0);
    PathSegment macro(TP_MACRO);
    macro.setMacroNr(7);
    EXPECT_EQ(macro.getMacroNr(), 7);
    PathSegment straight(TP_STRAIGHT_FEED);
    straight.setMacroNr(7);
    EXPECT_EQ(straight.getMacroNr(), -1);
    straight.appendSubsegmentEnd(1.0);
    EXPECT_EQ(straight.getSubsegmentsCount(), 0);
}

TEST(SegmentData, ArcSweepAndFreeArcSubsegmentsOutOfRange)
{
    PathSegment arc(TP_ARC_FEED);
    arc.setArcStartAngle(1.0);
    arc.setArcEndAngle(-0.5);
    // The sweep comes out positive although the end angle lies below the start: from 1.0 to -0.5
    // is 1.5.
    EXPECT_DOUBLE_EQ(arc.getSweep(), 1.5);

    PathSegment free(TP_ARC_FREE_FEED);
    // A subsegment is spread over three parallel lists, so the three appends belong together. The
    // count goes up once per round, giving 3 and not 9.
    for (int i = 0; i < 3; ++i) {
        free.appendSubsegmentEnd(i * 2.0);
        free.appendSubsegmentLine(i);
        free.appendSubsegmentSrcLine(10 + i);
    }
    EXPECT_EQ(free.getSubsegmentsCount(), 3);
    EXPECT_EQ(free.getSubsegmentSrcLine(2), 12);
    EXPECT_EQ(free.getSubsegmentEnd(3), 0.0);
    EXPECT_EQ(free.getSubsegmentLine(3), 0);
    EXPECT_EQ(free.getSubsegmentSrcLine(3), 0);
    EXPECT_EQ(free.getSubsegmentEnd(-1), 0.0);
    free.clearSubsegments();
    EXPECT_EQ(free.getSubsegmentsCount(), 0);
}

// Neighbouring equal sources form a run and share one new number; the last run gets the given
// number and each earlier run one less. With 20, the runs 7, 9 and 12 become 18, 19 and 20. In 1,
// 2, 1 the second 1 is a run of its own, and numbers may go below zero.
TEST(SegmentData, RenumberSubsegmentSources)
{
    struct Case
    {
        QList<int> sources;
        int last;
        QList<int> expected;
    } cases[] = {
            {{7, 7, 9, 9, 9, 12}, 20, {18, 18, 19, 19, 19, 20}},
            {{3, 3, 3}, 5, {5, 5, 5}},
            {{}, 5, {}},
            {{1, 2, 1}, 0, {-2, -1, 0}},
    };
    for (const Case &c : cases) {
        PathSegment blend(TP_POLY_BLEND);
        for (int v : c.sources) {
            blend.appendSubsegmentSource(v);
            blend.appendSubsegmentLine(0);
            blend.appendSubsegmentEnd(0.0);
        }
        blend.renumberSubsegmentSources(c.last);
        QList<int> got;
        for (int i = 0; i < blend.getSubsegmentsCount(); ++i)
            got.append(blend.getSubsegmentSource(i));
        EXPECT_EQ(got, c.expected);
    }
}

// Without a planner record every planner value reads 0 / false / empty, also the flags whose
// fresh-record default differs; the first write makes a record with its own defaults.
TEST(SegmentData, PlannerRecordAbsentAndFresh)
{
    PathSegment s(TP_STRAIGHT_FEED);
    EXPECT_FALSE(s.data()->hasMotionRecord());
    EXPECT_FALSE(s.isParsedErr());
    EXPECT_EQ(s.getGtsValue(), 0.0);
    EXPECT_EQ(s.getMaxMotionValues().getVelocity(0), 0.0);
    EXPECT_EQ(s.data()->getAxisMaxJerk(2), 0.0);
    EXPECT_EQ(s.getParsData().parsType, -1); // the composite's own default
    EXPECT_EQ(s.getParsData().dir, 1);
    EXPECT_EQ(s.getPhaseBlock().phases[3].time, 0.0);
    EXPECT_FALSE(s.hasIOSynchs());
    EXPECT_EQ(s.getIOSynchList(), nullptr);
    // Taking from a segment without a list returns a default entry instead of failing, so callers
    // need hasIOSynchs to tell it from a real output.
    EXPECT_EQ(s.takeIOSynch().getKind(), IOS_OUTPUT);
    EXPECT_FALSE(s.data()->hasMotionRecord()) << "reads never make the record";

    // One unrelated write switches all the other planner values from the absent readings to the
    // fresh defaults: the error flag turns from false to true, the gts value from 0 to -1, and the
    // velocity limits from 0 to 100.
    s.setVMid(2.0);
    EXPECT_TRUE(s.data()->hasMotionRecord());
    EXPECT_TRUE(s.isParsedErr());
    EXPECT_EQ(s.getGtsValue(), -1.0);
    EXPECT_EQ(s.getParsData().parsType, -1);
    EXPECT_EQ(s.getMaxMotionValues().getVelocity(5), 100.0);
    EXPECT_EQ(s.data()->getAxisMaxAcc(0), 1000.0);
    // Axis 5 is still valid above, while 6 and -1 are out of range and read 0 even with a record
    // present.
    EXPECT_EQ(s.data()->getAxisMaxJerk(6), 0.0);
    EXPECT_EQ(s.data()->getAxisMaxJerk(-1), 0.0);
}

TEST(SegmentData, SmaxClampsAndCutLengths)
{
    PathSegment s(TP_STRAIGHT_FEED);
    s.setSMax(-3);
    EXPECT_EQ(s.getSMax(), 0.0);
    s.setSMax(std::nan(""));
    EXPECT_EQ(s.getSMax(), 0.0);
    // Cuts are fractions of the length. Here 0.3 and 0.8 together exceed the whole, 10 * (1 - 1.1)
    // = -1, and the result is clamped to 0. With an end cut of 0.2 it is 10 * (1 - 0.5) = 5.
    s.setLen(10.0);
    s.setStartCut(0.3);
    s.setEndCut(0.8);
    s.updateSMax();
    EXPECT_EQ(s.getSMax(), 0.0);
    s.setEndCut(0.2);
    s.updateSMax();
    EXPECT_DOUBLE_EQ(s.getSMax(), 5.0);
    EXPECT_DOUBLE_EQ(s.getStartCutLen(), 3.0);
    s.setMaxEndCut(0.4);
    EXPECT_DOUBLE_EQ(s.getMaxEndCutLen(), 4.0);
}

TEST(SegmentData, IOSynchListRaisesLastCommandNumber)
{
    PathSegment s(TP_STRAIGHT_FEED);
    s.setCommNr(4);
    s.addIOSynch(IOSynch(true, 2, 0.5, 9));
    // The lower number 6 arrives after 9 and must not pull the last command number back; the
    // segment's own number stays 4.
    s.addIOSynch(IOSynch(IOS_FEEDRATE, 100.0, 0.0, 6));
    EXPECT_EQ(s.getCommNr(), 4);
    EXPECT_EQ(s.getLastCommNr(), 9);
    ASSERT_TRUE(s.hasIOSynchs());
    ASSERT_NE(s.getIOSynchList(), nullptr);
    EXPECT_EQ(s.getIOSynchList()->size(), 2);
    // Entries leave in the order they were added, and taking the second one empties the list.
    const IOSynch first = s.takeIOSynch();
    EXPECT_TRUE(first.isOutputOn());
    EXPECT_EQ(first.getOutput(), 2);
    EXPECT_EQ(first.getPosition(), 0.5);
    EXPECT_EQ(s.takeIOSynch().getValue(), 100.0);
    EXPECT_FALSE(s.hasIOSynchs());
}

// Copies are deep: the copy's data record and planner record are its own.
TEST(SegmentData, CopiesAreIndependent)
{
    PathSegment arc(TP_ARC_FEED);
    arc.setRadius(2.0);
    arc.setPhaseTime(3, 1.5);
    arc.addIOSynch(IOSynch(IOS_PRECISION, 0.1, 0.0, 1));
    PathSegment copy(arc);
    EXPECT_EQ(copy.getRadius(), 2.0);
    EXPECT_EQ(copy.getPhaseTime(3), 1.5);
    copy.setRadius(5.0);
    copy.setPhaseTime(3, 7.0);
    // Removing the entry from the copy must leave the original's list untouched, which a shared
    // list would not.
    copy.takeIOSynch();
    EXPECT_EQ(arc.getRadius(), 2.0);
    EXPECT_EQ(arc.getPhaseTime(3), 1.5);
    EXPECT_TRUE(arc.hasIOSynchs());

    PathSegment assigned(TP_DWELL);
    // Assignment replaces the type along with the record, so a dwell can become an arc.
    assigned = arc;
    EXPECT_EQ(assigned.getType(), TP_ARC_FEED);
    EXPECT_EQ(assigned.getRadius(), 2.0);
    const PathSegment &self = assigned;
    // Self-assignment must keep the data; releasing the old record before copying from it would
    // lose the radius.
    assigned = self;
    EXPECT_EQ(assigned.getRadius(), 2.0);

    PathSegment blend(TP_POLY_BLEND);
    PolyCoefs c = PolyCoefs::Zero();
    c(1, 3) = 0.5;
    blend.setPolyCoefs(c);
    blend.appendSubsegmentSource(4);
    blend.appendSubsegmentLine(1);
    blend.appendSubsegmentEnd(0.25);
    blend.setOverrideFactor(0.8);
    const PathSegment blendCopy(blend);
    EXPECT_EQ(blendCopy.getPolyCoefs()(1, 3), 0.5);
    EXPECT_EQ(blendCopy.getSubsegmentSource(0), 4);
    EXPECT_EQ(blendCopy.getSubsegmentEnd(0), 0.25);
    EXPECT_EQ(blendCopy.getOverrideFactor(), 0.8);
}

TEST(SegmentData, TypeNames)
{
    EXPECT_EQ(PathSegment::typeName(TP_STRAIGHT_FEED), QStringLiteral("TP_STRAIGHT_FEED"));
    EXPECT_EQ(PathSegment::typeName(TP_UNSUPPORTED), QStringLiteral("TP_UNSUPPORTED"));
    // Numbers without a named type, negative ones included, give one placeholder text.
    for (int t : {15, 16, 17, 18, 35, 36, 37, 40, -1})
        EXPECT_EQ(PathSegment::typeName(t), QStringLiteral("(UNKNOWN?)")) << t;
    EXPECT_EQ(PathSegment(TP_HASH).typeName(), QStringLiteral("TP_HASH"));
}
