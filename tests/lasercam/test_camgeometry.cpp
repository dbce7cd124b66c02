// Placing the grinding wheel against a cam point, and the coordinate translations with their
// manager: the worked examples, inverse round trips over generated positions, and the manager's
// direction table, point number and update rules.
#include "lasercam/campoint.h"
#include "lasercam/coordtranslation.h"
#include "lasercam/coorstranslationmanager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr double kEps = 1e-9;
constexpr double kTwoPi = 6.283185307179586;

QSharedPointer<CoordTranslationParams> camParams(double radius, bool clockwise)
{
    return QSharedPointer<CamCoordTranslationParams>::create(radius, clockwise);
}

} // namespace

TEST(CamPointPlace, WorkedExamples)
{
    const struct
    {
        double angle;
        double centreAngle;
        double camX;
        double camY;
    } cases[] = {{0.0, 0.0, 0.0, 10.0}, {90.0, 90.0, -10.0, 0.0}};
    for (const auto &c : cases) {
        CamPoint p(camVec(0.0, 10.0), c.angle);
        p.place(0.0, 5.0);
        EXPECT_NEAR(p.centreRadius, 15.0, kEps) << c.angle;
        EXPECT_NEAR(p.centreAngle, c.centreAngle, kEps) << c.angle;
        EXPECT_NEAR(p.contactPos.value(0), 0.0, kEps) << c.angle;
        EXPECT_NEAR(p.contactPos.value(1), 10.0, kEps) << c.angle;
        EXPECT_NEAR(p.camFramePos().value(0), c.camX, kEps) << c.angle;
        EXPECT_NEAR(p.camFramePos().value(1), c.camY, kEps) << c.angle;
    }
}

TEST(CamPointPlace, AngleStaysInATurnAndRadiusIsSinglePrecision)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> coord(-50.0, 50.0);
    std::uniform_real_distribution<double> angle(-720.0, 720.0);
    for (int i = 0; i < 500; ++i) {
        CamPoint p(camVec(coord(gen), coord(gen)), angle(gen));
        const double allowance = std::fabs(coord(gen)) / 10.0;
        p.place(allowance, 3.0);
        EXPECT_GE(p.centreAngle, 0.0);
        EXPECT_LT(p.centreAngle, 360.0);
        // The raised point in the cam frame is the profile point raised and turned by its angle.
        const Vector2 expected = camRotate(camVec(p.pos.value(0), p.pos.value(1) + allowance), p.angle * M_PI / 180.0);
        EXPECT_NEAR(p.camFramePos().value(0), expected.value(0), 1e-9);
        EXPECT_NEAR(p.camFramePos().value(1), expected.value(1), 1e-9);
        // In the contact frame the wheel centre lies on +Y, the wheel radius from the contact
        // point (the radius in single precision).
        EXPECT_NEAR(std::hypot(p.contactPos.value(0), p.contactPos.value(1) - p.centreRadius), 3.0, 1e-4);
    }
    // A negative angle comes back a turn higher.
    CamPoint neg(camVec(5.0, 10.0), 0.0);
    neg.place(0.0, 0.0);
    EXPECT_GT(neg.centreAngle, 180.0);
    EXPECT_LT(neg.centreAngle, 360.0);

    CamPoint far(camVec(0.0, 1000.1), 0.0);
    far.place(0.0, 0.0);
    EXPECT_EQ(far.centreRadius, double(1000.1f));
    EXPECT_NE(far.centreRadius, 1000.1);
}

TEST(CoordTranslation, CamWorkedExampleAndIdentity)
{
    const CamCoordTranslation cam(CamCoordTranslationParams(1.0, true));
    const Vector6 d(0, 1, 0, 0, 0, 0);
    const Vector6 program = cam.machineToProgram(Vector6(5, 0, 7, 0, 0, 0), d, Vector6());
    const Vector6 expectProgram(1, 5, 0, 0, 0, 0);
    const Vector6 machine = cam.programToMachine(Vector6(1, 5, 0, 0, 0, 0), d, Vector6());
    const Vector6 expectMachine(5, 0, 0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(program.value(i), expectProgram.value(i), kEps) << i;
        EXPECT_NEAR(machine.value(i), expectMachine.value(i), kEps) << i;
    }
    EXPECT_EQ(cam.getType(), COORDTRANS_CAM);

    const CarthCoordTranslation identity;
    const Vector6 p(1, 2, 3, 4, 5, 6);
    const Vector6 offset(9, 9, 9, 9, 9, 9);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(identity.machineToProgram(p, d, offset).value(i), p.value(i));
        EXPECT_EQ(identity.programToMachine(p, d, offset).value(i), p.value(i));
    }
    EXPECT_EQ(identity.getType(), COORDTRANS_CARTH);
}

