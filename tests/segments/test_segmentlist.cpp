/*
 * Checks that a SegmentList stores its own copies of the segments given to it and keeps their
 * order through insertion, replacement and removal. Copying the list copies the segments too, so
 * changes to either list stay there.
 */
#include "segments/pathsegment.h"
#include "segments/segmentlist.h"

#include <gtest/gtest.h>

TEST(SegmentList, OwnsCopies)
{
    SegmentList list;
    list.clear();
    EXPECT_EQ(list.size(), 0);
    PathSegment source(TP_STRAIGHT_FEED);
    source.setLen(3.0);
    for (int i = 0; i < 5; ++i)
        list.append(source);
    source.setLen(9.0);
    EXPECT_EQ(list.at(4)->getLen(), 3.0) << "the list holds copies";

    // Resizing discards the old contents: the five straight segments do not survive, even though
    // three would fit.
    list.resize(3);
    ASSERT_EQ(list.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.at(i)->getType(), TP_EMPTY);
    list.resize(0);
    EXPECT_EQ(list.size(), 0);

    list.append(source);
    list.prependEmpty();
    list.prepend(PathSegment(TP_DWELL));
    list.insert(1, PathSegment(TP_ARC_FEED));
    list.appendEmpty();
    ASSERT_EQ(list.size(), 5);
    const int expected[5] = {TP_DWELL, TP_ARC_FEED, TP_EMPTY, TP_STRAIGHT_FEED, TP_EMPTY};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.at(i)->getType(), expected[i]) << i;

    list.replace(2, source);
    EXPECT_EQ(list.at(2)->getLen(), 9.0);
    EXPECT_EQ(source.getLen(), 9.0) << "the source stays usable";
    // The argument is the very element being replaced, so it must be copied before the old one is
    // released.
    list.replace(2, *list.at(2)); // a segment of the list itself
    EXPECT_EQ(list.at(2)->getLen(), 9.0);

    list.removeFirst();
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(0)->getType(), TP_ARC_FEED);

    // A copied list has its own segments.
    SegmentList copy(list);
    copy.at(0)->setRadius(7.0);
    copy.removeFirst();
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(0)->getRadius(), 0.0);
    copy = list;
    EXPECT_EQ(copy.size(), 4);
    const SegmentList &self = copy;
    copy = self;
    EXPECT_EQ(copy.size(), 4);
}
