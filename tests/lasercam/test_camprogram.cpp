// Cam profiles read into points, and the cam interpreter's whole program: go-to-start path,
// grinding passes, tail and program end, with the translation and direction it asks for.
#include "camfixture.h"

#include "base/segmenttype.h"
#include "lasercam/caminterpreter.h"
#include "lasercam/coordtranslation.h"
#include "segments/pathsegment.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace {

constexpr double kPi = 3.141592653589793;

QList<CamPoint *> parseText(const QByteArray &text, bool reverse = false)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QList<CamPoint *> points;
    parseCamProfileText(&buffer, &points, reverse);
    return points;
}

struct Points
{
    explicit Points(QList<CamPoint *> p) : list(std::move(p)) { }
    ~Points() { qDeleteAll(list); }
    QList<CamPoint *> list;
};

Vector2 startOf(const PathSegment &s)
{
    return camVec(s.getStartPos().value(0), s.getStartPos().value(1));
}

Vector2 endOf(const PathSegment &s)
{
    return camVec(s.getEndPos().value(0), s.getEndPos().value(1));
}

// The feeds of the moves, one entry per run of equal feeds.
QList<double> feedRuns(const QList<QSharedPointer<PathSegment>> &segments)
{
    QList<double> runs;
    for (const auto &s : segments) {
        if (s->getType() != TP_STRAIGHT_FEED && s->getType() != TP_ARC_FEED)
            continue;
        if (runs.isEmpty() || runs.last() != s->getFeed())
            runs << s->getFeed();
    }
    return runs;
}

int countFeed(const QList<QSharedPointer<PathSegment>> &segments, double feed)
{
    int n = 0;
    for (const auto &s : segments)
        n += s->getType() != TP_MACRO && s->getFeed() == feed ? 1 : 0;
    return n;
}

class CamProgramTest : public ::testing::Test
{
protected:
    // Writes the profile, applies the settings and loads from the start (radius, angle).
    bool load(const QByteArray &profile, ConfigList *settings, double radius, double angle)
    {
        const QString path = dir.filePath(QStringLiteral("cam.gcd"));
        EXPECT_TRUE(testutil::writeFile(path, profile));
        std::unique_ptr<ConfigList> owned(settings);
        cam.setConfig(owned.get());
        cam.setCamFilePath(path);
        cam.setStartPosition(Vector6(radius, angle, 0, 0, 0, 0));
        return cam.loadCamFile();
    }

    QTemporaryDir dir;
    QList<QSharedPointer<PathSegment>> segments;
    QStringList text;
    CamInterpreter cam{&segments, &text};
    QSignalSpy trans{&cam, &CamInterpreter::changeCoordTrans_SIG};
    QSignalSpy dirs{&cam, &CamInterpreter::changeAxesDirs_SIG};
    QSignalSpy safe{&cam, &CamInterpreter::grindInSafeArea_SIG};
};

} // namespace

