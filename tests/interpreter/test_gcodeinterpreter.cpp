#include "interpreter/gcodeinterpreter.h"
#include "interpreter/gcodeparser.h"
#include "interpreter/segmmaker.h"
#include "params/params.h"
#include "segments/pathoptymalizator.h"
#include "segments/pathsegment.h"

#include "interpretertestutil.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sys/stat.h>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

using interpretertest::LogCatcher;

namespace {

struct ErrorReport
{
    QString text;
    int line = -2;
    QString lineText;
};

// A loader in the test's thread, a load run on a pool thread while this thread keeps processing
// events, as the engine does it.
class LoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QObject::connect(&loader, &GCodeInterpreter::gCodeError_SIG, &receiver,
                         [this](const QString &text, int line, const QString &lineText) {
                             errors.append({text, line, lineText});
                         });
        QObject::connect(&loader, &GCodeInterpreter::loadingGCodeProgress_SIG, &receiver,
                         [this](int percent) { progress.append(percent); });
    }

    QString writeProgram(const QString &name, const QStringList &programLines)
    {
        const QString path = dir.filePath(name);
        testutil::writeFile(path, programLines.join(QLatin1Char('\n')).toUtf8());
        return path;
    }

    bool load(const QString &path)
    {
        QFuture<bool> f = QtConcurrent::run([this, path] { return loader.loadGCode(&segments, path, lines); });
        testutil::waitUntil([&] { return f.isFinished(); }, 60000);
        f.waitForFinished();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return f.result();
    }

    QTemporaryDir dir;
    GCodeInterpreter loader;
    QObject receiver;
    PathSegmentList segments;
    QStringList lines;
    QList<ErrorReport> errors;
    QList<int> progress;
};

// Many feed moves, so that every parse worker gets a share.
QStringList moves(int count)
{
    QStringList l;
    l.reserve(count);
    l << QStringLiteral("G1 X0 Y0 F100");
    for (int i = 1; i < count; ++i)
        l << QStringLiteral("X%1 Y%2").arg(i % 50).arg((i * 7) % 30);
    return l;
}

// The worker count a load's log names for the pool of the given kind ("parsing gcode file",
// "path optimization"), -1 when it names none.
int workersLogged(const QStringList &messages, const QString &kind)
{
    const QRegularExpression count(QRegularExpression::escape(kind) + QStringLiteral(" using (\\d+) threads"));
    for (const QString &m : messages) {
        const QRegularExpressionMatch match = count.match(m);
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    return -1;
}

// A load and the path optimiser's marking in a process of its own, which the test starts on some
// of the computer's cores: prints how many workers each pool had.
int pinnedLoadChild()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("p.nc"));
    if (!testutil::writeFile(path, moves(6000).join(QLatin1Char('\n')).toUtf8()))
        return 2;
    LogCatcher log;
    GCodeInterpreter loader;
    PathSegmentList segments;
    QStringList lines;
    if (!loader.loadGCode(&segments, path, lines))
        return 3;
    Params params;
    PathOptymalizator optimiser(&params);
    optimiser.setToConnect(segments);
    std::printf("parse %d optimise %d\n", workersLogged(log.messages(), QStringLiteral("parsing gcode file")),
                workersLogged(log.messages(), QStringLiteral("path optimization")));
    std::fflush(stdout);
    return 0;
}

const bool kPinnedLoadRegistered = testutil::registerChildWork("pinned-load", pinnedLoadChild);

} // namespace

