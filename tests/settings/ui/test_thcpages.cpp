// The torch-height tab of the configuration window against the real engine on its simulator: the
// mode rules that switch its controls, the editors' round trip through the torch-height objects,
// the units, the E-stop rule and the profile written when the window closes.

#include "settings/configvalueeditors.h"
#include "settings/configwindow.h"
#include "settings/thcconfigwidget.h"
#include "settings/thcmodepages.h"
#include "settings/thcpagebase.h"
#include "settings/thcsignalpages.h"
#include "settings/thcvaluepages.h"
#include "settings/ui/settingsrig.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "thc/antidivecontroller.h"
#include "thc/thcconfig.h"
#include "thc/thccontroller.h"
#include "thc/torchon.h"
#include "thc/torchvoltagecontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <gtest/gtest.h>

using settingstest::child;
using settingstest::configValue;
using settingstest::typeInto;
using testutil::waitUntil;

namespace {

// A page that registers two plain widgets the way the real pages register theirs.
class RulePage : public ThcModeSensibleWidget
{
public:
    // Registers one child under a THC mode rule and a torch-on mode rule and leaves the other out.
    // applyModes() comes last because it can only act on registered widgets; the test reads the
    // state right after construction, before a mode change could set it.
    RulePage(Engine *engine) : ThcModeSensibleWidget(nullptr, engine)
    {
        both = new QWidget(this);
        untouched = new QWidget(this);
        // The same widget goes into both rules on purpose, so the test can tell whether the rules
        // combine or the later one overwrites the earlier.
        disableInThcMode(ThcMode::Manual, both);
        disableInTorchOnMode(ThcTorchOnMode::Off, both);
        applyModes();
    }
    QWidget *both;
    QWidget *untouched;
};

// Fetches the torch-height controller that belongs to the rig's engine. The check is EXPECT_NE
// because the ASSERT macros return without a value and so cannot be used in a function that
// returns a pointer.
THCController *thcOf(const settingstest::Rig &r)
{
    THCController *thc = r.engine()->getThcController();
    EXPECT_NE(thc, nullptr);
    return thc;
}

// Sets both modes as a script or screen widget would, the torch-on mode last.
void setModes(THCController *thc, ThcMode mode, ThcTorchOnMode torchOn)
{
    // The order matters once a ThcConfigModeWidget exists: it rewrites the torch-on mode when the
    // THC mode changes, for example Analog to Digital on entering THC mode Digital. Setting the
    // torch-on mode second makes the requested value the one that stands.
    thc->setThcMode(mode);
    thc->setTorchOnMode(torchOn);
}

TEST(ThcModeRule, WidgetIsEnabledOnlyOutsideBothOfItsModes)
{
    // Steps one page through a table of mode pairs. Rows are not independent: each starts from the
    // modes the row before left, which is what lets the table test leaving a mode as well as
    // entering it.
    settingstest::Rig r;
    THCController *thc = thcOf(r);
    setModes(thc, ThcMode::Analog, ThcTorchOnMode::Digital);
    RulePage page(r.engine());
    // Disabled by hand, the opposite of Qt's default, so that a rule pass that enabled widgets it
    // does not know would show up in the loop.
    page.untouched->setEnabled(false);
    EXPECT_TRUE(page.both->isEnabledTo(&page));

    const struct
    {
        ThcMode mode;
        ThcTorchOnMode torchOn;
        // Chooses which setter runs last. A change of either mode alone has to weigh both rules,
        // so the pairs that disable the widget through a single rule appear in both orders.
        bool torchOnLast;
        bool pageEnabled;
        bool widgetEnabled;
    } cases[] = {
            {ThcMode::Manual, ThcTorchOnMode::Digital, true, true, false},
            {ThcMode::Manual, ThcTorchOnMode::Digital, false, true, false},
            {ThcMode::Analog, ThcTorchOnMode::Off, true, true, false},
            {ThcMode::Analog, ThcTorchOnMode::Off, false, true, false},
            {ThcMode::Manual, ThcTorchOnMode::Off, false, true, false},
            // Leaving one of its modes does not enable it while the other still holds it.
            {ThcMode::Analog, ThcTorchOnMode::Off, false, true, false},
            {ThcMode::SmartAnalog, ThcTorchOnMode::Analog, true, true, true},
            {ThcMode::Off, ThcTorchOnMode::Analog, false, false, true},
            {ThcMode::Digital, ThcTorchOnMode::Digital, true, true, true},
    };
    // Example: after the Manual/Off row both rules hold the widget. The next row returns to
    // Analog, yet torch-on Off still keeps it disabled. SmartAnalog with Analog then releases the
    // second rule and the widget is enabled again.
    for (const auto &c : cases) {
        if (c.torchOnLast) {
            thc->setThcMode(c.mode);
            thc->setTorchOnMode(c.torchOn);
        } else {
            thc->setTorchOnMode(c.torchOn);
            thc->setThcMode(c.mode);
        }
        // The trace gives both modes as integers and a letter for the setter that ran last, t for
        // torch-on and m for THC mode, since a failing line number alone would not identify the
        // row.
        SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.torchOn) << (c.torchOnLast ? " t" : " m"));
        EXPECT_EQ(page.isEnabled(), c.pageEnabled); // the page itself: only THC mode Off
        // isEnabledTo() leaves the page's own state out. In the THC mode Off row the page is
        // disabled while the widget still counts as enabled, so the two rules can be checked
        // apart.
        EXPECT_EQ(page.both->isEnabledTo(&page), c.widgetEnabled);
        EXPECT_FALSE(page.untouched->isEnabledTo(&page)); // never registered, never touched
    }
}

