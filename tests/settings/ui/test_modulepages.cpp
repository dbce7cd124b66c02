/*
 * Exercises the computed motion profile, the drive dynamics dialog, the motion kit, module and
 * encoder pages and the pin selector. Tests that need a device build a settingstest::Rig, connect
 * it where a controller is wanted, and create the widget on the rig's engine. Input goes in as
 * typed text, clicks or emitted facade signals; requests are caught by QSignalSpy objects on the
 * DeviceDelegat, and what the model then reports is awaited with waitUntil. The rig is declared
 * first in these tests, so it outlives the widgets that use it. Widgets that delete themselves are
 * held by QPointer, and their pending deletion is run by hand at the end.
 */
#include "settings/configwindow.h"
#include "settings/drivedynamics.h"
#include "settings/encoderpages.h"
#include "settings/iopinselector.h"
#include "settings/modulespage.h"
#include "settings/motionkitpage.h"
#include "settings/ui/settingsrig.h"

#include "base/mathconstants.h"
#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "diagnostics/ui/chartview.h"
#include "machine/moduletypes.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>

#include <limits>

using settingstest::child;
using settingstest::configValue;
using settingstest::typeInto;
using testutil::waitUntil;

namespace {

MotionKitDescriptor ipKit(int n)
{
    return MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), n);
}

// Answers the next modal question box with the given button.
void answerNextQuestion(QMessageBox::StandardButton answer, QString *text)
{
    // The zero timer fires inside the event loop that the modal box starts, so this must be called
    // before the click that opens the box, since that click does not return until the box is
    // closed. With no box active the text is left as it was.
    QTimer::singleShot(0, [answer, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        // The box has to offer the given button: button() returns null for a standard button the
        // box does not contain.
        box->button(answer)->click();
    });
}

TEST(MotionProfile, ReachesTheLimitsItIsGiven)
{
    // V, A and J are the velocity, acceleration and jerk limits. The acceleration really reached
    // is listed apart from A because a short ramp may end before A is attained.
    struct Case
    {
        double V, A, J;
        double peakAcc, duration;
    };
    // Each duration is three equal ramps' worth of time. With A*A/J not above V a ramp takes V/A +
    // A/J: 100/1000 + 1000/100000 = 0.11, times three 0.33. In the second row A*A/J = 100 exceeds
    // V = 10, so the peak is sqrt(V*J) = 316 and a ramp takes 2*sqrt(V/J) = 0.063, about 0.19 in
    // all. In the third A*A/J equals V, giving 3*(2 + 2) = 12.
    const Case cases[] = {
            {100, 1000, 100000, 1000, 0.33},         // full acceleration phase
            {10, 1000, 10000, std::sqrt(1e5), 0.19}, // no constant-acceleration phase
            {4, 2, 1, 2, 12},                        // the border case takes the full rule
    };
    for (const Case &c : cases) {
        const MotionProfile p = computeMotionProfile(c.V, c.A, c.J);
        ASSERT_EQ(p.velocity.size(), 1001);
        EXPECT_NEAR(p.duration, c.duration, 0.01 * c.duration) << c.V;
        double vmax = 0, amax = 0;
        for (int i = 0; i < p.velocity.size(); ++i) {
            vmax = std::max(vmax, p.velocity[i].y());
            amax = std::max(amax, p.acceleration[i].y());
        }
        // The velocity must meet its limit almost exactly, while the acceleration gets one
        // percent: in the second case it touches its peak for an instant only, and a sampled curve
        // may step over that point.
        EXPECT_NEAR(vmax, c.V, 1e-9 * c.V + 1e-9) << c.V;
        EXPECT_NEAR(amax, c.peakAcc, 0.01 * c.peakAcc) << c.V;
        EXPECT_NEAR(p.velocity.last().y(), 0, 1e-6 * c.V);
    }
    // A chart only for usable limits.
    const double bad[] = {0, -1, std::nan(""), std::numeric_limits<double>::infinity()};
    // One limit at a time is replaced and the other two stay usable, so an empty curve can be put
    // down to that one. NaN needs its own check in the calculation, because a comparison such as b
    // <= 0 is false for it.
    for (double b : bad) {
        EXPECT_TRUE(computeMotionProfile(b, 1000, 1e5).velocity.isEmpty()) << b;
        EXPECT_TRUE(computeMotionProfile(100, b, 1e5).velocity.isEmpty()) << b;
        EXPECT_TRUE(computeMotionProfile(100, 1000, b).velocity.isEmpty()) << b;
    }
}

