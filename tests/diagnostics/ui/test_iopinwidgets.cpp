// The IO pin widgets and their wheel gauge: what a pin notification shows (only while the device
// is connected, only for the widget's own pin), what a click asks for, the gauge's geometry and
// the meta-object interface of each class.
#include "device/devicedelegat.h"
#include "diagnostics/ui/analogiowidget.h"
#include "diagnostics/ui/iowidget.h"
#include "diagnostics/ui/wheelprogresswidget.h"
#include "widgets/qledframe.h"

#include <QAction>
#include <QLabel>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A facade whose connection and pin values the test sets; its notifications are emitted by the
// test itself, as the device thread would.
class PinFacade : public DeviceDelegat
{
public:
    bool connected = true;
    // A pin without an entry reads as a default-constructed IOPinVal.
    QHash<IOPinDescriptor, IOPinVal> values;

    bool isConnected() const override { return connected; }
    IOPinVal getIOPinValue(const IOPinDescriptor &pin) const override { return values.value(pin); }

    // receivers() is protected in QObject, so the count has to be taken inside a subclass. A
    // second connection of the same slot counts again, which is how a doubled binding shows up.
    int pinListeners() const { return receivers(SIGNAL(ioPinValueChanged_SIG(IOPinDescVal))); }

    // Stores the value before emitting, and does so even while connected is false. A widget that
    // drops the notification can therefore still find the value when it is bound again later.
    void report(const IOPinDescriptor &pin, IOPinVal v)
    {
        values[pin] = v;
        Q_EMIT ioPinValueChanged_SIG(IOPinDescVal(pin, v));
    }
};

IOPinDescriptor pinOf(SysModuleType module, int index, IOPortType type, IOPortDir dir, int nr)
{
    return IOPinDescriptor(IOPortDescriptor(ModuleDescriptor(module, index), type, dir), nr);
}

const IOPinDescriptor kDigitalOut = pinOf(SysModuleIP, 0, DigitalPort, OutputPort, 3);
const IOPinDescriptor kAnalogOut = pinOf(SysModuleIP, 0, AnalogPort, OutputPort, 1);

// Makes the integer kind of value. IOPinVal::fromFloat makes the other kind, and the digital
// widgets tell the two apart.
IOPinVal digital(int v)
{
    return IOPinVal(int32_t(v));
}

// ------------------------------------------------------------------------------- wheel gauge

TEST(WheelProgressWidgetTest, RadiiArcAndMarkerFollowTheSettings)
{
    WheelProgressWidget w;
    w.resize(200, 100);
    // Nothing painted yet: no radii for a hit test.
    EXPECT_EQ(w.getOuterRadius(), 0.0);
    // The radii are set by painting, and grab() forces a paint without showing the widget. The
    // outer radius of 45 fits half the height of 100, so the shorter side decides.
    w.grab();
    EXPECT_DOUBLE_EQ(w.getOuterRadius(), 45.0);
    EXPECT_DOUBLE_EQ(w.getInnerRadius(), 35.0);

    // The results fit half the argument held between 0.025 and 0.4: 0.25 gives 0.125, 0.01 would
    // give 0.005 and is raised, 2 would give 1 and is cut. NaN ends at the lower limit.
    w.setRingWidth(0.01);
    EXPECT_DOUBLE_EQ(w.getRingWidth(), 0.025);
    w.setRingWidth(2);
    EXPECT_DOUBLE_EQ(w.getRingWidth(), 0.4);
    w.setRingWidth(0.25);
    EXPECT_DOUBLE_EQ(w.getRingWidth(), 0.125);
    w.setRingWidth(std::nan(""));
    EXPECT_DOUBLE_EQ(w.getRingWidth(), 0.025);

    // The value arc: a share of the ring up to a full turn, none with maximum 0.
    const struct
    {
        double value, maximum;
        int end;
        const char *text;
    } arcs[] = {
            {5, 10, 180, "5.0"}, {12, 10, 360, "12.0"}, {0, 0, -1, "0.0"},      {7, 0, -1, "7.0"},
            {-3, 10, 0, "-3.0"}, {2.5, 5, 180, "2.5"},  {0.0125, 10, 0, "0.0"}, // 0.45 rounds to 0
    };
    for (const auto &a : arcs) {
        w.setMaximum(a.maximum);
        w.setValue_SLOT(a.value);
        EXPECT_EQ(w.valueArcEnd(), a.end) << a.value << "/" << a.maximum;
        EXPECT_EQ(w.valueText(), QString::fromLatin1(a.text));
    }
    // Numbers that are none, or endless, still paint (no conversion of them to an index).
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        w.setMaximum(10);
        w.setValue_SLOT(v, v);
        EXPECT_FALSE(w.grab().isNull());
    }
    // The maximum is still 10 from the loop above, so an endless value ends at a full turn just as
    // 12 did.
    w.setValue_SLOT(std::numeric_limits<double>::infinity());
    EXPECT_EQ(w.valueArcEnd(), 360);
}

