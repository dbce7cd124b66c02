#pragma once

#include <QList>
#include <QMetaType>
#include <cstdint>

// One trajectory point as handed to the controller link: built zeroed, then filled by the points
// maker. The link sends line, a command kind with one value byte, auxWord and the twelve
// positions; the velocities stay on the host.
struct AxesTrajPoint
{
    static constexpr int AxesCount = 12; // X, Y, Z, A, B, C, E0..E5

    double pos[AxesCount] = {};
    double vel[AxesCount] = {};
    int32_t line = 0;
    int32_t segType = 0;    // a PATH_SEGMENT_TYPE, or a point type set by the executor
    uint8_t auxValue = 0;   // command value of a point of segment type 18
    uint8_t syncOutput = 0; // output number of segment types 19 and 20
    int32_t laserPower = 0; // -1: the point carries no laser value
    int16_t auxWord = 0;    // sent in every point's header
};

Q_DECLARE_METATYPE(AxesTrajPoint)
Q_DECLARE_METATYPE(QList<AxesTrajPoint> *)
