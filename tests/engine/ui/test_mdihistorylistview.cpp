// The MDI history popup: what the operator's keys, clicks and focus changes choose.
#include "screen/mdihistorylistview.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Popup
{
    Popup()
    {
        model.setStringList({"G0 X1", "G0 X2", "G0 X3"});
        view.setModel(&model);
        // Three rows leave free space at the bottom of the 120 pixels, which the double click at y
        // 115 needs to miss them.
        view.resize(200, 120);
    }
    // Declared before the view, so it is destroyed after the view that points to it.
    QStringListModel model;
    MdiHistoryListView view;
};

} // namespace

TEST(MdiHistoryListViewTest, KeysChooseTheCurrentRowOrAbandon)
{
    Popup p;
    QSignalSpy chosen(&p.view, &MdiHistoryListView::itemSelected_SIG);
    p.view.setCurrentIndex(p.model.index(2, 0));
    // Return and Enter each report row 2, Up makes row 1 current for the next Return, and Escape
    // reports -1: hence 2, 2, 1, -1.
    QTest::keyClick(&p.view, Qt::Key_Return);
    QTest::keyClick(&p.view, Qt::Key_Enter);
    // The arrows go on to the view and move the current row.
    QTest::keyClick(&p.view, Qt::Key_Up);
    QTest::keyClick(&p.view, Qt::Key_Return);
    QTest::keyClick(&p.view, Qt::Key_Escape);
    QList<int> rows;
    for (const auto &args : chosen)
        rows << args.at(0).toInt();
    EXPECT_EQ(rows, (QList<int>{2, 2, 1, -1}));

    // Without a current row Return chooses nothing.
    Popup none;
    QSignalSpy nothing(&none.view, &MdiHistoryListView::itemSelected_SIG);
    none.view.setCurrentIndex(QModelIndex());
    QTest::keyClick(&none.view, Qt::Key_Return);
    EXPECT_TRUE(nothing.isEmpty());
}

TEST(MdiHistoryListViewTest, OnlyALeftDoubleClickOnARowChoosesIt)
{
    Popup p;
    p.view.show();
    QSignalSpy chosen(&p.view, &MdiHistoryListView::itemSelected_SIG);
    // visualRect() answers in viewport coordinates, so the clicks go to the viewport and not to
    // the view itself.
    const QPoint row1 = p.view.visualRect(p.model.index(1, 0)).center();
    QTest::mouseDClick(p.view.viewport(), Qt::RightButton, Qt::NoModifier, row1);
    EXPECT_TRUE(chosen.isEmpty());
    QTest::mouseDClick(p.view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 115));
    EXPECT_TRUE(chosen.isEmpty()); // below the last row
    // Same point as the refused right click, so the button alone makes the difference.
    QTest::mouseDClick(p.view.viewport(), Qt::LeftButton, Qt::NoModifier, row1);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().at(0).toInt(), 1);
}

TEST(MdiHistoryListViewTest, LosingTheFocusAbandonsOnlyWhileShown)
{
    Popup p;
    QSignalSpy chosen(&p.view, &MdiHistoryListView::itemSelected_SIG);
    // Sent by hand, so the test does not depend on the window system really moving the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&p.view, &out);
    EXPECT_TRUE(chosen.isEmpty());
    p.view.show();
    QCoreApplication::sendEvent(&p.view, &out);
    ASSERT_EQ(chosen.size(), 1);
    // The same value Escape gives: abandoned, no row chosen.
    EXPECT_EQ(chosen.first().at(0).toInt(), -1);
}
