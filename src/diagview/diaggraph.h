#pragma once

#include "diagnostics/diaggraphvalues.h"

#include <QColor>
#include <QDialog>
#include <QLineF>
#include <QMap>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

// The line chart of the counters graph: the last 400 samples of every ticked line, oldest at the
// left, over a grid whose density follows the vertical range (-0.1 x yMax to yMax). A left click
// lowers the range a step, a right click raises it. It reads the dialog's history, colours and
// drawn flags, which it does not own.
class DiagGraphChart : public QWidget
{
    Q_OBJECT
public:
    explicit DiagGraphChart(QWidget *parent = nullptr);

    void setData(const DiagGraphValues *values, const QVector<QColor> *colors, const QVector<bool> *drawn);
    int yMax() const { return m_yMax; }
    void setYMax(int yMax) { m_yMax = yMax; }

    // The range after a click: left lowers by the step below, right raises by the step above.
    static int yMaxAfterClick(int yMax, Qt::MouseButtons buttons);
    // Chart coordinates (x 0..798) of the segments of one line, oldest sample first.
    static QVector<QLineF> lineSegments(const QVector<double> &row, int index);
    // The grid's rows: multiples of 10 are major; below 100 every unit has a minor line too.
    static void gridRows(int yMax, QVector<int> *minor, QVector<int> *major);

    QSize sizeHint() const override { return {800, 800}; }
    QSize minimumSizeHint() const override { return {100, 100}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_yMax = 80;
    const DiagGraphValues *m_values = nullptr;
    const QVector<QColor> *m_colors = nullptr;
    const QVector<bool> *m_drawn = nullptr;
};

// One row of the line list: a check box with the line's name and a colour swatch.
class DiagConfForm : public QWidget
{
    Q_OBJECT
public:
    DiagConfForm(const QString &name, const QColor &color, QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return m_check; }
    QWidget *swatch() const { return m_swatch; }

Q_SIGNALS:
    void enableChanged_SIG(QString name, bool on);

private Q_SLOTS:
    void enableCBChanged_SLOT(bool on);

private:
    QString m_name;
    QCheckBox *m_check = nullptr;
    QWidget *m_swatch = nullptr;
};

// The rows of the line list, one per name.
class DiagConfsForm : public QWidget
{
    Q_OBJECT
public:
    explicit DiagConfsForm(QWidget *parent = nullptr);
    ~DiagConfsForm() override;

    void addConf(const QString &name, const QColor &color);
    void clearConfs();
    const QList<DiagConfForm *> &rows() const { return m_rows; }

Q_SIGNALS:
    void enableChanged_SIG(QString name, bool on);

private:
    QGridLayout *m_grid = nullptr;
    QList<DiagConfForm *> m_rows;
    QMap<QString, int> m_byName;
};

// "Timers and counters": samples copy 0 of the timers and counters registry into a history of
// 400 samples per line on its own timer and draws the ticked lines; saves the history as a dump
// and loads a dump back for viewing. One at a time (isDiagGraphOpen).
class DiagGraph : public QDialog
{
    Q_OBJECT
public:
    explicit DiagGraph(QWidget *parent = nullptr);
    ~DiagGraph() override;

    // The sampling interval a typed text gives: 50 ms for a text that is no unsigned number, at
    // least 10 ms.
    static int intervalFromText(const QString &text);
    // Where a dump is saved (the engine's choice of folder and name); without it no dump is saved.
    using DumpPathMaker = std::function<QString(const QString &prefix)>;
    void setDumpPathMaker(DumpPathMaker maker) { m_pathMaker = std::move(maker); }
    // The file the Load button reads (a file dialog by default; tests give a file).
    using FileChooser = std::function<QString(const QString &startDir, QString *filter)>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    const DiagGraphValues &values() const { return m_values; }
    const QVector<QColor> &colors() const { return m_colors; }
    const QVector<bool> &drawn() const { return m_drawn; }
    bool isSampling() const { return m_timer.isActive(); }
    bool isLoaded() const { return m_loaded; }
    DiagConfsForm *confs() const { return m_confs; }
    DiagGraphChart *chart() const { return m_chart; }
    QPushButton *runButton() const { return m_run; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *loadButton() const { return m_load; }
    QLineEdit *updateTimeEdit() const { return m_updateTime; }
    QString lastSavedPath() const { return m_lastSaved; }
    static QColor paletteColor(int slot);

public Q_SLOTS:
    void stopGraph_SLOT();

private Q_SLOTS:
    void runBClicked_SLOT();
    void saveBClicked_SLOT();
    void loadBClicked_SLOT();
    void updateTimeLEChanged_SLOT();
    void update_SLOT();
    void enableChanged_SLOT(QString name, bool on);

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void clearGraph();
    void stopSampling();
    void addLine(const QString &name);

    QTimer m_timer;
    const int m_defaultInterval = 50;
    const int m_minInterval = 10;
    uint16_t m_paletteCursor = 0;
    QVector<QColor> m_colors;
    QVector<bool> m_drawn;
    DiagGraphValues m_values{50};
    bool m_loaded = false;
    DiagConfsForm *m_confs = nullptr;
    DiagGraphChart *m_chart = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_load = nullptr;
    QLineEdit *m_updateTime = nullptr;
    DumpPathMaker m_pathMaker;
    FileChooser m_chooser;
    QString m_lastSaved;
};

// True while a counters graph dialog exists.
bool isDiagGraphOpen();
