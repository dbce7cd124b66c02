// The screen's analog and digital IO controls without a machine: defaults and the JSON round
// trip, what a click on the ring or the lamp sends to each kind of output, and that nothing but
// an operator's click ever reaches an output.
#include "diagnostics/ui/wheelprogresswidget.h"
#include "params/param.h"
#include "screen/analogiocontrol.h"
#include "screen/digitaliocontrol.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "widgets/qledframe.h"
#include "widgetsrig.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The module is the same for each pin built here, so type, direction and number are what tell two
// test pins apart, in the expected strings as well, since these are built from the descriptor's
// own toString().
IOPinDescriptor ioControlPin(IOPortType type, IOPortDir dir, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), type, dir), nr);
}

// Every request the controls may send, recorded as text in the order sent.
class IOControlsTest : public DetachedWidgetsTest
{
protected:
    // Each lambda listens to the adapter member a control emits for that output id and turns the
    // argument into "kind value". The base set-up has to run first, because it provides the
    // adapter that is used right after it.
    void SetUp() override
    {
        DetachedWidgetsTest::SetUp();
        EngineUiAdapter *a = adapter.get();
        QObject::connect(a, EngineUiAdapter::getIntSlot(110), &receiver,
                         [this](int v) { sent << QStringLiteral("int %1").arg(v); });
        QObject::connect(a, EngineUiAdapter::getFloatSlot(160), &receiver,
                         [this](float v) { sent << QStringLiteral("float %1").arg(double(v)); });
        QObject::connect(a, EngineUiAdapter::getDoubleSlot(500), &receiver,
                         [this](double v) { sent << QStringLiteral("double %1").arg(v); });
        // The bool is formatted as a number, so true is recorded as "bool 1" and false as "bool
        // 0".
        QObject::connect(a, EngineUiAdapter::getBoolSlot(170), &receiver,
                         [this](bool v) { sent << QStringLiteral("bool %1").arg(v); });
        QObject::connect(a, EngineUiAdapter::getIOPinSlot(660), &receiver, [this](IOPinDescVal v) {
            // The port type decides how the value is read: as a float for an analog pin, as an
            // integer for the rest. A request of 2.5 is therefore recorded as 2.5 on an analog
            // output and as 2 on a digital one.
            const QString value = v.pin.port.portType == AnalogPort ? QString::number(double(v.value.toFloat()))
                                                                    : QString::number(v.value.toInt());
            sent << QStringLiteral("pin %1 %2").arg(v.pin.toString(), value);
        });
        QObject::connect(a, EngineUiAdapter::getParamSlot(1210), &receiver,
                         [this](Param p) { sent << QStringLiteral("param %1 %2").arg(p.getNr()).arg(p.getValue()); });
    }

    // Builds the "outputs" object of a control, with one record under the event's name. The event
    // is "valueChanged" for the gauge and "stateChanged" for the lamp. Without a pin or parameter
    // number the record carries the default descriptor and -1, which is how the "unset pin" case
    // is made.
    static QJsonObject outputRecord(const QString &event, int id, const IOPinDescriptor &pin = IOPinDescriptor(),
                                    int paramNr = -1)
    {
        return QJsonObject{{event, QJsonObject{{"id", id}, {"pinDesc", pin.toString()}, {"paramNr", paramNr}}}};
    }

    // A shown control with its gauge painted, loaded from the object.
    void showAnalog(AnalogIOControl &c, const QJsonObject &json)
    {
        c.initJson();
        c.fromJson(json);
        c.resize(153, 181);
        c.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
        // repaint() paints at once rather than queueing the paint, so the ring's radii are read
        // after a finished paint. The tests work out their click positions from these radii, and a
        // ring of 20 pixels or less would leave them no meaningful target. A failed assertion here
        // ends this helper, not the test that called it.
        c.wheel()->repaint();
        ASSERT_GT(c.wheel()->getOuterRadius(), 20.0);
    }

    // Clicks are sent to the control and not to the wheel, so the centre is given in the
    // coordinates of the wheel's parent, which is what geometry() uses. Halves are cut to whole
    // pixels: a width of 101 adds 50.
    static QPoint centreOf(const AnalogIOControl &c)
    {
        const QRect g = c.wheel()->geometry();
        return QPoint(g.x() + g.width() / 2, g.y() + g.height() / 2);
    }

    // Context object of the connections made in SetUp(); they end when it is destroyed.
    QObject receiver;
    // Collects across controls, so a test that loops over cases clears it at the start of each
    // one.
    QStringList sent;
};

