/*
 * Computes the float lists that the tool-path view puts into vertex buffers, from fixed shapes and
 * from path segments. drawnSegmentOf reduces a segment to what is needed, and
 * PathGroups::addSegment appends its line pieces to the group of its type and records where each
 * program line begins. A piece is two vertices, six floats, and chunks, marks and line starts rely
 * on that unit. An instance is built once from empty, or cleared before it is built again, because
 * build appends to what the groups hold.
 */
#include "pathview/pathgeometry.h"

#include "segments/pathsegment.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

namespace pathgeometry {
namespace {

void push(std::vector<float> &v, float x, float y, float z)
{
    v.push_back(x);
    v.push_back(y);
    v.push_back(z);
}

void push(std::vector<float> &v, const QVector3D &p)
{
    push(v, p.x(), p.y(), p.z());
}

// The two triangles (P, Q, R) and (R, Q, S) of a face.
void face(std::vector<float> &v, const QVector3D &p, const QVector3D &q, const QVector3D &r, const QVector3D &s)
{
    push(v, p);
    push(v, q);
    push(v, r);
    push(v, r);
    push(v, q);
    push(v, s);
}

// Glyph vertices given as (x, y) pairs in a cell of width 1, scaled to the letter size.
std::vector<float> glyph(std::initializer_list<float> xy)
{
    // The list must hold an even number of values: the loop steps by two and would otherwise run
    // past its end.
    constexpr float letterSize = 0.015f;
    std::vector<float> v;
    for (auto it = xy.begin(); it != xy.end(); it += 2)
        push(v, it[0] * letterSize, it[1] * letterSize, 0.0f);
    return v;
}

constexpr float glyphH = 1.8f;
constexpr float glyphW = 0.21f;

QVector3D xyz(const Vector6 &v)
{
    return QVector3D(float(v.value(0)), float(v.value(1)), float(v.value(2)));
}

// (a - b) in double, converted to float.
QVector3D diff(const Vector6 &a, const Vector6 &b)
{
    return QVector3D(float(a.value(0) - b.value(0)), float(a.value(1) - b.value(1)), float(a.value(2) - b.value(2)));
}

} // namespace

std::vector<float> axesVertices()
{
    // f is 1/21. Each half axis has 11 dashes with gaps of the same length between them, from 0 to
    // 1/21 up to 20/21 to 1, so the cross ends exactly at 1 and can be scaled by a length.
    constexpr float f = 0.047619049f;
    std::vector<float> v;
    v.reserve(132 * 3);
    for (int axis = 0; axis < 3; ++axis) {
        for (int t = 0; t <= 10; ++t) {
            for (float c : {2.0f * t * f, (2.0f * t + 1.0f) * f, -2.0f * t * f, -(2.0f * t + 1.0f) * f}) {
                float p[3] = {0.0f, 0.0f, 0.0f};
                p[axis] = c;
                push(v, p[0], p[1], p[2]);
            }
        }
    }
    return v;
}

std::vector<float> miniAxesVertices()
{
    return {0, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0, 0.1f};
}

std::vector<float> letterXVertices()
{
    const float h = glyphH, w = glyphW;
    return glyph({0, 0, 1 - w, h, 1, h, 0, 0, 1, h, w, 0, 0, h, w, h, 1, 0, 0, h, 1, 0, 1 - w, 0});
}

std::vector<float> letterYVertices()
{
    const float h = glyphH, w = glyphW;
    // The outer edges of the two arms, drawn on from (0, h) through (l, h / 2) and from (1, h)
    // through (r, h / 2), meet at x = 0.5 in the height j, here about 0.66. Using that point keeps
    // the edges of each arm parallel.
    const float j = (0.5f * h - h * w) / (1 - w);
    const float l = (1 - w) / 2, r = (1 + w) / 2;
    return glyph({0,     h, w,    h, 0.5f, j,     w, h,     0.5f, j,     r, h / 2, 1 - w, h, 1, h,     0.5f, j,
                  1 - w, h, 0.5f, j, l,    h / 2, l, h / 2, r,    h / 2, l, 0,     l,     0, r, h / 2, r,    0});
}

std::vector<float> letterZVertices()
{
    const float h = glyphH, w = glyphW;
    return glyph({0, h, 1, h, 1, h - w, 0, h, 1,     h - w, 0, h - w, 0, w, 1, w, 0, 0,
                  1, w, 0, 0, 1, 0,     0, w, 1 - w, h - w, 1, h - w, 0, w, w, w, 1, h - w});
}

std::vector<float> toolVertices()
{
    // Box A spans x, box B spans y; both 0.4 thick.
    const float ax = 5.0f, ay = 0.5f, z = 0.2f;
    std::vector<float> v;
    v.reserve(72 * 3);
    auto box = [](float x0, float y0, float x1, float y1) {
        return std::array<float, 4>{x0, y0, x1, y1};
    };
    const auto A = box(-ax, -ay, ax, ay);
    const auto B = box(-ay, -ax, ay, ax);
    auto top = [&](const std::array<float, 4> &b, float zz) {
        face(v, {b[0], b[1], zz}, {b[2], b[1], zz}, {b[0], b[3], zz}, {b[2], b[3], zz});
    };
    auto xEnd = [&](const std::array<float, 4> &b, float x) {
        face(v, {x, b[1], -z}, {x, b[1], z}, {x, b[3], -z}, {x, b[3], z});
    };
    auto yEnd = [&](const std::array<float, 4> &b, float y) {
        face(v, {b[0], y, -z}, {b[2], y, -z}, {b[0], y, z}, {b[2], y, z});
    };
    top(A, z);
    top(A, -z);
    top(B, z);
    top(B, -z);
    xEnd(A, -ax);
    xEnd(A, ax);
    yEnd(B, ax);
    yEnd(B, -ax);
    yEnd(A, ay);
    yEnd(A, -ay);
    xEnd(B, ay);
    xEnd(B, -ay);
    return v;
}

std::vector<float> softLimitCubeVertices()
{
    // Each face takes six consecutive vertices. The view draws the faces one at a time by that
    // offset, with a different transparency value for each, so their order shows on the screen.
    std::vector<float> v;
    v.reserve(36 * 3);
    face(v, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    face(v, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1});
    face(v, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1});
    face(v, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1});
    face(v, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1});
    face(v, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1});
    return v;
}

