// The value, text and state widgets (progress bar, dial, slider, line edit, check box): their
// stored definition, the order their keys load in, what their inputs show and what their outputs
// send, and that only the operator's own actions reach an output.
#include "screen/analogiocontrol.h"
#include "screen/engineuiadapter.h"
#include "screen/toolbuttonwithprogress.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "valuewidgettestutil.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>

namespace valuewidgetstest {

using valuewidgettest::TestSlider;

// The two pins differ in how a number is written to them: the digital pin carries it as an integer
// word, the analog pin as the bits of a float. The tests use both to cover the two encodings.
const IOPinDescriptor kDigitalOut(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, OutputPort), 3);
const IOPinDescriptor kAnalogOut(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), AnalogPort, OutputPort), 1);

// The widgets send to an adapter without an engine: its requests are watched, nothing runs.
class ValueWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        // The router is reached through getInstance() and outlives a single test, so registrations
        // left by an earlier test are dropped before this one starts.
        ValueChangedWithArgumentManager::getInstance().clear();
        adapter = std::make_unique<EngineUiAdapter>(nullptr, nullptr);
        InputBinding::useAdapter(adapter.get());
    }
    void TearDown() override
    {
        // The binding code must let go of the adapter before it is destroyed, since it was given a
        // bare pointer.
        InputBinding::useAdapter(nullptr);
        adapter.reset();
        WidgetBase::clearIdMap();
    }

    // Every request the adapter emits, as "<id>:<value>".
    QStringList &watchOutputs()
    {
        // Captured by value in the connections below, because this local is gone once watchOutputs
        // returns. It writes to the fixture's list, which outlives the adapter and so the
        // connections.
        const auto add = [this](int id, const QString &v) {
            sent << QStringLiteral("%1:%2").arg(id).arg(v);
        };
        // Call watchOutputs once per test: a second call would connect everything again and record
        // requests twice. The returned reference is the live list, so a test clears it between
        // cases and reads it after each action.
        for (int id : {110, 590}) // int setters
            QObject::connect(adapter.get(), EngineUiAdapter::getIntSlot(id), adapter.get(),
                             [add, id](int v) { add(id, QString::number(v)); });
        // A float is printed with the default six significant digits, so 37 appears as "160:37",
        // while the double setter below uses two fixed decimals and gives "500:37.00". The
        // expected texts rely on these formats.
        QObject::connect(adapter.get(), EngineUiAdapter::getFloatSlot(160), adapter.get(),
                         [add](float v) { add(160, QString::number(double(v))); });
        QObject::connect(adapter.get(), EngineUiAdapter::getDoubleSlot(500), adapter.get(),
                         [add](double v) { add(500, QString::number(v, 'f', 2)); });
        QObject::connect(adapter.get(), EngineUiAdapter::getBoolSlot(170), adapter.get(),
                         [add](bool v) { add(170, v ? "true" : "false"); });
        // Prints the same pin word in both readings, which shows the encoding used. A digital 37
        // gives int37 with a tiny float, an analog 37 gives float37 with a large integer.
        QObject::connect(adapter.get(), EngineUiAdapter::getIOPinSlot(660), adapter.get(),
                         [add](const IOPinDescVal &v) {
                             add(660, QStringLiteral("pin%1 int%2 float%3")
                                              .arg(v.pin.pinNr)
                                              .arg(v.value.toInt())
                                              .arg(double(v.value.toFloat())));
                         });
        // The parameter number travels with the value, so both are recorded: value 37 for
        // parameter 100 becomes "1210:#100=37".
        QObject::connect(adapter.get(), EngineUiAdapter::getParamSlot(1210), adapter.get(), [add](const Param &p) {
            add(1210, QStringLiteral("#%1=%2").arg(p.getNr()).arg(p.getValue()));
        });
        // A trigger carries no value, so a fixed word marks that it fired.
        QObject::connect(adapter.get(), EngineUiAdapter::getTriggerSlot(20), adapter.get(), [add] { add(20, "run"); });
        return sent;
    }

    std::unique_ptr<EngineUiAdapter> adapter;
    QStringList sent;
};

// ---- stored definition -----------------------------------------------------------------------

struct Kind
{
    // Serves as the stored typeStr and as the stem of the id, so it must match what the widget
    // writes itself.
    const char *name;
    std::function<QWidget *()> make;
    QJsonObject defaults; // keys initJson writes, with their values
    QJsonObject missing;  // the same keys after loading {"typeStr": name}
};

