#pragma once

#include "base/vectors.h"
#include "lasercam/coordtranslationparams.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>

class DeviceDelegat;

// Holds the active coordinate translation (the Cartesian identity or the cam-grinding polar
// one), the per-axis direction factors and the work offset, and follows the controller's
// current trajectory point to publish translated reference positions.
//
// This is the least the engine needs: it keeps the kind of translation, the directions, the
// offset and the point number; translated positions come with the cam-grinding work.
class CoorsTranslationManager : public QObject
{
    Q_OBJECT
public:
    explicit CoorsTranslationManager(DeviceDelegat *facade, QObject *parent = nullptr);
    ~CoorsTranslationManager() override;

    // Only type 1 makes the cam translation; any other value is the Cartesian identity.
    COORDTRANS_TYPE getType() const
    {
        return m_params && m_params->type == COORDTRANS_CAM ? COORDTRANS_CAM : COORDTRANS_IDENTITY;
    }
    void setCoordTranslation(QSharedPointer<CoordTranslationParams> params);
    // The first six entries become the per-axis direction factors.
    void setAxesDirs(const QList<double> &dirs);
    QList<double> getAxesDirs() const { return m_dirs; }
    void setWorkOffset(const Vector6 &offset) { m_workOffset = offset; }
    void setCurrentPtNr(int ptNr) { m_ptNr = ptNr; }
    int getCurrentPtNr() const { return m_ptNr; }
    void updateRefPositions(bool force);

Q_SIGNALS:
    void coordTransChanged_SIG(QSharedPointer<CoordTranslationParams> params);
    void axisRefPositionChanged_SIG(int axis, double value);

private:
    DeviceDelegat *m_facade;
    QSharedPointer<CoordTranslationParams> m_params;
    QList<double> m_dirs;
    Vector6 m_workOffset;
    int m_ptNr = 0;
};
