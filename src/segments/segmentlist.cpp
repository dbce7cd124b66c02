/*
 * Keeps an ordered list of path segments, each a separate heap object that the list owns. Segments
 * passed in are copied, so the caller's object stays independent of the list, and copying a list
 * copies each segment.
 */
#include "segments/segmentlist.h"

#include "segments/pathsegment.h"

SegmentList::SegmentList() = default;

SegmentList::SegmentList(const SegmentList &other)
{
    m_segments.reserve(other.m_segments.size());
    for (const auto &s : other.m_segments)
        m_segments.push_back(std::make_unique<PathSegment>(*s));
}

SegmentList &SegmentList::operator=(const SegmentList &other)
{
    if (this != &other) {
        // The full copy is built before anything is dropped, so an exception while copying leaves
        // this list as it was.
        SegmentList copy(other);
        clear();
        m_segments.swap(copy.m_segments);
    }
    return *this;
}

SegmentList::~SegmentList()
{
    clear();
}

void SegmentList::append(const PathSegment &segment)
{
    m_segments.push_back(std::make_unique<PathSegment>(segment));
}

void SegmentList::appendEmpty()
{
    m_segments.push_back(std::make_unique<PathSegment>(TP_EMPTY));
}

void SegmentList::resize(int n)
{
    // Old segments are not kept: resize(3) on a list of five gives three empty ones, and n of 0 or
    // less gives an empty list.
    clear();
    for (int i = 0; i < n; ++i)
        appendEmpty();
}

void SegmentList::insert(int i, const PathSegment &segment)
{
    // Valid positions run from 0 to the current size, where the size itself appends.
    auto copy = std::make_unique<PathSegment>(segment);
    m_segments.insert(m_segments.begin() + i, std::move(copy));
}

void SegmentList::prepend(const PathSegment &segment)
{
    insert(0, segment);
}

void SegmentList::prependEmpty()
{
    m_segments.insert(m_segments.begin(), std::make_unique<PathSegment>(TP_EMPTY));
}

void SegmentList::clear()
{
    // Destroys the segments from last to first.
    while (!m_segments.empty())
        m_segments.pop_back();
}

void SegmentList::removeFirst()
{
    // The list must hold at least one segment.
    m_segments.erase(m_segments.begin());
}

void SegmentList::replace(int i, const PathSegment &segment)
{
    // Copy first: the given segment may be the one that is replaced.
    auto copy = std::make_unique<PathSegment>(segment);
    // A negative or too large index makes at() throw std::out_of_range.
    m_segments.at(static_cast<size_t>(i)) = std::move(copy);
}
