// The screen widgets on the whole engine with its built-in simulator, through a real UI adapter:
// a label follows the feed override, a button's "released" output starts the loaded program,
// and the widgets together make a panel whose picture is kept as a test artefact.
#include "engine/enginerig.h"
#include "screen/label.h"
#include "screen/pushbutton.h"
#include "screen/pythonconsole.h"
#include "screen/toolbutton.h"
#include "screen/viewcontrollers.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The path goes to X1 Y0.5 in absolute millimetres and returns to the origin. A finished run
// therefore ends where it began, and only the recorded states can tell it from no run at all.
const QByteArray kShortProgram = "G21 G90\nG1 X1 Y0.5 F300\nG0 X0 Y0\n";

class WidgetsOnEngineTest : public ::testing::Test
{
protected:
    // The id map, the argument manager and the adapter used by InputBinding are reached through
    // statics, so they outlast a single test and are reset here. The rig comes first because the
    // view controller and the adapter are both given its raw engine pointer.
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        rig = std::make_unique<enginetest::EngineRig>();
        views = std::make_unique<ViewController>(rig->engine.get());
        adapter = std::make_unique<EngineUiAdapter>(rig->engine.get(), views.get());
        InputBinding::useAdapter(adapter.get());
    }
    // Takes things down in the reverse order of SetUp. The binding lets go of the adapter before
    // it is destroyed, and the adapter goes before the views and engine it was given pointers to.
    void TearDown() override
    {
        InputBinding::useAdapter(nullptr);
        adapter.reset();
        views.reset();
        rig.reset();
        ValueChangedWithArgumentManager::getInstance().clear();
        WidgetBase::clearIdMap();
    }

    bool setFeedOverride(int percent)
    {
        // getIntSlot yields a pointer to member, which is called on the adapter with the
        // percentage. The override is written through id 110 but read back through id 20, so the
        // wait ends only once the new value can be read.
        Q_EMIT(adapter.get()->*EngineUiAdapter::getIntSlot(110))(percent);
        return testutil::waitUntil([&] { return adapter->getIntValue(20) == percent; });
    }

    std::unique_ptr<enginetest::EngineRig> rig;
    std::unique_ptr<ViewController> views;
    std::unique_ptr<EngineUiAdapter> adapter;
};

TEST_F(WidgetsOnEngineTest, LabelFollowsTheFeedOverrideThroughItsFormat)
{
    // Set before the label exists, so the first text has to come from reading the current value
    // while binding, not from a later change.
    ASSERT_TRUE(setFeedOverride(60));
    Label l;
    l.initJson();
    l.fromJson(QJsonObject{{"typeStr", "Label"},
                           {"text", "design"},
                           {"display format", "Feed %3d%%"},
                           {"inputs", QJsonObject{{"text", QJsonObject{{"id", 20}}}}}});
    // "%3d" pads 60 to three characters, hence the two spaces, and "%%" prints one percent sign.
    // The qualified call reads the text on display, which differs from the "text" property checked
    // at the end.
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("Feed  60%"));
    ASSERT_TRUE(setFeedOverride(120));
    EXPECT_TRUE(testutil::waitUntil([&] { return l.QLabel::text() == QLatin1String("Feed 120%"); }));
    // Unbound, it keeps what it shows.
    l.setTextId(0);
    ASSERT_TRUE(setFeedOverride(80));
    // The adapter already reads 80 here. The pause gives a late update time to reach the label, so
    // that an unchanged text means something.
    QTest::qWait(50);
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("Feed 120%"));
    EXPECT_EQ(l.toJson().value("text").toString(), QStringLiteral("design"));
}

