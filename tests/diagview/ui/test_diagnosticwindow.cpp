// The diagnostic window: its size on dense screens, the version line, the tabs, the underrun
// warning, the debug shortcut and its end when the controller disconnects; and on the real
// engine with its simulator: readouts and charts that update, the simulated modules with their
// versions, link statistics that count and reset once per click, an output written from the IO
// monitor that reaches the simulator and shows back; pictures of every page.
#include "config/datapaths.h"
#include "diagfacade.h"
#include "diagnostics/diaggraphvalues.h"
#include "diagnostics/diagregistry.h"
#include "diagnostics/ui/analogiowidget.h"
#include "diagnostics/ui/iowidget.h"
#include "diagview/devinfowidgets.h"
#include "diagview/diagnosticwindow.h"
#include "diagview/indexhomediag.h"
#include "diagview/ioportsmonitorwidget.h"
#include "diagview/loadcharts.h"
#include "diagview/simplechartwidget.h"
#include "diagview/sysmodinfowidget.h"
#include "diagview/udpdiagwidget.h"
#include "engine/enginerig.h"
#include "support/threadsafespy.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using diagtest::DiagFacade;

namespace {

TEST(DiagnosticWindowTest, SizeFollowsTheScreenDensity)
{
    const struct
    {
        double dpi;
        QSize size;
    } table[] = {{96.0, {735, 460}},
                 {221.046, {1470, 920}},
                 {0.0, {735, 460}},
                 {std::nan(""), {735, 460}},
                 {1e9, {5880, 3680}}};
    for (const auto &r : table)
        EXPECT_EQ(DiagnosticWindow::scaledSize(r.dpi), r.size) << r.dpi;
}

TEST(DiagnosticWindowTest, VersionLineShowsTheFirmwareDateAsPlainTextAndTheFpgaWhenPresent)
{
    EXPECT_EQ(DiagnosticWindow::versionBanner(QStringLiteral("3.406"), QString(), false, 0),
              QStringLiteral("Zerbin/IP Software v3.406   ()"));
    EXPECT_EQ(DiagnosticWindow::versionBanner(QStringLiteral("3.406"), QStringLiteral("Jan 2 2026"), true, 0x23),
              QStringLiteral("Zerbin/IP Software v3.406   (Jan 2 2026)\tFPGA chip: 2.3"));
    EXPECT_FALSE(DiagnosticWindow::versionBanner(QString(), QStringLiteral("<img src=x>"), false, 0)
                         .contains(QLatin1Char('<')));

    DiagFacade f;
    f.firmwareDate = QStringLiteral("<b>bold</b>");
    DiagnosticWindow w(&f);
    EXPECT_EQ(w.versionLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(w.versionLabel()->text().contains(QLatin1Char('\t')));
}

TEST(DiagnosticWindowTest, TabsUnderrunWarningShortcutAndDisconnect)
{
    DiagFacade f;
    f.underrun = true;
    f.kits = {MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), 0),
              MotionKitDescriptor(ModuleDescriptor(SysModuleIP, 0), 1)};
    QPointer<DiagnosticWindow> w = new DiagnosticWindow(&f);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zerbin/IP System Diagnostics"));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QStringList tabs;
    for (int i = 0; i < w->tabs()->count(); ++i)
        tabs << w->tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"General Info", "IO Ports", "Modules", "Connection Diag"}));
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
    EXPECT_EQ(w->positionsBox()->findChildren<MKitPositionWidget *>().size(), 2);
    EXPECT_EQ(w->devInfo()->title(), QStringLiteral("Connected Zerbin/IP Info"));
    EXPECT_EQ(w->ioMonitor()->objectName(), QStringLiteral("ioPortsMonitorWidget"));

    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_TRUE(w->underrunLabel()->isVisible());
    Q_EMIT f.trajBuffEmptyWhileNotStillFlagChanged_SIG(false);
    EXPECT_FALSE(w->underrunLabel()->isVisible());
    Q_EMIT f.trajBuffEmptyWhileNotStillFlagChanged_SIG(true);
    EXPECT_TRUE(w->underrunLabel()->isVisible());

    QSignalSpy debug(w.data(), &DiagnosticWindow::openDebugWindow_SIG);
    w->activateWindow();
    QTest::keyClick(w.data(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(w.data(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(debug.count(), 2);

    // The controller goes: the window closes once and deletes itself.
    QSignalSpy closed(w.data(), &DiagnosticWindow::closed_SIG);
    Q_EMIT f.deviceDisconnected_SIG();
    Q_EMIT f.deviceDisconnected_SIG();
    EXPECT_EQ(closed.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
}

TEST(DiagnosticWindowTest, OpenedWithoutAControllerStillBuilds)
{
    DiagFacade f;
    DiagnosticWindow w(&f);
    EXPECT_TRUE(w.positionsBox()->findChildren<MKitPositionWidget *>().isEmpty());
    EXPECT_EQ(w.devInfo()->modelEdit()->text(), QStringLiteral("No Device Connected"));
    EXPECT_EQ(w.modules()->table()->rowCount(), 0);
    EXPECT_EQ(w.ioMonitor()->moduleList()->count(), 0);
    EXPECT_FALSE(w.underrunLabel()->isVisibleTo(&w));
    DiagnosticWindow none(nullptr);
    EXPECT_EQ(none.tabs()->count(), 4);
}

// ------------------------------------------------------------------- on the engine's simulator

class DiagnosticWindowOnEngine : public ::testing::Test
{
protected:
    void SetUp() override { rig = std::make_unique<enginetest::EngineRig>(); }
    void TearDown() override
    {
        delete window.data();
        rig.reset();
    }

    // The tab that holds a page (the index homing tab comes and goes with the controller).
    int tabOf(QWidget *page) const
    {
        for (int i = 0; i < window->tabs()->count(); ++i)
            if (window->tabs()->widget(i)->isAncestorOf(page))
                return i;
        return -1;
    }

    void savePage(QWidget *page, const QString &name)
    {
        window->tabs()->setCurrentIndex(tabOf(page));
        QTest::qWait(400);
        const QString path = testutil::artefactPath(name);
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    std::unique_ptr<enginetest::EngineRig> rig;
    QPointer<DiagnosticWindow> window;
};

TEST_F(DiagnosticWindowOnEngine, PagesFollowTheSimulatedController)
{
    ASSERT_TRUE(rig->connect());
    ASSERT_TRUE(rig->configureMachine());
    DeviceDelegat *facade = rig->facade();
    // Outputs stay as written in E-stop (the rig's engine stays there).
    Engine *e = rig->engine.get();
    QMetaObject::invokeMethod(
            e, [e] { e->getConfiguration()->setOffOutsInEstop_SLOT(false); }, Qt::BlockingQueuedConnection);

    window = new DiagnosticWindow(facade);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // Identity and readouts of the simulated controller; positions for each of its kits.
    EXPECT_NE(window->devInfo()->modelEdit()->text(), QStringLiteral("No Device Connected"));
    EXPECT_EQ(window->devInfo()->addressEdit()->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(window->positionsBox()->findChildren<MKitPositionWidget *>().size(), facade->getMotionKits().size());
    EXPECT_FALSE(facade->getMotionKits().isEmpty());
    EXPECT_TRUE(window->versionLabel()->text().startsWith(QStringLiteral("Zerbin/IP Software v")));
    // The CPU chart takes a sample every 500 ms from the controller's reports.
    const QList<double> before = window->cpuUsage()->chart()->values();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->cpuUsage()->chart()->values() != before; }, 30000)
                || facade->getCtrlCpuUsage() == 0.0);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto *p = window->positionsBox()->findChild<MKitPositionWidget *>();
                return p && p->infoLabel()->text().startsWith(QStringLiteral("Zerbin-IP, MKit"));
            },
            30000));

    // The modules page lists the simulated modules with their versions. Their states come with
    // the controller's reports once the link polls them, which on a crowded machine may be after
    // the window was built; the page follows each report (queued to this thread).
    const QList<ModuleDescriptor> modules = facade->getModules();
    ASSERT_FALSE(modules.isEmpty());
    ASSERT_TRUE(testutil::waitUntil([&] {
        return std::all_of(modules.cbegin(), modules.cend(),
                           [&](const ModuleDescriptor &m) { return facade->getModuleState(m) == smsActive; });
    })) << "the simulator reports its modules active";
    QTableWidget *table = window->modules()->table();
    ASSERT_EQ(table->rowCount(), modules.size());
    EXPECT_TRUE(testutil::waitUntil([&] {
        for (int r = 0; r < modules.size(); ++r) {
            if (table->item(r, 3)->text() != QStringLiteral("Active"))
                return false;
        }
        return true;
    })) << "the page shows the reported states";
    for (int r = 0; r < modules.size(); ++r) {
        EXPECT_EQ(table->item(r, 0)->text(), moduleKindName(modules.at(r).moduleType));
        EXPECT_EQ(table->item(r, 3)->text(), QStringLiteral("Active"));
        EXPECT_EQ(table->item(r, 4)->text(),
                  SysModInfoWidget::versionText(modules.at(r).moduleType, facade->getModuleFmwVersion(modules.at(r))));
        EXPECT_NE(table->item(r, 4)->text(), QStringLiteral("-"));
    }
    savePage(window->devInfo(), QStringLiteral("diagnostic-window-general.png"));
    savePage(window->modules(), QStringLiteral("diagnostic-window-modules.png"));

    // Link statistics: replies are counted, and each click sends one reset the link answers.
    window->tabs()->setCurrentIndex(tabOf(window->linkStatistics()));
    UdpDiagWidget *udp = window->linkStatistics();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return udp->valueLabel("lbAvgReplyTime")->text() != QStringLiteral("0.000")
                       && udp->valueLabel("lbAvgReplyTime")->text() != QStringLiteral("0");
            },
            30000));
    int resets = 0;
    QObject counter;
    QObject::connect(facade, &DeviceDelegat::udpDiagReset_SIG, &counter, [&] { ++resets; });
    // The link's counters reach the facade from the device model's thread.
    testutil::ThreadSafeSpy zeroed(facade, &DeviceDelegat::udpErrRetryCntChanged_SIG);
    QTest::mouseClick(udp->resetButton(), Qt::LeftButton);
    // The request passes through the facade's thread.
    ASSERT_TRUE(testutil::waitUntil([&] { return resets == 1; }, 30000));
    ASSERT_TRUE(zeroed.wait(30000) || !zeroed.isEmpty());
    EXPECT_EQ(zeroed.last().at(0).toUInt(), 0u);
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return udp->valueLabel("lbErrRetryCnt")->text() == QStringLiteral("0"); }, 30000));
    QTest::mouseClick(udp->resetButton(), Qt::LeftButton);
    ASSERT_TRUE(testutil::waitUntil([&] { return resets == 2; }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(resets, 2);
    savePage(window->linkStatistics(), QStringLiteral("diagnostic-window-link.png"));

    // The IO monitor: an analog output set from its gauge reaches the simulator and the gauge
    // shows the controller's report; a digital output switched elsewhere shows on its lamp.
    window->tabs()->setCurrentIndex(tabOf(window->ioMonitor()));
    IOPortsMonitorWidget *io = window->ioMonitor();
    ASSERT_GT(io->moduleList()->count(), 0);
    // The page follows the module whose state changed last, whichever row is current: states that
    // came after the window was built may have left another module's page behind row 0. Choosing
    // row 0 anew shows its page whatever the order was.
    io->moduleList()->setCurrentRow(-1);
    io->moduleList()->setCurrentRow(0);
    ASSERT_EQ(io->findChild<QGroupBox *>(QStringLiteral("gbIOMonitor"))->title(),
              QStringLiteral("Module %1 [index:%2] IO Ports")
                      .arg(moduleKindName(modules.first().moduleType))
                      .arg(modules.first().moduleIndex));
    AnalogIOWidgetClickable *gauge = nullptr;
    for (auto *a : io->portsPage()->findChildren<AnalogIOWidgetClickable *>())
        if (a->isClickable() && !facade->isIOPinInUse(a->getIOPinDescriptor()) && !gauge)
            gauge = a;
    ASSERT_NE(gauge, nullptr);
    const IOPinDescriptor aout = gauge->getIOPinDescriptor();
    ASSERT_GE(gauge->menuActions().size(), 8);
    gauge->menuActions().at(7)->trigger();
    ASSERT_TRUE(
            testutil::waitUntil([&] { return std::abs(facade->getIOPinValue(aout).toFloat() - 7.0f) < 1e-3; }, 30000));

    DigitalIOWidget *lamp = nullptr;
    for (auto *d : io->portsPage()->findChildren<DigitalIOWidget *>()) {
        const IOPinDescriptor &p = d->getIOPinDescriptor();
        if (!lamp && p.port.portDirection == OutputPort && !facade->isIOPinInUse(p))
            lamp = d;
    }
    ASSERT_NE(lamp, nullptr);
    const IOPinDescriptor dout = lamp->getIOPinDescriptor();
    const bool was = facade->getIOPinValue(dout).toInt() == 1;
    Q_EMIT facade->setIOValue_SIG(dout, IOPinVal(int32_t(was ? 0 : 1)));
    ASSERT_TRUE(testutil::waitUntil([&] { return facade->getIOPinValue(dout).toInt() == (was ? 0 : 1); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lamp->isOn() == !was; }, 30000));
    savePage(window->ioMonitor(), QStringLiteral("diagnostic-window-io.png"));
    if (tabOf(window->indexHoming()) >= 0)
        savePage(window->indexHoming(), QStringLiteral("diagnostic-window-index-homing.png"));

    // The controller goes: the window closes itself.
    QSignalSpy closed(window.data(), &DiagnosticWindow::closed_SIG);
    // The engine waits for the device model's report of the disconnection only a bounded time
    // (a model that never reports must not hold it); on a crowded machine the report comes after
    // that, and the connection goes then.
    rig->disconnect();
    ASSERT_TRUE(testutil::waitUntil([&] { return !e->isConnected(); }, 60000));
    ASSERT_TRUE(closed.wait(30000) || closed.count() == 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
}

// The engine's dump request: the diagnostic manager's timers and counters file lands in the
// profile's dbg folder beside the points dump and reads back with what was counted.
TEST(DiagnosticDumpOnEngine, DumpRequestedByTheEngineReadsBack)
{
    enginetest::EngineRig rig;
    diagSetCounter(QStringLiteral("dumptest:counter"), 17);
    QTest::qWait(50);
    Q_EMIT rig.engine->makePointsDbgFile_SIG(QStringLiteral("requested by the test"));
    const QDir dbg(dbgDir());
    QStringList dumps;
    ASSERT_TRUE(testutil::waitUntil(
            [&] {
                dumps = dbg.entryList({QStringLiteral("Dbg_CntTim_*.xml")}, QDir::Files);
                return !dumps.isEmpty();
            },
            30000));
    DiagGraphValues back(0);
    ASSERT_FALSE(back.load(dbg.filePath(dumps.first())));
    EXPECT_EQ(back.maxIndex(), 400);
    EXPECT_EQ(back.index(), 0);
    const int line = back.indexOf(QStringLiteral("dumptest:counter"));
    ASSERT_GE(line, 0);
    EXPECT_FALSE(back.isTimer(line));
    EXPECT_TRUE(testutil::readFile(dbg.filePath(dumps.first())).contains("<comment>requested by the test</comment>"));
}

} // namespace