TEST(CamProfileParse, LinesOfAProfile)
{
    // Base radius from the header's diameter; the point lines' three numbers.
    Points a(parseText("( Dko 40.0 [mm] 40.0 )\ng01\nX9Y9Z9\nG1\nX0Y0Z5\n12X0Y1Z2\nA1B2C3D4\nX1Y2Z3.4.5\n"
                       "X 30 Y -2 Z 0.5\n"));
    ASSERT_EQ(a.list.size(), 3);
    const struct
    {
        double x, y, angle;
    } expected[] = {{-0.0, 25.0, 0.0}, {-1.0, 22.0, 0.0}, {2.0, 20.5, 30.0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.list[i]->pos.value(0), expected[i].x) << i;
        EXPECT_EQ(a.list[i]->pos.value(1), expected[i].y) << i;
        EXPECT_EQ(a.list[i]->angle, expected[i].angle) << i;
    }

    // Case is ignored in the header; the radius is half the last number.
    Points b(parseText("(DKO40.0[MM]12.5)\nG1\nX0Y0Z0\n"));
    ASSERT_EQ(b.list.size(), 1);
    EXPECT_EQ(b.list[0]->pos.value(1), 6.25);

    // No header (the number has no decimal point): every line is skipped.
    Points c(parseText("(Dko[mm]40)\nG1\nX0Y0Z5\n"));
    EXPECT_TRUE(c.list.isEmpty());

    // A second header replaces the radius for the points after it; no start marker, no points.
    Points d(parseText("(Dko 40.0 [mm] 40.0)\nG1\nX0Y0Z0\n(Dko 1.0 [mm] 10.0)\nX0Y0Z0\n"));
    ASSERT_EQ(d.list.size(), 2);
    EXPECT_EQ(d.list[0]->pos.value(1), 20.0);
    EXPECT_EQ(d.list[1]->pos.value(1), 5.0);
    Points e(parseText("(Dko 40.0 [mm] 40.0)\nX0Y0Z0\n"));
    EXPECT_TRUE(e.list.isEmpty());

    // Reverse puts each point in front; infinite numbers are no point.
    Points f(parseText("(Dko 40.0 [mm] 40.0)\nG1\nX1Y0Z0\nX2Y0Z0\nX3Y0Zinf\nX4Y0Z1e999\n", true));
    ASSERT_EQ(f.list.size(), 2);
    EXPECT_EQ(f.list[0]->angle, 2.0);
    EXPECT_EQ(f.list[1]->angle, 1.0);

    QList<CamPoint *> none;
    EXPECT_FALSE(parseCamProfile(QStringLiteral("/nonexistent/cam.gcd"), &none, false));
}

TEST(CamProfileParse, TurnDirection)
{
    // The round cam's points in file order run counter-clockwise in the cam frame.
    Points forward(parseText(camtest::roundCamProfile()));
    EXPECT_FALSE(camProfileClockwise(forward.list, 3.0));
    Points reversed(parseText(camtest::roundCamProfile(), true));
    EXPECT_TRUE(camProfileClockwise(reversed.list, 3.0));
}

TEST(CamInterpreterConfig, TreeAndValues)
{
    QList<QSharedPointer<PathSegment>> segments;
    QStringList text;
    CamInterpreter cam(&segments, &text);
    EXPECT_EQ(cam.objectName(), QStringLiteral("camInterpreter"));
    EXPECT_EQ(cam.getCamFileSuffix(), QStringLiteral("gcd"));
    std::unique_ptr<ConfigList> tree(camtest::camSettings(1.5, 0.25, 2, 1, QStringLiteral("3"), "true"));
    cam.setConfig(tree.get());
    EXPECT_EQ(cam.getGrindRad(), 3.0);
    EXPECT_TRUE(cam.isReverse());
    EXPECT_EQ(cam.grindPathMaker()->afterFinishVelocity, 4);
    EXPECT_EQ(cam.grindPathMaker()->finishCyclesNr, 2);
    EXPECT_EQ(cam.gtsPathMaker()->gtsArcSpeed, 6.0);

    // A radius that does not convert keeps the previous one; "TRUE" is not "true".
    std::unique_ptr<ConfigList> bad(camtest::camSettings(1.5, 0.25, 2, 1, QStringLiteral("wide"), "TRUE"));
    bad->findChild(QStringLiteral("grindPathMaker"))->findChild(QStringLiteral("finishCyclesNr"))->setValue("2.5");
    cam.setConfig(bad.get());
    EXPECT_EQ(cam.getGrindRad(), 3.0);
    EXPECT_FALSE(cam.isReverse());
    EXPECT_EQ(cam.grindPathMaker()->finishCyclesNr, 2);

    // The written tree: both makers' nodes then "reverse"; no "grindRad".
    std::unique_ptr<ConfigList> out(cam.getConfig());
    ASSERT_EQ(out->childCount(), 3);
    EXPECT_EQ(out->getChild(0)->getName(), QStringLiteral("grindPathMaker"));
    EXPECT_EQ(out->getChild(1)->getName(), QStringLiteral("GTSPathMaker"));
    EXPECT_EQ(out->getChild(2)->getName(), QStringLiteral("reverse"));
    EXPECT_EQ(out->getChild(0)->findChild(QStringLiteral("afterFinishVelocity"))->getValue(), QStringLiteral("4"));
    EXPECT_EQ(out->getChild(0)->childCount(), 12);
    EXPECT_EQ(out->getChild(1)->childCount(), 4);
    // Read back, the same values.
    CamInterpreter again(&segments, &text);
    again.setConfig(out.get());
    std::unique_ptr<ConfigList> out2(again.getConfig());
    EXPECT_EQ(out2->toXml(), out->toXml());
}

