// The G-code list on the whole engine: every live list is registered and refilled with the
// program the engine delivers, follows the executed line (clamped to its rows, centred while a
// program runs), and sends an operator's pick to the engine only while the machine is at rest.
#include "machinewidgetrig.h"
#include "screen/gcodelist.h"
#include "support/currentrowwatch.h"
#include "support/threadsafespy.h"
#include "trajectory/startlinegcode.h"

#include <QMetaMethod>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using machinewidgets::Rig;

namespace {

QStringList numberedLines(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("%1: G1 X%1").arg(i);
    return lines;
}

// A program of many short moves at F600: a few seconds on the simulated axes.
QByteArray longProgram(int moves)
{
    QByteArray p = "G21 G90 F600\n";
    for (int i = 1; i <= moves; ++i)
        p += QByteArray("G1 X") + QByteArray::number(i % 2 ? 1 : 0) + " Y" + QByteArray::number(i * 0.2) + "\n";
    return p;
}

// Distance of the current row's centre from the middle of the view, in pixels.
int offCentre(GCodeList &list)
{
    return std::abs(list.visualItemRect(list.currentItem()).center().y() - list.viewport()->height() / 2);
}

class GCodeListTest : public ::testing::Test
{
protected:
    std::unique_ptr<GCodeList> makeList()
    {
        auto list = std::make_unique<GCodeList>(nullptr, rig.engine(), &rig.views);
        list->resize(300, 200);
        return list;
    }
    Rig rig;
};

TEST_F(GCodeListTest, ListsAreRegisteredInOrderAndServedTogether)
{
    EXPECT_EQ(GCodeList::countOfFirst(), 0);
    EXPECT_EQ(GCodeList::currentRowOfFirst(), -1);
    EXPECT_TRUE(GCodeList::itemsAtRow(0).isEmpty());
    {
        auto first = makeList();
        auto second = makeList();
        EXPECT_EQ(first->getId(), QStringLiteral("GCodeList_1"));
        EXPECT_EQ(second->getId(), QStringLiteral("GCodeList_2"));
        first->initJson();
        EXPECT_EQ(first->toJson().value("typeStr").toString(), QStringLiteral("GCodeList"));
        EXPECT_TRUE(first->toJson().value("blockKeyEvents").toBool());
        EXPECT_TRUE(first->uniformItemSizes());
        EXPECT_EQ(GCodeList::instances(), (QList<GCodeList *>{first.get(), second.get()}));

        GCodeList::addLinesToAll(numberedLines(3));
        GCodeList::addLinesToAll({QStringLiteral("3: M30")});
        EXPECT_EQ(first->count(), 4);
        EXPECT_EQ(second->item(3)->text(), QStringLiteral("3: M30"));
        second->setCurrentRow(2);
        EXPECT_EQ(GCodeList::countOfFirst(), 4);
        EXPECT_EQ(GCodeList::currentRowOfFirst(), -1);
        first->clear();
        const auto items = GCodeList::itemsAtRow(2);
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items.at(0), nullptr);
        EXPECT_EQ(items.at(1), second->item(2));
        GCodeList::clearAll();
        EXPECT_EQ(second->count(), 0);

        // The first one gone, the second one answers.
        first.reset();
        GCodeList::addLinesToAll(numberedLines(2));
        EXPECT_EQ(GCodeList::instances(), (QList<GCodeList *>{second.get()}));
        EXPECT_EQ(GCodeList::countOfFirst(), 2);
    }
    EXPECT_TRUE(GCodeList::instances().isEmpty());
}

