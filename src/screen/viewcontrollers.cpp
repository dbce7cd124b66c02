/*
 * Passes engine progress on to the display: the current G-code line, held back to the beat of the
 * display pace, and the estimated and remaining path time as text. The time controller combines
 * the reported estimate with a clock started when a run begins, and refreshes once a second while
 * its timer is active. ViewController owns the controllers and re-emits their signals, so
 * receivers connect to one object.
 */
#include "screen/viewcontrollers.h"

#include "engine/engine.h"
#include "trajectory/timetext.h"

#include <QCoreApplication>

#include <cmath>

// Without an engine no line source is connected here, and without a given pace the shared one is
// used.
GCodeLineThrottle::GCodeLineThrottle(Engine *engine, QObject *parent, DisplayPace *pace)
    : QObject(parent), m_pace(pace ? pace : DisplayPace::instance())
{
    if (engine)
        connect(engine, &Engine::actualGCodeLineChanged_SIG, this, &GCodeLineThrottle::actualGCodeLineChanged_SLOT);
    connect(m_pace, &DisplayPace::beat_SIG, this, &GCodeLineThrottle::updateGCodeLine_SLOT);
}

void GCodeLineThrottle::actualGCodeLineChanged_SLOT(int nr)
{
    if (nr == m_currentLine)
        return;
    m_currentLine = nr;
    // A burst is answered once, at the next beat, with its last line.
    if (!m_pending) {
        m_pending = true;
        m_pace->waitForBeat();
    }
}

void GCodeLineThrottle::updateGCodeLine_SLOT()
{
    // Beats that come while no line is waiting are ignored.
    if (!m_pending)
        return;
    m_pending = false;
    // A line that went from 10 to 11 and back to 10 between two beats is already on display, so
    // nothing is sent.
    if (m_currentLine == m_lastEmittedLine)
        return;
    m_lastEmittedLine = m_currentLine;
    m_pace->shown();
    Q_EMIT actualGCodeLineChanged_SIG(m_currentLine);
}

int PathTimeController::s_dots = 0;

PathTimeController::PathTimeController(Engine *engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    // The refresh period is fixed here, before anything can start the timer: a start before
    // the interval was set would make a zero-period timer that refreshes without pause.
    m_timer.setSingleShot(false);
    m_timer.setInterval(1000);
    if (engine) {
        connect(engine, &Engine::gcodeFileClosed_SIG, this, &PathTimeController::gcodeFileClosed_SLOT);
        connect(engine, &Engine::generatingTestPointsStarted_SIG, this,
                &PathTimeController::generatingTestPointsStarted_SLOT);
        connect(engine, &Engine::generatingTestPointsFinished_SIG, this,
                &PathTimeController::generatingTestPointsFinished_SLOT);
        connect(engine, &Engine::testTimeChanged_SIG, this, &PathTimeController::testTimeChanged_SLOT);
        connect(engine, &Engine::stateChanged_SIG, this, &PathTimeController::EngineStateChanged_SLOT);
    }
    connect(&m_timer, &QTimer::timeout, this, &PathTimeController::updateTime_SLOT);
}

void PathTimeController::EngineStateChanged_SLOT(EngineState state)
{
    // The state at delivery counts, not the one carried: a burst of changes ends with the
    // engine's actual state. An MDI operation started from a run keeps the run being timed.
    const EngineState s = m_engine ? m_engine->getStateBeforeMdi() : state;
    // Only entering or leaving Trajectory acts. A repeated Trajectory state leaves the clock
    // running, and leaving it freezes the elapsed time, with 1500 ms kept as 1.5 s.
    if (m_lastState != Trajectory && s == Trajectory) {
        if (!m_timer.isActive())
            m_timer.start();
        m_runClock.restart();
        m_elapsed = 0.0;
        m_count = true;
    } else if (m_lastState == Trajectory && s != Trajectory) {
        m_count = false;
        m_elapsed = m_runClock.isValid() ? double(m_runClock.elapsed()) * 0.001 : 0.0;
    }
    m_lastState = s;
}

