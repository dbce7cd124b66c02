#pragma once

#include <QMetaType>
#include <QSharedPointer>

// Kind of a coordinate translation: the Cartesian identity or the cam-grinding polar one.
// A fixed underlying type: a kind read from outside keeps its value and counts as not cam.
enum COORDTRANS_TYPE : int { COORDTRANS_IDENTITY = 0, COORDTRANS_CAM = 1 };

// Parameters of the active coordinate translation, passed between threads as a shared pointer.
// For now only the kind; the cam translation's own values come with the cam-grinding work.
struct CoordTranslationParams
{
    COORDTRANS_TYPE type = COORDTRANS_IDENTITY;
};

Q_DECLARE_METATYPE(QSharedPointer<CoordTranslationParams>)