// The enabled state of every control of the tab for each usable pair of modes.
TEST(ThcTab, ControlsFollowTheThcAndTorchOnModes)
{
    settingstest::Rig r;
    THCController *thc = thcOf(r);
    ThcConfigWidget tab(nullptr, r.engine());
    ASSERT_TRUE(tab.isEnabled()); // the engine starts in E-stop
    // Gives a control's state relative to the tab: a disabled page in between counts, the tab's
    // own E-stop state does not. A control that was not found yields false, so it reads as 0 in
    // the table instead of crashing the test.
    const auto on = [&tab](auto *w) {
        return w && w->isEnabledTo(&tab);
    };
    auto *modePage = tab.findChild<ThcConfigModeWidget *>();
    auto *signalsPage = tab.findChild<ThcConfigSignalsWidget *>();
    auto *potPage = tab.findChild<ThcConfigPotentiometerWidget *>();
    auto *params = tab.findChild<ThcConfigParametersWidget *>();
    auto *antiDive = tab.findChild<ThcConfigAntiDiveWidget *>();
    auto *torchOnVoltage = tab.findChild<ThcConfigTorchOnVoltageWidget *>();
    auto *dynamics = tab.findChild<ThcConfigMoveDynamicsWidget *>();
    auto *plasma = tab.findChild<ThcConfigPlasmaWidget *>();
    // These pointers serve as search roots in the loop below, so a missing page has to end the
    // test here.
    ASSERT_TRUE(modePage && signalsPage && potPage && params && antiDive && torchOnVoltage && dynamics && plasma);

    // Columns: torch-on box, up, down, torchOnDig, analogVoltage, potentiometer page, velocity,
    // limits, torchVoltage, reverseDirection, anti-dive, torch-on window, amplification,
    // deadband, divisionFactor.
    const struct
    {
        ThcMode mode;
        ThcTorchOnMode torchOn;
        // One character per column, 1 for enabled. Manual with Off reads 011000110000000: up,
        // down, velocity and limits are usable and nothing else. Between the two SmartAnalog and
        // Analog rows with torch-on Analog only the amplification column differs.
        const char *expected;
    } cases[] = {
            {ThcMode::Off, ThcTorchOnMode::Off, "000000000000000"},
            {ThcMode::Manual, ThcTorchOnMode::Off, "011000110000000"},
            {ThcMode::Digital, ThcTorchOnMode::Off, "111000110010000"},
            {ThcMode::Digital, ThcTorchOnMode::Digital, "111100110010000"},
            {ThcMode::Analog, ThcTorchOnMode::Off, "111011111110011"},
            {ThcMode::Analog, ThcTorchOnMode::Digital, "111111111110011"},
            {ThcMode::Analog, ThcTorchOnMode::Analog, "111011111111011"},
            {ThcMode::SmartAnalog, ThcTorchOnMode::Analog, "111011111111111"},
    };
    for (const auto &c : cases) {
        // The rows run on one living tab, so they also check that each change of mode is followed,
        // not just the state a freshly built tab starts with.
        setModes(thc, c.mode, c.torchOn);
        // Collecting the states in a string makes a failure print the whole row, so the position
        // of the differing character names the control. The limits column joins two editors and is
        // 1 only when both are enabled.
        QString seen;
        for (bool b :
             {on(child<QComboBox>(modePage, "torchOnMode")), on(child<QWidget>(signalsPage, "up")),
              on(child<QWidget>(signalsPage, "down")), on(child<QWidget>(signalsPage, "torchOnDig")),
              on(child<QWidget>(signalsPage, "analogVoltage")), on(potPage), on(child<QWidget>(params, "velocity")),
              on(child<QWidget>(params, "limitPlus")) && on(child<QWidget>(params, "limitMinus")),
              on(child<QWidget>(params, "torchVoltage")), on(child<QWidget>(params, "reverseDirection")), on(antiDive),
              on(torchOnVoltage), on(child<QWidget>(dynamics, "amplification")),
              on(child<QWidget>(dynamics, "deadband")), on(child<QWidget>(plasma, "divisionFactor"))})
            seen += b ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(seen, QLatin1String(c.expected)) << int(c.mode) << "/" << int(c.torchOn);
        EXPECT_TRUE(on(child<QComboBox>(modePage, "thcMode"))); // the mode choice is never gated
    }
}

