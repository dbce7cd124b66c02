#pragma once

#include "base/enginestate.h"
#include "screen/displaypace.h"
#include "trajectory/testtype.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class Engine;

// Thins out the engine's current G-code line: at most one emission per refresh interval, with
// the latest line, and none when the line is back at the one emitted last. A line is said at the
// screen's next beat (DisplayPace), with the positions and the views' frames: a run of short lines
// moves the list's current row and the views' executed part in the same picture as the rest.
class GCodeLineThrottle : public QObject
{
    Q_OBJECT
public:
    // Paced by the program's beat unless given another (tests).
    explicit GCodeLineThrottle(Engine *engine, QObject *parent = nullptr, DisplayPace *pace = nullptr);

    int currentLine() const { return m_currentLine; }
    int lastEmittedLine() const { return m_lastEmittedLine; }
    // A line waits for the beat.
    bool isPending() const { return m_pending; }
    int refreshInterval() const { return DisplayPace::kPeriodMs; }

public Q_SLOTS:
    void actualGCodeLineChanged_SLOT(int nr);
    // The beat: the line that waits, when it is not the one said last.
    void updateGCodeLine_SLOT();

Q_SIGNALS:
    void actualGCodeLineChanged_SIG(int nr);

private:
    DisplayPace *m_pace;
    bool m_pending = false;
    int m_currentLine = -1;
    int m_lastEmittedLine = -1;
};

// The throttle that feeds the G-code list.
class GCodeListController : public GCodeLineThrottle
{
    Q_OBJECT
public:
    using GCodeLineThrottle::GCodeLineThrottle;
};

// The throttle that feeds the tool-path view.
class GLWidgetController : public GCodeLineThrottle
{
    Q_OBJECT
public:
    using GCodeLineThrottle::GCodeLineThrottle;
};

// The program time texts: the estimate of the loaded program (from the engine's run-time
// calculation, test type 1) and the remaining time of the run in progress, refreshed once a
// second while an estimate is being reported or a run is being timed, with an animated
// "calculating" text until the calculation's final report.
class PathTimeController : public QObject
{
    Q_OBJECT
public:
    explicit PathTimeController(Engine *engine, QObject *parent = nullptr);

    bool isRefreshing() const { return m_timer.isActive(); }
    int refreshInterval() const { return m_timer.interval(); }
    double estimate() const { return m_estimate; }
    double elapsed() const { return m_elapsed; }
    bool isCounting() const { return m_count; }
    bool isEnd() const { return m_end; }
    bool isStopped() const { return m_stopped; }

public Q_SLOTS:
    void EngineStateChanged_SLOT(EngineState state);
    void updateTime_SLOT();
    void testTimeChanged_SLOT(double val, TestType type, bool end);
    void generatingTestPointsStarted_SLOT(TestType type);
    void generatingTestPointsFinished_SLOT(TestType type, bool stopped);
    void gcodeFileClosed_SLOT(bool success);

Q_SIGNALS:
    void pathTimeCalcChanged_SIG(QString v);
    void pathTimeRemainChanged_SIG(QString v);
    void pathTimeCountChanged_SIG(bool count, bool end, bool stopped);

private:
    Engine *m_engine;
    EngineState m_lastState = EStop;
    QTimer m_timer;
    QElapsedTimer m_runClock;
    double m_estimate = 0.0;
    double m_elapsed = 0.0;
    bool m_count = false;
    bool m_end = false;
    bool m_stopped = false;
    bool m_reported = false;
    static int s_dots;
};

// The one program-wide source of the throttled current G-code line and the program time texts,
// shared by the screen widgets' adapter, the tool-path view and the G-code list. Lives in the
// GUI thread.
class ViewController : public QObject
{
    Q_OBJECT
public:
    static ViewController *getInstance();

    // Built with an engine of the caller's; getInstance uses the program's engine. The lines are
    // paced by the program's beat unless given another (tests).
    explicit ViewController(Engine *engine, DisplayPace *pace = nullptr);
    ~ViewController() override;

    GCodeListController *gCodeListController() const { return m_gCodeListController; }
    GLWidgetController *glWidgetController() const { return m_glWidgetController; }
    PathTimeController *pathTimeController() const { return m_pathTimeController; }

Q_SIGNALS:
    void actualGCodeLineChanged_SIG(int nr);
    void pathTimeCalcChanged_SIG(QString v);
    void pathTimeRemainChanged_SIG(QString v);

private:
    GCodeListController *m_gCodeListController;
    GLWidgetController *m_glWidgetController;
    PathTimeController *m_pathTimeController;
};
