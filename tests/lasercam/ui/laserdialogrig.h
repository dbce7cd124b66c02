#pragma once

// The laser dialogs' tests: a real engine of the test's own (its laser manager in the engine's
// thread), the laser settings brought to known values through the engine's requests, and mouse
// drags delivered through the window as the platform would deliver them.
#include "engine/enginerig.h"

#include "engine/engine.h"
#include "support/testutil.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <cmath>

namespace laserdialogtest {

struct LaserDialogRig
{
    LaserDialogRig()
    {
        Engine *e = engine();
        // The manager's image defaults and default power line, answered before the test starts.
        // The manager announces each value after it holds it, last that the defaults are set:
        // once both of those ends are here, no announcement of the defaults is still to come
        // (one sent later would reach a dialog the test made meanwhile).
        QObject here;
        int ends = 0;
        QObject::connect(
                e, &Engine::laserGTVDefaultIsSet_SIG, &here, [&ends] { ++ends; }, Qt::QueuedConnection);
        QObject::connect(
                e, &Engine::laserImageDefaultIsSet_SIG, &here, [&ends] { ++ends; }, Qt::QueuedConnection);
        Q_EMIT e->setLaserGTVDefault_SIG();
        Q_EMIT e->setLaserImageDefault_SIG();
        defaultsSet = testutil::waitUntil(
                [e, &ends] {
                    return ends == 2 && e->getLaserImgPixelSize() == 0.5 && e->getLaserImgWidth() == 100.0
                           && e->getLaserImgHeight() == 100.0 && e->getLaserKeepAspectRatio()
                           && std::fabs(e->getLaserGTV(0) - 10.0 / 255.0) < 1e-12 && e->getLaserGTV(1) == 0.0;
                },
                30000);
    }
    // A dialog that a failed test left open goes before its engine.
    ~LaserDialogRig()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w) && w->isVisible())
                w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Engine *engine() const { return rig.engine.get(); }

    enginetest::EngineRig rig;
    bool defaultsSet = false;
};

// The point of the view's window under a scene point.
inline QPoint windowPointOf(QGraphicsView *view, const QPointF &scenePoint)
{
    return view->viewport()->mapTo(view->window(), view->mapFromScene(scenePoint));
}

// Presses the left button over 'from', moves to 'to' in 'steps' steps and releases there (scene
// coordinates of the view), through the view's top-level window.
inline void dragOnView(QGraphicsView *view, const QPointF &from, const QPointF &to, int steps = 4)
{
    QWindow *window = view->window()->windowHandle();
    const QPoint start = windowPointOf(view, from);
    const QPoint end = windowPointOf(view, to);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, start + (end - start) * i / steps);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
}

} // namespace laserdialogtest