// Checks the state after initJson() alone, before any record is loaded.
TEST_F(IOControlsTest, NewControlsTakeTheirDefaults)
{
    AnalogIOControl a1, a2;
    a1.initJson();
    EXPECT_EQ(a1.getId(), QStringLiteral("AnalogIOControl_1"));
    // a2 has its number although initJson() was never called on it: the id is given when the
    // control is constructed.
    EXPECT_EQ(a2.getId(), QStringLiteral("AnalogIOControl_2"));
    const QJsonObject aj = a1.toJson();
    EXPECT_EQ(aj.value("typeStr").toString(), QStringLiteral("AnalogIOControl"));
    // Colours are stored as a signed 32-bit ARGB number. -8388608 is 0xFF800000, opaque with red
    // at 128, which is the QColor(128, 0, 0) expected from the gauge's brush below.
    EXPECT_EQ(aj.value("color").toInt(), -8388608);
    EXPECT_EQ(aj.value("text").toString(), QString());
    EXPECT_TRUE(aj.value("clickable").toBool());
    EXPECT_EQ(aj.value("maximum").toInt(), 10);
    // initJson() leaves the key out, although the gauge itself reads 0. Loading a record is what
    // adds it, with 0 when the record has none.
    EXPECT_FALSE(aj.contains("value"));
    EXPECT_EQ(a1.getMaximum(), 10.0);
    EXPECT_EQ(a1.getValue(), 0.0f);
    EXPECT_TRUE(a1.isClickable());
    EXPECT_EQ(a1.wheel()->getValueBrush().color(), QColor(128, 0, 0));
    EXPECT_TRUE(a1.menuActions().isEmpty());

    DigitalIOControl d;
    d.initJson();
    EXPECT_EQ(d.getId(), QStringLiteral("DigitalIOControl_1"));
    const QJsonObject dj = d.toJson();
    EXPECT_EQ(dj.value("typeStr").toString(), QStringLiteral("DigitalIOControl"));
    // 0xFF00FF00 as a signed number: opaque green, the same colour the lamp's style sheet must
    // name as rgba(0, 255, 0, 255).
    EXPECT_EQ(dj.value("color").toInt(), -16711936);
    EXPECT_TRUE(dj.value("clickable").toBool());
    EXPECT_FALSE(dj.contains("state"));
    EXPECT_FALSE(d.getState());
    EXPECT_EQ(d.IOWidget::text(), QString());
    EXPECT_TRUE(d.ledFrame()->onStyleSheet().contains(QLatin1String("rgba(0, 255, 0, 255)")));
    // A freed id is taken again.
    WidgetBase::clearIdMap();
    // a1 is still alive and still called AnalogIOControl_1 here. Uniqueness rests on the id map
    // alone, so once that is cleared the numbering starts again at 1.
    AnalogIOControl again;
    EXPECT_EQ(again.getId(), QStringLiteral("AnalogIOControl_1"));
}

