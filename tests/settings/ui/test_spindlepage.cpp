/*
 * Exercises the spindle settings page in both directions: operator edits must leave as request
 * signals on the Engine or the DeviceDelegat, while stored values and change notifications must
 * reach the widgets without causing a request. Signal spies watch the outgoing side, and the
 * widgets, found by object name, show the incoming side. Replies may come later than the request,
 * so the tests poll with waitUntil before they compare stored values or reformatted text. Setup
 * comes before the spies, because a spy also counts signals that the test itself emits. One test
 * goes on to close the whole window and read the values back from the profile.
 */
#include "settings/configwindow.h"
#include "settings/spindlepage.h"
#include "settings/ui/settingsrig.h"

#include "device/devicedelegat.h"
#include "device/ui/iosignalcfgwidget.h"
#include "engine/engine.h"
#include "machine/iofunction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using settingstest::child;
using settingstest::configValue;
using settingstest::typeInto;
using testutil::waitUntil;

namespace {

// Every request the page may send to the engine or the device model, counted together.
class SpindlePageRequests
{
public:
    // Counting starts at construction. Create this after the test's own setup requests and before
    // the action under watch; created ahead of the page, it also covers what the page's
    // constructor sends.
    SpindlePageRequests(Engine *e, DeviceDelegat *d)
    {
        add(e, &Engine::setSTMSpindleOn_SIG);
        add(e, &Engine::setSTMFloodOn_SIG);
        add(e, &Engine::setSTMMistOn_SIG);
        add(e, &Engine::setSTMSpindleOff_SIG);
        add(e, &Engine::setSTMCoolOff_SIG);
        add(d, &DeviceDelegat::setSpindleMaxSpeed_SIG);
        add(d, &DeviceDelegat::setSpindlePercStart_SIG);
        add(d, &DeviceDelegat::setSpindlePercAlarm_SIG);
        add(d, &DeviceDelegat::setSpindleActualGearNr_SIG);
        add(d, &DeviceDelegat::setSpindleGearMinRPM_SIG);
        add(d, &DeviceDelegat::setSpindleGearMaxRPM_SIG);
        add(d, &DeviceDelegat::setSpindleGearRatio_SIG);
        add(d, &DeviceDelegat::setSpindleGearFeedbackRatio_SIG);
        add(d, &DeviceDelegat::setSpindleGearAcc_SIG);
        add(d, &DeviceDelegat::setSpindleGearDecel_SIG);
        add(d, &DeviceDelegat::setIOSignal_SIG);
        add(d, &DeviceDelegat::resetIOSignal_SIG);
    }
    // The sum does not tell which signal was sent, so it suits checks for zero; tests that expect
    // a certain request use a spy of their own.
    int count() const
    {
        int n = 0;
        for (const auto &s : m_spies)
            n += s->count();
        return n;
    }

private:
    // F is deduced as the signal's member pointer, which lets one helper take signals with
    // different argument lists.
    template<typename O, typename F>
    void add(O *o, F f)
    {
        m_spies.push_back(std::make_unique<QSignalSpy>(o, f));
    }
    // Held by pointer because a QSignalSpy cannot be copied or moved when the vector grows.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// Builds the text expected in a gear cell from the model's getter and the page's own number of
// decimals. The column indexes both arrays, so the getters must stay in the order of the table's
// columns and the column must lie in 0 to 5. For column 2, a stored 1.5 gives "1.5000".
QString gearText(DeviceDelegat *d, int gear, int column)
{
    double (DeviceDelegat::*const getters[6])(int) const
            = {&DeviceDelegat::getSpindleGearMinRPM, &DeviceDelegat::getSpindleGearMaxRPM,
               &DeviceDelegat::getSpindleGearRatio,  &DeviceDelegat::getSpindleGearFeedbackRatio,
               &DeviceDelegat::getSpindleGearAcc,    &DeviceDelegat::getSpindleGearDecel};
    return QString::number((d->*getters[column])(gear), 'f', SpindleConfigWidget::kGearDecimals[column]);
}

// Stores start and stop reactions in the engine as another window would.
void storeReactions(Engine *e, SpindleReact react, bool flood, bool spindleOff)
{
    Q_EMIT e->setSTMSpindleOn_SIG(react);
    Q_EMIT e->setSTMFloodOn_SIG(flood);
    Q_EMIT e->setSTMSpindleOff_SIG(spindleOff);
    // Waits until all three getters return the new values, so that a page built afterwards reads
    // them and not the previous ones. The function has to return void for ASSERT_TRUE to compile,
    // and a failure here ends this helper, not the calling test.
    ASSERT_TRUE(waitUntil([&] {
        return e->getStartTrajSpindleMode() == react && e->getStartTrajFloodOn() == flood
               && e->getStartTrajSpindleOff() == spindleOff;
    }));
}

// An operator's edit of a field that cannot take focus (its tab is disabled): the text changes
// and editing ends.
void editDisabledField(QLineEdit *edit, const QString &text)
{
    // The order matters: setText() clears the modified flag, so the flag is set afterwards to make
    // the text count as typed. The signal is emitted by hand because a disabled field gets no key
    // or focus events that would end the editing.
    edit->setText(text);
    edit->setModified(true);
    Q_EMIT edit->editingFinished();
}

TEST(SpindlePage, BuildingAndRefreshingShowStoredValuesAndSendNothing)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    DeviceDelegat *d = r.facade();
    // Gears count from 0 in the model and from 1 on the page, so 4 is expected as "Actual gear: 5"
    // below.
    Q_EMIT d->setSpindleActualGearNr_SIG(4);
    ASSERT_TRUE(waitUntil([d] { return d->getSpindleActualGearNr() == 4; }));
    const struct
    {
        SpindleReact stored;
        // Position in the start reaction box: 0 for none, 1 for CW, 2 for CCW. NotSet has no entry
        // of its own and is shown as position 0.
        int index;
    } reactions[] = {{SpindleReact::CCW, 2}, {SpindleReact::CW, 1}, {SpindleReact::None, 0}, {SpindleReact::NotSet, 0}};
    for (const auto &c : reactions) {
        // Both flags are derived from the index and are always opposite, so a mix-up of the two
        // boxes would show. CCW (2) stores flood on and spindle off false; CW (1) stores flood off
        // and spindle off true.
        storeReactions(e, c.stored, c.index != 1, c.index == 1);
        // Lets notifications still queued from the storing run out before the spies and the page
        // exist.
        QCoreApplication::processEvents();
        // Placed between storing and building: the requests emitted by storeReactions stay out of
        // the count, while those a constructor might send are in it.
        SpindlePageRequests sent(e, d);
        SpindleConfigWidget page(nullptr, e);
        EXPECT_EQ(child<QComboBox>(&page, "spindleOnCB")->currentIndex(), c.index);
        EXPECT_EQ(child<QCheckBox>(&page, "floonOnCB")->isChecked(), c.index != 1);
        EXPECT_EQ(child<QCheckBox>(&page, "spindleOffCB")->isChecked(), c.index == 1);
        EXPECT_EQ(child<QTabWidget>(&page, "tabWidget")->currentIndex(), 0);
        EXPECT_EQ(child<QGroupBox>(&page, "gbGears")->title(), QStringLiteral("Actual gear: 5"));

        auto *table = child<QTableWidget>(&page, "tableWidget");
        ASSERT_EQ(table->rowCount(), 10);
        ASSERT_EQ(table->columnCount(), 6);
        EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("Gear Ratio"));
        for (int g = 0; g < 10; ++g) {
            for (int col = 0; col < 6; ++col) {
                ASSERT_NE(table->item(g, col), nullptr);
                // The row is the gear number itself, from 0 to 9, without the offset used in the
                // title.
                EXPECT_EQ(table->item(g, col)->text(), gearText(d, g, col)) << g << "," << col;
            }
        }
        EXPECT_EQ(child<QLineEdit>(&page, "edStartSpeed")->text(), QString::number(d->getSpindlePercStart()));
        EXPECT_EQ(child<QLineEdit>(&page, "edAlarmSpeed")->text(), QString::number(d->getSpindlePercAlarm()));
        // Shown without decimals, so the text can differ from the stored speed.
        EXPECT_EQ(child<QLineEdit>(&page, "edMaxRPM")->text(), QString::number(d->getSpindleMaxSpeed(), 'f', 0));
        // The engine's and the model's announcements are shown and send nothing either.
        Q_EMIT e->STMSpindleOnChanged_SIG(c.stored);
        Q_EMIT e->STMFloodOnChanged_SIG(c.index != 1);
        // Announces the value already stored, so the shown numbers stay the same and a request
        // counted afterwards could only be an echo of the refresh.
        Q_EMIT d->spindleGearRatioChanged_SIG(0, d->getSpindleGearRatio(0));
        Q_EMIT d->spindleMaxSpeedChanged_SIG(d->getSpindleMaxSpeed());
        EXPECT_EQ(sent.count(), 0);
        EXPECT_EQ(child<QComboBox>(&page, "spindleOnCB")->currentIndex(), c.index);
    }
}