TEST_F(WidgetsOnEngineTest, ReleasedOutputStartsTheLoadedProgram)
{
    ASSERT_TRUE(rig->connect());
    ASSERT_TRUE(rig->configureMachine());
    ASSERT_EQ(rig->enable(), int(EngineError::NoError));
    ASSERT_TRUE(rig->load(kShortProgram));
    ASSERT_EQ(rig->engine->getState(), Idle);

    ToolButton b;
    b.initJson();
    // Output ids are separate from input ids: 20 under "outputs" starts the program, while 20
    // under a label's "inputs" reads the feed override.
    b.fromJson(QJsonObject{{"typeStr", "ToolButton"},
                           {"text", "Start"},
                           {"outputs", QJsonObject{{"released", QJsonObject{{"id", 20}}}}}});
    b.resize(80, 30);
    b.show();
    // Neither the press nor anything the program does to the button starts the run.
    QTest::mousePress(&b, Qt::LeftButton);
    // click() emits Qt's pressed, released and clicked signals without a mouse event, so staying
    // Idle shows that the released signal alone does not trigger the output.
    b.click();
    QTest::qWait(200);
    EXPECT_EQ(rig->engine->getState(), Idle);
    EXPECT_TRUE(rig->rec.running.isEmpty());

    QTest::mouseRelease(&b, Qt::LeftButton);
    ASSERT_TRUE(rig->waitState(Trajectory));
    ASSERT_TRUE(rig->waitState(Idle, 60000));
    EXPECT_TRUE(rig->standsAt(Vector6(0, 0, 0, 0, 0, 0), 1e-3));
    // The exact list also rules out a second start or a detour through another state.
    EXPECT_EQ(rig->rec.states, (QList<int>{Idle, Trajectory, Idle}));
}

TEST_F(WidgetsOnEngineTest, PanelOfTheWidgetsIsSavedAsAPicture)
{
    ASSERT_TRUE(setFeedOverride(75));
    // The panel is a local that owns its child widgets, so they are destroyed at the end of the
    // test body, before TearDown removes the adapter.
    QWidget panel;
    auto *column = new QVBoxLayout(&panel);
    auto *label = new Label(&panel);
    label->initJson();
    label->fromJson(QJsonObject{{"typeStr", "Label"},
                                {"display format", "Feed override: %d %%"},
                                {"horizontal alignment", 4},
                                {"vertical alignment", 128},
                                {"inputs", QJsonObject{{"text", QJsonObject{{"id", 20}}}}}});
    auto *picture = new Label(&panel);
    picture->initJson();
    QPixmap px(60, 30);
    px.fill(QColor(40, 120, 200));
    picture->setPixmap(px);
    // Created without a parent; addLayout below hands it to the column.
    auto *row = new QHBoxLayout;
    auto *push = new PushButton(QStringLiteral("Push Button"), &panel);
    push->initJson();
    auto *tool = new ToolButton(&panel);
    tool->initJson();
    tool->fromJson(QJsonObject{{"typeStr", "ToolButton"}, {"text", "Start"}, {"tool button style", 1}});
    row->addWidget(push);
    row->addWidget(tool);
    auto *console = new PythonConsole(&panel, rig->engine.get());
    console->initJson();
    // Emitted after the console is built, since a signal reaches only receivers that are already
    // connected. The text is awaited further down.
    Q_EMIT rig->engine->showInConsoleTextField_SIG(QStringLiteral("script says hello\n"));
    column->addWidget(label);
    column->addWidget(picture);
    column->addLayout(row);
    column->addWidget(console);
    panel.resize(320, 260);
    panel.show();
    ASSERT_TRUE(testutil::waitUntil([&] { return console->toPlainText().contains(QLatin1String("hello")); }));
    EXPECT_EQ(label->QLabel::text(), QStringLiteral("Feed override: 75 %"));

    const QString folder = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("artefacts"));
    // mkpath also succeeds when the folder already exists, so repeated runs pass.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage image = panel.grab().toImage();
    ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("screen_widgets_panel.png"))));
    // The label's row is drawn in the text colour somewhere: not one flat colour.
    const QImage top = image.copy(label->geometry());
    // Compares the pixels of the label's middle row with its leftmost one and stops at the first
    // difference. An empty image skips the loop and fails the check.
    bool varies = false;
    for (int x = 0; x < top.width() && !varies; ++x)
        varies = top.pixel(x, top.height() / 2) != top.pixel(0, top.height() / 2);
    EXPECT_TRUE(varies);
}

} // namespace