TEST(WheelProgressWidgetTest, ValueSlotsRepaintOnlyOnAChange)
{
    WheelProgressWidget w;
    w.setValue_SLOT(5, 0.5);
    EXPECT_EQ(w.getValue(), 5.0);
    EXPECT_EQ(w.getMarkerPosition(), 0.5);
    // Zero has to be taken like any other number. If it were treated as nothing given, 5 and 0.5
    // would stay in place.
    w.setValue_SLOT(0, 0);
    EXPECT_EQ(w.getValue(), 0.0);
    EXPECT_EQ(w.getMarkerPosition(), 0.0);
    // The marker alone may move.
    w.setValue_SLOT(0, 0.25);
    EXPECT_EQ(w.getMarkerPosition(), 0.25);
    EXPECT_EQ(w.getValue(), 0.0);
}

// The ring is drawn clockwise from the bottom: with half the maximum the left side is filled and
// the right side is not.
TEST(WheelProgressWidgetTest, HalfTheMaximumFillsTheLeftHalf)
{
    WheelProgressWidget w;
    w.resize(120, 120);
    w.setTextVisible(false);
    w.setValueBrush(QBrush(QColor(0, 0, 255)));
    w.setMaximum(10);
    w.setValue_SLOT(5);
    // The grab has to come before the radii are read, since they are 0 until the first paint.
    const QImage img = w.grab().toImage();
    // The middle of the ring's thickness, measured from the centre at 60, 60. Half a turn
    // clockwise from the bottom passes the left side and ends at the top, so the point at 60 - mid
    // is filled and the one at 60 + mid is not.
    const int mid = (int(w.getOuterRadius()) + int(w.getInnerRadius())) / 2;
    const QColor left = img.pixelColor(60 - mid, 60);
    const QColor right = img.pixelColor(60 + mid, 60);
    EXPECT_GT(left.blue(), 200);
    EXPECT_LT(left.red(), 60);
    // The unfilled right side shows the grey window behind the ring.
    EXPECT_GT(right.red(), 150);
}

// -------------------------------------------------------------------------- digital widgets

