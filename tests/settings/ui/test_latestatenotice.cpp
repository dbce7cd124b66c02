#include "settings/configwindow.h"
#include "settings/drivedynamics.h"
#include "settings/generalpage.h"
#include "settings/ui/settingsrig.h"

#include "device/devicedelegat.h"
#include "params/params.h"
#include "thc/thcconfig.h"
#include "thc/thccontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

// The settings pages enable and disable themselves from the engine's state notice, which is
// queued from the engine's thread and can come late. These tests change the state through the
// engine and edit before the window's thread has had the notice: the page still looks enabled
// while the engine's getter already says the machine has left the states the page allows.

using settingstest::typeInto;
using testutil::waitUntil;

namespace {

const char kNotEstop[] = "Device is not in estop state.";
const char kNotEstopNorIdle[] = "Device not in estop or idle state";

// True once the edit has reached the owner of the setting.
using Reached = std::function<bool()>;

template<typename Sender, typename Signal>
Reached spyOn(Sender *sender, Signal signal)
{
    auto spy = std::make_shared<QSignalSpy>(sender, signal);
    return [spy] {
        return spy->count() > 0;
    };
}

Reached ioChoiceSent(settingstest::Rig &r)
{
    Reached set = spyOn(r.facade(), &DeviceDelegat::setIOSignal_SIG);
    Reached reset = spyOn(r.facade(), &DeviceDelegat::resetIOSignal_SIG);
    return [set, reset] {
        return set() || reset();
    };
}

// The named widget, "editor/child" for a child of a named editor.
QWidget *findField(QWidget *root, const QString &path)
{
    QWidget *w = root;
    for (const QString &name : path.split(QLatin1Char('/'))) {
        w = w ? w->findChild<QWidget *>(name) : nullptr;
    }
    return w;
}

// Shows the window's page and the nested tabs that hold the widget.
void showField(ConfigWindow *window, QWidget *w)
{
    for (QWidget *page : window->pages()) {
        if (page->isAncestorOf(w))
            window->showPage(page);
    }
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(p)) {
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
        }
    }
}

// The operator's edit of a field; each round types or chooses something else than the one before.
using Edit = std::function<void(QWidget *, int round)>;

Edit typeText(const char *first, const char *second)
{
    return [first, second](QWidget *w, int round) {
        auto *edit = qobject_cast<QLineEdit *>(w);
        ASSERT_NE(edit, nullptr);
        typeInto(edit, QLatin1String(round == 0 ? first : second));
    };
}

