// The timers and counters history: the ring, the dump file it writes (oldest first, unchanged
// samples left out) and reads back, the refusal of malformed or oversized dumps, and the
// diagnostic manager that samples copy 1 in its own thread, writes the dump on request and
// removes only its own old dumps.
#include "config/datapaths.h"
#include "diagnostics/diaggraphvalues.h"
#include "diagnostics/diagnosticmanager.h"
#include "diagnostics/diagregistry.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A history of the given lines, filled column by column from `sample(line, column)`.
struct Lines
{
    DiagValues<double> timers;
    DiagValues<unsigned int> counters;
};

DiagGraphValues history(const QStringList &timerNames, const QStringList &counterNames, int steps,
                        const std::function<double(int line, int step)> &sample)
{
    // The argument is the interval, which getInterval() and the dump give back, not the ring
    // length.
    DiagGraphValues g(5);
    Lines l;
    // Names go in with 0 first because setValue ignores an index that has no entry.
    for (const QString &n : timerNames)
        l.timers.addValue(n, 0);
    for (const QString &n : counterNames)
        l.counters.addValue(n, 0);
    for (int s = 0; s < steps; ++s) {
        for (int i = 0; i < timerNames.size(); ++i)
            l.timers.setValue(unsigned(i), sample(i, s));
        for (int i = 0; i < counterNames.size(); ++i)
            l.counters.setValue(unsigned(i), unsigned(sample(timerNames.size() + i, s)));
        // Names come before the sample so that every value has a line to land in. advance() comes
        // last, so index() ends on the next column to be written; once the ring has wrapped, that
        // column holds the oldest sample.
        g.updateTimerNames(l.timers);
        g.updateCounterNames(l.counters);
        g.sample(l.timers, l.counters);
        g.advance();
    }
    return g;
}

QByteArray dumpText(const DiagGraphValues &g, const QString &path)
{
    // A failed save is reported but does not stop the test. saveTo() answers true on success, the
    // opposite of load().
    EXPECT_TRUE(g.saveTo(path, QStringLiteral("test")));
    return testutil::readFile(path);
}

TEST(DiagGraphValuesTest, RingAdvancesAndWrapsAndNamesAreFound)
{
    DiagGraphValues g(5);
    EXPECT_EQ(g.maxIndex(), 400);
    // 399 steps from column 0 reach the last column, 399; one more wraps to 0.
    for (int i = 0; i < 399; ++i)
        g.advance();
    EXPECT_EQ(g.index(), 399);
    g.advance();
    EXPECT_EQ(g.index(), 0);

    Lines l;
    l.timers.addValue(QStringLiteral("t0"), 1.5);
    l.counters.addValue(QStringLiteral("c0"), 7);
    g.updateTimerNames(l.timers);
    g.updateCounterNames(l.counters);
    l.timers.addValue(QStringLiteral("t1"), 2.5);
    g.updateTimerNames(l.timers);
    g.updateCounterNames(l.counters);
    g.sample(l.timers, l.counters);
    EXPECT_EQ(g.lineCount(), 3);
    EXPECT_EQ(g.indexOf(QStringLiteral("t1")), 2);
    EXPECT_EQ(g.indexOf(QStringLiteral("none")), -1);
    EXPECT_EQ(g.getName(3), QString());
    // values() is indexed by line, then column; the sample went into column 0 because the ring had
    // just wrapped there.
    EXPECT_EQ(g.values().at(1).at(0), 7.0);
    EXPECT_EQ(g.values().at(2).at(0), 2.5);
    g.clear();
    EXPECT_EQ(g.lineCount(), 0);
    EXPECT_EQ(g.getInterval(), 5);
}

