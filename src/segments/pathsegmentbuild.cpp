// Argument checks and the build of a path segment: end position, arc geometry, feed, precision
// and the values of the non-motion segments.
#include "base/gcode.h"
#include "base/mathconstants.h"
#include "machine/angleconversion.h"
#include "machine/axistypes.h"
#include "params/params.h"
#include "segments/pathsegment.h"
#include "segments/planeaxes.h"

#include <QCoreApplication>
#include <QVector2D>
#include <cmath>
#include <limits>

namespace {

// True only if all six components are ordinary numbers; a NaN or an infinity in one of them is
// enough to refuse the whole vector.
bool finite(const Vector6 &v)
{
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(v.value(i)))
            return false;
    }
    return true;
}

bool finite(const Vector3 &v)
{
    return std::isfinite(v.value(0)) && std::isfinite(v.value(1)) && std::isfinite(v.value(2));
}

// Largest radius mismatch that arc geometry may show, in native length units. The two figures are
// nearly the same distance: 0.0002 inch is 0.00508 mm, against 0.005 for metric machines.
double nativeTolerance(Params *params)
{
    return params->getNativeUnits() == UNITS_INCH ? 0.0002 : 0.005;
}

} // namespace

// Evaluates one word and throws a QString when the result is NaN or infinite. Callers rely on
// this: a range test such as angle < -360.0 is false for NaN, so a bad value would otherwise slip
// through and reach the geometry.
double PathSegment::wordValue(QList<CodeAndExpression> &list, int index, Params *params) const
{
    // Read through at(): a non-const access would detach the shared word list and copy it.
    const double v = list.at(index).evaluated(params).value();
    if (!std::isfinite(v))
        throw tr("Word %1 has no finite value").arg(list.at(index).getLetter());
    return v;
}

// Checks the shape of a segment's word list before build() runs, throwing a QString on the first
// violation. There is no parameter store here, so a word whose expression is complex is either
// refused outright or left for build() to judge once it can be evaluated. Several builders read
// words by fixed position and depend on the order enforced here.
void PathSegment::checkArguments()
{
    const int size = m_words.size();
    auto has = [this](int codeId) {
        return findWordIndex(m_words, codeId) >= 0;
    };
    // True when the word's expression is not a plain constant, so its value has to wait for the
    // parameter store.
    auto hashAt = [this](int index) {
        return m_words.at(index).getExpression().isComplex();
    };
    // Evaluates without a parameter store, which suits constant words; the optional and argument
    // words are tested with hashAt before this is called.
    auto valueAt = [this](int index) {
        return m_words[index].evaluated(nullptr).value();
    };
    auto codeAt = [this](int index) {
        return m_words.at(index).getCodeId();
    };
    // Value of an optional word, unless it is absent or reads a parameter.
    auto checkPositive = [&](int codeId, bool codeNumber, const char *message) {
        // An absent word passes. With codeNumber set, the value goes through toCodeNumber and a
        // result of 0 or below is refused; otherwise fractions are allowed, and the negated
        // comparison refuses NaN together with 0 and negatives.
        const int i = findWordIndex(m_words, codeId);
        if (i < 0 || hashAt(i))
            return;
        const double v = valueAt(i);
        if (codeNumber ? toCodeNumber(v) <= 0 : !(v > 0.0))
            throw QString::fromLatin1(message);
    };
    // Word 0 is the code itself, so a list of one word means that no arguments were given.
    auto noArguments = [&](const char *message) {
        if (size > 1)
            throw QString::fromLatin1(message);
    };

    switch (m_type) {
    case TP_ARC_FEED: {
        const bool xyz = has(CodeWord::X) || has(CodeWord::Y) || has(CodeWord::Z);
        const bool ijk = has(CodeWord::I) || has(CodeWord::J) || has(CodeWord::K);
        const bool r = has(CodeWord::R);
        // The accepted forms are a bare G2/G3, a centre given by IJK with or without an end point,
        // and an end point together with IJK or R. R alone fails the next test because it fixes
        // neither end point nor centre, and XYZ alone fails the one after it.
        if (!xyz && !ijk && !r)
            return; // a zero arc
        if (!xyz && !ijk)
            throw QStringLiteral("G2/G3 without XYZ-IJK");
        if (!ijk && !r)
            throw QStringLiteral("G2/G3 without IJK-R");
        return;
    }
    case TP_DWELL: {
        const int p = findWordIndex(m_words, CodeWord::P);
        if (p < 0)
            throw QStringLiteral("Dwell (G4) hasn't P param");
        // A constant P has to be positive here, whereas one computed from parameters is tested in
        // build(), which refuses negative values but lets 0 through.
        if (!hashAt(p) && toCodeNumber(valueAt(p)) <= 0)
            throw QStringLiteral("Dwell (G4) P param <= 0");
        return;
    }
    case TP_PROBE:
    case TP_G32_THREAD: {
        bool axis = false;
        // Relies on the codes X, Y, Z, A, B, C being consecutive, as do the loops over CodeWord::X
        // + i in the builders.
        for (int c = CodeWord::X; c <= CodeWord::C; ++c)
            axis = axis || has(c);
        if (!axis)
            throw m_type == TP_PROBE ? QStringLiteral("Probing (G31/G31.1/G31.2/G31.3) without XYZABC")
                                     : QStringLiteral("G32 without XYZABC");
        return;
    }
    case TP_SPINDLE:
        return noArguments("S code has wrong arguments");
    case TP_UNITS_CHANGE:
        return noArguments("G20/21 code has wrong arguments");
    case TP_MACRO:
        return noArguments("M code has wrong arguments");
    case TP_TOOL_SELECT:
        return noArguments("T code has wrong arguments");
    case TP_REWIND:
        return noArguments("Rewind (M47) code has wrong arguments");
    case TP_FEEDRATE:
        return noArguments("F code has wrong arguments");
    case TP_PLANE_CHANGE:
        return noArguments("G17/18/19 code has wrong arguments");
    case TP_CCR:
        return noArguments("G98/99 code has wrong arguments");
    case TP_ABS_INC:
        return noArguments("G90/91 code has wrong arguments");
    // G43 takes exactly one argument, a constant H from 0 to 255, and G49 takes none. build()
    // depends on this: it reads a single word as offset number 0 and otherwise takes the number
    // from word 1.
    case TP_TOOL_OFFSET: {
        const int g = toCodeNumber(valueAt(0));
        if (g == 43) {
            if (size < 2)
                throw QStringLiteral("G43 without param");
            if (size > 2)
                throw QStringLiteral("G43 has unexpected arguments");
            if (codeAt(1) != CodeWord::H)
                throw QStringLiteral("G43 without H param");
            if (hashAt(1))
                throw QStringLiteral("G43 H param with hash");
            const int h = toCodeNumber(valueAt(1));
            if (h == -1)
                throw QStringLiteral("G43 H param value has to be integer");
            if (h > 255)
                throw QStringLiteral("0 <= G43 H param value <= 255");
        } else if (g == 49) {
            noArguments("G49 code has wrong arguments");
        } else {
            throw QStringLiteral("Tool offset seg gNr error");
        }
        return;
    }
    // The output number must be a constant from 0 to 3 in word 1, which is where buildIOSynch()
    // reads it without searching.
    case TP_SYNCOUT_ON:
    case TP_SYNCOUT_OFF: {
        if (size < 2)
            throw QStringLiteral("Synch OUT without param");
        if (size > 2)
            throw QStringLiteral("Synch OUT has unexpected arguments");
        if (codeAt(1) != CodeWord::P)
            throw QStringLiteral("Synch OUT without P param");
        if (hashAt(1))
            throw QStringLiteral("Synch OUT P param with hash");
        const int p = toCodeNumber(valueAt(1));
        if (p == -1)
            throw QStringLiteral("Sync IO P param value has to be no minus integer");
        if (p > 3)
            throw QStringLiteral("0 <= Sync IO P param value <= 3");
        return;
    }
    case TP_PRECISION:
        if (size < 2)
            throw QStringLiteral("G64 without param");
        if (size > 2)
            throw QStringLiteral("G64 has unexpected arguments");
        if (codeAt(1) != CodeWord::P)
            throw QStringLiteral("G64 without P param");
        if (hashAt(1))
            throw QStringLiteral("G64 P param with hash");
        // Written as a negated comparison so that NaN is refused too; 0 is a valid precision.
        if (!(valueAt(1) >= 0.0))
            throw QStringLiteral("0 <= G64 P param value");
        return;
    // The order is fixed as G10, L2, P, then at least one further word, since buildOffsetBase()
    // takes P from word 2 and the new offsets from the words after it. P runs from 1 to 9, the
    // same numbers that G54 to G59.3 produce in build().
    case TP_BASE_OFFSET: {
        if (size < 4)
            throw QStringLiteral("G10 code has wrong arguments");
        if (codeAt(1) != CodeWord::L)
            throw QStringLiteral("G10 without L param");
        if (hashAt(1))
            throw QStringLiteral("G10 L param with hash");
        if (toCodeNumber(valueAt(1)) != 2)
            throw QStringLiteral("G10 L param has no 2 value");
        if (codeAt(2) != CodeWord::P)
            throw QStringLiteral("G10 without P param");
        if (hashAt(2))
            throw QStringLiteral("G10 P param with hash");
        const int p = toCodeNumber(valueAt(2));
        if (p == -1)
            throw QStringLiteral("G10 P param value has to be no minus integer");
        if (p < 1 || p > 9)
            throw QStringLiteral("1 <= G10 P param value <= 9");
        return;
    }
    // An assignment is exactly two words: the parameter number in word 0 and the value in the
    // Equal word.
    case TP_HASH:
        if (size > 2)
            throw QStringLiteral("Parameter assignment has to many arguments");
        if (size < 2)
            throw QStringLiteral("Parameter assignment has no enough arguments");
        if (codeAt(1) != CodeWord::Equal)
            throw QStringLiteral("Parameter assignment not properly defined");
        return;
    case TP_G81_CYCLE:
        checkPositive(CodeWord::K, true, "Drilling (G81) with K param <= 0");
        return;
    case TP_G82_CYCLE:
        checkPositive(CodeWord::K, true, "Drilling (G82) with K param <= 0");
        checkPositive(CodeWord::P, false, "Drilling (G82) with P param <= 0");
        return;
    case TP_G83_CYCLE:
        checkPositive(CodeWord::K, true, "Drilling (G83) with K param <= 0");
        checkPositive(CodeWord::Q, false, "Drilling (G83) with Q param <= 0");
        return;
    case TP_G68_ROTATE: {
        const int r = findWordIndex(m_words, CodeWord::R);
        // Without R the rotation angle counts as 0, and an R that reads parameters gets the same
        // range test in buildRotation().
        if (r < 0 || hashAt(r))
            return;
        const double v = valueAt(r);
        if (v < -360.0)
            throw QStringLiteral("Rotate (G68) with R param < -360");
        if (v > 360.0)
            throw QStringLiteral("Rotate (G68) with R param > 360");
        return;
    }
    default:
        return;
    }
}

