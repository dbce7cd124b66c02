// The value, text and state widgets and the frame bound to the real engine on its simulator,
// through the program's engine UI adapter: each shows a machine value at load and follows it,
// and each operator action reaches the machine. Also renders the widgets into a picture kept in
// the build folder.
#include "engine/enginerig.h"
#include "params/params.h"
#include "screen/engineuiadapter.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/viewcontrollers.h"
#include "support/testutil.h"
#include "valuewidgettestutil.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace valuewidgetsenginetest {

// Fixture with a real engine, the view controller and adapter built over it, and that engine's
// parameters. Widgets bind through the adapter SetUp installs, so a test creates them in its body;
// as locals they are destroyed before TearDown takes the adapter away.
class ValueWidgetsOnEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The id map and the value router are shared by the whole process, so ids and bindings of
        // an earlier test would otherwise still be there.
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        rig = std::make_unique<enginetest::EngineRig>();
        views = std::make_unique<ViewController>(rig->engine.get());
        adapter = std::make_unique<EngineUiAdapter>(rig->engine.get(), views.get());
        // Only a raw pointer is handed over; the fixture keeps ownership and has to withdraw it
        // before the adapter dies.
        InputBinding::useAdapter(adapter.get());
        params = rig->engine->getParams();
        ASSERT_TRUE(params);
    }
    void TearDown() override
    {
        // Withdrawn first, then destroyed in reverse order of construction, since the adapter was
        // given both the engine and the view controller, and the view controller the engine.
        InputBinding::useAdapter(nullptr);
        adapter.reset();
        views.reset();
        rig.reset();
        WidgetBase::clearIdMap();
    }

    // Changes the override the way a widget's output does, through the signal the adapter names
    // for id 110, then waits until id 20 reads the same percentage back. The engine answers with a
    // delay, so a test may rely on the value only after this wait.
    void setFeedOverride(int percent)
    {
        Q_EMIT(adapter.get()->*EngineUiAdapter::getIntSlot(110))(percent);
        ASSERT_TRUE(testutil::waitUntil([&] { return adapter->getIntValue(20) == percent; }));
    }
    double param(int nr) const { return params->getParam(nr).getValue(); }
    // One entry for a description's "inputs": input("value", 1340, 100) gives {"value": {"id":
    // 1340, "paramNr": 100}}. The default -1 serves ids that concern no parameter.
    static QJsonObject input(const char *key, int id, int paramNr = -1)
    {
        return QJsonObject{{key, QJsonObject{{"id", id}, {"paramNr", paramNr}}}};
    }
    static QJsonObject output(const char *event, int id, int paramNr = -1)
    {
        return QJsonObject{{event, QJsonObject{{"id", id}, {"paramNr", paramNr}}}};
    }

    // Constructed with the fixture, so it is in place before SetUp builds the rig and goes after
    // the rig is gone.
    testutil::TempDataRoot root;
    std::unique_ptr<enginetest::EngineRig> rig;
    std::unique_ptr<ViewController> views;
    std::unique_ptr<EngineUiAdapter> adapter;
    // Borrowed from the rig's engine, so not usable once TearDown has reset the rig.
    Params *params = nullptr;
};

TEST_F(ValueWidgetsOnEngine, DialShowsAndTurnsTheFeedOverride)
{
    // Set before the dial exists, so the 50 expected right after fromJson can come only from
    // loading, not from a later change.
    setFeedOverride(50);
    Dial dial;
    dial.initJson();
    dial.fromJson(
            QJsonObject{{"maximum", 200}, {"inputs", input("value", 20)}, {"outputs", output("valueChanged", 110)}});
    EXPECT_EQ(dial.value(), 50);
    setFeedOverride(70);
    EXPECT_TRUE(testutil::waitUntil([&] { return dial.value() == 70; }));

    // The operator turns it: the override follows.
    dial.setSliderDown(true);
    // With the slider held down, Qt reports a new position as a move by the user; the plain
    // setValue further on has no such mark.
    dial.setSliderPosition(120);
    dial.setSliderDown(false);
    EXPECT_TRUE(testutil::waitUntil([&] { return adapter->getIntValue(20) == 120; }));
    // What the program sets does not reach the machine.
    dial.setValue(30.0);
    // That nothing arrives cannot be waited for as a condition, so a stray write gets 50 ms to
    // show up.
    QTest::qWait(50);
    EXPECT_EQ(adapter->getIntValue(20), 120);
}

TEST_F(ValueWidgetsOnEngine, SliderFollowsAndWritesParameters)
{
    // The fraction is cut, not rounded: 12.7 shows as 12, where rounding would give 13.
    ASSERT_TRUE(params->setParam(100, 12.7));
    valuewidgettest::TestSlider slider;
    slider.initJson();
    // Reads parameter 100 but writes 101, so that a value echoed from input to output would be
    // seen in 101.
    slider.fromJson(QJsonObject{
            {"maximum", 100}, {"inputs", input("value", 1340, 100)}, {"outputs", output("valueChanged", 1210, 101)}});
    EXPECT_EQ(slider.value(), 12);
    ASSERT_TRUE(params->setParam(100, 40.2));
    EXPECT_TRUE(testutil::waitUntil([&] { return slider.value() == 40; }));
    EXPECT_EQ(param(101), 0.0); // an input never reaches the output

    slider.setSliderDown(true);
    slider.setSliderPosition(64);
    slider.setSliderDown(false);
    EXPECT_TRUE(testutil::waitUntil([&] { return param(101) == 64.0; }));
}

