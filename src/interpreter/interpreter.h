#pragma once

#include "base/holdpoint.h"
#include "base/vectors.h"
#include "config/qobjectconf.h"
#include "interpreter/segmmaker.h"
#include "lasercam/coordtranslationparams.h"
#include "segments/segmentextrainfo.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <atomic>

// Registers the value types the interpreter's signals carry across threads (Vector6, the
// coordinate-translation parameters, QList<double>). Idempotent.
void registerInterpreterMetaTypes();

class CamInterpreter;
class ConfigList;
class GCodeInterpreter;
class Params;
class PathOptymalizator;
class PathSegment;

// The engine's entry point to the G-code interpreter. Owns the program loader, the path
// optimiser and the cam-profile interpreter, and fills the three lists the engine owns: the
// program segment list (what the trajectory side executes), the motion list (moves with drilling
// cycles, probe moves and return-home moves expanded; used for the extents, the views and the
// start from a line) and the line index (for every display line, its first segment). Keeps the
// display lines, the actual line, the axis extents and a watch on the loaded file, interprets MDI
// and script lines, and prepares a start from a line.
//
// Lives in the engine thread. A program load runs on a worker of the global pool while the
// engine waits in a local event loop; the engine starts at most one load, rebuild or pre-run at
// a time (isBusy), so the lists are not locked.
class Interpreter : public QObjectConf
{
    Q_OBJECT
public:
    Interpreter(Params *params, PathSegmentList *programSegments, PathSegmentList *motionSegments,
                QList<int> *lineFirstSegment, QObject *parent = nullptr);
    ~Interpreter() override;

    void setDefaultConfigName() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;

    QString getFileName() const;
    QStringList getGCodeLines() const;
    int getGCodeLinesCount() const;
    // Display line i without its "<index>:" prefix; empty outside the lines.
    QString getGCodeLineText(int i) const;
    int getActualLine() const { return m_actualLine; }
    // The first segment of the actual line; 0 when the line index has no entry for it.
    int getActualLineNr() const;
    Vector6 getMinPositions() const { return m_minPositions; }
    Vector6 getMaxPositions() const { return m_maxPositions; }
    bool hasMotionSegments() const { return m_hasMotion; }
    bool isGCodeLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }

    void setActualGCodeLine(int i);
    void resetActualGCodeLine();
    // A segment started executing: the actual line steps forward to its line, one line at a time.
    void advanceActualLineToSegment(int segment);
    // The program's segments have finished: the actual line steps to the last display line.
    void advanceActualLineToEnd();

    // MDI and script G-code: interprets the lines into the list (appended) with the modal motion
    // of the engine's store, then builds them on a copy of the store.
    bool interpretLines(const QStringList &lines, PathSegmentList *segments);

    // ---- build pass and start from a line
    // Builds program segments from..to-1 on a fresh copy of the engine's store (or on the store
    // given), appending the moves and cycle expansions to the motion list.
    bool buildSegments(int from, int to);
    bool buildSegments(int from, int to, Params &store);
    // The build pass over MDI segments; moves only advance the running position.
    bool buildMdiSegments(PathSegmentList &segments, Params &store);
    // Appends the expansion of a probe, drilling-cycle or return-home segment to the list;
    // returns how many segments it appended. A drilling cycle ends early once `stop` is set.
    int expandSegment(const QSharedPointer<PathSegment> &segment, Params &store, const Vector6 &position,
                      PathSegmentList &out, const std::atomic<bool> *stop = nullptr);
    // Inserts one rapid move into the motion list (nothing when the two positions agree).
    void insertAccessMove(const Vector6 &from, const Vector6 &to, int index, int line, const Vector6 &toolOffset);
    // Stores the record on program segment `index` and a cleared record on every other one;
    // index -1 clears all.
    void setExtraInfo(int index, const SegmentExtraInfo &info);
    // Prepares a start from the actual line: the program from it is built with the modal state
    // the lines before it leave, followed (with access moves) by the before-start lines. The
    // build-before flag also puts the moves before the line into the motion list.
    bool rebuildFromActualLine(const SegmentExtraInfo &info, const QStringList &beforeStartLines, bool buildBefore);
    // The parameters the program changes before the actual line (number and value). *ok (when
    // given) is false when the lines before it could not be built: the map is empty then
    // without meaning that nothing changes.
    QMap<int, double> getGCodeLineMap(bool *ok = nullptr);
    // What the last start-from-line rebuild found the lines before the chosen line to leave
    // different from the engine's store (number and value): the modal state a run from the line
    // takes over. Empty after a failed rebuild or one from the first segment.
    QMap<int, double> modalStateBeforeActualLine() const;
    bool isStartAvailFromLine(int line) const;
    bool isStartAvailFromActualLine() const { return isStartAvailFromLine(m_actualLine); }

    GCodeInterpreter *getGCodeInterpreter() const { return m_gcodeInterpreter; }
    PathOptymalizator *getOptymalizator() const { return m_optymalizator; }
    CamInterpreter *getCamInterpreter() const { return m_camInterpreter; }
    QStringList watchedFiles() const;
    // Loads a G-code program from its text, as loadFile loads it from the file at path: path
    // names the program (and is watched), the text is what runs.
    bool loadProgramText(const QString &path, const QByteArray &text);
    // A load in two steps, for a load that runs on another thread than the one that asks for it
    // (loadFile and loadProgramText take both at once). beginLoad, in the asking thread before
    // the load's task is queued, clears the stop request and marks the interpreter busy;
    // runLoad, in the task, loads the file (or the text, when given) and ends early on a stop
    // asked for at any time since beginLoad: before the task began, at once, leaving the program
    // loaded before as it was; once it has begun, without a program.
    void beginLoad();
    bool runLoad(const QString &path, const QByteArray *text = nullptr);
    // Asks a running or a begun load, rebuild or pre-run to stop; safe from any thread. Returns
    // at once (stop_SLOT waits a little after it).
    void requestStop();
    // Passed by a load once it has closed the program loaded before and emptied the lists, before
    // it reads the new one (tests hold the load there).
    HoldPoint &programClearedHoldPoint() { return m_programClearedHold; }

    // Geometry of a straight move from start to end: length over X, Y, Z (over A, B, C for a
    // rotary-only move), rates and start values. Used for probe traverses and access moves.
    static void setStraightGeometry(PathSegment &segment, const Vector6 &start, const Vector6 &end);

