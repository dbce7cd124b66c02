#include "mainwindow/aboutwindow.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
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
    // The program is version 3.4.6, printed major, minor and two-digit build.
    EXPECT_EQ(lines.at(0), QStringLiteral("Version: 3.406"));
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
    const QImage shot = w->grab().toImage();
    EXPECT_TRUE(shot.save(testutil::artefactPath("aboutwindow.png")));

    // The logo band shows the shipped picture: the label holds it, and the band's pixels are not
    // one flat colour.
    auto *logo = w->findChild<QLabel *>(QStringLiteral("lbKestrinLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(logo->size(), QSize(140, 140));
    const QImage band = logo->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < band.height(); y += 4)
        for (int x = 0; x < band.width(); x += 4)
            colours.insert(band.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << "the logo band is empty";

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

TEST(AboutWindowTest, EscapeClosesTheWindowAsTheCloseButtonDoes)
{
    // Escape ends a dialog without a close event; the window must go all the same, or the About
    // action would only raise a hidden window.
    ASSERT_EQ(AboutWindow::getInstancesCount(), 0);
    auto *w = new AboutWindow;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QPointer<AboutWindow> guard(w);
    // Through the window, as the platform hands a key over (the release goes to whatever window
    // has the focus afterwards).
    QTest::keyPress(w->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(testutil::waitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(AboutWindow::getInstancesCount(), 0);
    EXPECT_EQ(AboutWindow::getInstance(), nullptr);

    // The window's own close (the title bar's button, the program's end) does the same.
    w = new AboutWindow;
    w->show();
    guard = w;
    EXPECT_TRUE(w->close());
    ASSERT_TRUE(testutil::waitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(AboutWindow::getInstancesCount(), 0);
}
