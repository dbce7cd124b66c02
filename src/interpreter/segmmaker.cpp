#include "interpreter/segmmaker.h"
#include "params/param.h"

#include "base/gcode.h"
#include "interpreter/gcodeinterpreter.h"
#include "segments/pathsegment.h"

#include <QVarLengthArray>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

struct CommandGroup
{
    GCodeWords words; // the command word first, then its arguments
    int position = 0; // of the command word in the line
};

// Code ids 0..31 have a slot of their own; any other id (no parsed word has one) shares the last
// slot, which no command accepts.
constexpr int kCodeSlots = 33;

int codeSlot(int codeId)
{
    return codeId >= 0 && codeId < 32 ? codeId : 32;
}

quint32 slotBit(int slot)
{
    return slot < 32 ? quint32(1) << slot : 0;
}

quint32 codeBit(int codeId)
{
    return slotBit(codeSlot(codeId));
}

bool isModalMotion(int mode)
{
    switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 81:
    case 82:
    case 83:
        return true;
    default:
        return false;
    }
}

// The groups of these G codes (units, tool offset, distance mode, return mode) are built before
// the rest of the line, so that the line's moves already see them.
bool isBuiltFirst(const CodeAndExpression &command)
{
    if (command.getCodeId() != CodeWord::G)
        return false;
    switch (GCodeInterpreter::gCodeKind(command.evaluated(nullptr).value())) {
    case G_20:
    case G_21:
    case G_43:
    case G_90:
    case G_91:
    case G_98:
    case G_99:
        return true;
    default:
        return false;
    }
}

} // namespace

SegmMaker::SegmMaker(QObject *parent) : QObjectConf(parent) { }

void SegmMaker::clearSegmentsList()
{
    if (!m_segments)
        throw QStringLiteral("Segments list not set");
    m_segments->clear();
}

int SegmMaker::indexOfCode(const GCodeWords &words, int codeId)
{
    for (int i = 0; i < words.size(); ++i) {
        if (words.at(i).getCodeId() == codeId)
            return i;
    }
    return -1;
}

void SegmMaker::processLine(GCodeWords &words, int lineIndex)
{
    if (!m_segments)
        throw QStringLiteral("Segments list not set");
    if (words.isEmpty())
        return;
    const int blockNr = checkN(words);
    const bool machineCoords = takeG53(words);
    checkT(words, blockNr, lineIndex);
    checkF(words, blockNr, lineIndex);
    makeBlock(words, blockNr, lineIndex, machineCoords);
}

int SegmMaker::checkN(GCodeWords &words)
{
    const int index = indexOfCode(words, CodeWord::N);
    if (index < 0)
        return -1;
    if (index != 0)
        throw QStringLiteral("Wrong N code position");
    if (words.at(0).getExpression().isComplex())
        throw QStringLiteral("N code with hash");
    const double v = words.at(0).evaluated(nullptr).value();
    const double n = roundHalfUp(v);
    if (!(std::fabs(v - n) <= 1e-5) || n < 0 || n > double(std::numeric_limits<int>::max()))
        throw QStringLiteral("Wrong N value");
    words.removeFirst();
    return int(n);
}

bool SegmMaker::takeG53(GCodeWords &words)
{
    for (int i = 0; i < words.size(); ++i) {
        const CodeAndExpression &w = words.at(i);
        if (w.getCodeId() != CodeWord::G || w.getExpression().isComplex())
            continue;
        if (std::fabs(w.evaluated(nullptr).value() - 53.0) <= 1e-5) {
            // Only the first one goes; a further G53 stays and fails as an unknown G code.
            words.removeAt(i);
            return true;
        }
    }
    return false;
}

void SegmMaker::buildSingle(GCodeWords &words, int codeId, int blockNr, int lineIndex, const char *twiceError)
{
    const int index = indexOfCode(words, codeId);
    if (index <= 0)
        return;
    makeSegment(GCodeWords{words.at(index)}, blockNr, lineIndex, false);
    words.removeAt(index);
    if (indexOfCode(words, codeId) >= 0)
        throw QString::fromLatin1(twiceError);
}

void SegmMaker::checkT(GCodeWords &words, int blockNr, int lineIndex)
{
    buildSingle(words, CodeWord::T, blockNr, lineIndex, "T code two times in one line");
}

void SegmMaker::checkF(GCodeWords &words, int blockNr, int lineIndex)
{
    buildSingle(words, CodeWord::F, blockNr, lineIndex, "F code two times in one line");
}