// The whole program in both turn directions: it starts where the wheel stands, every move starts
// where the one before ended, the passes come in their velocity order, and it ends with M30 back
// where it started.
TEST_F(CamProgramTest, ProgramIsOneContinuousPathInBothDirections)
{
    for (const bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        trans.clear();
        dirs.clear();
        const double rho = 60.0;
        const double theta = 0.3;
        ASSERT_TRUE(load(camtest::roundCamProfile(13, 1.0),
                         camtest::camSettings(0.5, 0.25, 1, 2, QStringLiteral("3"),
                                              reverse ? QStringLiteral("true") : QStringLiteral("false")),
                         rho, theta));
        EXPECT_EQ(cam.getDirection(), reverse);
        ASSERT_EQ(segments.size(), text.size());
        ASSERT_GT(segments.size(), 40);
        EXPECT_EQ(segments.last()->getType(), int(TP_MACRO));
        EXPECT_EQ(segments.last()->getMacroNr(), 30);
        EXPECT_EQ(text.last(), QStringLiteral("%1:M30").arg(segments.size() - 1));
        EXPECT_TRUE(text.first().startsWith(QStringLiteral("0:G1 X")));
        for (int i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i]->getLine(), i);
            EXPECT_TRUE(text[i].startsWith(QString::number(i) + QLatin1Char(':'))) << text[i].toStdString();
        }
        for (int i = 1; i + 1 < segments.size(); ++i) {
            EXPECT_NEAR(startOf(*segments[i]).value(0), endOf(*segments[i - 1]).value(0), 1e-9) << i;
            EXPECT_NEAR(startOf(*segments[i]).value(1), endOf(*segments[i - 1]).value(1), 1e-9) << i;
        }
        // Approach, safe circle, entry, the two decreasing passes (almost-finish then finish
        // velocity), the finishing pass and the first retract, then the rest at 4 (truncated 4.9).
        EXPECT_EQ(feedRuns(segments), (QList<double>{5, 6, 2, 3, 4}));
        // The first point of the run only sets where moves start.
        EXPECT_EQ(countFeed(segments, 2.0), 11);
        // Arcs on the safe circle run the profile's way.
        for (const auto &s : segments) {
            if (s->getType() == TP_ARC_FEED) {
                EXPECT_EQ(s->getArcDir(), reverse ? -1 : 1);
            }
        }

        // The cam translation with the wheel radius and direction, then the approach direction.
        ASSERT_EQ(trans.size(), 1);
        const auto params = trans.last().at(0).value<QSharedPointer<CoordTranslationParams>>();
        const auto *camParams = dynamic_cast<const CamCoordTranslationParams *>(params.data());
        ASSERT_NE(camParams, nullptr);
        EXPECT_EQ(camParams->grindRad, 3.0);
        EXPECT_EQ(camParams->direction, reverse);
        ASSERT_EQ(dirs.size(), 1);
        const QList<double> u = dirs.last().at(0).value<QList<double>>();
        ASSERT_EQ(u.size(), 6);
        EXPECT_NEAR(std::hypot(u[0], u[1]), 1.0, 1e-12);
        EXPECT_EQ(u.mid(2), (QList<double>{0, 0, 0, 0}));

        // Under the cam translation the approach starts, and the return ends, with the wheel
        // centre where the wheel stood when the file was chosen.
        const CamCoordTranslation translation(*camParams);
        const PathSegment &first = *segments.first();
        const Vector6 approachDir(u[0], u[1], 0, 0, 0, 0);
        const Vector6 atStart = translation.programToMachine(first.getStartPos(), approachDir, Vector6());
        EXPECT_NEAR(atStart.value(0), rho, 1e-9);
        EXPECT_NEAR(atStart.value(1), theta, 1e-9);
        const PathSegment &back = *segments[segments.size() - 2];
        ASSERT_EQ(back.getType(), int(TP_STRAIGHT_FEED));
        const Vector6 backDir = back.getEndPos().minus(back.getStartPos());
        const Vector6 atEnd = translation.programToMachine(back.getEndPos(), backDir, Vector6());
        EXPECT_NEAR(atEnd.value(0), rho, 1e-9);
        EXPECT_NEAR(std::remainder(atEnd.value(1) - theta, 2 * kPi), 0.0, 1e-9);

        // The extremes cover the go-to-start path and the decreasing passes (the tail is not
        // tracked).
        for (const auto &s : segments) {
            if (s->getType() != TP_STRAIGHT_FEED || (s->getFeed() != 2.0 && s->getFeed() < 5.0))
                continue;
            for (int k = 0; k < 2; ++k) {
                EXPECT_LE(cam.getMinPosition().value(k), s->getEndPos().value(k) + 1e-12);
                EXPECT_GE(cam.getMaxPosition().value(k), s->getEndPos().value(k) - 1e-12);
            }
        }
    }
}