// Both directions, any direction of motion, any work offset: program → machine → program gives
// the program point back, and the machine angle (before the offset) lies in [0, 2π).
TEST(CoordTranslation, CamRoundTripsOverGeneratedPositions)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> coord(-80.0, 80.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (bool clockwise : {false, true}) {
        const CamCoordTranslation cam(CamCoordTranslationParams(4.5, clockwise));
        for (int i = 0; i < 1000; ++i) {
            const Vector6 p(coord(gen), coord(gen), 0, 0, 0, 0);
            const Vector6 d(unit(gen), unit(gen), 0, 0, 0, 0);
            const Vector6 o(unit(gen), unit(gen), 0, 0, 0, 0);
            const Vector6 m = cam.programToMachine(p, d, Vector6());
            ASSERT_GE(m.value(1), 0.0);
            ASSERT_LT(m.value(1), kTwoPi);
            const Vector6 back = cam.machineToProgram(cam.programToMachine(p, d, o), d, o);
            EXPECT_NEAR(back.value(0), p.value(0), 1e-9);
            EXPECT_NEAR(back.value(1), p.value(1), 1e-9);
            // The wheel centre lies the wheel radius from the contact point.
            const double wx = -m.value(0) * std::sin(m.value(1));
            const double wy = m.value(0) * std::cos(m.value(1));
            EXPECT_NEAR(std::hypot(wx - p.value(0), wy - p.value(1)), 4.5, 1e-9);
        }
        // Any machine angle is accepted, a turn more gives the same point.
        const Vector6 d(0, 1, 0, 0, 0, 0);
        const Vector6 a = cam.machineToProgram(Vector6(20, 1.0, 0, 0, 0, 0), d, Vector6());
        const Vector6 b = cam.machineToProgram(Vector6(20, 1.0 + 3 * kTwoPi, 0, 0, 0, 0), d, Vector6());
        EXPECT_NEAR(a.value(0), b.value(0), 1e-9);
        EXPECT_NEAR(a.value(1), b.value(1), 1e-9);
    }
}

// The manager reads the reference positions through the reader it was given.
class TranslationManagerTest : public ::testing::Test
{
protected:
    double refs[6] = {5, 0, 7, 0, 0, 0};
    CoorsTranslationManager manager{[this](int axis) {
        return refs[axis];
    }};
    QSignalSpy positions{&manager, &CoorsTranslationManager::axisRefPositionChanged_SIG};
    QSignalSpy changes{&manager, &CoorsTranslationManager::coordTransChanged_SIG};
};

TEST_F(TranslationManagerTest, KindsInstallAndEveryChangeAnnouncesOnce)
{
    EXPECT_EQ(manager.getType(), COORDTRANS_CARTH);
    const struct
    {
        int type;
        COORDTRANS_TYPE active;
    } cases[] = {{1, COORDTRANS_CAM}, {0, COORDTRANS_CARTH}, {7, COORDTRANS_CARTH}, {-3, COORDTRANS_CARTH}};
    for (const auto &c : cases) {
        auto p = QSharedPointer<CoordTranslationParams>::create();
        p->type = COORDTRANS_TYPE(c.type);
        const int before = changes.size();
        manager.setCoordTranslation(p);
        EXPECT_EQ(manager.getType(), c.active) << c.type;
        ASSERT_EQ(changes.size(), before + 1);
        EXPECT_EQ(changes.last().at(0).value<QSharedPointer<CoordTranslationParams>>(), p);
    }
    // The cam record's radius and direction reach the translation.
    manager.setCoordTranslation(camParams(2.5, true));
    const auto *cam = dynamic_cast<const CamCoordTranslation *>(manager.getCoordTrans());
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->params().grindRad, 2.5);
    EXPECT_TRUE(cam->params().direction);
}