// Loads a full and a nearly empty record into each kind of control and reads back both the live
// state and the JSON.
TEST_F(IOControlsTest, LoadedObjectsRoundTripAndMissingKeysDefault)
{
    const QJsonObject analog{{"typeStr", "AnalogIOControl"},
                             {"id", "gauge"},
                             {"text", "Spindle load"},
                             {"display format", "%.1f V"},
                             {"value", 3.25},
                             {"clickable", true},
                             {"color", -8388608},
                             {"maximum", 5},
                             {"outputs", QJsonObject{{"valueChanged", QJsonObject{{"id", 10},
                                                                                  {"scriptName", "run"},
                                                                                  {"scriptLocation", "screen"},
                                                                                  {"ssosb", true},
                                                                                  {"note", "kept"}}}}}};
    AnalogIOControl a;
    a.initJson();
    a.fromJson(analog);
    EXPECT_EQ(a.IOWidget::text(), QStringLiteral("Spindle load"));
    // 3.25 has an exact float form, so comparing with == is sound here.
    EXPECT_EQ(a.getValue(), 3.25f);
    EXPECT_EQ(a.getMaximum(), 5.0);
    const QJsonObject aj = a.toJson();
    for (const char *key : {"text", "display format", "value", "clickable", "color", "maximum"})
        EXPECT_EQ(aj.value(key), analog.value(key)) << key;
    // The script output is stored but runs nothing: no script in the record, other members kept.
    const QJsonObject out = aj.value("outputs").toObject().value("valueChanged").toObject();
    EXPECT_EQ(out.value("id").toInt(), 10);
    EXPECT_EQ(out.value("scriptName").toString(), QString());
    EXPECT_EQ(out.value("scriptLocation").toString(), QStringLiteral("profile"));
    EXPECT_TRUE(out.value("ssosb").toBool());
    EXPECT_EQ(out.value("note").toString(), QStringLiteral("kept"));
    EXPECT_FALSE(a.valueChangedOutput().isConnected());
    // The loaded object has no "inputs" at all; the records of both bindings are written during
    // the load all the same.
    EXPECT_TRUE(aj.value("inputs").toObject().contains("text"));
    EXPECT_TRUE(aj.value("inputs").toObject().contains("value"));

    // Missing keys: unclickable, black, maximum 0 (no arc, every click sets 0), unbound.
    AnalogIOControl bare;
    bare.initJson();
    bare.fromJson(QJsonObject{{"typeStr", "AnalogIOControl"}});
    const QJsonObject bj = bare.toJson();
    // The fallback passed to toBool() is the opposite of the expected value, so a key that is
    // missing from the JSON fails the check instead of passing as false. The -1 given to toInt()
    // below does the same for an expected 0.
    EXPECT_FALSE(bj.value("clickable").toBool(true));
    EXPECT_EQ(bj.value("color").toInt(), -16777216);
    EXPECT_EQ(bj.value("maximum").toInt(-1), 0);
    EXPECT_EQ(bare.wheel()->valueArcEnd(), -1);
    // Here the plain toInt() is enough: a missing key would give 0, not the expected -1.
    EXPECT_EQ(bj.value("outputs").toObject().value("valueChanged").toObject().value("paramNr").toInt(), -1);
    EXPECT_EQ(bj.value("inputs").toObject().value("value").toObject().value("id").toInt(-1), 0);

    DigitalIOControl d;
    d.initJson();
    // The output record has no id, yet its other member must survive the load.
    d.fromJson(QJsonObject{{"typeStr", "DigitalIOControl"},
                           {"text", "Coolant"},
                           {"state", true},
                           {"clickable", true},
                           {"color", -16711936},
                           {"outputs", QJsonObject{{"stateChanged", QJsonObject{{"ssosb", true}}}}}});
    EXPECT_TRUE(d.getState());
    EXPECT_EQ(d.IOWidget::text(), QStringLiteral("Coolant"));
    EXPECT_EQ(d.toJson().value("color").toInt(), -16711936);
    EXPECT_TRUE(d.toJson().value("outputs").toObject().value("stateChanged").toObject().value("ssosb").toBool());
    DigitalIOControl dbare;
    dbare.initJson();
    dbare.fromJson(QJsonObject{{"typeStr", "DigitalIOControl"}});
    EXPECT_FALSE(dbare.isClickable());
    EXPECT_FALSE(dbare.getState());
    EXPECT_EQ(dbare.toJson().value("color").toInt(), -16777216);
}