TEST(DiagGraphValuesTest, DumpIsOldestFirstWithoutUnchangedSamplesAndReadsBack)
{
    QTemporaryDir dir;
    // Timer "lap": the step number, the ring wrapped at index 123; timer "five": always 5;
    // counter "count": always 0.
    auto sample = [](int line, int step) -> double {
        switch (line) {
        case 0:
            // Column c holds c + 0.5 whichever step wrote it last. After 523 steps, columns 0 to
            // 122 come from steps 400 to 522 and columns 123 to 399 from steps 123 to 399, so the
            // oldest sample is 123.5.
            return step % 400 + 0.5;
        case 1:
            return 5;
        default:
            return 0;
        }
    };
    DiagGraphValues g
            = history({QStringLiteral("lap"), QStringLiteral("five")}, {QStringLiteral("count")}, 523, sample);
    ASSERT_EQ(g.index(), 123);
    const QString path = dir.filePath(QStringLiteral("d.xml"));
    const QByteArray text = dumpText(g, path);
    // Timers first: graph_0 and graph_1 are the timers, graph_2 the counter.
    EXPECT_LT(text.indexOf("<graph_1>"), text.indexOf("<graph_2>"));
    EXPECT_TRUE(text.contains("<maxIndex>400</maxIndex>"));
    EXPECT_TRUE(text.contains("<interval>5</interval>"));

    DiagGraphValues back(0);
    // load() returns true when it refuses a file, hence ASSERT_FALSE for success.
    ASSERT_FALSE(back.load(path));
    ASSERT_EQ(back.lineCount(), 3);
    // The dump starts with the oldest sample, so the loaded ring starts at column 0 instead of the
    // 123 it was saved at.
    EXPECT_EQ(back.index(), 0);
    EXPECT_EQ(back.getName(0), QStringLiteral("lap"));
    // Column k of the dump is ring column (123 + k) mod 400 of the history.
    for (int k = 0; k < 400; ++k)
        EXPECT_NEAR(back.values().at(0).at(k), g.values().at(0).at((123 + k) % 400), 1e-9) << k;
    // A constant line needs a single value in the file; loading carries it over the remaining
    // columns.
    for (int k = 0; k < 400; ++k)
        EXPECT_EQ(back.values().at(1).at(k), 5.0);

    // Steps 1, 1, 1, 5: value_0 and value_3 only; columns 1 and 2 read back as 1.
    DiagGraphValues steps = history({}, {QStringLiteral("c")}, 400, [](int, int s) { return s < 3 ? 1 : 5; });
    // Exactly 400 steps fill the ring once, so dump positions equal step numbers.
    const QByteArray stepText = dumpText(steps, dir.filePath(QStringLiteral("s.xml")));
    EXPECT_TRUE(stepText.contains("<value_0>1</value_0>"));
    EXPECT_TRUE(stepText.contains("<value_3>5</value_3>"));
    // The closing bracket matters: without it the search would also match value_10.
    EXPECT_FALSE(stepText.contains("<value_1>"));
    EXPECT_FALSE(stepText.contains("<value_4>"));
    ASSERT_FALSE(back.load(dir.filePath(QStringLiteral("s.xml"))));
    EXPECT_EQ(back.values().at(0).at(2), 1.0);
    EXPECT_EQ(back.values().at(0).at(3), 5.0);
    EXPECT_EQ(back.values().at(0).at(399), 5.0);

    // Within 0.01 of the last written sample is left out; beyond it is written.
    DiagGraphValues small = history({QStringLiteral("t")}, {}, 400, [](int, int s) {
        return s == 0 ? 3.0 : s == 1 ? 3.004 : 3.02;
    });
    // 3.004 lies 0.004 from the written 3.0 and is dropped; 3.02 lies 0.02 from it and is written.
    const QByteArray smallText = dumpText(small, dir.filePath(QStringLiteral("x.xml")));
    EXPECT_FALSE(smallText.contains("<value_1>"));
    EXPECT_TRUE(smallText.contains("<value_2>3.02</value_2>"));
}