// The two key lists differ because loading does not fall back to the defaults: a dial starts with
// maximum 99, but a description without that key gives maximum 0. Listed keys alone are compared,
// so a key left out of a missing list, such as the dial's wrapping, is not checked after that
// load.
const Kind kKinds[] = {
        {"ProgressBar",
         [] { return new ProgressBar; },
         {{"text visible", true},
          {"orientation", 1},
          {"inverted appearance", false},
          {"display format", "%p%"},
          {"value", -1},
          {"minimum", 0},
          {"maximum", 100},
          {"blockKeyEvents", false}},
         {{"text visible", false},
          {"orientation", 0},
          {"display format", ""},
          {"value", 0},
          {"minimum", 0},
          {"maximum", 0}}},
        {"Dial",
         [] { return new Dial; },
         {{"wrapping", false},
          {"notches visible", false},
          {"notch target", 3.7},
          {"value", 0},
          {"minimum", 0},
          {"maximum", 99},
          {"single step", 1},
          {"page step", 10},
          {"inverted appearance", false},
          {"inverted controls", false},
          {"blockKeyEvents", false}},
         {{"notch target", 0}, {"value", 0}, {"minimum", 0}, {"maximum", 0}, {"single step", 0}, {"page step", 0}}},
        {"Slider",
         [] { return new TestSlider; },
         {{"value", 0},
          {"minimum", 0},
          {"maximum", 99},
          {"single step", 1},
          {"page step", 10},
          {"inverted appearance", false},
          {"inverted controls", false},
          {"blockKeyEvents", false}},
         {{"value", 0}, {"minimum", 0}, {"maximum", 0}, {"single step", 0}, {"page step", 0}}},
        {"LineEdit",
         [] { return new LineEdit; },
         {{"text", ""},
          {"display format", ""},
          {"horizontal alignment", 129},
          {"vertical alignment", 129},
          {"read only", false},
          {"blockKeyEvents", true}},
         {{"text", ""}, {"horizontal alignment", 0}, {"vertical alignment", 0}, {"read only", false}}},
        {"CheckBox",
         [] { return new CheckBox; },
         {{"text", "checkbox"}, {"checkbox state", false}, {"display format", ""}, {"blockKeyEvents", false}},
         {{"text", ""}, {"checkbox state", false}, {"display format", ""}}},
};

// Takes each kind through three stages: the defaults of a new widget, a load from a description
// that names only the type, and a save and reload of that result.
TEST_F(ValueWidgetTest, DefaultsMissingKeysAndRoundTripOfEveryWidget)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.name);
        // Restarts the id numbering for each kind, so the first two widgets made get the suffixes
        // _1 and _2.
        WidgetBase::clearIdMap();
        std::unique_ptr<QWidget> first(k.make());
        std::unique_ptr<QWidget> second(k.make());
        auto *w = dynamic_cast<WidgetBase *>(first.get());
        w->initJson();
        const QJsonObject defaults = w->toJson();
        EXPECT_EQ(w->getId(), QStringLiteral("%1_1").arg(k.name));
        // The second widget has its id although initJson was not called on it, so the id does not
        // depend on that call.
        EXPECT_EQ(dynamic_cast<WidgetBase *>(second.get())->getId(), QStringLiteral("%1_2").arg(k.name));
        EXPECT_EQ(defaults.value("typeStr").toString(), QString::fromLatin1(k.name));
        // QJsonValue compares type as well as value: a stored 0 would not pass for false, while 1
        // and 1.0 are the same number.
        for (auto it = k.defaults.begin(); it != k.defaults.end(); ++it)
            EXPECT_EQ(defaults.value(it.key()), it.value()) << qPrintable(it.key());
        // A new widget has no binding records until one is chosen.
        EXPECT_FALSE(defaults.contains("inputs"));
        EXPECT_FALSE(defaults.contains("outputs"));

        // Loaded from a description naming only its type: missing keys read as 0, "" or false,
        // and every binding record is written in its normalised form.
        std::unique_ptr<QWidget> loaded(k.make());
        auto *l = dynamic_cast<WidgetBase *>(loaded.get());
        // Fills in the defaults first, so the zeros found after the load show that missing keys
        // overwrite them.
        l->initJson();
        l->fromJson(QJsonObject{{"typeStr", k.name}});
        const QJsonObject json = l->toJson();
        for (auto it = k.missing.begin(); it != k.missing.end(); ++it)
            EXPECT_EQ(json.value(it.key()), it.value()) << qPrintable(it.key());
        for (const QString &key : json.value("inputs").toObject().keys()) {
            const QJsonObject rec = json.value("inputs").toObject().value(key).toObject();
            // The fallback of -7 separates a stored 0 from a missing or non-numeric id, which a
            // plain toInt() would also report as 0. The -1 below needs no such fallback.
            EXPECT_EQ(rec.value("id").toInt(-7), 0) << qPrintable(key);
            EXPECT_EQ(rec.value("paramNr").toInt(), -1) << qPrintable(key);
            EXPECT_EQ(rec.value("pinDesc").toString(), bindingkeys::unsetPinText()) << qPrintable(key);
        }
        // The check box has two inputs, its state and its text; the other kinds have one. The
        // progress bar alone has no output.
        const int expectedInputs = QString(k.name) == "CheckBox" ? 2 : 1;
        EXPECT_EQ(json.value("inputs").toObject().size(), expectedInputs);
        const QJsonObject outputs = json.value("outputs").toObject();
        EXPECT_EQ(outputs.size(), QString(k.name) == "ProgressBar" ? 0 : 1);
        for (const QString &event : outputs.keys()) {
            const QJsonObject rec = outputs.value(event).toObject();
            EXPECT_EQ(rec.value("scriptLocation").toString(), QStringLiteral("profile"));
            // Compared as a JSON value, because toBool() would also give false for a missing key.
            EXPECT_EQ(rec.value("ssosb"), QJsonValue(false));
        }

        // What was loaded saves and loads back unchanged.
        std::unique_ptr<QWidget> copy(k.make());
        auto *c = dynamic_cast<WidgetBase *>(copy.get());
        c->initJson();
        QJsonObject saved = json;
        // Ids differ from widget to widget, so the id is removed from both sides. The rest is
        // compared whole, which also catches keys that a reload adds or drops.
        saved.remove("id");
        c->fromJson(saved);
        QJsonObject again = c->toJson();
        again.remove("id");
        EXPECT_EQ(again, saved);
    }
}

