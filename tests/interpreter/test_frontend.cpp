#include "base/usablecores.h"
#include "config/configlist.h"
#include "device/devicedelegat.h"
#include "interpreter/gcodeinterpreter.h"
#include "interpreter/interpreter.h"
#include "lasercam/caminterpreter.h"
#include "params/params.h"
#include "segments/pathoptymalizator.h"
#include "segments/pathsegment.h"

#include "interpretertestutil.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QFuture>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using interpretertest::LogCatcher;

namespace {

// The engine's side of the interpreter: its store, its three lists, and loads run on a pool
// thread while this thread keeps processing events.
class FrontEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        params.setDeviceDelegat(&device);
        params.setNativeUnits(UNITS_MM, false);
        params.setParam(4006, 21);
        params.setParam(4003, 90);
        params.setParam(4002, 17);
        params.setRefPosition(Vector6());
        params.setFeedrate(0);
        interp.reset(new Interpreter(&params, &program, &motion, &lineIndex));
        QObject::connect(interp.get(), &Interpreter::gCodeError_SIG, &receiver,
                         [this](const QString &e) { errors.append(e); });
        QObject::connect(interp.get(), &Interpreter::actualGCodeLineChanged_SIG, &receiver,
                         [this](int line) { actualLines.append(line); });
    }

    QString write(const QString &name, const QStringList &lines)
    {
        const QString path = dir.filePath(name);
        testutil::writeFile(path, lines.join(QLatin1Char('\n')).toUtf8());
        return path;
    }

    bool load(const QString &path)
    {
        QFuture<bool> f = QtConcurrent::run([this, path] { return interp->loadFile(path); });
        testutil::waitUntil([&] { return f.isFinished(); }, 60000);
        f.waitForFinished();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return f.result();
    }

    bool loadProgram(const QStringList &lines) { return load(write(QStringLiteral("p.nc"), lines)); }

    static Vector6 xyz(double x, double y, double z) { return Vector6(x, y, z, 0, 0, 0); }

    static void expectPos(const Vector6 &actual, const Vector6 &expected)
    {
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(actual.value(i), expected.value(i), 1e-9) << "axis " << i;
    }

    QTemporaryDir dir;
    DeviceDelegat device;
    Params params;
    PathSegmentList program;
    PathSegmentList motion;
    QList<int> lineIndex;
    QObject receiver;
    std::unique_ptr<Interpreter> interp;
    QStringList errors;
    QList<int> actualLines;
};

} // namespace

TEST_F(FrontEndTest, LoadBuildsTheProgramOnAWorkingStore)
{
    params.setRefPosition(xyz(1, 2, 3));
    QSignalSpy extents(interp.get(), &Interpreter::minMaxPositionsChanged_SIG);
    const QString path = write(QStringLiteral("p.nc"), {QStringLiteral("G0 X0 Y0 Z10"), QStringLiteral("G1 Z0 F600"),
                                                        QStringLiteral("G91 G1 X10"), QStringLiteral("X5 Y5"),
                                                        QStringLiteral("(end)"), QStringLiteral("G90 G20 G0 Z1"),
                                                        QStringLiteral("#100=5"), QStringLiteral("G21 G0 X#100")});
    ASSERT_TRUE(load(path));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_TRUE(interp->isGCodeLoaded());
    EXPECT_FALSE(interp->isBusy());
    EXPECT_EQ(interp->getFileName(), path);
    EXPECT_EQ(interp->watchedFiles(), QStringList{path});
    EXPECT_EQ(interp->getGCodeLinesCount(), 8);

    // Types: G0, F, G1, G91, G1, G1, G90, G20, G0, #, G21, G0.
    ASSERT_EQ(program.size(), 12);
    expectPos(program.at(0)->getStartPos(), xyz(1, 2, 3)); // the store's reference position
    expectPos(program.at(0)->getEndPos(), xyz(0, 0, 10));
    expectPos(program.at(2)->getEndPos(), xyz(0, 0, 0));
    expectPos(program.at(4)->getEndPos(), xyz(10, 0, 0)); // incremental, from the previous end
    expectPos(program.at(5)->getEndPos(), xyz(15, 5, 0));
    expectPos(program.at(8)->getEndPos(), xyz(15, 5, 25.4)); // after G20: inches
    expectPos(program.at(11)->getEndPos(), xyz(5, 5, 25.4)); // #100 from the working store
    // The engine's own store is untouched by a load.
    EXPECT_EQ(params.getDistanceMode(), MOVE_ABSOLUTE);
    EXPECT_EQ(params.getUnits(), UNITS_MM);
    EXPECT_EQ(params.getParamValue(100), 0.0);

    // Only moves are in the motion list, in program order.
    ASSERT_EQ(motion.size(), 6);
    EXPECT_EQ(motion.at(0), program.at(0));
    EXPECT_EQ(motion.at(5), program.at(11));
    expectPos(interp->getMinPositions(), xyz(0, 0, 0));
    expectPos(interp->getMaxPositions(), Vector6(15, 5, 25.4, 0, 0, 0));
    EXPECT_TRUE(interp->hasMotionSegments());
    ASSERT_GE(extents.count(), 1);

    // Bookkeeping: command numbers, load-time start positions, line index.
    for (int i = 0; i < program.size(); ++i) {
        EXPECT_EQ(program.at(i)->getCommNr(), i);
        EXPECT_EQ(program.at(i)->getOrigLine(), program.at(i)->getLine());
    }
    expectPos(program.at(4)->getAuxPos(), xyz(0, 0, 0));
    EXPECT_EQ(lineIndex, (QList<int>{0, 1, 3, 5, 6, 6, 9, 10}));
    EXPECT_EQ(interp->getActualLine(), 0);
    EXPECT_EQ(actualLines.last(), 0);
    EXPECT_EQ(interp->getGCodeLineText(4), QStringLiteral("(end)"));
    EXPECT_EQ(interp->getGCodeLineText(8), QString());
}