// Turns the words into finished data in m_data, dispatching on the segment type; errors are thrown
// as QString. The axes and modal arguments are optional snapshots, and when one is null the
// settings come from params. The snapshots must describe the same state as params, because arcs
// and the G68 rotation still read plane, IJK mode, feed and angle from params directly.
void PathSegment::build(const Vector6 &start, Params *params, const AxisSettings *axes, const ModalSettings *modal)
{
    if (!params)
        throw tr("Segment build without parameter store");
    if (!finite(start))
        throw tr("Start position is not finite");
    // A move made whole by a path maker (the cam grinding program) has no words to build from:
    // it keeps the geometry it was given.
    if (m_words.isEmpty() && (m_type == TP_STRAIGHT_FEED || m_type == TP_ARC_FEED) && m_data->getLen() > 0.0)
        return;
    switch (m_type) {
    case TP_STRAIGHT_TRAVERSE:
    case TP_STRAIGHT_FEED:
        buildStraight(start, params, axes, modal);
        break;
    case TP_ARC_FEED:
        buildArc(start, params, axes, modal);
        break;
    case TP_G32_THREAD:
        buildThread(start, params, axes, modal);
        break;
    case TP_DWELL: {
        const int p = findWordIndex(m_words, CodeWord::P);
        const double v = p >= 0 ? wordValue(m_words, p, params) : 0.0;
        if (v < 0.0)
            throw tr("Invalid dwell time value P in G4");
        // P counts thousandths of the stored time unit: P500 is stored as 0.5.
        m_data->setDwellTime(v / 1000.0);
        break;
    }
    case TP_PROBE: {
        m_data->setStartPos(start);
        const Vector6 end = computeEndPos(start, params, axes, modal);
        m_data->setEndPos(end);
        // F is a length per minute in the program's units, like the coordinates.
        m_data->setFeed(nativeFeed(feedOfMove(modal ? modal->feedrate : params->getFeedrate()),
                                   modal ? modal->unitFactor : toNativeUnits(1.0, params)));
        // The kind is the distance from G_31, so plain G31 gives 0; this needs the G31 variants to
        // stay consecutive in the enumeration.
        m_data->setProbeKind(m_gKind - G_31);
        break;
    }
    case TP_SPINDLE:
    case TP_SYNCOUT_ON:
    case TP_SYNCOUT_OFF:
    case TP_FEEDRATE:
    case TP_PRECISION:
    case TP_PLANE_CHANGE:
    case TP_CCR:
    case TP_HASH:
        buildIOSynch(params);
        break;
    // checkArguments() lets through only G49 alone or G43 with one H word, so the word count is
    // enough to tell them apart.
    case TP_TOOL_OFFSET:
        if (m_words.size() == 1)
            m_data->setToolOffsetNr(0);
        else
            m_data->setToolOffsetNr(static_cast<int>(std::rint(wordValue(m_words, 1, params))));
        break;
    case TP_BASE_OFFSET:
        buildOffsetBase(params);
        break;
    case TP_BASE_OFFSET_NR:
        if (m_gKind < G_54 || m_gKind > G_59_3)
            throw tr("Unknown G command for base offset change");
        // Numbers the bases from 1: G54 gives 1 and G55 gives 2. The enumerators from G_54 to
        // G_59_3 must stay consecutive for this to hold.
        m_data->setOffsetBaseNr(m_gKind - G_54 + 1);
        break;
    case TP_G92_OFFSET:
        buildG92(start, params);
        break;
    case TP_G68_ROTATE:
        buildRotation(params);
        break;
    // These types need no computed geometry, so their words are left as they are and only the
    // final finiteness check runs.
    case TP_UNITS_CHANGE:
    case TP_MACRO:
    case TP_TOOL_SELECT:
    case TP_REWIND:
    case TP_ABS_INC:
    case TP_G81_CYCLE:
    case TP_G82_CYCLE:
    case TP_G83_CYCLE:
    case TP_G80_CANCEL_CYCLE:
    case TP_G69_ROTATE_OFF:
    case TP_RET_HOME:
        break;
    default:
        throw tr("Unbuildable segment");
    }
    // Runs after each builder that returned normally, because finite words can still overflow when
    // they are scaled, added or squared.
    requireFiniteGeometry();
}

