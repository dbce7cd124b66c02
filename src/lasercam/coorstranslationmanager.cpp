/*
 * Turns machine reference positions into program positions and signals them per axis. Installing a
 * translation or setting directions forces an update through the same path as unforced calls,
 * which drop small changes. Nothing is computed unless a position reader was given.
 */
#include "lasercam/coorstranslationmanager.h"

#include "lasercam/coordtranslation.h"

#include <algorithm>
#include <cmath>
#include <utility>

CoorsTranslationManager::CoorsTranslationManager(RefPositionReader refPosition, QObject *parent)
    : QObject(parent), m_refPosition(std::move(refPosition)), m_dirTable(kTableSize)
{
    setObjectName(QStringLiteral("coorsTranslationManager"));
    // This runs a forced update at once, so a reader that was given is called for six axes during
    // construction.
    setCoordTranslation(QSharedPointer<CarthCoordTranslationParams>::create());
}

CoorsTranslationManager::~CoorsTranslationManager() = default;

COORDTRANS_TYPE CoorsTranslationManager::getType() const
{
    return m_translation ? m_translation->getType() : COORDTRANS_CARTH;
}

void CoorsTranslationManager::setCoordTranslation(QSharedPointer<CoordTranslationParams> params)
{
    m_translation.reset();
    if (params && params->type == COORDTRANS_CAM) {
        const auto *cam = dynamic_cast<const CamCoordTranslationParams *>(params.data());
        m_translation = std::make_unique<CamCoordTranslation>(cam ? *cam : CamCoordTranslationParams(0.0, false));
    } else {
        m_translation = std::make_unique<CarthCoordTranslation>();
    }
    m_params = params;
    updateRefPositions(true);
    Q_EMIT coordTransChanged_SIG(params);
}

void CoorsTranslationManager::setAxesDirs(const QList<double> &dirs)
{
    Vector6 table;
    const int n = std::min(int(dirs.size()), 6);
    for (int i = 0; i < n; ++i) {
        m_currentDir.at(i) = dirs.at(i);
        table.at(i) = dirs.at(i);
    }
    std::fill(m_dirTable.begin(), m_dirTable.end(), table);
    updateRefPositions(true);
}

QList<double> CoorsTranslationManager::getAxesDirs() const
{
    QList<double> out;
    for (int i = 0; i < 6; ++i)
        out.append(m_currentDir.value(i));
    return out;
}

void CoorsTranslationManager::updateRefPositions(bool force)
{
    if (!m_refPosition || !m_translation)
        return;
    // Point number 0 bypasses the table and keeps the direction already in use.
    const Vector6 dir = m_ptNr != 0 ? m_dirTable[m_ptNr] : m_currentDir;
    const int n = std::min(m_axesCount, 6);
    double refs[6] = {0, 0, 0, 0, 0, 0};
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        refs[i] = m_refPosition(i);
        // Written so that a NaN counts as a change.
        if (!(std::fabs(refs[i] - m_lastRefPos.value(i)) <= 1e-5)
            || !(std::fabs(m_currentDir.value(i) - dir.value(i)) <= 1e-5))
            changed = true;
    }
    // The stored values change only when an update goes out, so slow drift adds up: steps of 4e-6
    // are passed over twice, and the third, at 1.2e-5, publishes.
    if (!force && !changed)
        return;
    for (int i = 0; i < n; ++i) {
        m_lastRefPos.at(i) = refs[i];
        m_currentDir.at(i) = dir.value(i);
    }
    // In the cam translation both program coordinates depend on both machine axes, so one changed
    // axis republishes them all. The work offset is not compared above; a new one shows at the
    // next update that goes through.
    const Vector6 program = m_translation->machineToProgram(m_lastRefPos, m_currentDir, m_workOffset);
    for (int i = 0; i < n; ++i)
        Q_EMIT axisRefPositionChanged_SIG(i, program.value(i));
}
