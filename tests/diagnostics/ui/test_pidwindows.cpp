#include "diagnostics/ui/autotuningstartdialog.h"
#include "diagnostics/ui/autotuningwindow.h"
#include "diagnostics/ui/pidconfigwidget.h"
#include "diagnostics/ui/pidconfigwindow.h"
#include "diagnostics/ui/pidgainsvisualizer.h"
#include "diagnostics/ui/scopechartwidget.h"
#include "pidtestdevice.h"
#include "support/testutil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>

#include <memory>

using namespace pidtest;

namespace {

// Open message boxes of the given object name, anywhere.
QList<QMessageBox *> boxes(const QString &name)
{
    // Visibility is part of the match: a box that was closed but still waits for its deletion must
    // not be counted by the next check.
    QList<QMessageBox *> out;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->objectName() == name && box->isVisible())
            out << box;
    }
    return out;
}

// Closes message boxes of any name. allWidgets() returns a list of its own, and a box that deletes
// itself on close does so through a deferred event, so the pointers stay usable during the loop.
void closeBoxes()
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->close();
    }
    QCoreApplication::processEvents();
}

// Stands for typing a text and leaving the field. setText() alone never emits editingFinished, and
// raising the signal by hand also gets past a field's validator, so bad text reaches the panel's
// own check.
void finishEditing(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    Q_EMIT edit->editingFinished();
}

// A panel already set up for one kit. The member order matters: members are destroyed in reverse,
// so the widget goes while its device and the settings still exist.
struct Panel
{
    TempSettings settings;
    StandInDevice device;
    MKitPidConfigWidget widget;
    explicit Panel(const MotionKitDescriptor &kit = kitOf(1)) { widget.setupWidget(&device, kit); }
};

} // namespace

// Kp is shown at 100 times the controller's value, and its slider has 10000 steps per shown unit.
TEST(PidPanel, ShowsControllerGainsInDisplayUnitsAndRaisesOnlySliderMaxima)
{
    Panel p;
    PIDRegSettings s;
    s.Kp = 0.05f;
    s.alarmTh = 77;
    p.device.holdPid(kitOf(1), s);
    EXPECT_EQ(p.widget.gainEdit(0)->text(), QStringLiteral("5.0000"));
    // 0.05 is shown as 5.0, which is 50000 steps; the maximum has to reach that far or the slider
    // would cut the value off.
    EXPECT_EQ(p.widget.gainSlider(0)->maximum(), 50000);
    EXPECT_EQ(p.widget.gainSlider(0)->value(), 50000);
    EXPECT_EQ(p.widget.alarmThresholdEdit()->text(), QStringLiteral("77"));
    s.Kp = 0.001f;
    s.Ki = -1.0f; // negative shows at 0
    p.device.holdPid(kitOf(1), s);
    EXPECT_EQ(p.widget.gainSlider(0)->value(), 1000);
    // The maximum stays at 50000 although the gain fell to 1000 steps, so the slider's scale does
    // not shrink under the operator.
    EXPECT_EQ(p.widget.gainSlider(0)->maximum(), 50000);
    EXPECT_EQ(p.widget.gainSlider(1)->value(), 0);
    // Another kit's news change nothing, and showing sends nothing.
    PIDRegSettings other;
    other.Kp = 1.0f;
    // Kit 2's Kp of 1.0 would read 100.0000 here if the panel did not compare the kit; the field
    // keeps the 0.1000 that belongs to kit 1's 0.001.
    p.device.holdPid(kitOf(2), other);
    EXPECT_EQ(p.widget.gainEdit(0)->text(), QStringLiteral("0.1000"));
    // Setting a slider from news changes its value just as a drag does. Three poll periods give a
    // wrongly queued send time to come out.
    QTest::qWait(3 * MKitPidConfigWidget::SliderPollMs);
    EXPECT_TRUE(p.device.sentPid.isEmpty());
}

TEST(PidPanel, SliderDragSendsOnceATickAndOnlyItsOwnGain)
{
    Panel p;
    PIDRegSettings s;
    // 0.0123456 is 12345.6 slider steps, so a Kp rebuilt from its slider would not equal the held
    // one.
    s.Kp = 0.0123456f; // finer than a slider step
    s.Ki = 0.1f;
    s.Kd = 0.2f;
    s.Kff0 = 0.03f;
    s.Kff1 = 0.00004f;
    s.outLimit = 0.8f;
    s.alarmTh = 500;
    p.device.holdPid(kitOf(1), s);
    // No event loop runs between these twenty moves, so the poll cannot fire in the middle; only
    // the last position, 119, is left to send.
    for (int v = 100; v < 120; ++v)
        p.widget.gainSlider(2)->setValue(v); // kD, many moves within a tick
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.device.sentPid.isEmpty(); }, 30000));
    // Two more periods after the first send, so that a second send of the same drag would be
    // counted below.
    QTest::qWait(2 * MKitPidConfigWidget::SliderPollMs);
    ASSERT_EQ(p.device.sentPid.size(), 1);
    const PIDRegSettings sent = p.device.sentPid.first().second;
    EXPECT_EQ(p.device.sentPid.first().first, kitOf(1));
    // 119 steps are 0.0119 shown, and Kd is shown at ten times the controller's value, which gives
    // 0.00119.
    EXPECT_FLOAT_EQ(sent.Kd, 0.0119f * 0.1f);
    // The remaining fields are compared exactly: they must come from the record the device holds,
    // not from rounded sliders or texts.
    EXPECT_EQ(sent.Kp, s.Kp);
    EXPECT_EQ(sent.Ki, s.Ki);
    EXPECT_EQ(sent.Kff0, s.Kff0);
    EXPECT_EQ(sent.Kff1, s.Kff1);
    EXPECT_EQ(sent.outLimit, s.outLimit);
    EXPECT_EQ(sent.alarmTh, s.alarmTh);
}

