// The timers debug dialog: Reset takes copy 0's timers back to their last lap and leaves copy 1
// alone; two dialogs are independent and each deletes itself when closed.
#include "diagnostics/diagregistry.h"
#include "diagnostics/ui/timersdbgdialog.h"

#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

double timerValue(int copy, const QString &name)
{
    const auto snap = diagTimersSnapshot(copy);
    const int i = snap.indexOf(name);
    return i < 0 ? -1.0 : snap.getValue(unsigned(i));
}

TEST(TimersDbgDialogTest, ResetTakesCopyZeroBackToTheLastLapOnly)
{
    const QString name = QStringLiteral("dlgtest:lap");
    diagTimerMark(name);
    QTest::qWait(30);
    diagTimerLap(name); // a long lap
    diagTimerLap(name); // a short one
    const double longest = timerValue(0, name);
    ASSERT_GE(longest, 20.0);
    const double copy1 = timerValue(1, name);

    TimersDbgDialog d;
    EXPECT_EQ(d.table()->columnCount(), 7);
    EXPECT_EQ(d.table()->rowCount(), 0);
    EXPECT_EQ(d.table()->horizontalHeaderItem(6)->text(), QStringLiteral("comm"));
    QTest::mouseClick(d.resetButton(), Qt::LeftButton);
    EXPECT_LT(timerValue(0, name), longest);
    EXPECT_EQ(timerValue(1, name), copy1);
    QTest::mouseClick(d.saveButton(), Qt::LeftButton); // no action
}

TEST(TimersDbgDialogTest, TwoDialogsCloseIndependently)
{
    QPointer<TimersDbgDialog> a = new TimersDbgDialog;
    QPointer<TimersDbgDialog> b = new TimersDbgDialog;
    a->show();
    b->show();
    a->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.isNull(); }, 30000));
    EXPECT_TRUE(b->isVisible());
    b->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.isNull(); }, 30000));
}

} // namespace
