#pragma once

#include "base/engineerror.h"
#include "screen/widgetbase.h"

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
// A program of more than kFillBatch lines (or one that replaces as many rows) goes in over several
// turns of the event loop, so that the window answers its operator while a list of a million
// lines fills; an executed line announced meanwhile is shown once the rows are in. The layout
// too runs a batch a turn.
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

public Q_SLOTS:
    void gcodeListRowChanged_SLOT(int row);
    // Rebuilds the tool-path view for the modal state at the engine's actual line.
    void gCodeListDoubleClicked_SLOT(QListWidgetItem *item);
    void onGcodeDataChanged_SLOT(EngineError::Code code, QStringList lines, bool flag);
    void actualGCodeLineChanged_SLOT(int line);

private:
    void fillStep();
    void finishFill();
    void showLine(int line);

    Engine *m_engine = nullptr;
    QTimer m_fillTimer;
    QStringList m_fillLines;
    int m_fillNext = 0;
    bool m_filling = false;
    bool m_fillMarksError = false;
    // The executed line announced while the rows went in (-1: none).
    int m_lineAfterFill = -1;
};