std::vector<float> laserQuadVertices(float width, float height)
{
    // Five floats a vertex, 20 bytes, which is the stride the view sets for drawing. v is 0 at y =
    // 0, so the texture's first row lies at the lower edge.
    return {0, 0, -0.1f, 0, 0, width, 0, -0.1f, 1, 0, 0, height, -0.1f, 0, 1, width, height, -0.1f, 1, 1};
}

int chunkFloats(int maxElementsVertices)
{
    // A limit of 3000 gives 2994, and a limit of 0 would give -6, which the lower bound lifts to
    // one piece of 6.
    return std::max(maxElementsVertices / 6 * 6 - 6, 6);
}

std::vector<int> chunkSizes(int total, int chunk)
{
    std::vector<int> sizes;
    // A chunk of 0 would never reduce the remainder and the loop would not end. A total of 30 with
    // chunk 12 gives 12, 12 and 6.
    chunk = std::max(chunk, 1);
    for (int remaining = total; remaining > 0; remaining -= chunk)
        sizes.push_back(std::min(remaining, chunk));
    return sizes;
}

int PathGroup::floatsBeforeLine(int line) const
{
    const int n = std::max(line, 0);
    return n < lineStarts.size() ? lineStarts[n] : int(vertexFloats.size());
}

PathGroups::PathGroups()
{
    // The groups exist from the start because addSegment and addExecutedPoints look them up with
    // at(), which throws for a missing key. The map's key order, 0, 1, 2, 3, 14, is also the order
    // in which the view stores its buffers.
    for (int type : {0, 1, 2, 3, 14}) {
        PathGroup g;
        g.segmentType = type;
        m_groups.emplace(type, g);
    }
}

bool PathGroups::isDrawnType(int type)
{
    return type == TP_STRAIGHT_TRAVERSE || type == TP_STRAIGHT_FEED || type == TP_ARC_FEED || type == TP_G32_THREAD;
}