// A dump file made from text, for the refusals.
QString dumpFile(const QTemporaryDir &dir, const QString &name, const QString &header, const QString &values)
{
    const QString path = dir.filePath(name);
    // The file holds one graph, a timer, so the matching header declares one timer and no
    // counters. Both placeholders are filled in a single arg() call, so a percent sign in the
    // header cannot be taken for %2.
    const QString xml = QStringLiteral("<TimersCounters><comment>c</comment><interval>5</interval>%1"
                                       "<graphs><graph_0><isTimer>true</isTimer><ind>0</ind><name>n</name>"
                                       "<values>%2</values></graph_0></graphs></TimersCounters>\n")
                                .arg(header, values);
    testutil::writeFile(path, xml.toUtf8());
    return path;
}

TEST(DiagGraphValuesTest, MalformedAndOversizedDumpsAreRefusedWhole)
{
    QTemporaryDir dir;
    const QString good
            = QStringLiteral("<timers>1</timers><counters>0</counters><index>0</index><maxIndex>400</maxIndex>");
    DiagGraphValues g(5);
    ASSERT_FALSE(g.load(dumpFile(dir, QStringLiteral("ok.xml"), good, QStringLiteral("<value_0>2</value_0>"))));
    EXPECT_EQ(g.lineCount(), 1);
    EXPECT_EQ(g.values().at(0).at(399), 2.0);

    // The rules broken here: counts must be non-negative numbers that the graphs cover, maxIndex
    // must lie in 1 to 400, index below maxIndex (10 of 10 is refused), and value positions must
    // not go backwards or reach maxIndex. The two huge counts would wrap to 4294967294 if added in
    // 32 bits.
    const struct
    {
        const char *what;
        QString header;
        QString values;
    } refused[] = {
            {"timers not a number", QStringLiteral("<timers>x</timers><counters>0</counters>"), QString()},
            {"negative count", QStringLiteral("<timers>-1</timers><counters>0</counters>"), QString()},
            {"more lines than graphs", QStringLiteral("<timers>2</timers><counters>0</counters>"), QString()},
            {"huge count", QStringLiteral("<timers>4294967295</timers><counters>4294967295</counters>"), QString()},
            {"maxIndex above 400", QStringLiteral("<timers>1</timers><maxIndex>401</maxIndex>"), QString()},
            {"maxIndex 0", QStringLiteral("<timers>1</timers><maxIndex>0</maxIndex>"), QString()},
            {"index at maxIndex", QStringLiteral("<timers>1</timers><index>10</index><maxIndex>10</maxIndex>"),
             QString()},
            {"index above 400", QStringLiteral("<timers>1</timers><index>100000</index>"), QString()},
            {"values out of order", good, QStringLiteral("<value_5>1</value_5><value_3>2</value_3>")},
            {"value beyond maxIndex", good, QStringLiteral("<value_400>1</value_400>")},
            {"value not a number", good, QStringLiteral("<value_1>abc</value_1>")},
            {"position not a number", good, QStringLiteral("<value_x>1</value_x>")},
    };
    for (const auto &r : refused) {
        const QString path = dumpFile(dir, QStringLiteral("bad.xml"), r.header, r.values);
        // A good dump goes in first, so the zero line count below shows that a refusal empties the
        // object and does not leave the previous lines.
        ASSERT_FALSE(g.load(dumpFile(dir, QStringLiteral("ok.xml"), good, QString())));
        EXPECT_TRUE(g.load(path)) << r.what;
        EXPECT_EQ(g.lineCount(), 0) << r.what;
        EXPECT_TRUE(g.values().isEmpty()) << r.what;
        // The limit is back at 400 even where the refused file named 401, 0 or 10.
        EXPECT_EQ(g.maxIndex(), 400) << r.what;
    }
    EXPECT_TRUE(g.load(dir.filePath(QStringLiteral("missing.xml"))));
    // Missing graphs node.
    testutil::writeFile(dir.filePath(QStringLiteral("ng.xml")),
                        "<TimersCounters><timers>0</timers></TimersCounters>\n");
    EXPECT_TRUE(g.load(dir.filePath(QStringLiteral("ng.xml"))));
}