TEST_F(ValueWidgetTest, BindingRecordsKeepTheirUnknownFieldsAndNormaliseTheRest)
{
    Dial dial;
    dial.initJson();
    // Mixes fields that must survive with fields that must be reset. The input's unreadable pin
    // text becomes the unset text, and the output's paramNr 7 becomes -1 because id 500 is not a
    // parameter output. Both notes stay.
    dial.fromJson(QJsonObject{
            {"inputs", QJsonObject{{"value", QJsonObject{{"id", 30}, {"note", "kept"}, {"pinDesc", "garbage"}}}}},
            {"outputs", QJsonObject{{"valueChanged", QJsonObject{{"id", 500},
                                                                 {"paramNr", 7},
                                                                 {"scriptName", "spin"},
                                                                 {"scriptLocation", "screen"},
                                                                 {"ssosb", true},
                                                                 {"note", "kept"}}}}}});
    const QJsonObject in = dial.getJsonValue("inputs").toObject().value("value").toObject();
    EXPECT_EQ(in.value("note").toString(), QStringLiteral("kept"));
    EXPECT_EQ(in.value("pinDesc").toString(), bindingkeys::unsetPinText());
    const QJsonObject out = dial.getJsonValue("outputs").toObject().value("valueChanged").toObject();
    EXPECT_EQ(out.value("note").toString(), QStringLiteral("kept"));
    EXPECT_EQ(out.value("id").toInt(), 500);
    // These widgets run no scripts; a parameter number only a parameter output sets.
    EXPECT_EQ(out.value("scriptName").toString(), QString());
    EXPECT_EQ(out.value("scriptLocation").toString(), QStringLiteral("profile"));
    EXPECT_EQ(out.value("paramNr").toInt(), -1);
    EXPECT_TRUE(out.value("ssosb").toBool());
    // The load itself sets up the output from the record; no separate call to setValueChangedId is
    // needed.
    EXPECT_TRUE(dial.valueChangedBinding().isConnected());

    // Rebound from a pin output to a double setter: the pin stays in the record but is no longer
    // written.
    CheckBox box;
    // The first call stores pin 3, the second passes an empty pin. The stored pin remains, so the
    // record alone does not tell where the value goes; the target follows from the id.
    box.setStateChangedId(660, true, {}, kDigitalOut, -1);
    box.setStateChangedId(500, true, {}, IOPinDescriptor(), -1);
    EXPECT_EQ(box.getDelegate()->getOutputPinDesc("stateChanged"), kDigitalOut.toString());
    EXPECT_EQ(box.stateChangedBinding().target(), OutputTarget::Double);
}

// ---- load order and the integers of the controls ------------------------------------------------

TEST_F(ValueWidgetTest, StoredRangeAndValueLoadOrder)
{
    struct Case
    {
        // Names the control to build and appears in the trace. "Slider" stands for the slider
        // base, built through TestSlider.
        const char *kind;
        int min, max;
        double value;
        int shown; // -1: the bar shows no progress
    };
    // The dial and the progress bar apply their stored range first, so a value inside it loads
    // as stored; the slider base applies the value first (its horizontal and vertical forms
    // apply it again once the range is in).
    const Case cases[] = {
            {"Dial", 100, 200, 150, 150},       {"Dial", 0, 200, 250, 200},       {"Dial", -50, 50, -3.9, -3},
            {"ProgressBar", 0, 1000, 500, 500}, {"ProgressBar", 0, 100, 500, -1}, {"Slider", 0, 200, 150, 99},
            {"Slider", 0, 200, 12.7, 12},
    };
    // With range 100..200 the dial loads 150 as 150; had the value gone first, the initial range
    // 0..99 would have cut it to 99. That is what happens to the slider, which shows 99 for 150
    // although its range ends at 200. The bar refuses 500 in 0..100 and keeps its initial -1.
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2..%3 value %4").arg(c.kind).arg(c.min).arg(c.max).arg(c.value).toStdString());
        std::unique_ptr<QWidget> w(
                valuewidgettest::makeWidget(QString(c.kind) == "Slider" ? "Dial" : c.kind, nullptr, QJsonObject()));
        // makeWidget is asked for a dial in the slider rows, and reset deletes that dial and puts
        // a TestSlider in its place.
        if (QString(c.kind) == "Slider")
            w.reset(new TestSlider);
        auto *base = dynamic_cast<WidgetBase *>(w.get());
        base->initJson();
        base->fromJson(QJsonObject{{"minimum", c.min}, {"maximum", c.max}, {"value", c.value}});
        // QProgressBar and QAbstractSlider share no base with a value() method, so the shown
        // number is read through whichever cast succeeds.
        const int shown = qobject_cast<QProgressBar *>(w.get()) ? qobject_cast<QProgressBar *>(w.get())->value()
                                                                : qobject_cast<QAbstractSlider *>(w.get())->value();
        EXPECT_EQ(shown, c.shown);
        // The store keeps the number as loaded even when the control shows another one: 250 stays
        // 250 while the dial stands at 200.
        EXPECT_EQ(base->getJsonValue("value").toDouble(), c.value);
    }
}

