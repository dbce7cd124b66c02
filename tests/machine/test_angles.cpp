// Angle conversion of axis and motion-kit values, folding of rotary positions, the derivative
// counter, and the handwheel request's angle conversion.
#include "base/mathconstants.h"
#include "device/devicedelegat.h"
#include "machine/angleconversion.h"
#include "machine/autonomousfunction.h"
#include "machine/derivcounter.h"
#include "machine/machinetypes.h"

#include <QList>
#include <QMap>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

MotionKitDescriptor ioKit(int nr)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIO, 0), nr);
}

// Three axes: axis 1 angular with kits 2 and 3, axis 2 linear with kit 4, axis 0 without kits.
class FakeAxes : public DeviceDelegat
{
public:
    int getAxesCount() const override { return 3; }
    AxisType getAxisType(int axis) const override { return axis == 1 ? axAngular : axLinear; }
    DispRotAxisType getAxisDispRotAxis(int) const override { return mode; }
    QList<MotionKitDescriptor> getAxisMotionKits(int axis) const override
    {
        if (axis == 1)
            return {ioKit(2), ioKit(3)};
        if (axis == 2)
            return {ioKit(4)};
        return {};
    }
    DispRotAxisType mode = dispRotNormal;
};

// Registered for the conversions while it lives.
struct Registered
{
    FakeAxes axes;
    Registered() { setAngleConversionDevice(&axes); }
    ~Registered() { setAngleConversionDevice(nullptr); }
};

// A handwheel function whose start record the test can read.
class OpenMpg : public MpgFunction
{
public:
    using MpgFunction::MpgFunction;
    QByteArray start()
    {
        QByteArray r;
        appendStartRecord(r);
        return r;
    }
};

float f32At(const QByteArray &b, int at)
{
    float v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

} // namespace

TEST(AngleConversion, AxesAndKits)
{
    Registered r;
    struct Case
    {
        const char *name;
        double deg;
        double rad;
    };
    EXPECT_DOUBLE_EQ(axisDegToRad(1, 180.0), kPi);
    EXPECT_DOUBLE_EQ(axisRadToDeg(1, kPi / 2), 90.0);
    for (int axis : {-1, 0, 2, 3}) { // linear, or no such axis: unchanged
        EXPECT_EQ(axisDegToRad(axis, 180.0), 180.0) << axis;
        EXPECT_EQ(axisRadToDeg(axis, 180.0), 180.0) << axis;
    }
    // A kit converts as the axis that owns it; a kit that no axis owns passes through.
    EXPECT_DOUBLE_EQ(motionKitDegToRad(ioKit(3), 90.0), kPi / 2);
    EXPECT_DOUBLE_EQ(motionKitRadToDeg(ioKit(2), kPi), 180.0);
    EXPECT_EQ(motionKitDegToRad(ioKit(4), 90.0), 90.0);
    EXPECT_EQ(motionKitDegToRad(ioKit(0), 90.0), 90.0);
    EXPECT_EQ(motionKitRadToDeg(MotionKitDescriptor(ModuleDescriptor(SysModuleIO, 1), 2), 1.0), 1.0);
    // Not-a-number stays not-a-number, and infinities stay infinite.
    EXPECT_TRUE(std::isnan(axisDegToRad(1, std::nan(""))));
    EXPECT_TRUE(std::isinf(motionKitDegToRad(ioKit(2), std::numeric_limits<double>::infinity())));

    setAngleConversionDevice(nullptr);
    EXPECT_EQ(motionKitDegToRad(ioKit(2), 90.0), 90.0);
}

TEST(AngleConversion, FoldingIntoTheDisplayRange)
{
    struct Case
    {
        double x;
        bool degrees;
        double expected;
    };
    const Case period[]
            = {{-90.0, true, 270.0}, {725.0, true, 5.0},     {359.9996, true, 0.0},        {-0.0004, true, 0.0},
               {360.0, true, 0.0},   {-3 * kPi, false, kPi}, {2 * kPi - 5e-6, false, 0.0}, {0.5, false, 0.5}};
    for (const Case &c : period)
        EXPECT_NEAR(wrapAngleToPeriod(c.x, c.degrees), c.expected, 1e-9) << c.x;

    Registered r;
    r.axes.mode = dispRotMinus2Pi2Pi;
    const Case half[] = {{190.0, true, -170.0},
                         {180.0, true, 180.0},
                         {180.0004, true, 180.0004},
                         {-190.0, true, 170.0},
                         {4.0, false, 4.0 - 2 * kPi}};
    for (const Case &c : half)
        EXPECT_NEAR(wrapRotaryAxisPosition(1, c.x, c.degrees), c.expected, 1e-9) << c.x;
    EXPECT_EQ(wrapRotaryAxisPosition(2, 190.0, true), 190.0); // linear axis
    r.axes.mode = dispRotZero2Pi;
    EXPECT_NEAR(wrapRotaryAxisPosition(1, -90.0, true), 270.0, 1e-9);
    r.axes.mode = dispRotNormal;
    EXPECT_EQ(wrapRotaryAxisPosition(1, -90.0, true), -90.0);
}

// The handwheel's step and speed go to the controller in the axis' native units.
TEST(AngleConversion, HandwheelStartRecordInNativeUnits)
{
    Registered r;
    for (int axis : {1, 2}) {
        OpenMpg mpg(axis);
        mpg.setIncrement(1.0);
        mpg.setSpeed(180.0);
        const QByteArray rec = mpg.start();
        ASSERT_EQ(rec.size(), 10);
        EXPECT_EQ(uint8_t(rec[0]), 32);
        EXPECT_EQ(uint8_t(rec[1]), axis);
        const double scale = axis == 1 ? kPi / 180.0 : 1.0;
        EXPECT_FLOAT_EQ(f32At(rec, 2), float(1.0 * scale));
        EXPECT_FLOAT_EQ(f32At(rec, 6), float(180.0 * scale));
    }
}

TEST(DerivCounter, BackwardDifferencesPerLevel)
{
    DerivCounter d(4, 0.5);
    for (double x : {0.0, 1.0, 3.0})
        d.update(x);
    EXPECT_EQ(d.get(0), 3.0);
    EXPECT_EQ(d.get(1), 4.0);
    EXPECT_EQ(d.get(2), 4.0);
    EXPECT_EQ(d.get(3), 0.0);
    EXPECT_EQ(d.get(4), 0.0); // not in use

    // A property over a cubic: once enough samples are in, level 3 is the constant third
    // difference quotient 6 a, level 1 the backward difference quotient.
    const double dt = 0.01;
    const double a = 2.5;
    DerivCounter cubic(4, dt);
    for (int i = 0; i < 50; ++i) {
        const double t = i * dt;
        cubic.update(a * t * t * t);
        if (i >= 3) {
            EXPECT_NEAR(cubic.get(3), 6.0 * a, 1e-6) << i;
            const double tp = t - dt;
            EXPECT_NEAR(cubic.get(1), (a * t * t * t - a * tp * tp * tp) / dt, 1e-9) << i;
        }
    }

    DerivCounter capped(12, 1.0);
    EXPECT_EQ(capped.getLevels(), 10);
    EXPECT_EQ(capped.get(10), 0.0);
    DerivCounter one(1, 1.0);
    one.update(5.0);
    one.update(7.0);
    EXPECT_EQ(one.get(0), 7.0);
    DerivCounter none(0, 1.0);
    none.update(1.0);
    EXPECT_EQ(none.get(0), 0.0);
}