// A load fills every list with the engine's lines; a close empties them; lines received while
// the engine has no program mark the last row with the error icon.
TEST_F(GCodeListTest, ProgramLoadAndCloseRefillEveryList)
{
    auto a = makeList();
    auto b = makeList();
    // The engine announces the lines from its own thread.
    testutil::ThreadSafeSpy loaded(rig.engine(), &Engine::gcodeDataLoaded_SIG);
    ASSERT_TRUE(rig.rig.load("G21 G90\nG1 X1 F100\nG1 Y1\n"));
    ASSERT_TRUE(testutil::waitUntil([&] { return a->count() > 0 && b->count() > 0; }, 30000));
    const QStringList delivered = loaded.last().at(1).toStringList();
    ASSERT_FALSE(delivered.isEmpty());
    for (GCodeList *list : {a.get(), b.get()}) {
        ASSERT_EQ(list->count(), delivered.size());
        for (int i = 0; i < delivered.size(); ++i)
            EXPECT_EQ(list->item(i)->text(), delivered.at(i));
        EXPECT_TRUE(list->item(list->count() - 1)->icon().isNull());
    }
    EXPECT_TRUE(a->item(1)->text().contains(QStringLiteral("X1")));

    Q_EMIT rig.engine()->closeGCodeFile_SIG();
    ASSERT_TRUE(testutil::waitUntil([&] { return a->count() == 0 && b->count() == 0; }, 30000));

    // Lines while no program is loaded: the last row carries the error icon; none, no icon.
    a->onGcodeDataChanged_SLOT(EngineError::OtherFailure, numberedLines(3), true);
    EXPECT_FALSE(a->item(2)->icon().isNull());
    EXPECT_TRUE(a->item(1)->icon().isNull());
    a->onGcodeDataChanged_SLOT(EngineError::OtherFailure, {}, true);
    EXPECT_EQ(a->count(), 0);
}

// A load asked for while a program runs (a script's request for another file) is refused with
// code 24: the program stays loaded, drawn and running, and so do the rows of every list.
TEST_F(GCodeListTest, ALoadRefusedDuringARunLeavesEveryListAsItIs)
{
    ASSERT_TRUE(rig.readyToRun());
    auto a = makeList();
    auto b = makeList();
    ASSERT_TRUE(rig.rig.load(longProgram(60)));
    ASSERT_TRUE(testutil::waitUntil([&] { return a->count() > 60 && b->count() == a->count(); }, 30000));
    const auto rows = [](const GCodeList &list) {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        return texts;
    };
    const QStringList program = rows(*a);
    const QString path = rig.engine()->getGCodeFilePath();
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.nc"));
    ASSERT_TRUE(testutil::writeFile(other, "G21 G90\nG1 X5 F100\n"));
    // Delivered here after the lists' own deliveries of the same announcement.
    QList<int> codes;
    QObject receiver;
    QObject::connect(rig.engine(), &Engine::gcodeDataLoaded_SIG, &receiver,
                     [&](EngineError::Code code, QStringList, bool) { codes << int(code); });

    Q_EMIT rig.engine()->startTrajectory_SIG(ActSource(ActSourceType::python, 1000));
    ASSERT_TRUE(rig.rig.waitState(Trajectory));
    Q_EMIT rig.engine()->loadGCodeFile_SIG(other);
    ASSERT_TRUE(testutil::waitUntil([&] { return !codes.isEmpty(); }, 30000));
    EXPECT_EQ(codes, (QList<int>{int(EngineError::DeviceNotInEStopNorIdle)}));
    EXPECT_EQ(rig.engine()->getState(), Trajectory);
    EXPECT_EQ(rig.engine()->getGCodeFilePath(), path);
    EXPECT_EQ(rows(*a), program);
    EXPECT_EQ(rows(*b), program);

    // The run goes on to its end on the rows it started with.
    ASSERT_TRUE(rig.rig.waitState(Idle, 60000));
    EXPECT_EQ(rows(*a), program);
    EXPECT_TRUE(testutil::waitUntil([&] { return a->currentRow() == a->count() - 1; }, 30000));
}