// Returns the feed unchanged, so that it can wrap the value inside an expression, and throws on
// zero, negative, infinite or NaN feeds.
double PathSegment::feedOfMove(double feed) const
{
    // A feed move without a feed would never end.
    if (!(feed > 0.0) || !std::isfinite(feed))
        throw tr("Feed move without feed rate (F is 0 or not set)");
    return feed;
}

// Last barrier before the segment is used: one NaN or infinity in the stored positions, lengths,
// angles, offsets or synchronous value rejects it. A new numeric field filled by a builder should
// be added to this list.
void PathSegment::requireFiniteGeometry() const
{
    const PathSegmentData *d = m_data;
    bool ok = finite(d->getStartPos()) && finite(d->getEndPos()) && std::isfinite(d->getFeed())
              && std::isfinite(d->getLen()) && std::isfinite(d->getOrigLen()) && std::isfinite(d->getExecValue())
              && d->getGeomBlock().allFinite() && finite(d->getCentre()) && std::isfinite(d->getRadius())
              && std::isfinite(d->getStartAngle()) && std::isfinite(d->getEndAngle())
              && std::isfinite(d->getHelixCoef().value(0)) && std::isfinite(d->getHelixCoef().value(1))
              && std::isfinite(d->getDwellTime()) && finite(d->getOffsetBasePos()) && std::isfinite(d->getG68Angle())
              && finite(d->getG92Offset()) && std::isfinite(d->getIOSynch().getValue());
    if (!ok)
        throw tr("Segment geometry is not finite");
}

// The settings axisTarget() needs, gathered once per move rather than once per axis. The arrays
// start out false, so an axis that endPosContext() did not fill counts as disabled and keeps its
// current position.
struct PathSegment::EndPosContext
{
    bool incremental = false;
    double unitFactor = 1.0; // program length to native length
    bool diameter = false;
    int normalAxis = 2;
    Vector6 totalOffset;
    bool enabled[6] = {};
    bool rotary[6] = {};
    int dispMode[6] = {};
    bool shortestWay[6] = {};
};

// Copies the axis flags for reuse over many segments. Display mode and shortest way are looked up
// for rotary axes only; linear axes get 0 and false.
PathSegment::AxisSettings PathSegment::readAxisSettings(Params *params)
{
    AxisSettings a;
    for (int i = 0; i < 6; ++i) {
        a.enabled[i] = params->isAxisEnabled(i);
        a.rotary[i] = params->isAxisRotary(i);
        a.dispMode[i] = a.rotary[i] ? params->getAxisDispRotAxis(i) : 0;
        a.shortestWay[i] = a.rotary[i] && params->isAxisShortestWay(i);
    }
    return a;
}

// Copies the modal state for reuse. It is a snapshot, so it has to be read again after a change of
// units, distance mode, plane, offsets, feed or precision, or later moves would be built with the
// old values.
PathSegment::ModalSettings PathSegment::readModalSettings(Params *params)
{
    ModalSettings m;
    m.incremental = params->getDistanceMode() == MOVE_INCREMENTAL;
    m.unitFactor = toNativeUnits(1.0, params);
    m.diameter = params->getXAxisMode() == X_AXIS_DIAMETER;
    // The normal axis is the one the plane leaves out: Y (1) for XZ, X (0) for YZ, Z (2)
    // otherwise.
    switch (params->getPlane()) {
    case PLANE_XZ:
        m.normalAxis = 1;
        break;
    case PLANE_YZ:
        m.normalAxis = 0;
        break;
    default:
        m.normalAxis = 2;
        break;
    }
    m.totalOffset = params->getTotalOffset();
    m.g68Active = params->isG68Active();
    m.feedrate = params->getFeedrate();
    m.precision = params->getPrecision();
    return m;
}