// Clicks at the ring's edges and around it, with the value each output kind is sent.
TEST_F(IOControlsTest, RingClicksSendTheirValueToEveryOutputKind)
{
    const IOPinDescriptor analogOut = ioControlPin(AnalogPort, OutputPort, 2);
    const IOPinDescriptor digitalOut = ioControlPin(DigitalPort, OutputPort, 4);
    const IOPinDescriptor analogIn = ioControlPin(AnalogPort, InputPort, 0);
    const struct
    {
        const char *name;
        QJsonObject outputs;
        QStringList sentLeft; // after a click straight left of the centre, on the ring
    } outputs[] = {
            {"int", outputRecord("valueChanged", 110), {"int 2"}},
            {"float", outputRecord("valueChanged", 160), {"float 2.5"}},
            {"double", outputRecord("valueChanged", 500), {"double 2.5"}},
            {"analog pin", outputRecord("valueChanged", 660, analogOut), {"pin " + analogOut.toString() + " 2.5"}},
            // A digital pin takes its own form of the number: the state word, truncated.
            {"digital pin", outputRecord("valueChanged", 660, digitalOut), {"pin " + digitalOut.toString() + " 2"}},
            {"input pin", outputRecord("valueChanged", 660, analogIn), {}},
            {"unset pin", outputRecord("valueChanged", 660), {}},
            {"parameter", outputRecord("valueChanged", 1210, IOPinDescriptor(), 4100), {"param 4100 2.5"}},
            {"bool setter", outputRecord("valueChanged", 170), {}},
            {"script", outputRecord("valueChanged", 10), {}},
            {"action", outputRecord("valueChanged", 20), {}},
    };
    // A new control for each output kind starts at 0, so the first click to 2.5 is a change of
    // value in every case.
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.name);
        sent.clear();
        AnalogIOControl c;
        showAnalog(c, QJsonObject{{"typeStr", "AnalogIOControl"},
                                  {"clickable", true},
                                  {"maximum", 10},
                                  {"outputs", o.outputs}});
        QList<float> clicked;
        // clicked_SIG is overloaded. The form with a float is the gauge's and carries the voltage
        // asked for; it fires on a hit even when the output kind sends nothing, so it tells a
        // missed ring from an output that does not take the value.
        QObject::connect(&c, qOverload<IOPinDescriptor, float>(&IOWidget::clicked_SIG),
                         [&](IOPinDescriptor, float v) { clicked << v; });
        const QPoint centre = centreOf(c);
        const double inner = c.wheel()->getInnerRadius();
        const double outer = c.wheel()->getOuterRadius();
        // Halfway between the edges, so cutting to whole pixels cannot push the point off the
        // ring. With radii 40 and 60 the click lands 50 pixels from the centre.
        const int mid = int((inner + outer) / 2);

        // With a maximum of 10 the ring reads 2.5 on the left, 5 at the top and 7.5 on the right,
        // so a quarter turn clockwise adds 2.5.
        QTest::mouseClick(&c, Qt::LeftButton, {}, centre + QPoint(-mid, 0));
        EXPECT_FLOAT_EQ(c.getValue(), 2.5f);
        ASSERT_EQ(clicked.size(), 1);
        EXPECT_FLOAT_EQ(clicked.last(), 2.5f);
        EXPECT_EQ(sent, o.sentLeft);

        // The same place again: asked again, but the value does not move, so nothing is sent.
        QTest::mouseClick(&c, Qt::RightButton, {}, centre + QPoint(-mid, 0));
        // The right button counts as a click like the left one. The request is signalled a second
        // time, but the value is 2.5 already and the outputs are sent changes of value only.
        EXPECT_EQ(clicked.size(), 2);
        EXPECT_EQ(sent, o.sentLeft);
        // The hole and beyond the ring: nothing at all.
        QTest::mouseClick(&c, Qt::LeftButton, {}, centre + QPoint(0, -int(std::floor(inner)) + 1));
        // Rounding goes away from the ring, so fractional radii still miss it. An inner radius of
        // 40.6 gives a click at 39, inside the hole, and an outer radius of 60.4 gives one at 62,
        // outside.
        QTest::mouseClick(&c, Qt::LeftButton, {}, centre + QPoint(0, -int(std::ceil(outer)) - 1));
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(clicked.size(), 2);
        EXPECT_FLOAT_EQ(c.getValue(), 2.5f);
        // Both edges of the ring are on it: its inner edge straight up, its outer edge straight right.
        QTest::mouseClick(&c, Qt::LeftButton, {}, centre + QPoint(0, -int(std::ceil(inner))));
        EXPECT_FLOAT_EQ(c.getValue(), 5.0f);
        // For the edges the rounding goes towards the ring instead: ceil(40.6) is 41 and
        // floor(60.4) is 60, both just on it.
        QTest::mouseClick(&c, Qt::LeftButton, {}, centre + QPoint(int(std::floor(outer)), 0));
        EXPECT_FLOAT_EQ(c.getValue(), 7.5f);
        // Two hits on the left and two on the edges; the three misses added nothing.
        EXPECT_EQ(clicked.size(), 4);
        // A click does not change the stored value.
        EXPECT_EQ(c.toJson().value("value").toDouble(-1), 0.0);
    }
}

