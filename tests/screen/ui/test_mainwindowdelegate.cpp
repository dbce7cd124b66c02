// The delegate between the screen widgets and the main window keeps the first window that
// registers, and forgets it when it is destroyed, so it never hands out a dangling window.
#include "screen/mainwindowdelegate.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

TEST(MainWindowDelegateRegistration, FirstLivingWindowCountsAndADestroyedOneIsForgotten)
{
    MainWindowDelegate *delegate = MainWindowDelegate::getInstance();
    ASSERT_EQ(delegate->mainWindow(), nullptr);
    auto first = std::make_unique<QObject>();
    QObject second;
    delegate->setMainWindow(first.get());
    delegate->setMainWindow(&second);
    delegate->setMainWindow(nullptr);
    EXPECT_EQ(delegate->mainWindow(), first.get());
    first.reset();
    EXPECT_EQ(delegate->mainWindow(), nullptr);
    delegate->setMainWindow(&second);
    EXPECT_EQ(delegate->mainWindow(), &second);
}