TEST(DigitalIOWidgetTest, FollowsOnlyItsOwnPinWhileConnected)
{
    PinFacade facade;
    facade.values[kDigitalOut] = digital(1);
    DigitalIOWidget w;
    EXPECT_EQ(w.text(), QStringLiteral("IO0"));
    EXPECT_FALSE(w.ledFrame()->isOn());
    // The spy is attached before the binding so that it also counts the change made by setupWidget
    // itself, which reads the 1 already stored for the pin.
    QSignalSpy changed(&w, &DigitalIOWidget::stateChanged);
    w.setupWidget(&facade, kDigitalOut);
    EXPECT_EQ(w.text(), QStringLiteral("3"));
    EXPECT_TRUE(w.isOn());
    EXPECT_TRUE(w.ledFrame()->isOn());
    EXPECT_EQ(changed.count(), 1);

    // Only the integer 1 is on; the same pin number on another port or module is another pin.
    const struct
    {
        IOPinDescriptor pin;
        IOPinVal value;
        bool on;
    } rows[] = {
            {kDigitalOut, digital(1), true},
            {kDigitalOut, digital(2), false},
            {kDigitalOut, digital(1), true},
            {pinOf(SysModuleIP, 0, DigitalPort, InputPort, 3), digital(0), true},
            {pinOf(SysModuleIO, 0, DigitalPort, OutputPort, 3), digital(0), true},
            {kDigitalOut, IOPinVal::fromFloat(1.0f), false},
    };
    for (const auto &r : rows) {
        facade.report(r.pin, r.value);
        EXPECT_EQ(w.getState(), r.on) << r.pin.toString().toStdString();
    }
    // A repeated value changes nothing and says nothing.
    changed.clear();
    facade.report(kDigitalOut, digital(0));
    facade.report(kDigitalOut, digital(0));
    EXPECT_EQ(changed.count(), 0);
    facade.report(kDigitalOut, digital(1));
    facade.report(kDigitalOut, digital(1));
    EXPECT_EQ(changed.count(), 1);

    // After a disconnect the notifications are dropped; a new binding does not double them.
    facade.connected = false;
    // The lamp is on here and stays on, but the facade has stored the 0. That is the value the
    // second setupWidget reads below.
    facade.report(kDigitalOut, digital(0));
    EXPECT_TRUE(w.getState());
    facade.connected = true;
    EXPECT_EQ(facade.pinListeners(), 1);
    w.setupWidget(&facade, kDigitalOut);
    EXPECT_EQ(facade.pinListeners(), 1);
    // The new binding read the pin's 0 at once.
    EXPECT_FALSE(w.getState());
    EXPECT_FALSE(w.ledFrame()->isOn());

    w.setRedBorder(true);
    EXPECT_TRUE(w.ledFrame()->isBorderVisible());
    EXPECT_TRUE(w.ledFrame()->styleSheet().startsWith(QLatin1String("QFrame {border: 2px solid red")));
}

TEST(DigitalIOWidgetTest, BoundWhileDisconnectedStaysUnlitAndInputsAreGreen)
{
    PinFacade facade;
    facade.connected = false;
    const IOPinDescriptor in = pinOf(SysModuleIP, 0, DigitalPort, InputPort, 0);
    // The pin holds a 1, so the unlit lamp shows that a binding made without a connection does not
    // take the stored value.
    facade.values[in] = digital(1);
    DigitalIOWidget w;
    w.setupWidget(&facade, in);
    EXPECT_FALSE(w.getState());
    // Lit look of an input: green to its darker green.
    w.setState(true);
    EXPECT_TRUE(w.ledFrame()->onStyleSheet().contains(QLatin1String("rgba(0, 255, 0, 255)")));
    DigitalIOWidget out;
    out.setupWidget(&facade, kDigitalOut);
    EXPECT_TRUE(out.ledFrame()->onStyleSheet().contains(QLatin1String("rgba(255, 220, 0, 255)")));
}

TEST(DigitalIOWidgetTest, LampGrowsWithTheScreenDensity)
{
    // The scale is the density divided by 110.523 and never falls below 1: 221.046 gives 2, while
    // 100 would give about 0.9 and is raised. Zero and NaN also give 1, so the lamp cannot vanish
    // on a screen that reports no usable density.
    const struct
    {
        double dpi, scale;
    } rows[] = {{100, 1.0}, {110.523, 1.0}, {221.046, 2.0}, {0, 1.0}, {std::nan(""), 1.0}};
    for (const auto &r : rows)
        EXPECT_DOUBLE_EQ(IOWidget::scaleForDpi(r.dpi), r.scale) << r.dpi;
    DigitalIOWidget w;
    // Cut to a whole number just as the widget's size must be; rounding here would differ by one
    // at some densities.
    const int edge = int(25 * IOWidget::screenScale());
    EXPECT_EQ(w.ledFrame()->minimumSize(), QSize(edge, edge));
}