TEST(DiagnosticManagerTest, DumpOnRequestWithSuffixForTheSameSecondAndOnlyOwnOldDumpsRemoved)
{
    testutil::TempDataRoot root;
    setCurrentProfileName(QStringLiteral("Diag"));
    diagSetCounter(QStringLiteral("diagtest:dumped"), 42);
    {
        DiagnosticManager manager;
        manager.setDumpPathMaker([](const QString &prefix) { return dbgXmlFilePath(prefix); });
        ASSERT_TRUE(testutil::waitUntil(
                [] { return diagCountersSnapshot(1).indexOf(QStringLiteral("diagtest:dumped")) >= 0; }, 30000));
        // One sample taken in the manager's own thread, which its low priority may keep from its
        // timer on a busy machine: the counter has its line in the manager's records from here on.
        QMetaObject::invokeMethod(&manager, &DiagnosticManager::update, Qt::BlockingQueuedConnection);

        // Old files: our dumps go, foreign files and links stay.
        QDir().mkpath(dbgDir());
        const QDateTime now = QDateTime::currentDateTime();
        const struct
        {
            const char *name;
            int ageDays;
            // The ages sit around the limit: a Dbg_Pt__ file of 32 days goes and one of 31 stays.
            // notes.txt stays even at 90 days because its name is not that of a dump.
            bool removed;
        } files[] = {{"Dbg_Pt__old.txt", 32, true},          {"Dbg_CntTim__old.xml", 40, true},
                     {"Dbg_Pt__recent.txt", 31, false},      {"Dbg_Objects__old.txt", 33, true},
                     {"Dbg_Objects__recent.txt", 30, false}, {"notes.txt", 90, false},
                     {"Dbg_SegExec__new.txt", 0, false}};
        for (const auto &f : files) {
            const QString path = dbgDir() + QString::fromLatin1(f.name);
            ASSERT_TRUE(testutil::writeFile(path, "x"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Noon of a calendar day keeps the stamp independent of the hour at which the test
            // runs.
            ASSERT_TRUE(file.setFileTime(QDateTime(now.date().addDays(-f.ageDays), QTime(12, 0)),
                                         QFileDevice::FileModificationTime));
        }
        // A link with a dump's name to an old file outside the folder: neither is touched.
        const QString outside = root.filePath(QStringLiteral("precious.txt"));
        ASSERT_TRUE(testutil::writeFile(outside, "keep"));
        {
            QFile o(outside);
            ASSERT_TRUE(o.open(QIODevice::ReadWrite));
            ASSERT_TRUE(o.setFileTime(now.addDays(-100), QFileDevice::FileModificationTime));
        }
        // The link's target is 100 days old, so a clean-up that followed links would see an
        // expired dump here.
        ASSERT_TRUE(QFile::link(outside, dbgDir() + QStringLiteral("Dbg_Pt__link.txt")));

        Q_EMIT manager.saveFile_SIG(QStringLiteral("first"));
        // The emit does not wait for the dump, so the test polls until a path appears.
        ASSERT_TRUE(testutil::waitUntil([&] { return !manager.lastDumpPath().isEmpty(); }, 30000));
        const QString first = manager.lastDumpPath();
        Q_EMIT manager.saveFile_SIG(QStringLiteral("second"));
        // The second request usually falls into the same second; were both given one name, the
        // path would not change and this wait would run out.
        ASSERT_TRUE(testutil::waitUntil([&] { return manager.lastDumpPath() != first; }, 30000));
        const QString second = manager.lastDumpPath();
        EXPECT_TRUE(QFileInfo::exists(first));
        EXPECT_TRUE(QFileInfo::exists(second));
        EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("Dbg_CntTim__")));

        for (const auto &f : files)
            EXPECT_EQ(QFileInfo::exists(dbgDir() + QString::fromLatin1(f.name)), !f.removed) << f.name;
        // isSymLink() looks at the link itself, whereas exists() would follow it to the target.
        EXPECT_TRUE(QFileInfo(dbgDir() + QStringLiteral("Dbg_Pt__link.txt")).isSymLink());
        EXPECT_EQ(testutil::readFile(outside), QByteArray("keep"));

        // The dump reads back with the counter that was set, its interval and a full ring.
        DiagGraphValues back(0);
        ASSERT_FALSE(back.load(first));
        const int line = back.indexOf(QStringLiteral("diagtest:dumped"));
        ASSERT_GE(line, 0);
        EXPECT_FALSE(back.isTimer(line));
        EXPECT_EQ(back.maxIndex(), 400);
        const QByteArray text = testutil::readFile(first);
        EXPECT_TRUE(text.contains("<interval>5</interval>"));
        EXPECT_TRUE(text.contains("<comment>first</comment>"));
        // A blocking queued call needs the manager to live in another thread. Clean-up hands it
        // back to this one, so a further such call from here would deadlock.
        QMetaObject::invokeMethod(&manager, &DiagnosticManager::cleanup_SLOT, Qt::BlockingQueuedConnection);
        EXPECT_EQ(manager.thread(), QThread::currentThread());
    }
    // The profile name outlives the test, so it is reset for the tests that follow; the inner
    // scope has destroyed the manager by then.
    setCurrentProfileName(QString());
}