// The executed line is clamped to the rows; the same line changes nothing; while a program runs
// (also in MDI started from a run) the row is centred, at rest it is only brought into view. None
// of it reaches the engine as a pick.
TEST_F(GCodeListTest, FollowsTheExecutedLineClampedAndCentredWhileRunning)
{
    auto list = makeList();
    list->show();
    QSignalSpy picks(rig.engine(), &Engine::setGCodeLineNr_SIG);
    list->actualGCodeLineChanged_SLOT(5);
    EXPECT_EQ(list->currentRow(), -1); // no rows: nothing to select
    list->onGcodeDataChanged_SLOT(EngineError::NoError, numberedLines(1000), true);

    const struct
    {
        int line;
        int row;
    } clamps[] = {{10, 10}, {5000, 999}, {-3, 0}, {999, 999}, {0, 0}};
    for (const auto &c : clamps) {
        list->actualGCodeLineChanged_SLOT(c.line);
        EXPECT_EQ(list->currentRow(), c.row) << c.line;
    }
    QSignalSpy rowChanges(list.get(), &QListWidget::currentRowChanged);
    list->actualGCodeLineChanged_SLOT(0);
    EXPECT_TRUE(rowChanges.isEmpty());

    ASSERT_TRUE(rig.setState(Idle));
    list->actualGCodeLineChanged_SLOT(500);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->currentItem())));
    EXPECT_GT(offCentre(*list), list->visualItemRect(list->currentItem()).height());

    ASSERT_TRUE(rig.setState(Trajectory));
    list->actualGCodeLineChanged_SLOT(300);
    EXPECT_LE(offCentre(*list), list->visualItemRect(list->currentItem()).height());
    list->actualGCodeLineChanged_SLOT(700);
    EXPECT_LE(offCentre(*list), list->visualItemRect(list->currentItem()).height());
    EXPECT_FALSE(machinewidgets::saveShot(list.get(), QStringLiteral("gcodelist-following")).isEmpty());

    ASSERT_TRUE(rig.setState(MDI)); // MDI entered from the run
    EXPECT_EQ(rig.engine()->getStateBeforeMdi(), Trajectory);
    list->actualGCodeLineChanged_SLOT(100);
    EXPECT_LE(offCentre(*list), list->visualItemRect(list->currentItem()).height());
    ASSERT_TRUE(rig.setState(EStop));
    EXPECT_TRUE(picks.isEmpty());
}

// A program of many more rows than a batch goes in over several turns: the slot returns with
// the first rows in, the rest follows in later turns of the event loop, the executed line
// announced meanwhile is shown once its row is in, nothing reaches the engine on the way, and
// a program that comes during a fill replaces the one still going in.
TEST_F(GCodeListTest, ALongProgramGoesInABatchATurn)
{
    constexpr int kBatch = GCodeList::kFillBatch;
    auto list = makeList();
    QSignalSpy picks(rig.engine(), &Engine::setGCodeLineNr_SIG);
    const auto rowsAre = [&](const QStringList &lines) {
        if (list->count() != lines.size())
            return false;
        for (int i : {0, 1, int(lines.size()) / 2, int(lines.size()) - 1})
            if (list->item(i)->text() != lines.at(i))
                return false;
        return true;
    };
    // Ten batches: more than a turn takes on any machine.
    const QStringList first = numberedLines(10 * kBatch + 5);
    list->onGcodeDataChanged_SLOT(EngineError::NoError, first, true);
    EXPECT_TRUE(list->isFilling());
    EXPECT_GT(list->count(), 0);
    EXPECT_LT(list->count(), first.size());
    list->actualGCodeLineChanged_SLOT(10 * kBatch + 2);
    EXPECT_EQ(list->currentRow(), -1) << "the line waits for its row";
    ASSERT_TRUE(testutil::waitUntil([&] { return !list->isFilling(); }));
    EXPECT_TRUE(rowsAre(first));
    EXPECT_EQ(list->currentRow(), 10 * kBatch + 2);
    EXPECT_FALSE(list->item(list->count() - 1)->icon().isNull()) << "lines while no program is loaded";

    // Shorter, but still long: written over the rows, the surplus taken from the end. A current
    // row that is to go moves to the engine's line first (no program in the engine: 0); no pick
    // reaches the engine.
    QStringList second;
    for (int i = 0; i < kBatch + 10; ++i)
        second << QStringLiteral("%1: G0 Y%1").arg(i);
    list->onGcodeDataChanged_SLOT(EngineError::NoError, second, true);
    // A third arrives while the second goes in: the third is what the list shows.
    QCoreApplication::processEvents();
    const QStringList third = numberedLines(kBatch + 3);
    list->onGcodeDataChanged_SLOT(EngineError::NoError, third, true);
    ASSERT_TRUE(testutil::waitUntil([&] { return !list->isFilling(); }));
    EXPECT_TRUE(rowsAre(third));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(picks.isEmpty()) << "no row of a fill is an operator's pick";
    int marked = 0;
    for (int i = 0; i < list->count(); ++i)
        marked += list->item(i)->icon().isNull() ? 0 : 1;
    EXPECT_EQ(marked, 1);
    EXPECT_FALSE(list->item(list->count() - 1)->icon().isNull()) << "the mark is on the last row only";

    // A short program after a long one waits for the long one's rows to go; after a short one it
    // goes in at once, as any short program always did.
    list->onGcodeDataChanged_SLOT(EngineError::NoError, numberedLines(3), true);
    ASSERT_TRUE(testutil::waitUntil([&] { return !list->isFilling(); }));
    EXPECT_TRUE(rowsAre(numberedLines(3)));
    list->onGcodeDataChanged_SLOT(EngineError::NoError, numberedLines(4), true);
    EXPECT_FALSE(list->isFilling());
    EXPECT_TRUE(rowsAre(numberedLines(4)));
}

