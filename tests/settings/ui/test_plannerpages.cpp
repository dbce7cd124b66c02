/*
 * Drives the tangential axis and motion planner settings pages against an engine run by the test
 * rig, typing and clicking as an operator would. Both angle tests check one rule from its two
 * sides: the CV stop angle stays above the tangential lift angle, and the field being edited is
 * the one that gives way. Pages show degrees, while the engine keeps radians and stores the lift
 * as pi minus the angle. Requests are signals, so spies count what a page sends and waitUntil
 * polls until the engine has taken it. Tests that need axis A connect first, then configure the
 * machine, then call rotaryAxisA.
 */
#include "settings/configwindow.h"
#include "settings/cvanglewidget.h"
#include "settings/motionplannerpage.h"
#include "settings/tangentialpage.h"
#include "settings/ui/settingsrig.h"

#include "base/mathconstants.h"
#include "device/devicedelegat.h"
#include "diagnostics/ui/animatedwarningwidget.h"
#include "params/params.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using settingstest::child;
using settingstest::configValue;
using settingstest::typeInto;
using testutil::waitUntil;

namespace {

constexpr double kDeg = kPi / 180;

// Axis A angular and enabled on the simulator's kit 3, besides X, Y, Z.
bool rotaryAxisA(settingstest::Rig &r)
{
    DeviceDelegat *d = r.facade();
    // Kit, type and enable travel as three separate requests. The wait below polls type and
    // enable, not the kit.
    Q_EMIT d->setAxisMotionKitDesc_SIG(3, enginetest::simKit(3), true);
    Q_EMIT d->setAxisType_SIG(3, axAngular);
    Q_EMIT d->setAxisEnable_SIG(3, true);
    return waitUntil([d] { return d->getAxisType(3) == axAngular && d->getAxisEnable(3); });
}

// Sets an engine angle through its request and waits for the engine to keep it.
bool engineAngles(Engine *e, double cvStopDeg, double liftDeg)
{
    // The lift is stored as its supplement: 30 degrees goes out as pi - 30°, which is 150° in
    // radians.
    Q_EMIT e->setMinUpRotSegAngle_SIG(kPi - liftDeg * kDeg);
    Q_EMIT e->setMinPolyAngle_SIG(cvStopDeg * kDeg);
    return waitUntil([&] {
        return std::fabs(e->getMinPolyAngle() - cvStopDeg * kDeg) < 1e-9
               && std::fabs(e->getMinUpRotSegAngle() - (kPi - liftDeg * kDeg)) < 1e-9;
    });
}

// Returns the first visible message box among all descendants, or null if none is showing. Boxes
// that were closed but still exist as children are skipped.
QMessageBox *openWarning(QWidget *w)
{
    for (QMessageBox *b : w->findChildren<QMessageBox *>()) {
        if (b->isVisible())
            return b;
    }
    return nullptr;
}

TEST(TangentialAxisPage, EnablingIsCheckedAndSwitchingOffIsNot)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    TangentialAxisConfWidget page(nullptr, e);
    page.show();
    auto *box = child<QCheckBox>(&page, "cbEnable");
    // The spy records what the page emits, whether or not the engine has acted on it yet.
    QSignalSpy enableSent(e, &Engine::enableRotAxis_SIG);

