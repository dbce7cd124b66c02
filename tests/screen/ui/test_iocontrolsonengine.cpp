// The IO controls on the whole engine with its built-in simulator, through a real UI adapter: a
// digital IO control whose click switches a simulator output pin and whose lamp follows that
// pin, and a picture of the IO controls kept as a test artefact.
#include "diagnostics/ui/wheelprogresswidget.h"
#include "engine/enginerig.h"
#include "screen/analogiocontrol.h"
#include "screen/digitaliocontrol.h"
#include "screen/viewcontrollers.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class IOControlsOnEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        rig = std::make_unique<enginetest::EngineRig>();
        views = std::make_unique<ViewController>(rig->engine.get());
        adapter = std::make_unique<EngineUiAdapter>(rig->engine.get(), views.get());
        InputBinding::useAdapter(adapter.get());
    }
    void TearDown() override
    {
        InputBinding::useAdapter(nullptr);
        adapter.reset();
        views.reset();
        rig.reset();
        ValueChangedWithArgumentManager::getInstance().clear();
        WidgetBase::clearIdMap();
    }

    // The first digital output of the controller's own board that no IO signal uses.
    IOPinDescriptor freeDigitalOutput()
    {
        const ModuleDescriptor board(SysModuleIP, 0);
        testutil::waitUntil(
                [&] {
                    return rig->facade()->getIOPins().contains(
                            IOPinDescriptor(IOPortDescriptor(board, DigitalPort, OutputPort), 0));
                },
                10000);
        for (const IOPinDescriptor &pin : rig->facade()->getIOPins()) {
            if (pin.port.module == board && pin.port.portType == DigitalPort && pin.port.portDirection == OutputPort
                && !rig->facade()->isIOPinInUse(pin))
                return pin;
        }
        return IOPinDescriptor();
    }

    // Outputs stay as written in E-stop (the rig's engine stays there).
    void keepOutputsInEstop()
    {
        Engine *e = rig->engine.get();
        QMetaObject::invokeMethod(
                e, [e] { e->getConfiguration()->setOffOutsInEstop_SLOT(false); }, Qt::BlockingQueuedConnection);
    }

    bool pinReads(const IOPinDescriptor &pin, int value)
    {
        return testutil::waitUntil([&] { return rig->facade()->getIOPinValue(pin).toInt() == value; }, 30000);
    }

    std::unique_ptr<enginetest::EngineRig> rig;
    std::unique_ptr<ViewController> views;
    std::unique_ptr<EngineUiAdapter> adapter;
};

TEST_F(IOControlsOnEngineTest, DigitalControlSwitchesASimulatorOutputAndShowsIt)
{
    ASSERT_TRUE(rig->connect());
    ASSERT_TRUE(rig->configureMachine());
    keepOutputsInEstop();
    const IOPinDescriptor out = freeDigitalOutput();
    ASSERT_TRUE(out.isAssigned());
    ASSERT_TRUE(pinReads(out, 0));

    DigitalIOControl d;
    d.initJson();
    const QJsonObject binding{{"id", 530}, {"pinDesc", out.toString()}};
    d.fromJson(QJsonObject{
            {"typeStr", "DigitalIOControl"},
            {"text", "Out"},
            {"clickable", true},
            {"color", -16711936},
            {"inputs", QJsonObject{{"state", binding}}},
            {"outputs", QJsonObject{{"stateChanged", QJsonObject{{"id", 660}, {"pinDesc", out.toString()}}}}}});
    d.resize(60, 45);
    d.show();
    EXPECT_FALSE(d.getState());

    // The click asks the engine, the simulator switches the pin, and its report keeps the lamp on.
    QTest::mouseClick(&d, Qt::LeftButton);
    EXPECT_TRUE(d.getState());
    ASSERT_TRUE(pinReads(out, 1));
    QTest::qWait(100);
    EXPECT_TRUE(d.getState());

    // The pin switched from elsewhere: the lamp follows and sends nothing back.
    Q_EMIT rig->facade()->setIOValue_SIG(out, IOPinVal(int32_t(0)));
    ASSERT_TRUE(testutil::waitUntil([&] { return !d.getState(); }, 30000));
    QTest::qWait(200);
    EXPECT_EQ(rig->facade()->getIOPinValue(out).toInt(), 0);
    EXPECT_FALSE(d.getState());
    Q_EMIT rig->facade()->setIOValue_SIG(out, IOPinVal(int32_t(1)));
    ASSERT_TRUE(testutil::waitUntil([&] { return d.getState(); }, 30000));

    // A second click switches it off again.
    QTest::mouseClick(&d, Qt::LeftButton);
    ASSERT_TRUE(pinReads(out, 0));
    EXPECT_FALSE(d.getState());

    // After the controller is gone, a click shows the new state at once but nothing follows it.
    ASSERT_TRUE(rig->disconnect());
    QTest::mouseClick(&d, Qt::LeftButton);
    EXPECT_TRUE(d.getState());
}

TEST_F(IOControlsOnEngineTest, IOControlsAreSavedAsAPicture)
{
    QWidget panel;
    auto *row = new QHBoxLayout(&panel);
    const struct
    {
        const char *text;
        double value;
        int color;
    } gauges[] = {{"Spindle V", 2.5, -8388608}, {"Torch V", 7.25, -16744320}};
    for (const auto &g : gauges) {
        auto *a = new AnalogIOControl(&panel);
        a->initJson();
        a->fromJson(QJsonObject{{"typeStr", "AnalogIOControl"},
                                {"text", g.text},
                                {"value", g.value},
                                {"clickable", true},
                                {"color", g.color},
                                {"maximum", 10}});
        a->setMinimumSize(120, 150);
        row->addWidget(a);
    }
    const struct
    {
        const char *text;
        bool state;
        int color;
    } lamps[] = {{"Flood", true, -16711936}, {"Mist", false, -16711936}, {"Alarm", true, -65536}};
    for (const auto &l : lamps) {
        auto *d = new DigitalIOControl(&panel);
        d->initJson();
        d->fromJson(
                QJsonObject{{"typeStr", "DigitalIOControl"}, {"text", l.text}, {"state", l.state}, {"color", l.color}});
        d->setMinimumSize(70, 45);
        row->addWidget(d);
    }
    panel.resize(560, 180);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    const QString folder = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("artefacts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage image = panel.grab().toImage();
    ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("screen_io_controls.png"))));
    // The first gauge's value arc (a quarter turn from the bottom) is drawn in its dark red
    // half-way between the bottom and the left of the ring.
    auto *first = panel.findChild<AnalogIOControl *>();
    ASSERT_NE(first, nullptr);
    const QRect g = first->wheel()->geometry().translated(first->pos());
    const int mid = int((first->wheel()->getInnerRadius() + first->wheel()->getOuterRadius()) / 2);
    const int d = int(mid * M_SQRT1_2);
    const QColor arc = image.pixelColor(g.x() + g.width() / 2 - d, g.y() + g.height() / 2 + d);
    EXPECT_GT(arc.red(), 90);
    EXPECT_LT(arc.green(), 60);
}

} // namespace
