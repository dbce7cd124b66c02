// The counters graph: the vertical range steps, the line geometry oldest first, the grid rows,
// the update time text, the palette order, sampling copy 0 into rows, save and load of a dump with
// the filter kept under one key, and one dialog at a time.
#include "config/datapaths.h"
#include "diagnostics/diagregistry.h"
#include "diagview/diaggraph.h"
#include "support/testutil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DiagGraphChartTest, RangeStepsGeometryAndGrid)
{
    const struct
    {
        int yMax;
        int left, right;
    } steps[] = {{80, 70, 90}, {100, 90, 200}, {10, 9, 20}, {1, 1, 2}, {9000, 8000, 10000}, {10000, 9000, 10000}};
    for (const auto &s : steps) {
        EXPECT_EQ(DiagGraphChart::yMaxAfterClick(s.yMax, Qt::LeftButton), s.left) << s.yMax;
        EXPECT_EQ(DiagGraphChart::yMaxAfterClick(s.yMax, Qt::RightButton), s.right) << s.yMax;
        EXPECT_EQ(DiagGraphChart::yMaxAfterClick(s.yMax, Qt::MiddleButton), s.yMax) << s.yMax;
    }

    QVector<double> row(400);
    for (int i = 0; i < 400; ++i)
        row[i] = i;
    // Write index 399: the line starts at column 399 and still has 399 segments up to x 798.
    const QVector<QLineF> segments = DiagGraphChart::lineSegments(row, 399);
    ASSERT_EQ(segments.size(), 399);
    EXPECT_EQ(segments.first(), QLineF(0, 399, 2, 0));
    EXPECT_EQ(segments.last(), QLineF(796, 397, 798, 398));
    EXPECT_TRUE(DiagGraphChart::lineSegments(QVector<double>(10), 0).isEmpty());

    QVector<int> minor, major;
    DiagGraphChart::gridRows(80, &minor, &major);
    EXPECT_EQ(major, (QVector<int>{0, 10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(minor.size(), 72);
    DiagGraphChart::gridRows(200, &minor, &major);
    EXPECT_TRUE(minor.isEmpty());
    EXPECT_EQ(major.size(), 20);
    DiagGraphChart::gridRows(1000, &minor, &major);
    EXPECT_TRUE(major.isEmpty());
}

TEST(DiagGraphTest, UpdateTimeTextsAndPalette)
{
    const struct
    {
        const char *text;
        int interval;
    } table[] = {{"", 50}, {"abc", 50}, {"-5", 50}, {"5", 10}, {"0", 10}, {"250", 250}, {"99999999999", 50}};
    for (const auto &r : table)
        EXPECT_EQ(DiagGraph::intervalFromText(QString::fromLatin1(r.text)), r.interval) << r.text;
    EXPECT_EQ(DiagGraph::paletteColor(1), QColor(127, 255, 0));
    EXPECT_EQ(DiagGraph::paletteColor(0), QColor(240, 248, 255));
    EXPECT_FALSE(DiagGraph::paletteColor(38).isValid());
}

TEST(DiagGraphTest, SamplesCopyZeroSavesAndLoadsBack)
{
    testutil::TempDataRoot root;
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    setCurrentProfileName(QStringLiteral("Graph"));
    ASSERT_FALSE(isDiagGraphOpen());
    QPointer<DiagGraph> g = new DiagGraph;
    EXPECT_TRUE(isDiagGraphOpen());
    EXPECT_EQ(g->updateTimeEdit()->text(), QStringLiteral("50"));
    g->updateTimeEdit()->setText(QStringLiteral("10"));
    QMetaObject::invokeMethod(g.data(), "updateTimeLEChanged_SLOT");
    EXPECT_EQ(g->values().getInterval(), 10);

    diagSetCounter(QStringLiteral("graphtest:count"), 7);
    QTest::mouseClick(g->runButton(), Qt::LeftButton);
    EXPECT_TRUE(g->isSampling());
    EXPECT_FALSE(g->saveButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->values().indexOf(QStringLiteral("graphtest:count")) >= 0; }, 30000));
    // The first line takes palette slot 1; every row starts unticked.
    EXPECT_EQ(g->colors().first(), QColor(127, 255, 0));
    EXPECT_EQ(g->confs()->rows().size(), g->values().lineCount());
    EXPECT_FALSE(g->drawn().contains(true));
    for (int i = 0; i < 30; ++i) {
        diagSetCounter(QStringLiteral("graphtest:count"), unsigned(10 + (i % 10) * 5));
        QTest::qWait(12);
    }
    const int line = g->values().indexOf(QStringLiteral("graphtest:count"));
    g->confs()->rows().at(line)->checkBox()->setChecked(true);
    EXPECT_TRUE(g->drawn().at(line));

    // A script's stop request ends sampling; a confirmed new time does too.
    g->stopGraph_SLOT();
    EXPECT_FALSE(g->isSampling());
    EXPECT_EQ(g->runButton()->text(), QStringLiteral("START"));
    QTest::mouseClick(g->saveButton(), Qt::LeftButton);
    const QString saved = g->lastSavedPath();
    ASSERT_FALSE(saved.isEmpty());

    // Load: the chooser gets the stored filter and its choice is stored under the same key.
    QSettings().setValue(QStringLiteral("Graph/OpenFlt"), QStringLiteral("Xml (*.xml)"));
    QString seen;
    g->setFileChooser([&](const QString &dir, QString *filter) {
        seen = *filter;
        EXPECT_EQ(dir, dbgDir());
        *filter = QStringLiteral("All (*.*)");
        return saved;
    });
    QTest::mouseClick(g->loadButton(), Qt::LeftButton);
    EXPECT_EQ(seen, QStringLiteral("Xml (*.xml)"));
    EXPECT_EQ(QSettings().value(QStringLiteral("Graph/OpenFlt")).toString(), QStringLiteral("All (*.*)"));
    EXPECT_TRUE(g->isLoaded());
    EXPECT_GE(g->values().indexOf(QStringLiteral("graphtest:count")), 0);
    EXPECT_EQ(g->colors().first(), QColor(127, 255, 0));
    EXPECT_FALSE(g->drawn().contains(true));
    // A cancelled load keeps the graph.
    const int lines = g->values().lineCount();
    g->setFileChooser([](const QString &, QString *) { return QString(); });
    QTest::mouseClick(g->loadButton(), Qt::LeftButton);
    EXPECT_EQ(g->values().lineCount(), lines);
    // The loaded lines, ticked, as the operator sees them.
    for (DiagConfForm *row : g->confs()->rows())
        row->checkBox()->setChecked(true);
    g->resize(1100, 620);
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.data()));
    EXPECT_TRUE(g->grab().save(testutil::artefactPath(QStringLiteral("counters-graph.png"))));
    // START after a load starts over.
    QTest::mouseClick(g->runButton(), Qt::LeftButton);
    EXPECT_FALSE(g->isLoaded());
    EXPECT_EQ(g->values().index(), 0);
    QTest::mouseClick(g->runButton(), Qt::LeftButton);
    g->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.isNull(); }, 30000));
    EXPECT_FALSE(isDiagGraphOpen());
    setCurrentProfileName(QString());
}

} // namespace
