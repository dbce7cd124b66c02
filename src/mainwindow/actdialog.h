#pragma once

#include "base/act.h"
#include "engine/actsnapshot.h"

#include <QDialog>
#include <QTimer>

class Engine;
class QLabel;
class QTableWidget;

// "Active Python Actions": the acts running or stopping at the moment, one row each (state, id,
// start source, script name, execution count), and the number of script command executors. It
// follows the engine's act signals and rebuilds its table from a snapshot of the engine's acts,
// at once for a change that finds the throttle idle, then at most once more per 500 ms. Its texts
// and rows follow a change of language.
class ActDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int RefreshIntervalMs = 500;
    // Rows beyond this are not added (the table holds at most MaxRows + 1).
    static constexpr int MaxRows = 50;
    // How long a refresh waits for the threads that own the acts.
    static constexpr int SnapshotWaitMs = 200;

    // 'engine' null: the program's engine.
    explicit ActDialog(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ActDialog() override;

    QTableWidget *table() const { return m_table; }
    QLabel *executorsLabel() const { return m_commExecInstances; }
    // Table rebuilds done so far.
    int rebuildCount() const { return m_rebuilds; }
    bool isRefreshTimerActive() const { return m_timer.isActive(); }

    // Fills an emptied table with the rows of the running acts (white), then of the stopping
    // ones (light grey), in list order, until it holds more than MaxRows rows.
    static void fillTable(QTableWidget *table, const QList<ActRecord> &records);

public Q_SLOTS:
    void actStateChanged_SLOT(ActId id, ActState state);
    void actStartSourceChanged_SLOT(ActId id, ActSource startSrc);
    void actExecCntChanged_SLOT(ActId id, int execCnt);
    void updateTable_SLOT();
    void commandExecutorsCountChanged(int count);

protected:
    void changeEvent(QEvent *event) override;

private:
    void requestRefresh();
    void retranslate();

    Engine *m_engine = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_commExecInstances = nullptr;
    QTableWidget *m_table = nullptr;
    QTimer m_timer;
    int m_commandExecutorsCount = 0;
    bool m_updatePending = false;
    bool m_updating = false;
    bool m_updateMissed = false;
    int m_rebuilds = 0;
};