// Counts the list's new layouts of its rows.
class LayoutCountingList : public GCodeList
{
public:
    using GCodeList::GCodeList;
    void doItemsLayout() override
    {
        ++layouts;
        GCodeList::doItemsLayout();
    }
    int layouts = 0;
};

// Every line written anew: the same program with other coordinates.
QStringList otherLines(const QStringList &lines)
{
    QStringList other;
    for (const QString &line : lines)
        other << line + QStringLiteral(" Y1");
    return other;
}

// A program announced again, restyled or replaced, with the current row far beyond the first batch
// of rows: the row stays in sight and placed at every turn of the event loop. The same lines
// (equal texts, not the same strings) change no row and lay nothing out; a restyle that gives the
// list its font again lays nothing out, a real font change lays every row out at once; another
// program of the same length is written over the rows, the current row kept; a longer and a
// shorter one grow and shrink the list from its end and end on the engine's line, in sight.
TEST_F(GCodeListTest, AnnouncedLinesAreWrittenOverTheRowsWithTheCurrentRowInSight)
{
    constexpr int kBatch = GCodeList::kFillBatch;
    // The executed line is the test's alone: no engine feeds this view controller.
    ViewController quiet(nullptr);
    LayoutCountingList list(nullptr, rig.engine(), &quiet);
    list.resize(300, 200);
    list.setStyleSheet(QStringLiteral("GCodeList { font: 11pt; } GCodeList[state=\"big\"] { font: 16pt; }"));
    list.show();
    const QStringList program = numberedLines(3 * kBatch + 5);
    list.onGcodeDataChanged_SLOT(EngineError::NoError, program, true);
    ASSERT_TRUE(testutil::waitUntil([&] { return !list.isFilling(); }));
    const int deep = 2 * kBatch + 7;
    list.actualGCodeLineChanged_SLOT(deep);
    QCoreApplication::processEvents();
    ASSERT_EQ(list.currentRow(), deep);
    QSignalSpy picks(rig.engine(), &Engine::setGCodeLineNr_SIG);

    int expectedRows = program.size();
    testutil::CurrentRowWatch watch(&list, [&] {
        return list.count() == expectedRows ? QString() : QStringLiteral("%1 rows").arg(list.count());
    });
    QAbstractItemModel *model = list.model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    const auto settle = [&] {
        EXPECT_TRUE(testutil::waitUntil([&] { return !list.isFilling(); }));
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    };

    watch.step = QStringLiteral("the same lines");
    QStringList same;
    for (const QString &line : program)
        same << QString(line.constData(), line.size());
    list.layouts = 0;
    list.onGcodeDataChanged_SLOT(EngineError::NoError, same, true);
    settle();
    EXPECT_TRUE(changed.isEmpty() && inserted.isEmpty() && removed.isEmpty());
    EXPECT_EQ(list.layouts, 0);
    EXPECT_EQ(list.currentRow(), deep);

    // The screen's way of restyling a widget for a state: a property and a polish.
    int fontChanges = 0;
    struct FontChanges : QObject
    {
        int *count;
        bool eventFilter(QObject *, QEvent *e) override
        {
            *count += e->type() == QEvent::FontChange ? 1 : 0;
            return false;
        }
    } filter;
    filter.count = &fontChanges;
    list.installEventFilter(&filter);
    watch.step = QStringLiteral("restyled");
    for (const char *state : {"Trajectory", "Idle"})
        list.setQtProperty("state", QString::fromLatin1(state));
    settle();
    EXPECT_GT(fontChanges, 0) << "the style sheet gave the list its font again";
    EXPECT_EQ(list.layouts, 0);
    // Larger rows: the current row is placed at once (it may now lie below the rows in sight).
    watch.paused = true;
    list.setQtProperty("state", QStringLiteral("big"));
    QCoreApplication::processEvents();
    EXPECT_GT(list.layouts, 0);
    const QRect larger = list.visualItemRect(list.currentItem());
    EXPECT_EQ(list.indexAt(larger.center()), list.currentIndex());
    list.scrollToItem(list.currentItem());
    watch.paused = false;
    settle();
    EXPECT_TRUE(testutil::currentRowPainted(&list));

    watch.step = QStringLiteral("another program of as many lines");
    const QStringList other = otherLines(program);
    list.onGcodeDataChanged_SLOT(EngineError::NoError, other, true);
    EXPECT_TRUE(list.isFilling());
    settle();
    EXPECT_EQ(list.item(deep)->text(), other.at(deep));
    EXPECT_EQ(list.item(0)->text(), other.at(0));
    EXPECT_EQ(list.item(list.count() - 1)->text(), other.last());
    EXPECT_EQ(changed.size(), other.size());
    EXPECT_TRUE(inserted.isEmpty() && removed.isEmpty());
    EXPECT_EQ(list.currentRow(), deep);

    // A new program, longer or shorter, comes with the engine's first line (announced late, as
    // the view controller does). While rows are added or taken away they are laid out a batch a
    // turn, each change from the first row again: the watch rests until they stand.
    for (int lines : {4 * kBatch, kBatch + 3}) {
        watch.step = QStringLiteral("%1 lines").arg(lines);
        const QStringList next = numberedLines(lines);
        watch.paused = true;
        // The operator had scrolled away: the new program is shown from its current line.
        list.scrollToBottom();
        list.onGcodeDataChanged_SLOT(EngineError::NoError, next, true);
        QCoreApplication::processEvents();
        list.actualGCodeLineChanged_SLOT(0);
        ASSERT_TRUE(testutil::waitUntil([&] { return !list.isFilling(); }));
        expectedRows = lines;
        watch.paused = false;
        settle();
        EXPECT_EQ(list.item(lines - 1)->text(), next.last());
        EXPECT_EQ(list.currentRow(), 0);
        EXPECT_TRUE(testutil::currentRowPainted(&list));
    }
    EXPECT_TRUE(picks.isEmpty()) << picks.size() << " picks, the first of line "
                                 << (picks.isEmpty() ? -1 : picks.first().first().toInt());
    EXPECT_EQ(watch.faultTurns, 0) << watch.report().toStdString();
}