TEST(ThcTab, EditableOnlyInEstopAndModeChangesMeanwhileShowAfterwards)
{
    // Two conditions are kept apart here: the machine state gates the tab as a whole, the modes
    // gate the pages and controls inside it. A control can be used only when both allow it.
    settingstest::Rig r;
    THCController *thc = thcOf(r);
    setModes(thc, ThcMode::Analog, ThcTorchOnMode::Analog);
    ThcConfigWidget tab(nullptr, r.engine());
    auto *dynamics = tab.findChild<ThcConfigMoveDynamicsWidget *>();
    auto *amplification = child<QWidget>(dynamics, "amplification");
    auto *thcMode = child<QComboBox>(&tab, "thcMode");
    EXPECT_TRUE(tab.isEnabled());
    EXPECT_TRUE(thcMode->isEnabled());

    // Leaving E-stop disables the tab, and through Qt's parent rule everything in it, including
    // the mode box that no mode rule gates.
    ASSERT_TRUE(r.setState(Idle));
    EXPECT_FALSE(tab.isEnabled());
    EXPECT_FALSE(thcMode->isEnabled());
    EXPECT_FALSE(dynamics->isEnabled());
    // A script changes the mode while the machine runs: the page's own state follows at once.
    thc->setThcMode(ThcMode::SmartAnalog);
    // Asked relative to the tab because the tab is disabled now; a plain isEnabled() would be
    // false whatever the mode rule decided.
    EXPECT_TRUE(amplification->isEnabledTo(&tab));
    thc->setThcMode(ThcMode::Manual);
    EXPECT_FALSE(dynamics->isEnabledTo(&tab));

    ASSERT_TRUE(r.setState(EStop));
    EXPECT_TRUE(tab.isEnabled());
    EXPECT_TRUE(thcMode->isEnabled());
    // Qt enables the children along with their parent except those disabled explicitly. The page
    // was disabled explicitly by the change to Manual during Idle, and that has to survive the
    // tab's return.
    EXPECT_FALSE(dynamics->isEnabled()); // the mode rule holds also after E-stop is entered
    thc->setThcMode(ThcMode::SmartAnalog);
    EXPECT_TRUE(amplification->isEnabled());
}