TEST(SpindlePage, WithoutAControllerShowsTheStoredSettingsAndNoMaximum)
{
    settingstest::Rig r;
    DeviceDelegat *d = r.facade();
    SpindlePageRequests sent(r.engine(), d);
    SpindleConfigWidget page(nullptr, r.engine());
    // Expected as a fixed 0 while the rig is not connected, whereas the start percentage and the
    // gear cells are compared with what the model returns.
    EXPECT_EQ(child<QLineEdit>(&page, "edMaxRPM")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLineEdit>(&page, "edStartSpeed")->text(), QString::number(d->getSpindlePercStart()));
    auto *table = child<QTableWidget>(&page, "tableWidget");
    // The last gear's maximum RPM, which shows that the table is filled down to its end without a
    // connection too.
    EXPECT_EQ(table->item(9, 1)->text(), gearText(d, 9, 1));
    EXPECT_EQ(sent.count(), 0);
}

TEST(SpindlePage, GearCellsSendNumbersOnlyAndRefreshOnAnythingElse)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    DeviceDelegat *d = r.facade();
    SpindleConfigWidget page(nullptr, e);
    auto *table = child<QTableWidget>(&page, "tableWidget");
    QSignalSpy ratio(d, &DeviceDelegat::setSpindleGearRatio_SIG);
    QSignalSpy acc(d, &DeviceDelegat::setSpindleGearAcc_SIG);

    // Row whose header reads 4 is gear 3.
    EXPECT_EQ(table->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("4"));
    // Changing the item's text from code raises the table's change signal just as an edit in the
    // cell does, so this takes the operator's path.
    table->item(3, 2)->setText(QStringLiteral("1.5"));
    ASSERT_EQ(ratio.count(), 1);
    EXPECT_EQ(ratio[0][0].toInt(), 3);
    EXPECT_DOUBLE_EQ(ratio[0][1].toDouble(), 1.5);
    // The cell is rewritten with four decimals once the model has the value. That rewrite changes
    // the item again and must not be taken for another edit.
    EXPECT_TRUE(waitUntil([&] { return table->item(3, 2)->text() == QLatin1String("1.5000"); }));
    table->item(3, 4)->setText(QStringLiteral("250"));
    EXPECT_TRUE(waitUntil([&] { return table->item(3, 4)->text() == QLatin1String("250.0"); }));
    // Counted after the cell was reformatted to "250.0", so a request caused by the refresh would
    // make this 2.
    ASSERT_EQ(acc.count(), 1);

    // Not a number (NaN and infinity included): nothing sent, every cell shown anew, and the
    // reactions are not sent back to the engine.
    for (const char *text : {"abc", "nan", "inf", "-inf", "1,5", ""}) {
        SpindlePageRequests sent(e, d);
        table->item(3, 2)->setText(QString::fromLatin1(text));
        // Checked without waiting: the stored ratio has to be back in the cell by the time
        // setText() returns.
        EXPECT_EQ(table->item(3, 2)->text(), QStringLiteral("1.5000")) << text;
        EXPECT_EQ(sent.count(), 0) << text;
    }

    // The gear in use: a click on the third row's header in E-stop with the spindle stopped.
    QSignalSpy gear(d, &DeviceDelegat::setSpindleActualGearNr_SIG);
    // Sections count from 0: the third header sends gear 2, and the title then reads "Actual gear:
    // 3".
    Q_EMIT table->verticalHeader()->sectionClicked(2);
    ASSERT_EQ(gear.count(), 1);
    EXPECT_EQ(gear[0][0].toInt(), 2);
    EXPECT_TRUE(
            waitUntil([&] { return child<QGroupBox>(&page, "gbGears")->title() == QLatin1String("Actual gear: 3"); }));

    // Outside E-stop and Idle a cell edit is refused with the warning and keeps its text.
    ASSERT_TRUE(r.setState(JOG));
    QSignalSpy warnings(e, &Engine::warning_SIG);
    // The edit and the header click below are each refused with a warning of their own, which
    // makes the two expected.
    table->item(0, 2)->setText(QStringLiteral("2"));
    Q_EMIT table->verticalHeader()->sectionClicked(1);
    // Still the single request from the "1.5" edit, so neither the refreshes nor the refused edit
    // added one.
    EXPECT_EQ(ratio.count(), 1);
    EXPECT_EQ(gear.count(), 1);
    ASSERT_EQ(warnings.count(), 2);
    EXPECT_EQ(warnings[0][0].toString(), QStringLiteral("Device not in estop or idle state"));
    // The raw text shows that no refresh took place, as a refreshed ratio would have four
    // decimals.
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("2"));
}

