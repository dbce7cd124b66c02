// The LED tool button: its stored keys and their loading, the blink threshold and what ends or
// resumes blinking, the hidden lamp that only stores, the input targets' rules, its bindings and
// editor rows, the band it paints and its meta-object interface.
#include "machine/iopinval.h"
#include "machinewidgetrig.h"
#include "screen/toolbuttonwithled.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "widgetsrig.h"

#include <QImage>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {

class LedButtonTest : public DetachedWidgetsTest
{
protected:
    std::unique_ptr<ToolButtonWithLed> make(bool visible = true)
    {
        auto b = std::make_unique<ToolButtonWithLed>();
        b->initJson();
        b->resize(80, 40);
        b->setLedVisible(visible);
        return b;
    }
    // Toggles of the lamp seen within the time.
    static int togglesWithin(ToolButtonWithLed &b, int ms)
    {
        int toggles = 0;
        bool last = b.getLedState();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QTest::qWait(5);
            if (b.getLedState() != last) {
                ++toggles;
                last = b.getLedState();
            }
        }
        return toggles;
    }
    // Waits (at most the bound) until the lamp has toggled `count` times and gives the time since
    // `t` was started, or -1. A crowded machine only delays a timer, so that time is checked
    // against a lower bound only.
    static qint64 msForToggles(ToolButtonWithLed &b, const QElapsedTimer &t, int count, int boundMs = 60000)
    {
        int toggles = 0;
        bool last = b.getLedState();
        while (toggles < count && t.elapsed() < boundMs) {
            QTest::qWait(2);
            if (b.getLedState() != last) {
                ++toggles;
                last = b.getLedState();
            }
        }
        return toggles < count ? -1 : t.elapsed();
    }
    template<class Sig, class V>
    void emitRelay(Sig sig, V v)
    {
        Q_EMIT(adapter.get()->*sig)(v);
        QCoreApplication::processEvents();
    }
};

TEST_F(LedButtonTest, NewButtonStoresItsDefaultsAndLoadsThemBack)
{
    ToolButtonWithLed b;
    b.initJson();
    const QJsonObject json = b.toJson();
    EXPECT_EQ(json.value("typeStr").toString(), QStringLiteral("ToolButtonWithLed"));
    EXPECT_EQ(json.value("id").toString(), QStringLiteral("ToolButtonWithLed_1"));
    EXPECT_EQ(json.value("LED visible"), QJsonValue(false));
    EXPECT_EQ(json.value("color").toInt(), -16711936);
    EXPECT_EQ(json.value("text").toString(), QStringLiteral("Tool Button with LED"));
    EXPECT_FALSE(json.contains("LED state"));
    EXPECT_FALSE(json.contains("LED interval"));
    ToolButtonWithLed second;
    EXPECT_EQ(second.getId(), QStringLiteral("ToolButtonWithLed_2"));

    b.fromJson(json);
    EXPECT_FALSE(b.isLedVisible());
    EXPECT_FALSE(b.isBlinking());
    EXPECT_EQ(b.toJson().value("LED state"), QJsonValue(false));
    EXPECT_EQ(b.toJson().value("LED interval"), QJsonValue(0));
    EXPECT_EQ(b.QToolButton::text(), QStringLiteral("Tool Button with LED"));
    EXPECT_EQ(b.getColor(), QColor(0, 255, 0));
}

// The stored colour keeps only its low 24 bits, opaque; a file without one keeps the new lamp's
// green; a file without a text shows and stores an empty one.
TEST_F(LedButtonTest, StoredColourAndTextLoading)
{
    const struct
    {
        QJsonValue stored;
        QColor shown;
        int storedBack;
    } rows[] = {
            {QJsonValue(255), QColor(0, 0, 255), -16776961},
            {QJsonValue(-1), QColor(255, 255, 255), -1},
            {QJsonValue(0x12345678), QColor(0x34, 0x56, 0x78), int(0xFF345678u)},
            {QJsonValue(QJsonValue::Undefined), QColor(0, 255, 0), -16711936},
            {QJsonValue(QStringLiteral("red")), QColor(0, 0, 0), -16777216},
    };
    for (const auto &r : rows) {
        auto b = make();
        QJsonObject json{{"typeStr", "ToolButtonWithLed"}};
        if (!r.stored.isUndefined())
            json.insert("color", r.stored);
        b->fromJson(json);
        EXPECT_EQ(b->getColor(), r.shown) << r.storedBack;
        EXPECT_EQ(b->toJson().value("color").toInt(), r.storedBack);
        EXPECT_EQ(b->QToolButton::text(), QString());
        EXPECT_EQ(b->toJson().value("text"), QJsonValue(QString()));
    }
}