TEST_F(TranslationManagerTest, DirectionsFillTheTableAndPointZeroUsesTheCurrentDirection)
{
    manager.setAxesDirs({0.0, 1.0, 0.5, 0.5, 0.5, 0.5});
    manager.setAxesDirs({0.6, 0.8});
    // Two values: components 0 and 1 of the current direction, the rest as they were; the table
    // gets the two with zeros.
    const Vector6 current = manager.getCurrentDirection();
    EXPECT_EQ(current.value(0), 0.6);
    EXPECT_EQ(current.value(1), 0.8);
    EXPECT_EQ(current.value(2), 0.5);
    for (uint16_t nr : {uint16_t(0), uint16_t(1), uint16_t(40000), uint16_t(65535)}) {
        const Vector6 entry = manager.getTableDirection(nr);
        EXPECT_EQ(entry.value(0), 0.6);
        EXPECT_EQ(entry.value(1), 0.8);
        EXPECT_EQ(entry.value(2), 0.0);
    }

    // Under the cam translation the published positions follow the direction in use: point 0
    // takes the current direction (0.6, 0.8, 0.5, ...), another point its table entry.
    manager.setCoordTranslation(camParams(1.0, true));
    positions.clear();
    manager.updateRefPositions(true);
    ASSERT_EQ(positions.size(), 6);
    const CamCoordTranslation cam(CamCoordTranslationParams(1.0, true));
    const Vector6 expected = cam.machineToProgram(Vector6(5, 0, 7, 0, 0, 0), Vector6(0.6, 0.8, 0, 0, 0, 0), Vector6());
    EXPECT_NEAR(positions.at(0).at(1).toDouble(), expected.value(0), 1e-12);
    EXPECT_NEAR(positions.at(1).at(1).toDouble(), expected.value(1), 1e-12);
    EXPECT_EQ(positions.at(2).at(1).toDouble(), 0.0);
}

TEST_F(TranslationManagerTest, UpdatesPublishOnlyMovementUnlessForced)
{
    manager.setCoordTranslation(camParams(1.0, true));
    manager.setAxesDirs({0.0, 1.0});
    positions.clear();
    manager.updateRefPositions(false);
    EXPECT_EQ(positions.size(), 0);
    manager.updateRefPositions(true);
    EXPECT_EQ(positions.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(positions.at(i).at(0).toInt(), i);
    EXPECT_NEAR(positions.at(0).at(1).toDouble(), 1.0, 1e-12);
    EXPECT_NEAR(positions.at(1).at(1).toDouble(), 5.0, 1e-12);

    // Below the threshold nothing; above it six values.
    positions.clear();
    refs[0] = 5.0 + 5e-6;
    manager.updateRefPositions(false);
    EXPECT_EQ(positions.size(), 0);
    refs[0] = 6.0;
    manager.updateRefPositions(false);
    EXPECT_EQ(positions.size(), 6);
    positions.clear();
    manager.updateRefPositions(false);
    EXPECT_EQ(positions.size(), 0);

    // A position that is no number is a change every time, never a silent stop.
    refs[1] = std::numeric_limits<double>::quiet_NaN();
    manager.updateRefPositions(false);
    EXPECT_EQ(positions.size(), 6);

    // The work offset is taken at the next update only.
    refs[1] = 0.0;
    positions.clear();
    manager.setWorkOffset(Vector6(1.0, 0, 0, 0, 0, 0));
    EXPECT_EQ(positions.size(), 0);
    manager.updateRefPositions(true);
    EXPECT_NEAR(positions.at(1).at(1).toDouble(), 5.0, 1e-12);
}

TEST(TranslationManager, WithoutAReaderNothingIsPublished)
{
    CoorsTranslationManager manager{CoorsTranslationManager::RefPositionReader()};
    QSignalSpy positions(&manager, &CoorsTranslationManager::axisRefPositionChanged_SIG);
    manager.setCoordTranslation(camParams(1.0, false));
    manager.setAxesDirs({1.0, 0.0});
    manager.updateRefPositions(true);
    EXPECT_EQ(positions.size(), 0);
    EXPECT_EQ(manager.getType(), COORDTRANS_CAM);
}
