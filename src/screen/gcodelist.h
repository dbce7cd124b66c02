#pragma once

#include "base/engineerror.h"
#include "screen/widgetbase.h"

#include <QFont>
#include <QList>
#include <QListWidget>
#include <QStringList>
#include <QTimer>

class Engine;
class ViewController;

// The screen widget that lists the loaded program's lines (row n is the engine's line n), keeps
// the executed line current while a program runs, and lets the operator pick a line while the
// machine is at rest, which makes it the engine's actual line. Every live list is registered in
// one program-wide list, through which all lists are refilled at once.
//
// A program's lines are written over the rows the list holds: a row that already shows its line
// is left as it is, so an announcement of the program the list shows changes nothing, and a new
// program replaces the old one row by row with the current row kept. A program of more than
// kFillBatch lines (or one that replaces as many rows) goes in over several turns of the event
// loop, so that the window answers its operator while a list of a million lines fills; only
// while rows are added or taken away are they laid out in batches. At rest the rows are laid out
// in one pass, so that a new layout (a style or font change) never leaves the current row
// unplaced for turns of the event loop, and a font change that leaves the font as it was (the
// screen's style sheet sets it again whenever a state property restyles the screen) lays nothing
// out again.
class GCodeList : public QListWidget, public WidgetBase
{
    Q_OBJECT
public:
    // A program of more lines goes in over several turns of the event loop, each of at most
    // about kFillTurnMs, in steps of kFillStep rows.
    static constexpr int kFillBatch = 20000;
    static constexpr int kFillStep = 2000;
    static constexpr int kFillTurnMs = 20;

    // Works on the program's engine and view controller unless given others (tests).
    explicit GCodeList(QWidget *parent = nullptr, Engine *engine = nullptr, ViewController *views = nullptr);
    ~GCodeList() override;

    void initJson() override;
    void makeUniqueId() override;

    static QList<GCodeList *> &instances();
    static void clearAll();
    static void addLinesToAll(const QStringList &lines);
    static int countOfFirst();
    static int currentRowOfFirst();
    static QList<QListWidgetItem *> itemsAtRow(int row);
    // New program rows are still going in.
    bool isFilling() const { return m_filling; }

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

public Q_SLOTS:
    void gcodeListRowChanged_SLOT(int row);
    // Rebuilds the tool-path view for the modal state at the engine's actual line.
    void gCodeListDoubleClicked_SLOT(QListWidgetItem *item);
    void onGcodeDataChanged_SLOT(EngineError::Code code, QStringList lines, bool flag);
    void actualGCodeLineChanged_SLOT(int line);

private:
    void fillStep(bool toTheEnd);
    void finishFill();
    void showLine(int line);
    bool fontChangesRows();

    Engine *m_engine = nullptr;
    QTimer m_fillTimer;
    QStringList m_fillLines;
    int m_fillNext = 0;
    bool m_filling = false;
    bool m_fillMarksError = false;
    // The executed line announced while the rows went in (-1: none), and the row that was current
    // when the fill began.
    int m_lineAfterFill = -1;
    int m_rowBeforeFill = -1;
    // The fill changed rows (another program): it ends with the current row in sight.
    bool m_fillChangedRows = false;
    // The row that carries the error icon (-1: none).
    int m_markedRow = -1;
    // The font the rows are laid out with.
    QFont m_rowsFont;
};