TEST_F(IOControlsTest, RingClickShowsTheShareOfTheMaximum)
{
    // The value shown is the asked voltage divided by 10 and multiplied by the maximum: 2.5 gives
    // 1.25 for a maximum of 5 and 25 for 100. A maximum of 0 or below gives 0.
    const struct
    {
        int maximum;
        float shown;
    } rows[] = {{5, 1.25f}, {100, 25.0f}, {0, 0.0f}, {-10, 0.0f}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.maximum);
        sent.clear();
        AnalogIOControl c;
        // The start value of 3 matters for the last two rows. A gauge already at 0 would not move
        // when the click sets 0, and then nothing would be sent to check.
        showAnalog(c, QJsonObject{{"typeStr", "AnalogIOControl"},
                                  {"clickable", true},
                                  {"value", 3},
                                  {"maximum", r.maximum},
                                  {"outputs", outputRecord("valueChanged", 500)}});
        QList<float> clicked;
        QObject::connect(&c, qOverload<IOPinDescriptor, float>(&IOWidget::clicked_SIG),
                         [&](IOPinDescriptor, float v) { clicked << v; });
        const int mid = int((c.wheel()->getInnerRadius() + c.wheel()->getOuterRadius()) / 2);
        QTest::mouseClick(&c, Qt::LeftButton, {}, centreOf(c) + QPoint(-mid, 0));
        // The voltage asked for is that of the angle whatever the maximum.
        ASSERT_EQ(clicked.size(), 1);
        EXPECT_FLOAT_EQ(clicked.first(), 2.5f);
        EXPECT_FLOAT_EQ(c.getValue(), r.shown);
        // The float is widened to double just as the receiver gets it, so both texts are formatted
        // alike, for example "double 1.25".
        EXPECT_EQ(sent, QStringList{QStringLiteral("double %1").arg(double(r.shown))});
    }
}

// Changes both controls by every route other than a click, first while they are not clickable, and
// requires that nothing is sent. Clicks are then enabled to show that the same outputs were bound
// all along.
TEST_F(IOControlsTest, OnlyClicksReachTheOutputs)
{
    AnalogIOControl a;
    showAnalog(a, QJsonObject{{"typeStr", "AnalogIOControl"},
                              {"clickable", false},
                              {"maximum", 10},
                              {"outputs", outputRecord("valueChanged", 500)}});
    DigitalIOControl d;
    d.initJson();
    d.fromJson(QJsonObject{{"typeStr", "DigitalIOControl"},
                           {"clickable", false},
                           {"state", true},
                           {"outputs", outputRecord("stateChanged", 110)}});
    d.resize(60, 45);
    d.show();
    // Property table, scripts, bound values and a reload move the gauge and the lamp only.
    a.setValue(4.0);
    EXPECT_EQ(a.toJson().value("value").toDouble(), 4.0);
    // With false as the second argument the gauge moves but the JSON keeps the earlier 4.0.
    a.setValue(6.0, false);
    EXPECT_EQ(a.toJson().value("value").toDouble(), 4.0);
    a.setValueInput(7.5);
    // These calls pick the int and Param overloads after the double one above. The last one wins,
    // hence 1.5.
    a.setValueInput(3);
    a.setValueInput(Param(4100, 1.5));
    EXPECT_EQ(a.getValue(), 1.5f);
    // Calls the method by name through the meta-object, so it has to stay invokable with a single
    // double. The assertion fails if no such signature is found.
    ASSERT_TRUE(QMetaObject::invokeMethod(&a, "setValue", Q_ARG(double, 8.0)));
    EXPECT_EQ(a.getValue(), 8.0f);
    d.setState(false);
    d.setState(true, false);
    d.setStateInput(QStringLiteral("active"));
    // An int of 0 turns the lamp off, so the invoked setState(true) below has a real change to
    // make.
    d.setStateInput(0);
    ASSERT_TRUE(QMetaObject::invokeMethod(&d, "setState", Q_ARG(bool, true)));
    EXPECT_TRUE(d.getState());
    EXPECT_TRUE(sent.isEmpty());

    // Not clickable: the press does nothing.
    const int mid = int((a.wheel()->getInnerRadius() + a.wheel()->getOuterRadius()) / 2);
    QTest::mouseClick(&a, Qt::LeftButton, {}, centreOf(a) + QPoint(-mid, 0));
    // Without a position QTest clicks the middle of the widget.
    QTest::mouseClick(&d, Qt::LeftButton);
    EXPECT_TRUE(d.getState());
    EXPECT_EQ(a.getValue(), 8.0f);
    EXPECT_TRUE(sent.isEmpty());

    // Clickable: each click sends; the stored state keeps its earlier value.
    a.setClickable(true);
    d.setClickable(true);
    // The gauge stands at 8, so this click moves it to 2.5 and one request goes out.
    QTest::mouseClick(&a, Qt::LeftButton, {}, centreOf(a) + QPoint(-mid, 0));
    QTest::mouseClick(&d, Qt::LeftButton);
    // The lamp was on, so the first click sends 0 and this one sends 1.
    QTest::mouseClick(&d, Qt::LeftButton);
    EXPECT_EQ(sent, (QStringList{"double 2.5", "int 0", "int 1"}));
    EXPECT_TRUE(d.toJson().value("state").toBool());
}

