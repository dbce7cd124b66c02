#pragma once

#include <QDialog>
#include <QList>
#include <QWidget>

#include <memory>

class Engine;
class GLChart;
class GraphSeries;
class QCheckBox;
class QCloseEvent;
class QRadioButton;
class QScrollArea;

// The check box of one series in the chart's control column.
class ChartSeriesDescFrame : public QWidget
{
    Q_OBJECT
public:
    ChartSeriesDescFrame(const QString &name, int series, QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return m_checkBox; }
    int series() const { return m_series; }

public Q_SLOTS:
    void stateChanged();

Q_SIGNALS:
    void stateChanged(int series, bool checked);

private:
    QCheckBox *m_checkBox;
    const int m_series;
};

// The chart's controls: which group the horizontal grid is labelled in ("Scale:"), which group
// of series is drawn ("Graphs groups:") and which single series ("Graphs:"). Choosing a group
// sets the scale to it and enables only that group's boxes; disabling never changes a box's state.
class ChartControlFrame : public QWidget
{
    Q_OBJECT
public:
    ChartControlFrame(std::shared_ptr<const GraphSeries> data, int firstSeries, int seriesLimit,
                      QWidget *parent = nullptr);

    const QList<ChartSeriesDescFrame *> &seriesFrames() const { return m_seriesFrames; }
    const QList<QRadioButton *> &groupButtons() const { return m_groupButtons; }
    const QList<QRadioButton *> &scaleButtons() const { return m_scaleButtons; }

public Q_SLOTS:
    void graphsGroupRadioClickedSlot();
    void scaleRadioClickedSlot();

Q_SIGNALS:
    void graphCheckboxClicked(int series, bool checked);
    void graphsGroupRadioClicked(int group);
    void scaleRadioClicked(int group);

private:
    QList<ChartSeriesDescFrame *> m_seriesFrames;
    QList<QRadioButton *> m_groupButtons;
    QList<QRadioButton *> m_scaleButtons;
};

// The chart beside its scrollable controls, wired together.
class GLChartSet : public QWidget
{
    Q_OBJECT
public:
    GLChartSet(std::shared_ptr<const GraphSeries> data, int firstSeries, int seriesLimit, double timeStep,
               QWidget *parent = nullptr);

    GLChart *chart() const { return m_chart; }
    ChartControlFrame *controls() const { return m_controls; }

public Q_SLOTS:
    void graphCheckboxClicked(int series, bool checked);
    void graphsGroupRadioClicked(int group);
    void scaleRadioClicked(int group);

private:
    GLChart *m_chart;
    ChartControlFrame *m_controls;
    QScrollArea *m_scroll;
};

// The modal window in which a finished chart test is inspected; closing it deletes it.
class GLChartDialog : public QDialog
{
    Q_OBJECT
public:
    GLChartDialog(std::shared_ptr<const GraphSeries> data, int firstSeries, int seriesLimit, double timeStep,
                  QWidget *parent = nullptr);

    GLChartSet *chartSet() const { return m_set; }

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    GLChartSet *m_set;
};

// Opens the modal chart dialog on the engine's last finished chart test, with all series and
// the tester's sample period; null (and nothing opened) while there is none. The main window
// calls it when the engine reports the end of a chart test.
GLChartDialog *openTesterChartDialog(Engine *engine, QWidget *parent);