    // Axis A linear: refused, the box shows the engine's state again.
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(enableSent.count(), 0);
    QMessageBox *warning = openWarning(&page);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text(), QStringLiteral("Set Axis A as rotary axis first."));
    warning->accept();

    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    ASSERT_TRUE(rotaryAxisA(r));
    // A CV stop of 120 degrees makes 119 the highest lift angle the page accepts further down.
    ASSERT_TRUE(engineAngles(e, 120, 30));
    box->click();
    // An assertion that ends the test, because the next line indexes the first recorded signal.
    ASSERT_EQ(enableSent.count(), 1);
    EXPECT_TRUE(enableSent[0][0].toBool());
    // The lift rows follow the engine's report.
    ASSERT_TRUE(waitUntil([&] { return child<QLineEdit>(&page, "edLiftUpAngle")->isEnabled(); }));
    EXPECT_TRUE(e->isTangentialAxisEnabled());

    // A lift angle above the CV stop angle is limited to one degree below it, with a warning.
    auto *angle = child<QLineEdit>(&page, "edLiftUpAngle");
    QSignalSpy liftSent(e, &Engine::setMinUpRotSegAngle_SIG);
    typeInto(angle, QStringLiteral("130"));
    ASSERT_EQ(liftSent.count(), 1);
    // 130 is cut to 120 - 1 = 119 degrees and sent as pi - 119°, that is 61° in radians.
    EXPECT_NEAR(liftSent[0][0].toDouble(), kPi - 119 * kDeg, 1e-12);
    EXPECT_EQ(angle->text(), QStringLiteral("119.00"));
    // The fading warning of the settings pages, held for five seconds.
    auto *wrnAng = child<AnimatedWarningWidget>(&page, "wrnAng");
    EXPECT_EQ(wrnAng->text(), QStringLiteral("Tangential Lift angle has to be lower than CV stop angle.\n"
                                             "Lift angle set to: 119.0"));
    EXPECT_NE(wrnAng->state(), AnimatedWarningWidget::Hidden);
    EXPECT_EQ(wrnAng->holdTime(), 5000);
    // Just above the limit (less than 1e-4 rad): limited without a warning.
    wrnAng->showWarning(QStringLiteral("-"), 0);
    // 119.005 is 0.005 degrees over the limit, about 8.7e-5 rad, so it falls inside the silent
    // margin.
    typeInto(angle, QStringLiteral("119.005"));
    EXPECT_EQ(angle->text(), QStringLiteral("119.00"));
    // The placeholder text is still there, so no new warning has replaced it.
    EXPECT_EQ(wrnAng->text(), QStringLiteral("-"));

    // Switching off goes out without any check.
    enableSent.clear();
    box->click();
    ASSERT_EQ(enableSent.count(), 1);
    EXPECT_FALSE(enableSent[0][0].toBool());
    EXPECT_TRUE(waitUntil([&] { return !e->isTangentialAxisEnabled(); }));
}

TEST(MotionPlannerPage, CvStopAngleIsKeptAboveTheLiftAngleAndDrawn)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    ASSERT_TRUE(rotaryAxisA(r));
    // With the lift at 40 degrees, the lowest CV stop angle the page will keep is 41.
    ASSERT_TRUE(engineAngles(e, 120, 40));
    Q_EMIT e->enableRotAxis_SIG(true);
    ASSERT_TRUE(waitUntil([&] { return e->isTangentialAxisEnabled(); }));

    // Created on the heap because the window deletes itself after closing, which the guard below
    // confirms.
    auto *w = new ConfigWindow(nullptr, e);
    w->show();
    auto *page = w->findChild<MotionPlannerCfgWidget *>();
    ASSERT_NE(page, nullptr);
    auto *cv = child<QLineEdit>(page, "edCVStopAboveAngle");
    EXPECT_TRUE(waitUntil([&] { return page->visualisation()->tangAxisEnabled(); }));
    EXPECT_NEAR(page->visualisation()->cvStopAboveAngle(), 120, 1e-9);
    // The drawing works in degrees and with the plain lift angle: the stored 140° supplement comes
    // back as 40.
    EXPECT_NEAR(page->visualisation()->tangAxisLiftUpAngle(), 40, 1e-9);

    QSignalSpy cvSent(e, &Engine::setMinPolyAngle_SIG);
    typeInto(cv, QStringLiteral("30"));
    ASSERT_EQ(cvSent.count(), 1);
    EXPECT_NEAR(cvSent[0][0].toDouble(), 41 * kDeg, 1e-12);
    EXPECT_EQ(cv->text(), QStringLiteral("41.00"));
    auto *wrnCV = child<AnimatedWarningWidget>(page, "wrnCV");
    EXPECT_EQ(wrnCV->text(), QStringLiteral("CV Stop angle has to be greater than Tangential Lift angle.\n"
                                            "CV Stop angle set to: 41.00"));
    EXPECT_NE(wrnCV->state(), AnimatedWarningWidget::Hidden);
    EXPECT_EQ(wrnCV->holdTime(), 5000);
    // Faded in fully, it holds: the picture shows the icon and both lines.
    ASSERT_TRUE(waitUntil([&] { return wrnCV->state() == AnimatedWarningWidget::Holding; }));
    EXPECT_DOUBLE_EQ(wrnCV->opacity(), 1.0);
    EXPECT_TRUE(page->grab().save(testutil::artefactPath(QStringLiteral("settings-motion-planner-warning.png"))));
    EXPECT_TRUE(waitUntil([&] { return std::fabs(page->visualisation()->cvStopAboveAngle() - 41) < 1e-6; }));

    // 135 lies above the limit of 41, so it is kept as typed. It is also the value looked for in
    // the profile at the end.
    typeInto(cv, QStringLiteral("135"));
    EXPECT_TRUE(waitUntil([&] { return cv->text() == QLatin1String("135.00"); }));

    // The first show of the page starts the tour once; the button waits for its end.
    w->showPage(page);
    EXPECT_TRUE(waitUntil([&] { return page->visualisation()->isAnimationRunning(); }, 30000));
    EXPECT_FALSE(child<QPushButton>(page, "btnVisAnimTrig")->isEnabled());

    QPointer<ConfigWindow> guard(w);
    w->close();
    // No event loop runs here to carry out the deferred deletion, so it is flushed by hand before
    // the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(waitUntil(
            [] {
                // A missing or unreadable entry leaves ok false, so polling goes on until the file
                // holds 135 degrees in radians, about 2.356.
                bool ok = false;
                const double v = configValue(QStringLiteral("minPolyAngle")).toDouble(&ok);
                return ok && std::fabs(v - 135 * kDeg) < 1e-9;
            },
            30000));
}