// The controller's echo of an earlier send can arrive between the operator's last move and the
// tick that sends it; the move is newer and must be what goes out and stays shown.
TEST(PidPanel, ALateEchoDoesNotUndoAMoveStillToBeSent)
{
    Panel p;
    PIDRegSettings s;
    s.Kp = 0.001f; // slider at 1000
    p.device.holdPid(kitOf(1), s);
    // The move to 1500 is still unsent when the old gain arrives on the next line, because no
    // events are processed in between. Taking that news would put the slider back to 1000 and lose
    // the move.
    p.widget.gainSlider(0)->setValue(1500);
    p.device.holdPid(kitOf(1), s); // late news of the old gain
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.device.sentPid.isEmpty(); }, 30000));
    // 1500 steps are 0.15 shown and 0.0015 for the controller.
    EXPECT_FLOAT_EQ(p.device.sentPid.last().second.Kp, 0.0015f);
    EXPECT_EQ(p.widget.gainSlider(0)->value(), 1500);
    // Once sent, the controller's news show again.
    s.Kp = 0.002f;
    // The hold on news lasts only until the move has been sent; if it stayed, the panel would stop
    // following the controller. 0.002 puts the slider at 2000.
    p.device.holdPid(kitOf(1), s);
    EXPECT_EQ(p.widget.gainSlider(0)->value(), 2000);

    // The same rule for the zero offset, whose slider has 1000 steps per unit: 250 is 0.25, and
    // the late 0.0 must not replace it.
    p.widget.zeroOffsetSlider()->setValue(250);
    Q_EMIT p.device.motionKitOutZeroOffsetChanged_SIG(kitOf(1), 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.device.sentOffsets.isEmpty(); }, 30000));
    EXPECT_DOUBLE_EQ(p.device.sentOffsets.last(), 0.25);
    EXPECT_EQ(p.widget.zeroOffsetSlider()->value(), 250);
    // With the move sent, news shows again, negative values included: -0.5 is -500 steps.
    Q_EMIT p.device.motionKitOutZeroOffsetChanged_SIG(kitOf(1), -0.5);
    EXPECT_EQ(p.widget.zeroOffsetSlider()->value(), -500);
}

TEST(PidPanel, EditsAreCheckedBeforeTheyAreSent)
{
    Panel p;
    PIDRegSettings s;
    s.Kp = 0.05f;
    s.Ki = 0.25f;
    s.alarmTh = 10;
    p.device.holdPid(kitOf(1), s);
    p.device.offsets.insert(kitOf(1).toString(), 0.25);

    struct Case
    {
        const char *text;
        bool sent;
    };
    // 2 is the lowest threshold accepted here; 1, 0 and text that is no number are refused and the
    // field returns to the held 10. The accepted case comes last, so the refused ones are all
    // compared with that same held value.
    for (const Case &k : {Case{"1", false}, Case{"0", false}, Case{"abc", false}, Case{"2", true}}) {
        p.device.sentPid.clear();
        finishEditing(p.widget.alarmThresholdEdit(), QString::fromLatin1(k.text));
        EXPECT_EQ(p.device.sentPid.size(), k.sent ? 1 : 0) << k.text;
        if (k.sent) {
            EXPECT_EQ(p.device.sentPid.first().second.alarmTh, 2);
        } else {
            EXPECT_EQ(p.widget.alarmThresholdEdit()->text(), QStringLiteral("10")) << k.text;
        }
    }
    // "nan" needs its own case: Qt parses it as a number, and comparisons with NaN are false, so a
    // plain test for too small or too large would let it pass. -2 is accepted while 2.5 is not.
    for (const Case &k : {Case{"2.5", false}, Case{"nan", false}, Case{"x", false}, Case{"-2", true}}) {
        p.device.sentOffsets.clear();
        finishEditing(p.widget.zeroOffsetEdit(), QString::fromLatin1(k.text));
        EXPECT_EQ(p.device.sentOffsets.size(), k.sent ? 1 : 0) << k.text;
        if (!k.sent) {
            EXPECT_EQ(p.widget.zeroOffsetEdit()->text(), QStringLiteral("0.250")) << k.text;
        }
    }
    // A gain that does not parse keeps its held value exactly; the typed ones are converted.
    p.device.sentPid.clear();
    // Only the text is set, without editingFinished, so the bad Kp is still in its field when
    // finishing the Ki field sends the whole record.
    p.widget.gainEdit(0)->setText(QStringLiteral("x"));
    finishEditing(p.widget.gainEdit(1), QStringLiteral("1"));
    ASSERT_EQ(p.device.sentPid.size(), 1);
    // Exact equality: the unreadable field falls back to the held float, not to zero and not to a
    // value converted through the display.
    EXPECT_EQ(p.device.sentPid.first().second.Kp, s.Kp);
    // A shown 1 is 0.5 for the controller, as Ki is displayed at twice its value.
    EXPECT_FLOAT_EQ(p.device.sentPid.first().second.Ki, 0.5f);
}

