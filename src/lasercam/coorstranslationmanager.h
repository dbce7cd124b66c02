#pragma once

#include "base/vectors.h"
#include "lasercam/coordtranslationparams.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CoordTranslation;

// Holds the active coordinate translation (the Cartesian identity or the cam-grinding polar
// one), the per-axis directions of motion and the work offset, and follows the controller's
// current trajectory point to publish the program positions of the machine's reference positions.
// Lives and is used in the engine's thread.
class CoorsTranslationManager : public QObject
{
    Q_OBJECT
public:
    // Reads an axis's machine reference position (the engine hands the device facade's read).
    using RefPositionReader = std::function<double(int axis)>;
    // Without a reader the manager never computes positions.
    explicit CoorsTranslationManager(RefPositionReader refPosition, QObject *parent = nullptr);
    ~CoorsTranslationManager() override;

    COORDTRANS_TYPE getType() const;
    COORDTRANS_TYPE getCoordTransType() const { return getType(); }
    const CoordTranslation *getCoordTrans() const { return m_translation.get(); }
    // Kind 1 installs the cam translation (with the cam record's radius and direction when the
    // record carries them), any other kind the identity; announced with the same pointer.
    void setCoordTranslation(QSharedPointer<CoordTranslationParams> params);
    void setCoordTrans(QSharedPointer<CoordTranslationParams> params) { setCoordTranslation(params); }
    // The first (at most six) entries become the current direction; the whole direction table
    // gets those values with the remaining axes 0. Then a forced update.
    void setAxesDirs(const QList<double> &dirs);
    QList<double> getAxesDirs() const;
    Vector6 getCurrentDirection() const { return m_currentDir; }
    Vector6 getTableDirection(uint16_t ptNr) const { return m_dirTable[ptNr]; }
    void setWorkOffset(const Vector6 &offset) { m_workOffset = offset; }
    void setCurrentPtNr(int ptNr) { m_ptNr = uint16_t(ptNr); }
    void setPtNr(uint16_t ptNr) { m_ptNr = ptNr; }
    int getCurrentPtNr() const { return m_ptNr; }
    // Publishes the program position of each axis when a reference position or the direction
    // moved by more than 1e-5 since the last update, or always when forced.
    void updateRefPositions(bool force);

Q_SIGNALS:
    void coordTransChanged_SIG(QSharedPointer<CoordTranslationParams> params);
    void axisRefPositionChanged_SIG(int axis, double value);

private:
    static constexpr int kTableSize = 65536;
    RefPositionReader m_refPosition;
    std::unique_ptr<CoordTranslation> m_translation;
    QSharedPointer<CoordTranslationParams> m_params;
    // Indexed by the 16-bit trajectory point number: found without search or allocation.
    std::vector<Vector6> m_dirTable;
    uint16_t m_ptNr = 0;
    Vector6 m_lastRefPos;
    Vector6 m_currentDir;
    int m_axesCount = 6;
    Vector6 m_workOffset;
};