// The axes argument is a bit mask with bit i set for axis i; a move with X and Z words passes
// binary 101, or 5. Flags are filled for these axes alone. With a mask of 0 nothing moves, so the
// offset and axis lookups are skipped altogether.
PathSegment::EndPosContext PathSegment::endPosContext(Params *params, unsigned axes, const AxisSettings *settings,
                                                      const ModalSettings *modal) const
{
    EndPosContext c;
    if (modal) {
        c.incremental = modal->incremental;
        c.unitFactor = modal->unitFactor;
        c.diameter = modal->diameter;
        c.normalAxis = modal->normalAxis;
        if (axes == 0)
            return c;
        c.totalOffset = modal->totalOffset;
    } else {
        c.incremental = params->getDistanceMode() == MOVE_INCREMENTAL;
        c.unitFactor = toNativeUnits(1.0, params);
        c.diameter = params->getXAxisMode() == X_AXIS_DIAMETER;
        switch (params->getPlane()) {
        case PLANE_XZ:
            c.normalAxis = 1;
            break;
        case PLANE_YZ:
            c.normalAxis = 0;
            break;
        default:
            c.normalAxis = 2;
            break;
        }
        if (axes == 0)
            return c;
        c.totalOffset = params->getTotalOffset();
    }
    for (int i = 0; i < 6; ++i) {
        if (!(axes & (1u << i)))
            continue;
        if (settings) {
            c.enabled[i] = settings->enabled[i];
            c.rotary[i] = settings->rotary[i];
            c.dispMode[i] = settings->dispMode[i];
            c.shortestWay[i] = settings->shortestWay[i];
            continue;
        }
        c.enabled[i] = params->isAxisEnabled(i);
        c.rotary[i] = params->isAxisRotary(i);
        c.dispMode[i] = c.rotary[i] ? params->getAxisDispRotAxis(i) : 0;
        c.shortestWay[i] = c.rotary[i] && params->isAxisShortestWay(i);
    }
    return c;
}

// Computes the end position of all six axes in native units. An axis without a word ends where it
// starts.
Vector6 PathSegment::computeEndPos(const Vector6 &start, Params *params, const AxisSettings *settings,
                                   const ModalSettings *modal)
{
    // Works on a copy, because the G68 rotation replaces and appends words; building the same
    // segment again must begin from the words as programmed.
    m_workWords = m_words;
    if (!modal || modal->g68Active)
        rotateWorkWords(start, params);
    // The mask has to be made after the rotation, which may have appended a word for a plane axis
    // the program did not name. Taken earlier, that axis would look disabled and stay put.
    unsigned axes = 0;
    for (int i = 0; i < 6; ++i) {
        if (findWorkWordIndex(CodeWord::X + i) >= 0)
            axes |= 1u << i;
    }
    const EndPosContext context = endPosContext(params, axes, settings, modal);
    Vector6 end;
    for (int i = 0; i < 6; ++i)
        end.at(i) = axisTarget(i, CodeWord::X + i, start.value(i), params, context);
    return end;
}

// Variant for one axis, which gathers its own context. It reads m_workWords, so those must already
// be filled. An axis outside 0 to 5 yields an empty mask, and the position comes back unchanged.
double PathSegment::axisTarget(int axis, int codeId, double current, Params *params)
{
    return axisTarget(axis, codeId, current, params, endPosContext(params, axis >= 0 && axis < 6 ? 1u << axis : 0u));
}

// Turns one axis word into a target position. The order matters: scale to native units, convert
// degrees, halve a diameter, then add the offset or current position, and finally choose the turn
// of a rotary axis.
double PathSegment::axisTarget(int axis, int codeId, double current, Params *params, const EndPosContext &c)
{
    const int index = findWorkWordIndex(codeId);
    // The range test on axis stands before c.enabled[axis] so that the array is not read out of
    // bounds.
    if (index < 0 || axis < 0 || axis > 5 || !c.enabled[axis])
        return current;
    const bool rotary = c.rotary[axis];
    double v = wordValue(m_workWords, index, params);
    // Angles are degrees in every unit mode; only lengths follow G20/G21.
    if (!rotary)
        v *= c.unitFactor;
    v = axisDegToRad(axis, v);
    const double offset = c.totalOffset.value(axis);
    // In machine coordinates the value is already the target, so diameter halving, offsets and
    // incremental mode are all passed over.
    if (!m_machineCoords) {
        // Halved before anything is added, because offsets and positions are radii: X20 with an
        // offset of 3 ends at 13, not 11.5.
        if (axis == 0 && c.diameter)
            v *= 0.5;
        if (c.incremental) {
            // In incremental mode m_absAxes can make axes absolute again: 1 does so for every
            // axis, 2 just for the one normal to the plane. With the current position at 12, an
            // offset of 10 and a word of 5, an absolute axis goes to 15 and an incremental one to
            // 17.
            if (m_absAxes == 1 || (m_absAxes == 2 && axis == c.normalAxis))
                v += offset;
            else
                v = current + v;
        } else {
            v += offset;
        }
    }
    // Compares target and current position within one turn and adds the difference to the
    // unwrapped current position, so full turns already made are kept. If the wrap gives 0 to 360
    // degrees, going from 370 to a programmed 20 means 10 to 20, a step of 10, and the target
    // becomes 380.
    if (rotary && !c.incremental && c.dispMode[axis] != dispRotNormal) {
        const double targetProg = v - offset;
        const double currentProg = current - offset;
        double d = wrapRotaryAxisPosition(axis, targetProg, false) - wrapRotaryAxisPosition(axis, currentProg, false);
        // Shortest way applies to rapid moves only. From 350 to 10 degrees the difference is -340,
        // beyond half a turn, so a full turn is added and the axis moves +20; a feed move keeps
        // the -340.
        if (c.shortestWay[axis] && m_type == TP_STRAIGHT_TRAVERSE) {
            if (d > kPi)
                d -= 2.0 * kPi;
            else if (d < -kPi)
                d += 2.0 * kPi;
        }
        v = currentProg + d + offset;
    }
    return v;
}

