// The tool table dialog on a real engine's parameter store: what it shows, what Apply writes
// (only the edited cells), the store's refusals coming back into the cells, the selector
// columns, and no write at all outside E-stop and Idle.
#include "engine/enginerig.h"
#include "machine/angleconversion.h"
#include "mainwindow/mainwindow.h"
#include "params/params.h"
#include "params/ui/toolstabledialog.h"
#include "support/testutil.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using enginetest::EngineRig;

namespace {

using TT = ToolsTableDialog;

class ToolsTableTest : public ::testing::Test
{
protected:
    Params *params() const { return rig.engine->getParams(); }

    std::unique_ptr<ToolsTableDialog> open() { return std::make_unique<ToolsTableDialog>(nullptr, rig.engine.get()); }

    static QString cell(const ToolsTableDialog &d, int row, int column) { return d.table()->item(row, column)->text(); }
    static void type(ToolsTableDialog &d, int row, int column, const QString &text)
    {
        d.table()->item(row, column)->setText(text);
    }

    bool setState(EngineState s)
    {
        Engine *e = rig.engine.get();
        QMetaObject::invokeMethod(
                e, [e, s] { e->setState_SLOT(s); }, Qt::BlockingQueuedConnection);
        return testutil::waitUntil([&] { return e->getState() == s; }, 30000);
    }

    EngineRig rig;
};

} // namespace