TEST(ThcModePage, ShowsModesSendsChoicesAndKeepsTheTorchOnChoiceConsistent)
{
    settingstest::Rig r;
    THCController *thc = thcOf(r);
    ThcConfig *config = thc->getThcConfig();
    TorchOnViewer *viewer = thc->getTorchOnViewer();
    // The two spies count requests, the signals sent when the operator chooses something. State
    // changes are read from the objects themselves, so the test can tell an edit from a mere
    // update of the display.
    QSignalSpy modeRequests(config, &ThcConfig::setMode_SIG);
    QSignalSpy torchOnRequests(viewer, &TorchOnViewer::setMode_SIG);

    // Built in Manual with a torch-on mode left over: shown, torch-on reset to Off, nothing sent.
    setModes(thc, ThcMode::Manual, ThcTorchOnMode::Digital);
    // Building the page already has an effect on the engine: it corrects a torch-on mode that the
    // current THC mode does not permit. That correction must not appear as a request, hence the
    // zero counts.
    auto page = std::make_unique<ThcConfigModeWidget>(nullptr, r.engine());
    auto *thcMode = child<QComboBox>(page.get(), "thcMode");
    auto *torchOnMode = child<QComboBox>(page.get(), "torchOnMode");
    EXPECT_EQ(modeRequests.count(), 0);
    EXPECT_EQ(torchOnRequests.count(), 0);
    EXPECT_EQ(thcMode->currentText(), QStringLiteral("Manual"));
    EXPECT_EQ(viewer->getMode(), ThcTorchOnMode::Off);
    EXPECT_EQ(torchOnMode->currentIndex(), 0);
    EXPECT_FALSE(torchOnMode->isEnabled());

    // The operator's choice is a request; the box follows what the object announces.
    thcMode->setCurrentIndex(3);
    // Changing the index emits the box's signal as an operator's choice would. The entries used
    // here are 0 for Off, 2 for Digital, 3 for Analog and 4 for SmartAnalog; the torch-on box has
    // Off, Digital and Analog as 0 to 2.
    ASSERT_EQ(modeRequests.count(), 1);
    EXPECT_EQ(modeRequests[0][0].value<ThcMode>(), ThcMode::Analog);
    EXPECT_EQ(config->getMode(), ThcMode::Analog);
    EXPECT_TRUE(torchOnMode->isEnabled());
    torchOnMode->setCurrentIndex(2);
    ASSERT_EQ(torchOnRequests.count(), 1);
    EXPECT_EQ(viewer->getMode(), ThcTorchOnMode::Analog);
    // A combo box has no call to disable a single entry, so the entries are checked through its
    // item model. The cast relies on the box using a QStandardItemModel.
    auto *items = qobject_cast<QStandardItemModel *>(torchOnMode->model());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(items->item(i)->isEnabled()) << i;

    // Digital: no arc-voltage detection; an Analog torch-on mode becomes Digital.
    thcMode->setCurrentIndex(2);
    // The viewer stood at Analog from the choice above, so this shows the correction of a real
    // conflict. The box then moves from index 2 to 1 because the viewer announced its new mode.
    EXPECT_EQ(viewer->getMode(), ThcTorchOnMode::Digital);
    EXPECT_EQ(torchOnMode->currentIndex(), 1);
    EXPECT_FALSE(items->item(2)->isEnabled());
    EXPECT_TRUE(items->item(1)->isEnabled());
    EXPECT_EQ(torchOnRequests.count(), 1); // set directly, not requested

    // A change from elsewhere shows without being sent back.
    config->setMode(ThcMode::SmartAnalog);
    // Moving the box from code emits the same index signal as a choice does, so the page has to
    // tell the two apart. Otherwise a mode set by a script would return as a request.
    EXPECT_EQ(thcMode->currentIndex(), 4);
    EXPECT_TRUE(items->item(2)->isEnabled());
    viewer->setMode(ThcTorchOnMode::Analog);
    EXPECT_EQ(torchOnMode->currentIndex(), 2);
    // Still two: the operator's choices of Analog and Digital. SmartAnalog came from outside and
    // adds none.
    EXPECT_EQ(modeRequests.count(), 2);
    EXPECT_EQ(torchOnRequests.count(), 1);

    // Off: only the request goes out; the torch-on mode follows the announcement.
    thcMode->setCurrentIndex(0);
    EXPECT_EQ(modeRequests.count(), 3);
    EXPECT_EQ(viewer->getMode(), ThcTorchOnMode::Off);
    EXPECT_FALSE(torchOnMode->isEnabled());
    EXPECT_EQ(torchOnRequests.count(), 1);
}

