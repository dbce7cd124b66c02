// The auto frame: a frame stored under its own type name, the frame's keys and ids otherwise,
// its widgets one under the other once its layout is vertical.
#include "screen/autoframe.h"
#include "screen/innerlayout.h"
#include "widgetsrig.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST_F(DetachedWidgetsTest, AutoFrameIsAFrameUnderItsOwnTypeName)
{
    Frame frame;
    frame.initJson();
    AutoFrame autoFrame;
    autoFrame.initJson();
    EXPECT_EQ(frame.getId(), QStringLiteral("Frame_1"));
    EXPECT_EQ(autoFrame.getId(), QStringLiteral("Frame_2"));
    QJsonObject a = autoFrame.toJson();
    QJsonObject f = frame.toJson();
    EXPECT_EQ(a.value("typeStr").toString(), QStringLiteral("AutoFrame"));
    for (const QString &key : {QStringLiteral("typeStr"), QStringLiteral("id"), QStringLiteral("layout")}) {
        a.remove(key);
        f.remove(key);
    }
    EXPECT_EQ(a, f);
    EXPECT_STREQ(AutoFrame::staticMetaObject.superClass()->className(), "Frame");
    EXPECT_EQ(AutoFrame::staticMetaObject.methodCount(), Frame::staticMetaObject.methodCount());

    // As a layout fills a cell of several widgets: vertical, the widgets in list order.
    autoFrame.setLayoutType(2, true);
    EXPECT_EQ(autoFrame.getLayoutType(), 2);
    EXPECT_EQ(autoFrame.toJson().value("layout type").toInt(), 2);
    auto *top = new QLabel(QStringLiteral("first"));
    auto *bottom = new QLabel(QStringLiteral("second"));
    ASSERT_NE(autoFrame.innerLayout(), nullptr);
    autoFrame.innerLayout()->addWidgets({top, bottom});
    autoFrame.resize(120, 80);
    autoFrame.show();
    QCoreApplication::processEvents();
    EXPECT_LT(top->mapTo(&autoFrame, QPoint(0, 0)).y(), bottom->mapTo(&autoFrame, QPoint(0, 0)).y());
    EXPECT_EQ(top->mapTo(&autoFrame, QPoint(0, 0)).x(), bottom->mapTo(&autoFrame, QPoint(0, 0)).x());
}

} // namespace