TEST(DigitalIOWidgetTest, ClickAsksFirstThenShowsTheOppositeState)
{
    PinFacade facade;
    DigitalIOWidgetClickable w(false);
    w.setupWidget(&facade, kDigitalOut);
    w.resize(60, 45);
    int clicks = 0;
    // Starts as true, so a false afterwards proves that the slot ran, and that it ran before the
    // widget changed its own state.
    bool stateSeen = true;
    QObject::connect(&w, qOverload<IOPinDescriptor>(&IOWidget::clicked_SIG), [&](IOPinDescriptor p) {
        ++clicks;
        stateSeen = w.isOn();
        EXPECT_EQ(p, kDigitalOut);
    });
    // The widget was built with false, so a full click neither asks for anything nor changes the
    // state.
    QTest::mouseClick(&w, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(w.getState());

    w.setClickable(true);
    // A press of the right button is enough, without a release. The slot is called directly within
    // it, so the count is final on return.
    QTest::mousePress(&w, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(stateSeen);
    EXPECT_TRUE(w.getState());
    // The controller's report overrides the optimistic state.
    facade.report(kDigitalOut, digital(0));
    EXPECT_FALSE(w.getState());
}

// --------------------------------------------------------------------------- analog widgets

TEST(AnalogIOWidgetTest, PinValuesReachTheGaugeOnlyFromTheRefreshTimer)
{
    PinFacade facade;
    facade.values[kAnalogOut] = IOPinVal::fromFloat(3.3f);
    AnalogIOWidget w;
    EXPECT_EQ(w.text(), QStringLiteral("In.0"));
    QSignalSpy changed(&w, &AnalogIOWidget::valueChanged);
    w.setupWidget(&facade, kAnalogOut);
    EXPECT_EQ(w.text(), QStringLiteral("Output: 1"));
    EXPECT_EQ(w.getMaximum(), 10.0);
    EXPECT_TRUE(w.isRefreshing());
    EXPECT_FLOAT_EQ(w.getValue(), 3.3f);
    // The widget already holds 3.3 but the gauge is still at 0, because only the refresh timer
    // passes the value on. No event loop has run since the binding, so the timer cannot have fired
    // yet.
    EXPECT_EQ(w.wheel()->getValue(), 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.wheel()->getValue() != 0.0; }, 30000));
    EXPECT_DOUBLE_EQ(w.wheel()->getValue(), double(3.3f));
    EXPECT_EQ(w.wheel()->valueText(), QStringLiteral("3.30V"));
    // 3.3 of 10 V is 118.8 degrees, rounded to 119.
    EXPECT_EQ(w.wheel()->valueArcEnd(), 119);

    // Within the dead band nothing is taken; other pins and a lost connection are dropped.
    facade.report(kAnalogOut, IOPinVal::fromFloat(3.301f));
    facade.report(pinOf(SysModuleIP, 0, AnalogPort, InputPort, 1), IOPinVal::fromFloat(1.0f));
    EXPECT_FLOAT_EQ(w.getValue(), 3.3f);
    facade.connected = false;
    facade.report(kAnalogOut, IOPinVal::fromFloat(7.0f));
    EXPECT_FLOAT_EQ(w.getValue(), 3.3f);
    facade.connected = true;
    facade.report(kAnalogOut, IOPinVal::fromFloat(9.01f));
    EXPECT_TRUE(w.isOn());
    // Neither a pin report nor the refresh emits valueChanged, so the count has to stay 0 both
    // before and after the gauge has moved.
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.wheel()->getValue() > 9.0; }, 30000));
    EXPECT_EQ(changed.count(), 0);
    // A step of 0.01 is outside the dead band and is taken. As 9.01 was on and 9.0 is off, the
    // switching point itself counts as off.
    facade.report(kAnalogOut, IOPinVal::fromFloat(9.0f));
    EXPECT_FALSE(w.isOn());

    w.setRedBorder(true);
    EXPECT_EQ(w.styleSheet(), QStringLiteral("border: 3px solid red"));
    // Taking the border away leaves a rule of width 0 in the style sheet, not an empty sheet.
    w.setRedBorder(false);
    EXPECT_EQ(w.styleSheet(), QStringLiteral("border: 0px solid red"));
}