// A program long enough for the path optimiser's workers: the command numbers, load-time start
// positions and line index, made while the workers mark, are those of the whole list, and the marks
// are those a marking pass of its own gives.
TEST_F(FrontEndTest, LongProgramBookkeepingAndMarks)
{
    const int moves = usableCoreCount() * 150;
    QStringList lines{QStringLiteral("G0 X50 Y0 Z0"), QStringLiteral("F600")};
    for (int i = 1; i <= moves; ++i) {
        const double a = i * 2 * 3.141592653589793 / 400;
        lines << QStringLiteral("G1 X%1 Y%2").arg(50 * std::cos(a), 0, 'f', 6).arg(50 * std::sin(a), 0, 'f', 6);
        if (i % 97 == 0)
            lines << QStringLiteral("(every so often a comment)") << QStringLiteral("G4 P1");
    }
    ASSERT_TRUE(loadProgram(lines)) << errors.join('|').toStdString();
    ASSERT_GT(program.size(), moves);
    QList<int> firstOfLine;
    int marked = 0;
    for (int i = 0; i < program.size(); ++i) {
        const PathSegment &s = *program.at(i);
        ASSERT_EQ(s.getCommNr(), i);
        ASSERT_EQ(s.getOrigLine(), s.getLine());
        if (s.getType() == TP_STRAIGHT_FEED) {
            const Vector6 aux = s.getAuxPos();
            const Vector6 start = s.getStartPos();
            for (int k = 0; k < 6; ++k)
                ASSERT_EQ(aux.value(k), start.value(k)) << "segment " << i;
        }
        while (firstOfLine.size() <= s.getLine())
            firstOfLine.append(i);
        marked += s.getFitRemaining() > 0;
    }
    EXPECT_EQ(lineIndex, firstOfLine);
    EXPECT_GT(marked, moves / 2);
    QList<int> marks;
    for (const auto &s : qAsConst(program)) {
        marks.append(s->getFitRemaining());
        s->setFitRemaining(0);
    }
    PathOptymalizator again(&params);
    again.setToConnect(program);
    for (int i = 0; i < program.size(); ++i)
        ASSERT_EQ(program.at(i)->getFitRemaining(), marks.at(i)) << "segment " << i;
}

TEST_F(FrontEndTest, BuildErrorsNameTheirLine)
{
    const struct
    {
        QStringList lines;
        const char *error;
    } cases[] = {
            {{QStringLiteral("G0 X1"), QStringLiteral("G1 X2")},
             "Feed move without feed rate (F is 0 or not set)\nin line: \"1:G1 X2\""},
            {{QStringLiteral("G1 X2 F0")}, "Feed move without feed rate (F is 0 or not set)\nin line: \"0:G1 X2 F0\""},
            {{QStringLiteral("G0 X0 Y0"), QStringLiteral("G2 X10 Y0 R1 F100")},
             "Arc parameters invalid, radius too small to reach destination position\nin line: \"1:G2 X10 Y0 R1 "
             "F100\""},
            {{QStringLiteral("#1=0"), QStringLiteral("G0 X[1/#1]")},
             "Expression: \nExpression: 1/#1\nDivision by 0\nin line: \"1:G0 X[1/#1]\""},
            {{QStringLiteral("G81 X1 Z-1 R1")},
             "Feed move without feed rate (F is 0 or not set)\nin line: \"0:G81 X1 Z-1 R1\""},
            // Bounds: a peck count or repeat count without end, a parameter number beyond int.
            {{QStringLiteral("G0 Z10"), QStringLiteral("G83 X0 Y0 Z-5 R2 Q0.00000000001 F100")},
             "Drilling cycle needs more than 100000 moves (repeat count K, peck depth Q)\nin line: \"1:G83 X0 Y0 "
             "Z-5 R2 Q0.00000000001 F100\""},
            {{QStringLiteral("G81 X1 Z-1 R1 K2147483647 F100")},
             "Drilling cycle needs more than 100000 moves (repeat count K, peck depth Q)\nin line: \"0:G81 X1 Z-1 "
             "R1 K2147483647 F100\""},
            {{QStringLiteral("#[10**30]=5")},
             "Parameter number out of range in assignment\nin line: \"0:#[10**30]=5\""},
            {{QStringLiteral("#[0-10**30]=5")},
             "Parameter number out of range in assignment\nin line: \"0:#[0-10**30]=5\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        errors.clear();
        EXPECT_FALSE(loadProgram(c.lines));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.at(0), QString::fromLatin1(c.error));
        EXPECT_TRUE(interp->getFileName().isEmpty());
        EXPECT_FALSE(interp->isBusy());
        EXPECT_FALSE(interp->isGCodeLoaded());
    }
    // Errors of the loader come with the line prefix.
    errors.clear();
    EXPECT_FALSE(loadProgram({QStringLiteral("G0 X1"), QStringLiteral("G1 X[")}));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0), QStringLiteral("Syntax error\nin line 1 : G1 X["));
}

