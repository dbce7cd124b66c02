/*
 * Checks that the load dialog goes away by itself when a load ends, and that closing it early
 * produces a single stop request. Each test gets a fresh engine, whose stop requests are collected
 * in a list. The dialog is held through a QPointer, which turns null on its deletion, so the tests
 * wait for that before they judge the list.
 */
#include "engine/enginerig.h"
#include "mainwindow/loadgcodestatusdialog.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QProgressBar>

using namespace enginetest;

namespace {

class LoadStatusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The engine's script host takes a free port, never the product's.
        if (qEnvironmentVariableIsEmpty("KESTRIN_SCRIPT_PORT"))
            qputenv("KESTRIN_SCRIPT_PORT", QByteArray("0"));
    }
    void SetUp() override
    {
        rig = std::make_unique<EngineRig>();
        // With the receiver as context, the lambda runs in the test's thread; a request emitted in
        // another thread is queued until events are processed.
        QObject::connect(rig->engine.get(), &Engine::stopLoadingGCode_SIG, &receiver,
                         [this](StopActSource s) { stops << s; });
    }
    std::unique_ptr<EngineRig> rig;
    QObject receiver;
    QList<StopActSource> stops;
};

} // namespace

TEST_F(LoadStatusTest, LoadToItsEndClosesWithoutStopping)
{
    QPointer<LoadGCodeStatusDialog> dialog = new LoadGCodeStatusDialog(nullptr, rig->engine.get());
    dialog->show();
    // Keeps the highest value seen, because the bar is gone with the dialog when it is checked.
    int readMax = 0;
    QObject::connect(dialog->readBar(), &QProgressBar::valueChanged, [&](int v) { readMax = qMax(readMax, v); });
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog->grab().save(testutil::artefactPath("loadgcodestatusdialog.png")));
    QByteArray program;
    for (int i = 0; i < 2000; ++i)
        program += "G1 X" + QByteArray::number(i % 50) + " Y" + QByteArray::number(i % 7) + " F1000\n";
    ASSERT_TRUE(rig->load(program + "M30\n"));
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog.isNull(); }, 30000));
    EXPECT_GT(readMax, 0);
    // Delivers a stop request that may still be queued, so the empty list is meaningful.
    QCoreApplication::processEvents();
    EXPECT_TRUE(stops.isEmpty());
}

TEST_F(LoadStatusTest, ClosedDuringTheLoadAsksOnceToStop)
{
    QPointer<LoadGCodeStatusDialog> dialog = new LoadGCodeStatusDialog(nullptr, rig->engine.get());
    dialog->show();
    // The view rebuild fades the window during its last 40 percent.
    const struct
    {
        int percent;
        // Follows (100 - percent) / 40, capped at 1: 80 gives 20 / 40 = 0.5.
        double opacity;
    } fades[] = {{10, 1.0}, {59, 1.0}, {60, 1.0}, {80, 0.5}, {100, 0.0}};
    for (const auto &f : fades) {
        dialog->generatingView_SLOT(f.percent);
        EXPECT_NEAR(dialog->windowOpacity(), f.opacity, 0.01) << f.percent;
        EXPECT_EQ(dialog->viewBar()->value(), f.percent);
    }
    dialog->close();
    // Closed here, outside any event loop, its deletion waits for the next loop (the program
    // always runs one): delivered as that loop would.
    ASSERT_TRUE(testutil::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull() && !stops.isEmpty();
    }));
    // A second request still queued would arrive here and break the count of one.
    QCoreApplication::processEvents();
    ASSERT_EQ(stops.size(), 1);
    // Closing the window reports the stop button's source, with no start source.
    EXPECT_EQ(stops.first().stopEmitter, ActSource(ActSourceType::loadGCodeStatusDialogStopButton, 0));
    EXPECT_EQ(stops.first().emitterStartSource, ActSource(ActSourceType::none, 0));
}
