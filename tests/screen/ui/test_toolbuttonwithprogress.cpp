// The progress tool button: its stored keys (a new one keeps its value and range), the bounds
// that correct each other, the band's track and fill in pixels, the value input's types, the
// script reading of the value, its editor rows and its meta-object interface.
#include "machine/iopinval.h"
#include "machinewidgetrig.h"
#include "screen/toolbuttonwithprogress.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "widgetsrig.h"

#include <QImage>
#include <QMetaMethod>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {

const IOPinDescriptor kDigitalIn(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), DigitalPort, InputPort), 2);
const IOPinDescriptor kAnalogIn(IOPortDescriptor(ModuleDescriptor(SysModuleIP, 0), AnalogPort, InputPort), 1);

class ProgressButtonTest : public DetachedWidgetsTest
{
protected:
    std::unique_ptr<ToolButtonWithProgress> make(int w = 100, int h = 30)
    {
        auto b = std::make_unique<ToolButtonWithProgress>();
        b->initJson();
        b->resize(w, h);
        return b;
    }
    template<class Sig, class V>
    void emitRelay(Sig sig, V v)
    {
        Q_EMIT(adapter.get()->*sig)(v);
        QCoreApplication::processEvents();
    }
};

// A new button stores its colour, caption, value and range; saved and loaded it keeps them.
TEST_F(ProgressButtonTest, NewButtonKeepsItsRangeThroughSaveAndLoad)
{
    auto b = make();
    const QJsonObject json = b->toJson();
    EXPECT_EQ(json.value("typeStr").toString(), QStringLiteral("ToolButtonWithProgress"));
    EXPECT_EQ(json.value("id").toString(), QStringLiteral("ToolButtonWithProgress_1"));
    EXPECT_EQ(json.value("color").toInt(), -16711936);
    EXPECT_EQ(json.value("text").toString(), QStringLiteral("Tool Button"));
    EXPECT_EQ(json.value("value").toDouble(-1), 0.0);
    EXPECT_EQ(json.value("minimum").toInt(-1), 0);
    EXPECT_EQ(json.value("maximum").toInt(), 100);
    EXPECT_EQ(b->fillWidth(), 0);

    auto c = make();
    c->fromJson(json);
    c->resize(100, 30); // the stored geometry is the new button's
    EXPECT_EQ(c->maximum(), 100);
    c->setValue(50);
    EXPECT_EQ(c->fillWidth(), 48);

    // A file without the keys (made before they were stored): maximum 0, nothing fills.
    auto d = make();
    d->fromJson(QJsonObject{{"typeStr", "ToolButtonWithProgress"}});
    EXPECT_EQ(d->maximum(), 0);
    for (double v : {0.0, 5.0, 1e9}) {
        d->setValue(v);
        EXPECT_EQ(d->fillWidth(), 0) << v;
    }
    EXPECT_EQ(d->toJson().value("maximum").toInt(-1), 0);
    EXPECT_EQ(d->toJson().value("minimum").toInt(-1), 0);
    EXPECT_EQ(d->getColor(), QColor(0, 0, 0));
    EXPECT_EQ(d->toJson().value("color").toInt(), -16777216);
}

TEST_F(ProgressButtonTest, BoundsCorrectEachOtherAndTheStoreKeepsTheAsk)
{
    auto b = make();
    b->setMinimum(10);
    b->setMaximum(5);
    EXPECT_EQ(b->maximum(), 11);
    EXPECT_EQ(b->toJson().value("maximum").toInt(), 5);
    auto c = make();
    c->setMinimum(150);
    EXPECT_EQ(c->minimum(), 99);
    EXPECT_EQ(c->toJson().value("minimum").toInt(), 150);
    // Load order: minimum first against the maximum in force.
    auto d = make();
    d->fromJson(QJsonObject{{"typeStr", "ToolButtonWithProgress"}, {"minimum", 200}, {"maximum", 300}});
    EXPECT_EQ(d->minimum(), 99);
    EXPECT_EQ(d->maximum(), 300);
    EXPECT_EQ(d->toJson().value("minimum").toInt(), 200);
    // Equal bounds fill nothing.
    auto e = make();
    e->setMinimum(40);
    e->setMaximum(40);
    for (double v : {0.0, 40.0, 100.0}) {
        e->setValue(v);
        EXPECT_EQ(e->fillWidth(), 0) << v;
    }
}

TEST_F(ProgressButtonTest, FillWidthsOnAHundredPixelButton)
{
    auto b = make();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        int fill;
    } rows[] = {{50, 48}, {100, 98}, {250, 98}, {0, 0},   {2, 0},    {-40, 0},
                {2.5, 1}, {3.49, 1}, {3.5, 2},  {nan, 0}, {inf, 98}, {-inf, 0}};
    for (const auto &r : rows) {
        b->setValue(r.value);
        EXPECT_EQ(b->fillWidth(), r.fill) << r.value;
    }
}

// Track over x 1 to 98 of rows 22 to 29; the fill for value 50 over x 1 to 48.
TEST_F(ProgressButtonTest, PaintsTrackAndFill)
{
    auto b = make(100, 30);
    b->setText(QString());
    b->show();
    b->setValue(0);
    const QImage track = b->grab().toImage();
    b->setValue(50);
    const QImage half = b->grab().toImage();
    EXPECT_FALSE(machinewidgets::saveShot(b.get(), QStringLiteral("progressbutton-50")).isEmpty());
    // The track darkens the bottom rows; the fill changes exactly x 1 to 48 of rows 22 to 29.
    for (int y = 22; y <= 29; ++y) {
        EXPECT_LT(track.pixelColor(50, y).lightness(), track.pixelColor(50, 15).lightness()) << y;
    }
    for (int y = 22; y <= 29; ++y) {
        for (int x = 1; x <= 48; ++x)
            ASSERT_NE(half.pixelColor(x, y), track.pixelColor(x, y)) << x << "," << y;
        for (int x = 49; x <= 99; ++x)
            ASSERT_EQ(half.pixelColor(x, y), track.pixelColor(x, y)) << x << "," << y;
        ASSERT_EQ(half.pixelColor(0, y), track.pixelColor(0, y)) << y;
    }
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(half.pixelColor(x, 21), track.pixelColor(x, 21)) << x;
    EXPECT_GE(half.pixelColor(20, 26).green(), 200);

    // Range and colour alone do not repaint; the next value change shows them.
    b->setColor(QColor(255, 0, 0));
    b->setMaximum(200);
    EXPECT_EQ(b->fillWidth(), 23);
}

