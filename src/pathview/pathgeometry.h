#pragma once

#include "base/vectors.h"

#include <QList>
#include <QSharedPointer>
#include <QVector3D>
#include <atomic>
#include <functional>
#include <map>
#include <vector>

class PathSegment;

// The vertex data of the tool-path view, built without GL so that it can be checked and
// measured on its own. Every list is plain 32-bit floats, three per vertex (X, Y, Z).
namespace pathgeometry {

// The fixed shapes: dashed unit axes cross (132 vertices), corner axes (6), the glyphs X (12),
// Y (18) and Z (18), the tool cross (72), the unit cube of the soft-limit box (36).
std::vector<float> axesVertices();
std::vector<float> miniAxesVertices();
std::vector<float> letterXVertices();
std::vector<float> letterYVertices();
std::vector<float> letterZVertices();
std::vector<float> toolVertices();
std::vector<float> softLimitCubeVertices();
// The laser image quad, a triangle strip of four (x, y, z, u, v) vertices 0.1 below the plane.
std::vector<float> laserQuadVertices(float width, float height);

// The largest vertex-buffer chunk in floats for a driver's GL_MAX_ELEMENTS_VERTICES: a multiple of
// 6 so that no line piece is split, never below one line piece however small the driver's value.
int chunkFloats(int maxElementsVertices);
// The float counts of the chunks a group of `total` floats is cut into.
std::vector<int> chunkSizes(int total, int chunk);

// What the path builder needs of one segment.
struct DrawnSegment
{
    int type = 0;
    int line = 0;
    Vector6 start;
    Vector6 end;
    // Tool offset plus tool wear offset as recorded by the interpreter.
    Vector6 offset;
    double len = 0.0;
    double startCut = 0.0;
    double endCut = 0.0;
    // Position at path length s (arcs only); may throw a QString like PathSegment::Path6.
    std::function<Vector6(double)> path;
};

// The view's data of one drawn segment type.
struct PathGroup
{
    int segmentType = 0;
    int markedFloatCount = 0;
    int floatCount = 0;
    int lineCount = 0;
    QList<int> lineStarts;
    std::vector<float> vertexFloats;

    // The float index where `line` begins: a negative line counts as 0, a line past the last
    // recorded one marks the whole group.
    int floatsBeforeLine(int line) const;
};

// The groups of segment types 0 (executed points), 1 (rapid), 2 (feed), 3 (arc) and 14 (thread).
class PathGroups
{
public:
    PathGroups();

    static bool isDrawnType(int type);

    // Empties every group's vertices and line bookkeeping.
    void clear();
    // Builds the groups from the segments in order; `progress` gets each rising percentage below
    // 100 (the caller reports 100 when its buffers are made). Segments of other types are skipped;
    // a segment whose path cannot be evaluated adds what was evaluated before the error.
    void build(const QList<DrawnSegment> &segments, const std::function<void(int)> &progress = {});
    // The same from the program's segments, taking what it needs of one segment at a time (no
    // copy of the whole program); ends early, with false, once `cancel` is set.
    bool build(const QList<QSharedPointer<PathSegment>> &segments, const std::function<void(int)> &progress,
               const std::atomic<bool> *cancel = nullptr);
    // Adds the executed points to group 0 as a polyline.
    void addExecutedPoints(const QList<Vector3> &points);

    std::map<int, PathGroup> &groups() { return m_groups; }
    const std::map<int, PathGroup> &groups() const { return m_groups; }
    const PathGroup &group(int type) const { return m_groups.at(type); }

    // The line piece bookkeeping of one drawn segment (public for the benchmark and the tests).
    void addSegment(const DrawnSegment &seg);

private:
    static void addPiece(PathGroup &g, const QVector3D &a, const QVector3D &b);
    void addRapidDashes(PathGroup &g, const DrawnSegment &seg);
    void addArcChords(PathGroup &g, const DrawnSegment &seg);

    std::map<int, PathGroup> m_groups;
};

// What the builder reads of a real path segment.
DrawnSegment drawnSegmentOf(const PathSegment &segment);
QList<DrawnSegment> drawnSegmentsOf(const QList<QSharedPointer<PathSegment>> &segments);

// Program extents and the scale of the two axes crosses derived from them.
struct AxesExtents
{
    QVector3D programMin{0.0f, 0.0f, 0.0f};
    QVector3D programMax{100.0f, 100.0f, 0.0f};
    float axesLength = 100.0f;
    float woAxesLength = 100.0f;
    float axesRadius = 173.20508f;
    float woAxesRadius = 173.20508f;

    void set(const Vector6 &minimum, const Vector6 &maximum, const QVector3D &workOffset);
};

} // namespace pathgeometry