void PathGroups::clear()
{
    // markedFloatCount is left as it is; a caller that wants other marks sets them itself.
    for (auto &entry : m_groups) {
        PathGroup &g = entry.second;
        g.vertexFloats.clear();
        g.lineStarts.clear();
        g.floatCount = 0;
        g.lineCount = 0;
    }
}

void PathGroups::build(const QList<DrawnSegment> &segments, const std::function<void(int)> &progress)
{
    for (auto &entry : m_groups) {
        entry.second.floatCount = 0;
        entry.second.lineCount = 0;
        entry.second.lineStarts.append(0);
    }
    const qint64 n = segments.size();
    qint64 done = 0;
    int lastPercent = 0;
    for (const DrawnSegment &seg : segments) {
        if (!isDrawnType(seg.type))
            continue;
        // done counts the drawn segments before this one while n counts all of them, so the result
        // stays below 100. A percentage of 0 is not reported.
        const int percent = int(100 * done / n);
        if (percent > lastPercent) {
            lastPercent = percent;
            if (progress)
                progress(percent);
        }
        ++done;
        addSegment(seg);
    }
}

bool PathGroups::build(const QList<QSharedPointer<PathSegment>> &segments, const std::function<void(int)> &progress,
                       const std::atomic<bool> *cancel)
{
    for (auto &entry : m_groups) {
        entry.second.floatCount = 0;
        entry.second.lineCount = 0;
        entry.second.lineStarts.append(0);
    }
    const qint64 n = segments.size();
    qint64 done = 0;
    int lastPercent = 0;
    for (const QSharedPointer<PathSegment> &segment : segments) {
        if (!segment || !isDrawnType(segment->getType()))
            continue;
        const int percent = int(100 * done / n);
        if (percent > lastPercent) {
            lastPercent = percent;
            // The flag is looked at when the percentage rises, not for each segment, which keeps
            // the loop cheap. Relaxed order is enough because no other data is handed over with
            // the flag.
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            if (progress)
                progress(percent);
        }
        ++done;
        addSegment(drawnSegmentOf(*segment));
    }
    // A cancel that came after the last rise in percentage is still answered with false.
    return !(cancel && cancel->load(std::memory_order_relaxed));
}

void PathGroups::addSegment(const DrawnSegment &seg)
{
    PathGroup &g = m_groups.at(seg.type);
    while (g.lineCount < seg.line) {
        g.lineStarts.append(g.floatCount);
        ++g.lineCount;
    }
    switch (seg.type) {
    case TP_STRAIGHT_FEED:
    case TP_G32_THREAD:
        addPiece(g, diff(seg.start, seg.offset), diff(seg.end, seg.offset));
        break;
    case TP_STRAIGHT_TRAVERSE:
        addRapidDashes(g, seg);
        break;
    case TP_ARC_FEED:
        addArcChords(g, seg);
        break;
    default:
        break;
    }
}

void PathGroups::addPiece(PathGroup &g, const QVector3D &a, const QVector3D &b)
{
    push(g.vertexFloats, a);
    push(g.vertexFloats, b);
    // floatCount has to grow with the vertices, as the line starts are read from it.
    g.floatCount += 6;
}

void PathGroups::addRapidDashes(PathGroup &g, const DrawnSegment &seg)
{
    QVector3D p = xyz(seg.start);
    // 41 steps make 21 dashes and 20 gaps, so the last dash ends at the segment's end whatever its
    // length.
    const QVector3D d = diff(seg.end, seg.start) / 41.0f;
    const QVector3D off = xyz(seg.offset);
    for (int i = 0; i < 21; ++i) {
        const QVector3D a = p;
        p += d;
        const QVector3D b = p;
        p += d;
        addPiece(g, a - off, b - off);
    }
}

void PathGroups::addArcChords(PathGroup &g, const DrawnSegment &seg)
{
    const double len = seg.len;
    if (!seg.path || !std::isfinite(len) || !std::isfinite(seg.startCut) || !std::isfinite(seg.endCut))
        return;
    // A length of 30 gives 30 chords of 1. Short arcs stop at a step of 0.01, so a length of 0.15
    // gives about 15 chords instead of 30.
    double step = len / 30.0;
    if (step < 0.01)
        step = 0.01;
    // The cuts are fractions of the length: a positive startCut begins the curve before 0, a
    // positive endCut ends it before len.
    double s = -len * seg.startCut;
    const double sEnd = len * (1.0 - seg.endCut);
    try {
        while (s < sEnd) {
            const Vector6 a = seg.path(s);
            s += step;
            // The last chord is cut off at sEnd. Both points are evaluated before addPiece, so an
            // error leaves no half piece behind.
            const Vector6 b = seg.path(std::min(s, sEnd));
            addPiece(g, diff(a, seg.offset), diff(b, seg.offset));
        }
    } catch (const QString &) {
        // A segment that cannot be evaluated keeps the chords made before the error.
    }
}