// The parse and the path optimiser make as many workers as the cores the program may run on: a
// program started on two cores of fifteen (taskset, a container's share) made fifteen parse
// workers that took turns on the two. The child is started from this thread pinned to the first
// cores it may use, as such a program is started.
TEST(LoadWorkers, AsManyAsTheCoresTheProgramMayRunOn)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "the affinity is set through Linux";
#else
    ASSERT_TRUE(kPinnedLoadRegistered);
    cpu_set_t own;
    CPU_ZERO(&own);
    ASSERT_EQ(sched_getaffinity(0, sizeof(own), &own), 0);
    QList<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &own))
            cores << c;
    }
    for (int count : {1, 2}) {
        if (count > cores.size())
            continue;
        SCOPED_TRACE(count);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int i = 0; i < count; ++i)
            CPU_SET(cores.at(i), &pinned);
        QProcess child;
        child.setEnvironment(testutil::childEnvironment("pinned-load"));
        // The child inherits this thread's affinity as it is started; the thread has its own back
        // at once.
        ASSERT_EQ(sched_setaffinity(0, sizeof(pinned), &pinned), 0);
        child.start(testutil::childProgram(), QStringList());
        const bool started = child.waitForStarted(30000);
        EXPECT_EQ(sched_setaffinity(0, sizeof(own), &own), 0);
        ASSERT_TRUE(started);
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().right(2000).constData();
        const QByteArray out = child.readAllStandardOutput();
        EXPECT_TRUE(out.contains(QByteArray("parse ") + QByteArray::number(count) + " optimise "
                                 + QByteArray::number(count) + "\n"))
                << out.constData();
    }
#endif
}

TEST_F(LoaderTest, LoadsSegmentsAndDisplayLines)
{
    const QString path = writeProgram(QStringLiteral("p.nc"),
                                      {QStringLiteral("G1X10Y5 F100"), QStringLiteral("(comment)"),
                                       QStringLiteral("G0 X0"), QStringLiteral(""), QStringLiteral("m3 s1000")});
    ASSERT_TRUE(load(path));
    EXPECT_TRUE(errors.isEmpty());
    const QStringList expectedLines{QStringLiteral("0:G1 X10 Y5 F100"), QStringLiteral("1:(comment)"),
                                    QStringLiteral("2:G0 X0"), QStringLiteral("3:"), QStringLiteral("4:m3 s1000")};
    EXPECT_EQ(lines, expectedLines);
    ASSERT_EQ(segments.size(), 5); // F, G1, G0, M3, S
    EXPECT_EQ(segments.at(0)->getType(), TP_FEEDRATE);
    EXPECT_EQ(segments.at(1)->getType(), TP_STRAIGHT_FEED);
    EXPECT_EQ(segments.at(1)->getLine(), 0);
    EXPECT_EQ(segments.at(2)->getType(), TP_STRAIGHT_TRAVERSE);
    EXPECT_EQ(segments.at(2)->getLine(), 2);
    EXPECT_EQ(segments.at(3)->getType(), TP_MACRO);
    EXPECT_EQ(segments.at(4)->getType(), TP_SPINDLE);
    EXPECT_EQ(segments.at(4)->getLine(), 4);
    EXPECT_EQ(progress.last(), 100);
    // A second load starts from an empty list and no modal motion.
    const QString second = writeProgram(QStringLiteral("q.nc"), {QStringLiteral("X1")});
    EXPECT_FALSE(load(second));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).text, QStringLiteral("Motion (group 1) is not set"));
    EXPECT_EQ(errors.at(0).line, 0);
    EXPECT_TRUE(segments.isEmpty());
}

TEST_F(LoaderTest, ReportsTheEarliestSyntaxError)
{
    QStringList program = moves(4000);
    program[2900] = QStringLiteral("G1 X$");
    program[700] = QStringLiteral("G1 X[1");
    program[3999] = QStringLiteral("G1 E1");
    LogCatcher log;
    EXPECT_FALSE(load(writeProgram(QStringLiteral("p.nc"), program)));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).text, QStringLiteral("Syntax error"));
    EXPECT_EQ(errors.at(0).line, 700);
    EXPECT_EQ(errors.at(0).lineText, QStringLiteral("G1 X[1"));
    EXPECT_TRUE(segments.isEmpty()); // no build after a failed parse
    EXPECT_EQ(lines.size(), 4000);
    EXPECT_FALSE(progress.contains(100));

    errors.clear();
    EXPECT_FALSE(load(writeProgram(QStringLiteral("first.nc"), {QStringLiteral("1G1"), QStringLiteral("G1 X1")})));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).line, 0);
    EXPECT_EQ(errors.at(0).lineText, QStringLiteral("1G1"));
}

