/*
 * Exercises the handwheel page, both alone and inside the settings window. BoundPage connects the
 * page to the facade in a known state: switched on, base increment 0.001. An edit leaves the page
 * as a signal, the model decides what it keeps, and its answer refreshes the fields, so most
 * checks look first at a spy and then wait for the text. The three increment fields are views of
 * one base value, at 1, 10 and 100 times. Further tests cover the default assignment, the encoder
 * signals shared by the axes, and the engine states in which edits are refused.
 */
#include "settings/configwindow.h"
#include "settings/mpgpage.h"
#include "settings/ui/settingsrig.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "engine/engine.h"
#include "machine/iofunction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using settingstest::child;
using settingstest::configValue;
using settingstest::typeInto;
using testutil::waitUntil;

namespace {

// Answers the next question box with the given button once it is shown.
void answerMpgDefaultsQuestion(QMessageBox::StandardButton button, bool *asked)
{
    // The wait runs inside the timer callback, so the box may appear up to five seconds after the
    // callback starts. It must be armed before the click, because the click blocks until the box
    // is closed.
    QTimer::singleShot(0, [button, asked] {
        const bool found = waitUntil(
                [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        // The box is looked up again because the wait has processed events in the meantime and
        // kept no pointer.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!found || !box)
            return;
        *asked = box->text() == QLatin1String("Are you sure to overwrite existing MPG configuration?")
                 && box->windowTitle() == QLatin1String("Confirm");
        // The button is pressed even if the wording did not match: an open box would hold up the
        // test, whereas a false flag just fails it. Callers set the flag to false beforehand, as
        // it stays untouched when no box appears.
        box->button(button)->click();
    });
}

IOSignalDescriptor encoderOf(int axis)
{
    // Each call creates a new owner object. The comparisons in the tests therefore count on
    // descriptors being equal by content, not by the address of their owner.
    return IOSignalDescriptor(iofnMPGEncPosition, 0, std::make_shared<const MPGMotionControllerDescriptor>(axis));
}

// A bound page on a connected simulator with the handwheel switched on and its increment known.
struct BoundPage
{
    explicit BoundPage(settingstest::Rig &r) : rig(r), page(nullptr, r.engine())
    {
        // The model is brought to the known state before setupWidget, so the page reads these
        // values while binding and the tests need not wait for a first refresh.
        DeviceDelegat *d = r.facade();
        Q_EMIT d->mpgCtlSetEnable_SIG(true);
        Q_EMIT d->mpgCtlSetIncrementValue_SIG(0.001);
        // A fatal assertion returns from the function and cannot be used in a constructor, hence
        // the non-fatal one; a failure is reported and the set-up carries on.
        EXPECT_TRUE(waitUntil([d] { return d->isMPGEnabled() && d->getMPGIncrementValue() == 0.001; }));
        page.setupWidget(d);
        page.show();
        for (int i = 0; i < 3; ++i)
            inc[i] = child<QLineEdit>(&page, i == 0   ? "edMPGIncrement_x1"
                                             : i == 1 ? "edMPGIncrement_x10"
                                                      : "edMPGIncrement_x100");
    }
    // The body of a destructor runs before the members are destroyed, so the device settles while
    // the page still exists.
    ~BoundPage() { rig.settleDevice(); }
    QStringList shown() const { return {inc[0]->text(), inc[1]->text(), inc[2]->text()}; }

    // Held by reference, so the rig has to be declared before the BoundPage in each test.
    settingstest::Rig &rig;
    MPGConfigWidget page;
    QLineEdit *inc[3] = {};
};

TEST(MPGPage, NumberFormOfTheIncrements)
{
    // Six significant digits without trailing zeros: 123456 just fits, 1234567 is rounded into an
    // exponent, and the rounding error of 0.1 + 0.2 disappears. Below 0.0001 the exponent form
    // takes over.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{0.001, "0.001"},         {0.00001, "1e-05"}, {0.0001, "0.0001"}, {123456, "123456"},
                 {1234567, "1.23457e+06"}, {0.1 + 0.2, "0.3"}, {10, "10"},         {0.5, "0.5"}};
    for (const auto &c : cases)
        EXPECT_EQ(MPGConfigWidget::incrementText(c.value), QLatin1String(c.text)) << c.value;
}

TEST(MPGPage, IncrementFieldsSendTheBaseIncrementAndShowWhatTheModelKeeps)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    BoundPage p(r);
    EXPECT_EQ(p.shown(), QStringList({"0.001", "0.01", "0.1"}));
    QSignalSpy sent(&p.page, &MPGConfigWidget::setMPGIncrementValue_SIG);
    const struct
    {
        int field;
        const char *typed;
        double sent;
        QStringList shown;
    } accepted[] = {{1, "0.05", 0.005, {"0.005", "0.05", "0.5"}},
                    {2, "1", 0.01, {"0.01", "0.1", "1"}},
                    {0, "0.000001", 1e-6, {"1e-05", "0.0001", "0.001"}},
                    {0, " 2e-3 ", 0.002, {"0.002", "0.02", "0.2"}}};
    for (const auto &c : accepted) {
        sent.clear();
        typeInto(p.inc[c.field], QString::fromLatin1(c.typed));
        ASSERT_EQ(sent.count(), 1) << c.typed;
        EXPECT_DOUBLE_EQ(sent[0][0].toDouble(), c.sent) << c.typed;
        EXPECT_TRUE(waitUntil([&] { return p.shown() == c.shown; }))
                << c.typed << " " << qPrintable(p.shown().join(' '));
    }

    // Refused: the x100 field shows 100 times the kept increment again, the others stay.
    Q_EMIT r.facade()->mpgCtlSetIncrementValue_SIG(0.001);
    ASSERT_TRUE(waitUntil([&] { return p.shown() == QStringList({"0.001", "0.01", "0.1"}); }));
    // Text set in code serves as a marker: if a refusal in the x100 field refreshed the other
    // fields too, this word would be overwritten.
    p.inc[0]->setText(QStringLiteral("typed"));
    // Besides zero, negatives and words, the list holds texts that a number parser may accept or
    // overflow on: inf, nan and 1e999.
    for (const char *text : {"0", "-0.1", "word", "1,5", "", "inf", "nan", "1e999"}) {
        sent.clear();
        typeInto(p.inc[2], QString::fromLatin1(text));
        EXPECT_EQ(sent.count(), 0) << text;
        EXPECT_EQ(p.inc[2]->text(), QStringLiteral("0.1")) << text;
        EXPECT_EQ(p.inc[0]->text(), QStringLiteral("typed")) << text;
        EXPECT_EQ(p.inc[1]->text(), QStringLiteral("0.01")) << text;
    }
    // Leaving a field the operator did not change sends nothing.
    sent.clear();
    // Return ends editing even when nothing was changed, so the page has to tell a real edit from
    // a mere visit to the field.
    p.inc[1]->setFocus();
    QTest::keyClick(p.inc[1], Qt::Key_Return);
    EXPECT_EQ(sent.count(), 0);
}

TEST(MPGPage, EnableFlagOpensThePageAndUnitsFollowTheModel)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    BoundPage p(r);
    auto *enable = child<QCheckBox>(&p.page, "cbZerbinMPGEnable");
    const auto others = [&] {
        return QList<QWidget *>{child<QWidget>(&p.page, "tabWidgetMPGIOCfg"), child<QWidget>(&p.page, "btnMPGDefaults"),
                                child<QWidget>(&p.page, "gbMPGIncrements")};
    };
    EXPECT_TRUE(enable->isChecked());
    for (QWidget *w : others())
        EXPECT_TRUE(w->isEnabled()) << qPrintable(w->objectName());

