#pragma once

#include "base/vectors.h"
#include "segments/plannerrecords.h"

#include <QList>
#include <QVector>
#include <cstdint>

// One of the seven phases of a segment's jerk-limited velocity profile.
struct MotionPhase
{
    double startVel = 0.0;
    double startAcc = 0.0;
    double jerk = 0.0;
    double time = 0.0;
    double dist = 0.0;
};

// Summary of the last phase plan of a segment ("pars data"); parsType is the last stage reached.
struct SegmentParsData
{
    double startVel = 0.0;
    double endVel = 0.0;
    double startAcc = 0.0;
    double sMax = 0.0;
    int32_t dir = 1;
    int32_t parsType = -1;
};

// Planning data of a segment planned as part of a fragment ("big seg pars data"): the fragment
// results and the planning values; the list is shared on copy.
struct FragmentParsData
{
    QVector<return_pars_fragment> fragments; // held inline: one allocation per list, not per entry
    SegmentParsData parsData;
};

// The seven phases with the cruise velocity, the end velocity and the end acceleration.
struct PhaseBlock
{
    MotionPhase phases[7];
    double vMid = 0.0;
    double endVel = 0.0;
    double endAcc = 0.0;
};

// The planner's working record of one segment: limits, blend cuts, derivative extremes, the
// seven motion phases, planning flags, the axis limits and the events attached to the segment.
// It hangs off the segment's data record and is made by the first write; a segment that is never
// planned has none. Dump labels of the planner's debug file in the comments.
struct SegmentMotionRecord
{
    SegmentParsData parsData;          // "pars data"
    FragmentParsData fragmentParsData; // "big seg pars data"
    double prevBlendOrigLen = 0.0;     // "orig len" of the blend before
    double nextBlendOrigLen = 0.0;     // "orig len" of the blend after
    double startBlendCutLen = 0.0;
    double endBlendCutLen = 0.0;
    bool parsed = false;           // "parsed"
    bool parsedErr = true;         // "parsed err": true until the first plan
    bool parsedAsFragment = false; // "parsed as fragment"
    double startCut = 0.0;         // fraction of the length cut at the start by a blend
    double endCut = 0.0;
    double maxStartCut = 0.0;
    double maxEndCut = 0.0;
    double sMax = 0.0; // "smax": usable length after the cuts, never negative
    Vector6 minFirstDeriv;
    Vector6 maxFirstDeriv;
    Vector6 minSecondDeriv;
    Vector6 maxSecondDeriv;
    Vector6 minThirdDeriv;
    Vector6 maxThirdDeriv;
    Vector2 minAngleDeriv; // first and second derivative of the tangent angle by path length
    Vector2 maxAngleDeriv;
    double rMin = 0.0;
    double rMax = 0.0;
    double gtsValue = -1.0;
    double vLimit = 0.0;
    double vLimitNoFeed = 0.0;
    double vMax = 0.0; // "v max"
    MotionPhase phases[7];
    double vMid = 0.0;   // "v mid"
    double endVel = 0.0; // "end vel"
    double endAcc = 0.0; // "end acc"
    bool extremesDone = false;
    double accLim = 0.0;  // "acc lim"
    double jerkLim = 0.0; // "jerk lim"
    double angle = 0.0;
    double angleDir = 0.0;
    bool rotFollow = false;
    MaxMotionValues maxMotion;
    bool rotaryOnly = false;
    QList<IOSynch> ioSynchs;
};