// Applies the active G68 rotation to m_workWords, first to the end point words and then to the
// centre words. Both groups are written back as plain constants, which axisTarget() and buildArc()
// then read like programmed words.
void PathSegment::rotateWorkWords(const Vector6 &start, Params *params)
{
    if (!params->isG68Active())
        return;
    Vector6 pos = start;
    if (!m_machineCoords)
        pos = params->refToProg(pos);
    // m and t are the first and second axis of the rotation plane. XZ is taken as Z then X, which
    // makes a positive angle turn from Z towards X.
    int m = 0;
    int t = 1;
    switch (params->getG68Plane()) {
    case PLANE_XZ:
        m = 2;
        t = 0;
        break;
    case PLANE_YZ:
        m = 1;
        t = 2;
        break;
    default:
        break;
    }
    const double angle = params->getG68Angle() * kPi / 180.0;
    const double ca = std::cos(angle);
    const double sa = std::sin(angle);
    const Vector3 g68Centre = params->getG68Center();
    const bool incremental = params->getDistanceMode() == MOVE_INCREMENTAL;
    const bool ijkRelative = params->getIjkMode() != IJK_ABSOLUTE;
    for (int group = 0; group < 2; ++group) {
        const int base = group == 0 ? CodeWord::X : CodeWord::I;
        const int codeM = base + m;
        const int codeT = base + t;
        const int im = findWorkWordIndex(codeM);
        const int it = findWorkWordIndex(codeT);
        // Index 0 is the code word, so an argument has an index of at least 1. With neither plane
        // axis present the group is left alone; a pure Z move in the XY plane is not touched.
        if (im <= 0 && it <= 0)
            continue;
        // Relative words are vectors: they turn about zero, and a missing one counts as 0.
        // Absolute words are points and turn about the G68 centre.
        const bool relative = group == 0 ? incremental : ijkRelative;
        double c = 0.0;
        double d = 0.0;
        double x = 0.0;
        double y = 0.0;
        // A missing absolute word means that its axis stays at its programmed value, so the
        // current point is turned back first. With the centre at 0,0 and 90 degrees, a current
        // point of (0, 10) was programmed as (10, 0); a lone Y5 then means (10, 5), which turns
        // into (-5, 10).
        if (!relative) {
            c = g68Centre.value(m);
            d = g68Centre.value(t);
            // The current point as it was programmed, before the rotation.
            const double px = pos.value(m) - c;
            const double py = pos.value(t) - d;
            x = c + px * ca + py * sa;
            y = d - px * sa + py * ca;
        }
        if (im > 0)
            x = wordValue(m_workWords, im, params);
        if (it > 0)
            y = wordValue(m_workWords, it, params);
        const double rx = c + (x - c) * ca - (y - d) * sa;
        const double ry = d + (x - c) * sa + (y - d) * ca;
        auto write = [this](int index, int code, double value) {
            const CodeAndExpression word{CodeWord(code), Expression(value)};
            if (index > 0)
                m_workWords[index] = word;
            else
                m_workWords.append(word);
        };
        // Both words are written even if one was programmed, since turning one coordinate moves
        // both: an incremental X10 at 90 degrees becomes X0 Y10. Appending at the end leaves the
        // index found for the other word valid.
        write(im, codeM, rx);
        write(it, codeT, ry);
    }
}

void PathSegment::buildStraight(const Vector6 &start, Params *params, const AxisSettings *axes,
                                const ModalSettings *modal)
{
    buildStraightOrThread(start, params, false, axes, modal);
}

void PathSegment::buildThread(const Vector6 &start, Params *params, const AxisSettings *axes,
                              const ModalSettings *modal)
{
    buildStraightOrThread(start, params, true, axes, modal);
}

// Shared build for rapids, feeds and threads. The move is stored as a straight line over its
// length, with each axis given by a start value and a slope.
void PathSegment::buildStraightOrThread(const Vector6 &start, Params *params, bool thread, const AxisSettings *axes,
                                        const ModalSettings *modal)
{
    m_data->setStartPos(start);
    const Vector6 end = computeEndPos(start, params, axes, modal);
    m_data->setEndPos(end);
    const Vector6 diff = end.minus(start);
    const double xyz
            = std::sqrt(diff.value(0) * diff.value(0) + diff.value(1) * diff.value(1) + diff.value(2) * diff.value(2));
    double len = xyz;
    bool rotaryOnly = false;
    // Length is measured over XYZ as long as they move at least 1e-5; rotary axes then simply keep
    // pace. Below that the rotary axes define the length. The negated test also sends NaN this
    // way, for the final check in build() to catch.
    if (!(xyz >= 1e-5)) {
        len = std::sqrt(diff.value(3) * diff.value(3) + diff.value(4) * diff.value(4) + diff.value(5) * diff.value(5));
        rotaryOnly = true;
    }
    // A cleared flag reads the same without a planner record; making the record (about 1 KB) for
    // it would double a loaded program's memory.
    if (rotaryOnly || m_data->hasMotionRecord())
        m_data->setRotaryOnly(rotaryOnly);
    m_data->setLen(len);
    m_data->setOrigLen(len);
    // Column 0 is travel per unit of length and column 1 the start, so start + slope * len is the
    // end. A move of X3 Y4 has length 5 and slopes 0.6 and 0.8. A move of no length gets zero
    // slopes rather than a division by zero.
    GeomBlock g;
    for (int i = 0; i < 6; ++i) {
        g(i, 0) = len < 1e-8 ? 0.0 : diff.value(i) / len;
        g(i, 1) = start.value(i);
    }
    m_data->setGeomBlock(g);
    const double feedrate = modal ? modal->feedrate : params->getFeedrate();
    // F is a length per minute in the program's units, as the coordinates are: it runs in native
    // units like them. A move of rotary axes alone takes F in degrees, which G20 and G21 leave.
    const double unit = rotaryOnly ? 1.0 : modal ? modal->unitFactor : toNativeUnits(1.0, params);
    // Dividing by 60 turns a feed per minute into one per second, so 600 becomes 10. Feed and
    // thread moves must have a feed; a rapid skips feedOfMove() and can be built while F is still
    // 0.
    if (m_type == TP_STRAIGHT_FEED)
        m_data->setFeed(nativeFeed(feedOfMove(feedrate), unit) / 60.0);
    else if (thread)
        m_data->setFeed(nativeFeed(feedOfMove(rotaryOnly ? feedrate * params->getSpindleSpeed() : feedrate), unit)
                        / 60.0);
    else
        m_data->setFeed(nativeFeed(feedrate, unit) / 60.0);
    m_data->setExecValue(modal ? modal->precision : params->getPrecision());
}