TEST_F(ValueWidgetsOnEngine, ProgressBarShowsAParameter)
{
    // Cut like the slider's value: 42.9 shows as 42.
    ASSERT_TRUE(params->setParam(110, 42.9));
    ProgressBar bar;
    bar.initJson();
    bar.fromJson(QJsonObject{{"minimum", 0}, {"maximum", 100}, {"inputs", input("value", 1340, 110)}});
    EXPECT_EQ(bar.value(), 42);
    ASSERT_TRUE(params->setParam(110, 77.0));
    EXPECT_TRUE(testutil::waitUntil([&] { return bar.value() == 77; }));
}

TEST_F(ValueWidgetsOnEngine, LineEditWritesTheTypedParameterAndShowsItBack)
{
    setFeedOverride(65);
    ASSERT_TRUE(params->setParam(120, 1.0));
    LineEdit edit;
    edit.initJson();
    // The field shows the override but writes parameter 120, so the 65 below can come only from
    // the input.
    edit.fromJson(QJsonObject{{"inputs", input("text", 20)}, {"outputs", output("returnPressed", 1210, 120)}});
    EXPECT_EQ(edit.QLineEdit::text(), QStringLiteral("65"));

    // Typed characters are inserted into the existing text, so the 65 has to go first.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("7.5"));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_TRUE(testutil::waitUntil([&] { return param(120) == 7.5; }));

    // Text that is no number sends nothing and shows the parameter in force.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("7.5 mm"));
    QTest::keyClick(&edit, Qt::Key_Return);
    // Checked without waiting: the text is put back while Return is handled. It is the 7.5 of the
    // output's parameter, not the 65 of the input.
    EXPECT_EQ(edit.QLineEdit::text(), QStringLiteral("7.5"));
    EXPECT_EQ(param(120), 7.5);
}

TEST_F(ValueWidgetsOnEngine, CheckBoxFollowsOneParameterAndToggleWritesAnother)
{
    ASSERT_TRUE(params->setParam(130, 1.0));
    CheckBox box;
    box.resize(120, 30);
    box.initJson();
    box.fromJson(QJsonObject{{"text", "Coolant"},
                             {"inputs", input("checkbox state", 1340, 130)},
                             {"outputs", output("stateChanged", 1210, 131)}});
    EXPECT_TRUE(box.isChecked());
    ASSERT_TRUE(params->setParam(130, 0.0));
    EXPECT_TRUE(testutil::waitUntil([&] { return !box.isChecked(); }));
    EXPECT_EQ(param(131), 0.0);

    // The box is 120 x 30, so this point lies at half height near the left edge, where the check
    // mark is drawn. The box is unchecked by now, so the click checks it and 1.0 is written.
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(8, 15));
    EXPECT_TRUE(testutil::waitUntil([&] { return param(131) == 1.0; }));
}

TEST_F(ValueWidgetsOnEngine, PictureOfTheWidgetsInAFrame)
{
    valuewidgettest::WidgetMakerScope maker;
    setFeedOverride(80);
    ASSERT_TRUE(params->setParam(140, 1.0));
    const QJsonObject nested{
            {"typeStr", "Frame"},
            {"shape", 1},
            {"layout",
             QJsonObject{{"typeStr", "Horizontal Layout"},
                         {"children", QJsonArray{QJsonObject{{"typeStr", "CheckBox"}, {"text", "Flood"}},
                                                 QJsonObject{{"typeStr", "LineEdit"}, {"text", "fixed text"}}}}}}};
    // The order matters: the checks below fetch the bar at index 0, the dial at 1 and the check
    // box at 3.
    const QJsonArray children{
            QJsonObject{{"typeStr", "ProgressBar"},
                        {"minimum", 0},
                        {"maximum", 150},
                        {"display format", "Feed %v %"},
                        {"text visible", true},
                        {"orientation", 1},
                        {"inputs", input("value", 20)}},
            QJsonObject{{"typeStr", "Dial"},
                        {"maximum", 150},
                        {"notches visible", true},
                        {"notch target", 3.7},
                        {"inputs", input("value", 20)}},
            QJsonObject{{"typeStr", "LineEdit"}, {"inputs", input("text", 20)}},
            QJsonObject{{"typeStr", "CheckBox"}, {"text", "Mist"}, {"inputs", input("checkbox state", 1340, 140)}},
            nested};
    const QJsonObject description{{"typeStr", "Frame"},
                                  {"shadow", 48},
                                  {"shape", 6},
                                  {"line width", 2},
                                  {"layout", QJsonObject{{"typeStr", "Vertical Layout"}, {"children", children}}}};
    // Made without a parent, so this pointer owns the frame and, through Qt's parent links, the
    // widgets inside it.
    std::unique_ptr<QWidget> frame(valuewidgettest::makeWidget("Frame", nullptr, description));
    frame->resize(260, 420);
    frame->show();
    // Lets the pending show and layout events run before the widgets are checked and drawn.
    QCoreApplication::processEvents();
    auto *inner = dynamic_cast<InterimLayout *>(dynamic_cast<Frame *>(frame.get())->getLayout());
    ASSERT_TRUE(inner);
    // The nested frame counts as one; its own two children are not in this list. Stops the test on
    // a mismatch because the lines below index into the list.
    ASSERT_EQ(inner->widgets().size(), 5);
    EXPECT_EQ(qobject_cast<QProgressBar *>(inner->widgets().at(0))->value(), 80);
    EXPECT_EQ(qobject_cast<QDial *>(inner->widgets().at(1))->value(), 80);
    EXPECT_TRUE(qobject_cast<QCheckBox *>(inner->widgets().at(3))->isChecked());

    const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/artifacts");
    // Also succeeds when the folder is already there, so repeated runs overwrite the picture.
    ASSERT_TRUE(QDir().mkpath(dir));
    const QImage picture = frame->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(dir + QStringLiteral("/value-widgets.png")));
}

} // namespace valuewidgetsenginetest