// The lamp has a single number to send, 1 or 0, in the form each output takes. Unlike the gauge it
// also drives the bool setter, while scripts, actions and a missing record get nothing.
TEST_F(IOControlsTest, LampClicksSendTheNewStateToEveryOutputKind)
{
    const IOPinDescriptor digitalOut = ioControlPin(DigitalPort, OutputPort, 4);
    // The receiver reads this pin's value as a float, so the expected "1" stands for 1.0.
    const IOPinDescriptor analogOut = ioControlPin(AnalogPort, OutputPort, 1);
    const struct
    {
        const char *name;
        QJsonObject outputs;
        QStringList sent; // after two clicks from off
    } outputs[] = {
            {"int", outputRecord("stateChanged", 110), {"int 1", "int 0"}},
            {"float", outputRecord("stateChanged", 160), {"float 1", "float 0"}},
            {"double", outputRecord("stateChanged", 500), {"double 1", "double 0"}},
            {"bool", outputRecord("stateChanged", 170), {"bool 1", "bool 0"}},
            {"digital pin",
             outputRecord("stateChanged", 660, digitalOut),
             {"pin " + digitalOut.toString() + " 1", "pin " + digitalOut.toString() + " 0"}},
            {"analog pin",
             outputRecord("stateChanged", 660, analogOut),
             {"pin " + analogOut.toString() + " 1", "pin " + analogOut.toString() + " 0"}},
            {"parameter",
             outputRecord("stateChanged", 1210, IOPinDescriptor(), 4200),
             {"param 4200 1", "param 4200 0"}},
            {"script", outputRecord("stateChanged", 10), {}},
            {"action", outputRecord("stateChanged", 20), {}},
            {"none", QJsonObject(), {}},
    };
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.name);
        sent.clear();
        DigitalIOControl d;
        d.initJson();
        // The record has no "state", so each lamp starts off and two clicks give on, then off.
        d.fromJson(QJsonObject{{"typeStr", "DigitalIOControl"}, {"clickable", true}, {"outputs", o.outputs}});
        d.resize(60, 45);
        int clicks = 0;
        // The one-argument form of clicked_SIG is the lamp's. The count proves that both clicks
        // arrived even where no request is expected.
        QObject::connect(&d, qOverload<IOPinDescriptor>(&IOWidget::clicked_SIG), [&](IOPinDescriptor) { ++clicks; });
        QTest::mouseClick(&d, Qt::LeftButton);
        EXPECT_TRUE(d.getState());
        // The middle button toggles the lamp too.
        QTest::mouseClick(&d, Qt::MiddleButton);
        EXPECT_FALSE(d.getState());
        EXPECT_EQ(clicks, 2);
        EXPECT_EQ(sent, o.sent);
    }
}

// Plain numbers turn the lamp on when they are not equal to zero, which makes NaN on and -0 off.
// Text must be exactly "active", in lower case. A pin must be digital with the value 1, so both 2
// and an analog 1.0 leave the lamp off.
TEST_F(IOControlsTest, BoundValuesSetTheStateByTheirKind)
{
    DigitalIOControl d;
    d.initJson();
    const IOPinDescriptor pin = ioControlPin(DigitalPort, InputPort, 0);
    const IOPinDescriptor analog = ioControlPin(AnalogPort, InputPort, 0);
    const IOSignalDescriptor sig;
    // The rows share one lamp and run in order. Each row that expects "on" follows one that left
    // the lamp off, so an input that is ignored shows up; keep that when adding rows.
    const struct
    {
        const char *name;
        std::function<void()> apply;
        bool on;
    } rows[] = {
            {"bool true", [&] { d.setStateInput(true); }, true},
            {"bool false", [&] { d.setStateInput(false); }, false},
            {"text active", [&] { d.setStateInput(QStringLiteral("active")); }, true},
            {"text Active", [&] { d.setStateInput(QStringLiteral("Active")); }, false},
            {"text 1", [&] { d.setStateInput(QStringLiteral("1")); }, false},
            {"int -3", [&] { d.setStateInput(-3); }, true},
            {"int 0", [&] { d.setStateInput(0); }, false},
            {"float NaN", [&] { d.setStateInput(std::nanf("")); }, true},
            {"float -0", [&] { d.setStateInput(-0.0f); }, false},
            {"double 0.001", [&] { d.setStateInput(0.001); }, true},
            {"double 0", [&] { d.setStateInput(0.0); }, false},
            {"pin 1", [&] { d.setStateInput(IOPinDescVal(pin, IOPinVal(int32_t(1)))); }, true},
            {"pin 2", [&] { d.setStateInput(IOPinDescVal(pin, IOPinVal(int32_t(2)))); }, false},
            {"analog pin 1.0", [&] { d.setStateInput(IOPinDescVal(analog, IOPinVal::fromFloat(1.0f))); }, false},
            {"signal 1", [&] { d.setStateInput(IOSigDescVal(sig, IOPinVal(int32_t(1)))); }, true},
            {"signal 0", [&] { d.setStateInput(IOSigDescVal(sig, IOPinVal(int32_t(0)))); }, false},
            {"param NaN", [&] { d.setStateInput(Param(10, std::nan(""))); }, true},
            {"param 0", [&] { d.setStateInput(Param(10, 0.0)); }, false},
    };
    QSignalSpy changed(&d, &DigitalIOWidget::stateChanged);
    for (const auto &r : rows) {
        r.apply();
        EXPECT_EQ(d.getState(), r.on) << r.name;
    }
    // Values from a binding do not emit stateChanged, and as the next check shows they do not
    // enter the JSON either.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(d.toJson().contains("state"));
}