// The slider has 1000 steps per unit, so 500 is sent as 0.5, and the text field follows the slider
// with three decimals.
TEST(PidPanel, ZeroOffsetSliderSendsHalfItsTravelPerUnit)
{
    Panel p;
    p.widget.zeroOffsetSlider()->setValue(500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.device.sentOffsets.isEmpty(); }, 30000));
    EXPECT_DOUBLE_EQ(p.device.sentOffsets.first(), 0.5);
    EXPECT_EQ(p.widget.zeroOffsetEdit()->text(), QStringLiteral("0.500"));
}

// The panel asks nothing of the machine's state: tuning is watched on the scope while the axis
// moves, so every edit goes out as it is made and no warning stands in its way.
TEST(PidPanel, EditsGoOutWithoutAnyMachineStateCheck)
{
    Panel p;
    PIDRegSettings s;
    s.Kp = 0.05f;
    p.device.holdPid(kitOf(1), s);
    p.widget.gainSlider(0)->setValue(1234);
    p.widget.zeroOffsetSlider()->setValue(700);
    // The gain and the offset are separate requests, so both lists have to fill before either is
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.device.sentPid.isEmpty() && !p.device.sentOffsets.isEmpty(); }, 30000));
    EXPECT_FLOAT_EQ(p.device.sentPid.last().second.Kp, 0.001234f);
    EXPECT_DOUBLE_EQ(p.device.sentOffsets.last(), 0.7);

    // A finished edit is sent inside the signal, so no wait is needed: 7 shown is 0.07 for the
    // controller.
    finishEditing(p.widget.gainEdit(0), QStringLiteral("7"));
    EXPECT_FLOAT_EQ(p.device.sentPid.last().second.Kp, 0.07f);
    finishEditing(p.widget.zeroOffsetEdit(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(p.device.sentOffsets.last(), 1.0);
    QSignalSpy autoZero(&p.device, &DeviceDelegat::motionKitAutoZeroOffset_SIG);
    p.widget.autoZeroOffsetButton()->click();
    EXPECT_EQ(autoZero.count(), 1);
    // Lets anything queued by the edits and the click run first, so that a warning opened with a
    // delay would be found too.
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.widget.findChildren<QMessageBox *>().isEmpty());
}

TEST(PidPanel, ScopeTabsFollowTheControllerAndStartFromDefaults)
{
    {
        TempSettings settings;
        StandInDevice device;
        // Without a valid descriptor no number of scope streams is known, so the panel keeps only
        // its gains tab and leaves the oscilloscope unprepared.
        device.descriptor.invalid = true; // no controller
        MKitPidConfigWidget w;
        w.setupWidget(&device, kitOf(0));
        EXPECT_EQ(w.tabWidget()->count(), 1);
        EXPECT_FALSE(w.scopeWidget()->isSetUp());
    }
    {
        TempSettings settings;
        StandInDevice device;
        // The channel count follows the streams the controller offers: one stream gives one
        // channel, and the two scope tabs are still there.
        device.descriptor._details.availableScopeStreams = 1;
        MKitPidConfigWidget w;
        w.setupWidget(&device, kitOf(0));
        EXPECT_EQ(w.tabWidget()->count(), 3);
        EXPECT_EQ(w.scopeWidget()->channelsCount(), 1);
    }
    TempSettings settings;
    StandInDevice device;
    MKitPidConfigWidget w;
    w.setupWidget(&device, kitOf(1));
    ChartScopeWidget *c = w.scopeWidget();
    ASSERT_EQ(c->channelsCount(), 2);
    EXPECT_EQ(w.tabWidget()->tabText(0), QStringLiteral("Zerbin/IP[0], MotionKit: 1 PID Cfg"));
    EXPECT_EQ(w.tabWidget()->tabText(1), QStringLiteral("Scope Control"));
    EXPECT_DOUBLE_EQ(c->channelVperDiv(0), 1.0);
    EXPECT_DOUBLE_EQ(c->channelVperDiv(1), 1.0);
    EXPECT_EQ(c->triggerMode(), ScopeTrigger::Auto);
    EXPECT_EQ(c->triggerChannel(), 0);
    // The stream choosers end on the panel's kit: None and the reference velocity.
    QMap<int, StandInDevice::Source> last;
    // Setup may ask for a stream's source more than once. Inserting in sending order overwrites
    // the earlier request, so the map ends with what the controller was told last.
    for (const auto &s : device.sentSources)
        last.insert(s.stream, s);
    ASSERT_EQ(last.size(), 2);
    EXPECT_EQ(last.value(0).kit, kitOf(1));
    EXPECT_EQ(last.value(0).source, int(sdsNone));
    EXPECT_EQ(last.value(1).kit, kitOf(1));
    EXPECT_EQ(last.value(1).source, int(sdsMKitRefVelocity));
}

