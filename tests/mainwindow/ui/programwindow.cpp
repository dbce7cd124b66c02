#include "mainwindow/ui/programwindow.h"

#include "mainwindow/mainwindow.h"
#include "support/testsettings.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace mainwindowtest {
namespace {

MainWindow *g_window = nullptr;

// Removes the test's window as the test ends. The program's settings are in use again by then
// (the shared main's listener, appended later, hears the end first): the window stores its
// language there as it goes.
class ProgramWindowCloser : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (!g_window)
            return;
        MainWindow *window = g_window;
        g_window = nullptr;
        qApp->removeEventFilter(window);
        window->hide();
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

[[maybe_unused]] const bool g_closerListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramWindowCloser);
    return true;
}();

} // namespace

MainWindow *programWindow()
{
    if (!g_window) {
        testutil::useProgramSettings();
        qRegisterMetaType<QList<QString>>("QList<QString>");
        g_window = new MainWindow;
        qApp->installEventFilter(g_window);
    }
    return g_window;
}

} // namespace mainwindowtest
