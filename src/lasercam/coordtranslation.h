#pragma once

#include "base/vectors.h"
#include "lasercam/coordtranslationparams.h"

#include <memory>

// Converts positions between the machine's axes and the program's coordinates. Angles of
// directions are measured from +Y towards +X: the angle of (x, y) is atan2(x, y).
class CoordTranslation
{
public:
    virtual ~CoordTranslation() = default;
    // m: machine position, d: direction of motion, o: work offset.
    virtual Vector6 machineToProgram(Vector6 m, Vector6 d, Vector6 o) const = 0;
    virtual Vector6 programToMachine(Vector6 p, Vector6 d, Vector6 o) const = 0;
    virtual COORDTRANS_TYPE getType() const = 0;
};

// The identity: positions pass unchanged, the direction and the work offset are ignored.
class CarthCoordTranslation : public CoordTranslation
{
public:
    Vector6 machineToProgram(Vector6 m, Vector6, Vector6) const override { return m; }
    Vector6 programToMachine(Vector6 p, Vector6, Vector6) const override { return p; }
    COORDTRANS_TYPE getType() const override { return m_params.type; }

private:
    CarthCoordTranslationParams m_params;
};

// Cam grinding: machine X is the wheel centre's distance from the cam axis, machine Y the cam
// angle in radians; a program point is where wheel and cam touch, the wheel centre lying the
// wheel radius away from it, normal to the motion on the side the turn direction selects.
class CamCoordTranslation : public CoordTranslation
{
public:
    explicit CamCoordTranslation(const CamCoordTranslationParams &params)
        : m_params(std::make_unique<CamCoordTranslationParams>(params.grindRad, params.direction))
    { }
    // Components 2 to 5 of the result are 0; any angle is accepted.
    Vector6 machineToProgram(Vector6 m, Vector6 d, Vector6 o) const override;
    // The angle comes back in [0, 2π) before the offset is added.
    Vector6 programToMachine(Vector6 p, Vector6 d, Vector6 o) const override;
    COORDTRANS_TYPE getType() const override { return m_params->type; }
    const CamCoordTranslationParams &params() const { return *m_params; }

private:
    double sideAngle(double phi) const;
    std::unique_ptr<CamCoordTranslationParams> m_params;
};