TEST(PidPanel, ScopeSettingsAreStoredAndRestoredByTheNextPanel)
{
    TempSettings settings;
    StandInDevice device;
    {
        // The first panel lives only in this block, so the values read below come from the
        // settings and not from a live widget.
        MKitPidConfigWidget w;
        w.setupWidget(&device, kitOf(0));
        ChartScopeWidget *c = w.scopeWidget();
        c->setChannelVperDiv_SLOT(1, 5.0);
        c->setChannelVPos_SLOT(0, 25.0);
        c->setChannelVisible_SLOT(1, false);
        c->setTriggerMode_SLOT(ScopeTrigger::OneShot);
        c->setTriggerType_SLOT(ScopeTrigger::FallingEdge);
        c->setTriggerChannel_SLOT(1);
        c->setTriggerValue_SLOT(1.5);
        c->setHPositionPercent_SLOT(-20.0);
        c->setTimeBase_SLOT(0.3);
    }
    // A default QSettings opens the application's own store, the one the panel writes to, so the
    // keys can be checked by name.
    QSettings stored;
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("scope_ch1_vperdiv")).toDouble(), 5.0);
    EXPECT_EQ(stored.value(QStringLiteral("scope_trigger_mode")).toInt(), int(ScopeTrigger::OneShot));
    EXPECT_NEAR(stored.value(QStringLiteral("scope_horizontal_timebase")).toDouble(), 0.3, 1e-9);

    MKitPidConfigWidget again;
    again.setupWidget(&device, kitOf(0));
    ChartScopeWidget *c = again.scopeWidget();
    EXPECT_DOUBLE_EQ(c->channelVperDiv(1), 5.0);
    // The position set as 25.0 on the chart is 1.0 in the oscilloscope channel's own measure; the
    // restored panel must go through the same conversion, not hand the stored number straight on.
    EXPECT_DOUBLE_EQ(c->oscilloscope()->channel(0)->vPosition(), 1.0);
    EXPECT_FALSE(c->oscilloscope()->channel(1)->isEnabled());
    EXPECT_EQ(c->triggerMode(), ScopeTrigger::OneShot);
    EXPECT_EQ(c->triggerType(), ScopeTrigger::FallingEdge);
    EXPECT_EQ(c->triggerChannel(), 1);
    EXPECT_FLOAT_EQ(c->oscilloscope()->trigger()->value(), 1.5f);
    EXPECT_DOUBLE_EQ(c->oscilloscope()->hPosPercent(), -20.0);
    EXPECT_EQ(c->oscilloscope()->timeBaseFactor(), 10);
}

TEST(PidWindow, TitleGeometryAndCloseOnDisconnect)
{
    TempSettings settings;
    StandInDevice device;
    // The window deletes itself after closing; the QPointer turns null then, where a plain pointer
    // would dangle.
    QPointer<MKitPidConfigWindow> w = new MKitPidConfigWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("MKit PID Configuration"));
    EXPECT_GE(w->width(), 430);
    EXPECT_GE(w->height(), 226);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    w->setupWidget(&device, kitOf(1));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zerbin/IP[0], MotionKit: 1 PID Configuration"));
    w->show();
    // The least size, a little in from the corner: it fits the test's small screen too.
    w->layout()->activate();
    w->setGeometry(QRect(QPoint(4, 6), w->minimumSize()));
    const QRect closedAt = w->geometry();
    QSignalSpy closed(w.data(), &MKitPidConfigWindow::windowClosed_SIG);
    Q_EMIT device.deviceDisconnected_SIG();
    // The signal is checked without running the event loop: the window has to close and announce
    // it while the disconnect is being delivered. Its deletion comes later, hence the wait that
    // follows.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    EXPECT_EQ(QSettings().value(QStringLiteral("mkitcfgwnd_size")).toSize(), closedAt.size());

    // The next window opens there with that size (the place of its contents, which the window
    // system keeps whatever frame it adds).
    QPointer<MKitPidConfigWindow> next = new MKitPidConfigWindow();
    // geometry() leaves out the window frame, unlike pos(). Mixing the two when storing and
    // restoring would shift the window by the frame's thickness each time it is opened.
    EXPECT_EQ(next->geometry(), closedAt);
    EXPECT_EQ(QSettings().value(QStringLiteral("mkitcfgwnd_pos")).toPoint(), closedAt.topLeft());
    next->setupWidget(&device, kitOf(2));
    // The device's cleanup ends the window just as a disconnect does; setupWidget comes first
    // because it is what ties the window to this device.
    Q_EMIT device.cleanup_SIG();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.isNull(); }, 30000));
}