TEST(SpindlePage, ParameterFieldsSendOnlyAcceptedOperatorText)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    DeviceDelegat *d = r.facade();
    // The fraction is deliberate: the field shows 1235 while 1234.6 is stored, so sending the
    // displayed text back would alter the setting and be noticed.
    Q_EMIT d->setSpindleMaxSpeed_SIG(1234.6);
    ASSERT_TRUE(waitUntil([d] { return d->getSpindleMaxSpeed() == 1234.6; }));
    SpindleConfigWidget page(nullptr, e);
    page.show();
    auto *maxRpm = child<QLineEdit>(&page, "edMaxRPM");
    EXPECT_EQ(maxRpm->text(), QStringLiteral("1235"));
    QSignalSpy maxSent(d, &DeviceDelegat::setSpindleMaxSpeed_SIG);

    // The rounded display is never sent back: Return on an unchanged field sends nothing.
    maxRpm->setFocus();
    // Return ends editing even if nothing was typed, so the page has to tell an untouched field
    // from an edited one.
    QTest::keyClick(maxRpm, Qt::Key_Return);
    EXPECT_EQ(maxSent.count(), 0);

    // Refused texts restore the stored value in full precision.
    for (const char *text : {"0", "-100", "x", "nan", "inf", "1e999", ""}) {
        // "0" and "-100" are numbers but not positive, "1e999" is beyond the range of a double,
        // and the others are not finite numbers. After a refusal the field reads 1234.6 and not
        // the rounded 1235.
        typeInto(maxRpm, QString::fromLatin1(text));
        EXPECT_EQ(maxSent.count(), 0) << text;
        EXPECT_EQ(maxRpm->text(), QStringLiteral("1234.6")) << text;
    }
    typeInto(maxRpm, QStringLiteral("24000"));
    ASSERT_EQ(maxSent.count(), 1);
    EXPECT_DOUBLE_EQ(maxSent[0][0].toDouble(), 24000);

    // Percentages: any integer goes; the device model keeps what it accepts and the field shows it.
    auto *start = child<QLineEdit>(&page, "edStartSpeed");
    auto *alarm = child<QLineEdit>(&page, "edAlarmSpeed");
    QSignalSpy startSent(d, &DeviceDelegat::setSpindlePercStart_SIG);
    QSignalSpy alarmSent(d, &DeviceDelegat::setSpindlePercAlarm_SIG);
    // The page passes 150 on unchanged, as the spy shows, and the field falls to 100 only when the
    // model's value comes back. The limit is therefore the model's and not the page's.
    typeInto(start, QStringLiteral("150"));
    ASSERT_EQ(startSent.count(), 1);
    EXPECT_EQ(startSent[0][0].toInt(), 150);
    EXPECT_TRUE(waitUntil([&] { return start->text() == QLatin1String("100"); }));
    const QString alarmBefore = alarm->text();
    // Refused by the integer conversion: a fraction, plain letters, a number too large for a
    // 32-bit int and an empty text. The former text returns without waiting.
    for (const char *text : {"1.5", "abc", "99999999999", ""}) {
        typeInto(alarm, QString::fromLatin1(text));
        EXPECT_EQ(alarmSent.count(), 0) << text;
        EXPECT_EQ(alarm->text(), alarmBefore) << text;
    }
    // QString::toInt() ignores blanks around the number, so this is sent as 40.
    typeInto(alarm, QStringLiteral(" 40 "));
    ASSERT_EQ(alarmSent.count(), 1);
    EXPECT_EQ(alarmSent[0][0].toInt(), 40);
    EXPECT_TRUE(waitUntil([d] { return d->getSpindlePercAlarm() == 40; }));
}

