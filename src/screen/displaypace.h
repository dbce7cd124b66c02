#pragma once

#include <QObject>
#include <QTimer>

// The one beat at which the screen shows what changes all the time while the machine moves: the
// positions and velocities (SignalsMultiplier), the current G-code line of the list and of the
// tool-path views (GCodeLineThrottle) and the views' frames (SimGLWidget). Every change that
// repaints a widget makes the window compose a whole picture again, on a software renderer
// around the OpenGL view too (about 10 ms of its time a picture); parts paced each on a timer of
// its own made a picture each per period. On one beat they all change within one pass of the
// event loop and so in one picture per period.
//
// The pace beats only while something changes: a part that has a change calls showNow (the first
// change after a quiet spell is shown at once) or waitForBeat (shown at the next beat), which
// start the beat when it is quiet, the next one a period later; at each beat (beat_SIG) the parts
// show what waits and say so (shown). A beat at which no part showed anything ends the pace until
// the next change. So a change that waits is always shown, at the latest a period later.
//
// Lives in the window's thread.
class DisplayPace : public QObject
{
    Q_OBJECT
public:
    // The shortest time between two beats.
    static constexpr int kPeriodMs = 100;

    // Timed: beats on a timer of its own. Manual: beats only when beat() is called (a test's
    // controlled clock).
    enum class Clock { Timed, Manual };

    // The program's pace, which its screen parts share (made on first use, with the application
    // object as its parent).
    static DisplayPace *instance();

    explicit DisplayPace(Clock clock = Clock::Timed, QObject *parent = nullptr);

    // A part has a change to show: true when it shows it now (the pace was quiet and beats from
    // now on), false when it waits for the next beat.
    bool showNow();
    // A part has a change that waits for the next beat, which the pace starts if it is quiet.
    void waitForBeat();
    // Said at a beat by a part that showed something then.
    void shown() { m_shownAtBeat = true; }
    bool isBeating() const { return m_beating; }
    // Beats now: what the timer calls, or a test with the manual clock. Nothing while quiet.
    void beat();
    int beats() const { return m_beats; }

Q_SIGNALS:
    void beat_SIG();

private:
    void start();

    Clock m_clock;
    QTimer m_timer;
    bool m_beating = false;
    bool m_shownAtBeat = false;
    bool m_askedSinceBeat = false;
    int m_beats = 0;
};