TEST(DriveDynamics, ChannelFrequencyText)
{
    // The text comes as a pair of number and unit. Exactly 1000 still reads as Hz with one
    // decimal, while 50000 becomes 50.000 kHz and 2.5e6 becomes 2.500 MHz, both with three
    // decimals.
    const std::tuple<double, const char *, const char *> cases[]
            = {{50000, "50.000", "kHz"}, {1000, "1000.0", "Hz"}, {2.5e6, "2.500", "MHz"}, {0, "0.0", "Hz"}};
    for (const auto &c : cases) {
        const auto t = MotorTuning::frequencyText(std::get<0>(c));
        EXPECT_EQ(t.first, QLatin1String(std::get<1>(c)));
        EXPECT_EQ(t.second, QLatin1String(std::get<2>(c)));
    }
}

TEST(DriveDynamics, EditsGoToTheKitAndOkSendsOnlyWhatWasEdited)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine()); // kits 0..2 on linear X, Y, Z, 8 mm/s
    DeviceDelegat *d = r.facade();
    QPointer<MotorTuning> dialog = new MotorTuning(ipKit(0), nullptr, r.engine());
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("MotionKit 0 of module: Zerbin/IP"));
    EXPECT_EQ(child<QLabel>(dialog, "lbVelocityUnits")->text(), QStringLiteral("mm/s"));
    auto *velocity = child<QLineEdit>(dialog, "edVelocity");
    EXPECT_EQ(velocity->text(), QStringLiteral("8.00"));
    EXPECT_FALSE(dialog->profile().velocity.isEmpty());

    // One spy for each limit the dialog can send, so that the final check can tell the edited
    // field from the untouched ones.
    QSignalSpy velSent(d, &DeviceDelegat::setMotionKitVelocityLimit_SIG);
    QSignalSpy accSent(d, &DeviceDelegat::setMotionKitAccelLimit_SIG);
    QSignalSpy jerkSent(d, &DeviceDelegat::setMotionKitJerkLimit_SIG);
    QSignalSpy scaleSent(d, &DeviceDelegat::setMotionKitStepsPerUnit_SIG);
    // A bare number is per second, and a trailing m makes it per minute, sent divided by 60: 10mm
    // is 10/60. The lower bound of 0.02 applies to the number as typed, before the division, so
    // 0.01m becomes 0.02/60 and not 0.02. A lone m and a decimal comma are refused.
    const struct
    {
        const char *typed;
        double sent; // 0: nothing sent
    } velocities[]
            = {{"0.01", 0.02}, {"0.01m", 0.02 / 60}, {"m", 0}, {"10mm", 10.0 / 60}, {"1,5", 0}, {"1000m", 1000.0 / 60}};
    int expected = 0;
    // The running count makes an accepted text send exactly once and a refused one not at all; the
    // spy is not cleared between rows.
    for (const auto &c : velocities) {
        typeInto(velocity, QString::fromLatin1(c.typed));
        if (c.sent > 0) {
            ++expected;
            ASSERT_EQ(velSent.count(), expected) << c.typed;
            EXPECT_NEAR(velSent.last()[1].toDouble(), c.sent, 1e-12) << c.typed;
        } else {
            EXPECT_EQ(velSent.count(), expected) << c.typed;
        }
    }
    // This relies on the last row above: 1000 per minute is 16.67 per second, and the second label
    // shows the same speed per minute. The wait covers the time the value takes to come back from
    // the model.
    EXPECT_TRUE(waitUntil([&] { return velocity->text() == QLatin1String("16.67"); }));
    EXPECT_EQ(child<QLabel>(dialog, "lbVelUnitsPerMin")->text(), QStringLiteral("1000.0"));

    // Ok sends the one field typed but not yet sent, and closes (the dialog deletes itself).
    auto *jerk = child<QLineEdit>(dialog, "edJerk");
    // The keys are typed with no Return after them, so the edit is still pending when the button
    // is clicked.
    jerk->setFocus();
    jerk->selectAll();
    QTest::keyClicks(jerk, QStringLiteral("2000"));
    // The velocity spy still holds the sends of the table above and would spoil the sum below. The
    // acceleration and scale spies are not cleared, so they also show that nothing was sent for
    // them earlier.
    velSent.clear();
    QTest::mouseClick(child<QPushButton>(dialog, "applyB"), Qt::LeftButton);
    EXPECT_EQ(jerkSent.count(), 1);
    EXPECT_EQ(velSent.count() + accSent.count() + scaleSent.count(), 0);
    // Deferred deletions wait for control to return to the event loop, which does not happen
    // within a test body. Asking for this event type by name carries them out now, so that the
    // QPointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