// The window closes with the controller: a gain typed and not sent yet goes with it, said not taken
// in a box naming it, and nothing of it is sent as the window and its fields go; a value sent
// before is not named.
TEST(PidWindow, WhatWasTypedAndNotSentWhenTheControllerGoesIsSaidNotTaken)
{
    TempSettings settings;
    StandInDevice device;
    QPointer<MKitPidConfigWindow> w = new MKitPidConfigWindow();
    w->setupWidget(&device, kitOf(1));
    w->show();
    auto *panel = w->findChild<MKitPidConfigWidget *>();
    ASSERT_NE(panel, nullptr);
    // This edit is finished and therefore sent, so it must not be named later among the lost ones.
    finishEditing(panel->alarmThresholdEdit(), QStringLiteral("5"));
    ASSERT_EQ(device.sentPid.size(), 1);
    QLineEdit *gain = panel->gainEdit(0);
    gain->setFocus();
    // With everything selected the typed key replaces the old text, so the pending input is
    // exactly "9". No Enter follows and the focus stays, so the field does not report a finished
    // edit.
    gain->selectAll();
    QTest::keyClicks(gain, QStringLiteral("9"));
    // From here on the list holds only what the closing window might send. A line edit reports a
    // finished edit when it loses focus, which can happen while the window goes.
    device.sentPid.clear();
    // Read now, because the message has to carry this title after the window itself is gone.
    const QString title = w->windowTitle();

    Q_EMIT device.deviceDisconnected_SIG();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    EXPECT_TRUE(device.sentPid.isEmpty());
    // The box is looked up after the window's deletion, so it must not be a child that dies with
    // it.
    const QList<QMessageBox *> said = boxes(QStringLiteral("editsNotTaken"));
    ASSERT_EQ(said.size(), 1);
    const QString text = said.first()->text();
    EXPECT_TRUE(text.startsWith(title
                                + QStringLiteral(": typed but not yet sent when the controller was "
                                                 "disconnected, and not taken: ")))
            << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(": 9"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(": 5"))) << text.toStdString();
    // An open box would be counted by later tests that look for boxes.
    closeBoxes();
}

// A stored size larger than the screen opens bounded by it, wholly on the screen.
TEST(PidWindow, AStoredPlaceOffTheScreenOpensOnIt)
{
    TempSettings settings;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The place is 50 pixels short of the right edge and 400 above the top, the size 500 too large
    // each way. Moving alone cannot fit it, so the size has to be bounded as well.
    QSettings().setValue(QStringLiteral("mkitcfgwnd_pos"), QPoint(available.right() - 50, -400));
    QSettings().setValue(QStringLiteral("mkitcfgwnd_size"), available.size() + QSize(500, 500));
    std::unique_ptr<MKitPidConfigWindow> w(new MKitPidConfigWindow());
    // No setupWidget was called: the constructor alone restores the place and corrects it.
    EXPECT_TRUE(available.contains(w->geometry()))
            << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x" << w->height();
}

// Without a stored size the window opens large enough for its oscilloscope to be read (not a
// strip with cut labels), and its time labels are short numbers.
TEST(PidWindow, TheFirstSizeLeavesTheOscilloscopeReadable)
{
    TempSettings settings;
    StandInDevice device;
    std::unique_ptr<MKitPidConfigWindow> w(new MKitPidConfigWindow());
    w->setupWidget(&device, kitOf(0));
    w->show();
    // Lets the layout give the widgets their real sizes; before that the heights and widths below
    // would mean little.
    QCoreApplication::processEvents();
    ChartScopeWidget *scope = w->panel()->scopeWidget();
    EXPECT_GE(scope->height(), ChartScopeWidget::kMinimumScreenSize.height());
    EXPECT_GE(scope->width(), ChartScopeWidget::kMinimumScreenSize.width());
    EXPECT_EQ(scope->axisX()->labelFormat(), QStringLiteral("%.4g"));
    EXPECT_LE(w->width(), QGuiApplication::primaryScreen()->availableGeometry().width());
    EXPECT_LE(w->height(), QGuiApplication::primaryScreen()->availableGeometry().height());
    EXPECT_TRUE(w->grab().save(testutil::artefactPath(QStringLiteral("pid_tuning_window_first_size.png"))));
    // Closing schedules a deletion, but the unique_ptr deletes the window first. A QObject's
    // destructor drops its pending events, so it is not deleted twice.
    w->close();
}