TEST_F(ValueWidgetTest, NumbersHandedToTheControlsAreTruncatedAndLimited)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        int shown; // dial of range -100..100, starting at 10
    };
    // Fractions are cut toward zero, so -2.9 gives -2 and not -3. 1e12 does not fit an int, and
    // converting it directly is undefined in C++, so the limit has to come before the conversion.
    // NaN has no place in the range and leaves the control where it was, at 10.
    const Case cases[] = {{3.9, 3}, {-3.9, -3}, {2.9, 2}, {-2.9, -2}, {250, 100}, {1e12, 100}, {-inf, -100}, {nan, 10}};
    Dial dial;
    TestSlider slider;
    ProgressBar bar;
    dial.setMinimum(-100);
    dial.setMaximum(100);
    slider.setMinimum(-100);
    slider.setMaximum(100);
    bar.setMinimum(-100);
    bar.setMaximum(100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // Back to 10 before each case, so that "unchanged" can be told from a value left by the
        // case before. The dial then takes the number through its setter and the slider through
        // its input, which covers both ways in.
        dial.setValue(10.0);
        slider.setValue(10.0);
        dial.setValue(c.value);
        slider.setValueInput(c.value);
        EXPECT_EQ(dial.value(), c.shown);
        EXPECT_EQ(slider.value(), c.shown);
        // The bar also starts from 10. Numbers that the dial limits to 100 or -100 lie outside the
        // bar's range and leave it at 10, as NaN does.
        bar.setValue(10.0);
        bar.setValueInput(c.value);
        // The bar ignores a value outside its range.
        EXPECT_EQ(bar.value(), (c.shown == 100 || c.shown == -100) ? 10 : c.shown);
    }
    // The cut affects the display alone: the dial shows 3 while the store holds 3.9. The call with
    // false then shows 42 and leaves that 3.9 in place.
    dial.setValue(3.9);
    EXPECT_EQ(dial.getJsonValue("value").toDouble(), 3.9);
    dial.setValue(42.0, false);
    EXPECT_EQ(dial.value(), 42);
    EXPECT_EQ(dial.getJsonValue("value").toDouble(), 3.9);

    // Parameters, analog and digital pins: a digital pin's state is its integer word.
    dial.setValueInput(Param(5, 7.99));
    EXPECT_EQ(dial.value(), 7);
    // The port type decides how the word is read. The analog word is taken as the float 2.9 and
    // shown as 2, the digital word 1 as the integer 1.
    dial.setValueInput(IOPinDescVal(kAnalogOut, IOPinVal::fromFloat(2.9f)));
    EXPECT_EQ(dial.value(), 2);
    dial.setValueInput(IOPinDescVal(kDigitalOut, IOPinVal(1)));
    EXPECT_EQ(dial.value(), 1);
    // Cutting toward zero turns -0.5 into 0; rounding down would give -1.
    slider.setValueInput(Param(5, -0.5));
    EXPECT_EQ(slider.value(), 0);
}

// A value bound to an IO signal shows what the signal stands for, as one bound to a pin does: a
// digital signal's words 0 and 1 are its state (its word 1 read as a float would be a denormal
// that every control truncates to 0, so a digital signal could never move it), any other word an
// analog level. The signal reaches each widget through the binding router.
TEST_F(ValueWidgetTest, SignalBoundValueIsTheDigitalStateOrTheAnalogLevel)
{
    // All five widgets bind to this one signal, so a single call to the router has to reach them
    // all.
    const IOSignalDescriptor signal(iofnHome, 0, nullptr);
    Dial dial;
    TestSlider slider;
    ProgressBar bar;
    auto button = std::make_unique<ToolButtonWithProgress>();
    AnalogIOControl gauge;
    // The controls have no common way to read the number they show, so each row brings its own
    // bind and read functions. They capture the widgets by reference, and the widgets are declared
    // earlier and so outlive the table.
    const struct
    {
        const char *name;
        std::function<void()> bind;
        std::function<double()> shown;
    } widgets[] = {
            {"dial", [&] { dial.setValueId(520, true, signal, IOPinDescriptor(), -1); },
             [&] {
                 return double(dial.value());
             }},
            {"slider", [&] { slider.setValueId(520, true, signal, IOPinDescriptor(), -1); },
             [&] {
                 return double(slider.value());
             }},
            {"progress bar", [&] { bar.setValueId(520, true, signal, IOPinDescriptor(), -1); },
             [&] {
                 return double(bar.value());
             }},
            {"progress button", [&] { button->setValueId(520, true, signal, IOPinDescriptor(), -1); },
             [&] {
                 return button->value();
             }},
            {"gauge", [&] { gauge.setValueId(520, true, signal, IOPinDescriptor(), -1); },
             [&] {
                 return double(gauge.getValue());
             }},
    };
    auto &router = ValueChangedWithArgumentManager::getInstance();
    for (const auto &w : widgets)
        w.bind();
    // The progress button and the gauge get a maximum of 10, so that 7.5 lies inside their range.
    button->setMaximum(10);
    gauge.setMaximum(10);
    const struct
    {
        // The last word repeats 1 after the analog 7.5, which checks that a signal read as a level
        // a moment ago is read as a state again.
        IOPinVal word;
        double shown;
    } cases[] = {{IOPinVal(1), 1.0}, {IOPinVal(0), 0.0}, {IOPinVal::fromFloat(7.5f), 7.5}, {IOPinVal(1), 1.0}};
    for (const auto &c : cases) {
        // The values are read right after this call without running the event loop, so the router
        // has to deliver directly.
        router.ioSignalValueChanged_SLOT(IOSigDescVal(signal, c.word));
        for (const auto &w : widgets) {
            SCOPED_TRACE(w.name);
            // The integer controls take the level truncated toward zero.
            const bool integer = std::string(w.name) == "dial" || std::string(w.name) == "slider"
                                 || std::string(w.name) == "progress bar";
            // For the word of 7.5 the dial, slider and bar show 7, the button and gauge 7.5. On
            // failure the raw word is printed, which tells the integer 1 from a float.
            EXPECT_EQ(w.shown(), integer ? std::trunc(c.shown) : c.shown) << c.word.raw();
        }
    }
    // A digital signal that is on fills a 0..1 progress button's band whole.
    button->resize(100, 30);
    button->setMaximum(1);
    router.ioSignalValueChanged_SLOT(IOSigDescVal(signal, IOPinVal(1)));
    // At a maximum of 1 the state 1 is the full range, and the fill is 98 pixels in a button 100
    // wide.
    EXPECT_EQ(button->fillWidth(), 98);
}