// The label formats tell the ticks apart without long rows of zeros.
TEST(DriveDynamics, AxisLabelFormatsFollowTheTickStep)
{
    // The decimals follow from the step (max - min) / (ticks - 1): 0.35/7 = 0.05 needs two, 1.8/9
    // = 0.2 needs one and 22/11 = 2 none. A tiny step stops at six decimals, an empty range falls
    // back to two, and a single tick, which leaves no interval to divide by, gives whole numbers.
    const struct
    {
        double min, max;
        int ticks;
        const char *format;
    } cases[] = {
            {0, 0.35, 8, "%.2f"}, {0, 0.09, 10, "%.2f"}, {0, 22, 12, "%.0f"}, {-1100, 1100, 12, "%.0f"},
            {0, 1.8, 10, "%.1f"}, {0, 1e-9, 10, "%.6f"}, {0, 0, 10, "%.2f"},  {0, 1, 1, "%.0f"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(axisLabelFormat(c.min, c.max, c.ticks), QLatin1String(c.format)) << c.min << ".." << c.max;
    // Ranges that are not finite get the same two-decimal format as an empty one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(axisLabelFormat(0, nan, 10), QStringLiteral("%.2f"));
    EXPECT_EQ(axisLabelFormat(0, inf, 10), QStringLiteral("%.2f"));
}

// A slow kit's profile fills its chart: for 8 mm/s the velocity scale ends a little above 8,
// not at 600 (the limit plus a fixed 500), and its time labels are not cut to "0.0...".
TEST(DriveDynamics, TheProfileChartIsScaledToTheKit)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine()); // 8 mm/s
    QPointer<MotorTuning> dialog = new MotorTuning(ipKit(0), nullptr, r.engine());
    dialog->show();
    auto *view = dialog->findChild<QtCharts::QChartView *>();
    ASSERT_NE(view, nullptr);
    const auto axes = view->chart()->axes();
    ASSERT_EQ(axes.size(), 3);
    // value(0) yields null for an empty list where indexing would be out of bounds, so a chart
    // with no horizontal axis ends in the assertion below.
    auto *time = qobject_cast<QtCharts::QValueAxis *>(view->chart()->axes(Qt::Horizontal).value(0));
    QtCharts::QValueAxis *velocity = nullptr;
    // The vertical axes are told apart by their side of the chart: the left one carries the
    // velocity scale.
    for (QtCharts::QAbstractAxis *a : view->chart()->axes(Qt::Vertical)) {
        if (a->alignment() == Qt::AlignLeft)
            velocity = qobject_cast<QtCharts::QValueAxis *>(a);
    }
    ASSERT_NE(time, nullptr);
    ASSERT_NE(velocity, nullptr);
    // For 8 mm/s the top of the scale has to lie between 8 and 12, so the curve is neither cut off
    // nor flattened. The time axis must reach the end of the profile for the same reason.
    EXPECT_GE(velocity->max(), 8.0);
    EXPECT_LE(velocity->max(), 8.0 * 1.5);
    EXPECT_GE(time->max(), dialog->profile().duration);
    EXPECT_EQ(time->labelFormat(), axisLabelFormat(time->min(), time->max(), time->tickCount()));
    EXPECT_NE(time->labelFormat(), QStringLiteral("%.4f"));
    EXPECT_TRUE(dialog->grab().save(testutil::artefactPath(QStringLiteral("drive_dynamics_chart.png"))));
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The profile is looked at closely by zooming: + and - zoom, the arrow keys pan, a dragged
// rectangle zooms into it and a double click gives the whole profile back.
TEST(DriveDynamics, TheProfileChartZoomsPansAndResetsLikeEveryZoomableChart)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    QPointer<MotorTuning> dialog = new MotorTuning(ipKit(0), nullptr, r.engine());
    dialog->show();
    // The plot rectangle and its mapping to widget pixels used further down depend on the layout
    // of a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The search is by the Qt base class and the cast then checks the concrete one: a plain
    // QChartView gives null and stops the test here.
    auto *view = dynamic_cast<ChartView *>(dialog->findChild<QtCharts::QChartView *>());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rubberBand(), QtCharts::QChartView::RectangleRubberBand);
    auto *time = qobject_cast<QtCharts::QValueAxis *>(view->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(time, nullptr);
    // The full range is kept as the yardstick; the tolerances below are fractions of it, so they
    // do not depend on how long the profile is.
    const double min = time->min();
    const double max = time->max();
    ASSERT_LT(min, max);

    // Plus halves the visible span and minus doubles it again. Only the span is compared after the
    // minus, because the pan in between has shifted the window and its ends need not be back in
    // place.
    QTest::keyClick(view, Qt::Key_Plus);
    EXPECT_NEAR(time->max() - time->min(), (max - min) / 2, (max - min) * 1e-6);
    const double zoomedMin = time->min();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_GT(time->min(), zoomedMin);
    QTest::keyClick(view, Qt::Key_Minus);
    EXPECT_NEAR(time->max() - time->min(), max - min, (max - min) * 1e-6);

    // A rectangle over the left half of the plot zooms into that half.
    const QRectF plot = view->chart()->plotArea();
    // The corners are inset by one pixel to keep the drag inside the plot. Half the width should
    // leave about half the span, and the check below allows up to 0.6 of it.
    const QPoint from = view->mapFromScene(plot.topLeft() + QPointF(1, 1));
    const QPoint to = view->mapFromScene(QPointF(plot.center().x(), plot.bottom() - 1));
    // A graphics view takes its mouse input on the viewport, so the events go there in viewport
    // coordinates. The last argument lists the buttons still down after the event, which is why
    // the release passes none.
    const auto send = [view](QEvent::Type type, const QPoint &at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_LT(time->max() - time->min(), (max - min) * 0.6);

    // Unlike the minus key, the double click must restore both ends of the range and not just its
    // width.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->viewport()->rect().center());
    EXPECT_NEAR(time->min(), min, (max - min) * 1e-6);
    EXPECT_NEAR(time->max(), max, (max - min) * 1e-6);
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DriveDynamics, AngularKitInDegreesAndDisabledOutOfEstop)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    DeviceDelegat *d = r.facade();
    // The axis type is changed through the facade and awaited before the dialog is built, so the
    // dialog finds an angular kit from the start.
    Q_EMIT d->setAxisType_SIG(1, axAngular);
    ASSERT_TRUE(waitUntil([&] { return d->getAxisType(1) == axAngular; }));
    MotorTuning dialog(ipKit(1), nullptr, r.engine());
    // This dialog lives on the stack. Were it to delete itself on close, the same object would be
    // destroyed twice.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(child<QLabel>(&dialog, "lbScaleUnits")->text(), QStringLiteral("Steps/deg"));
    // The model keeps angular values in radians. Its 8 rad/s is shown as 8 * 180 / pi = 458.37
    // degrees per second, and a typed 90 goes out as pi/2.
    EXPECT_EQ(child<QLineEdit>(&dialog, "edVelocity")->text(), QString::number(8 * 180 / kPi, 'f', 2));
    QSignalSpy velSent(d, &DeviceDelegat::setMotionKitVelocityLimit_SIG);
    QSignalSpy scaleSent(d, &DeviceDelegat::setMotionKitStepsPerUnit_SIG);
    typeInto(child<QLineEdit>(&dialog, "edVelocity"), QStringLiteral("90"));
    ASSERT_EQ(velSent.count(), 1);
    EXPECT_NEAR(velSent[0][1].toDouble(), kPi / 2, 1e-12);
    // A scale is steps per unit, so it converts the other way round from a velocity: 100 steps per
    // degree times 180/pi gives 5729.578 steps per radian.
    typeInto(child<QLineEdit>(&dialog, "edScale"), QStringLiteral("100"));
    ASSERT_EQ(scaleSent.count(), 1);
    EXPECT_NEAR(scaleSent[0][1].toDouble(), 5729.578, 1e-3);

    ASSERT_TRUE(r.setState(Idle));
    EXPECT_FALSE(child<QLineEdit>(&dialog, "edVelocity")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&dialog, "applyB")->isEnabled());
}