TEST_F(CamProgramTest, PassVelocitiesFollowTheAllowanceAndAbsentCyclesAreAbsent)
{
    // Passes from 1.5, 1.25 and 1.0 at the straight speed (≥ 4 steps of 0.25 left), 0.75 and 0.5
    // close to the end, 0.25 at the finish velocity; no finishing or retracting passes.
    ASSERT_TRUE(load(camtest::roundCamProfile(), camtest::camSettings(1.5, 0.25, 0, 0, QStringLiteral("2"), "false"),
                     80.0, 0.0));
    EXPECT_EQ(countFeed(segments, 1.0), 11 + 12 + 12);
    EXPECT_EQ(countFeed(segments, 2.0), 24);
    EXPECT_EQ(countFeed(segments, 3.0), 12);
    EXPECT_EQ(feedRuns(segments), (QList<double>{5, 6, 1, 2, 3, 4}));

    // A start allowance within one step: one pass, at the finish velocity, to allowance 0.
    ASSERT_TRUE(load(camtest::roundCamProfile(), camtest::camSettings(0.2, 0.25, 0, 0, QStringLiteral("2"), "false"),
                     80.0, 0.0));
    EXPECT_EQ(countFeed(segments, 3.0), 11);
    EXPECT_EQ(countFeed(segments, 1.0) + countFeed(segments, 2.0), 0);
}

