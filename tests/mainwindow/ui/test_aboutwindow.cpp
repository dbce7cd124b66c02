#include "mainwindow/aboutwindow.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

TEST(AboutWindowTest, OneWindowVersionTextAndCloseDeletes)
{
    ASSERT_EQ(AboutWindow::getInstancesCount(), 0);
    auto *w = new AboutWindow;
    w->show();
    EXPECT_EQ(AboutWindow::getInstance(), w);
    EXPECT_EQ(AboutWindow::getInstancesCount(), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("About"));

    const QStringList lines = w->versionLabel()->text().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QString::asprintf("Version: %d.%d%02d", KESTRIN_VERSION_MAJOR, KESTRIN_VERSION_MINOR,
                                             KESTRIN_VERSION_PATCH));
    EXPECT_TRUE(QRegularExpression("^Build Date: [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}$")
                        .match(lines.at(1))
                        .hasMatch())
            << qPrintable(lines.at(1));
    EXPECT_EQ(lines.at(2), QStringLiteral("Framework version: %1.%2.%3")
                                   .arg(QT_VERSION_MAJOR)
                                   .arg(QT_VERSION_MINOR)
                                   .arg(QT_VERSION_PATCH));
    EXPECT_TRUE(w->headerLabel()->text().contains(QStringLiteral("Kestrin\u2122")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_TRUE(w->grab().save(testutil::artefactPath("aboutwindow.png")));

    QPointer<AboutWindow> guard(w);
    QTest::mouseClick(w->findChild<QPushButton *>("btnClose"), Qt::LeftButton);
    ASSERT_TRUE(testutil::waitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(AboutWindow::getInstancesCount(), 0);
    EXPECT_EQ(AboutWindow::getInstance(), nullptr);
}

TEST(AboutWindowTest, LabelColourFollowsThePalette)
{
    const struct
    {
        double value;
        const char *style;
    } cases[] = {{0.0, "QLabel {color: #C0C0C0;}"},
                 {0.3999, "QLabel {color: #C0C0C0;}"},
                 {0.4, "QLabel {color: #505050;}"},
                 {1.0, "QLabel {color: #505050;}"}};
    for (const auto &c : cases)
        EXPECT_EQ(AboutWindow::labelStyleFor(c.value), QLatin1String(c.style)) << c.value;
}
