// The shipped default screen's colours, set up as the program sets up a screen (its style sheets
// through the screen's colour carriers), reach the G-code highlighters and the planner tester's
// chart. The expected colours are read from the shipped colors.css. The chart's case needs a
// display (the suite runs it under Xvfb) and skips itself offscreen.

#include "config/colorpalettes.h"
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "engine/enginerig.h"
#include "pathview/glchart.h"
#include "pathview/pathviewfactory.h"
#include "screen/engineuiadapter.h"
#include "screen/gcodehighlighter.h"
#include "screen/gcodelist.h"
#include "screen/inputbinding.h"
#include "screen/screenmanager.h"
#include "screen/viewcontrollers.h"
#include "screen/widgetfactory.h"
#include "support/shippeddata.h"
#include "support/testutil.h"
#include "tester/graphdata.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <cstdlib>
#include <memory>

using enginetest::EngineRig;

namespace {

bool shippedColoursHaveDisplay()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen")
           && QGuiApplication::platformName() != QLatin1String("minimal");
}

QString shippedScreenDir()
{
    return testutil::shippedPath(QStringLiteral("screens/default"));
}

// The colour of each role as the shipped style sheet gives it (the light theme's rules).
QMap<QString, QColor> shippedRoleColours()
{
    const QByteArray css = testutil::readFile(shippedScreenDir() + QStringLiteral("/colors.css"));
    QMap<QString, QColor> shipped;
    const QRegularExpression rule(QStringLiteral("QLabel\\[type=\"(\\w+)\"\\]\\s*\\{\\s*color:\\s*(#[0-9a-fA-F]+)"));
    for (auto it = rule.globalMatch(QString::fromUtf8(css)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        shipped.insert(m.captured(1), QColor(m.captured(2)));
    }
    return shipped;
}

// The shipped default screen set up by the real screen manager on a real engine, from an empty
// colour table: the table holds what the screen's style sheets gave.
class ShippedScreen
{
public:
    ShippedScreen() : views(rig.engine.get()), adapter(rig.engine.get(), &views)
    {
        WidgetBase::clearIdMap();
        colorpalettes::resetToDefaults();
        FilesManager::copyDir(shippedScreenDir(), screenDir(QStringLiteral("default")));
        setCurrentScreenName(QStringLiteral("default"));
        registerPathViewWidget();
        WidgetFactory::useEngine(rig.engine.get());
        InputBinding::useAdapter(&adapter);
        window.resize(1280, 800);
        manager = std::make_unique<ScreenManager>(&window, rig.engine.get());
        manager->warn = [](const QString &, const QString &text) {
            ADD_FAILURE() << text.toStdString();
        };
        QObject::connect(manager.get(), &ScreenManager::setScreenFinished_SIG, [this] { ++finished; });
        window.show();
    }
    ~ShippedScreen()
    {
        manager.reset();
        InputBinding::useAdapter(nullptr);
        colorpalettes::resetToDefaults();
    }

    bool setUp()
    {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        manager->executeScreen(true);
        return testutil::waitUntil([&] { return finished > 0; });
    }

    EngineRig rig;
    ViewController views;
    EngineUiAdapter adapter;
    QMainWindow window;
    std::unique_ptr<ScreenManager> manager;
    int finished = 0;
};

// The foreground the highlighter gave a column of a document's first line; invalid where none.
QColor firstLineColorAt(const QTextDocument *doc, int column)
{
    QColor found;
    for (const QTextLayout::FormatRange &r : doc->firstBlock().layout()->formats()) {
        if (column >= r.start && column < r.start + r.length && r.format.hasProperty(QTextFormat::ForegroundBrush))
            found = r.format.foreground().color();
    }
    return found;
}

// Pixels within a few levels of a colour on each channel.
int countNear(const QImage &image, const QColor &c, int tolerance = 12)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p(image.pixel(x, y));
            n += std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance
                                 && std::abs(p.blue() - c.blue()) <= tolerance
                         ? 1
                         : 0;
        }
    return n;
}

} // namespace