// The gauge and its control must agree after each kind of value. The expected numbers all have
// exact float forms, so they are compared with ==.
TEST_F(IOControlsTest, BoundValuesShowOnTheGaugeAsNumbers)
{
    AnalogIOControl a;
    a.initJson();
    const IOPinDescriptor digitalPin = ioControlPin(DigitalPort, InputPort, 0);
    const IOPinDescriptor analogPin = ioControlPin(AnalogPort, InputPort, 0);
    // Order matters in this table: the NaN row expects the 6.5 left by the parameter row before
    // it. The two signal rows use the same default descriptor, so whether the number is an integer
    // or a float has to come from the value itself.
    const struct
    {
        const char *name;
        std::function<void()> apply;
        float shown;
    } rows[] = {
            {"double", [&] { a.setValueInput(2.0); }, 2.0f},
            {"small negative", [&] { a.setValueInput(-0.0005); }, 0.0f},
            {"int", [&] { a.setValueInput(7); }, 7.0f},
            {"float", [&] { a.setValueInput(1.25f); }, 1.25f},
            // A digital pin or signal shows 0 or 1, never its word read as a float.
            {"digital pin on", [&] { a.setValueInput(IOPinDescVal(digitalPin, IOPinVal(int32_t(1)))); }, 1.0f},
            {"analog pin", [&] { a.setValueInput(IOPinDescVal(analogPin, IOPinVal::fromFloat(3.5f))); }, 3.5f},
            {"digital pin off", [&] { a.setValueInput(IOPinDescVal(digitalPin, IOPinVal(int32_t(0)))); }, 0.0f},
            {"signal on", [&] { a.setValueInput(IOSigDescVal(IOSignalDescriptor(), IOPinVal(int32_t(1)))); }, 1.0f},
            {"analog signal", [&] { a.setValueInput(IOSigDescVal(IOSignalDescriptor(), IOPinVal::fromFloat(4.75f))); },
             4.75f},
            {"parameter", [&] { a.setValueInput(Param(5, 6.5)); }, 6.5f},
            {"NaN keeps the value", [&] { a.setValueInput(std::nan("")); }, 6.5f},
    };
    QSignalSpy changed(&a, &AnalogIOWidget::valueChanged);
    for (const auto &r : rows) {
        r.apply();
        EXPECT_EQ(a.getValue(), r.shown) << r.name;
        EXPECT_EQ(a.wheel()->getValue(), double(r.shown)) << r.name;
    }
    // A bound value moves the gauge without emitting valueChanged.
    EXPECT_EQ(changed.count(), 0);

    // Text and bool ids bind nothing for the value, but are stored.
    for (int id : {10, 80}) {
        a.setValueId(id, true);
        EXPECT_FALSE(a.valueInput().hasAdapterConnection()) << id;
        // The id is kept in the record although no connection was made.
        EXPECT_EQ(a.toJson().value("inputs").toObject().value("value").toObject().value("id").toInt(), id);
    }
    a.setValueId(30, true);
    EXPECT_TRUE(a.valueInput().hasAdapterConnection());
}