TEST_F(FrontEndTest, ProbesCyclesAndArcsInTheMotionList)
{
    params.setFeedrate(100);
    ASSERT_TRUE(loadProgram({QStringLiteral("G0 X0 Y0 Z0"), QStringLiteral("G31 X0 Y0 Z0.000001 F50"),
                             QStringLiteral("G31 Z1"), QStringLiteral("G0 Z20"), QStringLiteral("G98 G81 X5 Y5 Z-2 R1"),
                             QStringLiteral("G80"), QStringLiteral("G2 X15 Y5 I5 J0")}));
    // G0 | traverse of the second probe (the first moves 1e-6 only) | G0 | four cycle moves | arc
    ASSERT_EQ(motion.size(), 8) << errors.join('|').toStdString();
    EXPECT_EQ(motion.at(1)->getType(), TP_STRAIGHT_TRAVERSE);
    expectPos(motion.at(1)->getStartPos(), xyz(0, 0, 0));
    expectPos(motion.at(1)->getEndPos(), xyz(0, 0, 1));
    EXPECT_NEAR(motion.at(1)->getLen(), 1.0, 1e-12);
    EXPECT_FALSE(motion.at(1)->isRotaryOnly());
    expectPos(motion.at(3)->getEndPos(), xyz(5, 5, 20));
    expectPos(motion.at(5)->getEndPos(), xyz(5, 5, -2));
    expectPos(motion.at(6)->getEndPos(), xyz(5, 5, 20));
    EXPECT_EQ(motion.at(7)->getType(), TP_ARC_FEED);
    // The cycle segment spans its expansion.
    const QSharedPointer<PathSegment> cycle = program.at(6);
    ASSERT_EQ(cycle->getType(), TP_G81_CYCLE);
    expectPos(cycle->getStartPos(), xyz(0, 0, 20));
    expectPos(cycle->getEndPos(), xyz(5, 5, 20));
    // The arc counts with its end points only: its top at Y 10 is not in the extents.
    expectPos(interp->getMinPositions(), xyz(0, 0, -2));
    expectPos(interp->getMaxPositions(), xyz(15, 5, 20));
}

TEST_F(FrontEndTest, EmptyProgramCamSuffixAndReload)
{
    ASSERT_TRUE(loadProgram({}));
    EXPECT_TRUE(program.isEmpty());
    EXPECT_FALSE(interp->hasMotionSegments());
    expectPos(interp->getMinPositions(), xyz(0, 0, 0));
    expectPos(interp->getMaxPositions(), Vector6(100, 100, 100, 100, 100, 100));
    EXPECT_EQ(interp->getActualLine(), 0);
    EXPECT_TRUE(interp->isGCodeLoaded());

    // A cam profile is only announced for the operator's confirmation.
    std::unique_ptr<ConfigList> tree;
    int announced = 0;
    QObject::connect(interp.get(), &Interpreter::configCamInterpreter_SIG, &receiver, [&](ConfigList *config) {
        tree.reset(config);
        ++announced;
    });
    // Announced from the load's pool thread to a receiver in this one. A name the rule of outside
    // files refuses (nothing there) is refused at once, before the confirmation is asked for.
    EXPECT_FALSE(load(dir.filePath(QStringLiteral("missing.gcd"))));
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(load(write(QStringLiteral("profile.GCD"), {QStringLiteral("(Dko 40.0 [mm] 40.0)")})));
    ASSERT_EQ(announced, 1);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->getName(), QStringLiteral("camInterpreter"));

    // A second load closes the first program: only the new file is watched.
    const QString first = write(QStringLiteral("a.nc"), {QStringLiteral("G0 X1")});
    const QString second = write(QStringLiteral("b.ngc"), {QStringLiteral("G0 X2")});
    ASSERT_TRUE(load(first));
    QSignalSpy closed(interp.get(), &Interpreter::gcodeFileClosed_SIG);
    ASSERT_TRUE(load(second));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(interp->watchedFiles(), QStringList{second});
    ASSERT_EQ(program.size(), 1);
    expectPos(program.at(0)->getEndPos(), xyz(2, 0, 0));
    ASSERT_EQ(motion.size(), 1);
}

TEST_F(FrontEndTest, CloseResetsEverything)
{
    ASSERT_TRUE(loadProgram({QStringLiteral("G0 X5 Y7")}));
    QSignalSpy closed(interp.get(), &Interpreter::gcodeFileClosed_SIG);
    QSignalSpy extents(interp.get(), &Interpreter::minMaxPositionsChanged_SIG);
    interp->closeGCodeFile();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(closed.at(0).at(0).toBool());
    ASSERT_EQ(extents.count(), 1);
    EXPECT_TRUE(program.isEmpty());
    EXPECT_TRUE(motion.isEmpty());
    EXPECT_TRUE(lineIndex.isEmpty());
    EXPECT_FALSE(interp->isGCodeLoaded());
    EXPECT_FALSE(interp->hasMotionSegments());
    EXPECT_EQ(interp->getGCodeLinesCount(), 0);
    EXPECT_TRUE(interp->watchedFiles().isEmpty());
    expectPos(interp->getMaxPositions(), Vector6(100, 100, 100, 100, 100, 100));
}