public Q_SLOTS:
    bool loadFile(const QString &path);
    bool loadCamFile_SLOT();
    void closeGCodeFile();
    void resetGCode();
    void stop_SLOT();
    void gCodeError_SLOT(const QString &error, int line, const QString &lineText);
    void emitMinMaxPositionsChanged_SLOT();

Q_SIGNALS:
    void minMaxPositionsChanged_SIG(Vector6 min, Vector6 max);
    void buildingSegmentsProgress_SIG(int percent);
    void loadingGCodeProgress_SIG(int percent);
    void optymalizationProgress_SIG(int percent);
    void changeCoordTrans_SIG(QSharedPointer<CoordTranslationParams> params);
    void changeAxesDirs_SIG(QList<double> dirs);
    void grindInSafeArea_SIG(double x);
    // The cam interpreter's settings for the operator to confirm; the receiver owns the tree.
    void configCamInterpreter_SIG(ConfigList *config);
    void loadCamFile_SIG();
    void gCodeError_SIG(QString error);
    void actualGCodeLineChanged_SIG(int line);
    void fileChanged_SIG(QString path);
    void gcodeFileClosed_SIG(bool closed);
    void showLaserImage_SIG();

private:
    bool loadGCodeFile(const QString &path, const QByteArray *text = nullptr);
    bool loadFileOrText(const QString &path, const QByteArray *text);
    bool stopChecked();
    void clearSegments();
    void freeDiscardedSegments();
    void computeMinMax();
    void resetExtents();
    void storeStartPositions();
    void renumberSegments();
    void rebuildLineIndex();
    // Runs the file-watcher change in the interpreter's own thread.
    void watchFile(const QString &path);
    void unwatchAll();
    // The build pass proper. `motion` receives the moves and expansions; an MDI build (program
    // false) passes none, reports errors without a line and sends no progress. A program pass
    // ends with false, silently, once a stop is asked for (between segments and inside a
    // drilling cycle's expansion).
    bool buildPass(PathSegmentList &segments, int from, int to, Params &store, PathSegmentList *motion, bool program);
    // The working store's reaction to a non-motion segment.
    static void applyToStore(const PathSegment &segment, Params &store);
    QString displayLineOf(int line) const;
    void setLines(QStringList lines);

    Params *m_params;
    GCodeInterpreter *m_gcodeInterpreter = nullptr;
    PathOptymalizator *m_optymalizator = nullptr;
    CamInterpreter *m_camInterpreter = nullptr;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stopRequested{false};
    // Read by the engine's getters from other threads while a load or a close writes them.
    std::atomic<bool> m_loaded{false};
    std::atomic<int> m_actualLine{0};
    // Written by the start-from-line rebuild (a pool thread), read after it has returned.
    mutable QMutex m_lineStateMutex;
    QMap<int, double> m_modalStateBeforeLine;
    // The program's display lines are read by views and scripts in other threads while a load
    // in the loading pool replaces them: they change only under this lock.
    mutable QMutex m_linesMutex;
    QStringList m_gcodeLines;
    // The cam interpreter writes a cam program's text here in the loading thread; the lines are
    // published from it when the cam load ends.
    QStringList m_camProgramText;
    Vector6 m_minPositions;
    Vector6 m_maxPositions;
    std::atomic<bool> m_hasMotion{false};
    void setFileName(const QString &name);
    mutable QMutex m_fileNameMutex;
    QString m_fileName;
    QFileSystemWatcher m_fileWatcher;
    PathSegmentList *m_programSegments;
    PathSegmentList *m_motionSegments;
    QMutex m_discardMutex;
    PathSegmentList m_discardedProgram;
    PathSegmentList m_discardedSegments;
    std::atomic<bool> m_releasePending{false};
    QList<int> m_segmentLines;
    QList<int> *m_lineFirstSegment;
    HoldPoint m_programClearedHold;
};
