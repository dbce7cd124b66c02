#pragma once

#include "config/qobjectconf.h"
#include "segments/codeword.h"

#include <QList>
#include <QSharedPointer>

class PathSegment;

using PathSegmentList = QList<QSharedPointer<PathSegment>>;

// The block rules: turns the words of one G-code line into path segments. Reads the block
// number N and G53, gives every argument word to the command word that accepts it, supplies the
// modal motion for arguments that no command of the line takes, refuses words that nothing takes
// and letters given twice to one command, orders the commands and builds one segment per command.
// Keeps the modal motion from line to line.
//
// Word values that decide the structure of a line are read without a parameter store. Every
// error is thrown as a QString (errors of expression evaluation as std::invalid_argument); the
// caller adds the line. Segments appended before an error stay in the output list.
class SegmMaker : public QObjectConf
{
    Q_OBJECT
public:
    explicit SegmMaker(QObject *parent = nullptr);

    void setSegmentsList(PathSegmentList *segments) { m_segments = segments; }
    // Empties the output list; throws "Segments list not set" without one.
    void clearSegmentsList();
    // The modal motion: 0 G0, 1 G1, 2 G2, 3 G3, 80 G80, 81, 82, 83 the cycles; -1 not set.
    void setMotionMode(int mode) { m_motionMode = mode; }
    void resetMotionMode() { m_motionMode = -1; }
    int getMotionMode() const { return m_motionMode; }
    bool isModalMotionUsed() const { return m_modalMotionUsed; }

    // Processes one line's words (consumed); lineIndex is the 0-based program line, -1 for MDI.
    void processLine(GCodeWords &words, int lineIndex);

    // The steps of processLine.
    int checkN(GCodeWords &words);
    bool takeG53(GCodeWords &words);
    void checkT(GCodeWords &words, int blockNr, int lineIndex);
    void checkF(GCodeWords &words, int blockNr, int lineIndex);
    void makeBlock(GCodeWords &words, int blockNr, int lineIndex, bool machineCoords);
    void makeSegment(const GCodeWords &group, int blockNr, int lineIndex, bool machineCoords);
    static int indexOfCode(const GCodeWords &words, int codeId);

private:
    void buildSingle(GCodeWords &words, int codeId, int blockNr, int lineIndex, const char *twiceError);

    int m_motionMode = -1;
    bool m_modalMotionUsed = false;
    PathSegmentList *m_segments = nullptr;
};