TEST(SpindlePage, ARunningSpindleRefusesParametersAndGearChoiceButNotGearValues)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    // The machine is configured and enabled first, since the test needs the Idle state with a
    // spindle that can be turned on.
    ASSERT_TRUE(r.rig.configureMachine());
    ASSERT_EQ(r.rig.enable(), 0);
    ASSERT_TRUE(r.rig.waitState(Idle));
    Engine *e = r.engine();
    DeviceDelegat *d = r.facade();
    // The spindle's CW output on a free output of the controller, then switched on.
    IOPinDescriptor out;
    // Takes the first digital output of IP module 0 that no function uses yet, so the assignment
    // below does not collide with an existing one.
    for (const IOPinDescriptor &pin : d->getIOPins()) {
        if (pin.port.module == ModuleDescriptor(SysModuleIP, 0) && pin.port.portType == DigitalPort
            && pin.port.portDirection == OutputPort && !d->isIOPinInUse(pin)) {
            out = pin;
            break;
        }
    }
    // With no free output the descriptor keeps its default, unassigned state and the test ends
    // here.
    ASSERT_TRUE(out.isAssigned());
    Q_EMIT d->setIOSignal_SIG(d->getSpindleCwIOSignal().getDescriptor(), out, false);
    // Waits for the assignment before the spindle is switched on, because the switching relies on
    // that output.
    ASSERT_TRUE(waitUntil([d] { return d->getSpindleCwIOSignal().isAssigned(); }));
    Q_EMIT d->spindleOnCw_SIG();
    ASSERT_TRUE(waitUntil([d] { return !d->isSpindleStopped(); }));

    SpindleConfigWidget page(nullptr, e);
    QCoreApplication::processEvents();
    // Outside E-stop the tabs' contents are disabled, the tab bar is not.
    EXPECT_FALSE(child<QWidget>(&page, "tab_3")->isEnabled());
    EXPECT_FALSE(child<QWidget>(&page, "tab_4")->isEnabled());
    EXPECT_TRUE(child<QTabWidget>(&page, "tabWidget")->isEnabled());

    // Created after the setup because setIOSignal_SIG, emitted above by the test, is one of the
    // counted requests.
    SpindlePageRequests sent(e, d);
    QSignalSpy warnings(e, &Engine::warning_SIG);
    auto *maxRpm = child<QLineEdit>(&page, "edMaxRPM");
    const QString before = maxRpm->text();
    // The tabs are disabled in Idle, so typing would not reach the fields; the helper acts out the
    // end of editing directly to test the page's own refusal.
    editDisabledField(maxRpm, QStringLiteral("5000"));
    editDisabledField(child<QLineEdit>(&page, "edStartSpeed"), QStringLiteral("80"));
    auto *table = child<QTableWidget>(&page, "tableWidget");
    // Asks for gear 1 as a click on the second header would. It passes the state check, since Idle
    // is allowed for the gear table, and is then stopped by the running spindle.
    Q_EMIT table->verticalHeader()->sectionClicked(1);
    EXPECT_EQ(sent.count(), 0);
    // The parameters' tab takes edits only in E-stop, which comes first; the typed text stays
    // for a later end of editing. The gear choice is refused by the running spindle.
    ASSERT_EQ(warnings.count(), 3);
    EXPECT_EQ(warnings[0][0].toString(), QStringLiteral("Device is not in estop state."));
    EXPECT_EQ(warnings[1][0].toString(), QStringLiteral("Device is not in estop state."));
    EXPECT_EQ(warnings[2][0].toString(), QStringLiteral("Stop spindle first"));
    // The stored speed is compared with the text shown before the edit. The page prints with 'f'
    // and no decimals, this line with 'g' and six digits; both agree for whole speeds below a
    // million, such as 24000.
    EXPECT_EQ(QString::number(d->getSpindleMaxSpeed(), 'g', 6), before);
    EXPECT_EQ(child<QLineEdit>(&page, "edStartSpeed")->text(), QStringLiteral("80"));

    // A gear value is still sent in Idle, whether the spindle runs or not.
    QSignalSpy maxGear(d, &DeviceDelegat::setSpindleGearMaxRPM_SIG);
    // Column 1 is the maximum RPM. Unlike the choice of gear, it depends on the state alone, so
    // the same running spindle does not block it.
    table->item(0, 1)->setText(QStringLiteral("3000"));
    EXPECT_EQ(maxGear.count(), 1);

    Q_EMIT d->spindleOff_SIG(Spindlex::OffImmediate);
    // The page built in Idle has to follow the change of state and enable both tabs again.
    ASSERT_TRUE(r.setState(EStop));
    EXPECT_TRUE(child<QWidget>(&page, "tab_3")->isEnabled());
    EXPECT_TRUE(child<QWidget>(&page, "tab_4")->isEnabled());
}

