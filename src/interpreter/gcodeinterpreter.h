#pragma once

#include "base/gcode.h"
#include "interpreter/segmmaker.h"
#include "segments/codeword.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <memory>

class GCodeParser;
class QFile;

// The G-code program loader. Reads a program file whole, parses its lines on a private thread
// pool (one low-priority worker per processor), then hands the lines one by one, in file order,
// to the block rules, which append the segments. Also turns a few text lines (MDI input, script
// G-code) into segments the same way. Reports one percentage over parse (66) and build (34),
// and the first error with its 0-based line.
//
// Only a regular file of at most kMaxProgramFileBytes is read: a device, a folder or a pipe (an
// endless /dev/zero) and a larger file are refused with an error (line -1, the path as its text)
// before anything is kept of them. Running out of memory during a load is an error of the load
// too; no exception leaves loadGCode.
//
// Lives in the engine thread; loadGCode and interpretLines run in the caller's thread (a load on
// a worker of the global pool). The progress ticks reach the object's own slots queued.
class GCodeInterpreter : public QObject
{
    Q_OBJECT
public:
    // One pair per program line: the raw text and the words its parse yields.
    using LoadList = QList<QPair<QString, GCodeWords>>;

    // The largest program file a load reads (256 MiB). A line of a loaded program keeps about a
    // kilobyte of segments and texts, so a file near this size already needs many gigabytes.
    static constexpr qint64 kMaxProgramFileBytes = qint64(256) * 1024 * 1024;

    explicit GCodeInterpreter(QObject *parent = nullptr);
    ~GCodeInterpreter() override;

    // The G kind of a G number and back (GCodeConv in base/gcode.h, which see).
    static int gCodeKind(double g) { return GCodeConv::gCodeKind(g); }
    static double gCodeFromKind(int kind) { return GCodeConv::gCodeFromKind(kind); }

    // Loads the file into the segment list (cleared first) and fills `lines` with the display
    // lines ("<index>:<text>", a blank between a digit and a following letter). False when the
    // file cannot be opened, is refused (not a regular file, too large), cannot be read, a line
    // does not parse or fails the block rules, memory runs out, or a stop came during the parse;
    // a stop during the build ends it early with true.
    bool loadGCode(PathSegmentList *segments, const QString &path, QStringList &lines);
    // The same for a program given as its text (the bytes a file would hold); path only names it.
    bool loadGCodeText(PathSegmentList *segments, const QString &path, const QByteArray &text, QStringList &lines);
    // Interprets text lines into the segment list (appended) with the given modal motion; errors
    // are reported with line -1.
    bool interpretLines(PathSegmentList *segments, const QStringList &lines, int motionMode);
    // Asks a running load to stop; safe from any thread. A load clears this request as it starts.
    void stop();
    // A further stop request that loads obey, which its owner keeps from before a load starts
    // (a stop that comes before the load begins then still ends it); none by default.
    void setOuterStop(const std::atomic<bool> *outerStop) { m_outerStop = outerStop; }

    // The parse worker: parses `count` lines of the list from `start`. False when one of them
    // does not parse, an earlier worker failed, or a stop was asked for.
    bool parseLines(LoadList &list, int start, int count, int workerIndex);

    SegmMaker *getSegmMaker() const { return m_segmMaker; }
    // The display form of a program line.
    static QString displayLine(int index, const QString &text);

public Q_SLOTS:
    void lineParsed_SLOT();
    void segmentBuilt_SLOT();

Q_SIGNALS:
    // Error text, 0-based line (-1 for interpreted lines) and the line's text.
    void gCodeError_SIG(QString error, int line, QString lineText);
    void loadingGCodeProgress_SIG(int percent);
    void lineParsed_SIG();
    void segmentBuilt_SIG();

private:
    struct LoadState;
    // Both loads, with the guard that turns a throw into a failed load.
    bool loadGuarded(PathSegmentList *segments, const QString &path, const QByteArray *text, QStringList &lines);
    // loadGCode without its last guard: may throw when memory runs out. A text, when given, is
    // the program instead of the file's content.
    bool loadProgram(PathSegmentList *segments, const QString &path, const QByteArray *text, QStringList &lines);
    // Reads the file whole into the load, or reports why not (error signal) and returns false.
    // A file that is not a regular one is refused here too (opened in a race with the check).
    bool readProgramFile(QFile &file, const QString &path, QByteArray &bytes);
    // Logs and reports a refused program file (line -1, the path as the line's text); false.
    bool refuseFile(const QString &text, const QString &path);
    // Runs the block rules on one line; reports any error with the line and returns false.
    bool processLine(GCodeWords &words, int lineIndex, const QString &text);
    // Parses one line of a worker's range and records a failure; false when the worker stops.
    bool parseOne(GCodeParser &parser, const QString &text, GCodeWords &words, int index, int workerIndex);
    // The parse worker of a file load: copies out, displays and parses its lines.
    bool parseLoadLines(LoadState &load, int start, int count, int workerIndex);

    // This load's stop request or the owner's.
    bool stopRequested() const { return m_stopRequested || (m_outerStop && *m_outerStop); }

    SegmMaker *m_segmMaker = nullptr;
    std::atomic<bool> m_stopRequested{false};
    const std::atomic<bool> *m_outerStop = nullptr;
    std::unique_ptr<std::atomic<bool>[]> m_workerFailed;
    QVector<QPair<int, QString>> m_workerErrorLine;
    int m_workerCount = 0;
    int m_lineCount = 0;
    int m_parsedCount = 0;
    int m_builtCount = 0;
    int m_lastPercent = 0;
};
