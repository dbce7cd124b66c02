// The animated warning: invisible at first, a cycle of fade-in, hold and fade-out, a new warning
// during the hold only replacing the text and restarting the hold, and one during a fade fading
// in again from the opacity reached.
#include "diagnostics/ui/animatedwarningwidget.h"

#include "support/testutil.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMetaMethod>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(AnimatedWarningWidgetTest, FullCycleAndAWarningDuringTheHold)
{
    AnimatedWarningWidget w;
    EXPECT_EQ(w.opacity(), 0.0);
    EXPECT_TRUE(w.text().isEmpty());
    EXPECT_EQ(w.state(), AnimatedWarningWidget::Hidden);

    w.showWarning(QStringLiteral("first <b>"), 300);
    EXPECT_EQ(w.state(), AnimatedWarningWidget::FadingIn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.state() == AnimatedWarningWidget::Holding; }, 30000));
    EXPECT_DOUBLE_EQ(w.opacity(), 1.0);
    EXPECT_EQ(w.text(), QStringLiteral("first <b>"));

    // During the hold: new text at once, no fade, the hold starts again.
    w.showWarning(QStringLiteral("second"), 400);
    EXPECT_EQ(w.state(), AnimatedWarningWidget::Holding);
    EXPECT_EQ(w.text(), QStringLiteral("second"));
    EXPECT_DOUBLE_EQ(w.opacity(), 1.0);
    EXPECT_EQ(w.holdTimer().interval(), 400);

    ASSERT_TRUE(QTest::qWaitFor([&] { return w.state() == AnimatedWarningWidget::FadingOut; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.opacity() == 0.0; }, 30000));
}

TEST(AnimatedWarningWidgetTest, AWarningDuringAFadeFadesInFromTheOpacityReached)
{
    AnimatedWarningWidget w;
    w.showWarning(QStringLiteral("a"), 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.opacity() > 0.2; }, 30000));
    const double reached = w.opacity();
    ASSERT_LT(reached, 1.0);
    w.showWarning(QStringLiteral("b"), 200);
    EXPECT_EQ(w.state(), AnimatedWarningWidget::FadingIn);
    EXPECT_GE(w.opacity(), reached);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.state() == AnimatedWarningWidget::Holding; }, 30000));
    EXPECT_EQ(w.holdTimer().interval(), 200);
    EXPECT_EQ(w.text(), QStringLiteral("b"));
    // A negative hold holds for no time.
    w.showWarning(QStringLiteral("c"), -5);
    EXPECT_EQ(w.holdTimer().interval(), 0);

    // The slots, in order.
    const QMetaObject *m = &AnimatedWarningWidget::staticMetaObject;
    QStringList slots;
    for (int i = m->methodOffset(); i < m->methodCount(); ++i)
        slots << QString::fromLatin1(m->method(i).methodSignature());
    EXPECT_EQ(slots, (QStringList{"showWarning(QString,int)", "stateMachineUpdate()", "timer_SLOT()"}));
}

} // namespace

// The warning's picture is the program's own ":/icon_warning.png", shown at its own size first in
// the row, the text taking the rest of the width.
TEST(AnimatedWarningWidgetTest, IconIsTheWarningPictureAtItsOwnSize)
{
    AnimatedWarningWidget w;
    const QImage picture(QStringLiteral(":/icon_warning.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(24, 24));
    auto *row = qobject_cast<QHBoxLayout *>(w.layout());
    ASSERT_TRUE(row);
    ASSERT_EQ(row->count(), 2);
    auto *icon = qobject_cast<QLabel *>(row->itemAt(0)->widget());
    auto *text = qobject_cast<QLabel *>(row->itemAt(1)->widget());
    ASSERT_TRUE(icon && text);
    const QPixmap shown = icon->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size() / shown.devicePixelRatio(), QSize(24, 24));
    // The amber fill of the triangle's middle, not a stand-in picture.
    const QColor middle = shown.toImage().pixelColor(shown.width() * 2 / 3, shown.height() * 3 / 4);
    EXPECT_GT(middle.red(), 200);
    EXPECT_GT(middle.green(), 120);
    EXPECT_LT(middle.blue(), 100);
    EXPECT_EQ(row->stretch(0), 0);
    EXPECT_EQ(row->stretch(1), 1);
    w.showWarning(QStringLiteral("Value corrected to 10"), 5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.state() == AnimatedWarningWidget::Holding; }, 30000));
    w.resize(320, 40);
    EXPECT_TRUE(w.grab().save(testutil::artefactPath(QStringLiteral("animatedwarning.png"))));
}
