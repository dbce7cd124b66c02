#pragma once

#include "base/vectors.h"
#include "config/qobjectconf.h"
#include "lasercam/campoint.h"

#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <atomic>

class ConfigList;
class PathSegment;

using CamSegmentList = QList<QSharedPointer<PathSegment>>;

// Segment builders and the text line of a segment, shared by the grinding passes and the
// go-to-start path. A segment shorter than 1e-7 comes back with line number -1.
namespace campath {
QSharedPointer<PathSegment> makeLineSegment(const Vector2 &start, const Vector2 &end, double velocity, double prec);
QSharedPointer<PathSegment> makeArcSegment(const Vector2 &start, const Vector2 &end, const Vector2 &centre,
                                           double velocity, double prec, bool clockwise);
// "G1 X.. Y.. F.." or "G2/G3 X.. Y.. I.. J.. F.." (feed per minute); empty for other types.
QString segmentGCode(const PathSegment &segment);
// Lowers min and raises max in X and Y to the segment's start and end.
void trackExtents(const PathSegment &segment, Vector6 *min, Vector6 *max);
// The largest of |min.x|, |min.y|, |max.x|, |max.y|.
double extentRadius(const Vector6 &min, const Vector6 &max);
} // namespace campath

// The grinding part of a cam program: passes around the profile that spiral inward while the
// allowance shrinks, finishing passes, retracting passes, then the exit to the safe circle, an arc
// on it and the return to where the wheel started. Settings node "grindPathMaker".
class GrindPathMaker : public QObjectConf
{
    Q_OBJECT
public:
    explicit GrindPathMaker(QObject *parent = nullptr);

    void setProfilePoints(const QList<CamPoint *> *points) { m_points = points; }
    void setSegments(CamSegmentList *segments) { m_segments = segments; }
    void setGCodeLines(QStringList *lines) { m_lines = lines; }
    void setExtentVectors(Vector6 *min, Vector6 *max)
    {
        m_min = min;
        m_max = max;
    }
    void setWheelRadius(double r) { m_wheelRadius = r; }
    void setStartPosition(const Vector2 &p) { m_startPos = p; }
    void setLastPoint(const Vector2 &p) { m_lastPoint = p; }
    void setClockwise(bool cw) { m_clockwise = cw; }
    // False when the passes could not be made: stopped, no move at all, or an exit line that
    // misses the safe circle (the reason is logged).
    bool makePasses();
    void stop() { m_stop = true; }

    void setDefaultConfigName() override;
    ConfigList *getConfig() override;
    void setConfig(ConfigList *config) override;
    void emitAllValues() override { }

    double allowDecrPerRound = 0.01;
    double startAllow = 10.0;
    double afterFinishAllow = 10.0;
    int finishCyclesNr = 3;
    int afterFinishCyclesNr = 3;
    double linSpeed = 1.0;
    double prec = 0.02;
    // Before a profile or the dialog sets it, the go-to-start maker's default.
    double safeDist = 10.0;
    int almostFinishCyclesNr = 3;
    double finishVelocity = 1.0;
    double almostFinishVelocity = 1.0;
    int afterFinishVelocity = 1;

private:
    double makePass(double allowance, double velocity, double decrement, bool track);
    void lineTo(const Vector2 &p, double velocity, double precision, bool track);
    bool makeTail();
    bool makeExitLine(double safeRadius);
    void appendSegment(const QSharedPointer<PathSegment> &segment);

    const QList<CamPoint *> *m_points = nullptr;
    CamSegmentList *m_segments = nullptr;
    QStringList *m_lines = nullptr;
    Vector6 *m_min = nullptr;
    Vector6 *m_max = nullptr;
    double m_wheelRadius = 0.0;
    Vector2 m_startPos;
    Vector2 m_lastPoint;
    bool m_clockwise = false;
    bool m_firstPoint = true;
    std::atomic<bool> m_stop{false};
};
