/*
 * Turns one G-code command into a typed segment and keeps the record that holds the values of that
 * type. The constructor settles the type from the first word, checks the arguments and only then
 * creates the record, whose class follows from the type. Copying and assignment carry the plain
 * fields over and build a record of their own through the same factory. Values that are zero in
 * most segments sit in a separate block, made on the first write that needs it. The remaining
 * methods convert numbers and units, sum the planned phases, keep the event list and classify
 * moves.
 */
#include "segments/pathsegment.h"

#include "base/gcode.h"
#include "params/params.h"
#include "segments/segmentslog.h"

#include <climits>
#include <cmath>
#include <limits>

PathSegment::PathSegment(const QList<CodeAndExpression> &words, bool machineCoords, int absAxes)
    : m_words(words), m_workWords(words), m_machineCoords(machineCoords), m_absAxes(absAxes)
{
    // The first word decides everything below, so an empty list is refused before constFirst is
    // called.
    if (m_words.isEmpty())
        throw QStringLiteral("Wrong type code");
    const CodeAndExpression &command = m_words.constFirst();
    const bool withHash = command.getExpression().isComplex();
    switch (command.getCodeId()) {
    case CodeWord::G: {
        // The number must be known here, because the type depends on it and no parameter store is
        // passed; an expression is therefore refused for G, M and T. S and F do accept one, since
        // their type does not depend on the value.
        if (withHash)
            throw QStringLiteral("Code G with hash");
        const int kind = GCodeConv::gCodeKind(command.evaluated(nullptr).value());
        if (kind < 1 || kind > 47)
            throw QStringLiteral("Unknown code G");
        // Both kinds start equal. Only the motion kind has a setter, so it may later differ from
        // the kind the command was written with.
        m_gKind = kind;
        m_motionKind = kind;
        switch (kind) {
        case G_0:
            m_type = TP_STRAIGHT_TRAVERSE;
            break;
        case G_1:
            m_type = TP_STRAIGHT_FEED;
            break;
        case G_2:
        case G_3:
            m_type = TP_ARC_FEED;
            break;
        case G_4:
            m_type = TP_DWELL;
            break;
        case G_10:
            m_type = TP_BASE_OFFSET;
            break;
        case G_17:
        case G_18:
        case G_19:
            m_type = TP_PLANE_CHANGE;
            break;
        case G_20:
        case G_21:
            m_type = TP_UNITS_CHANGE;
            break;
        case G_28:
        case G_30:
            m_type = TP_RET_HOME;
            break;
        case G_31:
        case G_31_1:
        case G_31_2:
        case G_31_3:
            m_type = TP_PROBE;
            break;
        case G_32:
            m_type = TP_G32_THREAD;
            break;
        case G_40:
        case G_50:
        case G_94:
            m_type = TP_UNSUPPORTED;
            break;
        case G_43:
        case G_49:
            m_type = TP_TOOL_OFFSET;
            break;
        case G_64:
            m_type = TP_PRECISION;
            break;
        case G_68:
            m_type = TP_G68_ROTATE;
            break;
        case G_69:
            m_type = TP_G69_ROTATE_OFF;
            break;
        case G_80:
            m_type = TP_G80_CANCEL_CYCLE;
            break;
        case G_81:
            m_type = TP_G81_CYCLE;
            break;
        case G_82:
            m_type = TP_G82_CYCLE;
            break;
        case G_83:
            m_type = TP_G83_CYCLE;
            break;
        case G_90:
        case G_91:
            m_type = TP_ABS_INC;
            break;
        case G_92:
        case G_92_1:
        case G_92_2:
        case G_92_3:
            m_type = TP_G92_OFFSET;
            break;
        case G_98:
        case G_99:
            m_type = TP_CCR;
            break;
        // Every kind from 1 to 47 without a case of its own ends here, so a newly added kind needs
        // its own case or it is taken for a base offset number.
        default: // G54 .. G59.3
            m_type = TP_BASE_OFFSET_NR;
            break;
        }
        break;
    }
    case CodeWord::M: {
        if (withHash)
            throw QStringLiteral("Code M with hash");
        // The result -1 stands for negative, fractional and NaN values alike, so below only the
        // upper bound is left to test. 3.000004 is accepted as 3, while 3.1 throws.
        const int m = toCodeNumber(command.evaluated(nullptr).value());
        if (m == -1)
            throw QStringLiteral("M value has to be integer");
        if (m > 1000000)
            throw QStringLiteral("0 <= M value <= 1000000");
        // Only 47, 62 and 63 have types of their own; any other accepted number becomes a macro.
        m_type = m == 47 ? TP_REWIND : m == 62 ? TP_SYNCOUT_ON : m == 63 ? TP_SYNCOUT_OFF : TP_MACRO;
        break;
    }
    case CodeWord::T: {
        if (withHash)
            throw QStringLiteral("Code T with hash");
        const int t = toCodeNumber(command.evaluated(nullptr).value());
        if (t == -1)
            throw QStringLiteral("T value is not integer");
        if (t > 255)
            throw QStringLiteral("0 <= T value <= 255");
        m_type = TP_TOOL_SELECT;
        break;
    }
    case CodeWord::S:
        // A NaN speed is no speed either.
        if (!withHash && !(command.evaluated(nullptr).value() >= 0.0))
            throw QStringLiteral("S code < 0");
        m_type = TP_SPINDLE;
        break;
    // As with S, a plain zero passes and a negative or NaN number throws, while an expression goes
    // through unevaluated.
    case CodeWord::F:
        if (!withHash && !(command.evaluated(nullptr).value() >= 0.0))
            throw QStringLiteral("F code < 0");
        m_type = TP_FEEDRATE;
        break;
    case CodeWord::Hash:
        m_type = TP_HASH;
        break;
    default:
        throw QStringLiteral("Wrong type code");
    }
    // The record is created last: a destructor does not run for an object whose constructor
    // throws, so a record made before a failing check would leak.
    checkArguments();
    createData(nullptr);
}

