/*
 * Runs the shared display beat as two states, quiet and beating: a request while quiet starts the
 * beat, and a beat during which nothing was shown or asked for goes back to quiet.
 */
#include "screen/displaypace.h"

#include <QCoreApplication>
#include <QPointer>

DisplayPace *DisplayPace::instance()
{
    static QPointer<DisplayPace> pace;
    if (!pace)
        pace = new DisplayPace(Clock::Timed, QCoreApplication::instance());
    return pace;
}

DisplayPace::DisplayPace(Clock clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_timer.setInterval(kPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &DisplayPace::beat);
}

bool DisplayPace::showNow()
{
    if (m_beating) {
        m_askedSinceBeat = true;
        return false;
    }
    start();
    return true;
}

void DisplayPace::waitForBeat()
{
    m_askedSinceBeat = true;
    if (!m_beating)
        start();
}

void DisplayPace::start()
{
    m_beating = true;
    if (m_clock == Clock::Timed)
        m_timer.start();
}

void DisplayPace::beat()
{
    if (!m_beating)
        return;
    ++m_beats;
    // Cleared before the signal goes out, because receivers set these flags from inside it;
    // clearing them afterwards would lose their answers and stop the pace early.
    m_shownAtBeat = false;
    m_askedSinceBeat = false;
    Q_EMIT beat_SIG();
    // A change that came while the parts were told (a nested event loop in one) waits for the
    // next beat.
    if (m_shownAtBeat || m_askedSinceBeat)
        return;
    m_beating = false;
    m_timer.stop();
}
