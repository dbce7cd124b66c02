// The main window's PID tuning menus open the tuning windows; the autotuning request goes through
// the engine's act.
#include "diagnostics/ui/autotuningstartdialog.h"
#include "diagnostics/ui/pidconfigwindow.h"
#include "engine/autotuningexeproxy.h"
#include "engine/enginerig.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"
#include "screen/screenmanager.h"
#include "settings/axespage.h"
#include "settings/motionkitpage.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Returns the first visible top-level widget that casts to T, or null when there is none. The
// visibility check matters because a closed window can stay in the application's list until its
// deferred deletion runs, and such a leftover must not count as open.
template<typename T>
T *openTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

// Uses the same visibility filter as openTopLevel but walks the whole list, so a second copy of a
// window shows up as 2 instead of being hidden behind the first match.
template<typename T>
int openCount()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<T *>(w) && w->isVisible())
            ++n;
    }
    return n;
}

} // namespace

TEST(MainWindowPidMenus, EntriesOpenTheTuningWindowsAndRouteAutotuningThroughTheEngine)
{
    // The rig is declared before the window so that it is destroyed after it; the window is given
    // only a raw engine pointer.
    EngineRig rig;
    MainWindow window(nullptr, rig.engine.get());
    // Both message hooks are replaced so that the test does not depend on anyone answering a
    // prompt: warnings are dropped and every question gets No.
    window.screenManager()->warn = [](const QString &, const QString &) {
    };
    window.screenManager()->ask = [](const QString &, const QString &, int) {
        return int(QMessageBox::No);
    };
    ASSERT_TRUE(rig.connect());
    window.createPidManualTuningMenu(true);
    window.createPidAutoTuningMenu(true);
    // Fatal on purpose, since first() below must not be called on an empty list.
    ASSERT_FALSE(window.pidManualTuningMenu()->actions().isEmpty());

    QAction *kitEntry = window.pidManualTuningMenu()->actions().first();
    EXPECT_TRUE(kitEntry->isEnabled());
    kitEntry->trigger();
    MKitPidConfigWindow *pid = openTopLevel<MKitPidConfigWindow>();
    ASSERT_NE(pid, nullptr);
    // Only the end of the title is compared, so a prefix is allowed. The kit number comes from the
    // entry's own data, which ties the window to the entry that was triggered.
    EXPECT_TRUE(pid->windowTitle().endsWith(
            QStringLiteral("MotionKit: %1 PID Configuration").arg(kitEntry->data().value<MotionKitDescriptor>().mkNr)));
    pid->close();
    // No event loop runs in the test body, so objects released with deleteLater would linger. A
    // null receiver flushes the pending deletions of all objects in this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QAction *axisEntry = window.pidAutoTuningMenu()->actions().first();
    EXPECT_TRUE(axisEntry->isEnabled());
    axisEntry->trigger();
    AxisPidConfigWindow *dialog = openTopLevel<AxisPidConfigWindow>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Axis X PID Autotuning"));
    ASSERT_NE(dialog->findChild<AutotuningExeProxy *>(), nullptr);
    // The dialog's request becomes the engine's act start; the facade is not asked directly.
    QSignalSpy acts(rig.engine.get(), qOverload<ActId, ActSource>(&Engine::startAct_SIG));
    QSignalSpy direct(rig.engine->getDeviceDelegat(), &DeviceDelegat::executeAutotuning_SIG);
    // Emitting the dialog's signal by hand stands in for the operator's request. Both spies have
    // to exist by now, because a spy records only what is emitted after its construction.
    Q_EMIT dialog->startAutotuning_SIG(0, 0.5, 5.0);
    // Exactly one act is expected; a doubled connection would give 2.
    ASSERT_EQ(acts.count(), 1);
    EXPECT_EQ(direct.count(), 0);
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (MultiMessageBox *box = window.messageCollector())
        box->close();
}

