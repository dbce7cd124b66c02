#pragma once

#include <QMetaType>
#include <QSharedPointer>

// Kind of a coordinate translation: the Cartesian identity or the cam-grinding polar one.
// A fixed underlying type: a kind read from outside keeps its value and counts as not cam.
enum COORDTRANS_TYPE : int { COORDTRANS_CARTH = 0, COORDTRANS_IDENTITY = 0, COORDTRANS_CAM = 1 };

// Parameters of a coordinate translation, passed between threads as a shared pointer and never
// changed once handed over. The base record alone carries only the kind; a cam kind without the
// cam record's values translates with a wheel radius of 0.
struct CoordTranslationParams
{
    CoordTranslationParams() = default;
    explicit CoordTranslationParams(COORDTRANS_TYPE t) : type(t) { }
    CoordTranslationParams(const CoordTranslationParams &) = default;
    CoordTranslationParams &operator=(const CoordTranslationParams &) = default;
    virtual ~CoordTranslationParams() = default;

    COORDTRANS_TYPE type = COORDTRANS_CARTH;
};

struct CarthCoordTranslationParams : CoordTranslationParams
{
    CarthCoordTranslationParams() : CoordTranslationParams(COORDTRANS_CARTH) { }
};

// The cam translation: the wheel radius and whether the profile runs clockwise (which side of
// the path the wheel centre lies on).
struct CamCoordTranslationParams : CoordTranslationParams
{
    CamCoordTranslationParams(double grindRadius, bool clockwise)
        : CoordTranslationParams(COORDTRANS_CAM), grindRad(grindRadius), direction(clockwise)
    { }

    double grindRad = 0.0;
    bool direction = false;
};

Q_DECLARE_METATYPE(QSharedPointer<CoordTranslationParams>)