TEST(AnalogIOWidgetTest, InputsSpanFiveVoltsOnTheHandwheelModuleOnly)
{
    PinFacade facade;
    // Label and range come from the pin descriptor alone, so they are right even without a
    // connection.
    facade.connected = false;
    AnalogIOWidget mpg;
    mpg.setupWidget(&facade, pinOf(SysModuleMPG, 0, AnalogPort, InputPort, 0));
    EXPECT_EQ(mpg.getMaximum(), 5.0);
    EXPECT_EQ(mpg.text(), QStringLiteral("Input: 0"));
    // Bound while disconnected: no refresh timer, the gauge stays.
    EXPECT_FALSE(mpg.isRefreshing());
    AnalogIOWidget io;
    io.setupWidget(&facade, pinOf(SysModuleIO, 1, AnalogPort, InputPort, 2));
    EXPECT_EQ(io.getMaximum(), 10.0);
}

TEST(AnalogIOWidgetTest, SetValueShowsAtOnceBeyondAThousandth)
{
    AnalogIOWidget w;
    QSignalSpy changed(&w, &AnalogIOWidget::valueChanged);
    // Each row starts from the value the last one left. 2.0005 is only 0.0005 away from 2 and is
    // ignored. -0.0005 is far from 2 and is taken, but shown as 0. NaN leaves -0.5 in place, and a
    // second infinity is no change.
    const struct
    {
        float in, shown;
        bool signalled;
    } rows[] = {
            {2.0f, 2.0f, true},           {2.0005f, 2.0f, false},        {-0.0005f, 0.0f, true},
            {-0.0005f, 0.0f, false},      {-0.5f, -0.5f, true},          {std::nanf(""), -0.5f, false},
            {HUGE_VALF, HUGE_VALF, true}, {HUGE_VALF, HUGE_VALF, false},
    };
    for (const auto &r : rows) {
        changed.clear();
        w.setValue(r.in);
        EXPECT_EQ(w.getValue(), r.shown) << r.in;
        EXPECT_EQ(w.wheel()->getValue(), double(r.shown)) << r.in;
        EXPECT_EQ(changed.count(), r.signalled ? 1 : 0) << r.in;
        // -0.0 compares equal to 0.0, so the checks above would let it pass. The sign bit is what
        // tells them apart.
        EXPECT_FALSE(std::signbit(w.getValue()) && w.getValue() == 0.0f);
    }
}

TEST(AnalogIOWidgetClickableTest, RingClicksAskForTheVoltageOfTheirAngle)
{
    // dx grows to the right and dy downwards, as in widget coordinates. The angle starts at 0 at
    // the bottom and grows clockwise, so left is a quarter turn and top a half. The centre has no
    // direction, yet gives a fixed result of three quarters.
    const struct
    {
        int dx, dy;
        double angle;
    } angles[] = {{0, 10, 0},          {-10, 0, M_PI / 2},       {0, -10, M_PI},          {10, 0, 3 * M_PI / 2},
                  {-10, 10, M_PI / 4}, {-10, -10, 3 * M_PI / 4}, {10, -10, 5 * M_PI / 4}, {10, 10, 7 * M_PI / 4},
                  {0, 0, 3 * M_PI / 2}};
    for (const auto &a : angles)
        EXPECT_NEAR(AnalogIOWidgetClickable::clickAngle(a.dx, a.dy), a.angle, 1e-6) << a.dx << "," << a.dy;

    PinFacade facade;
    AnalogIOWidgetClickable w(true);
    w.setupWidget(&facade, kAnalogOut);
    w.resize(153, 181);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Paints at once, so the radii used for the hit test and for mid below are set.
    w.wheel()->repaint();
    ASSERT_GT(w.wheel()->getOuterRadius(), 10.0);
    // geometry() is relative to the parent, so c and the click positions built from it can be used
    // on w directly.
    const QRect g = w.wheel()->geometry();
    const QPoint c(g.x() + g.width() / 2, g.y() + g.height() / 2);
    const int mid = int((w.wheel()->getOuterRadius() + w.wheel()->getInnerRadius()) / 2);
    QList<float> asked;
    QObject::connect(&w, qOverload<IOPinDescriptor, float>(&IOWidget::clicked_SIG), [&](IOPinDescriptor p, float v) {
        EXPECT_EQ(p, kAnalogOut);
        asked << v;
    });
    // The leftmost point of the ring is a quarter turn, and a quarter of 10 V is 2.5 V.
    QTest::mouseClick(&w, Qt::LeftButton, {}, c + QPoint(-mid, 0));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FLOAT_EQ(asked.last(), 2.5f);
    EXPECT_FLOAT_EQ(w.getValue(), 2.5f);
    // The hole and the corner ask for nothing.
    QTest::mouseClick(&w, Qt::LeftButton, {}, c);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(asked.size(), 1);

    // A menu entry asks for its number and leaves the gauge to the controller's report.
    ASSERT_EQ(w.menuActions().size(), 11);
    EXPECT_EQ(w.menuActions().at(7)->text(), QStringLiteral("Set to 7 V"));
    w.menuActions().at(7)->trigger();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_FLOAT_EQ(asked.last(), 7.0f);
    EXPECT_FLOAT_EQ(w.getValue(), 2.5f);

    // Not clickable: neither the ring nor the menu.
    w.setClickable(false);
    // The top of the ring would ask for 5 V if the widget were still clickable.
    QTest::mouseClick(&w, Qt::LeftButton, {}, c + QPoint(0, -mid));
    EXPECT_EQ(asked.size(), 2);
    AnalogIOWidgetClickable plain(false);
    EXPECT_TRUE(plain.menuActions().isEmpty());
}