// Views and scripts read the program's lines from their own threads while a load in the pool
// replaces them: every read sees one whole program (or none), never a list being rebuilt.
TEST_F(FrontEndTest, LinesReadFromAnotherThreadWhileLoadsReplaceThem)
{
    QStringList first;
    QStringList second;
    for (int i = 0; i < 200; ++i)
        first << QStringLiteral("G1 X%1 F100").arg(i);
    for (int i = 0; i < 333; ++i)
        second << QStringLiteral("G0 Y%1").arg(i);
    const QString paths[] = {write(QStringLiteral("first.nc"), first), write(QStringLiteral("second.nc"), second)};
    QSet<QString> known(first.begin(), first.end());
    for (const QString &line : second)
        known.insert(line);
    known.insert(QString());

    QFuture<void> loads = QtConcurrent::run([&] {
        for (int round = 0; round < 6; ++round)
            interp->loadFile(paths[round % 2]);
    });
    int reads = 0;
    while (!loads.isFinished() || reads == 0) {
        const int count = interp->getGCodeLinesCount();
        EXPECT_TRUE(count == 0 || count == first.size() || count == second.size()) << count;
        const QStringList lines = interp->getGCodeLines();
        EXPECT_TRUE(lines.isEmpty() || lines.size() == first.size() || lines.size() == second.size());
        for (int i : {0, 1, 199, 200, 332, 333, -1})
            EXPECT_TRUE(known.contains(interp->getGCodeLineText(i))) << i;
        ++reads;
        QCoreApplication::processEvents();
    }
    loads.waitForFinished();
    ASSERT_EQ(interp->getGCodeLinesCount(), second.size());
    EXPECT_EQ(interp->getGCodeLineText(332), second.last());
    EXPECT_EQ(interp->getGCodeLineText(333), QString());
}

TEST_F(FrontEndTest, StopDuringTheBuildFailsWithoutError)
{
    QObject::connect(
            interp.get(), &Interpreter::buildingSegmentsProgress_SIG, interp.get(),
            [this](int) { interp->stop_SLOT(); }, Qt::DirectConnection);
    QStringList lines{QStringLiteral("G0 X0")};
    for (int i = 0; i < 500; ++i)
        lines << QStringLiteral("X%1").arg(i);
    EXPECT_FALSE(loadProgram(lines));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(interp->isBusy());
    EXPECT_FALSE(interp->isGCodeLoaded());
    EXPECT_TRUE(interp->getFileName().isEmpty());
}

// A load asked for in one thread (beginLoad) and run in another (runLoad): a stop that comes
// between the two, before the load began, ends it without an error and without touching the
// program: one loaded before stays, and so does none. A stop before the request is none of its
// business, and the next request clears the stop. A cam program's load stops the same way, before
// its settings are asked for.
TEST_F(FrontEndTest, AStopBetweenTheRequestAndTheLoadEndsTheLoad)
{
    const QString path = write(QStringLiteral("p.nc"), {QStringLiteral("G21 G90 F300"), QStringLiteral("G1 X10")});
    const auto run = [this](const QString &file) {
        QFuture<bool> f = QtConcurrent::run([this, file] { return interp->runLoad(file); });
        testutil::waitUntil([&] { return f.isFinished(); }, 60000);
        f.waitForFinished();
        QCoreApplication::processEvents();
        return f.result();
    };
    ASSERT_TRUE(load(path));
    ASSERT_TRUE(interp->isGCodeLoaded());

    const int segments = program.size();
    ASSERT_GT(segments, 0);
    const QString other = write(QStringLiteral("q.nc"),
                                {QStringLiteral("G0 X1"), QStringLiteral("G0 X2"), QStringLiteral("G0 X3")});
    interp->beginLoad();
    EXPECT_TRUE(interp->isBusy());
    interp->requestStop();
    EXPECT_FALSE(run(other));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_FALSE(interp->isBusy());
    EXPECT_TRUE(interp->isGCodeLoaded());
    EXPECT_EQ(interp->getFileName(), path);
    EXPECT_EQ(program.size(), segments);
    EXPECT_EQ(interp->getGCodeLinesCount(), 2);

    interp->closeGCodeFile();
    interp->beginLoad();
    interp->requestStop();
    EXPECT_FALSE(run(path));
    EXPECT_FALSE(interp->isBusy());
    EXPECT_FALSE(interp->isGCodeLoaded());
    EXPECT_TRUE(interp->getFileName().isEmpty());
    EXPECT_TRUE(program.isEmpty());
    EXPECT_EQ(interp->getGCodeLinesCount(), 0);

    interp->requestStop();
    interp->beginLoad();
    EXPECT_TRUE(run(path));
    EXPECT_TRUE(interp->isGCodeLoaded());
    EXPECT_EQ(interp->getFileName(), path);

    QSignalSpy camSettings(interp.get(), &Interpreter::configCamInterpreter_SIG);
    const QString cam = dir.filePath(QStringLiteral("cam.") + interp->getCamInterpreter()->getCamFileSuffix());
    testutil::writeFile(cam, "0 10\n");
    interp->beginLoad();
    interp->requestStop();
    EXPECT_FALSE(run(cam));
    EXPECT_FALSE(interp->isBusy());
    EXPECT_TRUE(interp->isGCodeLoaded());
    EXPECT_EQ(interp->getFileName(), path);
    EXPECT_EQ(camSettings.count(), 0);
}

