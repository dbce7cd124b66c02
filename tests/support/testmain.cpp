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

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