TEST_F(ProgressButtonTest, ValueInputTypesAndTheScriptReading)
{
    auto b = make();
    b->setValueInput(7);
    EXPECT_EQ(b->value(), 7.0);
    b->setValueInput(2.5f);
    EXPECT_EQ(b->value(), 2.5);
    b->setValueInput(IOPinDescVal(kAnalogIn, IOPinVal::fromFloat(12.25f)));
    EXPECT_EQ(b->value(), 12.25);
    b->setValueInput(IOSigDescVal(IOSignalDescriptor(), IOPinVal::fromFloat(-1.5f)));
    EXPECT_EQ(b->value(), -1.5);
    b->setValueInput(Param(3, 42.9));
    EXPECT_EQ(b->value(), 42.9);
    EXPECT_EQ(b->getValue(), 42);
    b->setValueInput(-3.7);
    EXPECT_EQ(b->getValue(), -3);
    b->setValueInput(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(b->getValue(), 0);
    b->setValueInput(1e12);
    EXPECT_EQ(b->getValue(), INT_MAX);
    EXPECT_EQ(b->toJson().value("value").toDouble(-1), 0.0); // inputs never store

    // Bound: an int source sets the value; a text source binds nothing and stays recorded.
    b->setValueId(20, true);
    emitRelay(EngineUiAdapter::getIntSignal(20), 7);
    EXPECT_EQ(b->value(), 7.0);
    b->setValueId(30, true);
    emitRelay(EngineUiAdapter::getDoubleSignal(30), 33.5);
    EXPECT_EQ(b->value(), 33.5);
    b->setValueId(10, true);
    EXPECT_FALSE(b->valueInput().hasAdapterConnection());
    EXPECT_EQ(b->toJson().value("inputs").toObject().value("value").toObject().value("id").toInt(), 10);
    b->setValueId(1340, true, IOSignalDescriptor(), IOPinDescriptor(), 12);
    ValueChangedWithArgumentManager::getInstance().paramChanged_SLOT(Param(12, 64.0));
    EXPECT_EQ(b->value(), 64.0);
}

// A value bound to an IO pin shows what the pin stands for: a digital pin's state fills the
// band of a 0..1 button, an analog pin its level; the pin's word is never read as a float.
TEST_F(ProgressButtonTest, PinBoundValueIsTheDigitalStateOrTheAnalogLevel)
{
    auto b = make();
    b->setMaximum(1);
    auto &router = ValueChangedWithArgumentManager::getInstance();
    b->setValueId(530, true, IOSignalDescriptor(), kDigitalIn, -1);
    router.ioPinValueChanged_SLOT(IOPinDescVal(kDigitalIn, IOPinVal(1)));
    EXPECT_EQ(b->value(), 1.0);
    EXPECT_EQ(b->fillWidth(), 98);
    router.ioPinValueChanged_SLOT(IOPinDescVal(kDigitalIn, IOPinVal(0)));
    EXPECT_EQ(b->value(), 0.0);
    EXPECT_EQ(b->fillWidth(), 0);

    b->setMaximum(10);
    b->setValueId(530, true, IOSignalDescriptor(), kAnalogIn, -1);
    router.ioPinValueChanged_SLOT(IOPinDescVal(kAnalogIn, IOPinVal::fromFloat(5.0f)));
    EXPECT_EQ(b->value(), 5.0);
    EXPECT_EQ(b->fillWidth(), 48);
    // The digital pin is no longer bound.
    router.ioPinValueChanged_SLOT(IOPinDescVal(kDigitalIn, IOPinVal(1)));
    EXPECT_EQ(b->value(), 5.0);
}

TEST_F(ProgressButtonTest, EditorRowsAndMetaObject)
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
    EXPECT_EQ(captions.mid(label), (QStringList{"classLabel", "value", "minimum", "maximum", "color", "Input: value"}));

    const QMetaObject &mo = ToolButtonWithProgress::staticMetaObject;
    EXPECT_STREQ(mo.superClass()->className(), "ToolButtonProxy");
    EXPECT_EQ(ToolButtonProxy::staticMetaObject.methodCount(), ToolButton::staticMetaObject.methodCount());
    QStringList slots;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        slots << QString::fromLatin1(mo.method(i).methodSignature());
    QStringList expected;
    for (const char *s : {"setValue(double", "setMinimum(int", "setMaximum(int", "setColor(QColor", "setText(QString"})
        expected << QString::fromLatin1(s) + ",bool)" << QString::fromLatin1(s) + ")";
    for (const char *t : {"double", "int", "float", "IOPinDescVal", "IOSigDescVal", "Param"})
        expected << QStringLiteral("setValueInput(%1)").arg(t);
    for (const char *t : {"QString", "int", "float", "double", "IOPinDescVal", "IOSigDescVal", "Param"})
        expected << QStringLiteral("setTextInput(%1)").arg(t);
    EXPECT_EQ(slots, expected);
}

} // namespace