TEST_F(LedButtonTest, BlinksFromFiftyMillisecondsOn)
{
    auto b = make();
    for (int interval : {49, -5, 0, 49}) {
        b->setLedInterval(interval);
        EXPECT_FALSE(b->isBlinking()) << interval;
        EXPECT_EQ(b->getLedInterval(), interval);
        EXPECT_EQ(b->toJson().value("LED interval").toInt(), interval);
    }
    EXPECT_EQ(togglesWithin(*b, 150), 0);
    // Four toggles come, none sooner than its place on the interval's beat (a coarse timer may
    // fire 5 % early, and the clocks round a few milliseconds apart); the clock starts before the
    // blinking does.
    QElapsedTimer t;
    t.start();
    b->setLedInterval(50);
    ASSERT_TRUE(b->isBlinking());
    const qint64 ms = msForToggles(*b, t, 4);
    EXPECT_GE(ms, 4 * 50 * 95 / 100 - 10) << "the lamp toggled four times within " << ms << " ms";
}

// A state change ends blinking with the given state; a colour change resumes it at the last
// interval; hiding ends it and showing does not restart it.
TEST_F(LedButtonTest, StateEndsBlinkingAndColourResumesIt)
{
    auto b = make();
    b->setLedInterval(500);
    ASSERT_TRUE(b->isBlinking());
    b->setLedState(true);
    EXPECT_FALSE(b->isBlinking());
    EXPECT_TRUE(b->getLedState());
    b->setColor(QColor(255, 0, 0));
    EXPECT_TRUE(b->isBlinking());
    b->setLedStateInput(false); // an input ends it too, storing nothing
    EXPECT_FALSE(b->isBlinking());
    EXPECT_FALSE(b->getLedState());
    EXPECT_EQ(b->toJson().value("LED state"), QJsonValue(true));
    b->setColor(QColor(255, 0, 0));
    ASSERT_TRUE(b->isBlinking());
    b->setLedVisible(false);
    EXPECT_FALSE(b->isBlinking());
    b->setLedVisible(true);
    EXPECT_FALSE(b->isBlinking());
}

// While hidden the lamp only stores: state and interval wait for a change made while shown.
TEST_F(LedButtonTest, HiddenLampOnlyStores)
{
    auto b = make(false);
    b->setLedState(true, true);
    EXPECT_EQ(b->toJson().value("LED state"), QJsonValue(true));
    EXPECT_FALSE(b->getLedState());
    b->setLedInterval(300);
    EXPECT_EQ(b->getLedInterval(), 0);
    EXPECT_FALSE(b->isBlinking());
    b->setLedStateInput(true);
    b->setLedIntervalInput(100);
    EXPECT_FALSE(b->getLedState());
    b->setLedVisible(true);
    EXPECT_FALSE(b->getLedState());
    EXPECT_FALSE(b->isBlinking());

    // Loaded hidden with an interval: shown later, no blinking even after a colour change, until
    // an interval is set while shown.
    auto c = make(false);
    c->fromJson(QJsonObject{{"typeStr", "ToolButtonWithLed"}, {"LED visible", false}, {"LED interval", 500}});
    EXPECT_EQ(c->toJson().value("LED interval").toInt(), 500);
    c->setLedVisible(true);
    c->setColor(QColor(0, 0, 255));
    EXPECT_FALSE(c->isBlinking());
    c->setLedInterval(500);
    EXPECT_TRUE(c->isBlinking());

    // Loaded shown: state and interval taken.
    auto d = make(false);
    d->fromJson(QJsonObject{
            {"typeStr", "ToolButtonWithLed"}, {"LED visible", true}, {"LED state", true}, {"LED interval", 200}});
    EXPECT_TRUE(d->isLedVisible());
    EXPECT_TRUE(d->isBlinking());
    EXPECT_EQ(d->getLedInterval(), 200);
}