    QSignalSpy sent(&p.page, &MPGConfigWidget::setMPGEnable_SIG);
    QTest::mouseClick(enable, Qt::LeftButton);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_FALSE(sent[0][0].toBool());
    ASSERT_TRUE(waitUntil([d] { return !d->isMPGEnabled(); }));
    // The page follows the model's notice and not the click, so one widget is awaited; the others
    // must change together with it.
    EXPECT_TRUE(waitUntil([&] { return !others()[0]->isEnabled(); }));
    for (QWidget *w : others())
        EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
    // The box itself has to stay usable, or the handwheel could not be switched on again from this
    // page.
    EXPECT_TRUE(enable->isEnabled());
    EXPECT_FALSE(enable->isChecked());
    // The model's notification sets the box and sends nothing back.
    Q_EMIT d->mpgCtlEnableChanged_SIG(true);
    EXPECT_TRUE(enable->isChecked());
    EXPECT_EQ(sent.count(), 1);

    for (const char *name : {"lbMPGInc1Units", "lbMPGInc10Units", "lbMPGInc100Units"})
        EXPECT_EQ(child<QLabel>(&p.page, name)->text(), d->getNativeUnitsText()) << name;
    const UnitType units = d->getNativeUnits();
    // The unit is switched to whichever one is not in use, so the label has to change whatever the
    // model starts with. The old unit is put back afterwards.
    d->setNativeUnits(units == UNITS_MM ? UNITS_INCH : UNITS_MM);
    EXPECT_TRUE(
            waitUntil([&] { return child<QLabel>(&p.page, "lbMPGInc100Units")->text() == d->getNativeUnitsText(); }));
    EXPECT_EQ(child<QLabel>(&p.page, "lbMPGInc1Units")->text(), d->getNativeUnitsText());
    d->setNativeUnits(units);

