/*
 * Numbers the machine's states and gives each a fixed, untranslated English name, falling back to
 * a general text for other values.
 */
#pragma once

#include <QMetaType>
#include <QString>

// What the machine is doing.
enum EngineState : int {
    EStop = 0,
    Idle = 1,
    Homing = 2,
    Trajectory = 3,
    JOG = 4,
    MDI = 5,
    MPG = 6,
};
Q_DECLARE_METATYPE(EngineState)

inline QString engineStateName(EngineState state)
{
    switch (state) {
    case EStop:
        return QStringLiteral("EStop");
    case Idle:
        return QStringLiteral("Idle");
    case Homing:
        return QStringLiteral("Homing");
    case Trajectory:
        return QStringLiteral("Trajectory");
    case JOG:
        return QStringLiteral("JOG");
    case MDI:
        return QStringLiteral("MDI");
    case MPG:
        return QStringLiteral("MPG");
    }
    // Reached by a number outside the list, such as 7 cast to EngineState, which the fixed int
    // type allows.
    return QStringLiteral("Unknown engine state");
}