// Builds an arc or helix: end point, centre and radius from IJK or R, then start angle, signed
// sweep, and the linear travel along the plane's normal.
void PathSegment::buildArc(const Vector6 &start, Params *params, const AxisSettings *axes, const ModalSettings *modal)
{
    m_workWords = m_words;
    rotateWorkWords(start, params);
    const int plane = params->getPlane();
    m_data->setStartPos(start);
    m_data->setPlane(plane);
    int dir = 0;
    if (m_gKind == G_2)
        dir = -1;
    else if (m_gKind == G_3)
        dir = 1;
    else
        throw tr("Invalid G command");
    // Must be stored before the centre is computed, because arcCentreFromRadius() reads the
    // direction back from m_data.
    m_data->setArcDir(dir);
    int first = 0;
    int second = 1;
    int third = 2;
    planeAxes(plane, &first, &second, &third);

    // Just the code word, which checkArguments() accepts. Returning here keeps the zero sweep out
    // of the divisions below, yet a feed is still required.
    if (m_words.size() == 1) {
        // A zero arc: it stands at its start.
        m_data->setEndPos(start);
        m_data->setCentre(Vector3(start.value(0), start.value(1), start.value(2)));
        m_data->setRadius(0.0);
        m_data->setStartAngle(0.0);
        m_data->setEndAngle(0.0);
        m_data->setLen(0.0);
        m_data->setOrigLen(0.0);
        Vector2 helix;
        // The height is helix(0) * angle + helix(1), so a zero slope with the start height holds
        // the third axis in place.
        helix.at(1) = start.value(third);
        m_data->setHelixCoef(helix);
        GeomBlock g = GeomBlock::Zero();
        for (int i = 3; i < 6; ++i)
            g(i, 1) = start.value(i);
        m_data->setGeomBlock(g);
        m_data->setFeed(nativeFeed(feedOfMove(params->getFeedrate()), params) / 60.0);
        m_data->setExecValue(params->getPrecision());
        return;
    }

    // computeEndPos() begins again from m_words, so the rotation is not applied twice, and it
    // leaves the rotated I, J, K and R in m_workWords for the centre below.
    const Vector6 end = computeEndPos(start, params, axes, modal);
    m_data->setEndPos(end);
    const double tolerance = nativeTolerance(params);
    const double s1 = start.value(first);
    const double s2 = start.value(second);
    const double e1 = end.value(first);
    const double e2 = end.value(second);
    double c1 = 0.0;
    double c2 = 0.0;
    double radius = 0.0;
    const int rIndex = findWorkWordIndex(CodeWord::R);
    Vector3 centre;
    if (rIndex < 0) {
        // Centre words count from the start point, or from the total offset when IJK is absolute.
        // One missing word leaves that coordinate at the base: from (10, 0), a relative I-10 alone
        // puts the centre at (0, 0).
        Vector6 base = start;
        if (params->getIjkMode() == IJK_ABSOLUTE)
            base = params->getTotalOffset();
        // The centre words of the plane: I for X, J for Y, K for Z.
        const int wordFirst = findWorkWordIndex(CodeWord::I + first);
        const int wordSecond = findWorkWordIndex(CodeWord::I + second);
        if (wordFirst < 0 && wordSecond < 0)
            throw tr("Arc parameters invalid. Arc center not defined.");
        c1 = base.value(first);
        c2 = base.value(second);
        if (wordFirst >= 0)
            c1 += toNativeUnits(wordValue(m_workWords, wordFirst, params), params);
        if (wordSecond >= 0)
            c2 += toNativeUnits(wordValue(m_workWords, wordSecond, params), params);
        radius = std::hypot(s1 - c1, s2 - c2);
        const double endRadius = std::hypot(e1 - c1, e2 - c2);
        // Both ends must lie on the same circle within the tolerance. With a radius of 10 at the
        // start and a tolerance of 0.005, an end at 10.004 passes and one at 10.01 is refused; NaN
        // fails as well.
        if (!(std::fabs(radius - endRadius) <= tolerance))
            throw tr("Arc parameters invalid. Distance to arc center from start position differs from the one "
                     "from destination position.");
        settleArcCentre(s1, s2, e1, e2, tolerance, &c1, &c2, &radius);
        centre.at(third) = end.value(third);
    } else {
        const double r = wordValue(m_workWords, rIndex, params);
        radius = std::fabs(toNativeUnits(r, params));
        m_data->setRadius(radius);
        // The sign of R picks the arc and its magnitude is the radius: a negative R asks for the
        // arc longer than half a circle.
        arcCentreFromR(s1, s2, e1, e2, radius, r < 0.0, tolerance, &c1, &c2, &radius);
        centre.at(third) = start.value(third);
    }
    centre.at(first) = c1;
    centre.at(second) = c2;
    m_data->setCentre(centre);
    m_data->setRadius(radius);

    const double startAngle = std::atan2(s2 - c2, s1 - c1);
    double endAngle = std::atan2(e2 - c2, e1 - c1);
    // Coinciding ends mean a full circle. Otherwise atan2 gives angles within half a turn either
    // side of zero, and the end is shifted by a turn so that the sweep is negative for G2 and
    // positive for G3. For G3 from 90 to -90 degrees the end becomes 270, a sweep of 180.
    if (std::hypot(e1 - s1, e2 - s2) <= 1e-6) {
        endAngle = startAngle + (dir < 0 ? -2.0 * kPi : 2.0 * kPi);
    } else if (dir < 0) {
        if (endAngle >= startAngle)
            endAngle -= 2.0 * kPi;
    } else if (endAngle <= startAngle) {
        endAngle += 2.0 * kPi;
    }
    const double sweep = endAngle - startAngle;
    const double t0 = start.value(third);
    const double t1 = end.value(third);
    Vector2 helix;
    // Line through (startAngle, t0) and (endAngle, t1), giving height as a function of angle.
    // Going from 0 to pi while rising from 2 to 5 gives a slope of 3/pi and a constant of 2, so
    // the height at pi is 5. The sweep is not zero here, as the angles were just separated.
    helix.at(0) = (t1 - t0) / sweep;
    helix.at(1) = (t0 * endAngle - t1 * startAngle) / sweep;
    // Per radian the tool covers the radius around and the slope upwards, combined as a right
    // triangle. A flat half circle of radius 10 has length 31.416.
    const double len = std::sqrt(helix.value(0) * helix.value(0) + radius * radius) * std::fabs(sweep);
    m_data->setLen(len);
    m_data->setOrigLen(len);
    m_data->setStartAngle(startAngle);
    m_data->setEndAngle(endAngle);
    m_data->setHelixCoef(helix);
    m_data->setFeed(nativeFeed(feedOfMove(params->getFeedrate()), params) / 60.0);
    m_data->setExecValue(params->getPrecision());
    // Only the rotary rows are filled, as straight lines over the arc length. The XYZ rows stay
    // zero because centre, radius, angles and helix describe that motion.
    GeomBlock g = GeomBlock::Zero();
    for (int i = 3; i < 6; ++i) {
        g(i, 0) = len < 1e-8 ? 0.0 : (end.value(i) - start.value(i)) / len;
        g(i, 1) = start.value(i);
    }
    m_data->setGeomBlock(g);
}

