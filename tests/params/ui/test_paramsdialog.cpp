/*
 * Checks the parameter table dialog against the store of a real engine: one read-only row per
 * stored parameter, sorted by number. The dialog fills itself when constructed and then follows
 * the store. Writes are made in the engine's thread while the dialog lives in the test's thread,
 * so the tests wait for a change to appear before they check the cells.
 */
#include "engine/enginerig.h"
#include "params/paramnumbers.h"
#include "params/params.h"
#include "params/ui/paramsdialog.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>

using namespace enginetest;

namespace {

class ParamsDialogTest : public ::testing::Test
{
protected:
    Params *params() const { return rig.engine->getParams(); }

    // A write as the engine makes it, in the engine's thread.
    bool write(int nr, double value)
    {
        bool ok = false;
        // The blocking call returns only after the lambda has run, so capturing the local ok by
        // reference is sound and its value is ready. It would deadlock if the engine lived in the
        // calling thread.
        QMetaObject::invokeMethod(
                rig.engine.get(), [&] { ok = params()->setParam(nr, value); }, Qt::BlockingQueuedConnection);
        return ok;
    }

    // Gives -1 for a number the dialog does not show, which cell() turns into an empty string
    // instead of reading a missing item.
    static int rowOf(const ParamsDialog &d, int nr) { return d.rowNumbers().indexOf(nr); }
    static QString cell(const ParamsDialog &d, int nr, int column)
    {
        const int row = rowOf(d, nr);
        return row < 0 ? QString() : d.table()->item(row, column)->text();
    }

    // Dialogs are locals of the test bodies, so they are destroyed before the rig and the engine
    // they use.
    EngineRig rig;
};

} // namespace

TEST_F(ParamsDialogTest, ShowsTheStoreSortedAndReadOnly)
{
    ParamsDialog dialog(nullptr, rig.engine.get());
    QList<int> numbers = params()->getParamNumbers();
    // The store's own order is not relied on; only the dialog has to be sorted.
    std::sort(numbers.begin(), numbers.end());
    ASSERT_FALSE(numbers.isEmpty());
    EXPECT_EQ(dialog.rowNumbers(), numbers);
    EXPECT_EQ(dialog.table()->rowCount(), numbers.size());
    EXPECT_EQ(dialog.table()->item(0, 0)->text(), QString::number(numbers.first()));
    EXPECT_EQ(rowOf(dialog, 500), -1); // a free user number is not in the store yet
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parameters table"));
    EXPECT_FALSE(dialog.table()->verticalHeader()->isVisible());
    const QStringList headers = {"Nr", "Value", "Name", "Value str", "R/W", "Saved"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(dialog.table()->horizontalHeaderItem(c)->text(), headers.at(c));

    EXPECT_EQ(cell(dialog, paramnr::motionMode, 4), QStringLiteral("R"));
    const Param mode = params()->getParam(paramnr::motionMode);
    EXPECT_EQ(cell(dialog, paramnr::motionMode, 1), QString::number(mode.getValue(), 'f', 6));
    // Takes the first writable parameter in the store rather than a fixed number; the assertion
    // below stops the test if there is none.
    int writable = -1;
    for (int nr : numbers)
        if (!params()->getParam(nr).isReadOnly()) {
            writable = nr;
            break;
        }
    ASSERT_GE(writable, 0);
    EXPECT_EQ(cell(dialog, writable, 4), QStringLiteral("R/W"));
    for (int row = 0; row < dialog.table()->rowCount(); ++row)
        for (int c = 0; c < 6; ++c)
            ASSERT_FALSE(dialog.table()->item(row, c)->flags() & Qt::ItemIsEditable) << row << c;

    dialog.show();
    // The window must be on screen before its picture is taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.grab().save(testutil::artefactPath("paramsdialog.png")));
}

TEST_F(ParamsDialogTest, FollowsWritesAndNewParameters)
{
    ParamsDialog dialog(nullptr, rig.engine.get());
    const int rows = dialog.table()->rowCount();

    ASSERT_TRUE(write(500, 2.5));
    // write() has returned, but the dialog may add the row later, so the test waits for it.
    ASSERT_TRUE(testutil::waitUntil([&] { return rowOf(dialog, 500) >= 0; }));
    EXPECT_EQ(dialog.table()->rowCount(), rows + 1);
    EXPECT_TRUE(std::is_sorted(dialog.rowNumbers().begin(), dialog.rowNumbers().end()));
    EXPECT_EQ(cell(dialog, 500, 1), QStringLiteral("2.500000"));
    EXPECT_EQ(cell(dialog, 500, 5), QStringLiteral("Yes"));
    EXPECT_EQ(cell(dialog, 500, 4), QStringLiteral("R/W"));

    // 500 now has a row, so this write must change its text in place.
    ASSERT_TRUE(write(500, -7.125));
    ASSERT_TRUE(testutil::waitUntil([&] { return cell(dialog, 500, 1) == QStringLiteral("-7.125000"); }));
    EXPECT_EQ(dialog.table()->rowCount(), rows + 1); // a value update adds no row

    // A window opened again shows the current values.
    ParamsDialog again(nullptr, rig.engine.get());
    EXPECT_EQ(cell(again, 500, 1), QStringLiteral("-7.125000"));
}