// --------------------------------------------------------------------------- channel widgets

TEST(ChannelIOWidgetsTest, AnglePositionAndVelocityShowTheirChannel)
{
    PinFacade facade;
    const IOPinDescriptor angle = pinOf(SysModuleENC, 0, AnglePort, InputPort, 0);
    const IOPinDescriptor position = pinOf(SysModuleENC, 0, PositionPort, InputPort, 1);
    const IOPinDescriptor velocity = pinOf(SysModuleENC, 0, VelocityPort, InputPort, 2);

    AngleIOPortWidget a;
    a.setupWidget(&facade, angle);
    EXPECT_EQ(a.text(), QStringLiteral("Angle Channel: 0"));
    EXPECT_EQ(a.getMaximum(), 0.0);
    // A negative angle is shown as its equivalent within one turn: -90 becomes 270, and the marker
    // stands at 270 / 360 = 0.75. The maximum of 0 leaves the ring without an arc, so the marker
    // alone shows the angle.
    facade.report(angle, IOPinVal::fromFloat(-90.0f));
    EXPECT_EQ(a.wheel()->getValue(), 270.0);
    EXPECT_EQ(a.wheel()->getMarkerPosition(), 0.75);
    EXPECT_EQ(a.wheel()->valueText(), QString::fromUtf8("270.0\u00B0"));
    facade.report(angle, IOPinVal::fromFloat(0.0f));
    EXPECT_EQ(a.wheel()->getMarkerPosition(), 0.0);
    EXPECT_FALSE(a.isOn());

    PositionIOWidget p;
    p.setupWidget(&facade, position);
    EXPECT_EQ(p.text(), QStringLiteral("Position Channel: 1"));
    facade.report(position, digital(-1500));
    EXPECT_EQ(p.shownValue(), QStringLiteral("-1500"));
    facade.report(angle, digital(7));
    EXPECT_EQ(p.shownValue(), QStringLiteral("-1500"));
    p.setRedBorder(true);
    // Unlike the analog widget, this one sets no style sheet for a red border.
    EXPECT_TRUE(p.styleSheet().isEmpty());

    VelocityIOWidget v;
    v.setupWidget(&facade, velocity);
    EXPECT_TRUE(v.isPolling());
    const struct
    {
        float in;
        const char *shown;
    } rows[] = {{0.05f, "0.0"}, {-0.05f, "0.0"}, {12.34f, "12.3"}, {-7.26f, "-7.3"}};
    for (const auto &r : rows) {
        // Written straight into the map without a notification, so the new text can only come from
        // the widget's own polling. The rows also check that a small negative speed reads 0.0,
        // without a minus sign.
        facade.values[velocity] = IOPinVal::fromFloat(r.in);
        EXPECT_TRUE(QTest::qWaitFor([&] { return v.shownValue() == QLatin1String(r.shown); }, 30000)) << r.in;
    }
}