TEST(SpindlePage, ReactionsGoToTheEngineOnlyFromTheOperator)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    SpindleConfigWidget page(nullptr, e);
    page.show();
    auto *combo = child<QComboBox>(&page, "spindleOnCB");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Execute M4"));
    QSignalSpy spindleOn(e, &Engine::setSTMSpindleOn_SIG);
    // A change of index from code raises the same signal as a choice in the list, so it counts as
    // the operator's. Position 2, "Execute M4", is sent as CCW.
    combo->setCurrentIndex(2);
    ASSERT_EQ(spindleOn.count(), 1);
    EXPECT_EQ(spindleOn[0][0].value<SpindleReact>(), SpindleReact::CCW);
    EXPECT_TRUE(waitUntil([e] { return e->getStartTrajSpindleMode() == SpindleReact::CCW; }));
    combo->setCurrentIndex(0);
    EXPECT_EQ(spindleOn.last()[0].value<SpindleReact>(), SpindleReact::None);
    // Notifications select without sending; a value outside the list changes nothing.
    Q_EMIT e->STMSpindleOnChanged_SIG(SpindleReact::CW);
    EXPECT_EQ(combo->currentIndex(), 1);
    // Calls the slot directly with a value outside the list; the box has to stay at position 1 and
    // not lose its selection.
    page.STMSpindleOnChanged_SLOT(static_cast<SpindleReact>(7));
    EXPECT_EQ(combo->currentIndex(), 1);
    // Two choices were made, CCW and then None. The notification and the unlisted value between
    // then and now added nothing.
    EXPECT_EQ(spindleOn.count(), 2);

    const struct
    {
        // Each row ties a box to the request its click sends and to the notification that sets it,
        // so a box wired to another one's signal fails under its own name.
        const char *box;
        void (Engine::*request)(bool);
        void (Engine::*notification)(bool);
    } boxes[] = {{"spindleOffCB", &Engine::setSTMSpindleOff_SIG, &Engine::STMSpindleOffChanged_SIG},
                 {"coolOffCB", &Engine::setSTMCoolOff_SIG, &Engine::STMCoolOffChanged_SIG},
                 {"floonOnCB", &Engine::setSTMFloodOn_SIG, &Engine::STMFloodOnChanged_SIG},
                 {"mistOnCB", &Engine::setSTMMistOn_SIG, &Engine::STMMistOnChanged_SIG}};
    for (const auto &b : boxes) {
        auto *box = child<QCheckBox>(&page, b.box);
        QSignalSpy requests(e, b.request);
        // Remembered because the starting state may differ from box to box. If it was unchecked,
        // the click sends true and the notification with false unchecks it again, still with one
        // request counted.
        const bool was = box->isChecked();
        box->click();
        ASSERT_EQ(requests.count(), 1) << b.box;
        EXPECT_EQ(requests[0][0].toBool(), !was) << b.box;
        // A notification sets the box without a request going back.
        Q_EMIT(e->*b.notification)(was);
        EXPECT_EQ(box->isChecked(), was) << b.box;
        EXPECT_EQ(requests.count(), 1) << b.box;
    }
}

