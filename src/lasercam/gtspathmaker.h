#pragma once

#include "base/vectors.h"
#include "config/qobjectconf.h"
#include "lasercam/grindpathmaker.h"

#include <QList>
#include <QStringList>

class ConfigList;

// The go-to-start path of a cam program: from where the wheel stands when the file is loaded, a
// straight approach along a tangent to the safe circle, travel on that circle and a straight entry
// along the first grinding move. Every move goes in front of the grinding moves already in the
// lists. Settings node "GTSPathMaker".
class GTSPathMaker : public QObjectConf
{
    Q_OBJECT
public:
    explicit GTSPathMaker(QObject *parent = nullptr);

    void setSegments(CamSegmentList *segments) { m_segments = segments; }
    void setGCodeLines(QStringList *lines) { m_lines = lines; }
    void setExtentVectors(Vector6 *min, Vector6 *max)
    {
        m_min = min;
        m_max = max;
    }
    void setWheelRadius(double r) { m_wheelRadius = r; }
    void setStartPosition(const Vector2 &p) { m_startPos = p; }
    void setClockwise(bool cw) { m_clockwise = cw; }
    // False when the wheel stands inside the safe area (announced with grindInSafeArea_SIG), or
    // when there is no grinding move to enter or its line misses the safe circle (logged).
    bool makePath();
    // The approach direction u.x, u.y and four zeros.
    QList<double> getAxesDirs() const;

    void setDefaultConfigName() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void emitAllValues() override { }

    double safeDist = 10.0;
    double gtsSpeed = 1.0;
    double gtsArcSpeed = 1.0;
    double prec = 0.02;

Q_SIGNALS:
    // The wheel centre's radius has to be over minDist.
    void grindInSafeArea_SIG(double minDist);

private:
    bool prepareApproach();
    bool computeEntryPoints();
    void buildPath();
    void prepend(const QSharedPointer<PathSegment> &segment);

    CamSegmentList *m_segments = nullptr;
    QStringList *m_lines = nullptr;
    Vector6 *m_min = nullptr;
    Vector6 *m_max = nullptr;
    double m_wheelRadius = 0.0;
    Vector2 m_startPos;
    bool m_clockwise = false;
    double m_safeRadius = 0.0;
    double m_phi = 0.0;
    Vector2 m_approachStart;
    Vector2 m_tangent;
    Vector2 m_dir;
    Vector2 m_first;
    Vector2 m_firstDir;
    Vector2 m_entry;
    Vector2 m_opposite;
};