namespace {

// Exactly zero: a -0.0 or a NaN is kept as given.
bool isPlainZero(double v)
{
    // -0.0 == 0.0 is true, so the sign bit has to tell them apart; a NaN already fails the
    // comparison.
    return v == 0.0 && !std::signbit(v);
}

bool isPlainZero(const Vector6 &v)
{
    for (int i = 0; i < 6; ++i) {
        if (!isPlainZero(v.value(i)))
            return false;
    }
    return true;
}

// While no rare block exists, setExtraInfo drops a record that passes this test, so a field that
// can carry information has to take part in it.
bool isDefaultRecord(const SegmentExtraInfo &info)
{
    return !info.makeAccessMoves && info.accessMode == 0 && isPlainZero(info.safeZPos) && isPlainZero(info.startPoint);
}

} // namespace

PathSegment::RareFields &PathSegment::rareFields()
{
    // A new block is default-constructed, so fields not yet written read the same as they did
    // without it.
    if (!m_rare)
        m_rare = std::make_unique<RareFields>();
    return *m_rare;
}

void PathSegment::setSegStartPos(const Vector6 &v)
{
    // Once the block exists, zeros must be written too. After storing (0, 0, 5, 0, 0, 0), a later
    // all-zero vector has to replace it; testing the value alone would leave the 5 in place.
    if (m_rare || !isPlainZero(v))
        rareFields().segStartPos = v;
}

void PathSegment::setSegEndPos(const Vector6 &v)
{
    if (m_rare || !isPlainZero(v))
        rareFields().segEndPos = v;
}

void PathSegment::setExtraInfo(const SegmentExtraInfo &info)
{
    if (m_rare || !isDefaultRecord(info))
        rareFields().extraInfo = info;
}

PathSegment::PathSegment(int type) : m_type(type)
{
    createData(nullptr);
}

// Members are listed by hand, here and in the assignment operator, so a new field must be added to
// both or copies lose it. The rare block and the data record are duplicated because each segment
// owns its own.
PathSegment::PathSegment(const PathSegment &other)
    : m_words(other.m_words), m_workWords(other.m_workWords), m_type(other.m_type), m_line(other.m_line),
      m_origLine(other.m_origLine), m_blockNr(other.m_blockNr), m_commNr(other.m_commNr),
      m_lastCommNr(other.m_lastCommNr), m_isSplit(other.m_isSplit), m_polarMove(other.m_polarMove),
      m_machineCoords(other.m_machineCoords), m_absAxes(other.m_absAxes), m_gKind(other.m_gKind),
      m_motionKind(other.m_motionKind), m_startAvail(other.m_startAvail), m_cycleValues(other.m_cycleValues),
      m_rare(other.m_rare ? std::make_unique<RareFields>(*other.m_rare) : nullptr), m_actSource(other.m_actSource),
      m_cycleInitPlane(other.m_cycleInitPlane)
{
    createData(other.m_data);
}

