// The screen's beat, on a controlled clock: the positions, the current G-code line of the list
// and of the views change together at it, in one picture of the window per beat, each with the
// last value announced; a change after the last beat (a run's end, a Stop, a Pause) is shown at
// the next one, and a beat with nothing to show ends the pace.
#include "machinewidgetrig.h"
#include "screen/displaypace.h"
#include "screen/gcodelist.h"
#include "screen/signalsmultiplier.h"
#include "support/testutil.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QStringList beatProgramLines(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("%1: G1 X%1").arg(i);
    return lines;
}

// A window that counts its pictures (its repaint requests handled) and, in each, whether the
// position label and the list's rows were painted.
class PictureWindow : public QWidget
{
public:
    void watch(QWidget *label, QWidget *rows)
    {
        m_label = label;
        m_rows = rows;
        label->installEventFilter(this);
        rows->installEventFilter(this);
    }
    // Every picture asked for is made.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    void reset()
    {
        settle();
        pictures = 0;
        withBoth = 0;
    }
    int pictures = 0;
    int withBoth = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QWidget::event(event);
        m_labelPainted = m_rowsPainted = false;
        const bool done = QWidget::event(event);
        ++pictures;
        withBoth += m_labelPainted && m_rowsPainted ? 1 : 0;
        return done;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            m_labelPainted = m_labelPainted || watched == m_label;
            m_rowsPainted = m_rowsPainted || watched == m_rows;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget *m_label = nullptr;
    QWidget *m_rows = nullptr;
    bool m_labelPainted = false;
    bool m_rowsPainted = false;
};

// The default screen's parts that change in a run, on a beat of the test's: a machine X label fed
// by the positions' switchboard, and the G-code list fed by the view controller's throttles.
struct PacedScreen
{
    PacedScreen()
    {
        auto *layout = new QVBoxLayout(&window);
        label = new QLabel(QStringLiteral("-"));
        layout->addWidget(label);
        list = new GCodeList(nullptr, rig.engine(), &views);
        layout->addWidget(list);
        QObject::connect(&multiplier, &SignalsMultiplier::deviceDelegate_nr_X_axisRefPositionChanged_SIG, label,
                         [this](double v) { label->setText(QString::number(v, 'f', 3)); });
        window.resize(400, 300);
        window.show();
        window.watch(label, list->viewport());
    }
    // The engine announces its line (both throttles hear it) and the facade the machine's X.
    void announce(int line, double x)
    {
        views.gCodeListController()->actualGCodeLineChanged_SLOT(line);
        views.glWidgetController()->actualGCodeLineChanged_SLOT(line);
        multiplier.deviceDelegate_axisRefPositionChanged_SLOT(0, x);
    }

    machinewidgets::Rig rig;
    DisplayPace pace{DisplayPace::Clock::Manual};
    ViewController views{rig.engine(), &pace};
    SignalsMultiplier multiplier{nullptr, &pace};
    PictureWindow window;
    QLabel *label = nullptr;
    GCodeList *list = nullptr;
};