    // A second binding changes nothing.
    DeviceDelegat other;
    p.page.setupWidget(&other);
    sent.clear();
    QTest::mouseClick(enable, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([d] { return !d->isMPGEnabled(); }));
    Q_EMIT d->mpgCtlSetEnable_SIG(true);
    EXPECT_TRUE(waitUntil([d] { return d->isMPGEnabled(); }));
}

TEST(MPGPage, UnboundAndWithoutAControllerThePageStillWorks)
{
    settingstest::Rig r;
    MPGConfigWidget page(nullptr, r.engine());
    // Before binding: the form's own texts.
    EXPECT_EQ(child<QLineEdit>(&page, "edMPGIncrement_x10")->text(), QStringLiteral("0.01"));
    EXPECT_EQ(child<QLabel>(&page, "lbMPGInc1Units")->text(), QStringLiteral("Units"));
    // No answer is armed here, so a question box would block the test at this call.
    page.mpgDefaultsClicked_SLOT(); // nothing to send to, no question
    page.setupWidget(r.facade());
    // No controller: the page shows the increment the handwheel holds (read before any
    // connection, as the profile's settings are; its own 0.001 here, no profile read).
    EXPECT_EQ(child<QLineEdit>(&page, "edMPGIncrement_x1")->text(), QStringLiteral("0.001"));
    EXPECT_EQ(child<QLineEdit>(&page, "edMPGIncrement_x100")->text(), QStringLiteral("0.1"));
    EXPECT_EQ(child<QCheckBox>(&page, "cbZerbinMPGEnable")->isChecked(), r.facade()->isMPGEnabled());
}

TEST(MPGPage, DefaultsAskFirstThenSendTheWholeAssignment)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    BoundPage p(r);
    // The assignments are counted at the facade, but the increment at the page, which passes it on
    // through its own signal.
    QSignalSpy assign(d, &DeviceDelegat::setIOSignal_SIG);
    QSignalSpy increment(&p.page, &MPGConfigWidget::setMPGIncrementValue_SIG);

    bool asked = false;
    answerMpgDefaultsQuestion(QMessageBox::No, &asked);
    QTest::mouseClick(child<QPushButton>(&p.page, "btnMPGDefaults"), Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(assign.count(), 0);
    EXPECT_EQ(increment.count(), 0);

    asked = false;
    answerMpgDefaultsQuestion(QMessageBox::Yes, &asked);
    QTest::mouseClick(child<QPushButton>(&p.page, "btnMPGDefaults"), Qt::LeftButton);
    EXPECT_TRUE(asked);
    // Nine select inputs, one request for the encoder input itself and then one for each of twelve
    // axes: 9 + 1 + 12 = 22. Axis 0 therefore appears twice, at positions 9 and 10.
    ASSERT_EQ(assign.count(), 22);
    const ModuleDescriptor mpg(SysModuleMPG, 0);
    const IOFunctionId selects[] = {iofnMPGAxisXSelect,        iofnMPGAxisYSelect,         iofnMPGAxisZSelect,
                                    iofnMPGAxisASelect,        iofnMPGAxisBSelect,         iofnMPGAxisCSelect,
                                    iofnMPGIncrementSelect_x1, iofnMPGIncrementSelect_x10, iofnMPGIncrementSelect_x100};
    // Runs parallel to the list of functions above: the six axis selects take pins 3 to 8 and the
    // increment selects pins 0 to 2. The order of the requests is part of the check.
    const int pins[] = {3, 4, 5, 6, 7, 8, 0, 1, 2};
    const auto mpgOwner = std::make_shared<const MPGControllerDescriptor>();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(assign[i][0].value<IOSignalDescriptor>(), IOSignalDescriptor(selects[i], 0, mpgOwner)) << i;
        EXPECT_EQ(assign[i][1].value<IOPinDescriptor>(),
                  IOPinDescriptor(IOPortDescriptor(mpg, DigitalPort, InputPort), pins[i]))
                << i;
        EXPECT_FALSE(assign[i][2].toBool()) << i;
    }
    // All twelve axis signals share this one pin, because a single wheel drives whichever axis is
    // selected.
    const IOPinDescriptor encoderPin(IOPortDescriptor(mpg, PositionPort, InputPort), 0);
    EXPECT_EQ(assign[9][0].value<IOSignalDescriptor>(), encoderOf(0));
    for (int axis = 0; axis < 12; ++axis) {
        EXPECT_EQ(assign[10 + axis][0].value<IOSignalDescriptor>(), encoderOf(axis)) << axis;
        EXPECT_EQ(assign[10 + axis][1].value<IOPinDescriptor>(), encoderPin) << axis;
        EXPECT_FALSE(assign[10 + axis][2].toBool());
    }
    ASSERT_EQ(increment.count(), 1);
    EXPECT_DOUBLE_EQ(increment[0][0].toDouble(), 0.001);
}