TEST_F(LedButtonTest, InputTargetsLightTheLampByTheirRules)
{
    auto b = make();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    const IOPinDescriptor pin;
    const struct
    {
        const char *what;
        std::function<void(ToolButtonWithLed &)> give;
        bool lit;
    } rows[] = {
            {"bool true", [](auto &w) { w.setLedStateInput(true); }, true},
            {"bool false", [](auto &w) { w.setLedStateInput(false); }, false},
            {"active", [](auto &w) { w.setLedStateInput(QStringLiteral("active")); }, true},
            {"Active", [](auto &w) { w.setLedStateInput(QStringLiteral("Active")); }, false},
            {"active+space", [](auto &w) { w.setLedStateInput(QStringLiteral("active ")); }, false},
            {"text 1", [](auto &w) { w.setLedStateInput(QStringLiteral("1")); }, false},
            {"int -3", [](auto &w) { w.setLedStateInput(-3); }, true},
            {"int 0", [](auto &w) { w.setLedStateInput(0); }, false},
            {"float nan", [&](auto &w) { w.setLedStateInput(fnan); }, true},
            {"float -0", [](auto &w) { w.setLedStateInput(-0.0f); }, false},
            {"double nan", [&](auto &w) { w.setLedStateInput(dnan); }, true},
            {"double -0", [](auto &w) { w.setLedStateInput(-0.0); }, false},
            {"double 0.001", [](auto &w) { w.setLedStateInput(0.001); }, true},
            {"param nan", [&](auto &w) { w.setLedStateInput(Param(5, dnan)); }, true},
            {"param 0", [](auto &w) { w.setLedStateInput(Param(5, 0.0)); }, false},
            {"pin 1", [&](auto &w) { w.setLedStateInput(IOPinDescVal(pin, IOPinVal(1))); }, true},
            {"pin 0", [&](auto &w) { w.setLedStateInput(IOPinDescVal(pin, IOPinVal(0))); }, false},
            {"pin 2", [&](auto &w) { w.setLedStateInput(IOPinDescVal(pin, IOPinVal(2))); }, false},
            {"signal 1", [](auto &w) { w.setLedStateInput(IOSigDescVal(IOSignalDescriptor(), IOPinVal(1))); }, true},
            {"signal 2", [](auto &w) { w.setLedStateInput(IOSigDescVal(IOSignalDescriptor(), IOPinVal(2))); }, false},
    };
    for (const auto &r : rows) {
        // From the opposite state, so that each row shows a change.
        b->setLedState(!r.lit, false);
        r.give(*b);
        EXPECT_EQ(b->getLedState(), r.lit) << r.what;
    }
    EXPECT_FALSE(b->toJson().contains("LED state"));
}

