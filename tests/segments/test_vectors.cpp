/*
 * Checks the small fixed-size vectors' indexing, zeroing, arithmetic and use in a QVariant, then
 * the names given to path segment type numbers. The failing accesses go through one shared helper
 * that pins both the exception type and its message. Each test builds its own values, so none
 * depends on another having run.
 */
#include "base/vectors.h"
#include "segments/pathsegment.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

// Only std::out_of_range is caught, so any other exception leaves the helper and fails the calling
// test. The message is compared as a std::string, by content rather than by pointer.
template<typename F>
void expectOutOfRange(F f)
{
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range &e) {
        EXPECT_EQ(std::string(e.what()), "index out of range");
    }
}

} // namespace

TEST(Vectors, BoundsTestedAccessThrowsOutsideTheVector)
{
    Vector2 v2;
    Vector3 v3(1, 2, 3);
    Vector4 v4;
    // 3 is the first index past a three-element vector, and -1 covers the lower end.
    expectOutOfRange([&] { v3.at(3); });
    expectOutOfRange([&] { v3.value(-1); });
    expectOutOfRange([&] { v2.at(2); });
    expectOutOfRange([&] { v2.value(-1); });
    expectOutOfRange([&] { v4.at(4); });
    expectOutOfRange([&] { v4.at(-1); });
    // A failed access changes nothing.
    EXPECT_EQ(v3.value(2), 3.0);

    v4.at(3) = 7;
    EXPECT_EQ(v4.at(3), 7.0);
    v2.at(1) = 4;
    EXPECT_EQ(v2.value(1), 4.0);
}

TEST(Vectors, DefaultIsZeroAndClearZeroes)
{
    EXPECT_EQ(Vector2().norm(), 0.0);
    EXPECT_EQ(Vector3().norm(), 0.0);
    EXPECT_EQ(Vector6().norm(), 0.0);
    Vector4 v4;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v4.at(i), 0.0);

    Vector6 v(1, 2, 3, 4, 5, 6);
    v.clear();
    EXPECT_EQ(v.norm(), 0.0);
    Vector3 v3(1, 1, 1);
    v3.clear();
    EXPECT_EQ(v3.norm(), 0.0);
    // Every element is still zero here, so one is set first to give clear() something to undo.
    v4.at(2) = 1;
    v4.clear();
    EXPECT_EQ(v4.at(2), 0.0);
}

TEST(Vectors, Vector6Arithmetic)
{
    const Vector6 a(1, 2, 3, 4, 5, 6);
    const Vector6 ones(1, 1, 1, 1, 1, 1);
    const Vector6 d = a.minus(ones);
    const Vector6 s = a.plus(ones);
    // Element i of a is i + 1, so taking away one leaves i and adding one gives i + 2.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(d.value(i), i);
        EXPECT_EQ(s.value(i), i + 2.0);
    }
    Vector6 b = a;
    Vector6 &r = b.diffInPlace(ones);
    // The result must be b itself, not a copy, so calls can be chained.
    EXPECT_EQ(&r, &b);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.value(i), i);
    EXPECT_EQ(a.value(0), 1.0); // minus and plus leave the operands alone

    // 9 + 16 + 144 = 169, whose root is exactly 13, so exact comparison works.
    EXPECT_EQ(Vector6(3, 4, 0, 0, 0, 12).norm(), 13.0);
    EXPECT_EQ(Vector3(2, 3, 6).norm(), 7.0);
    EXPECT_EQ(Vector3(5, 5, 5).minus(Vector3(1, 2, 3)).value(2), 2.0);
    Vector2 p;
    p.at(0) = 3;
    p.at(1) = 4;
    EXPECT_EQ(p.norm(), 5.0);
    EXPECT_EQ(p.minus(p).norm(), 0.0);
}

TEST(Vectors, TravelAsRegisteredMetaTypes)
{
    // Must come before the lookups by name, which give UnknownType for a name not registered.
    registerVectorMetaTypes();
    EXPECT_NE(QMetaType::type("Vector6"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("Vector3"), QMetaType::UnknownType);
    const QVariant v = QVariant::fromValue(Vector6(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(v.value<Vector6>().value(5), 6.0);
}

TEST(PathSegmentTypes, Names)
{
    EXPECT_EQ(PathSegment::typeName(TP_EMPTY), QStringLiteral("TP_EMPTY"));
    EXPECT_EQ(PathSegment::typeName(TP_UNSUPPORTED), QStringLiteral("TP_UNSUPPORTED"));
    EXPECT_EQ(PathSegment::typeName(TP_STRAIGHT_FEED), QStringLiteral("TP_STRAIGHT_FEED"));
    for (int unnamed : {15, 16, 17, 18, 35, 36, 37, 40, -1})
        EXPECT_EQ(PathSegment::typeName(unnamed), QStringLiteral("(UNKNOWN?)")) << unnamed;
}