TEST_F(LoaderTest, BlockRuleAndEvaluationErrorsKeepEarlierLines)
{
    const struct
    {
        const char *badLine;
        const char *error;
    } cases[] = {
            {"G1 X1 X2", "Double X in code"},
            {"G4 P0", "Dwell (G4) P param <= 0"},
            {"G[1/#0] X1", "Expression: \nExpression: 1/#0\nDivision by 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.badLine);
        errors.clear();
        const QString path
                = writeProgram(QStringLiteral("p.nc"), {QStringLiteral("G0 X1"), QStringLiteral("G1 Y2 F5"),
                                                        QString::fromLatin1(c.badLine), QStringLiteral("G0 X0")});
        EXPECT_FALSE(load(path));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.at(0).text, QString::fromLatin1(c.error));
        EXPECT_EQ(errors.at(0).line, 2);
        EXPECT_EQ(errors.at(0).lineText, QString::fromLatin1(c.badLine));
        ASSERT_EQ(segments.size(), 3); // G0, F, G1 of lines 0 and 1
        EXPECT_EQ(segments.last()->getLine(), 1);
    }
}

TEST_F(LoaderTest, ProgressRisesToOneHundred)
{
    ASSERT_TRUE(load(writeProgram(QStringLiteral("p.nc"), moves(20000))));
    EXPECT_EQ(segments.size(), 20001);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress.at(i), progress.at(i - 1)) << i;
    for (int p : progress) {
        EXPECT_GE(p, 1);
        EXPECT_LE(p, 100);
    }

    // A short file: the block counts pass the line count; no value above 100 comes out.
    progress.clear();
    ASSERT_TRUE(load(writeProgram(QStringLiteral("short.nc"), moves(129))));
    EXPECT_EQ(progress.last(), 100);
    for (int p : progress)
        EXPECT_LE(p, 100);
}

TEST_F(LoaderTest, EmptyFileAndMissingFile)
{
    ASSERT_TRUE(load(writeProgram(QStringLiteral("empty.nc"), {})));
    EXPECT_TRUE(segments.isEmpty());
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(progress, QList<int>{100});
    EXPECT_TRUE(errors.isEmpty());

    // Fewer lines than workers: the same result as with one worker.
    ASSERT_TRUE(load(writeProgram(QStringLiteral("two.nc"), {QStringLiteral("G0 X1"), QStringLiteral("X2")})));
    EXPECT_EQ(segments.size(), 2);

    LogCatcher log;
    lines << QStringLiteral("stale");
    EXPECT_FALSE(load(dir.filePath(QStringLiteral("missing.nc"))));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(segments.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Can't open gcode file:")));
}

// What is no plausible program is refused before it is read: an error with line -1 and the path,
// nothing loaded, and the previous program's segments gone. A file over the limit is made sparse,
// so it costs no disk; one beyond 2 GiB once loaded as an empty program without an error.
TEST_F(LoaderTest, RefusesWhatIsNoPlausibleProgram)
{
    const QString notRegular = QStringLiteral("The program file is not a regular file");
    const QString tooLarge = QStringLiteral("The program file is larger than the limit of 268435456 bytes (256 MiB)");
    const auto sparse = [this](const QString &name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size)) << qPrintable(name);
        return path;
    };
    const QString folder = dir.filePath(QStringLiteral("folder.nc"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = dir.filePath(QStringLiteral("pipe.nc"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct
    {
        QString path;
        QString error;
    } cases[] = {
            {folder, notRegular},
            {QStringLiteral("/dev/zero"), notRegular},
            {fifo, notRegular}, // opening it would wait for a writer
            {sparse(QStringLiteral("over.nc"), GCodeInterpreter::kMaxProgramFileBytes + 1), tooLarge},
            {sparse(QStringLiteral("huge.nc"), qint64(2300) * 1000 * 1000), tooLarge},
    };
    const QString program = writeProgram(QStringLiteral("p.nc"), moves(10));
    LogCatcher log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(load(program));
        ASSERT_EQ(segments.size(), 11);
        errors.clear();
        progress.clear();
        EXPECT_FALSE(load(c.path));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.at(0).text, c.error);
        EXPECT_EQ(errors.at(0).line, -1);
        EXPECT_EQ(errors.at(0).lineText, c.path);
        EXPECT_TRUE(segments.isEmpty());
        EXPECT_TRUE(lines.isEmpty());
        EXPECT_TRUE(progress.isEmpty());
    }

    // A link to a program is its file; a file that reports no size is read all the same (the text
    // of /proc/self/status, which then fails as a program).
    errors.clear();
    const QString link = dir.filePath(QStringLiteral("link.nc"));
    ASSERT_TRUE(QFile::link(program, link));
    EXPECT_TRUE(load(link));
    EXPECT_EQ(segments.size(), 11);
    if (QFileInfo(QStringLiteral("/proc/self/status")).size() == 0) {
        EXPECT_FALSE(load(QStringLiteral("/proc/self/status")));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.at(0).text, QStringLiteral("Syntax error"));
        EXPECT_EQ(errors.at(0).line, 0);
        EXPECT_FALSE(lines.isEmpty());
    }
}