TEST(SpindlePage, EditsInTheWindowReachTheProfile)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    DeviceDelegat *d = r.facade();
    auto *w = new ConfigWindow(nullptr, e);
    w->show();
    auto *page = w->findChild<SpindleConfigWidget *>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(w->tabWidget()->tabText(w->indexOfPage(page)), QStringLiteral("Spindle"));

    auto *maxRpm = child<QLineEdit>(page, "edMaxRPM");
    QSignalSpy maxSent(d, &DeviceDelegat::setSpindleMaxSpeed_SIG);
    // The fraction has to survive the whole way: 18000.4 is sent, the field shows 18000, and the
    // profile is expected to hold 18000.4 at the end.
    typeInto(maxRpm, QStringLiteral("18000.4"));
    ASSERT_EQ(maxSent.count(), 1);
    EXPECT_DOUBLE_EQ(maxSent[0][0].toDouble(), 18000.4);
    EXPECT_TRUE(waitUntil([&] { return maxRpm->text() == QLatin1String("18000"); }));
    auto *table = child<QTableWidget>(page, "tableWidget");
    // Row 1, column 3 is the feedback ratio of gear 1, which is looked up in the profile under
    // gear_1.
    table->item(1, 3)->setText(QStringLiteral("2.25"));
    EXPECT_TRUE(waitUntil([&] { return table->item(1, 3)->text() == QLatin1String("2.2500"); }));
    // Position 1 is the CW reaction, expected in the profile as "cwOn".
    child<QComboBox>(page, "spindleOnCB")->setCurrentIndex(1);
    child<QTabWidget>(page, "tabWidget")->setCurrentIndex(0);
    w->showPage(page);
    child<QCheckBox>(page, "mistOnCB")->click();
    EXPECT_TRUE(waitUntil([e] { return e->getStartTrajMistOn(); }));

    // QPixmap::save() does not create folders, so the target has to exist before the first picture
    // is saved.
    QDir().mkpath(testutil::artefactPath(QString()));
    w->resize(900, 1000);
    EXPECT_TRUE(w->grab().save(testutil::artefactPath(QStringLiteral("settings-spindle.png"))));
    // Turns to the gear tab, since a grab only draws the tab that is in front.
    child<QTabWidget>(page, "tabWidget")->setCurrentIndex(1);
    EXPECT_TRUE(w->grab().save(testutil::artefactPath(QStringLiteral("settings-spindle-gears.png"))));

    QPointer<ConfigWindow> guard(w);
    w->close();
    // Runs the deletion scheduled by close(); the guard then turns null, which proves that the
    // window is gone before the profile is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Polled because the profile may be written some time after the edit. The values below are
    // read once without waiting, so they have to be in the profile by the time the maximum speed
    // is.
    EXPECT_TRUE(waitUntil(
            [] { return configValue(QStringLiteral("maxSpeed"), QStringLiteral("spindle")) == "18000.4"; }, 30000))
            << qPrintable(settingstest::configXml());
    EXPECT_EQ(configValue(QStringLiteral("feedbackRatio"), QStringLiteral("gear_1")), QStringLiteral("2.25"));
    EXPECT_EQ(configValue(QStringLiteral("spindleOn"), QStringLiteral("startTrajManager")), QStringLiteral("cwOn"));
    EXPECT_EQ(configValue(QStringLiteral("mistOn"), QStringLiteral("startTrajManager")), QStringLiteral("true"));
}