// ---- outputs -----------------------------------------------------------------------------------

TEST_F(ValueWidgetTest, DialAndSliderSendTheirValueOnlyWhenTheOperatorTurnsThem)
{
    QStringList &out = watchOutputs();
    struct Case
    {
        int id;
        IOPinDescriptor pin;
        int paramNr;
        QString expected; // for the value 37
    };
    // The pin rows show the encoding for 37. As an integer word, 37 read as a float is about
    // 5.1848e-44; as a float, its bits read as an integer are 1108606976. Ids 0, 10 and 20 expect
    // no request at all.
    const Case cases[] = {
            {110, {}, -1, "110:37"},
            {160, {}, -1, "160:37"},
            {500, {}, -1, "500:37.00"},
            {660, kDigitalOut, -1, "660:pin3 int37 float5.1848e-44"},
            {660, kAnalogOut, -1, "660:pin1 int1108606976 float37"},
            {1210, {}, 100, "1210:#100=37"},
            {0, {}, -1, ""},
            {10, {}, -1, ""},
            {20, {}, -1, ""}, // an action: never from a dial
    };
    for (const Case &c : cases) {
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(QStringLiteral("%1 id %2").arg(which ? "slider" : "dial").arg(c.id).toStdString());
            // Held by the common Qt base so the operator's part of the test is written once. The
            // binding call is made on the concrete type first, because QAbstractSlider does not
            // have it.
            std::unique_ptr<QAbstractSlider> control;
            if (which == 0) {
                auto *d = new Dial;
                d->setValueChangedId(c.id, true, {}, c.pin, c.paramNr);
                control.reset(d);
            } else {
                auto *s = new TestSlider;
                s->setValueChangedId(c.id, true, {}, c.pin, c.paramNr);
                control.reset(s);
            }
            control->resize(120, 120);
            // The list is shared by all cases, so it is emptied after the binding is set and
            // before the silent actions start.
            out.clear();
            // What the program does never sends: its setters, its inputs, a reload.
            auto *base = dynamic_cast<WidgetBase *>(control.get());
            if (auto *d = qobject_cast<Dial *>(control.get())) {
                d->setValue(20.0);
                d->setValue(21.0, false);
                d->setValueInput(22);
                d->setMaximum(50);
            } else if (auto *s = qobject_cast<Slider *>(control.get())) {
                s->setValue(20.0);
                s->setValue(21.0, false);
                s->setValueInput(22);
                s->setMaximum(50);
            }
            // The reload must stay silent and must also keep the output, since the operator's
            // change below still has to be sent through it.
            base->fromJson(base->toJson());
            EXPECT_TRUE(out.isEmpty()) << qPrintable(out.join(", "));
            // The operator's change does (the mouse acts on the control through the same
            // action the wheel and a drag use).
            control->setSliderDown(true);
            // With tracking on, Qt's default, moving a held slider triggers an action at once. The
            // release that follows finds position and value equal, so exactly one request is
            // expected and not two.
            control->setSliderPosition(37);
            control->setSliderDown(false);
            EXPECT_EQ(out, c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
        }
    }
}

TEST_F(ValueWidgetTest, AClickOnTheDialSendsItsNewValue)
{
    QStringList &out = watchOutputs();
    Dial dial;
    // A fixed size puts the clicked point inside the dial, near its bottom edge. The resulting
    // value depends on the geometry, so the request is compared with dial.value() and not with a
    // fixed number.
    dial.resize(100, 100);
    dial.setValueChangedId(110, true, {}, {}, -1);
    QTest::mouseClick(&dial, Qt::LeftButton, Qt::NoModifier, QPoint(50, 95));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out.first(), QStringLiteral("110:%1").arg(dial.value()));
}