TEST(MotionPlannerPage, ReturnPositionsInDegreesOnRotaryAxesAndOnlyWhenStopped)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    ASSERT_TRUE(rotaryAxisA(r));
    MotionPlannerCfgWidget page(nullptr, e);
    Params *params = e->getParams();
    // Each position's label, by the form's names, stands beside its field.
    const char *const fields[2][6] = {{"G28xLE", "G28yLE", "G28zLE", "G28aLE", "G28bLE", "G28cLE"},
                                      {"G30xLE", "G30yLE", "G30zLE", "G30aLE", "G30bLE", "G30cLE"}};
    const char *const labels[2][6] = {{"label", "label_3", "label_4", "label_5", "label_6", "label_7"},
                                      {"label_8", "label_9", "label_10", "label_11", "label_12", "label_13"}};
    for (int which = 0; which < 2; ++which) {
        for (int i = 0; i < 6; ++i) {
            auto *field = child<QLineEdit>(&page, fields[which][i]);
            ASSERT_NE(field, nullptr);
            QWidget *label = nullptr;
            // The page can hold several form layouts, and labelForField gives null for those
            // without this field, so each one is asked.
            for (QFormLayout *form : page.findChildren<QFormLayout *>()) {
                if (QWidget *l = form->labelForField(field))
                    label = l;
            }
            ASSERT_NE(label, nullptr) << fields[which][i];
            EXPECT_EQ(label->objectName(), QLatin1String(labels[which][i]));
            EXPECT_EQ(qobject_cast<QLabel *>(label)->text(), QString(QLatin1Char("XYZABC"[i])));
        }
    }
    page.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.grab().save(testutil::artefactPath(QStringLiteral("motion-planner-page.png"))));

    // setText does not emit editingFinished. The 10 is stored when the edit of A below finishes,
    // which shows that one commit takes the other fields of the position too.
    child<QLineEdit>(&page, "G28xLE")->setText(QStringLiteral("10"));
    typeInto(child<QLineEdit>(&page, "G28aLE"), QStringLiteral("90"));
    EXPECT_DOUBLE_EQ(params->getG28HomePos().value(0), 10);
    // Index 3 is the rotary axis A, so 90 degrees is stored as pi/2, while X at index 0 keeps its
    // number unconverted.
    EXPECT_NEAR(params->getG28HomePos().value(3), kPi / 2, 1e-9);
    EXPECT_EQ(child<QLineEdit>(&page, "G28aLE")->text(), QStringLiteral("90.0000"));

    // One field that is no number: all six show the stored position; nothing is sent.
    typeInto(child<QLineEdit>(&page, "G28yLE"), QStringLiteral("y"));
    EXPECT_EQ(child<QLineEdit>(&page, "G28yLE")->text(), QStringLiteral("0.0000"));
    EXPECT_EQ(child<QLineEdit>(&page, "G28xLE")->text(), QStringLiteral("10.0000"));

    // Out of E-stop and Idle: refused with the warning, the typed text stays.
    ASSERT_TRUE(r.setState(JOG));
    QSignalSpy warnings(e, &Engine::warning_SIG);
    auto *g30x = child<QLineEdit>(&page, "G30xLE");
    g30x->setText(QStringLiteral("5"));
    // setText clears the modified flag, so it is set again to make the text count as the
    // operator's edit before editingFinished is emitted by hand.
    g30x->setModified(true);
    Q_EMIT g30x->editingFinished();
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings[0][0].toString(), QStringLiteral("Device not in estop or idle state"));
    EXPECT_DOUBLE_EQ(params->getG30HomePos().value(0), 0);
    EXPECT_EQ(g30x->text(), QStringLiteral("5"));
}

} // namespace