TEST(SpindlePage, IOEditorsOfferTheirModulesAndLowActive)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    SpindleConfigWidget page(nullptr, r.engine());
    // Expected setup of each signal editor: its function, the module types whose ports it may
    // offer, and whether the low active box can be used. The analog output is the one row without
    // that box.
    const struct
    {
        const char *name;
        IOFunctionId function;
        QList<SysModuleType> types;
        bool lowActive;
    } editors[] = {{"cwOutCfg", iofnSpindleCw, {SysModuleIP, SysModuleIO}, true},
                   {"ccwOutCfg", iofnSpindleCcw, {SysModuleIP, SysModuleIO}, true},
                   {"analogOutCfg", iofnSpindleAO, {SysModuleIP}, false},
                   {"encInCfg", iofnSpindleSpeed, {SysModuleENC}, true},
                   {"indexInCfg", iofnTrajTrig, {SysModuleIP, SysModuleENC}, true},
                   {"spindleAlarmInCfg", iofnSpindleFault, {SysModuleIP, SysModuleIO}, true},
                   {"floodOutCfg", iofnFlood, {SysModuleIP, SysModuleIO}, true},
                   {"mistOutCfg", iofnMist, {SysModuleIP, SysModuleIO}, true}};
    for (const auto &c : editors) {
        auto *editor = child<IOSignalCfgWidget>(&page, c.name);
        EXPECT_EQ(editor->signal().getFunctionId(), c.function) << c.name;
        EXPECT_EQ(editor->title(), IOFunctionIdString::get(c.function)) << c.name;
        // Checks that no port of another module type is offered; it does not require a port from
        // every type listed.
        for (const IOPortDescriptor &p : editor->ports())
            EXPECT_TRUE(c.types.contains(p.module.moduleType)) << c.name;
        // The low active box is compared only while a port can be chosen; with the port box
        // disabled its state is left out of the check.
        if (child<QComboBox>(editor, "cbPort")->isEnabled()) {
            EXPECT_EQ(child<QCheckBox>(editor, "cbInv")->isEnabled(), c.lowActive) << c.name;
        }
    }
}

} // namespace