TEST_F(ValueWidgetTest, CheckBoxSendsItsStateOnlyForTheOperatorsToggle)
{
    QStringList &out = watchOutputs();
    struct Case
    {
        int id;
        IOPinDescriptor pin;
        int paramNr;
        QStringList expected; // check, then uncheck
    };
    // A checked box counts as 1 and an unchecked one as 0 for the number setters. The digital pin
    // gets the integer word 1, which as a float is about 1.4013e-45; the analog pin gets 1.0,
    // whose bits read as an integer are 1065353216.
    const Case cases[] = {
            {110, {}, -1, {"110:1", "110:0"}},
            {160, {}, -1, {"160:1", "160:0"}},
            {500, {}, -1, {"500:1.00", "500:0.00"}},
            {170, {}, -1, {"170:true", "170:false"}},
            {660, kDigitalOut, -1, {"660:pin3 int1 float1.4013e-45", "660:pin3 int0 float0"}},
            {660, kAnalogOut, -1, {"660:pin1 int1065353216 float1", "660:pin1 int0 float0"}},
            {1210, {}, 7, {"1210:#7=1", "1210:#7=0"}},
            {10, {}, -1, {}},
            {0, {}, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        CheckBox box;
        box.resize(120, 30);
        box.initJson();
        box.setStateChangedId(c.id, true, {}, c.pin, c.paramNr);
        out.clear();
        // Runs through both setter forms, two kinds of input and a reload, each changing or
        // restoring the state without a request. The call with false leaves the stored true in
        // place, and the reload brings that back.
        box.setCheckboxState(true);
        box.setCheckboxState(false, false);
        box.setCheckboxStateInput(QStringLiteral("active"));
        box.setCheckboxStateInput(0);
        box.fromJson(box.toJson());
        EXPECT_TRUE(out.isEmpty()) << qPrintable(out.join(", "));
        // The starting state is read here because the reload decides it. If the box is already
        // checked, the first click unchecks it and the two expected requests swap places.
        const bool before = box.isChecked();
        QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(8, 15));
        // Stops the case if the click missed the box, since the list of requests would then say
        // nothing about the output.
        ASSERT_NE(box.isChecked(), before);
        QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(8, 15));
        QStringList expected = c.expected;
        // Ids 10 and 0 expect an empty list, so the size is checked before the two entries are
        // touched.
        if (before && expected.size() == 2)
            std::swap(expected[0], expected[1]);
        EXPECT_EQ(out, expected);
        EXPECT_NE(box.QCheckBox::checkState(), Qt::PartiallyChecked);
        const QJsonObject rec = box.getJsonValue("outputs").toObject().value("stateChanged").toObject();
        // The fallback "x" makes a missing script name fail, where a plain toString() would pass
        // it as empty.
        EXPECT_EQ(rec.value("scriptName").toString("x"), QString());
        EXPECT_EQ(rec.value("scriptLocation").toString(), QStringLiteral("profile"));
    }
}

