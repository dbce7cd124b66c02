#pragma once

#include "base/vectors.h"
#include "interpreter/segmmaker.h"

#include <QSharedPointer>
#include <atomic>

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
//
// One drilling block makes at most kMaxCycleMoves moves, every repeat (K) and peck (Q) counted
// (the full-depth stroke G83 builds to find its pecks and the moves dropped for having no length
// included): a block that needs more throws the QString "Drilling cycle needs more than 100000
// moves (repeat count K, peck depth Q)", as soon as that is known. A stop flag, when given, ends an expansion early with the
// moves made so far (the caller that asked for the stop drops them).
namespace CannedCycles {

constexpr int kMaxCycleMoves = 100000;

// Dispatches on the segment type: 31 G81, 32 G82, 33 G83, 38 return home; anything else gives
// an empty list.
PathSegmentList expandCycleSegment(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
                                   const std::atomic<bool> *stop = nullptr);
PathSegmentList expandG81(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
                          const std::atomic<bool> *stop = nullptr);
PathSegmentList expandG82(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
                          const std::atomic<bool> *stop = nullptr);
PathSegmentList expandG83(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position,
                          const std::atomic<bool> *stop = nullptr);
PathSegmentList expandReturnHome(const QSharedPointer<PathSegment> &cycle, Params *params, const Vector6 &position);

} // namespace CannedCycles

using CannedCycles::expandCycleSegment;