// Escape, the close button and a disconnect end the tuning windows alike: the manual tuning window
// stores its place and announces its end, the autotuning start dialog announces its end, the
// progress window stops the drive of an unfinished run; none leaves a live oscilloscope behind
// (autotuning refuses to start while one lives).
TEST(PidWindow, EscapeAndTheCloseButtonEndTheTuningWindowsAlike)
{
    for (bool escape : {true, false}) {
        const char *way = escape ? "Escape" : "close button";
        TempSettings settings;
        StandInDevice device;
        // The axis needs a kit and a master here: a progress window for an axis without kits
        // closes and stops the device during setup, which would spoil the count of stops.
        device.axisKits.insert(0, {kitOf(0)});
        device.masters.insert(0, kitOf(0));
        auto end = [escape](QWidget *w) {
            w->activateWindow();
            if (escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
            // Runs the deletions at once. processEvents() called from a test's own level does not
            // do that, and the null checks after each window depend on it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        QPointer<MKitPidConfigWindow> manual = new MKitPidConfigWindow();
        manual->setupWidget(&device, kitOf(0));
        manual->show();
        QSignalSpy manualClosed(manual.data(), &MKitPidConfigWindow::windowClosed_SIG);
        end(manual);
        EXPECT_EQ(manualClosed.count(), 1) << way;
        EXPECT_TRUE(manual.isNull()) << way;
        EXPECT_TRUE(QSettings().contains(QStringLiteral("mkitcfgwnd_pos"))) << way;

        QPointer<AxisPidConfigWindow> start = new AxisPidConfigWindow();
        start->setupWidget(&device, 0, QStringLiteral("X"), 10.0);
        start->show();
        QSignalSpy startClosed(start.data(), &AxisPidConfigWindow::windowClosed_SIG);
        end(start);
        EXPECT_EQ(startClosed.count(), 1) << way;
        EXPECT_TRUE(start.isNull()) << way;

        QPointer<AutoTuningVisualizationWindow> progress = new AutoTuningVisualizationWindow();
        progress->setupWidget(&device, 0, QStringLiteral("X"));
        progress->show();
        // Watched from after the setup, so the one stop counted comes from ending the unfinished
        // run.
        QSignalSpy stops(&device, &DeviceDelegat::stopDevice_SIG);
        end(progress);
        EXPECT_EQ(stops.count(), 1) << way;
        EXPECT_TRUE(progress.isNull()) << way;

        EXPECT_EQ(ChartScopeWidget::instanceCount(), 0) << way;
    }
}

TEST(PidWindow, ScreenshotOfTheTuningWindow)
{
    TempSettings settings;
    StandInDevice device;
    PIDRegSettings s;
    s.Kp = 0.004f;
    s.Ki = 0.1f;
    s.Kd = 0.02f;
    s.Kff0 = 0.05f;
    s.Kff1 = 0.00003f;
    s.alarmTh = 200;
    // Put in place before setupWidget, with no news sent, so the first display has to come from
    // the panel asking the device.
    device.pid.insert(kitOf(0).toString(), s);
    auto *w = new MKitPidConfigWindow();
    w->setupWidget(&device, kitOf(0));
    w->resize(640, 620);
    w->show();
    // A sine on channel 0 and a ramp on channel 1, one forced picture.
    QVector<float> sine(700), ramp(700);
    for (int i = 0; i < 700; ++i) {
        // The sine repeats about every 209 samples, so 700 samples show a little over three waves;
        // the ramp climbs from -0.5 to 0.495 and starts again every 200.
        sine[i] = float(std::sin(i * 0.03));
        ramp[i] = float((i % 200) / 200.0 - 0.5);
    }
    Q_EMIT device.newScopeDataSamples_SIG(0, 0, sine);
    Q_EMIT device.newScopeDataSamples_SIG(0, 1, ramp);
    QCoreApplication::processEvents();
    EXPECT_GT(w->panel()->scopeWidget()->series(0)->count(), 0);
    EXPECT_TRUE(w->grab().save(testutil::artefactPath(QStringLiteral("pid_tuning_window.png"))));
    w->panel()->tabWidget()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(testutil::artefactPath(QStringLiteral("pid_scope_controls.png"))));
    w->close();
}

// Full bars stand for 0.01, 0.5, 0.1 and 0.0001 in the order of the cases' fields.
TEST(PidGainsVisualizer, BarsFollowTheirKitAndClampToTheBar)
{
    StandInDevice device;
    PIDGainsVisualizerWidget w;
    EXPECT_EQ(w.label(0)->text(), QStringLiteral("Kp : 0.000"));
    w.setupWidget(&device, kitOf(1));
    struct Case
    {
        float kp, ki, kvff, kaff;
        int bars[4];
    };
    const Case cases[] = {
            {0.005f, 0.25f, 0.05f, 0.00005f, {50, 50, 50, 50}},
            {0.005f, 0.0625f, 0.0f, 0.0f, {50, 12, 0, 0}}, // 12.5 rounds to even
            {-0.01f, 0.25f, 0.2f, 0.0002f, {0, 50, 100, 100}},
    };
    for (const Case &k : cases) {
        PIDRegSettings s;
        s.Kp = k.kp;
        s.Ki = k.ki;
        s.Kff0 = k.kvff;
        s.Kff1 = k.kaff;
        device.holdPid(kitOf(1), s);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(w.bar(c)->value(), k.bars[c]) << c;
    }
    // Only the bars are clamped. The labels keep the real value in display units: 0.0002 reads
    // 2.0000 and -0.01 reads -1.0000.
    EXPECT_EQ(w.label(3)->text(), QStringLiteral("KAff: 2.0000"));
    EXPECT_EQ(w.label(0)->text(), QStringLiteral("Kp: -1.0000"));
    PIDRegSettings other;
    other.Kp = 0.001f;
    // Taken by mistake, kit 2's 0.001 would move the first bar to 10 and its label to 0.1000.
    device.holdPid(kitOf(2), other);
    EXPECT_EQ(w.bar(0)->value(), 0);
    EXPECT_EQ(w.label(0)->text(), QStringLiteral("Kp: -1.0000"));
}

TEST(AutotuningStart, StartIsEnabledOnlyWhileRunningAndStill)
{
    StandInDevice device;
    QPointer<AxisPidConfigWindow> d = new AxisPidConfigWindow();
    d->setupWidget(&device, 0, QStringLiteral("X"), 10.0);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Axis X PID Autotuning"));
    EXPECT_EQ(d->distanceEdit()->text(), QStringLiteral("10.000"));
    EXPECT_EQ(d->distanceUnitsLabel()->text(), QStringLiteral("mm"));
    EXPECT_TRUE(d->startButton()->isEnabled());
    // The warning picture, 64 pixels times the screen's ratio.
    auto *icon = d->findChild<QLabel *>(QStringLiteral("lbWarningIcon"));
    ASSERT_TRUE(icon);
    const QPixmap picture = icon->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), qRound(64 * d->devicePixelRatioF()));
    struct Case
    {
        int axis;
        double velocity;
        ZerbinCtrlState state;
        bool enabled;
    };
    // The dialog is for axis 0, yet motion of axis 3 or 11 blocks the start as well. A speed of
    // 0.001 still counts as standing and 0.002 does not, in either direction; an unknown speed
    // (NaN) must count as moving. The last case shows that the button comes back.
    for (const Case &k :
         {Case{11, 0.002, zcsRun, false}, Case{3, -0.002, zcsRun, false}, Case{3, 0.001, zcsRun, true},
          Case{3, std::nan(""), zcsRun, false}, Case{0, 0.0, zcsDisabled, false}, Case{0, 0.0, zcsRun, true}}) {
        // Removes the axis of the previous case, which would otherwise still count as moving.
        device.refVelocity.clear();
        device.refVelocity.insert(k.axis, k.velocity);
        device.ctrlState = k.state;
        // The button is updated by a periodic check, so the new state needs a few periods to show.
        QTest::qWait(3 * AxisPidConfigWindow::MonitorMs);
        EXPECT_EQ(d->startButton()->isEnabled(), k.enabled) << k.axis << " " << k.velocity;
    }
    d->cancelButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 30000));
}