// A pick in a busy state snaps back to the engine's line and sends nothing; in Idle and E-stop
// it becomes the engine's actual line (tag 2).
TEST_F(GCodeListTest, OperatorPickReachesTheEngineOnlyAtRest)
{
    auto list = makeList();
    ASSERT_TRUE(rig.rig.load("G21 G90\nG1 X1 F100\nG1 Y1\nG1 X0\nG1 Y0\n"));
    ASSERT_TRUE(testutil::waitUntil([&] { return list->count() >= 5; }, 30000));
    QSignalSpy picks(rig.engine(), &Engine::setGCodeLineNr_SIG);

    for (EngineState s : {Idle, EStop}) {
        ASSERT_TRUE(rig.setState(s));
        const int row = s == Idle ? 3 : 1;
        picks.clear();
        list->setCurrentRow(row);
        ASSERT_EQ(picks.size(), 1) << int(s);
        EXPECT_EQ(picks.at(0).at(0).toInt(), row);
        EXPECT_EQ(picks.at(0).at(1).toInt(), 2);
        EXPECT_TRUE(testutil::waitUntil([&] { return rig.engine()->getGCodeLineNr() == row; }, 30000)) << int(s);
    }
    const int engineLine = rig.engine()->getGCodeLineNr();
    for (EngineState s : {Idle, JOG, Idle, Trajectory}) {
        ASSERT_TRUE(rig.setState(s));
        if (s == Idle)
            continue;
        picks.clear();
        list->setCurrentRow(4);
        EXPECT_EQ(list->currentRow(), engineLine) << int(s);
        EXPECT_TRUE(picks.isEmpty()) << int(s);
    }
    // A cleared list (row -1) asks nothing.
    ASSERT_TRUE(rig.setState(EStop));
    picks.clear();
    list->clear();
    EXPECT_TRUE(picks.isEmpty());
}