// Every number editor of the pages: its owner refuses a negative entry and the editor shows the
// kept value again; text that is no number sends nothing; what is sent comes back formatted.
TEST(ThcValuePages, EditsRoundTripAndRefusedEntriesShowTheKeptValue)
{
    settingstest::Rig r;
    THCController *thc = thcOf(r);
    // This pair of modes leaves every number editor usable; with another one some rows below would
    // fail on isEnabled().
    setModes(thc, ThcMode::SmartAnalog, ThcTorchOnMode::Analog);
    ThcConfigWidget tab(nullptr, r.engine());
    tab.show();
    ThcConfig *config = thc->getThcConfig();
    TorchVoltageController *voltage = thc->getTorchVoltageController();
    TorchOnViewer *viewer = thc->getTorchOnViewer();
    AntiDiveController *antiDive = thc->getAntiDiveController();

    const struct
    {
        // Editors are looked up inside their own page because object names repeat across pages:
        // velocity, voltageMin and voltageMax each occur on two of them.
        QWidget *page;
        const char *editor;
        const char *label;
        const char *description;
        // Reads the value from the object that owns it, so the loop compares the editor with the
        // stored number and not with its own text.
        std::function<double()> value;
    } editors[] = {
            {tab.findChild<ThcConfigParametersWidget *>(), "velocity", "velocityLabel", "Thc velocity",
             [config] {
                 return config->getVelocity();
             }},
            {tab.findChild<ThcConfigParametersWidget *>(), "limitPlus", "limitPlusLabel", "Thc max deviation positive",
             [config] {
                 return config->getPositionLimitPositive();
             }},
            {tab.findChild<ThcConfigParametersWidget *>(), "limitMinus", "limitMinusLabel",
             "Thc max deviation negative",
             [config] {
                 return config->getPositionLimitNegative();
             }},
            {tab.findChild<ThcConfigParametersWidget *>(), "torchVoltage", "torchVoltageLabel",
             "Torch voltage threshold",
             [voltage] {
                 return voltage->getSetTorchVoltage();
             }},
            {tab.findChild<ThcConfigMoveDynamicsWidget *>(), "amplification", "amplificationLabel",
             "Thc smart analog amplification",
             [config] {
                 return config->getSmartParam();
             }},
            {tab.findChild<ThcConfigMoveDynamicsWidget *>(), "deadband", "deadbandLabel", "Thc voltage deadband",
             [config] {
                 return config->getVoltageDeadBand();
             }},
            {tab.findChild<ThcConfigPlasmaWidget *>(), "divisionFactor", "divisionFactorLabel",
             "Torch voltage division factor",
             [voltage] {
                 return voltage->getVoltageDivisionFactor();
             }},
            {tab.findChild<ThcConfigAntiDiveWidget *>(), "velocity", "velocityLabel", "Anti-dive velocity",
             [antiDive] {
                 return antiDive->getVelocity();
             }},
            {tab.findChild<ThcConfigAntiDiveWidget *>(), "delay", "delayLabel", "Anti-dive delay",
             [antiDive] {
                 return antiDive->getDelay();
             }},
            {tab.findChild<ThcConfigPotentiometerWidget *>(), "voltageMin", "voltageMinLabel",
             "Torch potentiometer position min",
             [voltage] {
                 return voltage->getPotentiometerMinPositionTorchVoltage();
             }},
            {tab.findChild<ThcConfigPotentiometerWidget *>(), "voltageMax", "voltageMaxLabel",
             "Torch potentiometer position max",
             [voltage] {
                 return voltage->getPotentiometerMaxPositionTorchVoltage();
             }},
            {tab.findChild<ThcConfigTorchOnVoltageWidget *>(), "voltageMin", "voltageMinLabel", "Torch on voltage min",
             [viewer] {
                 return viewer->getOnVoltageMin();
             }},
            {tab.findChild<ThcConfigTorchOnVoltageWidget *>(), "voltageMax", "voltageMaxLabel", "Torch on voltage max",
             [viewer] {
                 return viewer->getOnVoltageMax();
             }},
    };
    // All rows use 100. For the potentiometer and the torch-on window the minimum is raised to 100
    // first and the maximum set to 100 next, so a pair with equal limits has to be accepted.
    // Swapping those rows would change what is tested.
    for (const auto &e : editors) {
        ASSERT_NE(e.page, nullptr) << e.editor;
        SCOPED_TRACE(e.description);
        auto *edit = child<QLineEdit>(e.page, e.editor);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_EQ(child<QLabel>(e.page, e.label)->text(), QLatin1String(e.description));
        EXPECT_EQ(edit->text(), DoubleConfigLineEdit::format(e.value()));

        // The limits of the voltage window and of the potentiometer hold against each other, so
        // each is first given a value inside them.
        typeInto(edit, QStringLiteral("1e2"));
        // Both halves are needed: the value shows that 1e2 was read as 100, the text that the
        // editor replaced the typed form with the formatted one.
        EXPECT_TRUE(waitUntil([&] { return e.value() == 100.0 && edit->text() == QLatin1String("100"); }, 30000))
                << qPrintable(edit->text());
        typeInto(edit, QStringLiteral("-3"));
        // The refusal comes back from the owner's thread as the kept value.
        EXPECT_TRUE(waitUntil([&] { return edit->text() == QLatin1String("100"); }, 30000)) << qPrintable(edit->text());
        EXPECT_EQ(e.value(), 100.0);
        // No wait here, since the editor itself rejects these and restores its text at once. nan
        // and inf are included because Qt's number parser accepts them as valid doubles, so a
        // successful conversion alone is not enough.
        for (const char *bad : {"abc", "", "nan", "inf"}) {
            typeInto(edit, QLatin1String(bad));
            EXPECT_EQ(edit->text(), QLatin1String("100")) << bad;
        }
        EXPECT_EQ(e.value(), 100.0);
    }

    // Six significant digits, and a value set elsewhere shows without being sent back.
    auto *velocity = child<QLineEdit>(tab.findChild<ThcConfigParametersWidget *>(), "velocity");
    QSignalSpy sent(config, &ThcConfig::setVelocity_SIG);
    // The display rounds but the stored value does not: the editor shows 0.123457 while the owner
    // keeps 0.1234567. Writing the shown text back would lose the last digit.
    typeInto(velocity, QStringLiteral("0.1234567"));
    EXPECT_EQ(velocity->text(), QStringLiteral("0.123457"));
    EXPECT_DOUBLE_EQ(config->getVelocity(), 0.1234567);
    config->setVelocity(1234567);
    // 1234567 has seven digits, one more than the format keeps, so it changes to exponent
    // notation. The spy's count of one belongs to the typed value; this one came from outside.
    EXPECT_EQ(velocity->text(), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(sent.count(), 1);

    auto *reverse = child<QCheckBox>(tab.findChild<ThcConfigParametersWidget *>(), "reverseDirection");
    EXPECT_EQ(child<QLabel>(&tab, "reverseDirectionLabel")->text(), QStringLiteral("Thc reverse direction"));
    // The click turns the box on, so the flag has to start out false. Setting it back through the
    // object then checks the other direction.
    reverse->click();
    EXPECT_TRUE(config->getReverseDirection());
    config->setReverseDirection(false);
    EXPECT_FALSE(reverse->isChecked());
}

TEST(ThcValuePages, LengthUnitsFollowTheControllersNativeUnits)
{
    settingstest::Rig r;
    setModes(thcOf(r), ThcMode::SmartAnalog, ThcTorchOnMode::Off);
    ThcConfigWidget tab(nullptr, r.engine());
    auto *dynamics = tab.findChild<ThcConfigMoveDynamicsWidget *>();
    auto *params = tab.findChild<ThcConfigParametersWidget *>();
    // Reads the labels anew on each call, which lets the waits below poll it. The last entry is a
    // voltage unit and has to stay V through each change of length units.
    const auto labels = [&] {
        return QStringList{child<QLabel>(dynamics, "amplificationUnit")->text(),
                           child<QLabel>(params, "velocityUnit")->text(),
                           child<QLabel>(params, "limitPlusUnit")->text(),
                           child<QLabel>(params, "limitMinusUnit")->text(), child<QLabel>(params, "label_8")->text()};
    };
    EXPECT_EQ(labels(), (QStringList{"mm/V", "mm/min", "mm", "mm", "V"}));
    r.facade()->setNativeUnits(UNITS_INCH);
    // The whole list is compared at once, so the wait ends only when all length labels have
    // changed and V is still in place.
    EXPECT_TRUE(waitUntil(
            [&] {
                return labels() == QStringList{"Inch/V", "Inch/min", "Inch", "Inch", "V"};
            },
            30000))
            << qPrintable(labels().join(QLatin1Char(',')));
    // A page built while the units are inches shows them at once.
    ThcConfigParametersWidget late(nullptr, r.engine());
    // This page gets no change of units after it is built, so it can show Inch only by reading the
    // current units during construction.
    EXPECT_EQ(child<QLabel>(&late, "limitPlusUnit")->text(), QStringLiteral("Inch"));
    r.facade()->setNativeUnits(UNITS_MM);
    EXPECT_TRUE(waitUntil([&] { return labels().first() == QLatin1String("mm/V"); }, 30000));
}

TEST(ThcSignalsPage, EditorsBindTheControllersSignalsWithTheirPortsAndFlags)
{
    // The connection to the simulated controller is made partway through, because the page has to
    // be built once without and once with ports to offer.
    settingstest::Rig r;
    THCController *thc = thcOf(r);
    {
        // Without a controller the editors have nothing to offer; the page still builds.
        ThcConfigSignalsWidget unconnected(nullptr, r.engine());
        EXPECT_FALSE(child<QComboBox>(child<QWidget>(&unconnected, "up"), "cbPort")->isEnabled());
    }
    // Connected before the second page is built, so its editors can fill their port lists from a
    // present device.
    ASSERT_TRUE(r.rig.connect());
    setModes(thc, ThcMode::Analog, ThcTorchOnMode::Digital);
    ThcConfigSignalsWidget page(nullptr, r.engine());
    const struct
    {
        const char *name;
        IOFunctionId function;
        const char *title;
        // Tells whether the inversion box can be used. It is true for the digital inputs and false
        // for the analog ones.
        bool lowActive;
        QList<SysModuleType> modules;
        IOPortType portType;
    } editors[] = {
            {"up", iofnThcUp, "THC Up", true, {SysModuleIP, SysModuleIO}, DigitalPort},
            {"down", iofnThcDown, "THC Down", true, {SysModuleIP, SysModuleIO}, DigitalPort},
            {"torchOnDig", iofnThcTorchOnDig, "THC Torch On Digital", true, {SysModuleIP, SysModuleIO}, DigitalPort},
            {"analogVoltage", iofnThcAnalog, "THC Torch Voltage", false, {SysModuleIP}, AnalogPort},
            {"potentiometer",
             iofnExtRateOverrideRegulator,
             "Potentiometer",
             false,
             {SysModuleIP, SysModuleMPG},
             AnalogPort},
            {"potentiometerOn",
             iofnExtRateOverrideEnable,
             "Potentiometer enable",
             true,
             {SysModuleIP, SysModuleIO, SysModuleMPG},
             DigitalPort},
    };
    // The potentiometer signals are registered under the voltage controller's descriptor, the
    // others under the THC controller's. With the wrong owner the descriptor comparison below
    // fails even when the function id matches.
    const auto potOwner = thc->getTorchVoltageController()->getPotentiometerDescriptor();
    for (const auto &e : editors) {
        SCOPED_TRACE(e.name);
        auto *editor = child<IOSignalCfgWidget>(&page, e.name);
        ASSERT_NE(editor, nullptr);
        const bool pot = e.function == iofnExtRateOverrideRegulator || e.function == iofnExtRateOverrideEnable;
        EXPECT_EQ(editor->signal(), IOSignalDescriptor(e.function, 0, pot ? potOwner : thc->getDescriptor()));
        EXPECT_EQ(editor->title(), QLatin1String(e.title));
        EXPECT_EQ(child<QCheckBox>(editor, "cbInv")->isEnabled(), e.lowActive);
        // Without this check an empty list would let the loop below pass without testing a single
        // port.
        EXPECT_FALSE(editor->ports().isEmpty());
        for (const IOPortDescriptor &p : editor->ports()) {
            EXPECT_TRUE(e.modules.contains(p.module.moduleType));
            EXPECT_EQ(p.portType, e.portType);
            EXPECT_EQ(p.portDirection, InputPort);
        }
    }

    // A choice reaches the device model as the controller's signal.
    auto *torchOnDig = child<IOSignalCfgWidget>(&page, "torchOnDig");
    child<QComboBox>(torchOnDig, "cbPort")->setCurrentIndex(1);
    // The assignment is read back from the facade and not from the editor, and polled because it
    // need not be there when the choice returns.
    EXPECT_TRUE(waitUntil([&] { return r.facade()->getIOSignal(torchOnDig->signal()).isAssigned(); }, 30000));

    // Switching the torch-on mode to Analog moves the usable controls at once.
    ThcConfigTorchOnVoltageWidget window(nullptr, r.engine());
    EXPECT_TRUE(torchOnDig->isEnabled());
    EXPECT_FALSE(window.isEnabled());
    // The digital input and the voltage window exclude each other: the first is for torch-on
    // Digital, the second for Analog. One change of mode has to swap them without rebuilding
    // either widget.
    thc->setTorchOnMode(ThcTorchOnMode::Analog);
    EXPECT_FALSE(torchOnDig->isEnabled());
    EXPECT_TRUE(window.isEnabled());
}

// The operator's way: the THC tab of the configuration window, an edit, the window closed, the
// profile written.
TEST(ThcTab, EditsInTheConfigurationWindowReachTheProfile)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    THCController *thc = thcOf(r);
    // Created with new and not deleted here, because the window deletes itself after closing,
    // which the guard further down checks.
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    QTabWidget *tabs = w->tabWidget();
    // The tab is looked up by its title; -1 remains when there is none, and the assertion after
    // the loop then stops the test.
    int at = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QLatin1String("THC"))
            at = i;
    }
    ASSERT_GE(at, 0);
    EXPECT_EQ(tabs->tabText(at - 1), QStringLiteral("MPG"));
    auto *tab = w->findChild<ThcConfigWidget *>();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(w->indexOfPage(tab), at);
    tabs->setCurrentIndex(at);
    const QStringList titles
            = {"Mode", "Signals", "Parameters", "Anti-Dive", "Torch on voltage", "Movement dynamics", "Plasma"};
    // The first box is named groupBox and the following ones count from 2, so index 1 gives
    // groupBox_2 with Signals and index 6 gives groupBox_7 with Plasma.
    for (int i = 0; i < titles.size(); ++i) {
        const QString name = i == 0 ? QStringLiteral("groupBox") : QStringLiteral("groupBox_%1").arg(i + 1);
        auto *box = tab->findChild<QGroupBox *>(name, Qt::FindChildrenRecursively);
        ASSERT_NE(box, nullptr) << qPrintable(name);
        EXPECT_EQ(box->title(), titles[i]);
    }

    // The THC mode comes first because it decides which torch-on choices are permitted; Analog in
    // the next box is available under SmartAnalog but would not be under Digital.
    child<QComboBox>(tab, "thcMode")->setCurrentIndex(4);
    ASSERT_EQ(thc->getThcMode(), ThcMode::SmartAnalog);
    child<QComboBox>(tab, "torchOnMode")->setCurrentIndex(2);
    auto *params = tab->findChild<ThcConfigParametersWidget *>();
    auto *velocity = child<QLineEdit>(params, "velocity");
    typeInto(velocity, QStringLiteral("2.5e1"));
    EXPECT_EQ(velocity->text(), QStringLiteral("25"));
    auto *torchVoltage = child<QLineEdit>(params, "torchVoltage");
    typeInto(torchVoltage, QStringLiteral("-120"));
    // 250 is the value the controller held before the edit. The refused -120 has to give way to it
    // before the valid entry is typed, or the late answer could overwrite the new text.
    EXPECT_TRUE(waitUntil([&] { return torchVoltage->text() == QLatin1String("250"); }, 30000));
    typeInto(torchVoltage, QStringLiteral("131.5"));
    EXPECT_TRUE(waitUntil([&] { return thc->getTorchVoltageController()->getSetTorchVoltage() == 131.5; }, 30000));
    // The whole tab as the operator sees it.
    tab->grab().save(testutil::artefactPath(QStringLiteral("thc-tab.png")));

    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<ConfigWindow> guard(w);
    w->close();
    // The test does not return to an event loop here, so the deferred deletion requested by
    // closing is delivered by hand. Ordinary event processing may leave such events pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The profile is polled because it need not be complete when the window is gone. The mode only
    // has to be present here; its exact text is compared afterwards, where a mismatch prints both
    // strings.
    EXPECT_TRUE(waitUntil(
            [] {
                return configValue(QStringLiteral("velocity"), QStringLiteral("thcConfig")) == QLatin1String("25")
                       && configValue(QStringLiteral("mode"), QStringLiteral("thcConfig")) != QString();
            },
            30000))
            << qPrintable(settingstest::configXml());
    // The mode is stored as a word, not as the index 4 chosen in the box, so reordering the
    // entries would not change the meaning of a saved profile.
    EXPECT_EQ(configValue(QStringLiteral("mode"), QStringLiteral("thcConfig")), QStringLiteral("smartAnalog"));
}