TEST_F(ToolsTableTest, ShowsTheStoreOnceWithFourDecimals)
{
    ASSERT_TRUE(params()->setToolAxisOffset(0, 3, 1.5));
    ASSERT_TRUE(params()->setToolAxisOffset(1, 3, -2.25));
    ASSERT_TRUE(params()->setToolAxisOffset(2, 3, 12.34567));
    ASSERT_TRUE(params()->setToolDiameter(3, 6.0));
    ASSERT_TRUE(params()->setToolAxisWearOffset(0, 3, 0.1));
    ASSERT_TRUE(params()->setToolAxisWearOffset(1, 3, -0.2));
    ASSERT_TRUE(params()->setToolAxisWearOffset(2, 3, 0.3));
    ASSERT_TRUE(params()->setToolDiameterWear(3, -0.4));
    ASSERT_TRUE(params()->setToolDiameter(255, 1.0));

    auto d = open();
    EXPECT_EQ(d->objectName(), QStringLiteral("ToolsTableDialog"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Tools Table"));
    EXPECT_EQ(d->table()->rowCount(), 256);
    EXPECT_EQ(d->table()->columnCount(), 12);
    EXPECT_FALSE(d->table()->verticalHeader()->isVisibleTo(d.get()));
    const QStringList headers
            = {"Tool nr offset", "Spindle tool",    "Tool", "X", "Y", "Z (Length)", "Diameter", "X (wear)", "Y (wear)",
               "Z (wear)",       "Diameter (wear)", "error"};
    for (int c = 0; c < TT::ColumnCount; ++c)
        EXPECT_EQ(d->table()->horizontalHeaderItem(c)->text(), headers.at(c));

    const QStringList row0 = {"exec G49", "0",      "no tool", "0.0000", "0.0000", "0.0000",
                              "0.0000",   "0.0000", "0.0000",  "0.0000", "0.0000", ""};
    const QStringList row3 = {"exec G43H3", "3",      "tool 3",  "1.5000", "-2.2500", "12.3457",
                              "6.0000",     "0.1000", "-0.2000", "0.3000", "-0.4000", ""};
    for (int c = 0; c < TT::ColumnCount; ++c) {
        EXPECT_EQ(cell(*d, 0, c), row0.at(c)) << c;
        EXPECT_EQ(cell(*d, 3, c), row3.at(c)) << c;
        // Row 0 and the label and error columns are read-only; the tools' values are editable.
        const bool editable = d->table()->item(3, c)->flags().testFlag(Qt::ItemIsEditable);
        EXPECT_EQ(editable, c >= TT::ColX && c <= TT::ColDiameterWear) << c;
        EXPECT_FALSE(d->table()->item(0, c)->flags().testFlag(Qt::ItemIsEditable)) << c;
    }
    EXPECT_EQ(cell(*d, 255, TT::ColTool), QStringLiteral("tool 255"));
    EXPECT_EQ(cell(*d, 255, TT::ColDiameter), QStringLiteral("1.0000"));

    // Later changes of the store are not followed.
    ASSERT_TRUE(params()->setToolDiameter(3, 8.0));
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(*d, 3, TT::ColDiameter), QStringLiteral("6.0000"));
}

// Apply writes what the operator changed, as typed, and nothing else: a tool whose cells were
// left alone keeps its exact values and its wear (writing its shown offset back would round it
// and clear the wear). The next opening shows the new values with four decimals.
TEST_F(ToolsTableTest, ApplyWritesOnlyTheEditedCellsAsTyped)
{
    ASSERT_TRUE(params()->setToolAxisOffset(0, 7, 1.23456789));
    ASSERT_TRUE(params()->setToolAxisWearOffset(0, 7, 0.1));
    ASSERT_TRUE(params()->setToolDiameter(7, 3.33333333));
    ASSERT_TRUE(params()->setToolDiameterWear(7, 0.05));
    ASSERT_TRUE(params()->setToolAxisWearOffset(2, 4, 0.2));
    ASSERT_EQ(rig.engine->getState(), EStop);

    auto d = open();
    type(*d, 4, TT::ColZ, QStringLiteral(" 12.34567 "));
    type(*d, 4, TT::ColDiameter, QStringLiteral("-1e1"));
    type(*d, 200, TT::ColYWear, QStringLiteral("-0.25"));
    d->applyButton()->click();

    EXPECT_EQ(params()->getToolAxisOffset(2, 4), 12.34567);
    EXPECT_EQ(params()->getToolDiameter(4), -10.0);
    EXPECT_EQ(params()->getToolAxisWearOffset(1, 200), -0.25);
    EXPECT_EQ(params()->getToolAxisOffset(0, 7), 1.23456789);
    EXPECT_EQ(params()->getToolAxisWearOffset(0, 7), 0.1);
    EXPECT_EQ(params()->getToolDiameter(7), 3.33333333);
    EXPECT_EQ(params()->getToolDiameterWear(7), 0.05);
    for (int n : {4, 7, 200})
        EXPECT_EQ(cell(*d, n, TT::ColError), QString()) << n;
    // The written cells keep what was typed; the new length cleared tool 4's Z wear in the
    // store, and the row shows it.
    EXPECT_EQ(cell(*d, 4, TT::ColZ), QStringLiteral(" 12.34567 "));
    EXPECT_EQ(params()->getToolAxisWearOffset(2, 4), 0.0);
    EXPECT_EQ(cell(*d, 4, TT::ColZWear), QStringLiteral("0.0000"));

    // A second Apply writes nothing again: the wear set meanwhile survives.
    ASSERT_TRUE(params()->setToolAxisWearOffset(2, 4, 0.3));
    d->applyButton()->click();
    EXPECT_EQ(params()->getToolAxisWearOffset(2, 4), 0.3);

    auto again = open();
    EXPECT_EQ(cell(*again, 4, TT::ColZ), QStringLiteral("12.3457"));
    EXPECT_EQ(cell(*again, 4, TT::ColDiameter), QStringLiteral("-10.0000"));
    EXPECT_EQ(cell(*again, 200, TT::ColYWear), QStringLiteral("-0.2500"));
}

// A wear beyond the native units' limit is refused by the store: the row says the range and its
// wear cells show the store again, while the rest of that row and the other rows are written.
TEST_F(ToolsTableTest, RefusedWearShowsTheRangeAndTheStoredWears)
{
    const struct
    {
        UnitType units;
        const char *text;
    } cases[] = {{UNITS_MM, "Wear must me in range <-0.5, 0.5>"}, {UNITS_INCH, "Wear must me in range <-0.02, 0.02>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        params()->setNativeUnits(c.units, true);
        ASSERT_TRUE(params()->setToolAxisWearOffset(1, 5, 0.01));
        auto d = open();
        type(*d, 5, TT::ColX, QStringLiteral("2"));
        type(*d, 5, TT::ColXWear, QStringLiteral("0.015"));
        type(*d, 5, TT::ColZWear, QStringLiteral("0.6"));
        type(*d, 9, TT::ColDiameter, QStringLiteral("4"));
        d->applyButton()->click();

        EXPECT_EQ(cell(*d, 5, TT::ColError), QString::fromLatin1(c.text));
        EXPECT_EQ(params()->getToolAxisOffset(0, 5), 2.0);
        EXPECT_EQ(params()->getToolAxisWearOffset(0, 5), 0.015); // accepted wears stay written
        EXPECT_EQ(params()->getToolAxisWearOffset(2, 5), 0.0);
        EXPECT_EQ(params()->getToolDiameter(9), 4.0);
        EXPECT_EQ(cell(*d, 5, TT::ColXWear), QStringLiteral("0.0150"));
        EXPECT_EQ(cell(*d, 5, TT::ColYWear), QStringLiteral("0.0100"));
        EXPECT_EQ(cell(*d, 5, TT::ColZWear), QStringLiteral("0.0000"));
        EXPECT_EQ(cell(*d, 9, TT::ColError), QString());
    }
}

// An offset or a diameter that is no finite number passes the number check but the store
// refuses it: its cell shows the stored value again and the wear it would have cleared stays.
TEST_F(ToolsTableTest, RefusedOffsetOrDiameterRestoresItsCell)
{
    ASSERT_TRUE(params()->setToolAxisOffset(1, 2, 4.5));
    ASSERT_TRUE(params()->setToolAxisWearOffset(1, 2, 0.2));
    ASSERT_TRUE(params()->setToolDiameter(2, 6.0));
    ASSERT_TRUE(params()->setToolDiameterWear(2, 0.1));
    auto d = open();
    for (const char *text : {"inf", "nan", "-inf"}) {
        SCOPED_TRACE(text);
        type(*d, 2, TT::ColY, QString::fromLatin1(text));
        type(*d, 2, TT::ColDiameter, QString::fromLatin1(text));
        type(*d, 2, TT::ColZ, QStringLiteral("1"));
        d->applyButton()->click();
        EXPECT_EQ(cell(*d, 2, TT::ColY), QStringLiteral("4.5000"));
        EXPECT_EQ(cell(*d, 2, TT::ColDiameter), QStringLiteral("6.0000"));
        EXPECT_EQ(cell(*d, 2, TT::ColYWear), QStringLiteral("0.2000"));
        EXPECT_EQ(cell(*d, 2, TT::ColDiameterWear), QStringLiteral("0.1000"));
        EXPECT_EQ(params()->getToolAxisOffset(1, 2), 4.5);
        EXPECT_EQ(params()->getToolDiameter(2), 6.0);
        EXPECT_EQ(params()->getToolAxisWearOffset(1, 2), 0.2);
        EXPECT_EQ(params()->getToolAxisOffset(2, 2), 1.0);
    }
}

// A cell that is not a number stops Apply before anything is written; only the first faulty row
// is marked, and the rows above it lose an earlier mark.
TEST_F(ToolsTableTest, TextThatIsNoNumberMarksTheFirstRowAndWritesNothing)
{
    auto d = open();
    type(*d, 30, TT::ColX, QString());
    d->applyButton()->click();
    ASSERT_EQ(cell(*d, 30, TT::ColError), QStringLiteral("err"));

    type(*d, 30, TT::ColX, QStringLiteral("1"));
    type(*d, 3, TT::ColY, QStringLiteral("7"));
    type(*d, 40, TT::ColDiameterWear, QStringLiteral("1,5"));
    type(*d, 50, TT::ColZ, QStringLiteral("abc"));
    d->applyButton()->click();
    EXPECT_EQ(cell(*d, 30, TT::ColError), QString());
    EXPECT_EQ(cell(*d, 40, TT::ColError), QStringLiteral("err"));
    EXPECT_EQ(cell(*d, 50, TT::ColError), QString());
    EXPECT_EQ(params()->getToolAxisOffset(1, 3), 0.0);
    EXPECT_EQ(params()->getToolAxisOffset(0, 30), 0.0);
    // The typed text stays for the operator to correct.
    EXPECT_EQ(cell(*d, 3, TT::ColY), QStringLiteral("7"));

    type(*d, 40, TT::ColDiameterWear, QStringLiteral("0.15"));
    type(*d, 50, TT::ColZ, QStringLiteral("2"));
    d->applyButton()->click();
    EXPECT_EQ(cell(*d, 40, TT::ColError), QString());
    EXPECT_EQ(params()->getToolAxisOffset(1, 3), 7.0);
    EXPECT_EQ(params()->getToolAxisOffset(0, 30), 1.0);
    EXPECT_EQ(params()->getToolDiameterWear(40), 0.15);
    EXPECT_EQ(params()->getToolAxisOffset(2, 50), 2.0);
}

TEST_F(ToolsTableTest, SelectorColumnsSetTheOffsetNumberAndTheSpindleTool)
{
    auto d = open();
    ASSERT_TRUE(params()->setToolNrOffset(4));
    QSignalSpy spindle(params(), &Params::spindleToolNrChanged_SIG);
    Q_EMIT d->table()->cellClicked(0, TT::ColToolNrOffset);
    EXPECT_EQ(params()->getToolNrOffset(), 0);
    Q_EMIT d->table()->cellClicked(17, TT::ColSpindleTool);
    EXPECT_EQ(params()->getSpindleToolNr(), 17);
    Q_EMIT d->table()->cellClicked(9, TT::ColToolNrOffset);
    EXPECT_EQ(params()->getToolNrOffset(), 9);
    // Other columns do nothing, and a click changes no text.
    Q_EMIT d->table()->cellClicked(12, TT::ColTool);
    Q_EMIT d->table()->cellClicked(12, TT::ColX);
    EXPECT_EQ(params()->getToolNrOffset(), 9);
    EXPECT_EQ(params()->getSpindleToolNr(), 17);
    EXPECT_EQ(spindle.count(), 1);
    EXPECT_EQ(cell(*d, 9, TT::ColToolNrOffset), QStringLiteral("exec G43H9"));
}

// Outside E-stop and Idle nothing is written, neither by Apply nor by a selector click, and
// the dialog says why; the edits stay and are written once the machine is Idle again.
TEST_F(ToolsTableTest, NoWriteOutsideEStopAndIdle)
{
    ASSERT_TRUE(params()->setToolNrOffset(1));
    ASSERT_TRUE(params()->setSpindleToolNr(1));
    auto d = open();
    type(*d, 6, TT::ColX, QStringLiteral("3"));
    for (EngineState busy : {Homing, Trajectory, JOG, MDI, MPG}) {
        SCOPED_TRACE(engineStateName(busy).toStdString());
        ASSERT_TRUE(setState(busy));
        d->applyButton()->click();
        Q_EMIT d->table()->cellClicked(5, TT::ColToolNrOffset);
        Q_EMIT d->table()->cellClicked(5, TT::ColSpindleTool);
        EXPECT_EQ(params()->getToolAxisOffset(0, 6), 0.0);
        EXPECT_EQ(params()->getToolNrOffset(), 1);
        EXPECT_EQ(params()->getSpindleToolNr(), 1);
        EXPECT_FALSE(d->stateLabel()->text().isEmpty());
        EXPECT_EQ(cell(*d, 6, TT::ColX), QStringLiteral("3"));
    }
    ASSERT_TRUE(setState(Idle));
    d->applyButton()->click();
    EXPECT_TRUE(d->stateLabel()->text().isEmpty());
    EXPECT_EQ(params()->getToolAxisOffset(0, 6), 3.0);
    Q_EMIT d->table()->cellClicked(5, TT::ColToolNrOffset);
    EXPECT_EQ(params()->getToolNrOffset(), 5);
    ASSERT_TRUE(setState(EStop));
    Q_EMIT d->table()->cellClicked(6, TT::ColSpindleTool);
    EXPECT_EQ(params()->getSpindleToolNr(), 6);
}

// On an angular X axis the X columns are degrees: 90 typed is stored as π/2 and shown as 90.
TEST_F(ToolsTableTest, AngularAxisColumnsInDegrees)
{
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    DeviceDelegat *facade = rig.facade();
    setAngleConversionDevice(facade);
    struct Unregister
    {
        ~Unregister() { setAngleConversionDevice(nullptr); }
    } unregister;
    Q_EMIT facade->setAxisType_SIG(0, axAngular);
    ASSERT_TRUE(testutil::waitUntil([&] { return facade->getAxisType(0) == axAngular; }, 30000));

    auto d = open();
    type(*d, 8, TT::ColX, QStringLiteral("90"));
    type(*d, 8, TT::ColXWear, QStringLiteral("0.0057295779513"));
    type(*d, 8, TT::ColY, QStringLiteral("90"));
    d->applyButton()->click();
    EXPECT_DOUBLE_EQ(params()->getToolAxisOffset(0, 8), M_PI / 2);
    EXPECT_NEAR(params()->getToolAxisWearOffset(0, 8), 1e-4, 1e-12);
    EXPECT_EQ(params()->getToolAxisOffset(1, 8), 90.0); // Y stays linear
    auto again = open();
    EXPECT_EQ(cell(*again, 8, TT::ColX), QStringLiteral("90.0000"));
    EXPECT_EQ(cell(*again, 8, TT::ColY), QStringLiteral("90.0000"));
}

// The screens' "Tool table" request: a new modal table each time, gone once closed.
TEST_F(ToolsTableTest, MainWindowOpensANewModalTableEachTime)
{
    MainWindow window(nullptr, rig.engine.get());
    window.showToolTableWindow();
    window.showToolTableWindow();
    QList<ToolsTableDialog *> open = window.findChildren<ToolsTableDialog *>();
    ASSERT_EQ(open.size(), 2);
    for (ToolsTableDialog *d : open) {
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->isModal());
    }
    QPointer<ToolsTableDialog> closed = open.first();
    closed->closeButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(window.findChildren<ToolsTableDialog *>().size(), 1);
}