// A run's announcements come many times a period, each in a turn of the event loop of its own:
// nothing of them is drawn between two beats; at the beat the label and the list show the last
// ones, in one picture. The last announcements before the run's end are shown at the next beat;
// the beat after that has nothing to show, draws nothing and ends the pace, and the next change
// after the quiet spell is shown at once.
TEST(ScreenBeat, ABurstIsShownOnceWithItsLastValuesInOnePictureAndTheLastOneBeforeTheEndToo)
{
    PacedScreen s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    s.list->onGcodeDataChanged_SLOT(EngineError::NoError, beatProgramLines(2000), true);
    ASSERT_EQ(s.list->count(), 2000);
    ASSERT_EQ(s.list->currentRow(), 0);
    s.window.reset();

    // The first change after a quiet spell: at once; the pace beats from then on.
    s.multiplier.deviceDelegate_axisRefPositionChanged_SLOT(0, 1.0);
    EXPECT_EQ(s.label->text(), QStringLiteral("1.000"));
    EXPECT_TRUE(s.pace.isBeating());
    s.window.settle();
    EXPECT_EQ(s.window.pictures, 1);

    const struct
    {
        const char *phase;
        int firstLine;
        int lines;
        double firstX;
    } bursts[] = {
            {"the run", 10, 200, 1.0},
            {"more of it", 300, 50, 3.0},
            // The machine's last moves before it stands (the run's end, a Stop or a Pause).
            {"its end", 1990, 10, 9.0},
    };
    for (const auto &b : bursts) {
        SCOPED_TRACE(b.phase);
        s.window.reset();
        const int rowBefore = s.list->currentRow();
        const QString labelBefore = s.label->text();
        int line = b.firstLine;
        double x = b.firstX;
        for (int i = 0; i < b.lines; ++i, ++line, x += 0.01) {
            s.announce(line, x);
            QCoreApplication::processEvents();
        }
        s.window.settle();
        EXPECT_EQ(s.window.pictures, 0) << "drawn between two beats";
        EXPECT_EQ(s.list->currentRow(), rowBefore);
        EXPECT_EQ(s.label->text(), labelBefore);

        QSignalSpy relayed(&s.views, &ViewController::actualGCodeLineChanged_SIG);
        s.pace.beat();
        s.window.settle();
        EXPECT_EQ(s.window.pictures, 1);
        EXPECT_EQ(s.window.withBoth, 1) << "the label and the rows in the same picture";
        EXPECT_EQ(s.list->currentRow(), line - 1);
        EXPECT_EQ(s.label->text(), QString::number(x - 0.01, 'f', 3));
        // Once by each throttle: the list's and the views'.
        ASSERT_EQ(relayed.size(), 2);
        EXPECT_EQ(relayed.at(0).at(0).toInt(), line - 1);
        EXPECT_EQ(relayed.at(1).at(0).toInt(), line - 1);
        EXPECT_TRUE(s.pace.isBeating());
    }

    // The machine stands: the next beat has nothing to show.
    s.window.reset();
    const int beats = s.pace.beats();
    s.pace.beat();
    s.window.settle();
    EXPECT_FALSE(s.pace.isBeating());
    EXPECT_EQ(s.window.pictures, 0);
    s.pace.beat();
    EXPECT_EQ(s.pace.beats(), beats + 1) << "a quiet pace does not beat";
    EXPECT_EQ(s.list->currentRow(), 1999);

    // The same line and position again: nothing to show.
    s.announce(1999, 9.09);
    s.pace.beat();
    s.window.settle();
    EXPECT_EQ(s.window.pictures, 0);
    EXPECT_FALSE(s.pace.isBeating());

    // After the quiet spell a position is shown at once, a line at the next beat.
    s.multiplier.deviceDelegate_axisRefPositionChanged_SLOT(0, 0.5);
    EXPECT_EQ(s.label->text(), QStringLiteral("0.500"));
    s.announce(5, 0.6);
    EXPECT_EQ(s.label->text(), QStringLiteral("0.500"));
    EXPECT_EQ(s.list->currentRow(), 1999);
    s.pace.beat();
    EXPECT_EQ(s.list->currentRow(), 5);
    EXPECT_EQ(s.label->text(), QStringLiteral("0.600"));
}

// A change that comes while the parts are told of a beat (a part's nested event loop runs
// another part's announcement), at a beat that had nothing else to show, waits for the next beat
// instead of being lost with a pace that ends.
TEST(ScreenBeat, AChangeThatComesDuringABeatIsShownAtTheNext)
{
    DisplayPace pace(DisplayPace::Clock::Manual);
    GCodeListController line(nullptr, nullptr, &pace);
    QSignalSpy said(&line, &GCodeListController::actualGCodeLineChanged_SIG);
    line.actualGCodeLineChanged_SLOT(5);
    pace.beat();
    ASSERT_EQ(said.size(), 1);
    bool armed = true;
    QObject::connect(&pace, &DisplayPace::beat_SIG, &line, [&] {
        if (std::exchange(armed, false))
            line.actualGCodeLineChanged_SLOT(7);
    });
    pace.beat();
    EXPECT_EQ(said.size(), 1);
    EXPECT_TRUE(pace.isBeating());
    pace.beat();
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said.at(1).at(0).toInt(), 7);
    pace.beat();
    EXPECT_FALSE(pace.isBeating());
}

} // namespace