// A stop asked for while the build pass is at a drilling cycle ends the cycle's expansion too: the
// load fails without an error and the cycle's tens of thousands of moves are never made. The pass
// reports its progress every 127 segments just before it builds the segment, so the stop asked
// for on the first report comes as segment 127, the cycle, is built and expanded.
TEST_F(FrontEndTest, StopReachesTheCycleExpansion)
{
    params.setFeedrate(100);
    QStringList lines;
    for (int i = 0; i < 127; ++i)
        lines << QStringLiteral("G0 X%1").arg(i);
    lines << QStringLiteral("G81 X1 Z-1 R1 K20000") << QStringLiteral("G0 X0");
    ASSERT_TRUE(loadProgram(lines));
    ASSERT_EQ(program.at(127)->getType(), TP_G81_CYCLE);
    EXPECT_GT(motion.size(), 60000);

    QObject::connect(
            interp.get(), &Interpreter::buildingSegmentsProgress_SIG, interp.get(),
            [this](int) { interp->stop_SLOT(); }, Qt::DirectConnection);
    EXPECT_FALSE(loadProgram(lines));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(motion.size(), 127);
    EXPECT_FALSE(interp->isBusy());
    EXPECT_FALSE(interp->isGCodeLoaded());
}

TEST_F(FrontEndTest, ActualLine)
{
    ASSERT_TRUE(loadProgram({QStringLiteral("G0 X1"), QStringLiteral("(c)"), QStringLiteral("G0 X2"),
                             QStringLiteral("G0 X3"), QStringLiteral("(d)")}));
    actualLines.clear();
    interp->advanceActualLineToSegment(2); // line 3, one line at a time
    EXPECT_EQ(actualLines, (QList<int>{1, 2, 3}));
    interp->advanceActualLineToSegment(0); // never backwards
    EXPECT_EQ(interp->getActualLine(), 3);
    actualLines.clear();
    interp->advanceActualLineToSegment(99); // past the list: the last display line
    EXPECT_EQ(actualLines, (QList<int>{4}));
    EXPECT_EQ(interp->getActualLineNr(), 0); // line 4 has no segment
    interp->setActualGCodeLine(2);
    EXPECT_EQ(interp->getActualLineNr(), 1);
    interp->setActualGCodeLine(9); // beyond the lines: unchanged, re-announced
    EXPECT_EQ(interp->getActualLine(), 2);
    actualLines.clear();
    interp->advanceActualLineToEnd();
    EXPECT_EQ(actualLines, (QList<int>{3, 4, 4}));

    // Without a program the end is -1.
    interp->closeGCodeFile();
    actualLines.clear();
    interp->advanceActualLineToEnd();
    EXPECT_EQ(actualLines, QList<int>{-1});
    EXPECT_EQ(interp->getActualLineNr(), 0);
    EXPECT_EQ(interp->getGCodeLineText(-1), QString());
}

TEST_F(FrontEndTest, MdiLines)
{
    params.setRefPosition(xyz(1, 1, 1));
    params.setMotionMode(G_1);
    PathSegmentList mdi;
    EXPECT_TRUE(interp->interpretLines({QStringLiteral("X5 F100"), QStringLiteral("G91 Y2")}, &mdi));
    ASSERT_EQ(mdi.size(), 4); // F, G1 X5 (modal G1 from 4001), G91, G1 Y2
    expectPos(mdi.at(1)->getStartPos(), xyz(1, 1, 1));
    expectPos(mdi.at(1)->getEndPos(), xyz(5, 1, 1));
    expectPos(mdi.at(3)->getEndPos(), xyz(5, 3, 1));
    EXPECT_TRUE(motion.isEmpty()); // MDI moves stay out of the program's motion list
    EXPECT_EQ(params.getDistanceMode(), MOVE_ABSOLUTE);

    LogCatcher log;
    EXPECT_FALSE(interp->interpretLines({QStringLiteral("G1 X[")}, &mdi));
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0), QStringLiteral("Syntax error\nG1 X["));
    // A build error of an MDI line has no line.
    EXPECT_FALSE(interp->interpretLines({QStringLiteral("G1 X1 F0")}, &mdi));
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.at(1), QStringLiteral("Feed move without feed rate (F is 0 or not set)\n"));
}

TEST_F(FrontEndTest, StartAvailability)
{
    ASSERT_TRUE(
            loadProgram({QStringLiteral("G0 X0 Y0"), QStringLiteral("G2 X10 Y0 I5 J0 F100"), QStringLiteral("G1 X20"),
                         QStringLiteral("G81 X1 Z-1 R1"), QStringLiteral("X2"), QStringLiteral("(end)")}));
    EXPECT_TRUE(interp->isStartAvailFromLine(0));
    EXPECT_FALSE(interp->isStartAvailFromLine(1)); // an arc
    EXPECT_TRUE(interp->isStartAvailFromLine(2));
    EXPECT_TRUE(interp->isStartAvailFromLine(3));
    EXPECT_FALSE(interp->isStartAvailFromLine(4)); // a cycle repeated through the modal motion
    EXPECT_FALSE(interp->isStartAvailFromLine(5)); // no segment
    EXPECT_FALSE(interp->isStartAvailFromLine(-1));
    interp->setActualGCodeLine(2);
    EXPECT_TRUE(interp->isStartAvailFromActualLine());
}