TEST(AutotuningStart, RefusalsComeInOrderAndAStartSendsTheStiffness)
{
    // Windows of earlier tests are gone: no chart is open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A chart left open by another test would cause the scope refusal in every start below.
    ASSERT_EQ(ChartScopeWidget::instanceCount(), 0);
    StandInDevice device;
    QPointer<AxisPidConfigWindow> d = new AxisPidConfigWindow();
    d->setupWidget(&device, 0, QStringLiteral("X"), 10.0);
    QSignalSpy started(d.data(), &AxisPidConfigWindow::startAutotuning_SIG);
    QSignalSpy facadeRequests(&device, &DeviceDelegat::executeAutotuning_SIG);

    // No kit: its own box first, even with a scope open and a bad distance.
    auto *scope = new ChartScopeWidget();
    d->distanceEdit()->setText(QStringLiteral("abc"));
    // Calls the slot by name, directly in this thread, so the checks inside it run whatever the
    // button's enabled state is.
    QMetaObject::invokeMethod(d, "btnStartAutotuningClicked_SLOT");
    EXPECT_EQ(boxes(QStringLiteral("autotuningNoKitBox")).size(), 1);
    EXPECT_TRUE(boxes(QStringLiteral("autotuningRefusedBox")).isEmpty());
    closeBoxes();

    // With a kit and a good distance given, the open oscilloscope is the only reason left to
    // refuse.
    device.masters.insert(0, kitOf(0));
    device.axisKits.insert(0, {kitOf(0)});
    d->distanceEdit()->setText(QStringLiteral("5"));
    QMetaObject::invokeMethod(d, "btnStartAutotuningClicked_SLOT");
    ASSERT_EQ(boxes(QStringLiteral("autotuningRefusedBox")).size(), 1);
    EXPECT_EQ(boxes(QStringLiteral("autotuningRefusedBox")).first()->text(),
              QStringLiteral("Please Close All Scope Windows\nBefore Starting Autotuning."));
    closeBoxes();
    delete scope;

    // The two values just outside the range, an empty field, plain text, and "nan", which parses
    // as a number but lies in no range.
    for (const char *bad : {"0.09", "100.01", "", "abc", "nan"}) {
        d->distanceEdit()->setText(QString::fromLatin1(bad));
        QMetaObject::invokeMethod(d, "btnStartAutotuningClicked_SLOT");
        ASSERT_EQ(boxes(QStringLiteral("autotuningRefusedBox")).size(), 1) << bad;
        EXPECT_EQ(boxes(QStringLiteral("autotuningRefusedBox")).first()->text(),
                  QStringLiteral("Motion distance must be >= 0.1 and <= 100.0!"));
        closeBoxes();
    }
    EXPECT_EQ(started.count(), 0);

    d->stiffnessSlider()->setValue(2);
    d->distanceEdit()->setText(QStringLiteral("5"));
    QMetaObject::invokeMethod(d, "btnStartAutotuningClicked_SLOT");
    // The arguments are the axis, the stiffness and the distance; slider position 2 stands for a
    // stiffness of 0.75.
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toInt(), 0);
    EXPECT_DOUBLE_EQ(started.at(0).at(1).toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(started.at(0).at(2).toDouble(), 5.0);
    // The dialog alone never asks the facade: the opener routes the request through the engine.
    EXPECT_EQ(facadeRequests.count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 30000));
    // Its progress window is open; closing it before completion stops the device once.
    AutoTuningVisualizationWindow *progress = nullptr;
    // The dialog opened the progress window itself and gives no pointer to it, so it is searched
    // for among the top-level windows.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<AutoTuningVisualizationWindow *>(w))
            progress = p;
    }
    ASSERT_NE(progress, nullptr);
    QSignalSpy stops(&device, &DeviceDelegat::stopDevice_SIG);
    progress->close();
    EXPECT_EQ(stops.count(), 1);
    QCoreApplication::processEvents();
}

