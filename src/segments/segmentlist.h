#pragma once

#include <memory>
#include <vector>

class PathSegment;

// An owning list of path segments in path order: every segment put in is copied, every segment
// taken out is destroyed. Copying the list copies its segments, so two lists never share one.
// Used by one thread at a time (the planner's look-ahead section and corner linker).
class SegmentList
{
public:
    SegmentList();
    SegmentList(const SegmentList &other);
    SegmentList &operator=(const SegmentList &other);
    ~SegmentList();

    void append(const PathSegment &segment);
    void appendEmpty();
    // The segment at i, still owned by the list; i must be valid. (Inline: the planner's window
    // walks call it for every segment of every pass.)
    PathSegment *at(int i) const { return m_segments.at(static_cast<size_t>(i)).get(); }
    // Clears the list, then appends n new empty segments.
    void resize(int n);
    // Inserts a copy before index i.
    void insert(int i, const PathSegment &segment);
    void prepend(const PathSegment &segment);
    void prependEmpty();
    // Destroys the segments from the last to the first.
    void clear();
    // Destroys the first segment; the list must not be empty.
    void removeFirst();
    // Destroys the segment at i and stores a copy of the given one in its place (the given segment
    // may be the one at i).
    void replace(int i, const PathSegment &segment);
    int size() const { return static_cast<int>(m_segments.size()); }

private:
    std::vector<std::unique_ptr<PathSegment>> m_segments;
};