// The state follows a bound value; the interval takes whole-number values only and a record
// naming a routed id changes nothing but stays; the text follows only its newest source.
TEST_F(LedButtonTest, BindingsFollowTheirSources)
{
    auto b = make();
    b->setLedStateId(80, true); // a bool value
    emitRelay(EngineUiAdapter::getBoolSignal(80), true);
    EXPECT_TRUE(b->getLedState());
    emitRelay(EngineUiAdapter::getBoolSignal(80), false);
    EXPECT_FALSE(b->getLedState());
    b->setLedStateId(1340, true, IOSignalDescriptor(), IOPinDescriptor(), 77);
    ValueChangedWithArgumentManager::getInstance().paramChanged_SLOT(Param(77, 2.0));
    EXPECT_TRUE(b->getLedState());

    b->setLedIntervalId(20, true); // an int value
    emitRelay(EngineUiAdapter::getIntSignal(20), 120);
    EXPECT_EQ(b->getLedInterval(), 120);
    EXPECT_TRUE(b->isBlinking());
    EXPECT_FALSE(b->toJson().contains("LED interval"));
    for (int id : {520, 530, 1340}) {
        b->setLedIntervalId(id, true, IOSignalDescriptor(), IOPinDescriptor(), 77);
        ValueChangedWithArgumentManager::getInstance().paramChanged_SLOT(Param(77, 0.0));
        EXPECT_EQ(b->getLedInterval(), 120) << id;
        EXPECT_FALSE(b->ledIntervalInput().hasAdapterConnection());
        EXPECT_EQ(b->toJson().value("inputs").toObject().value("LED interval").toObject().value("id").toInt(), id);
    }

    // Loaded with its text bound to one id, rebound in the editor to another: only the new one.
    auto c = make();
    c->fromJson(
            QJsonObject{{"typeStr", "ToolButtonWithLed"}, {"inputs", QJsonObject{{"text", QJsonObject{{"id", 20}}}}}});
    emitRelay(EngineUiAdapter::getIntSignal(20), 7);
    EXPECT_EQ(c->QToolButton::text(), QStringLiteral("7"));
    c->setTextId(100, true);
    emitRelay(EngineUiAdapter::getIntSignal(20), 8);
    EXPECT_EQ(c->QToolButton::text(), QStringLiteral("7"));
    emitRelay(EngineUiAdapter::getIntSignal(100), 9);
    EXPECT_EQ(c->QToolButton::text(), QStringLiteral("9"));
}

TEST_F(LedButtonTest, EditorRowsAfterTheBaseRows)
{
    auto b = make();
    TableWidgetsFactory factory;
    QWidget table;
    QStringList captions;
    for (const EditorRow &r : b->getEditorRows(factory, &table))
        captions << r.first;
    EXPECT_EQ(captions.count("text"), 1);
    EXPECT_EQ(captions.count("Input: text"), 1);
    const int label = captions.lastIndexOf("classLabel");
    ASSERT_GT(label, captions.indexOf("Output: released"));
    EXPECT_EQ(captions.mid(label), (QStringList{"classLabel", "LED visible", "LED state", "LED interval", "color",
                                                "Input: LED state", "Input: LED interval"}));
}

// The lit band fills the bottom 8 rows from x = 1 to width - 2 in the colour (full in its middle
// rows); unlit it is black at alpha 50; hidden, nothing.
TEST_F(LedButtonTest, PaintsTheBandAlongTheBottomEdge)
{
    auto b = make(false);
    b->setText(QString());
    b->show();
    const QImage hidden = b->grab().toImage();
    b->setLedVisible(true);
    b->setLedState(true);
    const QImage lit = b->grab().toImage();
    EXPECT_FALSE(machinewidgets::saveShot(b.get(), QStringLiteral("ledbutton-lit")).isEmpty());
    b->setLedState(false);
    const QImage dark = b->grab().toImage();
    EXPECT_FALSE(machinewidgets::saveShot(b.get(), QStringLiteral("ledbutton-dark")).isEmpty());
    ASSERT_EQ(lit.height(), 40);
    const int w = lit.width();

    // Middle rows of the band: (nearly) full green over the whole span, nothing outside it.
    for (int x = 1; x <= w - 2; ++x) {
        for (int y : {35, 36}) {
            EXPECT_GE(lit.pixelColor(x, y).green(), 240) << x << "," << y;
            EXPECT_LE(lit.pixelColor(x, y).red(), 40) << x << "," << y;
        }
    }
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(lit.pixelColor(0, y), hidden.pixelColor(0, y)) << y;
        EXPECT_EQ(lit.pixelColor(w - 1, y), hidden.pixelColor(w - 1, y)) << y;
    }
    for (int x = 0; x < w; ++x)
        EXPECT_EQ(lit.pixelColor(x, 31), hidden.pixelColor(x, 31)) << x;
    // Unlit: the hidden picture darkened by black at alpha 50 over rows 32 to 39.
    for (int y : {32, 35, 39}) {
        const QColor under = hidden.pixelColor(w / 2, y);
        const QColor over = dark.pixelColor(w / 2, y);
        EXPECT_NEAR(over.red(), under.red() * 205 / 255, 2) << y;
        EXPECT_NEAR(over.green(), under.green() * 205 / 255, 2) << y;
    }
    EXPECT_EQ(dark.pixelColor(w / 2, 31), hidden.pixelColor(w / 2, 31));
}