TEST_F(FrontEndTest, StartFromALineWithAccessMoves)
{
    const QStringList lines{QStringLiteral("G0 X0 Y0 Z10"), QStringLiteral("G1 Z0 F100"), QStringLiteral("G1 X10"),
                            QStringLiteral("G1 Y10"), QStringLiteral("(end)")};
    ASSERT_TRUE(loadProgram(lines));
    params.setFeedrate(100);
    params.setRefPosition(xyz(50, 50, 10)); // where the machine stands now
    interp->setActualGCodeLine(2);
    SegmentExtraInfo info;
    info.makeAccessMoves = true;
    info.accessMode = 1;
    info.safeZPos = 50;
    ASSERT_TRUE(interp->rebuildFromActualLine(info, {}, true)) << errors.join('|').toStdString();
    // Up to the safe height, across, down to the start of line 2; before the moves of line 2.
    ASSERT_EQ(motion.size(), 7);
    expectPos(motion.at(2)->getStartPos(), xyz(50, 50, 10));
    expectPos(motion.at(2)->getEndPos(), xyz(50, 50, 50));
    expectPos(motion.at(3)->getEndPos(), xyz(0, 0, 50));
    expectPos(motion.at(4)->getEndPos(), xyz(0, 0, 0));
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(motion.at(i)->getLine(), 2);
        EXPECT_EQ(motion.at(i)->getType(), TP_STRAIGHT_TRAVERSE);
    }
    EXPECT_EQ(motion.at(5), program.at(3));
    const SegmentExtraInfo stored = program.at(3)->getExtraInfo();
    EXPECT_TRUE(stored.makeAccessMoves);
    EXPECT_EQ(stored.accessMode, 1);
    EXPECT_EQ(stored.safeZPos, 50.0);
    expectPos(stored.startPoint, xyz(0, 0, 0));
    EXPECT_FALSE(program.at(2)->getExtraInfo().makeAccessMoves);
    EXPECT_FALSE(interp->isBusy());
    expectPos(interp->getMaxPositions(), xyz(50, 50, 50)); // access moves count in the extents

    // Directly below the machine: one move; access mode 0: one move.
    params.setRefPosition(xyz(0, 0, 30));
    ASSERT_TRUE(interp->rebuildFromActualLine(info, {}, true));
    ASSERT_EQ(motion.size(), 5);
    expectPos(motion.at(2)->getStartPos(), xyz(0, 0, 30));
    expectPos(motion.at(2)->getEndPos(), xyz(0, 0, 0));
    info.accessMode = 0;
    params.setRefPosition(xyz(50, 50, 10));
    ASSERT_TRUE(interp->rebuildFromActualLine(info, {}, false));
    // Without the build before the line only its own moves are there; the access move is
    // appended after them.
    ASSERT_EQ(motion.size(), 3);
    expectPos(motion.at(2)->getEndPos(), xyz(0, 0, 0));

    // Without access moves nothing is inserted and no record is stored.
    info.makeAccessMoves = false;
    ASSERT_TRUE(interp->rebuildFromActualLine(info, {}, true));
    EXPECT_EQ(motion.size(), 4);
    EXPECT_FALSE(program.at(3)->getExtraInfo().makeAccessMoves);

    // A line without an index entry is refused and changes nothing.
    interp->setActualGCodeLine(4);
    EXPECT_FALSE(interp->rebuildFromActualLine(info, {}, true));
    EXPECT_EQ(motion.size(), 4);
}

TEST_F(FrontEndTest, StartFromALineAppliesTheBeforeStartLines)
{
    ASSERT_TRUE(loadProgram({QStringLiteral("G0 X1 Y1 Z1"), QStringLiteral("G1 X#100 F100")}));
    params.setRefPosition(xyz(1, 1, 1));
    interp->setActualGCodeLine(1);
    SegmentExtraInfo info;
    info.makeAccessMoves = true;
    ASSERT_TRUE(interp->rebuildFromActualLine(info, {QStringLiteral("#100=7")}, false));
    expectPos(program.at(2)->getEndPos(), xyz(7, 1, 1));
    EXPECT_EQ(params.getParamValue(100), 0.0);

    // A failing before-start line fails the rebuild; the program is built all the same.
    LogCatcher log;
    EXPECT_FALSE(interp->rebuildFromActualLine(info, {QStringLiteral("G1 X[")}, false));
    EXPECT_FALSE(interp->isBusy());
    EXPECT_EQ(motion.size(), 1);
}

