// Shared main of every test program: GoogleTest inside a Qt application, so tests can use
// signals, timers, sockets and QSignalSpy::wait. GUI test programs get a QApplication.
#include <gtest/gtest.h>

#ifdef KESTRIN_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <QByteArray>
#include <QtGlobal>

#if defined(KESTRIN_TEST_GUI) && defined(__has_feature)
#if __has_feature(address_sanitizer)
// Leaks of the platform plugin's start-up are suppressed by a Qt frame deep in their stacks
// (sanitizers/lsan.supp). Qt is built without frame pointers, so only the slow unwinder records
// that frame; the GUI test programs of a sanitizer build take the cost.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