void PathGroups::addExecutedPoints(const QList<Vector3> &points)
{
    PathGroup &g = m_groups.at(0);
    // n points give n - 1 pieces; an empty list or a single point adds nothing. The line
    // bookkeeping is not touched, since executed points belong to no program line.
    for (int i = 1; i < points.size(); ++i) {
        const Vector3 &a = points[i - 1];
        const Vector3 &b = points[i];
        push(g.vertexFloats, float(a.value(0)), float(a.value(1)), float(a.value(2)));
        push(g.vertexFloats, float(b.value(0)), float(b.value(1)), float(b.value(2)));
    }
}

DrawnSegment drawnSegmentOf(const PathSegment &segment)
{
    DrawnSegment d;
    d.type = segment.getType();
    d.line = segment.getLine();
    if (!PathGroups::isDrawnType(d.type))
        return d;
    d.start = segment.getStartPos();
    d.end = segment.getEndPos();
    // The builders subtract this sum from every position of the segment.
    d.offset = segment.getSegStartPos().plus(segment.getSegEndPos());
    if (d.type == TP_ARC_FEED) {
        d.len = segment.getLen();
        d.startCut = segment.getStartCut();
        d.endCut = segment.getEndCut();
        // The function refers to the segment itself, so it may be called only while the caller
        // keeps the segment alive, as build does during addSegment. drawnSegmentsOf replaces it
        // because its list can outlive the loop.
        d.path = [&segment](double s) {
            return segment.Path6(s, 0);
        };
    }
    return d;
}

QList<DrawnSegment> drawnSegmentsOf(const QList<QSharedPointer<PathSegment>> &segments)
{
    QList<DrawnSegment> list;
    list.reserve(segments.size());
    for (const auto &seg : segments) {
        if (!seg)
            continue;
        DrawnSegment d = drawnSegmentOf(*seg);
        if (d.type == TP_ARC_FEED) {
            // Hold the segment by its shared pointer while the builder evaluates it.
            QSharedPointer<PathSegment> held = seg;
            d.path = [held](double s) {
                return held->Path6(s, 0);
            };
        }
        list.append(d);
    }
    return list;
}

void AxesExtents::set(const Vector6 &minimum, const Vector6 &maximum, const QVector3D &workOffset)
{
    // A coordinate that is no finite number (an empty program's extents) counts as 0, so that the
    // lengths, the clip planes and the camera stay numbers.
    auto finite = [](const Vector6 &v) {
        QVector3D p = xyz(v);
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(p[i]))
                p[i] = 0.0f;
        return p;
    };
    programMin = finite(minimum);
    programMax = finite(maximum);
    auto largestAbs = [](const QVector3D &v) {
        return std::max({std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z())});
    };
    float a = largestAbs(programMax);
    // The floor keeps the length above zero when every coordinate is 0, and the negated comparison
    // would also replace a NaN.
    if (!(a > 1e-5f))
        a = 1e-5f;
    axesLength = std::max(a, largestAbs(programMin));
    // The corner of a cube of half-size axesLength lies this far from the centre.
    axesRadius = axesLength * std::sqrt(3.0f);
    float b = largestAbs(programMax - workOffset);
    // The work-offset cross is at least a quarter as long as the main one. Extents from (90, 90,
    // 0) to (100, 100, 0) with the offset (95, 95, 0) reach only 5 from it, so the length becomes
    // 25 beside a main length of 100.
    if (!(b > 0.25f * axesLength))
        b = 0.25f * axesLength;
    woAxesLength = std::max(b, largestAbs(programMin - workOffset));
    woAxesRadius = woAxesLength * std::sqrt(3.0f);
}

} // namespace pathgeometry