TEST(AutotuningWindow, TabsChannelsAndCompletion)
{
    StandInDevice device;
    device.axisKits.insert(1, {kitOf(0), kitOf(1), kitOf(2)});
    device.masters.insert(1, kitOf(0));
    QPointer<AutoTuningVisualizationWindow> w = new AutoTuningVisualizationWindow();
    w->setupWidget(&device, 1, QStringLiteral("Y"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Axis Y PID Autotuning"));
    ASSERT_EQ(w->tabWidget()->count(), 3);
    EXPECT_EQ(w->tabWidget()->tabText(0), QStringLiteral("Axis Y Master MotionKit"));
    EXPECT_EQ(w->tabWidget()->tabText(1), QStringLiteral("Axis Y Slave 0 MotionKit"));
    EXPECT_EQ(w->tabWidget()->tabText(2), QStringLiteral("Axis Y Slave 1 MotionKit"));
    ChartScopeWidget *c = w->scopeWidget();
    ASSERT_EQ(c->channelsCount(), 3);
    EXPECT_EQ(w->scopeInfoContents()->findChildren<QWidget *>(QStringLiteral("ScopeChannelInfoWidget")).size(), 3);
    EXPECT_DOUBLE_EQ(c->channelVperDiv(0), 20.0);
    EXPECT_EQ(c->triggerMode(), ScopeTrigger::Normal);
    EXPECT_EQ(c->triggerType(), ScopeTrigger::FallingEdge);
    // Three channels exist because the axis has two slaves, but the third is drawn only on a
    // slave's tab.
    EXPECT_FALSE(c->oscilloscope()->channel(2)->isEnabled()); // master tab: no third channel

    // Forgets the requests made during setup, so the size checked below counts those of the tab
    // change alone.
    device.sentSources.clear();
    w->tabWidget()->setCurrentIndex(2);
    EXPECT_TRUE(c->oscilloscope()->channel(2)->isEnabled());
    ASSERT_EQ(device.sentSources.size(), 1);
    EXPECT_EQ(device.sentSources.first().stream, 2);
    // Choosing a slave's tab points stream 2 at that slave's kit; tab 2 is the second slave, kit
    // 2.
    EXPECT_EQ(device.sentSources.first().kit, kitOf(2));
    w->tabWidget()->setCurrentIndex(0);
    EXPECT_FALSE(c->oscilloscope()->channel(2)->isEnabled());

    w->show();
    QSignalSpy stops(&device, &DeviceDelegat::stopDevice_SIG);
    // Completion is reported with its axis, and a report for axis 0 must not end the window of
    // axis 1.
    Q_EMIT device.autotuningComplete_SIG(0, true); // another axis
    EXPECT_FALSE(w->isFinished());
    Q_EMIT device.autotuningComplete_SIG(1, false);
    // A failed run is finished too: the bar goes to 0 and the box tells of the failure.
    EXPECT_TRUE(w->isFinished());
    EXPECT_EQ(w->progressBar()->value(), 0);
    ASSERT_EQ(boxes(QStringLiteral("autotuningCompleteBox")).size(), 1);
    EXPECT_EQ(boxes(QStringLiteral("autotuningCompleteBox")).first()->text(), QStringLiteral("Autotuning failed!"));
    closeBoxes();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    // The controller ended this run itself, so closing the window must not stop the device, unlike
    // closing it during a run.
    EXPECT_EQ(stops.count(), 0);
}

TEST(AutotuningWindow, AxisWithoutKitsClosesAndStops)
{
    StandInDevice device;
    // The spy has to exist before setupWidget, because the stop is sent from within that call.
    QSignalSpy stops(&device, &DeviceDelegat::stopDevice_SIG);
    QPointer<AutoTuningVisualizationWindow> w = new AutoTuningVisualizationWindow();
    w->setupWidget(&device, 4, QStringLiteral("A"));
    EXPECT_EQ(stops.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
}

TEST(AutotuningWindow, ScreenshotsOfTheStartDialogAndTheProgressWindow)
{
    StandInDevice device;
    device.axisKits.insert(0, {kitOf(0), kitOf(1)});
    device.masters.insert(0, kitOf(0));
    PIDRegSettings s;
    s.Kp = 0.006f;
    s.Ki = 0.2f;
    s.Kff0 = 0.03f;
    s.Kff1 = 0.00007f;
    device.pid.insert(kitOf(0).toString(), s);

    auto *start = new AxisPidConfigWindow();
    start->setupWidget(&device, 0, QStringLiteral("X"), 10.0);
    start->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(start->grab().save(testutil::artefactPath(QStringLiteral("autotuning_start_dialog.png"))));
    start->close();

    auto *progress = new AutoTuningVisualizationWindow();
    progress->setupWidget(&device, 0, QStringLiteral("X"));
    progress->resize(640, 600);
    progress->show();
    QVector<float> velocity(400), error(400);
    for (int i = 0; i < 400; ++i) {
        // The velocity reverses at sample 200. The error below starts again at 0.02 there and
        // decays, its envelope falling to about 0.0074 after 40 samples.
        velocity[i] = i < 200 ? 40.0f : -40.0f;
        error[i] = float(0.02 * std::exp(-std::fmod(i, 200.0) / 40.0) * std::cos(i * 0.2));
    }
    Q_EMIT device.newScopeDataSamples_SIG(0, 0, velocity);
    Q_EMIT device.newScopeDataSamples_SIG(0, 1, error);
    QCoreApplication::processEvents();
    EXPECT_TRUE(progress->grab().save(testutil::artefactPath(QStringLiteral("autotuning_progress_window.png"))));
    progress->close();
    // Deletes both windows now, while the device still exists, so that no oscilloscope stays alive
    // to block an autotuning start in another test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
