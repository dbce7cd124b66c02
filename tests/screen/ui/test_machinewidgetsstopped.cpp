// The machine-bound widgets after the engine has stopped: reads give defaults, nothing is sent,
// an offset edit is refused and the row shows what it showed.
#include "engine/mdihistory.h"
#include "machinewidgetrig.h"
#include "screen/gcodelist.h"
#include "screen/mdihistorylistview.h"
#include "screen/mdilinewidget.h"
#include "screen/offsettable.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The three widgets are built and given content while the engine still runs, then driven by hand
// after the stop.
TEST(MachineWidgetsAfterStop, RefuseAndReadDefaults)
{
    machinewidgets::Rig rig;
    Engine *engine = rig.engine();
    // An empty history would keep the popup shut anyway, so one line is needed for the Up check
    // below to mean something.
    engine->getMdiHistory()->addLine(QStringLiteral("G0 X1"));
    MdiLineWidget mdi(nullptr, engine);
    GCodeList list(nullptr, engine, &rig.views);
    OffsetTable table(nullptr, engine);
    list.onGcodeDataChanged_SLOT(EngineError::NoError, {"0: G0", "1: G1 X1", "2: M30"}, true);

    engine->stop();
    // Events queued to this thread during the stop are delivered before the spies exist, so the
    // spies count only what the widgets cause afterwards.
    QCoreApplication::processEvents();
    QSignalSpy sent(engine, &Engine::executeGCodes_SIG);
    QSignalSpy picks(engine, &Engine::setGCodeLineNr_SIG);

    mdi.engineStateChanged_SLOT();
    EXPECT_FALSE(mdi.runButton()->isEnabled());
    mdi.lineEdit()->setText(QStringLiteral("G0 X2"));
    QTest::keyClick(mdi.lineEdit(), Qt::Key_Return);
    QTest::keyClick(mdi.lineEdit(), Qt::Key_Up);
    EXPECT_FALSE(mdi.historyPopup()->isVisible());
    EXPECT_TRUE(sent.isEmpty());

    // Row 2 exists in the three-line list, so falling back to row 0 is a refused pick, not a range
    // check.
    list.setCurrentRow(2);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_TRUE(picks.isEmpty());

    QSignalSpy warnings(engine, &Engine::warning_SIG);
    table.item(0, 1)->setText(QStringLiteral("5"));
    EXPECT_EQ(table.item(0, 1)->text(), QStringLiteral("0.0000"));
    EXPECT_EQ(warnings.size(), 1);
}

} // namespace