// Files at the edges of what a program file can be: a link to a device is the device and is
// refused as one; a file of only line ends (Unix and Windows ones) loads as that many empty lines
// and no move; a last line without its line end still counts.
TEST_F(LoaderTest, LinksToDevicesAndFilesOfOnlyLineEnds)
{
    const QString link = dir.filePath(QStringLiteral("zero.nc"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    EXPECT_FALSE(load(link));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).text, QStringLiteral("The program file is not a regular file"));
    EXPECT_EQ(errors.at(0).line, -1);

    const struct
    {
        QByteArray text;
        int lines;
        int segments;
    } cases[] = {
            {QByteArray(1000000, '\n'), 1000000, 0},
            {QByteArray("\r\n").repeated(1000), 1000, 0},
            {QByteArray("\n\n\nG0 X1"), 4, 1},
            {QByteArray("\r"), 1, 0}, // an empty line: the "\r" of a line end goes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        errors.clear();
        const QString path = dir.filePath(QStringLiteral("ends.nc"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.text), c.text.size());
        f.close();
        EXPECT_TRUE(load(path));
        EXPECT_TRUE(errors.isEmpty());
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(segments.size(), c.segments);
    }
}

TEST_F(LoaderTest, StopDuringParseFailsSilently)
{
    // Asked for from the first parse tick, in the worker's own thread.
    QObject::connect(
            &loader, &GCodeInterpreter::lineParsed_SIG, &loader, [this] { loader.stop(); }, Qt::DirectConnection);
    EXPECT_FALSE(load(writeProgram(QStringLiteral("p.nc"), moves(50000))));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(segments.isEmpty());
    EXPECT_FALSE(progress.contains(100));
    // Nor are the lines the workers left decoded for display: the stopped load shows none.
    EXPECT_TRUE(lines.isEmpty()) << lines.size();
}

// The owner's stop request is obeyed as the loader's own is, but a load does not clear it: one
// set before the load began fails it silently, before a line is built.
TEST_F(LoaderTest, OwnersStopSetBeforeTheLoadEndsIt)
{
    std::atomic<bool> ownerStop{true};
    loader.setOuterStop(&ownerStop);
    EXPECT_FALSE(load(writeProgram(QStringLiteral("p.nc"), moves(20000))));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(segments.isEmpty());
    EXPECT_FALSE(progress.contains(100));
    ownerStop = false;
    EXPECT_TRUE(load(writeProgram(QStringLiteral("q.nc"), moves(300))));
    EXPECT_EQ(segments.size(), 301);
    loader.setOuterStop(nullptr);
}

TEST_F(LoaderTest, StopDuringBuildEndsItEarly)
{
    QObject::connect(
            &loader, &GCodeInterpreter::segmentBuilt_SIG, &loader, [this] { loader.stop(); }, Qt::DirectConnection);
    EXPECT_TRUE(load(writeProgram(QStringLiteral("p.nc"), moves(5000))));
    EXPECT_TRUE(errors.isEmpty());
    // Line 0 was built (F and G1), then the build stopped before line 1.
    EXPECT_EQ(segments.size(), 2);
    EXPECT_FALSE(progress.contains(100));
    // The next load clears the request.
    QObject::disconnect(&loader, &GCodeInterpreter::segmentBuilt_SIG, &loader, nullptr);
    EXPECT_TRUE(load(writeProgram(QStringLiteral("q.nc"), moves(300))));
    EXPECT_EQ(segments.size(), 301);
}