TEST_F(ValueWidgetTest, LineEditSendsTheTypedTextOnReturnOrShowsTheValueInForce)
{
    QStringList &out = watchOutputs();
    struct Case
    {
        int id;
        IOPinDescriptor pin;
        int paramNr;
        QString typed;
        QString expected;   // sent, if anything
        QString shownAfter; // the field after Return
    };
    // Without an engine the values in force read as 0.
    const Case cases[] = {
            {110, {}, -1, "12", "110:12", "0"},
            {110, {}, -1, "12.5", "", "0"},
            {160, {}, -1, "0.25", "160:0.25", "0"},
            {500, {}, -1, "12.5 mm", "", "0"},
            {500, {}, -1, "-3.25", "500:-3.25", "0"},
            {500, {}, -1, "nan", "", "0"},
            {500, {}, -1, "inf", "", "0"},
            {1210, {}, 100, "7.5", "1210:#100=7.5", "0"},
            {660, kAnalogOut, -1, "2.5", "660:pin1 int1075838976 float2.5", "0"},
            {660, kDigitalOut, -1, "1", "660:pin3 int1 float1.4013e-45", "0"},
            {20, {}, -1, "anything", "20:run", "anything"},
            {10, {}, -1, "typed", "", "typed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(c.id).arg(c.typed).toStdString());
        LineEdit edit;
        edit.initJson();
        edit.setReturnPressedId(c.id, true, {}, c.pin, c.paramNr);
        out.clear();
        // Text set by the program, through the input or the setter, must not count as Return. The
        // setter also stores "program", which the end of the case looks for again.
        edit.setTextInput(123);
        edit.setText(QStringLiteral("program"));
        EXPECT_TRUE(out.isEmpty());
        // Empties the field so that the typed characters stand alone and are not added to
        // "program". The store is not touched by this.
        edit.clear();
        QTest::keyClicks(&edit, c.typed);
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_EQ(out, c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
        // Read through the Qt base to get what the field shows, as opposed to the stored text.
        EXPECT_EQ(edit.QLineEdit::text(), c.shownAfter);
        // The typed text is never stored.
        EXPECT_EQ(edit.getJsonValue("text").toString(), QStringLiteral("program"));
    }
}

// ---- inputs ------------------------------------------------------------------------------------

TEST_F(ValueWidgetTest, CheckBoxStateTruthRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CheckBox box;
    const auto shown = [&box] {
        return box.isChecked();
    };
    struct Case
    {
        std::function<void()> apply;
        bool checked;
        const char *what;
    };
    // Three rules apply. Text checks the box only when it is exactly "active". Numbers and
    // parameters check it when they differ from zero, which NaN does and -0.0 does not. Pins and
    // signals check it only for the word 1, so the word 2 fails, and so does an analog 1.0, whose
    // word is the bits of a float.
    const Case cases[] = {
            {[&] { box.setCheckboxStateInput(QStringLiteral("active")); }, true, "active"},
            {[&] { box.setCheckboxStateInput(QStringLiteral("Active")); }, false, "Active"},
            {[&] { box.setCheckboxStateInput(QStringLiteral("active ")); }, false, "active + space"},
            {[&] { box.setCheckboxStateInput(QString()); }, false, "empty text"},
            {[&] { box.setCheckboxStateInput(0.0); }, false, "0.0"},
            {[&] { box.setCheckboxStateInput(-0.0); }, false, "-0.0"},
            {[&] { box.setCheckboxStateInput(0.001); }, true, "0.001"},
            {[&] { box.setCheckboxStateInput(-0.5); }, true, "-0.5"},
            {[&] { box.setCheckboxStateInput(nan); }, true, "NaN"},
            {[&] { box.setCheckboxStateInput(float(nan)); }, true, "float NaN"},
            {[&] { box.setCheckboxStateInput(-1); }, true, "int -1"},
            {[&] { box.setCheckboxStateInput(0); }, false, "int 0"},
            {[&] { box.setCheckboxStateInput(true); }, true, "true"},
            {[&] { box.setCheckboxStateInput(IOPinDescVal(kDigitalOut, IOPinVal(1))); }, true, "pin word 1"},
            {[&] { box.setCheckboxStateInput(IOPinDescVal(kDigitalOut, IOPinVal(2))); }, false, "pin word 2"},
            {[&] { box.setCheckboxStateInput(IOPinDescVal(kAnalogOut, IOPinVal::fromFloat(1.0f))); }, false,
             "pin float 1.0"},
            {[&] { box.setCheckboxStateInput(IOSigDescVal(IOSignalDescriptor(), IOPinVal(1))); }, true, "signal 1"},
            {[&] { box.setCheckboxStateInput(Param(3, nan)); }, true, "param NaN"},
            {[&] { box.setCheckboxStateInput(Param(3, 0.0)); }, false, "param 0"},
    };
    for (const Case &c : cases) {
        // Starts from the opposite state, so an input that did nothing would fail. Passing false
        // keeps the store empty, which the check after the loop depends on.
        box.setCheckboxState(!c.checked, false);
        c.apply();
        EXPECT_EQ(shown(), c.checked) << c.what;
        EXPECT_NE(box.QCheckBox::checkState(), Qt::PartiallyChecked) << c.what;
    }
    // Inputs never write the store.
    EXPECT_FALSE(box.getJsonValue("checkbox state").isBool());
}

TEST_F(ValueWidgetTest, PlainTextsOfTheTextInputs)
{
    LineEdit edit;
    CheckBox box;
    struct Case
    {
        std::function<void(LineEdit &)> edit;
        std::function<void(CheckBox &)> box;
        QString shown;
    };
    // Without a format, numbers print with six significant digits: 3.14159265 becomes 3.14159 and
    // 1e-7 becomes 1e-07. Pins follow their port type, so the digital word 1 prints as 1 and the
    // analog word as the float 0.5.
    const Case cases[] = {
            {[](LineEdit &e) { e.setTextInput(-42); }, [](CheckBox &b) { b.setTextInput(-42); }, "-42"},
            {[](LineEdit &e) { e.setTextInput(2.5); }, [](CheckBox &b) { b.setTextInput(2.5); }, "2.5"},
            {[](LineEdit &e) { e.setTextInput(1e-7); }, [](CheckBox &b) { b.setTextInput(1e-7); }, "1e-07"},
            {[](LineEdit &e) { e.setTextInput(3.14159265f); }, [](CheckBox &b) { b.setTextInput(3.14159265f); },
             "3.14159"},
            {[](LineEdit &e) { e.setTextInput(QStringLiteral("abc")); },
             [](CheckBox &b) { b.setTextInput(QStringLiteral("abc")); }, "abc"},
            {[](LineEdit &e) { e.setTextInput(Param(4, 7.25)); }, [](CheckBox &b) { b.setTextInput(Param(4, 7.25)); },
             "7.25"},
            {[](LineEdit &e) { e.setTextInput(IOPinDescVal(kDigitalOut, IOPinVal(1))); },
             [](CheckBox &b) { b.setTextInput(IOPinDescVal(kDigitalOut, IOPinVal(1))); }, "1"},
            {[](LineEdit &e) { e.setTextInput(IOPinDescVal(kAnalogOut, IOPinVal::fromFloat(0.5f))); },
             [](CheckBox &b) { b.setTextInput(IOPinDescVal(kAnalogOut, IOPinVal::fromFloat(0.5f))); }, "0.5"},
    };
    for (const Case &c : cases) {
        c.edit(edit);
        c.box(box);
        EXPECT_EQ(edit.QLineEdit::text(), c.shown);
        EXPECT_EQ(box.QCheckBox::text(), c.shown);
    }
    // initJson was not called on either widget, so a text in the store could come from the inputs
    // alone.
    EXPECT_FALSE(edit.getJsonValue("text").isString());
    EXPECT_FALSE(box.getJsonValue("text").isString());
}

TEST_F(ValueWidgetTest, TextInputsPrintThroughTheDisplayFormat)
{
    LineEdit edit;
    CheckBox box;
    struct Case
    {
        const char *format;
        std::function<void(LineEdit &)> edit;
        std::function<void(CheckBox &)> box;
        QString shown;
    };
    // The lambdas that show it capture it by reference, so it has to stay alive until the loop
    // below has run.
    const QString text = QStringLiteral("abc");
    // A format applies when its conversion suits the value type. An int under %05d gives -0042,
    // the width counting the sign, but a double under %d or an int under %05.1f falls back to the
    // plain text. So do %.0s, and %.0d with 0, which would print nothing. The 2.25 under %.1f is
    // an exact tie and prints as 2.2.
    const Case cases[] = {
            {"%.2f mm", [](LineEdit &e) { e.setTextInput(3.14159); }, [](CheckBox &b) { b.setTextInput(3.14159); },
             "3.14 mm"},
            {"%d", [](LineEdit &e) { e.setTextInput(3.14159); }, [](CheckBox &b) { b.setTextInput(3.14159); },
             "3.14159"},
            {"%05d", [](LineEdit &e) { e.setTextInput(-42); }, [](CheckBox &b) { b.setTextInput(-42); }, "-0042"},
            {"%x", [](LineEdit &e) { e.setTextInput(255); }, [](CheckBox &b) { b.setTextInput(255); }, "ff"},
            {"%s", [](LineEdit &e) { e.setTextInput(7); }, [](CheckBox &b) { b.setTextInput(7); }, "7"},
            {"V=%d", [](LineEdit &e) { e.setTextInput(5); }, [](CheckBox &b) { b.setTextInput(5); }, "V=5"},
            {"[%s]", [&](LineEdit &e) { e.setTextInput(text); }, [&](CheckBox &b) { b.setTextInput(text); }, "[abc]"},
            {"%d", [&](LineEdit &e) { e.setTextInput(text); }, [&](CheckBox &b) { b.setTextInput(text); }, "abc"},
            {"%f", [](LineEdit &e) { e.setTextInput(-123.25); }, [](CheckBox &b) { b.setTextInput(-123.25); },
             "-123.250000"},
            {"%.0s", [&](LineEdit &e) { e.setTextInput(text); }, [&](CheckBox &b) { b.setTextInput(text); }, "abc"},
            {"%.0d", [](LineEdit &e) { e.setTextInput(0); }, [](CheckBox &b) { b.setTextInput(0); }, "0"},
            {"%05.1f", [](LineEdit &e) { e.setTextInput(42); }, [](CheckBox &b) { b.setTextInput(42); }, "42"},
            {"Speed %.1f", [](LineEdit &e) { e.setTextInput(Param(3, 12.34)); },
             [](CheckBox &b) { b.setTextInput(Param(3, 12.34)); }, "Speed 12.3"},
            {"%.1f V", [](LineEdit &e) { e.setTextInput(IOPinDescVal(kAnalogOut, IOPinVal::fromFloat(2.25f))); },
             [](CheckBox &b) { b.setTextInput(IOPinDescVal(kAnalogOut, IOPinVal::fromFloat(2.25f))); }, "2.2 V"},
            // Formats that would read or write beyond the one value show the plain text.
            {"%n", [](LineEdit &e) { e.setTextInput(9); }, [](CheckBox &b) { b.setTextInput(9); }, "9"},
            {"%d %d", [](LineEdit &e) { e.setTextInput(9); }, [](CheckBox &b) { b.setTextInput(9); }, "9"},
            {"%*d", [](LineEdit &e) { e.setTextInput(9); }, [](CheckBox &b) { b.setTextInput(9); }, "9"},
            {"%s", [](LineEdit &e) { e.setTextInput(2.5); }, [](CheckBox &b) { b.setTextInput(2.5); }, "2.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        // The format has to be set before the value, because it is applied when a value arrives.
        edit.setDisplayFormat(QString::fromLatin1(c.format));
        box.setDisplayFormat(QString::fromLatin1(c.format));
        c.edit(edit);
        c.box(box);
        EXPECT_EQ(edit.QLineEdit::text(), c.shown);
        EXPECT_EQ(box.QCheckBox::text(), c.shown);
    }
    // A new format leaves what is shown until the next value.
    edit.setDisplayFormat(QStringLiteral("%d!"));
    // Still the text of the last case, whose value 2.5 did not suit %s. The next value, 3, is the
    // first to be printed through the new format.
    EXPECT_EQ(edit.QLineEdit::text(), QStringLiteral("2.5"));
    edit.setTextInput(3);
    EXPECT_EQ(edit.QLineEdit::text(), QStringLiteral("3!"));
    EXPECT_EQ(edit.getJsonValue("display format").toString(), QStringLiteral("%d!"));
}

TEST_F(ValueWidgetTest, RebindingLeavesOneSourceAndNoneUnbinds)
{
    ProgressBar bar;
    bar.initJson();
    bar.setValueId(30, true, {}, {}, -1);
    // The second call replaces the first source and does not add to it; no unbinding is needed in
    // between.
    bar.setValueId(20, true, {}, {}, -1);
    EXPECT_TRUE(bar.valueInputBinding().hasAdapterConnection());
    Q_EMIT adapter->engine_feedrateOverrideChanged_SIG(55.0); // id 30: no longer bound
    Q_EMIT adapter->engine_froSpeedChanged_SIG(42);           // id 20
    // Lets any queued delivery finish before the bar is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.value(), 42);
    EXPECT_EQ(bar.getDelegate()->getInputId("value"), 20);

    // Id 0 means no source: the connection is dropped, but the bar keeps the 42 it showed last,
    // and the record is written in its unset form and not removed.
    bar.setValueId(0, false, {}, {}, -1);
    EXPECT_FALSE(bar.valueInputBinding().hasAdapterConnection());
    Q_EMIT adapter->engine_froSpeedChanged_SIG(43);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.value(), 42);
    const QJsonObject rec = bar.getJsonValue("inputs").toObject().value("value").toObject();
    // The fallback of -1 tells a stored 0 from a missing id.
    EXPECT_EQ(rec.value("id").toInt(-1), 0);
    EXPECT_EQ(rec.value("paramNr").toInt(), -1);
    EXPECT_EQ(rec.value("pinDesc").toString(), bindingkeys::unsetPinText());

    // A bool id on the check box's text input connects nothing; the record still names it.
    CheckBox box;
    // Id 80 delivers a bool, and the text input has no bool form to receive it. The same id
    // connects on the state input, which has one, so whether a binding connects depends on the
    // input as well as the id.
    box.setTextId(80, true, {}, {}, -1);
    EXPECT_FALSE(box.textInputBinding().hasAdapterConnection());
    EXPECT_EQ(box.getDelegate()->getInputId("text"), 80);
    box.setCheckboxStateId(80, true, {}, {}, -1);
    EXPECT_TRUE(box.stateInputBinding().hasAdapterConnection());
}

} // namespace valuewidgetstest