// Moves a slightly inexact IJK centre so that start and end are equally far from it. From (10, 0)
// to (0, 10.004) about (0, 0) the radii are 10 and 10.004; the mean is 10.002, and the centre
// moves to about (-0.002, 0.002), which is 10.002 from both points.
void PathSegment::settleArcCentre(double s1, double s2, double e1, double e2, double tolerance, double *c1, double *c2,
                                  double *radius)
{
    // For a full circle the ends give no chord to build on, so the programmed centre and radius
    // stand.
    if (std::fabs(s1 - e1) < 1e-8 && std::fabs(s2 - e2) < 1e-8)
        return;
    const double rMean = (std::hypot(*c1 - s1, *c2 - s2) + std::hypot(*c1 - e1, *c2 - e2)) / 2.0;
    if (rMean == 0.0)
        return;
    // The two centres of a circle of the mean radius through both points, in single precision.
    const QVector2D s(static_cast<float>(s1), static_cast<float>(s2));
    const QVector2D e(static_cast<float>(e1), static_cast<float>(e2));
    const QVector2D mid = (s + e) / 2.0f;
    const QVector2D chord = e - s;
    const float half = chord.length() / 2.0f;
    const float square = static_cast<float>(rMean * rMean) - half * half;
    // Near a half circle the mean radius can fall just short of half the chord; clamping to 0 then
    // puts the centre on the chord's midpoint instead of taking the root of a negative number.
    const float dist = square > 0.0f ? std::sqrt(square) : 0.0f;
    QVector2D a;
    QVector2D b;
    // For a chord parallel to an axis the centres lie straight off the midpoint, so one coordinate
    // is kept without going through a normalised vector.
    if (chord.x() == 0.0f) {
        a = mid + QVector2D(dist, 0.0f);
        b = mid - QVector2D(dist, 0.0f);
    } else if (chord.y() == 0.0f) {
        a = mid + QVector2D(0.0f, dist);
        b = mid - QVector2D(0.0f, dist);
    } else {
        const QVector2D normal = QVector2D(-chord.y(), chord.x()).normalized();
        a = mid + normal * dist;
        b = mid - normal * dist;
    }
    const QVector2D programmed(static_cast<float>(*c1), static_cast<float>(*c2));
    const QVector2D nearer = (a - programmed).length() <= (b - programmed).length() ? a : b;
    // If even the nearer centre is further off than the tolerance, all three outputs keep their
    // programmed values. Close to a half circle, a small radius change shifts the centre a long
    // way along the normal.
    if (!((nearer - programmed).length() <= tolerance))
        return;
    *c1 = nearer.x();
    *c2 = nearer.y();
    // The radius is the settled centre's distance from the start taken in double precision: from
    // the start rounded to single precision, the arc would begin up to its rounding (a few 1e-7
    // at ten millimetres) away from where the move before it ended.
    *radius = std::hypot(*c1 - s1, *c2 - s2);
}

// Refuses what R cannot describe, then leaves the choice of centre to arcCentreFromRadius(). Equal
// start and end points are an error because countless circles of a given radius pass through one
// point; a full circle needs IJK.
void PathSegment::arcCentreFromR(double s1, double s2, double e1, double e2, double radius, bool bigArc,
                                 double tolerance, double *c1, double *c2, double *settledRadius) const
{
    if (std::fabs(s1 - e1) < 1e-8 && std::fabs(s2 - e2) < 1e-8)
        throw QStringLiteral("Invalid arc parameters, start position the same as destination position");
    const double chord = std::hypot(e1 - s1, e2 - s2);
    // With R5 and a tolerance of 0.005, points 10.004 apart are accepted and points 10.01 apart
    // are out of reach.
    if (chord > 2.0 * radius + tolerance)
        throw QStringLiteral("Arc parameters invalid, radius too small to reach destination position");
    arcCentreFromRadius(s1, s2, e1, e2, radius, bigArc, tolerance, c1, c2, settledRadius);
}

void PathSegment::arcCentreFromRadius(double s1, double s2, double e1, double e2, double radius, bool bigArc,
                                      double tolerance, double *c1, double *c2, double *settledRadius) const
{
    const double chord = std::hypot(e1 - s1, e2 - s2);
    // Treated as a half circle: the centre is the midpoint and the radius is stretched or shrunk
    // to fit. For R5 and a chord of 10.004 the settled radius is 5.002, so both ends lie exactly
    // on the arc.
    if (std::fabs(chord - 2.0 * radius) <= tolerance) {
        *settledRadius = chord / 2.0;
        *c1 = (s1 + e1) / 2.0;
        *c2 = (s2 + e2) / 2.0;
        return;
    }
    double f1 = 0.0;
    double f2 = 0.0;
    double g1 = 0.0;
    double g2 = 0.0;
    circleCentres(s1, s2, e1, e2, radius, &f1, &f2, &g1, &g2);
    // The first centre lies to the right of the direction of travel, the second to the left. A
    // short clockwise arc turns about the right one and a short counterclockwise arc about the
    // left one; the long arcs swap them. From (0, 0) to (10, 0) with radius 10, a short G2 takes
    // (5, -8.66).
    bool takeFirst = false;
    if (m_data->getArcDir() < 0)
        takeFirst = !bigArc;
    else if (m_data->getArcDir() > 0)
        takeFirst = bigArc;
    *c1 = takeFirst ? f1 : g1;
    *c2 = takeFirst ? f2 : g2;
    *settledRadius = radius;
}

// Finds both centres by going half the chord along it and then sideways by the remaining leg of
// the triangle. The two points must differ, since the chord length is a divisor; arcCentreFromR()
// has refused equal points before this is reached.
void PathSegment::circleCentres(double s1, double s2, double e1, double e2, double radius, double *first1,
                                double *first2, double *second1, double *second2)
{
    const double chord = std::hypot(e1 - s1, e2 - s2);
    const double u1 = (e1 - s1) / chord;
    const double u2 = (e2 - s2) / chord;
    const double h = chord / 2.0;
    const double square = radius * radius - h * h;
    const double e = square > 0.0 ? std::sqrt(square) : 0.0;
    // n is u turned by +90°.
    const double n1 = -u2;
    const double n2 = u1;
    *first1 = s1 + h * u1 - e * n1;
    *first2 = s2 + h * u2 - e * n2;
    *second1 = s1 + h * u1 + e * n1;
    *second2 = s2 + h * u2 + e * n2;
}