// A load spread over the parse workers gives what the block rules give line after line: same
// segments, order, lines, block numbers and cycle flags, with the modal motion carried from line
// to line across the workers' shares (an arc, a cycle, G80, T and F words, N and G53).
TEST_F(LoaderTest, LoadMatchesTheBlockRulesLineByLine)
{
    const QStringList pattern{QStringLiteral("G0 X1 Y1"),
                              QStringLiteral("X2"),
                              QStringLiteral("G1 X3 F100"),
                              QStringLiteral("Y4 Z1"),
                              QStringLiteral("N10 G2 X5 Y4 I1 J0"),
                              QStringLiteral("X7 I1"),
                              QStringLiteral("G3 X9 R1"),
                              QStringLiteral("G81 X1 Y1 Z-1 R1"),
                              QStringLiteral("X2"),
                              QStringLiteral("G80"),
                              QStringLiteral("T1 M6"),
                              QStringLiteral("G53 G0 Z5"),
                              QStringLiteral("#1=[#1+1]"),
                              QStringLiteral("G1 X#1 Y[#1*2] F[50+#1]"),
                              QStringLiteral("G21 G90 G1 X1"),
                              QStringLiteral("(comment only)"),
                              QStringLiteral("Z0")};
    QStringList program;
    for (int r = 0; r < 200; ++r)
        program << pattern;
    ASSERT_TRUE(load(writeProgram(QStringLiteral("p.nc"), program)));
    EXPECT_TRUE(errors.isEmpty());

    PathSegmentList expected;
    SegmMaker maker;
    maker.setSegmentsList(&expected);
    GCodeParser parser;
    for (int i = 0; i < program.size(); ++i) {
        GCodeWords words;
        ASSERT_TRUE(parser.parse(program.at(i), words));
        maker.processLine(words, i);
    }
    ASSERT_EQ(segments.size(), expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        const PathSegment &got = *segments.at(k);
        const PathSegment &want = *expected.at(k);
        SCOPED_TRACE(k);
        EXPECT_EQ(got.getType(), want.getType());
        EXPECT_EQ(got.getGKind(), want.getGKind());
        EXPECT_EQ(got.getLine(), want.getLine());
        EXPECT_EQ(got.getOrigLine(), want.getOrigLine());
        EXPECT_EQ(got.getBlockNr(), want.getBlockNr());
        EXPECT_EQ(got.isStartAvail(), want.isStartAvail());
        EXPECT_EQ(got.isCycleInitPlane(), want.isCycleInitPlane());
        EXPECT_EQ(got.isMachineCoords(), want.isMachineCoords());
        const GCodeWords gotWords = got.getWords();
        const GCodeWords wantWords = want.getWords();
        ASSERT_EQ(gotWords.size(), wantWords.size());
        for (int w = 0; w < wantWords.size(); ++w) {
            EXPECT_EQ(gotWords.at(w).getCodeId(), wantWords.at(w).getCodeId());
            EXPECT_EQ(gotWords.at(w).getExpression().isComplex(), wantWords.at(w).getExpression().isComplex());
            if (!wantWords.at(w).getExpression().isComplex()) {
                EXPECT_EQ(gotWords.at(w).getExpression().value(), wantWords.at(w).getExpression().value());
            }
        }
    }
    // The modal motion the load leaves is the one of the last line ("Z0" after G1).
    EXPECT_EQ(loader.getSegmMaker()->getMotionMode(), maker.getMotionMode());
}

TEST_F(LoaderTest, ParseWorkerRangesAndFailures)
{
    GCodeInterpreter::LoadList list;
    for (const QString &l : {QStringLiteral("G1 X1"), QStringLiteral("G1 X["), QStringLiteral("G0 Y2")})
        list.append(qMakePair(l, GCodeWords()));
    LogCatcher log;
    // Without a load's worker table the worker still parses its range and stops at a bad line.
    EXPECT_TRUE(loader.parseLines(list, 2, 1, 0));
    EXPECT_EQ(list.at(2).second.size(), 2);
    EXPECT_FALSE(loader.parseLines(list, 0, 3, 0));
    EXPECT_EQ(list.at(0).second.size(), 2);
}