TEST_F(LedButtonTest, MetaObjectInterface)
{
    const QMetaObject &mo = ToolButtonWithLed::staticMetaObject;
    EXPECT_STREQ(mo.superClass()->className(), "ToolButton");
    QStringList slots;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        EXPECT_NE(mo.method(i).methodType(), QMetaMethod::Signal);
        slots << QString::fromLatin1(mo.method(i).methodSignature());
    }
    QStringList expected{"setupIOSignalLed(const IOSignalDescriptor*)"};
    for (const char *s :
         {"setLedVisible(bool", "setLedState(bool", "setLedInterval(int", "setColor(QColor", "setText(QString"})
        expected << QString::fromLatin1(s) + ",bool)" << QString::fromLatin1(s) + ")";
    for (const char *t : {"bool", "QString", "int", "float", "double", "IOPinDescVal", "IOSigDescVal", "Param"})
        expected << QStringLiteral("setLedStateInput(%1)").arg(t);
    expected << "setLedIntervalInput(int)";
    for (const char *t : {"QString", "int", "float", "double", "IOPinDescVal", "IOSigDescVal", "Param"})
        expected << QStringLiteral("setTextInput(%1)").arg(t);
    expected << "blinkTimer_SLOT()"
             << "ioSignalReset_SLOT(IOSignalDescriptor)"
             << "ioSignalChanged_SLOT(IOSignalDescriptor,IOPinDescriptor,bool)"
             << "ioPinValueChanged_SLOT(const IOPinDescriptor*,const IOPinVal*)";
    EXPECT_EQ(slots, expected);

    // By name, the short form stores as the long one with toJson true.
    auto b = make();
    ASSERT_TRUE(QMetaObject::invokeMethod(b.get(), "setLedState", Q_ARG(bool, true)));
    EXPECT_EQ(b->toJson().value("LED state"), QJsonValue(true));
    EXPECT_TRUE(b->getLedState());
}

// Following an IO signal: its value lights the lamp through the router; the file is unchanged;
// a reset of the signal darkens it; a pin's value counts once the signal names that pin.
TEST_F(LedButtonTest, FollowsAnIoSignal)
{
    auto b = make();
    const QJsonValue inputsBefore = b->toJson().value("inputs");
    const IOSignalDescriptor sig = IOSignalDescriptor::withOwner(iofnEStop, 0, EmergencyControllerDescriptor());
    b->setupIOSignalLed(&sig);
    EXPECT_EQ(b->toJson().value("inputs"), inputsBefore);
    ValueChangedWithArgumentManager::getInstance().ioSignalValueChanged_SLOT(IOSigDescVal(sig, IOPinVal(1)));
    EXPECT_TRUE(b->getLedState());
    b->ioSignalReset_SLOT(sig);
    EXPECT_FALSE(b->getLedState());

    const IOPinDescriptor pin(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 3);
    const IOPinVal one(1);
    b->ioPinValueChanged_SLOT(&pin, &one);
    EXPECT_FALSE(b->getLedState()); // not yet the signal's pin
    b->ioSignalChanged_SLOT(sig, pin, false);
    b->ioPinValueChanged_SLOT(&pin, &one);
    EXPECT_TRUE(b->getLedState());
    b->ioSignalChanged_SLOT(sig, pin, true); // inverted
    b->ioPinValueChanged_SLOT(&pin, &one);
    EXPECT_FALSE(b->getLedState());
    b->ioPinValueChanged_SLOT(nullptr, &one);
    b->ioPinValueChanged_SLOT(&pin, nullptr);
    EXPECT_FALSE(b->getLedState());
}

} // namespace