TEST(MPGPage, TheEncoderInputCarriesEveryAxisEncoderSignal)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    BoundPage p(r);
    auto *editor = child<IOSignalCfgWidget>(&p.page, "MPGEncoderInputCfg");
    for (const IOPortDescriptor &port : editor->ports())
        EXPECT_EQ(port.module.moduleType, SysModuleMPG);
    QSignalSpy assign(d, &DeviceDelegat::setIOSignal_SIG);
    QSignalSpy reset(d, &DeviceDelegat::resetIOSignal_SIG);

    // A choice in the editor (the simulator may have no handwheel module: the editor's signal is
    // what the page follows).
    const IOPinDescriptor chosen(IOPortDescriptor(ModuleDescriptor(SysModuleMPG, 1), PositionPort, InputPort), 2);
    // Two emissions imitate one choice in the editor: its request to the facade and the notice the
    // page listens to. The spy thus holds 1 + 12 entries, and the page's own start at index 1.
    Q_EMIT d->setIOSignal_SIG(encoderOf(0), chosen, true); // the editor's own request
    Q_EMIT editor->setIOSignal_SIG(encoderOf(0), chosen, true);
    ASSERT_EQ(assign.count(), 13);
    for (int axis = 0; axis < 12; ++axis) {
        EXPECT_EQ(assign[1 + axis][0].value<IOSignalDescriptor>(), encoderOf(axis)) << axis;
        EXPECT_EQ(assign[1 + axis][1].value<IOPinDescriptor>(), chosen) << axis;
        EXPECT_TRUE(assign[1 + axis][2].toBool());
    }
    // Only the notice is emitted this time, so the twelve resets all come from the page and start
    // at index 0.
    Q_EMIT editor->resetIOSignal_SIG(encoderOf(0));
    ASSERT_EQ(reset.count(), 12);
    EXPECT_EQ(reset[11][0].value<IOSignalDescriptor>(), encoderOf(11));

    // Any other signal: nothing.
    assign.clear();
    reset.clear();
    // Only the encoder signal of axis 0 stands for the shared input. Another axis or another
    // function must not be spread over all axes.
    p.page.mpgEncoderSignalSet_SLOT(encoderOf(1), chosen, false);
    p.page.mpgEncoderSignalReset_SLOT(encoderOf(3));
    p.page.mpgEncoderSignalSet_SLOT(
            IOSignalDescriptor(iofnMPGAxisXSelect, 0, std::make_shared<const MPGControllerDescriptor>()), chosen,
            false);
    EXPECT_EQ(assign.count() + reset.count(), 0);
}

