// The diagnostic window's pages on a facade whose answers the test sets: the load charts and
// their markers, the controller readouts, the link statistics, the modules page, the IO ports
// monitor, and the meta-object interface of every class in one table.
#include "diagfacade.h"
#include "diagnostics/ui/analogiowidget.h"
#include "diagnostics/ui/iowidget.h"
#include "diagview/devinfowidgets.h"
#include "diagview/diaggraph.h"
#include "diagview/diagnosticwindow.h"
#include "diagview/indexhomediag.h"
#include "diagview/ioportsmonitorwidget.h"
#include "diagview/loadcharts.h"
#include "diagview/simplechartwidget.h"
#include "diagview/sysmodinfowidget.h"
#include "diagview/udpdiagwidget.h"
#include "machine/machinetypes.h"
#include "support/testutil.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using diagtest::DiagFacade;
using diagtest::module;

namespace {

// ------------------------------------------------------------------------------ simple chart

TEST(SimpleChartWidgetTest, MarkersStartAtTheFirstValueAboveZeroAndFollowTheThresholds)
{
    // Eight points and a width of 71 put neighbouring points 10 pixels apart. The eight values
    // sent below replace the whole initial content, so a value's place in that list is also its
    // index on the curve.
    SimpleChartWidget chart;
    chart.setPointsCount(8);
    // The upper threshold comes first, the lower second.
    chart.setThresholds(0.33, 0.1);
    // No value above zero yet: nothing is marked, however low.
    auto g = chart.geometry(71, 51);
    EXPECT_TRUE(g.yellow.isEmpty());
    EXPECT_TRUE(g.red.isEmpty());

    // Oldest first: 0 (before marking), 0.5 (none), 0.2 (yellow), 0.05 (red), 0.33 (none),
    // 0.1 (yellow), 0 (red, marking has started), 1 (none).
    for (double v : {0.0, 0.5, 0.2, 0.05, 0.33, 0.1, 0.0, 1.0})
        chart.newValue_SLOT(v);
    // The value equal to a threshold belongs to the band above it: 0.33 stays unmarked and 0.1 is
    // yellow, not red. Yellow therefore means lower <= v < upper, and red means v < lower once
    // marking has started.
    g = chart.geometry(71, 51);
    // x = round(i * 70 / 7) = 10 i.
    EXPECT_EQ(g.yellow, (QList<int>{20, 50}));
    // Index 3 is 0.05 and index 6 is the second 0. The first 0, at index 0, would be red by its
    // value alone; it is left out because no value above zero came before it.
    EXPECT_EQ(g.red, (QList<int>{30, 60}));
    // The vertical axis points down: with a height of 51, value 0 lies on the bottom pixel row 50
    // and value 1 on row 0.
    EXPECT_EQ(g.curve.first(), QPointF(0, 50));
    EXPECT_EQ(g.curve.last(), QPointF(70, 0));

    // Lower above upper: both become the upper, so nothing can be yellow.
    chart.setThresholds(0.2, 0.4);
    EXPECT_DOUBLE_EQ(chart.upperThreshold(), 0.2);
    EXPECT_DOUBLE_EQ(chart.lowerThreshold(), 0.2);
    // With both thresholds at 0.2 no value can satisfy lower <= v < upper, so 0.1, yellow a moment
    // ago, loses that mark.
    EXPECT_TRUE(chart.geometry(71, 51).yellow.isEmpty());

    // A restart lies flat and waits again for a value above zero.
    chart.setPointsCount(101);
    // Setting the count discards the eight old values. A width of 101 then gives 100 pixels for
    // 100 steps, so point i lies exactly at x = i in the checks below.
    EXPECT_EQ(chart.values().size(), 101);
    g = chart.geometry(101, 30);
    // All the values are zero and so below the threshold of 0.2, yet nothing is red: the restart
    // has also reset the condition that starts the marking.
    EXPECT_TRUE(g.red.isEmpty());
    EXPECT_EQ(g.curve.at(1).x(), 1.0);
    EXPECT_EQ(g.curve.last().x(), 100.0);
}

TEST(SimpleChartWidgetTest, OutOfRangeAndNonFiniteValuesGiveFiniteCoordinates)
{
    SimpleChartWidget chart;
    // The spacing divides by the count minus one, 70 / 7 for eight points, so a single point would
    // mean a division by zero.
    chart.setPointsCount(1); // kept at two
    ASSERT_EQ(chart.values().size(), 2);
    // One value above the range, one below it, then the three that a plain clamp by comparison may
    // let through or that would turn a coordinate into NaN or infinity.
    for (double v :
         {1.5, -0.5, std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        chart.newValue_SLOT(v);
        // With two points the curve holds the new value and the one before it, so a bad value is
        // also checked after it has moved to the left.
        for (const QPointF &p : chart.geometry(50, 20).curve)
            EXPECT_TRUE(std::isfinite(p.y())) << v;
    }
    chart.resize(120, 40);
    chart.setMarkersVisible(true);
    // grab() paints the widget into a pixmap at once, without showing it. The paint code thus runs
    // with markers on while the chart still holds the two infinities.
    EXPECT_FALSE(chart.grab().isNull());
    // The hints are fixed sizes and do not follow the resize to 120 x 40.
    EXPECT_EQ(chart.sizeHint(), QSize(100, 50));
    EXPECT_EQ(chart.minimumSizeHint(), QSize(100, 25));
}

// ------------------------------------------------------------------------------ load charts

TEST(LoadChartsTest, BufferLevelPointIsTheLowestOfElevenReadings)
{
    DiagFacade f;
    TrajBufferLevelChart box;
    // The second argument is the number of points the chart keeps.
    box.setupWidget(&f, 200);
    QSignalSpy points(&box, &TrajBufferLevelChart::updateSimpleChart_SIG);
    EXPECT_TRUE(box.chart()->markersVisible());
    EXPECT_DOUBLE_EQ(box.chart()->upperThreshold(), 0.33);
    EXPECT_DOUBLE_EQ(box.chart()->lowerThreshold(), 0.1);

    // Ten readings, one short of a point. The lowest, 0.7, is in the middle, so neither the first
    // nor the last reading, nor an average, could pass for the result.
    const float first[] = {0.9f, 0.8f, 0.95f, 0.7f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f};
    for (float v : first)
        Q_EMIT f.trajBuffLevelUpdated_SIG(v);
    EXPECT_EQ(points.count(), 0);
    Q_EMIT f.trajBuffLevelUpdated_SIG(0.85f);
    ASSERT_EQ(points.count(), 1);
    // The signal carries a double, narrowed here so that it is compared with 0.7f at float
    // precision. takeFirst() also empties the spy, so the next counts start again from zero.
    EXPECT_FLOAT_EQ(float(points.takeFirst().at(0).toDouble()), 0.7f);
    // The next point needs eleven further readings; a NaN among them lowers nothing.
    for (int i = 0; i < 10; ++i)
        Q_EMIT f.trajBuffLevelUpdated_SIG(i == 3 ? std::nanf("") : 0.25f);
    EXPECT_EQ(points.count(), 0);
    Q_EMIT f.trajBuffLevelUpdated_SIG(0.25f);
    ASSERT_EQ(points.count(), 1);
    EXPECT_FLOAT_EQ(float(points.takeFirst().at(0).toDouble()), 0.25f);
    // The chart holds both points, the second marked yellow.
    const auto g = box.chart()->geometry(200, 40);
    // The 198 zeros still in front of the two points are not marked, as they come before the first
    // value above zero. 0.7 lies above the upper threshold, and 0.25 lies between 0.1 and 0.33.
    EXPECT_EQ(g.yellow.size(), 1);
    EXPECT_TRUE(g.red.isEmpty());

    // Binding again connects once: one reading still counts once.
    box.setupWidget(&f, 200);
    // Eleven readings make exactly one point. With a doubled connection they would count as
    // twenty-two and give two points.
    for (int i = 0; i < 11; ++i)
        Q_EMIT f.trajBuffLevelUpdated_SIG(0.5f);
    EXPECT_EQ(points.count(), 1);
}

// The usage is pulled from the facade on a timer, unlike the buffer level, which is pushed by a
// signal and reduced to one point per eleven readings.
TEST(LoadChartsTest, CpuUsageIsSampledFromTheFacadeAndChartsUseTheLightColoursHere)
{
    DiagFacade f;
    f.cpuUsage = 0.37;
    DevCpuUsageWidget box;
    box.setupWidget(&f, 200);
    // At 500 ms a step, the 200 points cover the last 100 seconds.
    EXPECT_EQ(box.timer().interval(), 500);
    EXPECT_TRUE(box.timer().isActive());
    EXPECT_FALSE(box.chart()->markersVisible());
    // The slot is private, so it is called by name through the meta-object. Page and test share a
    // thread, so the call runs at once and the test need not wait for the timer.
    QMetaObject::invokeMethod(&box, "chartUpdateTmr_SLOT");
    EXPECT_DOUBLE_EQ(box.chart()->values().last(), 0.37);
    EXPECT_EQ(box.chart()->values().size(), 200);
    // No "AppsUseLightTheme" outside Windows: the light colours.
    ASSERT_FALSE(diagChartsUseDarkColours());
    EXPECT_EQ(box.chart()->backgroundBrush().color(), QColor(240, 240, 240));
    EXPECT_EQ(box.chart()->curveBrush().color(), QColor(Qt::darkRed));
    TrajBufferLevelChart level;
    EXPECT_EQ(level.chart()->curveBrush().color(), QColor(Qt::darkGreen));

    // Without a facade the chart receives zero.
    DevCpuUsageWidget unbound;
    // A null facade is a permitted binding: the tick must still add a point and must not read
    // through the pointer.
    unbound.setupWidget(nullptr, 10);
    QMetaObject::invokeMethod(&unbound, "chartUpdateTmr_SLOT");
    EXPECT_EQ(unbound.chart()->values().last(), 0.0);
}

// ------------------------------------------------------------------------------ readouts

TEST(DevInfoWidgetTest, ReadoutFormats)
{
    // The cut-off lies between 0.0005 and 0.0015 volts. Above it even a reading that rounds to
    // "0.0 V" is shown; below it, and for negative values and NaN, the text is empty, which the
    // page turns into "no data".
    const struct
    {
        float volts;
        const char *text;
    } voltages[]
            = {{24.04f, "24.0 V"}, {0.0015f, "0.0 V"}, {0.0005f, ""}, {0.0f, ""}, {-3.0f, ""}, {std::nanf(""), ""}};
    for (const auto &v : voltages)
        EXPECT_EQ(DevInfoWidget::voltageText(v.volts), QString::fromUtf8(v.text)) << v.volts;
    // One decimal, rounded: 36.87 becomes 36.9. The degree sign is outside Latin-1, hence fromUtf8
    // for the expected text.
    EXPECT_EQ(DevInfoWidget::temperatureText(36.87f), QString::fromUtf8("36.9 \u2103"));

    DiagFacade f;
    DevInfoWidget w;
    // Before any binding the field holds a dash, which is distinct from the text for a facade
    // without a controller.
    EXPECT_EQ(w.modelEdit()->text(), QStringLiteral("-"));
    w.setupWidget(&f);
    EXPECT_EQ(w.modelEdit()->text(), QStringLiteral("No Device Connected"));
    EXPECT_TRUE(w.serialEdit()->text().isEmpty());
    // A voltage without a reading is spelled out and its field disabled, while the temperature has
    // no such state and simply reads 0.0.
    EXPECT_EQ(w.vcc24Edit()->text(), QStringLiteral("no data"));
    EXPECT_FALSE(w.vcc24Edit()->isEnabled());
    EXPECT_EQ(w.cpuTempEdit()->text(), QString::fromUtf8("0.0 \u2103"));

    // The live readouts follow the facade; one report reaches each slot once.
    Q_EMIT f.ctrlVcc24Changed_SIG(24.04f);
    // 0.0005 V is under the cut-off, so this report must leave the field at "no data" and not show
    // "0.0 V".
    Q_EMIT f.ctrlVcc5Changed_SIG(0.0005f);
    Q_EMIT f.ctrlCpuTempChanged_SIG(41.26f);
    EXPECT_EQ(w.vcc24Edit()->text(), QStringLiteral("24.0 V"));
    // A valid reading must also enable the field again, which was disabled at the binding.
    EXPECT_TRUE(w.vcc24Edit()->isEnabled());
    EXPECT_EQ(w.vcc5Edit()->text(), QStringLiteral("no data"));
    EXPECT_EQ(w.cpuTempEdit()->text(), QString::fromUtf8("41.3 \u2103"));
}

TEST(DevInfoWidgetTest, ConnectedControllerIdentityAndSerialNumbers)
{
    // Serial numbers are padded with zeros to eleven digits: 7 gets ten zeros in front. A longer
    // number, such as the one with twelve digits, is not cut, and the value with all bits set
    // stands for a number never written.
    const struct
    {
        uint64_t serial;
        const char *text;
    } serials[] = {{7, "00000000007"}, {0xFFFFFFFFFFFFFFFFull, "NOT-SET"}, {123456789012ull, "123456789012"}};
    for (const auto &s : serials) {
        // The identity is read from the descriptor when the page is bound, so each case fills a
        // new facade first and binds a new page afterwards.
        DiagFacade f;
        f.descriptor.invalid = false;
        f.descriptor.address = QHostAddress(QStringLiteral("127.0.0.1"));
        f.descriptor.serialNumber = s.serial;
        f.descriptor._details.motionKitsCount = 6;
        // A model name with markup is shown as its characters, never as rich text.
        f.descriptor._details.setModelText(QStringLiteral("<b>ZIP</b>"));
        DevInfoWidget w;
        w.setupWidget(&f);
        EXPECT_EQ(w.serialEdit()->text(), QString::fromLatin1(s.text));
        EXPECT_EQ(w.kitsEdit()->text(), QStringLiteral("6"));
        EXPECT_EQ(w.addressEdit()->text(), QStringLiteral("127.0.0.1"));
        EXPECT_FALSE(w.modelEdit()->text().contains(QLatin1Char('<')));
    }
}

TEST(MKitPositionWidgetTest, ShowsItsOwnKitOnTheTimerOnly)
{
    // The types 9 and -1 have no name and must give "?". The negative one matters because a check
    // against the upper end alone would let it through to a table lookup.
    const struct
    {
        SysModuleType type;
        int kit;
        const char *caption;
    } captions[] = {{SysModuleIP, 2, "Zerbin-IP, MKit 2"},
                    {SysModuleDRV, 0, "Vantrel, MKit 0"},
                    {SysModuleType(9), 0, "?, MKit 0"},
                    {SysModuleType(-1), 1, "?, MKit 1"}};
    for (const auto &c : captions) {
        DiagFacade f;
        const MotionKitDescriptor kit(module(c.type, 0), c.kit);
        // The facade already has a position, yet the label below still reads 0.0000 after the
        // binding: nothing is displayed before the first tick.
        f.kitPositions[kit] = 1.5;
        MKitPositionWidget w;
        w.setupWidget(&f, kit);
        EXPECT_EQ(w.timer().interval(), 100);
        EXPECT_EQ(w.positionLabel()->text(), QStringLiteral("0.0000"));
        Q_EMIT f.motionKitFdbPositionChanged_SIG(kit, 12.345678);
        // This report belongs to the next kit of the same module and comes last on purpose. A slot
        // that compared only the module, or nothing, would leave 99.0 to be shown at the tick.
        Q_EMIT f.motionKitFdbPositionChanged_SIG(MotionKitDescriptor(module(c.type, 0), c.kit + 1), 99.0);
        EXPECT_EQ(w.positionLabel()->text(), QStringLiteral("0.0000")); // not before the tick
        QMetaObject::invokeMethod(&w, "onTimer_SLOT");
        // Four decimals, rounded: 12.345678 becomes 12.3457.
        EXPECT_EQ(w.positionLabel()->text(), QStringLiteral("12.3457"));
        EXPECT_EQ(w.infoLabel()->text(), QString::fromLatin1(c.caption));
    }
}

// ------------------------------------------------------------------------------ link statistics

TEST(UdpDiagWidgetTest, CacheIsShownOnTheRefreshOnlyWithItsFormats)
{
    DiagFacade f;
    // These two values exist before the binding and are never reported by a signal, so they can
    // reach the labels only if the page reads them at its set-up.
    f.minRpl = 0.1234;
    f.err.errTimeoutCnt = 3;
    UdpDiagWidget w;
    w.setupWidget(&f);
    for (const char *name : {"lbMinReplyTime", "lbErrTimeoutCnt", "lbErrDataSizeCnt"})
        EXPECT_EQ(w.valueLabel(name)->text(), QStringLiteral("0")) << name;
    Q_EMIT f.udpMaxRplTimeChanged_SIG(12.5);
    // 3000000000 is above 2147483647, the largest signed 32-bit number, so a counter converted to
    // int on its way would show up as negative.
    Q_EMIT f.udpErrDataSizeCntChanged_SIG(3000000000u);
    Q_EMIT f.udpMaxRetriesCntChanged_SIG(4);
    // One refresh must bring out both the values read at the binding and those reported since.
    QMetaObject::invokeMethod(&w, "uiUpdate_SLOT");
    EXPECT_EQ(w.valueLabel("lbMinReplyTime")->text(), QStringLiteral("0.123"));
    EXPECT_EQ(w.valueLabel("lbMaxReplyTime")->text(), QStringLiteral("12.500"));
    EXPECT_EQ(w.valueLabel("lbErrTimeoutCnt")->text(), QStringLiteral("3"));
    EXPECT_EQ(w.valueLabel("lbErrDataSizeCnt")->text(), QStringLiteral("3000000000"));
    EXPECT_EQ(w.valueLabel("lbMaxRetriesCnt")->text(), QStringLiteral("4"));

    // The refresh runs only while the page is shown.
    EXPECT_FALSE(w.timer().isActive());
    w.show();
    EXPECT_TRUE(w.timer().isActive());
    EXPECT_EQ(w.timer().interval(), 250);
    Q_EMIT f.udpErrRetryCntChanged_SIG(9);
    // Here the timer itself does the refresh. The wait runs the event loop and ends as soon as the
    // text appears; the 30 seconds are only a limit for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.valueLabel("lbErrRetryCnt")->text() == QStringLiteral("9"); }, 30000));
    w.hide();
    EXPECT_FALSE(w.timer().isActive());
}

TEST(UdpDiagWidgetTest, EachClickSendsOneResetRequestEvenAfterASecondBinding)
{
    DiagFacade f;
    UdpDiagWidget w;
    w.setupWidget(&f);
    w.setupWidget(&f);
    // The spy sits on the facade's request signal, at the far end of the chain from the button. If
    // the second binding had added a connection, two clicks would give four requests.
    QSignalSpy resets(&f, &DeviceDelegat::udpDiagReset_SIG);
    QTest::mouseClick(w.resetButton(), Qt::LeftButton);
    QTest::mouseClick(w.resetButton(), Qt::LeftButton);
    EXPECT_EQ(resets.count(), 2);
}

// ------------------------------------------------------------------------------ modules page

TEST(SysModInfoWidgetTest, OneVersionFormatByModuleTypeInEveryPath)
{
    // The controller type counts in thousandths with three decimals, so 12 reads 0.012; the other
    // types shown count in hundredths with two, so 65535 reads 655.35. Zero means no version and
    // reads "-" for either kind.
    const struct
    {
        SysModuleType type;
        uint16_t version;
        const char *text;
    } table[] = {{SysModuleIP, 3406, "3.406"},    {SysModuleIP, 12, "0.012"}, {SysModuleIO, 105, "1.05"},
                 {SysModuleTST, 65535, "655.35"}, {SysModuleIO, 0, "-"},      {SysModuleIP, 0, "-"}};
    for (const auto &r : table)
        EXPECT_EQ(SysModInfoWidget::versionText(r.type, r.version), QString::fromLatin1(r.text));

    DiagFacade f;
    const ModuleDescriptor board = module(SysModuleIP, 0);
    const ModuleDescriptor io = module(SysModuleIO, 0);
    const ModuleDescriptor boot = module(SysModuleIO, 1);
    const ModuleDescriptor off = module(SysModuleENC, 0);
    // Rows follow the order in which the modules are added, so the row numbers below are 0 for
    // board, 1 for io, 2 for boot and 3 for off.
    f.addModule(board, smsActive, 3406);
    f.addModule(io, smsActive, 0);
    f.addModule(boot, smsBootLoader, 204);
    f.addModule(off, SysModuleState(0), 300);
    SysModInfoWidget w;
    w.setupWidget(&f);
    QTableWidget *t = w.table();
    // The cells are read through item(), which returns null where no item exists, so a wrong table
    // size must stop the test here.
    ASSERT_EQ(t->rowCount(), 4);
    ASSERT_EQ(t->columnCount(), 5);
    auto cell = [t](int r, int c) {
        return t->item(r, c)->text();
    };
    EXPECT_EQ(cell(0, 0), QStringLiteral("Zerbin-IP"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Ethernet"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("CANOpen"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("1"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("Active"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("3.406"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("-")); // active with version 0
    EXPECT_EQ(cell(2, 3), QStringLiteral("Bootloader"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("2.04"));
    EXPECT_EQ(cell(3, 3), QStringLiteral("-"));
    // The module was added with version 300, which is held back because the module is not running.
    EXPECT_EQ(cell(3, 4), QStringLiteral("-"));
    // The row of a module that is neither active nor in the bootloader is greyed out, while a
    // bootloader found at set-up keeps its row enabled and its version visible.
    EXPECT_FALSE(t->item(3, 0)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(t->item(2, 0)->flags() & Qt::ItemIsEnabled);

    // After a state change the controller keeps its three decimals.
    Q_EMIT f.moduleStateChanged_SIG(board, smsActive);
    // With the two decimals of the other modules the same number would read 34.06.
    EXPECT_EQ(cell(0, 4), QStringLiteral("3.406"));
    // The controller's version is the facade's reading, whatever number the report carries.
    f.versions[board] = 3407;
    // If the reported number were used, the cell would read 12.805.
    Q_EMIT f.moduleFmwVersionChanged_SIG(board, 12805);
    EXPECT_EQ(cell(0, 4), QStringLiteral("3.407"));
    // For a module other than the controller the number in the report is what counts: this one was
    // added with version 0.
    Q_EMIT f.moduleFmwVersionChanged_SIG(io, 105);
    EXPECT_EQ(cell(1, 4), QStringLiteral("1.05"));
    // Bootloader after set-up reads "-", greyed out; back to active shows the current version.
    Q_EMIT f.moduleStateChanged_SIG(boot, smsBootLoader);
    EXPECT_EQ(cell(2, 3), QStringLiteral("-"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("-"));
    EXPECT_FALSE(t->item(2, 4)->flags() & Qt::ItemIsEnabled);
    // The new version has to be in the facade before the state report goes out, because the report
    // carries no version and the row takes it from the facade.
    f.versions[boot] = 210;
    Q_EMIT f.moduleStateChanged_SIG(boot, smsActive);
    EXPECT_EQ(cell(2, 3), QStringLiteral("Active"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("2.10"));
    EXPECT_TRUE(t->item(2, 4)->flags() & Qt::ItemIsEnabled);
    // A module without a row changes nothing, and a second binding connects once.
    Q_EMIT f.moduleFmwVersionChanged_SIG(module(SysModuleMPG, 3), 999);
    w.setupWidget(&f);
    // A second connection would run the slot twice for each report.
    EXPECT_EQ(f.listeners(SIGNAL(moduleStateChanged_SIG(ModuleDescriptor, SysModuleState))), 1);

    // Without modules: five headers and no rows.
    SysModInfoWidget empty;
    empty.setupWidget(nullptr);
    EXPECT_EQ(empty.table()->columnCount(), 5);
    EXPECT_EQ(empty.table()->rowCount(), 0);
    EXPECT_EQ(empty.table()->horizontalHeaderItem(4)->text(), QStringLiteral("Version"));
}

// The controller's first report of a module's state may come just as the diagnostics open: sent
// by the device thread right after a page has read the state at its set-up, it still reaches the
// page (queued behind the set-up), on the modules page and in the IO monitor's list alike.
TEST(SysModInfoWidgetTest, AStateReportedRightAfterThePageReadItReachesThePage)
{
    // The report crosses threads as the program's does: its types registered, as the engine
    // registers them before any device thread reports.
    registerMachineMetaTypes();
    for (const bool modulesPage : {true, false}) {
        SCOPED_TRACE(modulesPage ? "modules page" : "IO monitor");
        DiagFacade f;
        const ModuleDescriptor board = module(SysModuleIP, 0);
        // State 0 shows as "-" in the table and as a hidden row in the list, so only the later
        // report can make either page look active.
        f.addModule(board, SysModuleState(0), 3406);
        bool reported = false;
        // The hook runs inside the page's set-up, directly after a state has been read. It acts
        // once and only for the board, so further reads do not send the report again.
        f.afterStateRead = [&](const ModuleDescriptor &m) {
            if (reported || !(m == board))
                return;
            reported = true;
            // The facade changes before the signal goes out, so a page that asks the facade again
            // on the report also finds the active state.
            f.states[board] = smsActive;
            // Emitting from another thread makes Qt queue the report for the page's thread. The
            // join cannot block on that delivery, and it ends the thread before the captured
            // locals or the facade are touched again.
            std::thread([&] { Q_EMIT f.moduleStateChanged_SIG(board, smsActive); }).join();
        };
        // Both pages are declared after the facade and so destroyed before it. Only the one under
        // test is bound.
        SysModInfoWidget table;
        IOPortsMonitorWidget monitor;
        if (modulesPage)
            table.setupWidget(&f);
        else
            monitor.setupWidget(&f);
        // If the set-up never read the state, no report was sent and the wait below would prove
        // nothing.
        ASSERT_TRUE(reported);
        const auto shown = [&] {
            return modulesPage ? table.table()->item(0, 3)->text() == QStringLiteral("Active")
                                         && table.table()->item(0, 4)->text() == QStringLiteral("3.406")
                               : !monitor.moduleList()->item(0)->isHidden();
        };
        // The report lies in this thread's event queue until events are processed, so the page
        // cannot be checked right after the set-up.
        EXPECT_TRUE(testutil::waitUntil(shown)) << "the report came after the read and was lost";
    }
}

// ------------------------------------------------------------------------------ IO ports monitor

class IOMonitorTest : public ::testing::Test
{
protected:
    // Fills the facade but leaves the page unbound, so that a test can still change a state before
    // the page reads it. The list rows follow this order: board 0, tester 1, sleeping 2, odd 3.
    void SetUp() override
    {
        f.addModule(board, smsActive, 3406);
        f.addModule(tester, smsActive, 100);
        f.addModule(sleeping, SysModuleState(0), 0);
        f.addModule(odd, smsActive, 1);
        f.addPort(IOPortDescriptor(board, DigitalPort, OutputPort), 20);
        f.addPort(IOPortDescriptor(board, DigitalPort, InputPort), 4);
        f.addPort(IOPortDescriptor(board, AnalogPort, OutputPort), 2);
        // This port lies between others on purpose: leaving it out must not disturb the order of
        // the boxes around it.
        f.addPort(IOPortDescriptor(board, StepDirPort, OutputPort), 3);
        f.addPort(IOPortDescriptor(board, PositionPort, InputPort), 5);
        f.addPort(IOPortDescriptor(tester, DigitalPort, OutputPort), 8);
        f.addPort(IOPortDescriptor(sleeping, DigitalPort, InputPort), 8);
    }

    // Only direct children count, so a group box nested inside a port's box is not taken for a
    // port. The tests call this right after a page change, without running the event loop, so
    // boxes left over from the previous module would be found.
    QList<QGroupBox *> portBoxes() const
    {
        return m.portsPage()->findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
    }
    QStringList boxTitles() const
    {
        QStringList titles;
        for (QGroupBox *b : portBoxes())
            titles << b->title();
        return titles;
    }

    // The facade is declared before the page, so the page is destroyed first and never outlives
    // what it is bound to.
    DiagFacade f;
    const ModuleDescriptor board = module(SysModuleIP, 0);
    const ModuleDescriptor tester = module(SysModuleTST, 0);
    const ModuleDescriptor sleeping = module(SysModuleIO, 2);
    // A type without a name and a module without ports, for the "?" label and the empty page.
    const ModuleDescriptor odd = module(SysModuleType(12), 7);
    IOPortsMonitorWidget m;
};

TEST_F(IOMonitorTest, ListRowsFollowModuleStatesAndThePageFollowsTheReports)
{
    m.setupWidget(&f);
    QListWidget *list = m.moduleList();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Zerbin-IP (0)"));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("? (7)"));
    EXPECT_TRUE(list->item(2)->isHidden());
    // The hidden row also loses its flags, so it can be neither enabled nor selected.
    EXPECT_EQ(list->item(2)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(list->item(0)->flags(), Qt::ItemIsEnabled);
    // The binding itself selects row 0 and builds its page; the test has not touched the list.
    EXPECT_EQ(m.portsBox()->title(), QStringLiteral("Module Zerbin-IP [index:0] IO Ports"));
    // The step/direction port gets no box; the others keep their order.
    EXPECT_EQ(boxTitles(),
              (QStringList{"Digital Output Port", "Digital Input Port", "Analog Output Port", "Position Port"}));

    // Pin 17 of a digital port sits in row 1, column 1; pin 4 of a position port likewise.
    const QList<QGroupBox *> boxes = portBoxes();
    auto *grid = qobject_cast<QGridLayout *>(boxes.at(0)->layout());
    ASSERT_NE(grid, nullptr);
    // Starting at -1 makes both checks fail if the pin is not in the grid at all.
    int row = -1, col = -1, rs = 0, cs = 0;
    for (int i = 0; i < grid->count(); ++i) {
        // A layout item may hold no widget or one that is not a pin; the cast then gives null and
        // the item is passed over.
        auto *w = qobject_cast<IOWidget *>(grid->itemAt(i)->widget());
        if (w && w->getIOPinDescriptor().pinNr == 17)
            grid->getItemPosition(i, &row, &col, &rs, &cs);
    }
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    // Digital outputs of the board and digital inputs are not clickable.
    for (auto *w : boxes.at(0)->findChildren<DigitalIOWidget *>())
        EXPECT_EQ(qobject_cast<DigitalIOWidgetClickable *>(w), nullptr);
    // Box 2 is the analog output port. Unlike the board's digital outputs, its pins can be
    // clicked.
    auto analogs = boxes.at(2)->findChildren<AnalogIOWidgetClickable *>();
    ASSERT_EQ(analogs.size(), 2);
    EXPECT_TRUE(analogs.at(0)->isClickable());

    // A report for another module switches the page, not the row.
    Q_EMIT f.moduleStateChanged_SIG(sleeping, smsActive);
    EXPECT_FALSE(list->item(2)->isHidden());
    // From here the selected row and the displayed module differ, which the page must tolerate.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(m.portsBox()->title(), QStringLiteral("Module Zerbin-IO [index:2] IO Ports"));
    EXPECT_EQ(boxTitles(), QStringList{"Digital Input Port"});
    // A report that hides a module's row, or names no row, empties the page.
    Q_EMIT f.moduleStateChanged_SIG(sleeping, smsBootLoader);
    // For this list a bootloader counts as not running: the row disappears, where the modules page
    // would keep it and grey it out.
    EXPECT_TRUE(list->item(2)->isHidden());
    EXPECT_EQ(m.portsBox()->title(), QStringLiteral("No module selected"));
    EXPECT_TRUE(portBoxes().isEmpty());
    Q_EMIT f.moduleStateChanged_SIG(module(SysModuleMPG, 9), smsActive);
    EXPECT_EQ(m.portsBox()->title(), QStringLiteral("No module selected"));
    // A module without ports leaves an empty page under its own title.
    list->setCurrentRow(3);
    EXPECT_EQ(m.portsBox()->title(), QStringLiteral("Module ? [index:7] IO Ports"));
    EXPECT_TRUE(portBoxes().isEmpty());

    // The controller goes: rows and page are emptied; a second binding fills and connects once.
    Q_EMIT f.deviceDisconnected_SIG();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(m.portsBox()->title(), QStringLiteral("No module selected"));
    m.setupWidget(&f);
    m.setupWidget(&f);
    // Four rows, not eight: each binding rebuilds the list and does not append to it.
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(f.listeners(SIGNAL(moduleStateChanged_SIG(ModuleDescriptor, SysModuleState))), 1);
}

TEST_F(IOMonitorTest, HiddenFirstRowShowsNoModule)
{
    // Changed before the binding, so the page meets a first row that is hidden from the start.
    f.states[board] = SysModuleState(0);
    m.setupWidget(&f);
    // Row 0 is current although hidden, so the page has to look at the module's state and not just
    // at the selection.
    EXPECT_EQ(m.moduleList()->currentRow(), 0);
    EXPECT_EQ(m.portsBox()->title(), QStringLiteral("No module selected"));
    EXPECT_TRUE(portBoxes().isEmpty());
}

TEST_F(IOMonitorTest, TesterOutputClickAsksForTheOppositeStateAndAnalogClickForTheVolts)
{
    m.setupWidget(&f);
    // Row 1 is the tester, the module whose digital outputs are clickable.
    m.moduleList()->setCurrentRow(1);
    ASSERT_EQ(boxTitles(), QStringList{"Digital Output Port"});
    auto lamps = portBoxes().at(0)->findChildren<DigitalIOWidgetClickable *>();
    ASSERT_EQ(lamps.size(), 8);
    QSignalSpy writes(&f, &DeviceDelegat::setIOValue_SIG);
    // The page is never shown, so no layout has given the lamp a size. This one puts the click at
    // (15, 15) inside it.
    lamps.at(3)->resize(30, 30);
    QTest::mouseClick(lamps.at(3), Qt::LeftButton, {}, QPoint(15, 15));
    ASSERT_EQ(writes.count(), 1);
    EXPECT_EQ(writes.at(0).at(0).value<IOPinDescriptor>(),
              IOPinDescriptor(IOPortDescriptor(tester, DigitalPort, OutputPort), 3));
    // The lamp starts off, so the first click asks for 1.
    EXPECT_EQ(writes.at(0).at(1).value<IOPinVal>().toInt(), 1);
    // The lamp now shows on: the next click asks for off.
    QTest::mouseClick(lamps.at(3), Qt::LeftButton, {}, QPoint(15, 15));
    ASSERT_EQ(writes.count(), 2);
    EXPECT_EQ(writes.at(1).at(1).value<IOPinVal>().toInt(), 0);

    // A click signal from something that is not a clickable lamp sends nothing.
    QMetaObject::invokeMethod(
            &m, "dioPinClicked_SLOT",
            Q_ARG(IOPinDescriptor, IOPinDescriptor(IOPortDescriptor(tester, DigitalPort, OutputPort), 0)));
    // The pin is a real analog output of the board and the voltage an ordinary one, so it is the
    // missing lamp behind the call that stops the write, not the arguments.
    QMetaObject::invokeMethod(
            &m, "aioPinClicked_SLOT",
            Q_ARG(IOPinDescriptor, IOPinDescriptor(IOPortDescriptor(board, AnalogPort, OutputPort), 0)),
            Q_ARG(float, 3.0f));
    EXPECT_EQ(writes.count(), 2);

    m.moduleList()->setCurrentRow(0);
    auto analogs = m.portsPage()->findChildren<AnalogIOWidgetClickable *>();
    ASSERT_FALSE(analogs.isEmpty());
    ASSERT_GE(analogs.at(1)->menuActions().size(), 6);
    // Triggering the action works without opening the menu. Here the action at position 5 stands
    // for 5 volts, and the lamp at position 1 for pin 1.
    analogs.at(1)->menuActions().at(5)->trigger();
    ASSERT_EQ(writes.count(), 3);
    EXPECT_EQ(writes.at(2).at(0).value<IOPinDescriptor>(),
              IOPinDescriptor(IOPortDescriptor(board, AnalogPort, OutputPort), 1));
    EXPECT_FLOAT_EQ(writes.at(2).at(1).value<IOPinVal>().toFloat(), 5.0f);
}

// ------------------------------------------------------------------------------ interfaces

TEST(DiagViewInterfaces, SignalsAndSlotsOfEveryPage)
{
    // Slots are reached by name in places, as the calls through invokeMethod above show, and the
    // compiler does not check such names. A renamed slot, a changed parameter or a changed access
    // fails here instead.
    const struct
    {
        const QMetaObject *meta;
        QStringList signalList;
        // Signatures are in Qt's normalized form: no spaces after commas, and parameters passed by
        // const reference written as plain types.
        QStringList slotList;
    } table[] = {
            {&DiagnosticWindow::staticMetaObject,
             {"closed_SIG()", "openDebugWindow_SIG()"},
             {"-keyShDebugWindowOpen_SLOT()", "-trajBuffEmptyWhileNotStillFlagChanged_SLOT(bool)"}},
            {&DevInfoWidget::staticMetaObject,
             {},
             {"-ctrlCpuTempChanged_SLOT(float)", "-ctrlVcc24Changed_SLOT(float)", "-ctrlVcc5Changed_SLOT(float)"}},
            {&MKitPositionWidget::staticMetaObject,
             {},
             {"-motionKitFdbPositionChanged_SLOT(MotionKitDescriptor,double)", "-onTimer_SLOT()"}},
            {&SimpleChartWidget::staticMetaObject, {}, {"+newValue_SLOT(double)"}},
            {&DevCpuUsageWidget::staticMetaObject, {"updateSimpleChart_SIG(double)"}, {"-chartUpdateTmr_SLOT()"}},
            {&TrajBufferLevelChart::staticMetaObject,
             {"updateSimpleChart_SIG(double)"},
             {"-trajBuffLevelUpdate_SLOT(float)"}},
            {&UdpDiagWidget::staticMetaObject,
             {"resetUdpStats_SIG()"},
             {"-udpMinRplTimeChanged_SLOT(double)", "-udpMaxRplTimeChanged_SLOT(double)",
              "-udpAvgRplTimeChanged_SLOT(double)", "-udpMaxRetriesCntChanged_SLOT(uint32_t)",
              "-udpErrRetryCntChanged_SLOT(uint32_t)", "-udpErrIncompleteHdrCntChanged_SLOT(uint32_t)",
              "-udpErrHdrCRCCntChanged_SLOT(uint32_t)", "-udpErrDataCRCCntChanged_SLOT(uint32_t)",
              "-udpErrTrIdMismatchCntChanged_SLOT(uint32_t)", "-udpErrTimeoutCntChanged_SLOT(uint32_t)",
              "-udpErrDataOrderCntChanged_SLOT(uint32_t)", "-udpErrDataSizeCntChanged_SLOT(uint32_t)",
              "-uiUpdate_SLOT()", "-btnResetClicked_SLOT()"}},
            {&SysModInfoWidget::staticMetaObject,
             {},
             {"-moduleStateChanged_SLOT(ModuleDescriptor,SysModuleState)",
              "-moduleFmwVersionChanged_SLOT(ModuleDescriptor,uint16_t)"}},
            {&IOPortsMonitorBaseWidget::staticMetaObject,
             {},
             {"#moduleListItemChanged_SLOT(QListWidgetItem*,QListWidgetItem*)",
              "#moduleStateChanged_SLOT(ModuleDescriptor,SysModuleState)", "#clearModules_SLOT()"}},
            {&DiagGraph::staticMetaObject,
             {},
             {"+stopGraph_SLOT()", "-runBClicked_SLOT()", "-saveBClicked_SLOT()", "-loadBClicked_SLOT()",
              "-updateTimeLEChanged_SLOT()", "-update_SLOT()", "-enableChanged_SLOT(QString,bool)"}},
            {&DiagConfsForm::staticMetaObject, {"enableChanged_SIG(QString,bool)"}, {}},
            {&DiagConfForm::staticMetaObject, {"enableChanged_SIG(QString,bool)"}, {"-enableCBChanged_SLOT(bool)"}},
            {&IndexHomeDiagWidget::staticMetaObject,
             {},
             {"-animPosValChanged_SLOT(QVariant)", "+setMarkerDstPosition_SLOT(double)"}},
            {&MKitsIndexHomeDiagWidget::staticMetaObject,
             {},
             {"-mkitHomeOffToIndexStepsChanged_SLOT(MotionKitDescriptor,uint32_t)",
              "-motionKitStepsBetweenIndexesChanged_SLOT(MotionKitDescriptor,double)",
              "-motionKitHomeSurroundIndexForbidenChanged_SLOT(MotionKitDescriptor,double)",
              "-motionKitHomeSurroundIndexWarningChanged_SLOT(MotionKitDescriptor,double)"}},
            {&IOPortsMonitorWidget::staticMetaObject,
             {},
             {"-dioPinClicked_SLOT(IOPinDescriptor)", "-aioPinClicked_SLOT(IOPinDescriptor,float)"}},
    };
    // Slots are listed with their access: "+" public, "#" protected, "-" private.
    for (const auto &row : table) {
        QStringList sigs, slots;
        // Starting at methodOffset() leaves out what a class inherits, so slots declared in a base
        // class have to be listed in the base's own row.
        for (int i = row.meta->methodOffset(); i < row.meta->methodCount(); ++i) {
            const QMetaMethod m = row.meta->method(i);
            const char *access = m.access() == QMetaMethod::Public      ? "+"
                                 : m.access() == QMetaMethod::Protected ? "#"
                                                                        : "-";
            // Signals are listed without an access mark. Methods that are neither signal nor slot
            // are skipped.
            if (m.methodType() == QMetaMethod::Signal)
                sigs << QString::fromLatin1(m.methodSignature());
            else if (m.methodType() == QMetaMethod::Slot)
                slots << QString::fromLatin1(access) + QString::fromLatin1(m.methodSignature());
        }
        // The lists are compared with their order, so a new entry belongs at the place where the
        // class declares it.
        EXPECT_EQ(sigs, row.signalList) << row.meta->className();
        EXPECT_EQ(slots, row.slotList) << row.meta->className();
    }
}

} // namespace