TEST(GCodeInterpreter, InterpretLines)
{
    GCodeInterpreter loader;
    QList<ErrorReport> errors;
    QObject::connect(&loader, &GCodeInterpreter::gCodeError_SIG,
                     [&](const QString &text, int line, const QString &lineText) {
                         errors.append({text, line, lineText});
                     });
    PathSegmentList list;
    EXPECT_TRUE(loader.interpretLines(&list, {QStringLiteral("X5 Y5"), QStringLiteral("G0 Z1")}, 1));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0)->getType(), TP_STRAIGHT_FEED); // the given modal motion
    EXPECT_EQ(list.at(0)->getLine(), -1);
    // Appends to what the list holds; errors carry line -1.
    LogCatcher log;
    EXPECT_FALSE(loader.interpretLines(&list, {QStringLiteral("G1 X1"), QStringLiteral("G1 X[")}, 0));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).text, QStringLiteral("Syntax error"));
    EXPECT_EQ(errors.at(0).line, -1);
    EXPECT_EQ(errors.at(0).lineText, QStringLiteral("G1 X["));
    EXPECT_EQ(list.size(), 3);
    EXPECT_FALSE(loader.interpretLines(&list, {QStringLiteral("Y1")}, 80));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.at(1).text, QStringLiteral("Motion (group 1) is not set"));
    EXPECT_EQ(errors.at(1).line, -1);
}

TEST_F(LoaderTest, LineEndingsAndByteOrderMark)
{
    const struct
    {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
            {QByteArray("\xEF\xBB\xBFG0 X1\r\nG0 X2\r\n"), {QStringLiteral("0:G0 X1"), QStringLiteral("1:G0 X2")}},
            {QByteArray("G0 X1\nG0 X2"), {QStringLiteral("0:G0 X1"), QStringLiteral("1:G0 X2")}},
            {QByteArray("G0 X1\n\n"), {QStringLiteral("0:G0 X1"), QStringLiteral("1:")}},
            {QByteArray("\n"), {QStringLiteral("0:")}},
            {QByteArray("G0 X1 (\xC3\xA9t\xC3\xA9)\n"), {QString::fromUtf8("0:G0 X1 (\xC3\xA9t\xC3\xA9)")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const QString path = dir.filePath(QStringLiteral("e.nc"));
        testutil::writeFile(path, c.bytes);
        ASSERT_TRUE(load(path));
        EXPECT_EQ(lines, c.lines);
    }
    EXPECT_TRUE(errors.isEmpty());
}

// Property: whatever the bytes (UTF-8 of several lengths, invalid and cut sequences, byte order
// marks at the start and inside lines, CR LF), the display lines are those of the whole file
// decoded at once and cut at its line ends.
TEST_F(LoaderTest, DisplayLinesAreTheWholeFileDecoded)
{
    const QByteArray pieces[] = {"G1 X1",
                                 " ",
                                 "\n",
                                 "\r\n",
                                 "\r",
                                 "(c)",
                                 "\xC3\xA9",
                                 "\xE2\x82\xAC",
                                 "\xF0\x9F\x98\x80",
                                 "\xE2\x82",
                                 "\xC3",
                                 "\x80",
                                 "\xFF",
                                 "\xED\xA0\x80",
                                 "\xEF\xBB\xBF",
                                 "Y2"};
    std::mt19937 random(20261215);
    const QString path = dir.filePath(QStringLiteral("bytes.nc"));
    for (int round = 0; round < 150; ++round) {
        QByteArray bytes;
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(bytes.toHex().toStdString());
        QString text = QString::fromUtf8(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QStringList expected;
        if (!text.isEmpty()) {
            QStringList cut = text.split(QLatin1Char('\n'));
            if (text.endsWith(QLatin1Char('\n')))
                cut.removeLast();
            for (int i = 0; i < cut.size(); ++i) {
                QString line = cut.at(i);
                if (i + 1 < cut.size() || text.endsWith(QLatin1Char('\n'))) {
                    if (line.endsWith(QLatin1Char('\r')))
                        line.chop(1);
                }
                expected << GCodeInterpreter::displayLine(i, line);
            }
        }
        testutil::writeFile(path, bytes);
        load(path);
        ASSERT_EQ(lines, expected);
    }
}
