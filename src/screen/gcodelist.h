#pragma once

#include "base/engineerror.h"
#include "screen/widgetbase.h"

#include <QList>
#include <QListWidget>
#include <QStringList>

class Engine;
class ViewController;

// The screen widget that lists the loaded program's lines (row n is the engine's line n), keeps
// the executed line current while a program runs, and lets the operator pick a line while the
// machine is at rest, which makes it the engine's actual line. Every live list is registered in
// one program-wide list, through which all lists are refilled at once.
class GCodeList : public QListWidget, public WidgetBase
{
    Q_OBJECT
public:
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

public Q_SLOTS:
    void gcodeListRowChanged_SLOT(int row);
    // Rebuilds the tool-path view for the modal state at the engine's actual line.
    void gCodeListDoubleClicked_SLOT(QListWidgetItem *item);
    void onGcodeDataChanged_SLOT(EngineError::Code code, QStringList lines, bool flag);
    void actualGCodeLineChanged_SLOT(int line);

private:
    Engine *m_engine = nullptr;
};
