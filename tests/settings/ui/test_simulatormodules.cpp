/*
 * Checks the simulator settings pages through their own widgets, first without a connection, where
 * no module tabs exist, and then inside a shown ConfigWindow on a connected rig. A switch position
 * typed into a kit's field leaves as a DeviceDelegat signal carrying the motion kit and the
 * number, and the field then takes on the reformatted value. The closing steps delete the window
 * and poll the configuration text for the position typed earlier.
 */
#include "settings/configwindow.h"
#include "settings/simulatormodulespage.h"
#include "settings/ui/settingsrig.h"

#include "device/device.h"
#include "device/devicedelegat.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <gtest/gtest.h>

using settingstest::child;
using settingstest::configValue;
using settingstest::typeInto;
using testutil::waitUntil;

namespace {

TEST(SimulatorModulePages, VirtualSwitchesPerKitInEveryState)
{
    settingstest::Rig r;
    {
        VirtConfigWidget unconnected(nullptr, r.engine());
        auto *modules = static_cast<VirtModulesConfWidget *>(unconnected.tabWidget()->widget(1));
        EXPECT_EQ(modules->tabWidget()->count(), 0);
    }
    ASSERT_TRUE(r.rig.connect());
    DeviceDelegat *d = r.facade();
    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    auto *simulator = w->findChild<VirtConfigWidget *>();
    ASSERT_NE(simulator, nullptr);
    EXPECT_EQ(simulator->tabWidget()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(simulator->tabWidget()->tabText(1), QStringLiteral("Modules"));
    auto *modules = static_cast<VirtModulesConfWidget *>(simulator->tabWidget()->widget(1));
    ASSERT_GE(modules->tabWidget()->count(), 1);
    EXPECT_EQ(modules->tabWidget()->tabText(0), QStringLiteral("Zerbin-IP"));
    auto *ip = static_cast<VirtModuleConfWidget *>(modules->tabWidget()->widget(0));
    ASSERT_EQ(ip->tabWidget()->count(), 1);
    EXPECT_EQ(ip->tabWidget()->tabText(0), QStringLiteral("Motion Kits"));
    auto *kits = static_cast<VirtMksConfWidget *>(ip->tabWidget()->widget(0));
    const ModuleDescriptor module(SysModuleIP, 0);
    ASSERT_EQ(kits->tabWidget()->count(), d->getModuleMotionKitsNr(module));
    // Index 1 is the second tab, so a request sent from it has to carry motion kit 1 of the
    // module.
    QWidget *kit1 = kits->tabWidget()->widget(1);

    ASSERT_TRUE(r.setState(Idle)); // not bound to E-stop
    auto *home = child<QLineEdit>(kit1, "homeSwPos");
    EXPECT_TRUE(home->isEnabled());
    QSignalSpy sent(d, &DeviceDelegat::setMotionKitVirtHomeSwPos_SIG);
    typeInto(home, QStringLiteral("12.50"));
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent[0][0].value<MotionKitDescriptor>(), MotionKitDescriptor(module, 1));
    EXPECT_DOUBLE_EQ(sent[0][1].toDouble(), 12.5);
    EXPECT_TRUE(waitUntil([&] { return home->text() == QLatin1String("12.5"); }));
    // A comma is not accepted as decimal separator: no second signal goes out and the field is
    // back at 12.5 without waiting.
    typeInto(home, QStringLiteral("12,5"));
    EXPECT_EQ(sent.count(), 1);
    EXPECT_EQ(home->text(), QStringLiteral("12.5"));
    auto *plus = child<QLineEdit>(kit1, "limitPlusSwPos");
    // Display keeps six significant digits, so 1234567 comes back as 1.23457e+06.
    typeInto(plus, QStringLiteral("1234567"));
    EXPECT_TRUE(waitUntil([&] { return plus->text() == QLatin1String("1.23457e+06"); }));
    // Another kit's report changes nothing here.
    Q_EMIT r.engine()->getDevice()->motionKitVirtHomeSwPosChanged_SIG(MotionKitDescriptor(module, 0), 99);
    // Delivers any queued report before the check; otherwise an unchanged field would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(home->text(), QStringLiteral("12.5"));

    ASSERT_TRUE(r.setState(EStop));
    QPointer<ConfigWindow> guard(w);
    w->close();
    // Carries out the deletion that closing schedules, as the test does not return to an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(waitUntil([] { return settingstest::configXml().contains(QStringLiteral("12.5")); }, 30000));
}

} // namespace