void SegmMaker::makeBlock(GCodeWords &words, int blockNr, int lineIndex, bool machineCoords)
{
    m_modalMotionUsed = false;
    if (words.isEmpty())
        return;
    const int n = words.size();

    // The common line of one command with its own arguments ("G1 X1 Y2"): the grouping below
    // would give the line itself as the only group.
    if (words.first().isCommand()) {
        bool single = true;
        bool maskKnown = false;
        quint32 accepted = 0;
        quint32 seen = 0;
        for (int k = 1; k < n && single; ++k) {
            const CodeAndExpression &w = words.at(k);
            if (w.isCommand()) {
                single = false;
                break;
            }
            if (!maskKnown) {
                accepted = words.first().argumentMask();
                maskKnown = true;
            }
            const quint32 bit = codeBit(w.getCodeId());
            single = (accepted & bit) != 0 && (seen & bit) == 0;
            seen |= bit;
        }
        if (single) {
            // Evaluated as the general path does, so an unknown G number fails the same way.
            isBuiltFirst(words.first());
            makeSegment(words, blockNr, lineIndex, machineCoords);
            words.clear();
            return;
        }
    }

    // From the last word to the first: every argument belongs to the nearest command before it
    // that accepts it. The arguments no command has taken yet wait in one list per code id,
    // chained through `next` in line order, so that each word is looked at a bounded number of
    // times however long the line is.
    int head[kCodeSlots];
    std::fill(std::begin(head), std::end(head), -1);
    QVarLengthArray<int, 32> next(n);
    int waiting = 0;
    QVector<CommandGroup> groups; // from the last command to the first
    QVarLengthArray<int, 16> taken;
    for (int k = n - 1; k >= 0; --k) {
        const CodeAndExpression &w = words.at(k);
        if (!w.isCommand()) {
            const int slot = codeSlot(w.getCodeId());
            next[k] = head[slot];
            head[slot] = k;
            ++waiting;
            continue;
        }
        CommandGroup group;
        group.position = k;
        group.words.append(w);
        if (waiting > 0) {
            const quint32 accepted = w.argumentMask();
            taken.clear();
            for (int slot = 0; slot < kCodeSlots; ++slot) {
                if (head[slot] < 0 || (accepted & slotBit(slot)) == 0)
                    continue;
                for (int p = head[slot]; p >= 0; p = next[p])
                    taken.append(p);
                head[slot] = -1;
            }
            std::sort(taken.begin(), taken.end());
            waiting -= taken.size();
            for (int p : taken)
                group.words.append(words.at(p));
        }
        groups.append(group);
    }
    std::reverse(groups.begin(), groups.end());

    if (waiting > 0) {
        if (!isModalMotion(m_motionMode))
            throw QStringLiteral("Motion (group 1) is not set");
        QVarLengthArray<int, 16> pending; // in line order
        for (int slot = 0; slot < kCodeSlots; ++slot) {
            for (int p = head[slot]; p >= 0; p = next[p])
                pending.append(p);
        }
        std::sort(pending.begin(), pending.end());
        const CodeAndExpression motion{CodeWord(int(CodeWord::G)), Expression(double(m_motionMode))};
        const quint32 accepted = motion.argumentMask();
        CommandGroup group;
        group.position = pending.front();
        group.words.append(motion);
        for (int i = pending.size() - 1; i >= 0; --i) {
            const CodeAndExpression &w = words.at(pending[i]);
            if ((accepted & codeBit(w.getCodeId())) == 0)
                throw QStringLiteral("Unused code");
            group.words.append(w);
        }
        int at = groups.size();
        for (int g = 0; g < groups.size(); ++g) {
            if (groups.at(g).position > group.position) {
                at = g;
                break;
            }
        }
        groups.insert(at, group);
        m_modalMotionUsed = true;
    }

    // A letter given twice to one command: the report names the letter whose first use comes
    // first among the letters used twice.
    for (const CommandGroup &group : qAsConst(groups)) {
        int firstUse[kCodeSlots];
        std::fill(std::begin(firstUse), std::end(firstUse), -1);
        int twice = -1;
        for (int a = 1; a < group.words.size(); ++a) {
            const int slot = codeSlot(group.words.at(a).getCodeId());
            if (firstUse[slot] < 0)
                firstUse[slot] = a;
            else if (twice < 0 || firstUse[slot] < twice)
                twice = firstUse[slot];
        }
        if (twice >= 0)
            throw QStringLiteral("Double ") + group.words.at(twice).getLetter() + QStringLiteral(" in code");
    }

    QVarLengthArray<bool, 8> first(groups.size());
    for (int g = 0; g < groups.size(); ++g)
        first[g] = isBuiltFirst(groups.at(g).words.first());
    for (int g = 0; g < groups.size(); ++g) {
        if (first[g])
            makeSegment(groups.at(g).words, blockNr, lineIndex, machineCoords);
    }
    for (int g = 0; g < groups.size(); ++g) {
        if (!first[g])
            makeSegment(groups.at(g).words, blockNr, lineIndex, machineCoords);
    }
    words.clear();
}

void SegmMaker::makeSegment(const GCodeWords &group, int blockNr, int lineIndex, bool machineCoords)
{
    // One allocation for the segment and its reference count.
    QSharedPointer<PathSegment> segment = QSharedPointer<PathSegment>::create(group, machineCoords, 0);
    const int type = segment->getType();
    if (type == TP_UNSUPPORTED)
        return;
    segment->setLine(lineIndex);
    segment->setOrigLine(lineIndex);
    segment->setBlockNr(blockNr);
    switch (type) {
    case TP_ARC_FEED:
        segment->setStartAvail(false);
        break;
    case TP_G81_CYCLE:
    case TP_G82_CYCLE:
    case TP_G83_CYCLE:
        // A cycle repeated through the modal motion is neither a start point of the program nor
        // the block that records the cycle's initial level.
        segment->setStartAvail(!m_modalMotionUsed);
        segment->setCycleInitPlane(!m_modalMotionUsed);
        break;
    default:
        segment->setStartAvail(true);
        break;
    }
    m_segments->append(segment);

    switch (type) {
    case TP_STRAIGHT_TRAVERSE:
        m_motionMode = 0;
        break;
    case TP_STRAIGHT_FEED:
        m_motionMode = 1;
        break;
    case TP_ARC_FEED:
        m_motionMode = roundHalfUp(group.first().evaluated(nullptr).value()) == 2.0 ? 2 : 3;
        break;
    case TP_G81_CYCLE:
        m_motionMode = 81;
        break;
    case TP_G82_CYCLE:
        m_motionMode = 82;
        break;
    case TP_G83_CYCLE:
        m_motionMode = 83;
        break;
    case TP_G80_CANCEL_CYCLE:
        m_motionMode = 80;
        break;
    default:
        break;
    }
}
