#include "settings/configwindow.h"
#include "settings/homeorderpage.h"
#include "settings/ui/settingsrig.h"

#include "device/devicedelegat.h"

#include <QHeaderView>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

using settingstest::configValue;
using testutil::waitUntil;

namespace {

// Drags the cell (row, column) and drops it onto the cell (toRow, toColumn).
bool dragAndDrop(HomingOrderModel *m, int row, int column, int toRow, int toColumn)
{
    std::unique_ptr<QMimeData> data(m->mimeData({m->index(row, column)}));
    return m->dropMimeData(data.get(), Qt::MoveAction, -1, -1, m->index(toRow, toColumn));
}

TEST(HomingOrderPage, WithoutAControllerEveryAxisIsLeftOut)
{
    settingstest::Rig r;
    ConfigHomeOrderWidget page(nullptr, r.engine());
    HomingOrderModel *m = page.model();
    EXPECT_EQ(m->rowCount(), 13);
    EXPECT_EQ(m->rowAxes(HomingOrderModel::kDisabledRow).size(), 12);
    EXPECT_EQ(m->columnCount(), 13); // the last column stays empty
    EXPECT_EQ(m->headerData(12, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("Auto-Homing\nDisabled"));
    EXPECT_EQ(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1"));
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Axis"));
    EXPECT_TRUE(m->headerData(12, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(m->data(m->index(12, 3), Qt::DisplayRole).toString(), QStringLiteral("A"));
    // An empty cell carries no payload.
    std::unique_ptr<QMimeData> empty(m->mimeData({m->index(0, 0)}));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->hasFormat(QLatin1String(HomingOrderModel::kMimeType)));
    EXPECT_EQ(m->mimeData({}), nullptr);
}

TEST(HomingOrderPage, DropsBecomeRequestsAndTheTableFollowsTheReports)
{
    settingstest::Rig r;
    ASSERT_TRUE(r.rig.connect());
    ASSERT_TRUE(r.rig.configureMachine());
    DeviceDelegat *d = r.facade();
    // X into the last row, whatever it was.
    Q_EMIT d->setAxisHomeWithAll_SIG(0, false);
    ASSERT_TRUE(waitUntil([d] { return !d->getAxisHomeWithAll(0); }));

    auto *w = new ConfigWindow(nullptr, r.engine());
    w->show();
    auto *page = w->findChild<ConfigHomeOrderWidget *>();
    ASSERT_NE(page, nullptr);
    HomingOrderModel *m = page->model();
    const int disabled = HomingOrderModel::kDisabledRow;
    const int x = m->rowAxes(disabled).indexOf(0);
    ASSERT_GE(x, 0);

    QSignalSpy order(d, &DeviceDelegat::setAxisHomeOrder_SIG);
    QSignalSpy withAll(d, &DeviceDelegat::setAxisHomeWithAll_SIG);
    // Within its own row: nothing sent, but the dropped-on cell is selected.
    EXPECT_FALSE(dragAndDrop(m, disabled, x, disabled, m->columnCount() - 1));
    EXPECT_EQ(order.count() + withAll.count(), 0);
    EXPECT_EQ(page->table()->currentIndex(), m->index(disabled, m->columnCount() - 1));
    // Between rows (no cell): refused.
    std::unique_ptr<QMimeData> data(m->mimeData({m->index(disabled, x)}));
    EXPECT_FALSE(m->dropMimeData(data.get(), Qt::MoveAction, 2, 0, QModelIndex()));

    // Onto the row numbered 3: its order, then "home with all".
    EXPECT_TRUE(dragAndDrop(m, disabled, x, 2, 1));
    ASSERT_EQ(order.count(), 1);
    EXPECT_EQ(order[0][0].toInt(), 0);
    EXPECT_EQ(order[0][1].toInt(), 2);
    ASSERT_EQ(withAll.count(), 1);
    EXPECT_TRUE(withAll[0][1].toBool());
    EXPECT_TRUE(waitUntil([&] { return m->rowAxes(2).endsWith(0) && !m->rowAxes(disabled).contains(0); }));
    int count = 0;
    for (int row = 0; row < m->rowCount(); ++row)
        count += m->rowAxes(row).count(0);
    EXPECT_EQ(count, 1);

    // Back into the last row: only the flag; the order stays and is kept there.
    EXPECT_TRUE(dragAndDrop(m, 2, m->rowAxes(2).indexOf(0), disabled, 0));
    EXPECT_EQ(order.count(), 1);
    EXPECT_EQ(withAll.count(), 2);
    EXPECT_TRUE(waitUntil([&] { return m->rowAxes(disabled).endsWith(0); }));
    Q_EMIT d->setAxisHomeOrder_SIG(0, 5);
    EXPECT_TRUE(waitUntil([d] { return d->getAxisHomeOrder(0) == 5; }));
    // Every report of the device thread delivered: the order's report has reached the model.
    r.settleDevice();
    EXPECT_TRUE(m->rowAxes(disabled).contains(0));
    EXPECT_FALSE(m->rowAxes(5).contains(0));

    QPointer<ConfigWindow> guard(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(waitUntil(
            [] {
                return configValue(QStringLiteral("homeOrder"), QStringLiteral("axis_0")) == QLatin1String("5")
                       && configValue(QStringLiteral("homeWithAll"), QStringLiteral("axis_0"))
                                  == QLatin1String("false");
            },
            30000));
}

} // namespace