// Producers in several threads register and log while the manager samples and resets copy 1
// and a consumer reads and resets copy 0: run under ThreadSanitizer by scripts/sanitize.sh tsan.
TEST(DiagRegistryStress, ProducersManagerAndConsumerRunTogether)
{
    DiagnosticManager manager;
    std::atomic<bool> stop{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([t, &stop] {
            // Two names for four threads, so each extreme counter name is fed by two producers.
            DiagExtremeCounter extreme(QStringLiteral("stress:extreme%1").arg(t % 2), false);
            // `stop` is set after the producers have been joined, so they run all 3000 rounds and
            // each meets all 37 names; the flag can cut short just the consumer.
            for (int i = 0; i < 3000 && !stop.load(); ++i) {
                const QString name = QStringLiteral("stress:c%1").arg(i % 37);
                diagSetCounter(name, unsigned(i));
                diagSetCounterMax(QStringLiteral("stress:max"), unsigned(i));
                diagSetCounterMin(QStringLiteral("stress:min"), unsigned(i + t));
                diagTimerMark(QStringLiteral("stress:t%1").arg(t));
                diagTimerLap(QStringLiteral("stress:t%1").arg(t));
                extreme.report(unsigned(i));
            }
        });
    }
    std::thread consumer([&stop] {
        for (int i = 0; i < 200 && !stop.load(); ++i) {
            const auto counters = diagCountersSnapshot(0);
            const auto timers = diagTimersSnapshot(0);
            (void)counters.count();
            (void)timers.count();
            diagCountersReset(0);
            diagTimersReset(0);
            std::this_thread::yield();
        }
    });
    for (auto &p : producers)
        p.join();
    stop = true;
    consumer.join();
    // Every name was registered once in each copy.
    const auto snap = diagCountersSnapshot(1);
    // The prefix matches c0 to c36 alone; the other names go on with e, m or t. A name registered
    // twice by racing threads would push the count above 37, a lost one below.
    int found = 0;
    for (int i = 0; i < snap.count(); ++i)
        found += snap.getName(unsigned(i)).startsWith(QStringLiteral("stress:c")) ? 1 : 0;
    EXPECT_EQ(found, 37);
    QMetaObject::invokeMethod(&manager, &DiagnosticManager::cleanup_SLOT, Qt::BlockingQueuedConnection);
    EXPECT_EQ(manager.thread(), QThread::currentThread());
}

} // namespace