TEST(SettingsPidButtons, AxisAndKitPagesOpenTheTuningWindows)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *device = rig.engine->getDeviceDelegat();
    ASSERT_FALSE(device->getMotionKits().isEmpty());

    MkConfWidget kitPage(device->getMotionKits().first(), nullptr, rig.engine.get());
    auto *pidButton = kitPage.findChild<QPushButton *>(QStringLiteral("pidConfB"));
    ASSERT_NE(pidButton, nullptr);
    // Invoking the signal by name reaches the connected slots without going through click(), which
    // does nothing on a disabled button.
    QMetaObject::invokeMethod(pidButton, "clicked", Q_ARG(bool, false));
    MKitPidConfigWindow *pid = openTopLevel<MKitPidConfigWindow>();
    ASSERT_NE(pid, nullptr);
    pid->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The axis index counts from zero: 1 here gives the "Axis Y" title checked below.
    AxisConfigWidget axisPage(1, nullptr, rig.engine.get());
    auto *tuneButton = axisPage.findChild<QPushButton *>(QStringLiteral("btnAutotuning"));
    ASSERT_NE(tuneButton, nullptr);
    // The button's enabled state must follow the device's feature flag. The invocation below opens
    // the dialog whichever way the flag is set.
    EXPECT_EQ(tuneButton->isEnabled(), device->getDeviceDescriptor().features.pidTuning != 0);
    QMetaObject::invokeMethod(tuneButton, "clicked", Q_ARG(bool, false));
    AxisPidConfigWindow *dialog = openTopLevel<AxisPidConfigWindow>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Axis Y PID Autotuning"));
    EXPECT_NE(dialog->findChild<AutotuningExeProxy *>(), nullptr);
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One PID tuning window at a time: an autotuning entry closes the manual tuning window and the
// other way round, and an entry chosen again leaves one window of its kind, not a second copy.
// The window that closed by itself is forgotten.
TEST(MainWindowPidMenus, OneTuningWindowAtATimeAndNoSecondCopy)
{
    EngineRig rig;
    MainWindow window(nullptr, rig.engine.get());
    window.screenManager()->warn = [](const QString &, const QString &) {
    };
    window.screenManager()->ask = [](const QString &, const QString &, int) {
        return int(QMessageBox::No);
    };
    ASSERT_TRUE(rig.connect());
    window.createPidManualTuningMenu(true);
    window.createPidAutoTuningMenu(true);
    // The steps need two different kits, taken with at(0) and at(1).
    ASSERT_GE(window.pidManualTuningMenu()->actions().size(), 2);
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QAction *kit0 = window.pidManualTuningMenu()->actions().at(0);
    QAction *kit1 = window.pidManualTuningMenu()->actions().at(1);
    QAction *axisX = window.pidAutoTuningMenu()->actions().at(0);
    QAction *axisY = window.pidAutoTuningMenu()->actions().at(1);

    // One row of the scenario: the entry to trigger, then the number of visible windows of each
    // kind and the title ending expected afterwards.
    struct Step
    {
        QAction *entry;
        int manual;
        int automatic;
        QString title;
    };
    const QString kitTitle = QStringLiteral("MotionKit: %1 PID Configuration");
    // The rows build on each other, as windows stay open between them. They cover the same entry
    // twice, a change of kit or axis within one kind, and a switch in both directions. For
    // example, kit1 followed by axisY must take the counts from 1 and 0 to 0 and 1.
    const QList<Step> steps = {
            {kit0, 1, 0, kitTitle.arg(kit0->data().value<MotionKitDescriptor>().mkNr)},
            {kit0, 1, 0, kitTitle.arg(kit0->data().value<MotionKitDescriptor>().mkNr)},
            {kit1, 1, 0, kitTitle.arg(kit1->data().value<MotionKitDescriptor>().mkNr)},
            {axisY, 0, 1, QStringLiteral("Axis Y PID Autotuning")},
            {axisY, 0, 1, QStringLiteral("Axis Y PID Autotuning")},
            {axisX, 0, 1, QStringLiteral("Axis X PID Autotuning")},
            {kit0, 1, 0, kitTitle.arg(kit0->data().value<MotionKitDescriptor>().mkNr)},
    };
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        step.entry->trigger();
        settle();
        EXPECT_EQ(openCount<MKitPidConfigWindow>(), step.manual) << i;
        EXPECT_EQ(openCount<AxisPidConfigWindow>(), step.automatic) << i;
        // The casts give both branches the common type QWidget, which the conditional operator
        // would not find for two unrelated window classes.
        QWidget *open = step.manual ? static_cast<QWidget *>(window.motionKitPidWindow())
                                    : static_cast<QWidget *>(window.axisAutotuningWindow());
        ASSERT_NE(open, nullptr) << i;
        EXPECT_TRUE(open->isVisible()) << i;
        EXPECT_TRUE(open->windowTitle().endsWith(step.title)) << i << qPrintable(open->windowTitle());
        // The window's pointer for the other kind must be cleared as well, not merely point to a
        // hidden window.
        if (step.manual)
            EXPECT_EQ(window.axisAutotuningWindow(), nullptr) << i;
        else
            EXPECT_EQ(window.motionKitPidWindow(), nullptr) << i;
    }
    // Closed by the operator, it is forgotten; the next entry opens a new one.
    window.motionKitPidWindow()->close();
    // The last row triggered kit0, so the window just closed is a manual tuning one.
    settle();
    EXPECT_EQ(window.motionKitPidWindow(), nullptr);
    EXPECT_EQ(openCount<MKitPidConfigWindow>(), 0);
    axisX->trigger();
    settle();
    ASSERT_NE(window.axisAutotuningWindow(), nullptr);
    window.axisAutotuningWindow()->close();
    settle();
    EXPECT_EQ(window.axisAutotuningWindow(), nullptr);
    EXPECT_EQ(openCount<AxisPidConfigWindow>(), 0);
    if (MultiMessageBox *box = window.messageCollector())
        box->close();
}
