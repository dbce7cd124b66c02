#pragma once

#include "config/qobjectconf.h"
#include "segments/vectors.h"

#include <QAtomicInteger>
#include <QAtomicPointer>
#include <QList>
#include <QMutex>
#include <QSharedPointer>

class Params;
class PathSegment;

// The segment feeder: builds the segments of the program (or MDI) list from a given index on,
// with its own copy of the parameter store, and keeps a stock of built segments ahead of the
// planner.
//
// For now the stock is built in the reader's thread, synchronously, as the planner tester's
// queue does: a start builds the first batch and a take that leaves the stock low builds the
// next. Canned cycles and return-home words end the run like any other word the feeder does not
// take.
class SegQueue : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr int kRefillPercent = 90;

    SegQueue(Params *params, bool tester, QObject *parent = nullptr);
    ~SegQueue() override;

    void setSegmentSource(const QList<QSharedPointer<PathSegment>> *source);
    const QList<QSharedPointer<PathSegment>> *getSegmentSource() const;
    // Copies every parameter value into the queue's own store.
    void setParamsCopy(Params *params);
    // Starts building at source index segNr from the position; request is the stock wanted.
    void start(const Vector6 &position, int segNr, int request);
    void stop();
    bool isRunning() const { return m_running.loadAcquire() != 0; }

    bool hasSegment() const;
    // A copy of the next built segment into out (a refill follows when the stock runs low).
    void takeSegment(PathSegment &out);
    bool isFilled(int percent) const;
    // Builds the source segment at the current index; false when it is not taken.
    bool buildNext(bool first);
    void appendSegment(const PathSegment &segment, int index);
    Params *paramsCopy() const { return m_paramsCopy; }

Q_SIGNALS:
    void segBuildErr_SIG(QString message);

public Q_SLOTS:
    void cleanup_SLOT();

private:
    void fill(bool first);
    void purge();

    bool m_tester = false;
    QAtomicInteger<int> m_running = 0;
    int m_sourceIndex = 0;
    Params *m_params = nullptr;
    Params *m_paramsCopy = nullptr;
    QAtomicPointer<const QList<QSharedPointer<PathSegment>>> m_source;
    mutable QMutex m_mutex;
    QList<QSharedPointer<PathSegment>> m_entries;
    Vector6 m_position;
    int m_readIndex = 0;
    int m_pending = 0;
    int m_limit = 201;
};