// ---------------------------------------------------------------------------- interfaces

QStringList ownMethods(const QMetaObject &mo)
{
    QStringList out;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        const char *access = m.access() == QMetaMethod::Private     ? "private"
                             : m.access() == QMetaMethod::Protected ? "protected"
                                                                    : "public";
        QStringList names;
        for (const QByteArray &n : m.parameterNames())
            names << QString::fromLatin1(n);
        out << QStringLiteral("%1 %2 %3 %4")
                        .arg(m.methodType() == QMetaMethod::Signal ? "signal" : "slot", access,
                             QString::fromLatin1(m.methodSignature()), names.join(QLatin1Char(',')));
    }
    return out;
}

TEST(IOPinWidgetInterfacesTest, DeclaredMethodsInIndexOrder)
{
    const QString pinSlot
            = QStringLiteral("ioPinValueChanged_SLOT(const IOPinDescriptor*,const IOPinVal*) pinDesc,value");
    // moc numbers the signals before the slots, each group in the order of declaration. Reordering
    // the declarations in a header therefore changes these lists.
    const struct
    {
        const QMetaObject *mo;
        const QMetaObject *parent;
        QStringList methods;
    } table[] = {
            {&IOWidget::staticMetaObject,
             &QWidget::staticMetaObject,
             {"signal public clicked_SIG(IOPinDescriptor,float) pinDesc,value",
              "signal public clicked_SIG(IOPinDescriptor) pinDesc"}},
            {&AnalogIOWidget::staticMetaObject,
             &IOWidget::staticMetaObject,
             {"signal public valueChanged() ", "slot protected " + pinSlot, "slot protected updateTmr_SLOT() "}},
            {&AnalogIOWidgetClickable::staticMetaObject,
             &AnalogIOWidget::staticMetaObject,
             {"slot private mappedSetToValue_SLOT(int) i"}},
            {&DigitalIOWidget::staticMetaObject,
             &IOWidget::staticMetaObject,
             {"signal public stateChanged() ", "slot private " + pinSlot}},
            {&DigitalIOWidgetClickable::staticMetaObject, &DigitalIOWidget::staticMetaObject, {}},
            {&AngleIOPortWidget::staticMetaObject, &IOWidget::staticMetaObject, {"slot private " + pinSlot}},
            {&PositionIOWidget::staticMetaObject, &IOWidget::staticMetaObject, {"slot private " + pinSlot}},
            {&VelocityIOWidget::staticMetaObject, &IOWidget::staticMetaObject, {"slot private uiUpdateTmr_SLOT() "}},
            {&WheelProgressWidget::staticMetaObject,
             &QWidget::staticMetaObject,
             {"slot public setValue_SLOT(double) value", "slot public setValue_SLOT(double,double) value,deadAreaPos"}},
    };
    for (const auto &row : table) {
        EXPECT_EQ(row.mo->superClass(), row.parent) << row.mo->className();
        EXPECT_EQ(ownMethods(*row.mo), row.methods) << row.mo->className();
        // The count includes inherited properties and the offset is where the class's own begin,
        // so equal numbers mean it adds none. The same holds for the enumerators.
        EXPECT_EQ(row.mo->propertyCount(), row.mo->propertyOffset()) << row.mo->className();
        EXPECT_EQ(row.mo->enumeratorCount(), row.mo->enumeratorOffset()) << row.mo->className();
    }
    AnalogIOWidgetClickable w(false);
    // qt_metacast climbs from the class through its bases, so each name on that path gives the
    // object's own address and a sibling class gives null.
    for (const char *name : {"AnalogIOWidgetClickable", "AnalogIOWidget", "IOWidget", "QWidget"})
        EXPECT_EQ(w.qt_metacast(name), static_cast<void *>(&w)) << name;
    EXPECT_EQ(w.qt_metacast("DigitalIOWidget"), nullptr);
}

} // namespace