PathSegment &PathSegment::operator=(const PathSegment &other)
{
    // Without this test, self-assignment would delete the very record that is copied from further
    // down.
    if (this == &other)
        return *this;
    delete m_data;
    // Cleared at once, so that an exception from a later allocation does not leave the destructor
    // a dangling pointer to delete again.
    m_data = nullptr;
    m_words = other.m_words;
    m_workWords = other.m_workWords;
    m_type = other.m_type;
    m_line = other.m_line;
    m_origLine = other.m_origLine;
    m_blockNr = other.m_blockNr;
    m_commNr = other.m_commNr;
    m_lastCommNr = other.m_lastCommNr;
    m_isSplit = other.m_isSplit;
    m_polarMove = other.m_polarMove;
    m_machineCoords = other.m_machineCoords;
    m_absAxes = other.m_absAxes;
    m_gKind = other.m_gKind;
    m_motionKind = other.m_motionKind;
    m_startAvail = other.m_startAvail;
    m_cycleValues = other.m_cycleValues;
    m_rare = other.m_rare ? std::make_unique<RareFields>(*other.m_rare) : nullptr;
    m_actSource = other.m_actSource;
    m_cycleInitPlane = other.m_cycleInitPlane;
    // Must follow the assignment of m_type, which selects the record class.
    createData(other.m_data);
    return *this;
}

PathSegment::~PathSegment()
{
    delete m_data;
}

// Overwrites m_data without freeing it, so the caller must have released an earlier record. A null
// source gives a record with default values.
void PathSegment::createData(const PathSegmentData *source)
{
    // The class follows the type; a copy takes the source record's values through its getters.
    auto make = [source](auto *tag) -> PathSegmentData * {
        using T = std::remove_pointer_t<decltype(tag)>;
        static_assert(alignof(T) <= 16, "data records come from the record slabs, aligned to 16");
        return source ? new T(*source) : new T();
    };
    switch (m_type) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
        // The null pointer only tells the lambda which class to build; it is never dereferenced.
        m_data = make(static_cast<PathSegmentStraightData *>(nullptr));
        break;
    case TP_ARC_FEED:
        m_data = make(static_cast<PathSegmentArcData *>(nullptr));
        break;
    case TP_POLY_BLEND:
        m_data = make(static_cast<PathSegmentPolyData *>(nullptr));
        break;
    case TP_DWELL:
        m_data = make(static_cast<PathSegmentDwellData *>(nullptr));
        break;
    case TP_PROBE:
        m_data = make(static_cast<PathSegmentProbeData *>(nullptr));
        break;
    case TP_SPINDLE:
    case TP_SYNCOUT_ON:
    case TP_SYNCOUT_OFF:
    case TP_FEEDRATE:
    case TP_PRECISION:
    case TP_PLANE_CHANGE:
    case TP_CCR:
    case TP_ZERO_LENGTH:
    case TP_HASH:
        m_data = make(static_cast<PathSegmentIOSynchData *>(nullptr));
        break;
    case TP_MACRO:
        m_data = make(static_cast<PathSegmentMacroData *>(nullptr));
        break;
    case TP_ROTATE:
        m_data = make(static_cast<PathSegmentRotateData *>(nullptr));
        break;
    case TP_TOOL_SELECT:
        m_data = make(static_cast<PathSegmentToolSelectData *>(nullptr));
        break;
    case TP_TOOL_OFFSET:
        m_data = make(static_cast<PathSegmentToolOffsetData *>(nullptr));
        break;
    case TP_ARC_FREE_FEED:
        m_data = make(static_cast<PathSegmentArcfreeData *>(nullptr));
        break;
    case TP_G32_THREAD:
        m_data = make(static_cast<PathSegmentThreadData *>(nullptr));
        break;
    case TP_THREAD_SYNCH:
        m_data = make(static_cast<PathSegmentThreadSynchData *>(nullptr));
        break;
    case TP_BASE_OFFSET:
        m_data = make(static_cast<PathSegmentOffsetBaseData *>(nullptr));
        break;
    case TP_BASE_OFFSET_NR:
        m_data = make(static_cast<PathSegmentOffsetBaseNrData *>(nullptr));
        break;
    case TP_G81_CYCLE:
    case TP_G82_CYCLE:
    case TP_G83_CYCLE:
    case TP_RET_HOME:
        m_data = make(static_cast<PathSegmentMoveData *>(nullptr));
        break;
    case TP_G92_OFFSET:
        m_data = make(static_cast<PathSegmentG92Data *>(nullptr));
        break;
    case TP_G68_ROTATE:
        m_data = make(static_cast<PathSegmentG68Data *>(nullptr));
        break;
    // Types without values of their own, such as TP_ABS_INC or TP_REWIND, still get a record,
    // which keeps m_data non-null for the forwarding getters and setters.
    default:
        // An empty record has nothing of its own to copy.
        m_data = new PathSegmentEmptyData();
        break;
    }
}

QString PathSegment::typeName() const
{
    return typeName(m_type);
}