// Another entry of a combo box, chosen with the arrow keys.
void chooseAnother(QWidget *w, int)
{
    auto *combo = qobject_cast<QComboBox *>(w);
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(combo->count(), 2);
    combo->setFocus();
    QTest::keyClick(combo, combo->currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
}

struct NoticeCase
{
    const char *what;
    // The field in the window, or in a dialog it opens.
    std::function<QWidget *(settingstest::Rig &, ConfigWindow *)> field;
    Edit edit;
    std::function<Reached(settingstest::Rig &)> watch;
    EngineState leaveTo; // a state the field's part does not allow
    const char *warning;
};

std::function<QWidget *(settingstest::Rig &, ConfigWindow *)> inWindow(const char *path)
{
    return [path](settingstest::Rig &, ConfigWindow *w) {
        return findField(w, QLatin1String(path));
    };
}

TEST(LateStateNotice, AnEditTakenAfterTheMachineLeftTheAllowedStatesIsRefused)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    Engine *e = r.engine();
    DeviceDelegat *d = r.facade();
    Params *params = e->getParams();
    ASSERT_NE(params, nullptr);
    ASSERT_NE(e->getThcController(), nullptr);
    ThcConfig *thc = e->getThcController()->getThcConfig();
    const MotionKitDescriptor kit(ModuleDescriptor(SysModuleIP, 0), 0);

    auto *w = new ConfigWindow(nullptr, e);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    // The handwheel's IO editors are open only while the handwheel is on.
    auto *mpgOn = findField(w, QStringLiteral("cbZerbinMPGEnable"));
    ASSERT_NE(mpgOn, nullptr);
    if (!d->isMPGEnabled()) {
        showField(w, mpgOn);
        QTest::mouseClick(mpgOn, Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return findField(w, QStringLiteral("tabWidgetMPGIOCfg"))->isEnabled(); }, 30000));

    QList<NoticeCase> cases = {
            {"general page: default FRO", inWindow("edDefaultFRO"), typeText("55", "56"),
             [e](settingstest::Rig &) { return spyOn(e, &Engine::setDefaultFro_SIG); }, Idle, kNotEstop},
            {"motion planner page: corner stop angle", inWindow("edCVStopAboveAngle"), typeText("30", "31"),
             [e](settingstest::Rig &) { return spyOn(e, &Engine::setMinPolyAngle_SIG); }, Idle, kNotEstop},
            {"motion planner page: G28 position (E-stop or Idle)", inWindow("G28xLE"), typeText("7", "8"),
             [params](settingstest::Rig &) {
                 const double before = params->getG28HomePos().value(0);
                 return [params, before] {
                     return params->getG28HomePos().value(0) != before;
                 };
             },
             JOG, kNotEstopNorIdle},
            {"special IO page: pin choice", inWindow("tsyncOut1Cfg/cbPort"), chooseAnother, ioChoiceSent, Idle,
             kNotEstop},
            {"FRO/SRO page: pin choice", inWindow("FroDigitalInput/cbPort"), chooseAnother, ioChoiceSent, Idle,
             kNotEstop},
            {"axis page: home offset", inWindow("edHomeOffset"), typeText("1", "2"),
             [d](settingstest::Rig &) { return spyOn(d, &DeviceDelegat::setAxisHomeOffset_SIG); }, Idle, kNotEstop},
            {"motion kit page: enable delay", inWindow("enableDelayLE"), typeText("10", "20"),
             [d](settingstest::Rig &) { return spyOn(d, &DeviceDelegat::setMotionKitEnableDelay_SIG); }, Idle,
             kNotEstop},
            {"module IO page: pin choice", inWindow("ModuleIOsWidget/cbPort"), chooseAnother, ioChoiceSent, Idle,
             kNotEstop},
            {"spindle page: pin choice", inWindow("cwOutCfg/cbPort"), chooseAnother, ioChoiceSent, Idle, kNotEstop},
            {"handwheel page: pin choice (E-stop or Idle)", inWindow("MPGx1IOSignalCfg/cbPort"), chooseAnother,
             ioChoiceSent, JOG, kNotEstopNorIdle},
            {"torch height page: mode", inWindow("thcMode"), chooseAnother,
             [thc](settingstest::Rig &) { return spyOn(thc, &ThcConfig::setMode_SIG); }, Idle, kNotEstop},
            {"view page: coloured Z min", inWindow("edZMinColor"), typeText("-5", "-6"),
             [e](settingstest::Rig &) { return spyOn(e, &Engine::setZPointColorMin_SIG); }, Idle, kNotEstop},
            {"drive dynamics: steps per unit",
             [kit](settingstest::Rig &rig, ConfigWindow *window) -> QWidget * {
                 auto *tuning = new MotorTuning(kit, window, rig.engine());
                 tuning->show();
                 return tuning->findChild<QWidget *>(QStringLiteral("edScale"));
             },
             typeText("200", "400"),
             [d](settingstest::Rig &) { return spyOn(d, &DeviceDelegat::setMotionKitStepsPerUnit_SIG); }, Idle,
             kNotEstop},
    };
    if (d->getModuleEncoderChannelsNr(ModuleDescriptor(SysModuleIP, 0)) > 0) {
        cases.append({"encoder page: pulses per revolution", inWindow("pprLE"), typeText("1000", "2000"),
                      [d](settingstest::Rig &) { return spyOn(d, &DeviceDelegat::setEncoderChannelConfig_SIG); }, Idle,
                      kNotEstop});
    }

    for (const NoticeCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(r.setState(EStop));
        QWidget *field = c.field(r, w);
        ASSERT_NE(field, nullptr);
        showField(w, field);
        QApplication::setActiveWindow(field->window());
        ASSERT_TRUE(field->isVisible());
        ASSERT_TRUE(field->isEnabled());

        // In E-stop the edit reaches its owner: the field, the edit and the watch are real.
        {
            const Reached reached = c.watch(r);
            c.edit(field, 0);
            EXPECT_TRUE(waitUntil(reached, 30000));
            r.settleDevice();
            r.settleEngine();
        }

        // The engine has left E-stop; its notice waits in the window thread's queue.
        ASSERT_TRUE(r.setState(c.leaveTo, false));
        ASSERT_TRUE(field->isEnabled()); // the page does not know yet
        QSignalSpy warnings(e, &Engine::warning_SIG);
        const Reached reached = c.watch(r);
        c.edit(field, 1);
        EXPECT_FALSE(reached());
        EXPECT_GE(warnings.count(), 1);
        if (!warnings.isEmpty()) {
            EXPECT_EQ(warnings.first().first().toString(), QLatin1String(c.warning));
        }

        // Whatever the owners do with what reached them, and then the notice: the look follows it.
        r.settleDevice();
        r.settleEngine();
        EXPECT_FALSE(reached());
        EXPECT_FALSE(field->isEnabled());
    }
    ASSERT_TRUE(r.setState(EStop));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r.settleDevice();
}

