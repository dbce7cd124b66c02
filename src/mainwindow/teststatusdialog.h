#pragma once

#include "trajectory/testtype.h"
#include "trajectory/trajpointreport.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

class Engine;
class QLabel;
class QPushButton;

// "Tester": stands in front of the main window while the planner tester generates the points of a
// test run. Moving dots show that it works, a label the seconds of trajectory generated so far;
// "Show" ends the generation early so that what exists can be charted. It closes itself when the
// engine reports the end of the generation; a close by the operator also ends the generation. It
// deletes itself when closed.
class TestStatusDialog : public QDialog
{
    Q_OBJECT
public:
    // Points per second of trajectory (one point every 0.5 ms).
    static constexpr int PointsPerSecond = 2000;
    static constexpr int DotsCycle = 23;
    static constexpr int DotIntervalMs = 50;

    // Without an engine the program-wide one is used.
    explicit TestStatusDialog(QWidget *parent = nullptr, Engine *engine = nullptr);

    QLabel *dotsLabel() const { return m_dots; }
    QLabel *secondsLabel() const { return m_seconds; }
    QPushButton *showButton() const { return m_show; }

public Q_SLOTS:
    void addDot_SLOT();
    void testerTrajpointPut_SLOT(int segmentType, double velocity);
    // Each point of the batch, as testerTrajpointPut_SLOT.
    void testerTrajpointsPut_SLOT(const TrajPointReports &points);
    void testTimeChanged_SLOT(double seconds, TestType type, bool end);
    void generatingTestPointsFinished_SLOT(TestType type, bool stopped);
    void showButtonClicked_SLOT();

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showSeconds();

    QPointer<Engine> m_engine;
    QTimer m_timer;
    QLabel *m_generating = nullptr;
    QLabel *m_dots = nullptr;
    QLabel *m_ready = nullptr;
    QLabel *m_seconds = nullptr;
    QPushButton *m_show = nullptr;
    qint64 m_points = 0;
    int m_dotCount = 0;
    // The tester's own running total; the label shows the larger of it and the counted points.
    double m_testTime = 0.0;
};