// The program from a chosen line goes on with the modal state its earlier lines set, whatever
// the engine's own store holds (here a feed of 1 unit/min, millimetres, absolute, XY plane, no
// offsets): in exact mode and with access moves, with and without the moves before the line
// shown, and with no before-start lines to restore anything.
TEST_F(FrontEndTest, StartFromALineTakesTheModalStateOfTheLinesBeforeIt)
{
    params.setFeedrate(1);
    const struct
    {
        const char *what;
        QStringList lines;
        int line;
        Vector6 previousEnd; // where the move before the line ends: the machine stands there
        Vector6 end;         // the end of the line's first move, in machine coordinates
        double feed;         // of that move, per second
        double f;            // the F word as written
        int plane;
    } cases[] = {
            {"feed",
             {"G21 G90 F600", "G0 Z5", "G1 X10 Z0", "G1 X40", "G1 Y5"},
             3,
             xyz(10, 0, 0),
             xyz(40, 0, 0),
             10.0,
             600,
             PLANE_XY},
            // F is in inches per minute, as the coordinates are in inches: 10 in/min run as
            // 254 mm/min.
            {"inches",
             {"G20 G90 F10", "G1 X1", "G1 X2"},
             2,
             xyz(25.4, 0, 0),
             xyz(50.8, 0, 0),
             10.0 * 25.4 / 60,
             10,
             PLANE_XY},
            {"incremental", {"G21 G91 F300", "G1 X5", "G1 X5"}, 2, xyz(5, 0, 0), xyz(10, 0, 0), 5.0, 300, PLANE_XY},
            {"work offset",
             {"G21 G90 F300", "G10 L2 P2 X100 Y50", "G55", "G1 X1 Y0", "G1 X2"},
             4,
             xyz(101, 50, 0),
             xyz(102, 50, 0),
             5.0,
             300,
             PLANE_XY},
            {"parameter",
             {"G21 G90 F300", "#100=7", "G1 X1", "G1 X#100"},
             3,
             xyz(1, 0, 0),
             xyz(7, 0, 0),
             5.0,
             300,
             PLANE_XY},
            {"arc in the XZ plane",
             {"G21 G90 G18 F300", "G1 X10", "G2 X20 Z0 I5 K0", "G1 X30"},
             2,
             xyz(10, 0, 0),
             xyz(20, 0, 0),
             5.0,
             300,
             PLANE_XZ},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(loadProgram(c.lines)) << c.what << ": " << errors.join('|').toStdString();
        for (const bool access : {false, true}) {
            for (const bool buildBefore : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (access ? ", access" : ", exact")
                             + (buildBefore ? ", shown before" : ""));
                // Exact: the machine stands where the line starts; access: where the program
                // started, which the lines before the chosen one are followed from.
                params.setRefPosition(access ? xyz(0, 0, 0) : c.previousEnd);
                interp->setActualGCodeLine(c.line);
                SegmentExtraInfo info;
                info.makeAccessMoves = access;
                errors.clear();
                ASSERT_TRUE(interp->rebuildFromActualLine(info, {}, buildBefore)) << errors.join('|').toStdString();
                QSharedPointer<PathSegment> first;
                for (const QSharedPointer<PathSegment> &s : qAsConst(program)) {
                    if (s->getLine() == c.line && s->hasMoveData()
                        && (s->getType() == TP_STRAIGHT_FEED || s->getType() == TP_ARC_FEED)) {
                        first = s;
                        break;
                    }
                }
                ASSERT_TRUE(first);
                expectPos(first->getStartPos(), c.previousEnd);
                expectPos(first->getEndPos(), c.end);
                EXPECT_NEAR(first->getFeed(), c.feed, 1e-9);
                EXPECT_EQ(first->getPlane(), c.plane);
                // What the engine's store takes over for the run: the F word as written.
                const QMap<int, double> state = interp->modalStateBeforeActualLine();
                EXPECT_NEAR(state.value(9002), c.f, 1e-9);
                // The engine's store is left as it was.
                EXPECT_EQ(params.getFeedrate(), 1.0);
                EXPECT_EQ(params.getParamValue(100), 0.0);
            }
        }
    }
}

// Before-start lines come after the program's own state: an edited feed wins over the
// program's.
TEST_F(FrontEndTest, BeforeStartLinesOverrideTheProgramsModalState)
{
    params.setFeedrate(1);
    ASSERT_TRUE(loadProgram({QStringLiteral("G21 G90 F600"), QStringLiteral("G1 X10"), QStringLiteral("G1 X40")}));
    params.setRefPosition(xyz(0, 0, 5));
    interp->setActualGCodeLine(2);
    SegmentExtraInfo info;
    info.makeAccessMoves = true;
    ASSERT_TRUE(interp->rebuildFromActualLine(info, {QStringLiteral("F120")}, false)) << errors.join('|').toStdString();
    EXPECT_NEAR(program.last()->getFeed(), 2.0, 1e-9);
    // The engine runs the before-start lines itself: the state it takes over is the program's.
    EXPECT_EQ(interp->modalStateBeforeActualLine().value(9002), 600.0);

    // A rebuild that fails, or one from the first line, leaves nothing to take over.
    LogCatcher log;
    EXPECT_FALSE(interp->rebuildFromActualLine(info, {QStringLiteral("G1 X[")}, false));
    EXPECT_TRUE(interp->modalStateBeforeActualLine().isEmpty());
    ASSERT_TRUE(interp->rebuildFromActualLine(info, {}, false));
    interp->setActualGCodeLine(0);
    EXPECT_TRUE(interp->rebuildFromActualLine(info, {}, false));
    EXPECT_TRUE(interp->modalStateBeforeActualLine().isEmpty());
}