TEST(MotionKitPage, WindowsInPercentAndSetAllWithTheTypedValue)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    auto *modules = w->findChild<ModulesConfWidget *>();
    ASSERT_NE(modules, nullptr);
    ASSERT_GE(modules->tabWidget()->count(), 1);
    EXPECT_EQ(modules->tabWidget()->tabText(0), QStringLiteral("Zerbin-IP"));
    MkConfWidget *page = nullptr;
    // Pages are picked by the kit they edit, which keeps the test independent of the order in
    // which findChildren returns them.
    for (MkConfWidget *p : w->findChildren<MkConfWidget *>()) {
        if (p->kit() == ipKit(2))
            page = p;
    }
    ASSERT_NE(page, nullptr);

    QSignalSpy warnSent(d, &DeviceDelegat::setMotionKitHomeSurroundIndexWarning_SIG);
    auto *warn = child<QLineEdit>(page, "hmSurrIndWarnLE");
    // The field may be disabled for this kit, and then it takes no typing. The percentage refers
    // to one half: 50 is sent as 0.5 * 0.5 = 0.25, and the 0.15 the model keeps is shown as 0.15 /
    // 0.5 = 30 percent.
    if (warn->isEnabled()) {
        typeInto(warn, QStringLiteral("50"));
        ASSERT_EQ(warnSent.count(), 1);
        EXPECT_DOUBLE_EQ(warnSent[0][1].toDouble(), 0.25);
        // The device model keeps at most 0.15: its report shows 30.
        EXPECT_TRUE(waitUntil([&] { return warn->text() == QLatin1String("30"); }));
        // Text that is not a number sends nothing and is replaced by the last reported value, here
        // the limited 30 and not the 50 typed before.
        typeInto(warn, QStringLiteral("abc"));
        EXPECT_EQ(warnSent.count(), 1);
        EXPECT_EQ(warn->text(), QStringLiteral("30"));
    }

    QSignalSpy delaySent(d, &DeviceDelegat::setMotionKitEnableDelay_SIG);
    auto *delay = child<QLineEdit>(page, "enableDelayLE");
    const QString before = delay->text();
    // The delay is a whole number of its unit, so a fraction is refused and the old text put back.
    typeInto(delay, QStringLiteral("1.5"));
    EXPECT_EQ(delaySent.count(), 0);
    EXPECT_EQ(delay->text(), before);

    // "Set all" asks with the typed value and sends it to every kit of the module.
    typeInto(delay, QStringLiteral("120"));
    // Typing 120 has already sent it for this page's own kit. Clearing the spy leaves only what
    // the button sends.
    delaySent.clear();
    QString question;
    answerNextQuestion(QMessageBox::Yes, &question);
    child<QPushButton>(page, "enableDelayB")->click();
    EXPECT_EQ(question, MkConfWidget::enableDelayQuestion(120));
    const int kits = d->getModuleMotionKitsNr(ipKit(0).module);
    ASSERT_GT(kits, 2);
    // One request per kit is expected, in ascending kit order, with the page's own kit among them.
    ASSERT_EQ(delaySent.count(), kits);
    for (int i = 0; i < kits; ++i) {
        EXPECT_EQ(delaySent[i][0].value<MotionKitDescriptor>(), ipKit(i));
        EXPECT_EQ(delaySent[i][1].toInt(), 120);
    }
    // The last kit is checked because its request goes out last. The button turns black when the
    // kits of the module agree on the value.
    EXPECT_TRUE(waitUntil([&] {
        return d->getMotionKitEnableDelay(ipKit(kits - 1)) == 120
               && child<QPushButton>(page, "enableDelayB")->styleSheet().contains(QStringLiteral("black"));
    }));
    // No sends a thing.
    answerNextQuestion(QMessageBox::No, &question);
    child<QPushButton>(page, "enableDelayB")->click();
    EXPECT_EQ(delaySent.count(), kits);

    QPointer<ConfigWindow> guard(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The profile is written some time after the edit, so it is polled for up to 30 seconds. Kit 2
    // stands for the kits here.
    EXPECT_TRUE(waitUntil(
            [] {
                return configValue(QStringLiteral("enableDelay"), QStringLiteral("motionKit_2"))
                       == QLatin1String("120");
            },
            30000));
}