TEST(MPGPage, EditsOutsideEstopAndIdleAreRefusedWithTheWarning)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    DeviceDelegat *d = r.facade();
    BoundPage p(r);
    auto *enable = child<QCheckBox>(&p.page, "cbZerbinMPGEnable");
    auto *ioTabs = child<QTabWidget>(&p.page, "tabWidgetMPGIOCfg");
    QSignalSpy enableSent(&p.page, &MPGConfigWidget::setMPGEnable_SIG);
    QSignalSpy incSent(&p.page, &MPGConfigWidget::setMPGIncrementValue_SIG);
    QSignalSpy assign(d, &DeviceDelegat::setIOSignal_SIG);
    QSignalSpy warnings(e, &Engine::warning_SIG);

    for (EngineState s : {JOG, MPG}) {
        ASSERT_TRUE(r.setState(s));
        EXPECT_FALSE(ioTabs->isEnabled()) << s;
        // A click flips the box before the page can refuse, so the page has to set it back to the
        // model's state.
        QTest::mouseClick(enable, Qt::LeftButton);
        EXPECT_TRUE(enable->isChecked()) << s; // re-synced
        typeInto(p.inc[0], QStringLiteral("0.5"));
        EXPECT_EQ(p.inc[0]->text(), QStringLiteral("0.001")) << s;
        // The refusal must come before the question: nothing is armed to answer a box, and the
        // test would hang on one.
        QTest::mouseClick(child<QPushButton>(&p.page, "btnMPGDefaults"), Qt::LeftButton); // no question
    }
    EXPECT_EQ(enableSent.count() + incSent.count() + assign.count(), 0);
    // Three refused edits in each of two states, the box, the field and the defaults button, with
    // one warning apiece.
    ASSERT_EQ(warnings.count(), 6);
    for (const auto &w : warnings)
        EXPECT_EQ(w[0].toString(), QStringLiteral("Device not in estop or idle state"));

    // Idle and E-stop take edits.
    for (EngineState s : {Idle, EStop}) {
        ASSERT_TRUE(r.setState(s));
        EXPECT_TRUE(ioTabs->isEnabled()) << s;
        incSent.clear();
        // The two values differ because a field left unchanged sends nothing: the field holds
        // 0.001 at first, so 0.002 is typed in Idle and 0.001 again in E-stop.
        typeInto(p.inc[0], s == Idle ? QStringLiteral("0.002") : QStringLiteral("0.001"));
        EXPECT_EQ(incSent.count(), 1) << s;
    }
    EXPECT_EQ(warnings.count(), 6);
}

TEST(MPGPage, EditsInTheWindowReachTheProfile)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    // The handwheel is switched off first, so that the single click below has something to change
    // and must travel from the window to the model.
    Q_EMIT d->mpgCtlSetEnable_SIG(false);
    ASSERT_TRUE(waitUntil([d] { return !d->isMPGEnabled(); }));
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    auto *page = w->findChild<MPGConfigWidget *>();
    ASSERT_NE(page, nullptr);
    w->showPage(page);
    EXPECT_EQ(w->tabWidget()->tabText(w->indexOfPage(page)), QStringLiteral("MPG"));
    // The window bound the page: the box shows the model's flag and a click reaches the model.
    auto *enable = child<QCheckBox>(page, "cbZerbinMPGEnable");
    EXPECT_FALSE(enable->isChecked());
    QTest::mouseClick(enable, Qt::LeftButton);
    // Both conditions are awaited, since the fields are opened only by the model's notice and a
    // disabled field would take no typing.
    ASSERT_TRUE(waitUntil([&] { return d->isMPGEnabled() && child<QWidget>(page, "gbMPGIncrements")->isEnabled(); }));
    auto *x10 = child<QLineEdit>(page, "edMPGIncrement_x10");
    typeInto(x10, QStringLiteral("0.25"));
    // 0.25 in the x10 field makes the base 0.025 and the x100 field 2.5. The fields are refreshed
    // together, so only the first one is awaited.
    EXPECT_TRUE(waitUntil([&] { return child<QLineEdit>(page, "edMPGIncrement_x1")->text() == "0.025"; }));
    EXPECT_EQ(child<QLineEdit>(page, "edMPGIncrement_x100")->text(), QStringLiteral("2.5"));

    w->resize(900, 700);
    EXPECT_TRUE(w->grab().save(testutil::artefactPath(QStringLiteral("settings-mpg.png"))));

    QPointer<ConfigWindow> guard(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The profile is read after the window is gone, so the edit must be saved without it. The wait
    // allows 30 seconds, and a failure prints the whole configuration. The enable flag is then
    // checked without another wait.
    EXPECT_TRUE(waitUntil(
            [] { return configValue(QStringLiteral("Increment"), QStringLiteral("MPGController")) == "0.025"; }, 30000))
            << qPrintable(settingstest::configXml());
    EXPECT_EQ(configValue(QStringLiteral("Enabled"), QStringLiteral("MPGController")), QStringLiteral("true"));
}

} // namespace