TEST_F(CamProgramTest, FailedLoadsLeaveNothingAndAskForNoTranslation)
{
    const struct
    {
        const char *name;
        QByteArray profile;
        double decrement;
        double radius;
    } cases[] = {
            {"three points", camtest::roundCamProfile(3), 0.25, 80.0},
            {"no header", "G1\nX0Y0Z0\nX30Y0Z0\nX60Y0Z0\nX90Y0Z0\nX120Y0Z0\n", 0.25, 80.0},
            {"zero step", camtest::roundCamProfile(), 0.0, 80.0},
            {"negative step", camtest::roundCamProfile(), -0.25, 80.0},
            {"inside the safe area", camtest::roundCamProfile(), 0.25, 20.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(load(c.profile, camtest::camSettings(0.5, c.decrement, 1, 1, QStringLiteral("2"), "false"),
                          c.radius, 0.0));
        EXPECT_TRUE(segments.isEmpty());
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(trans.size(), 0);
        EXPECT_EQ(dirs.size(), 0);
    }
    // Inside the safe area is said with the radius the wheel centre has to be over: the passes'
    // extent plus the safe distance and the wheel radius. The extent is the first pass's first
    // point on an axis: base radius 20, raised by the allowance 0.5 less its share of the first
    // of twelve equal steps of the pass (0.25 / 12).
    ASSERT_EQ(safe.size(), 1);
    EXPECT_NEAR(safe.last().at(0).toDouble(), 20.0 + 0.5 - 0.25 / 12.0 + 5.0 + 2.0, 1e-9);

    // Four points read: the load goes on with three.
    EXPECT_TRUE(load(camtest::roundCamProfile(4), camtest::camSettings(0.5, 0.25, 1, 1, QStringLiteral("2"), "false"),
                     80.0, 0.0));
}

// The cam file is read by the rule of outside files: what is no regular file is never opened (a
// pipe would keep the interpreter's thread waiting for a writer, /dev/zero has no end), a file
// past the limit is not read; each refusal, and a file that holds no profile (a picture named
// .gcd), says why with the file's name, and the load leaves nothing.
TEST_F(CamProgramTest, FilesTheRuleRefusesAndFilesWithoutAProfileSayWhy)
{
    const testutil::HoldingFiles holding = testutil::makeHoldingFiles(dir.path(), QStringLiteral(".gcd"));
    ASSERT_TRUE(holding.made);
    const QString big = dir.filePath(QStringLiteral("big.gcd"));
    {
        QFile sparse(big);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(kMaxCamFileBytes + 1));
    }
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const struct
    {
        const char *what;
        QString path;
        QString reason; // after the file's name
    } cases[] = {
            {"a pipe", holding.pipe, QStringLiteral(" was not read. ") + notRegular},
            {"/dev/zero", holding.zero, QStringLiteral(" was not read. ") + notRegular},
            {"a folder", holding.folder, QStringLiteral(" was not read. ") + notRegular},
            {"missing", dir.filePath(QStringLiteral("gone.gcd")),
             QStringLiteral(" was not read. The file does not exist.")},
            {"over the limit", big, QStringLiteral(" was not read. It is larger than the limit of 16 MB.")},
            {"a picture named .gcd", holding.liar,
             QStringLiteral(" holds no cam profile: more than 3 points are needed, it gives 0.")},
    };
    testutil::PipeUnblocker unblocker(holding.pipe);
    std::unique_ptr<ConfigList> settings(camtest::camSettings(0.5, 0.25, 1, 1, QStringLiteral("2"), "false"));
    cam.setConfig(settings.get());
    cam.setStartPosition(Vector6(80.0, 0, 0, 0, 0, 0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The file is read only when it is no refusal of the rule; the picture gives no point.
        QList<CamPoint *> points;
        QString reason;
        const bool read = parseCamProfile(c.path, &points, false, &reason);
        EXPECT_EQ(read, c.reason.startsWith(QStringLiteral(" holds")));
        EXPECT_TRUE(points.isEmpty());
        EXPECT_EQ(reason.isEmpty(), read);
        EXPECT_TRUE(c.reason.endsWith(reason));
        qDeleteAll(points);
        cam.setCamFilePath(c.path);
        EXPECT_FALSE(cam.loadCamFile());
        EXPECT_EQ(cam.fileRefusal(), QStringLiteral("The cam file ") + c.path + c.reason);
        EXPECT_TRUE(segments.isEmpty());
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(trans.size(), 0);
    }
    EXPECT_FALSE(unblocker.unblocked());
    // A real profile after them loads, and leaves no refusal.
    EXPECT_TRUE(load(camtest::roundCamProfile(), camtest::camSettings(0.5, 0.25, 1, 1, QStringLiteral("2"), "false"),
                     80.0, 0.0));
    EXPECT_TRUE(cam.fileRefusal().isEmpty());
}

TEST_F(CamProgramTest, StopDiscardsTheLoad)
{
    // The stop request of another thread ends the passes at their next check.
    std::unique_ptr<ConfigList> settings(camtest::camSettings(5000.0, 0.25, 1, 1, QStringLiteral("2"), "false"));
    const QString path = dir.filePath(QStringLiteral("cam.gcd"));
    ASSERT_TRUE(testutil::writeFile(path, camtest::roundCamProfile()));
    cam.setConfig(settings.get());
    cam.setCamFilePath(path);
    cam.setStartPosition(Vector6(80000.0, 0, 0, 0, 0, 0));
    // Stop requests keep coming from another thread while the passes run.
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        while (!done) {
            cam.stop();
            std::this_thread::yield();
        }
    });
    const bool result = cam.loadCamFile();
    done = true;
    stopper.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(segments.isEmpty());
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(trans.size(), 0);
}