// Numbers pass through the display format, while text replaces the caption as it is.
TEST_F(IOControlsTest, CaptionShowsBoundValuesThroughTheFormat)
{
    DigitalIOControl d;
    d.initJson();
    d.setDisplayFormat(QStringLiteral("Pin %d"));
    d.setTextInput(IOPinDescVal(ioControlPin(DigitalPort, InputPort, 0), IOPinVal(int32_t(1))));
    EXPECT_EQ(d.IOWidget::text(), QStringLiteral("Pin 1"));
    d.setTextInput(QStringLiteral("raw"));
    EXPECT_EQ(d.IOWidget::text(), QStringLiteral("raw"));
    // Captions set by a binding are not stored; the JSON still holds the empty default text.
    EXPECT_EQ(d.toJson().value("text").toString(), QString());

    AnalogIOControl a;
    a.initJson();
    a.setDisplayFormat(QStringLiteral("%.2f V"));
    a.setTextInput(2.5);
    EXPECT_EQ(a.IOWidget::text(), QStringLiteral("2.50 V"));
    // In printf this conversion prints nothing and writes a count through a pointer. As a display
    // format it must have no such effect: the number is shown plainly, as 2.5.
    a.setDisplayFormat(QStringLiteral("%n"));
    a.setTextInput(2.5);
    EXPECT_EQ(a.IOWidget::text(), QStringLiteral("2.5"));
}

// The property table: the controls' own rows once each after the common ones, and binding rows
// that offer only the kinds their binders bind.
TEST_F(IOControlsTest, EditorRowsOfferWhatTheBindersBind)
{
    const TableWidgetsFactory factory;
    QWidget parent;
    AnalogIOControl a;
    a.initJson();
    DigitalIOControl d;
    d.initJson();
    // Gives the ids offered by an editor's combo box. A null widget, or one without a combo box,
    // gives an empty list.
    const auto ids = [](QWidget *w) {
        QList<int> out;
        // A binding row's list of entries.
        auto *combo = w ? w->findChild<QComboBox *>() : nullptr;
        for (int i = 0; combo && i < combo->count(); ++i)
            out << combo->itemData(i).toInt();
        return out;
    };
    // The ids an editor must lack are those the tests above show to bind or send nothing, such as
    // 10 and 80 for the gauge's value, or 10, 20 and 170 for its output.
    const struct
    {
        WidgetBase *widget;
        // The control's own captions, complete and in order, without the common ones.
        QStringList own;
        QString input;
        QList<int> inputHas, inputLacks;
        QString output;
        QList<int> outputHas, outputLacks;
    } table[] = {
            {&a,
             {"classLabel", "text", "display format", "value", "clickable", "color", "maximum", "Input: text",
              "Input: value", "Output: valueChanged"},
             "Input: value",
             {30, 20, 50, 520, 530, 1340},
             {10, 80},
             "Output: valueChanged",
             {110, 160, 500, 660, 1210},
             {10, 20, 170}},
            {&d,
             {"classLabel", "text", "state", "display format", "clickable", "color", "Input: text", "Input: state",
              "Output: stateChanged"},
             "Input: state",
             {80, 10, 20, 50, 30, 520, 530, 1340},
             {},
             "Output: stateChanged",
             {170, 110, 160, 500, 660, 1210},
             {10, 20}},
    };
    for (const auto &row : table) {
        const QList<EditorRow> rows = row.widget->getEditorRows(factory, &parent);
        // The qualified call skips the override and gives the base rows alone. Their count is
        // where the control's own captions begin: with 4 common rows, mid(4) starts at
        // "classLabel".
        const int common = row.widget->WidgetBase::getEditorRows(factory, &parent).size();
        QStringList captions;
        QHash<QString, QWidget *> editors;
        for (const EditorRow &r : rows) {
            captions << r.first;
            // A repeated caption would overwrite the earlier editor here, but the list of captions
            // keeps both and the comparison below would fail.
            editors.insert(r.first, r.second);
        }
        EXPECT_EQ(captions.mid(common), row.own);
        // A caption that is not found gives a null editor and so an empty list. The ids that must
        // be present then fail, which keeps the "lacks" checks from passing unnoticed on a missing
        // row.
        const QList<int> in = ids(editors.value(row.input));
        for (int id : row.inputHas)
            EXPECT_TRUE(in.contains(id)) << qPrintable(row.input) << " " << id;
        for (int id : row.inputLacks)
            EXPECT_FALSE(in.contains(id)) << qPrintable(row.input) << " " << id;
        const QList<int> out = ids(editors.value(row.output));
        for (int id : row.outputHas)
            EXPECT_TRUE(out.contains(id)) << qPrintable(row.output) << " " << id;
        for (int id : row.outputLacks)
            EXPECT_FALSE(out.contains(id)) << qPrintable(row.output) << " " << id;
    }
}

} // namespace