void PathTimeController::testTimeChanged_SLOT(double val, TestType type, bool end)
{
    if (type != TestTime)
        return;
    // An estimate that is not finite counts as 0, which keeps it out of the subtraction and the
    // time text.
    m_estimate = std::isfinite(val) ? val : 0.0;
    m_end = end;
    // Keeps the timer going past the next refresh even when no run is being counted.
    m_reported = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void PathTimeController::generatingTestPointsStarted_SLOT(TestType type)
{
    if (type != TestTime)
        return;
    m_stopped = false;
    // The count starts over with a new calculation. A clock never started stays invalid, which
    // reads as 0 elapsed.
    if (m_runClock.isValid())
        m_runClock.restart();
    m_elapsed = 0.0;
}

void PathTimeController::generatingTestPointsFinished_SLOT(TestType type, bool stopped)
{
    if (type != TestTime)
        return;
    m_stopped = stopped;
    // Shows the outcome at once instead of at the next tick.
    updateTime_SLOT();
}

void PathTimeController::updateTime_SLOT()
{
    // Outside a run the value frozen at its end stays. With an estimate of 90 s and 30.5 s
    // elapsed, 59.5 s remain.
    if (m_count)
        m_elapsed = m_runClock.isValid() ? double(m_runClock.elapsed()) * 0.001 : 0.0;
    Q_EMIT pathTimeCalcChanged_SIG(secondsToTimeString(m_estimate));
    if (m_end) {
        // A run that has outlasted its estimate shows no time left rather than a negative one.
        const double remain = m_estimate - m_elapsed;
        Q_EMIT pathTimeRemainChanged_SIG(secondsToTimeString(remain > 0.0 ? remain : 0.0));
    } else {
        const QString dots(s_dots, QLatin1Char('.'));
        // Cycles through 0 to 3 dots, one step per refresh. The counter is static, so all
        // instances share it.
        s_dots = (s_dots + 1) % 4;
        Q_EMIT pathTimeRemainChanged_SIG(QCoreApplication::translate("PathTimeController", "calculating") + dots);
    }
    Q_EMIT pathTimeCountChanged_SIG(m_count, m_end, m_stopped);
    // The timer stops at the first refresh with no run and no report since the previous refresh.
    // One report therefore survives one refresh, and the next one stops the timer.
    if (!m_reported && !m_count)
        m_timer.stop();
    m_reported = false;
}

void PathTimeController::gcodeFileClosed_SLOT(bool)
{
    Q_EMIT pathTimeCalcChanged_SIG(QString());
    Q_EMIT pathTimeRemainChanged_SIG(QString());
    Q_EMIT pathTimeCountChanged_SIG(false, false, false);
}

ViewController *ViewController::getInstance()
{
    // Built on the first call, which also fetches the engine.
    static ViewController instance(Engine::getInstance());
    return &instance;
}

ViewController::ViewController(Engine *engine, DisplayPace *pace)
    : m_gCodeListController(new GCodeListController(engine, nullptr, pace)),
      m_glWidgetController(new GLWidgetController(engine, nullptr, pace)),
      m_pathTimeController(new PathTimeController(engine, nullptr))
{
    // The list and the GL controller both feed this one signal and nothing here merges them, so a
    // receiver can get the same line twice.
    connect(m_gCodeListController, &GCodeListController::actualGCodeLineChanged_SIG, this,
            &ViewController::actualGCodeLineChanged_SIG);
    connect(m_glWidgetController, &GLWidgetController::actualGCodeLineChanged_SIG, this,
            &ViewController::actualGCodeLineChanged_SIG);
    connect(m_pathTimeController, &PathTimeController::pathTimeCalcChanged_SIG, this,
            &ViewController::pathTimeCalcChanged_SIG);
    connect(m_pathTimeController, &PathTimeController::pathTimeRemainChanged_SIG, this,
            &ViewController::pathTimeRemainChanged_SIG);
}

ViewController::~ViewController()
{
    // The controllers were created with a null parent, so no parent object deletes them.
    delete m_pathTimeController;
    delete m_glWidgetController;
    delete m_gCodeListController;
}