// Pictures of each page in the modes where it is in use.
TEST(ThcTab, Screenshots)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    // With these modes every page is enabled, so the pictures show the pages as they look in use.
    setModes(thcOf(r), ThcMode::SmartAnalog, ThcTorchOnMode::Analog);
    ThcConfigWidget tab(nullptr, r.engine());
    tab.resize(1000, 1500);
    tab.show();
    // Lets the pending show and layout events run first, so the grab has the final geometry.
    QCoreApplication::processEvents();
    tab.grab().save(testutil::artefactPath(QStringLiteral("thc-tab-full.png")));
    const struct
    {
        QWidget *page;
        const char *file;
    } pages[] = {
            {tab.findChild<ThcConfigModeWidget *>(), "thc-mode.png"},
            {tab.findChild<ThcConfigSignalsWidget *>(), "thc-signals.png"},
            {tab.findChild<ThcConfigParametersWidget *>(), "thc-parameters.png"},
            {tab.findChild<ThcConfigAntiDiveWidget *>(), "thc-antidive.png"},
            {tab.findChild<ThcConfigTorchOnVoltageWidget *>(), "thc-torchonvoltage.png"},
            {tab.findChild<ThcConfigMoveDynamicsWidget *>(), "thc-dynamics.png"},
            {tab.findChild<ThcConfigPlasmaWidget *>(), "thc-plasma.png"},
    };
    for (const auto &p : pages) {
        ASSERT_NE(p.page, nullptr) << p.file;
        // save() returns false when the picture cannot be written, so an unwritable output path
        // fails the test with the file's name.
        EXPECT_TRUE(p.page->grab().save(testutil::artefactPath(QLatin1String(p.file)))) << p.file;
    }
}

} // namespace