TEST(MotionKitPage, ResetDurationButtonTurnsBlackOnlyWhenTheKitsAreSent)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    // Kit 1 holds another reset duration than the rest of the module: the button is red.
    const int held = d->getMotionKitResetDuration(ipKit(0));
    // Seven is taken off or added so that the result always differs from the held value and never
    // drops below zero: 20 gives 13 and 5 gives 12.
    const int other = held > 7 ? held - 7 : held + 7;
    Q_EMIT d->setMotionKitResetDuration_SIG(ipKit(1), other);
    ASSERT_TRUE(waitUntil([&] { return d->getMotionKitResetDuration(ipKit(1)) == other; }));
    // The window is opened only after the model holds the odd value, so the page has to find the
    // mismatch while it is being built, without a change notice.
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    MkConfWidget *page = nullptr;
    for (MkConfWidget *p : w->findChildren<MkConfWidget *>()) {
        if (p->kit() == ipKit(0))
            page = p;
    }
    ASSERT_NE(page, nullptr);
    auto *button = child<QPushButton>(page, "resetDurationB");
    // The whole style sheet is compared, so any change to its wording in the page has to be
    // repeated here.
    const auto red = [button] {
        return button->styleSheet() == QLatin1String("QPushButton {color: red;}");
    };
    ASSERT_TRUE(red());

    QSignalSpy sent(d, &DeviceDelegat::setMotionKitResetDuration_SIG);
    QString question;
    // No: nothing is sent and the button keeps its colour.
    answerNextQuestion(QMessageBox::No, &question);
    button->click();
    EXPECT_EQ(question, MkConfWidget::resetDurationQuestion(held));
    EXPECT_EQ(sent.count(), 0);
    EXPECT_TRUE(red());
    // Yes: every kit of the module is sent the value and the button is black at once.
    answerNextQuestion(QMessageBox::Yes, &question);
    button->click();
    // The count is read straight after the click, with no wait: the requests leave while the click
    // is being handled. The model's own answer for kit 1 is awaited separately below.
    EXPECT_EQ(sent.count(), d->getModuleMotionKitsNr(ipKit(0).module));
    EXPECT_EQ(button->styleSheet(), QStringLiteral("QPushButton {color: black;}"));
    EXPECT_TRUE(waitUntil([&] { return d->getMotionKitResetDuration(ipKit(1)) == held; }));

    QPointer<ConfigWindow> guard(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// The controller goes while the "for all motion kits" question of its page is open: the Modules
// page is put back to its notice inside the question's event loop, and the page that asked is
// gone when the operator answers Yes. Nothing is sent, and nothing of the gone page is touched.
TEST(MotionKitPage, ADisconnectionWhileTheQuestionForAllKitsIsOpenSendsNothing)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    MkConfWidget *page = nullptr;
    for (MkConfWidget *p : w->findChildren<MkConfWidget *>()) {
        if (p->kit() == ipKit(0))
            page = p;
    }
    ASSERT_NE(page, nullptr);
    // The guarded pointer turns null when the page is destroyed, so it can be polled without
    // touching the page itself.
    QPointer<MkConfWidget> asked(page);
    auto *button = child<QPushButton>(page, "resetDurationB");
    QSignalSpy sent(d, &DeviceDelegat::setMotionKitResetDuration_SIG);
    bool disconnected = false;
    bool pageGone = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A fatal assertion inside a lambda leaves only the lambda. The test goes on, and the two
        // flags, still false, report the failure after the click.
        ASSERT_NE(box, nullptr) << "no question";
        // Inside the question's loop: the controller goes and its pages go back to the notice.
        disconnected = r.rig.disconnect();
        // This wait runs its own event processing within the question's loop, which lets the page
        // be replaced while the click that opened the question is still on the stack.
        pageGone = waitUntil([&] { return asked.isNull(); }, 30000);
        // The box is used after the page has gone, so this works only as long as the page does not
        // own the box.
        box->button(QMessageBox::Yes)->click();
    });
    button->click();
    EXPECT_TRUE(disconnected);
    EXPECT_TRUE(pageGone) << "the page was not replaced while the question was open";
    EXPECT_EQ(sent.count(), 0);
    EXPECT_TRUE(w->findChildren<MkConfWidget *>().isEmpty());

    QPointer<ConfigWindow> guard(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(ModulesPage, EmptyWithoutAControllerAndKitTabsWithOne)
{
    settingstest::Rig r;
    {
        // The scope destroys this widget before the connection is made, so the tab count belongs
        // to a widget that never met a controller.
        ModulesConfWidget none(nullptr, r.engine());
        EXPECT_EQ(none.tabWidget()->count(), 0);
    }
    ASSERT_TRUE(r.rig.connect());
    ModulesConfWidget modules(nullptr, r.engine());
    ASSERT_GE(modules.tabWidget()->count(), 1);
    auto *ip = qobject_cast<ModuleConfWidget *>(modules.tabWidget()->widget(0));
    ASSERT_NE(ip, nullptr);
    const int channels = r.facade()->getModuleEncoderChannelsNr(ModuleDescriptor(SysModuleIP, 0));
    // The encoder tab exists only when the module reports encoder channels, so the expected number
    // of tabs is worked out from the model.
    ASSERT_EQ(ip->tabWidget()->count(), channels > 0 ? 3 : 2);
    EXPECT_EQ(ip->tabWidget()->tabText(0), QStringLiteral("Motion Kits"));
    EXPECT_EQ(ip->tabWidget()->tabText(1), QStringLiteral("IO Signals"));
    if (channels > 0) {
        EXPECT_EQ(ip->tabWidget()->tabText(2), QStringLiteral("Encoders"));
        auto *encoders = static_cast<ModuleEncsConfigWidget *>(ip->tabWidget()->widget(2));
        ASSERT_EQ(encoders->tabWidget()->count(), channels);
        EXPECT_EQ(encoders->tabWidget()->tabText(channels - 1), QStringLiteral("Channel %1").arg(channels - 1));
    }
    // The static casts rest on the tab order checked above: 0 holds the kits, 1 the signals and 2
    // the encoders. A reordering must be followed here, for the cast itself would not notice it.
    auto *kits = static_cast<MksConfWidget *>(ip->tabWidget()->widget(0));
    const int n = r.facade()->getModuleMotionKitsNr(ModuleDescriptor(SysModuleIP, 0));
    ASSERT_EQ(kits->tabWidget()->count(), n);
    EXPECT_EQ(kits->tabWidget()->tabText(0), QStringLiteral("MotionKit 0"));
    EXPECT_EQ(kits->tabWidget()->tabText(n - 1), QStringLiteral("MotionKit %1").arg(n - 1));
    // Every probe input, captioned with its index.
    for (IOSignalCfgWidget *e : ip->tabWidget()->widget(1)->findChildren<IOSignalCfgWidget *>()) {
        EXPECT_EQ(e->signal().functionId, iofnProbe);
        EXPECT_TRUE(e->title().endsWith(QStringLiteral("[%1]").arg(e->signal().index))) << qPrintable(e->title());
    }
    // The kit pages and the probe editors follow E-stop; the containers do not.
    ASSERT_TRUE(r.setState(Idle));
    // Disabling single pages and not the tab widgets keeps the tabs selectable, so settings can
    // still be read outside E-stop.
    EXPECT_FALSE(kits->tabWidget()->widget(0)->isEnabled());
    EXPECT_FALSE(ip->tabWidget()->widget(1)->isEnabled());
    EXPECT_TRUE(modules.isEnabled());
}

TEST(IoPinSelector, ListsPortsAndAnnouncesOnlyTheOperatorsChoice)
{
    settingstest::Rig r;
    IOPinCfgWidget unconnected;
    unconnected.loadPorts(r.facade());
    EXPECT_EQ(child<QComboBox>(&unconnected, "cbPort")->count(), 1);

    ASSERT_TRUE(r.rig.connect());
    IOPinCfgWidget selector;
    selector.loadPorts(r.facade());
    auto *port = child<QComboBox>(&selector, "cbPort");
    auto *pin = child<QComboBox>(&selector, "cbPin");
    ASSERT_GT(port->count(), 1);
    EXPECT_EQ(port->itemText(0), QStringLiteral("Disabled"));
    // The search starts at 1 because entry 0 is the fixed Disabled choice and not a port.
    for (int i = 1; i < port->count(); ++i)
        EXPECT_FALSE(port->itemText(i).startsWith(QStringLiteral("Zerbin-TST"))) << qPrintable(port->itemText(i));
    // The spy is attached after the ports are loaded, so announcements counted from here come from
    // selections.
    QSignalSpy announced(&selector, &IOPinCfgWidget::pinDescChanged_SIG);

    // The first digital input port.
    int digitalIn = -1;
    for (int i = 1; i < port->count() && digitalIn < 0; ++i) {
        if (port->itemText(i).endsWith(QStringLiteral(" Dig In")))
            digitalIn = i;
    }
    ASSERT_GT(digitalIn, 0);
    // Setting the index in code raises the same change signal as a pick by hand and stands in for
    // the operator. Choosing a port also refills the pin list, yet the two together may announce
    // only once.
    port->setCurrentIndex(digitalIn);
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(pin->itemText(0), QStringLiteral("Input 0"));
    // The pin list starts with Input 0, so for a port the list index equals the pin number.
    pin->setCurrentIndex(2);
    ASSERT_EQ(announced.count(), 2);
    const auto chosen = announced.last()[0].value<IOPinDescriptor>();
    EXPECT_EQ(chosen.pinNr, 2);
    EXPECT_EQ(chosen.port.portType, DigitalPort);
    EXPECT_EQ(chosen.port.portDirection, InputPort);

    // Disabled is announced as a descriptor with pin number -1, and the pin list is locked because
    // there is nothing left to choose.
    port->setCurrentIndex(0);
    ASSERT_EQ(announced.count(), 3);
    EXPECT_EQ(announced.last()[0].value<IOPinDescriptor>().pinNr, -1);
    EXPECT_FALSE(pin->isEnabled());

    // Presetting refills the lists and announces nothing.
    selector.setIOPin(chosen);
    EXPECT_EQ(port->currentIndex(), digitalIn);
    EXPECT_EQ(pin->currentIndex(), 2);
    EXPECT_TRUE(pin->isEnabled());
    EXPECT_EQ(announced.count(), 3);
}

TEST(EncoderPage, FollowsItsOwnChannelAndSendsTheRecordWithTheTypedCount)
{
    // The simulated controllers have no encoder channels: the page runs on the facade's records.
    settingstest::Rig r;
    DeviceDelegat *d = r.facade();
    const ModuleDescriptor module(SysModuleENC, 0);
    ModuleEncConfigWidget page(module, 1, nullptr, r.engine());
    auto *ppr = child<QLineEdit>(&page, "pprLE");
    EXPECT_TRUE(ppr->text().isEmpty()); // the facade's default record names no module

    ModEncChannelCfg mine;
    mine.module = module;
    mine.channel = 1;
    mine.pulsesPerRev = 4000;
    mine.reverseDirection = true;
    Q_EMIT d->encoderChannelConfigChanged_SIG(mine);
    EXPECT_EQ(ppr->text(), QStringLiteral("4000"));
    // Each of the two foreign records differs from the page's own in just one part of the key,
    // channel or module. Their counts 1 and 2 would show which of them had wrongly been taken.
    ModEncChannelCfg otherChannel = mine;
    otherChannel.channel = 0;
    otherChannel.pulsesPerRev = 1;
    ModEncChannelCfg otherModule = mine;
    otherModule.module = ModuleDescriptor(SysModuleENC, 1);
    otherModule.pulsesPerRev = 2;
    Q_EMIT d->encoderChannelConfigChanged_SIG(otherChannel);
    Q_EMIT d->encoderChannelConfigChanged_SIG(otherModule);
    EXPECT_EQ(ppr->text(), QStringLiteral("4000"));

    QSignalSpy sent(d, &DeviceDelegat::setEncoderChannelConfig_SIG);
    typeInto(ppr, QStringLiteral("1.5"));
    EXPECT_EQ(sent.count(), 0);
    // Zero and negative counts are passed on as typed; the page demands only a whole number. With
    // 1.5 refused, the three values make three sends in total.
    for (const int count : {2500, 0, -5}) {
        typeInto(ppr, QString::number(count));
        ASSERT_FALSE(sent.isEmpty());
        const auto cfg = sent.last()[0].value<ModEncChannelCfg>();
        EXPECT_EQ(cfg.pulsesPerRev, count);
        // The rest of the record as the device model holds it.
        const ModEncChannelCfg held = d->getEncoderChannelConfig(module, 1);
        EXPECT_EQ(cfg.channel, held.channel);
        EXPECT_EQ(cfg.reverseDirection, held.reverseDirection);
    }
    EXPECT_EQ(sent.count(), 3);
    ASSERT_TRUE(r.setState(Idle));
    EXPECT_FALSE(ppr->isEnabled());
}

} // namespace