// Builds the G10 L2 data: the number of the base and its complete new offset.
void PathSegment::buildOffsetBase(Params *params)
{
    const int p = static_cast<int>(std::rint(wordValue(m_words, 2, params)));
    if (p < 1 || p > 9)
        throw tr("Invalid base parameter number P in G10");
    m_data->setOffsetBaseNr(p);
    // Starts from the stored offset, so axes the block does not name keep their values.
    Vector6 values = params->getOffsetBase(p);
    for (int i = 2; i < m_words.size(); ++i) {
        const int code = m_words.at(i).getCodeId();
        if (code == CodeWord::P)
            continue;
        if (code < CodeWord::X || code > CodeWord::C)
            throw tr("Unknown parameter in G10");
        values.at(code - CodeWord::X) = wordValue(m_words, i, params);
    }
    m_data->setOffsetBasePos(values);
}

// Builds the G68 data: centre, total angle and the plane it applies in. A centre axis without a
// word counts as 0, and centre words in machine coordinates are converted to program coordinates.
void PathSegment::buildRotation(Params *params)
{
    m_absAxes = 1;
    Vector3 centre;
    for (int i = 0; i < 3; ++i) {
        const int index = findWordIndex(m_words, CodeWord::X + i);
        double v = index >= 0 ? toNativeUnits(wordValue(m_words, index, params), params) : 0.0;
        if (m_machineCoords)
            v = params->refToProgAxis(i, v);
        centre.at(i) = v;
    }
    double angle = 0.0;
    const int r = findWordIndex(m_words, CodeWord::R);
    if (r >= 0)
        angle = wordValue(m_words, r, params);
    // The range test is on the programmed angle, before the active one is added, and also covers
    // an R computed from parameters.
    if (angle < -360.0 || angle > 360.0)
        throw tr("Invalid rotation angle 360 R parameter in G68");
    // A full turn either way is no rotation, so it is stored as 0.
    if (std::fabs(std::fabs(angle) - 360.0) <= 1e-6)
        angle = 0.0;
    // In incremental mode the new angle adds to the active one. Both lie strictly within a turn,
    // so one correction below is enough: 300 plus 100 gives 400, stored as 40.
    if (params->getDistanceMode() == MOVE_INCREMENTAL)
        angle += params->getG68Angle();
    if (angle <= -360.0)
        angle += 360.0;
    else if (angle >= 360.0)
        angle -= 360.0;
    m_data->setCentre(centre);
    m_data->setG68Angle(angle);
    m_data->setPlane(params->getPlane());
}

// Works out the G92 offset and whether it is in force, which setG92Cmd() records as 1 or 0.
void PathSegment::buildG92(const Vector6 &start, Params *params)
{
    switch (m_gKind) {
    case G_92: {
        Vector6 offset = params->getG92Offset();
        const Vector6 work = params->getWorkOffset();
        const Vector6 tool = params->getToolOffset(params->getToolNrOffset());
        for (int i = 0; i < 6; ++i) {
            const int index = findWordIndex(m_words, CodeWord::X + i);
            if (index < 0)
                continue;
            const double v = toNativeUnits(wordValue(m_words, index, params), params);
            // Solves for the offset that makes the current position read as v. With the start at
            // 50, a work offset of 10, no tool offset and a word of 5, the offset is 35. Axes
            // without a word keep their previous offset.
            offset.at(i) = start.value(i) - work.value(i) - tool.value(i) - v;
        }
        m_data->setG92Offset(offset);
        m_data->setG92Cmd(1);
        break;
    }
    // G92.1 clears the values and switches the offset off. G92.2 also switches it off but keeps
    // the values, so that G92.3 can bring them back.
    case G_92_1:
        m_data->setG92Offset(Vector6());
        m_data->setG92Cmd(0);
        break;
    case G_92_2:
        m_data->setG92Offset(params->getG92Offset());
        m_data->setG92Cmd(0);
        break;
    case G_92_3:
        m_data->setG92Offset(params->getG92Offset());
        m_data->setG92Cmd(1);
        break;
    default:
        throw tr("Unknown G command for G92 offset");
    }
}

// Packs a value that takes effect in step with the motion, tagged with m_commNr. S, F, the plane
// and the return mode carry their value in word 0 itself; outputs, precision and assignments carry
// it in word 1, whose presence checkArguments() ensures for outputs and precision.
void PathSegment::buildIOSynch(Params *params)
{
    switch (m_type) {
    case TP_SYNCOUT_ON:
    case TP_SYNCOUT_OFF:
        m_data->setIOSynch(
                IOSynch(m_type == TP_SYNCOUT_ON, toCodeNumber(wordValue(m_words, 1, params)), 0.0, m_commNr));
        break;
    case TP_SPINDLE:
        m_data->setIOSynch(IOSynch(IOS_SPINDLE_SPEED, wordValue(m_words, 0, params), 0.0, m_commNr));
        break;
    // F0 is accepted at this point; it is the next feed move that fails, in feedOfMove().
    case TP_FEEDRATE:
        m_data->setIOSynch(IOSynch(IOS_FEEDRATE, wordValue(m_words, 0, params), 0.0, m_commNr));
        break;
    case TP_PRECISION:
        m_data->setIOSynch(IOSynch(IOS_PRECISION, wordValue(m_words, 1, params), 0.0, m_commNr));
        break;
    case TP_PLANE_CHANGE:
        m_data->setIOSynch(
                IOSynch(static_cast<Plane>(GCodeConv::planeFromDouble(wordValue(m_words, 0, params))), 0.0, m_commNr));
        break;
    case TP_CCR:
        m_data->setIOSynch(
                IOSynch(static_cast<CannedCycleReturn>(GCodeConv::returnModeFromDouble(wordValue(m_words, 0, params))),
                        0.0, m_commNr));
        break;
    case TP_HASH: {
        if (m_words.size() < 2 || m_words.at(1).getCodeId() != CodeWord::Equal)
            throw tr("Invalid parameter assignment expression");
        // A number beyond int (or no number at all) cannot even be handed to the store, which
        // refuses the numbers it has no parameter for.
        const double rounded = std::floor(wordValue(m_words, 0, params) + 0.5);
        // Halves round upwards, so 100.5 addresses parameter 101. The limits are compared as
        // doubles before the cast, since converting a double outside the range of int is undefined
        // in C++.
        if (!(rounded >= double(std::numeric_limits<int>::min()) && rounded <= double(std::numeric_limits<int>::max())))
            throw tr("Parameter number out of range in assignment");
        m_data->setIOSynch(IOSynch(static_cast<int>(rounded), wordValue(m_words, 1, params), 0.0, m_commNr));
        break;
    }
    default:
        break;
    }
}
