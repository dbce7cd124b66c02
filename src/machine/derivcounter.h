#pragma once

// Backward differences of a sampled value: level 0 is the value itself, each higher level the
// difference of the level below between the last two samples, divided by the step. With the
// value a position sampled every step seconds, levels 1 to 3 are velocity, acceleration and jerk.
// Every level starts at 0, so the first sample differences against zero.
class DerivCounter
{
public:
    static constexpr int kMaxLevels = 10;

    // More than 10 levels are cut to 10 (with a warning).
    DerivCounter(unsigned char levels, double step);

    void add(double value);
    // The current value of the level; 0 (with a warning) for a level at or above the count.
    double get(unsigned char level) const;
    int levels() const { return m_levels; }

private:
    int m_levels;
    double m_step;
    double m_current[kMaxLevels] = {};
    double m_previous[kMaxLevels] = {};
};
