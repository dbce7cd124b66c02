#pragma once

#include "interpreter/segmmaker.h"
#include "segments/vectors.h"

#include <QSharedPointer>

class Params;
class PathSegment;

// Expansion of drilling cycles (G81, G82, G83) and return-home moves (G28, G30) into the plain
// rapid and feed moves that realise them. The cycle segment itself is not part of the result.
//
// The store given is the working store of the pass (the interpreter's copy at load time, the
// store of the run at run time); the expansions keep the canned-cycle parameters 4008 to 4013 in
// it up to date, in the order the block's words are applied. Every generated move is built from
// the running position with that store; a move that builds to zero length is dropped. Errors of
// evaluation, construction or build reach the caller unchanged.
//
// Values the expansions write back as words (retract level, peck depths, home positions) are
// machine positions in native units; on linear axes they are converted to program units first,
// so a program in other units than the machine's moves to the same place.
namespace CannedCycles {

// Dispatches on the segment type: 31 G81, 32 G82, 33 G83, 38 return home; anything else gives
// an empty list.
PathSegmentList expandCycleSegment(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position);
PathSegmentList expandG81(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position);
PathSegmentList expandG82(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position);
PathSegmentList expandG83(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position);
PathSegmentList expandReturnHome(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position);

} // namespace CannedCycles

using CannedCycles::expandCycleSegment;