TEST_F(FrontEndTest, StartAtACycleWithoutMovesIsRefused)
{
    params.setFeedrate(100);
    ASSERT_TRUE(loadProgram({QStringLiteral("G0 X0 Y0 Z10"), QStringLiteral("G81 R2"), QStringLiteral("G0 X5")}));
    interp->setActualGCodeLine(1);
    SegmentExtraInfo info;
    info.makeAccessMoves = true;
    EXPECT_FALSE(interp->rebuildFromActualLine(info, {}, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.last(), QStringLiteral("Access to multiseg error\n"));
    EXPECT_FALSE(interp->isBusy());
}

TEST_F(FrontEndTest, ParameterPreRun)
{
    ASSERT_TRUE(loadProgram({QStringLiteral("#100=5"), QStringLiteral("G1 X#100 F100"), QStringLiteral("#101=3"),
                             QStringLiteral("G0 X0")}));
    const int motionBefore = motion.size();
    SegmentExtraInfo record;
    record.makeAccessMoves = true;
    interp->setExtraInfo(3, record);

    bool ok = false;
    EXPECT_TRUE(interp->getGCodeLineMap(&ok).isEmpty()); // line 0: nothing before it
    EXPECT_TRUE(ok);
    interp->setActualGCodeLine(3);
    ok = false;
    const QMap<int, double> changed = interp->getGCodeLineMap(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(changed.value(100), 5.0);
    EXPECT_EQ(changed.value(101), 3.0);
    EXPECT_EQ(changed.value(9002), 100.0);
    EXPECT_FALSE(changed.contains(102));
    // The pre-run works on a private list: the motion list and the records stay as they were.
    EXPECT_EQ(motion.size(), motionBefore);
    EXPECT_TRUE(program.at(3)->getExtraInfo().makeAccessMoves);
    EXPECT_FALSE(interp->isBusy());
    EXPECT_EQ(params.getParamValue(100), 0.0);
}

// A pre-run whose lines do not build now (a peck drilling cycle without its own Q takes the
// store's peck depth, made tiny since the load) tells so: its empty map is no line with nothing to
// restore.
TEST_F(FrontEndTest, AParameterPreRunWhoseLinesDoNotBuildSaysSo)
{
    ASSERT_TRUE(
            loadProgram({QStringLiteral("#100=5"), QStringLiteral("G0 X0 Y0 Z10"),
                         QStringLiteral("G83 X1 Y1 Z-100 R2 F100"), QStringLiteral("G80"), QStringLiteral("G0 X5")}))
            << errors.join('|').toStdString();
    interp->setActualGCodeLine(4);
    bool ok = false;
    EXPECT_EQ(interp->getGCodeLineMap(&ok).value(100), 5.0);
    EXPECT_TRUE(ok);
    params.setParam(4011, 1e-9);
    errors.clear();
    ok = true;
    EXPECT_TRUE(interp->getGCodeLineMap(&ok).isEmpty());
    EXPECT_FALSE(ok);
    QCoreApplication::processEvents();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Drilling cycle needs more than")))
            << errors.last().toStdString();
    EXPECT_FALSE(interp->isBusy());
}

TEST_F(FrontEndTest, Configuration)
{
    std::unique_ptr<ConfigList> tree(interp->getConfig());
    EXPECT_EQ(tree->getName(), QStringLiteral("interpreter"));
    ASSERT_EQ(tree->childCount(), 2);
    EXPECT_EQ(tree->getChild(0)->getName(), QStringLiteral("pathOptymalizator"));
    EXPECT_EQ(tree->getChild(1)->getName(), QStringLiteral("camInterpreter"));
    // The interpreter hands its node on: the cam interpreter reads "reverse" from it.
    ConfigList root(QStringLiteral("Engine"));
    auto *node = new ConfigList(QStringLiteral("interpreter"));
    auto *camNode = new ConfigList(QStringLiteral("camInterpreter"));
    camNode->addChild(new ConfigList(QStringLiteral("reverse"), QStringLiteral("true")));
    node->addChild(camNode);
    root.addChild(node);
    interp->setConfig(&root);
    std::unique_ptr<ConfigList> after(interp->getConfig());
    EXPECT_EQ(after->getChild(1)->findChild(QStringLiteral("reverse"))->getValue(), QStringLiteral("true"));
}

TEST_F(FrontEndTest, StartPointSkipsNonMoveRecords)
{
    // F, S and parameter records share the move record class but hold no positions: the start
    // point and the position the program continues from come from real moves only.
    params.setFeedrate(100);
    ASSERT_TRUE(loadProgram({QStringLiteral("G0 X4 Y5 Z6"), QStringLiteral("M3 S1000"), QStringLiteral("G1 X10 F200"),
                             QStringLiteral("G1 Y10")}));
    params.setRefPosition(xyz(4, 5, 30));
    interp->setActualGCodeLine(2);
    SegmentExtraInfo info;
    info.makeAccessMoves = true;
    info.accessMode = 0;
    ASSERT_TRUE(interp->rebuildFromActualLine(info, {}, true)) << errors.join('|').toStdString();
    // G0 | access move | G1 X10 | G1 Y10
    ASSERT_EQ(motion.size(), 4);
    expectPos(motion.at(1)->getStartPos(), xyz(4, 5, 30));
    expectPos(motion.at(1)->getEndPos(), xyz(4, 5, 6));
    expectPos(motion.at(2)->getStartPos(), xyz(4, 5, 6));
    expectPos(motion.at(2)->getEndPos(), xyz(10, 5, 6));
    // The record sits on the first move of the line, not on its F record.
    const QSharedPointer<PathSegment> firstMove = motion.at(2);
    EXPECT_TRUE(firstMove->getExtraInfo().makeAccessMoves);
    expectPos(firstMove->getExtraInfo().startPoint, xyz(4, 5, 6));
    for (const QSharedPointer<PathSegment> &s : program) {
        if (s != firstMove) {
            EXPECT_FALSE(s->getExtraInfo().makeAccessMoves) << s->getType();
        }
    }
}

TEST_F(FrontEndTest, ParameterNumbersOutsideTheStoreAreRefused)
{
    // An assignment to a number below 0 or above 19999 changes nothing (the store warns); a read
    // of a negative number is an error of its line.
    LogCatcher log;
    ASSERT_TRUE(loadProgram({QStringLiteral("#[0-1]=5"), QStringLiteral("#20000=6"), QStringLiteral("G0 X1")}))
            << errors.join('|').toStdString();
    interp->setActualGCodeLine(2);
    const QMap<int, double> changed = interp->getGCodeLineMap();
    EXPECT_FALSE(changed.contains(-1));
    EXPECT_FALSE(changed.contains(20000));
    EXPECT_TRUE(log.contains(QStringLiteral("Wrong param number")));

    errors.clear();
    EXPECT_FALSE(loadProgram({QStringLiteral("G0 X#[0-1]")}));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0), QStringLiteral("Expression: #[0-1]\nParameter argument mustn't be a negative number\n"
                                           "in line: \"0:G0 X#[0-1]\""));
}
