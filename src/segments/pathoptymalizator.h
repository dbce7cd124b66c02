#pragma once

#include "config/qobjectconf.h"
#include "segments/freearcgeometry.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <atomic>
#include <functional>
#include <memory>

class Params;
class PathSegment;

// Finds runs of consecutive straight feed moves that lie, within the path curve optimisation
// tolerances (parameters 4150 for X, Y, Z and 4151 for A, B, C), on one circular arc in space.
// After a load the marking pass marks each move of a run with the number of moves that follow it
// in the run (at most 101 moves per run); while the program runs the segment queue builds the
// free arc that replaces a marked run, checking it once more against the tolerances then in force.
class PathOptymalizator : public QObjectConf
{
    Q_OBJECT
public:
    explicit PathOptymalizator(Params *params);
    ~PathOptymalizator() override;

    // Marks the runs of the whole list on workers of a pool of its own; returns when all are done.
    // `meanwhile`, when given, runs on the calling thread while the workers mark: it may change
    // the segments only where the marking neither reads (type, positions, length, feed,
    // precision) nor writes (the marks).
    void setToConnect(const QList<QSharedPointer<PathSegment>> &list,
                      const std::function<void()> &meanwhile = std::function<void()>());
    // Builds the free arc of the moves first..last and inserts it into `map` under the command
    // number of move first; returns last - first, or 0 when the moves no longer fit one arc.
    int buildFreeArc(const QList<QSharedPointer<PathSegment>> &list, QMap<int, QSharedPointer<PathSegment>> &map,
                     int first, int last);
    // Ends a running marking pass; a worker clears the request when it starts.
    void stop();

    void setDefaultConfigName() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void emitAllValues() override;

Q_SIGNALS:
    // Overall progress 0 to 100.
    void optymalizationProgress_SIG(int percent);
    // A worker's progress step in percent of its own range.
    void progress_SIG(int delta);

public Q_SLOTS:
    void progress_SLOT(int delta);

private:
    void markRange(const QList<QSharedPointer<PathSegment>> &list, int first, int count);
    // The middle point of the run a..j: the end of the last move whose summed length from a stays
    // below half the run's length (move a when it alone reaches half).
    static int middleMove(const QList<QSharedPointer<PathSegment>> &list, int a, int j);
    static bool fitRun(FreeArcGeometry &arc, const QList<QSharedPointer<PathSegment>> &list, int a, int j);
    // Whether move k lies on the arc through the run a..j within the tolerances.
    static bool pointTest(const FreeArcGeometry &arc, const PathSegment &move, const PathSegment &runStart,
                          const PathSegment &runEnd, double tolXyz, double tolAbc);

    Params *m_params;
    std::unique_ptr<FreeArcGeometry> m_arc;
    std::atomic<bool> m_stop{false};
    int m_workerCount = 1;
    QMutex m_progressMutex;
    float m_progressTotal = 0.0f;
    float m_lastEmitted = 0.0f;
    bool m_finished = true;
};