// On the simulator: during a run the list follows the executed line through the view
// controller, snaps back from a pick, and ends on the last line.
TEST_F(GCodeListTest, FollowsARunOnTheSimulatorAndSnapsBackFromAPick)
{
    ASSERT_TRUE(rig.readyToRun());
    auto list = makeList();
    list->show();
    ASSERT_TRUE(rig.rig.load(longProgram(40)));
    ASSERT_TRUE(testutil::waitUntil([&] { return list->count() > 40; }, 30000));
    QSignalSpy picks(rig.engine(), &Engine::setGCodeLineNr_SIG);

    Q_EMIT rig.engine()->startTrajectory_SIG(ActSource(ActSourceType::python, 1000));
    ASSERT_TRUE(rig.rig.waitState(Trajectory));
    QList<int> seen;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                if (seen.isEmpty() || seen.last() != list->currentRow())
                    seen << list->currentRow();
                return list->currentRow() >= 10;
            },
            30000));
    EXPECT_LE(offCentre(*list), list->visualItemRect(list->currentItem()).height());
    // A pick while running goes back to the executed line.
    list->setCurrentRow(1);
    EXPECT_EQ(list->currentRow(), rig.engine()->getGCodeLineNr());
    EXPECT_NE(list->currentRow(), 1);
    EXPECT_TRUE(picks.isEmpty());

    ASSERT_TRUE(rig.rig.waitState(Idle, 60000));
    EXPECT_TRUE(testutil::waitUntil([&] { return list->currentRow() == list->count() - 1; }, 30000))
            << list->currentRow() << " of " << list->count();
    // The row only ever moved forward.
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen.at(i), seen.at(i - 1));
    EXPECT_GE(seen.size(), 3);
}

} // namespace

namespace {

TEST(StartLineGCode, ModalParameterLines)
{
    const struct
    {
        int nr;
        double value;
        const char *line;
    } rows[] = {
            {4001, 1, "G1"},
            {4002, 18.9, "G18"},
            {4003, 91, "G91"},
            {4006, 20, "G20"},
            {4007, 99, "G99"},
            {4008, 2.5, "#4008=2.5000 ;cycle r-plane"},
            {4009, -1, "#4009=-1.0000 ;cycle poisition"},
            {4010, 0.25, "#4010=0.2500 ;cycle wait time"},
            {4011, 1.23456, "#4011=1.2346 ;cycle peck"},
            {6000, 7, "T7"},
            {6003, 0, "G43H0"},
            {6003, -0.5, "G43H0"},
            {7001, 0.01, "G64 P0.0100"},
            {7002, 1200, "F1200.0000"},
            {7003, 24000, "S24000.0000"},
            {4004, 3, "#4004=3.0000"},
            {500, -2.125, "#500=-2.1250"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(startLineGCode(r.nr, r.value), QString::fromLatin1(r.line)) << r.nr << "=" << r.value;
}

// A double-click sends the modal state at the engine's actual line as G-code lines, in
// ascending parameter order, for a view rebuild with the program time recalculated.
TEST_F(GCodeListTest, DoubleClickRebuildsTheViewForTheModalStateAtTheLine)
{
    auto list = makeList();
    ASSERT_TRUE(rig.rig.load("G21 G90\nG91 G1 X1 F250\nG18 G0 X2\nG90 G17 X0\n"));
    ASSERT_TRUE(testutil::waitUntil([&] { return list->count() >= 4; }, 30000));
    QSignalSpy rebuilds(rig.engine(), &Engine::updateView_SIG);
    list->setCurrentRow(3);
    ASSERT_TRUE(testutil::waitUntil([&] { return rig.engine()->getGCodeLineNr() == 3; }, 30000));
    QMap<int, double> state;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                state = rig.engine()->getGCodeLineMap();
                return !state.isEmpty();
            },
            30000));
    rebuilds.clear();
    list->gCodeListDoubleClicked_SLOT(list->item(3));
    ASSERT_EQ(rebuilds.size(), 1);
    EXPECT_TRUE(rebuilds.at(0).at(0).toBool());
    QStringList expected;
    for (auto it = state.constBegin(); it != state.constEnd(); ++it)
        expected << startLineGCode(it.key(), it.value());
    EXPECT_EQ(rebuilds.at(0).at(1).toStringList(), expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("G91"))) << expected.join('|').toStdString();

    const QMetaObject &mo = GCodeList::staticMetaObject;
    QStringList slots;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        slots << QString::fromLatin1(mo.method(i).methodSignature());
    EXPECT_EQ(slots, (QStringList{"gcodeListRowChanged_SLOT(int)", "gCodeListDoubleClicked_SLOT(QListWidgetItem*)",
                                  "onGcodeDataChanged_SLOT(EngineError::Code,QStringList,bool)",
                                  "actualGCodeLineChanged_SLOT(int)"}));
}

} // namespace