// Outside E-stop a wheel turn over a settings page scrolls it, as over any disabled widget: the
// refusal takes edits, not the wheel. Real turns through the X server (a synthetic wheel event is
// never passed on to the parents), over a greyed combo box and a greyed field of the General
// page: the page's scroll area scrolls and nothing is edited. Needs an X display with a window
// manager (ctest SettingsWheelOnVirtualDisplay); skips offscreen.
TEST(SettingsOnDisplay, AWheelTurnOverAGreyedPageScrollsIt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !qEnvironmentVariableIsSet("KESTRIN_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs a window manager on a virtual display";
    settingstest::Rig r;
    Engine *e = r.engine();
    auto *w = new ConfigWindow(nullptr, e);
    w->show();
    // Low enough that the General page scrolls.
    w->resize(w->width(), 320);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto *scroll = w->findChild<QScrollArea *>(QStringLiteral("GeneralConfigWidgetScroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << "the page does not scroll at this height";
    auto *combo = qobject_cast<QComboBox *>(findField(w, QStringLiteral("cbDefaultJOGMode")));
    QWidget *fro = findField(w, QStringLiteral("edDefaultFRO"));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(fro, nullptr);
    const int mode = combo->currentIndex();
    QSignalSpy sent(e, &Engine::setDefaultJogMode_SIG);
    ASSERT_TRUE(r.setState(Idle));
    ASSERT_FALSE(combo->isEnabled());
    QSignalSpy warnings(e, &Engine::warning_SIG);
    for (QWidget *over : {static_cast<QWidget *>(combo), fro}) {
        SCOPED_TRACE(qPrintable(over->objectName()));
        scroll->ensureWidgetVisible(over);
        bar->setValue(qMin(bar->value(), bar->maximum() - 1));
        QTest::qWait(200);
        const int before = bar->value();
        const QPoint at = over->mapToGlobal(over->rect().center());
        // Button 5: one notch of the wheel, down.
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                           QStringLiteral("click"), QStringLiteral("5")});
        EXPECT_TRUE(waitUntil([&] { return bar->value() > before; }, 10000)) << "still at " << bar->value();
    }
    EXPECT_EQ(combo->currentIndex(), mode);
    EXPECT_EQ(sent.count(), 0);
    EXPECT_EQ(warnings.count(), 0);
    ASSERT_TRUE(r.setState(EStop));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Before the state notice has greyed the page, a wheel turn over a part that takes the wheel (a
// combo box) is an edit and refused with the part's warning, but not taken: it goes on to the
// parents as over a greyed part, so the page scrolls all the same.
TEST(LateStateNotice, AWheelTurnBeforeTheNoticeEditsNothingAndGoesOn)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    GeneralConfigWidget page(nullptr, e);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto *combo = settingstest::child<QComboBox>(&page, "cbDefaultJOGMode");
    ASSERT_NE(combo, nullptr);
    const int mode = combo->currentIndex();
    QSignalSpy sent(e, &Engine::setDefaultJogMode_SIG);
    ASSERT_TRUE(r.setState(Idle, false));
    ASSERT_TRUE(combo->isEnabled()); // the page does not know yet
    QSignalSpy warnings(e, &Engine::warning_SIG);
    const QPoint at = combo->rect().center();
    QWheelEvent turn(QPointF(at), QPointF(combo->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &turn);
    EXPECT_FALSE(turn.isAccepted()) << "the turn ends at the combo box, the page cannot scroll";
    EXPECT_EQ(combo->currentIndex(), mode);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.first().first().toString(), QLatin1String(kNotEstop));
    r.settleEngine();
    EXPECT_EQ(sent.count(), 0);
    EXPECT_FALSE(combo->isEnabled());
    ASSERT_TRUE(r.setState(EStop));
}

// A field the operator typed into and left unfinished is ended by the disabling itself: the
// notice disables the page, the focus leaves the field and its end of editing comes in a state
// the page does not allow. Nothing is sent; the typed text stays, to be sent once allowed.
TEST(LateStateNotice, AFieldEndedByThePagesDisablingSendsNothing)
{
    settingstest::Rig r;
    Engine *e = r.engine();
    GeneralConfigWidget page(nullptr, e);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::setActiveWindow(&page);
    auto *fro = settingstest::child<QLineEdit>(&page, "edDefaultFRO");
    fro->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == fro; }));
    fro->selectAll();
    QTest::keyClicks(fro, QStringLiteral("77"));

    QSignalSpy sent(e, &Engine::setDefaultFro_SIG);
    QSignalSpy warnings(e, &Engine::warning_SIG);
    ASSERT_TRUE(r.setState(Idle));
    EXPECT_FALSE(fro->isEnabled());
    EXPECT_EQ(sent.count(), 0);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.first().first().toString(), QLatin1String(kNotEstop));
    EXPECT_EQ(fro->text(), QStringLiteral("77"));

    ASSERT_TRUE(r.setState(EStop));
    fro->setFocus();
    QTest::keyClick(fro, Qt::Key_Return);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.first().first().toInt(), 77);
}

} // namespace