int PathSegment::toCodeNumber(double v)
{
    // 2.999995 gives 3 with a difference of 0.000005 and is accepted; 2.5 also gives 3 but is 0.5
    // away and yields -1.
    const double r = std::floor(v + 0.5);
    // The negated comparisons also reject NaN, and infinity, whose difference from itself is NaN.
    if (!(r >= 0.0) || !(std::fabs(r - v) <= 1e-5))
        return -1;
    // Converting a double beyond the int range is undefined, so large values stop at INT_MAX and
    // then fail the callers' upper bounds.
    return r >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(r);
}

int PathSegment::findWordIndex(const QList<CodeAndExpression> &words, int codeId)
{
    for (int i = 0; i < words.size(); ++i) {
        if (words.at(i).getCodeId() == codeId)
            return i;
    }
    return -1;
}

int PathSegment::findWorkWordIndex(int codeId) const
{
    return findWordIndex(m_workWords, codeId);
}

double PathSegment::toNativeUnits(double value, Params *params)
{
    const UnitType program = params->getUnits();
    if (program == params->getNativeUnits())
        return value;
    // With only two units, a mismatch settles the direction: 2 in an inch program becomes 50.8,
    // and 50.8 in a millimetre program with native inches becomes 2.
    return program == UNITS_INCH ? value * 25.4 : value / 25.4;
}

double PathSegment::nativeFeed(double feed, double unitFactor)
{
    const double f = feed * unitFactor;
    // Only an overflow of the product is capped, for example 1e308 × 25.4; a feed that was already
    // infinite or NaN passes through unchanged.
    if (std::isinf(f) && std::isfinite(feed))
        return std::copysign(std::numeric_limits<double>::max(), f);
    return f;
}

void PathSegment::setCommNr(int n)
{
    m_commNr = n;
    // Discards any higher number that addIOSynch had recorded, so number the segment before
    // attaching events.
    m_lastCommNr = n;
}

void PathSegment::updateSMax()
{
    // The cuts are fractions of the length: with length 10, start cut 0.1 and end cut 0.25, 6.5
    // remains. The stored value does not follow later changes, so call this again after altering a
    // cut or the length.
    setSMax((1.0 - getStartCut() - getEndCut()) * getLen());
}

double PathSegment::getTotDist() const
{
    double sum = 0.0;
    for (int i = 0; i < 7; ++i)
        sum += getPhaseDist(i);
    return sum;
}

double PathSegment::getTotTime() const
{
    double sum = 0.0;
    for (int i = 0; i < 7; ++i)
        sum += getPhaseTime(i);
    return sum;
}

void PathSegment::addIOSynch(const IOSynch &s)
{
    // The number only rises: on command 12, an event of command 15 makes it 15, and a later one of
    // command 13 leaves it there.
    if (s.getCommandNumber() > m_lastCommNr)
        m_lastCommNr = s.getCommandNumber();
    m_data->addIOSynch(s);
}

bool PathSegment::hasIOSynchs() const
{
    const SegmentMotionRecord *m = m_data->motionRecord();
    return m && !m->ioSynchs.isEmpty();
}

IOSynch PathSegment::takeIOSynch()
{
    // Tested first, so that a segment without a planner record is answered before a writable one
    // is requested.
    if (!m_data->hasMotionRecord())
        return IOSynch(false, 0, 0.0, 0);
    QList<IOSynch> &list = m_data->motionRecordForWrite().ioSynchs;
    // Callers test hasIOSynchs first; an empty list still answers a default event.
    if (list.isEmpty())
        return IOSynch(false, 0, 0.0, 0);
    return list.takeFirst();
}

bool PathSegment::hasMoveData() const
{
    // The answer depends on the record class chosen in createData, not on the type value itself.
    return dynamic_cast<const PathSegmentMoveData *>(m_data) != nullptr;
}

bool PathSegment::isCycleLikeMove() const
{
    switch (m_type) {
    case TP_PROBE:
    case TP_G81_CYCLE:
    case TP_G82_CYCLE:
    case TP_G83_CYCLE:
    case TP_RET_HOME:
        return true;
    default:
        return false;
    }
}

bool PathSegment::isPureRotaryMove(Params *params) const
{
    if (!hasMoveData() || !isRotaryOnly())
        return false;
    const Vector6 start = getStartPos();
    const Vector6 end = getEndPos();
    // Positions hold six values, so a larger axis count is cut to 6. With a count of 5, indices 3
    // and 4 are tested and 5 is ignored.
    const int last = std::min(params->getAxesCount(), 6);
    for (int i = 3; i < last; ++i) {
        // Changes up to 1e-6 count as standing still, so a non-rotary axis disqualifies the move
        // only when it really travels.
        if (std::fabs(end.value(i) - start.value(i)) > 1e-6 && !params->isAxisRotary(i))
            return false;
    }
    return true;
}