// The G-code list of the shipped screen paints its rows, and a G-code editor's highlighter made
// after the set-up formats its words, in the shipped screen's G-code axis colours.
TEST(ShippedScreenColours, ReachTheGCodeHighlighters)
{
    const QMap<QString, QColor> shipped = shippedRoleColours();
    for (const char *role : {"gcode_axis_X", "gcode_axis_Y", "gcode_axis_Z"})
        ASSERT_TRUE(shipped.contains(QLatin1String(role))) << role;
    // The literal of the shipped file, so that a file that lost its rule is noticed here too.
    EXPECT_EQ(shipped.value(QStringLiteral("gcode_axis_X")), QColor(QStringLiteral("#c0392b")));

    ShippedScreen screen;
    ASSERT_TRUE(screen.setUp());
    // Word: (column in "G1 X10 Y-5 Z2.5 F600", role).
    const QString line = QStringLiteral("G1 X10 Y-5 Z2.5 F600");
    const struct
    {
        int column;
        const char *role;
    } words[] = {{3, "gcode_axis_X"}, {5, "gcode_axis_X"}, {7, "gcode_axis_Y"}, {12, "gcode_axis_Z"}};

    // The screen's own G-code list, made by the set-up.
    auto *list = dynamic_cast<GCodeList *>(WidgetBase::findById(QStringLiteral("gcodeList")));
    ASSERT_NE(list, nullptr) << "the shipped screen has its G-code list";
    auto *delegate = qobject_cast<HighlighterDelegate *>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    GCodeList::addLinesToAll({line});
    int row = -1;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->text() == line)
            row = r;
    ASSERT_GE(row, 0);
    QImage image(list->visualItemRect(list->item(row)).size().expandedTo(QSize(200, 20)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = image.rect();
    delegate->paint(&painter, option, list->model()->index(row, 0));
    painter.end();
    ASSERT_EQ(delegate->document()->toPlainText(), line);

    // A G-code editor's highlighter, on an editor's plain-text layout.
    QPlainTextEdit editor;
    QTextDocument &editorDoc = *editor.document();
    new GCodeEditorHighlighter(&editorDoc, screen.rig.engine.get());
    QCoreApplication::processEvents(); // a new highlighter's first pass runs from the event loop
    editorDoc.setPlainText(line);

    for (const auto &w : words) {
        SCOPED_TRACE(QStringLiteral("column %1").arg(w.column).toStdString());
        const QColor expected = shipped.value(QLatin1String(w.role));
        EXPECT_EQ(firstLineColorAt(delegate->document(), w.column), expected) << "G-code list";
        EXPECT_EQ(firstLineColorAt(&editorDoc, w.column), expected) << "G-code editor";
    }
    // The painted row shows the X word's colour.
    EXPECT_GT(countNear(image, shipped.value(QStringLiteral("gcode_axis_X")), 40), 0);
}

// The planner tester's chart, made after the shipped screen's set-up, draws the path of a run in
// the shipped screen's segment colours: rapid moves in segment_G0's, feed moves in segment_G1's.
TEST(ChartGL, ShippedScreenColoursReachTheChart)
{
    if (!shippedColoursHaveDisplay())
        GTEST_SKIP() << "needs a display with OpenGL (run under xvfb-run)";
    const QMap<QString, QColor> shipped = shippedRoleColours();
    for (const char *role : {"segment_G0", "segment_G1"})
        ASSERT_TRUE(shipped.contains(QLatin1String(role))) << role;
    ShippedScreen screen;
    ASSERT_TRUE(screen.setUp());

    // A run of the tester's data: its first half rapid (type 1), its second half feed (type 2).
    GraphData d(0.0005);
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        QueuedTrajPoint p;
        p.pos.at(0) = i * 0.01;
        p.pos.at(1) = std::sin(i * 0.01);
        p.vel.at(0) = 20.0;
        p.velLimit = 25.0;
        p.segType = i < n / 2 ? 1 : 2;
        d.put(p);
    }
    GLChart chart(d.takeSeries(), 0, 0, 0.0005);
    chart.resize(400, 300);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    ASSERT_TRUE(testutil::waitUntil([&] { return chart.glReady() && !chart.animating(); }, 30000));
    chart.toggleXyMode();
    ASSERT_TRUE(testutil::waitUntil([&] { return !chart.animating(); }, 30000));
    const QImage xy = chart.grabFramebuffer();
    const QString dir = QStringLiteral(KESTRIN_ARTEFACTS_DIR);
    QDir().mkpath(dir);
    xy.save(dir + QStringLiteral("/tester_chart_shipped_screen.png"));
    EXPECT_GT(countNear(xy, shipped.value(QStringLiteral("segment_G0"))), 50) << "the rapid half";
    EXPECT_GT(countNear(xy, shipped.value(QStringLiteral("segment_G1"))), 50) << "the feed half";
    EXPECT_EQ(countNear(xy, Qt::black, 0), 0) << "no part of the path in a colour the screen did not give";
}
